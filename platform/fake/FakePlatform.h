// SPDX-License-Identifier: GPL-3.0-or-later
// A virtual desktop for tests: a clock on which sleeps advance time, a desktop of windows painted into a
// picture, a log of every synthesised event, scripted hook input and recording fakes of the other services.
// Everything is deterministic; nothing touches the real desktop. Main thread only unless noted.
#pragma once

#include "platform/Platform.h"
#include "platform/fake/FakeDesktopServices.h"
#include "platform/fake/FakeScheduler.h"

#include <QColor>
#include <QStringList>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>

namespace qv::platform {

/// Virtual time. sleepMs advances it and runs the callbacks that fall due, in time order, on the sleeping
/// thread. monoMs and sleepMs may be called from any thread.
class FakeClock final : public IClock
{
public:
    int64_t monoMs() override;
    QDateTime now() override;
    double unixSeconds() override;
    void sleepMs(int64_t ms) override;

    /// Same as sleepMs: lets a test move time on.
    void advance(int64_t ms) { sleepMs(ms); }
    /// The wall-clock time at the present virtual moment (default 2026-01-05 09:00:00 local time).
    void setNow(const QDateTime& now);
    /// Runs fn when virtual time reaches monoMs (at once on the next sleep when it is already past).
    void callAt(int64_t monoMs, std::function<void()> fn);
    void callAfter(int64_t ms, std::function<void()> fn) { callAt(monoMs() + ms, std::move(fn)); }
    /// Sum of all sleeps so far.
    [[nodiscard]] int64_t sleptMs() const;

private:
    mutable std::mutex m_mutex;
    int64_t m_mono = 1'000'000;
    int64_t m_slept = 0;
    int64_t m_monoAtWallOrigin = 1'000'000;
    QDateTime m_wallOrigin = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    std::multimap<int64_t, std::function<void()>> m_due;
};

/// Each turn runs the tasks posted so far (scripted input, hook deliveries), then the per-turn callback, then
/// lets Qt deliver its pending events without waiting (switch off with setProcessQtEvents(false)).
class FakeRunLoop final : public IRunLoop
{
public:
    void processEvents(int maxMs) override;
    void idleTurn() override { processEvents(0); }

    void post(std::function<void()> task);
    void setOnTurn(std::function<void()> fn) { m_onTurn = std::move(fn); }
    void setProcessQtEvents(bool on) { m_processQt = on; }
    [[nodiscard]] int64_t turns() const { return m_turns; }

private:
    std::deque<std::function<void()>> m_tasks;
    std::function<void()> m_onTurn;
    bool m_processQt = true;
    int64_t m_turns = 0;
};

/// A seeded generator (seed 1 until seeded); values given to script() come first, each taken modulo n by below().
class FakeRandom final : public IRandom
{
public:
    int64_t below(int64_t n) override;
    double unit() override;
    void seed(uint64_t value) override { m_engine.seed(value); }
    void script(std::vector<int64_t> values) { m_script.assign(values.begin(), values.end()); }

private:
    std::mt19937_64 m_engine{1};
    std::deque<int64_t> m_script;
};

/// One display of 1280x1024 points at scale 1 until set.
class FakeDisplays final : public IDisplays
{
public:
    FakeDisplays();
    std::vector<DisplayInfo> displays() override { return m_displays; }
    void setDisplays(std::vector<DisplayInfo> displays) { m_displays = std::move(displays); }
    /// A display whose pixel and work-area rectangles follow from boundsPt and scale.
    [[nodiscard]] static DisplayInfo makeDisplay(const QRect& boundsPt, double scale = 1.0, int menuBarPt = 0);

private:
    std::vector<DisplayInfo> m_displays;
};

/// A window of the fake desktop: its list entry and what it shows (a picture, else the fill colour).
struct FakeWindow {
    WindowEntry entry;
    QColor fill = Qt::lightGray;
    QImage content;
};

/// The windows of the fake desktop, front to back, drawn over a background into one picture in the pixels
/// of the main display's scale. Safe to read from any thread (pixel reads of the capture service).
class FakeDesktop
{
public:
    explicit FakeDesktop(FakeDisplays& displays) : m_displays(displays) {}
    /// Adds a window in front of all others; its wid is assigned when 0. Returns the wid.
    int64_t addWindow(FakeWindow window);
    void removeWindow(int64_t wid);
    void bringToFront(int64_t wid);
    void setBounds(int64_t wid, const QRect& boundsPt);
    [[nodiscard]] std::vector<FakeWindow> windows() const;
    void setBackground(const QColor& colour);
    /// The desktop (every display's pixel bounds) with only the windows from windowAndAbove to the front, or
    /// all windows when 0.
    [[nodiscard]] QImage render(int64_t windowAndAbove = 0) const;
    /// Scale of the main display.
    [[nodiscard]] double scale() const;
    [[nodiscard]] QRect desktopRectPx() const;

private:
    FakeDisplays& m_displays;
    mutable std::mutex m_mutex;
    std::vector<FakeWindow> m_windows; // front first
    QColor m_background = Qt::white;
    int64_t m_nextWid = 100;
};

class FakeWindows final : public IWindows
{
public:
    explicit FakeWindows(FakeDesktop& desktop) : m_desktop(desktop) {}
    std::vector<WindowEntry> windowsFrontToBack() override;
    int64_t frontmostAppPid() override;
    int64_t currentPid() override { return m_currentPid; }
    int activateProcess(int64_t pid) override;
    bool raiseWindow(int64_t pid, const QString& app, const QString& titleContains) override;
    bool setWindowBounds(int64_t pid, const QString& app, const QString& title, const QRect& boundsPt) override;
    bool bringOwnWindowToFront(int64_t wid) override;
    bool windowManagerMinimizes() override { return m_managerMinimizes; }
    /// Whether windowManagerMinimizes says so (true at start).
    void setWindowManagerMinimizes(bool value) { m_managerMinimizes = value; }
    bool isOwnWindowMinimized(int64_t wid) override { return m_minimized.count(wid) != 0; }
    /// The program's own windows are the toolkit's here, not the virtual desktop's: where they are is not told.
    std::optional<QPoint> ownWindowOrigin(int64_t) override { return std::nullopt; }

    void setCurrentPid(int64_t pid) { m_currentPid = pid; }
    /// Marks one of the program's own windows (by native id) as minimized or not; bringing it to the front
    /// restores it.
    void setOwnWindowMinimized(int64_t wid, bool minimized);
    /// Overrides the frontmost process (0: the owner of the front window of layer 0).
    void setFrontmostPid(int64_t pid) { m_frontmostPid = pid; }
    /// A window manager that takes its time: an activation brings the windows to the front at once, but the
    /// process in front stays the one before until `ms` have passed on `clock`, and a window moved or resized
    /// keeps its old bounds as long (nullptr: no lag).
    void setManagerLag(FakeClock* clock, int64_t ms)
    {
        m_lagClock = clock;
        m_lagMs = ms;
    }
    /// Every call that changes something, as "activate 12", "raise 12 app title", "bounds 12 app title x,y,w,h",
    /// "front 12" (an own window brought to the front by its native id).
    [[nodiscard]] const QStringList& calls() const { return m_calls; }

private:
    const FakeWindow* find(const std::vector<FakeWindow>& list, int64_t pid, const QString& app,
                           const QString& title, bool contains) const;
    FakeDesktop& m_desktop;
    int64_t m_currentPid = 4242;
    int64_t m_frontmostPid = 0;
    FakeClock* m_lagClock = nullptr;
    int64_t m_lagMs = 0;
    QStringList m_calls;
    std::set<int64_t> m_minimized;
    bool m_managerMinimizes = true;
};

class FakeScreenCapture final : public IScreenCapture
{
public:
    explicit FakeScreenCapture(FakeDesktop& desktop) : m_desktop(desktop) {}
    QImage capture(const QRect& rectPt, int64_t windowAndAbove) override;
    std::optional<uint32_t> pixel(int xPt, int yPt) override;
    /// Makes every capture fail (null picture, no pixel).
    void setFailing(bool failing) { m_failing = failing; }

private:
    FakeDesktop& m_desktop;
    std::atomic<bool> m_failing = false;
};

class FakeInputHook final : public IInputHook
{
public:
    FakeInputHook(FakeRunLoop& runLoop, FakeDesktop& desktop, FakeDisplays& displays)
        : m_runLoop(runLoop)
        , m_desktop(desktop)
        , m_displays(displays)
    {
    }
    bool install(std::function<void(const RawInputEvent&)> sink) override;
    void remove() override;
    bool installed() const override { return static_cast<bool>(m_sink); }
    void setBlocking(const HookBlocking& blocking) override { m_blocking = blocking; }
    /// Counts the user's presses fed while blocking would swallow them.
    uint64_t swallowedPresses(int button) const override;
    /// A press that blocking holds for its capture is captured from the fake desktop when it is fed.
    std::vector<PressCapture> takePressCaptures() override;

    /// Queues an event; the installed sink gets it at the next run-loop turn (dropped when the sink changed).
    void feed(const RawInputEvent& event);
    /// Where the user's presses fed so far reached the desktop's windows (those not swallowed), points.
    [[nodiscard]] const std::vector<QPointF>& deliveredPresses() const { return m_delivered; }
    [[nodiscard]] const HookBlocking& blocking() const { return m_blocking; }
    /// Whether the last event fed would have been swallowed by the blocking in force (user input only).
    [[nodiscard]] bool wouldBlock(const RawInputEvent& event) const;
    void setInstallable(bool on) { m_installable = on; }

private:
    FakeRunLoop& m_runLoop;
    FakeDesktop& m_desktop;
    FakeDisplays& m_displays;
    std::function<void(const RawInputEvent&)> m_sink;
    uint64_t m_generation = 0;
    HookBlocking m_blocking;
    bool m_installable = true;
    uint64_t m_swallowed[3] = {0, 0, 0};
    std::vector<PressCapture> m_captures;
    std::vector<QPointF> m_delivered;
};

/// One call of the synthesis service, with every field the call carried.
struct SynthEvent {
    enum Kind { Key, FlagsChanged, UnicodeChar, MouseButton, MouseMove, Wheel };
    Kind kind = Key;
    uint16_t keyCode = 0;
    bool down = false;
    uint64_t flags = 0;
    int autorepeat = 0;
    char16_t character = 0;
    int button = 0;        ///< MouseButton: the button; MouseMove: the drag button or -1
    QPointF pos;
    QPointF delta;
    int clickState = 0;
    int64_t eventNumber = 0;
    double pressure = 0;
    int wheel1 = 0;
    int wheel2 = 0;
    int64_t timeMs = 0;    ///< virtual time of the call
};

/// Logs every call. Posted moves move the fake pointer; flag changes set the reported modifier state. With
/// echo on, every event also reaches the fake hook marked injected.
class FakeInputSynth final : public IInputSynth
{
public:
    FakeInputSynth(FakeClock& clock, FakeInputHook& hook) : m_clock(clock), m_hook(hook) {}
    bool available() const override { return true; }
    void postKey(uint16_t keyCode, bool down, uint64_t flags, int autorepeat) override;
    void postFlagsChanged(uint64_t flags, uint16_t keyCode) override;
    void postUnicodeChar(char16_t ch) override;
    void postMouseButton(int button, bool down, QPointF posPt, int clickState, int64_t eventNumber,
                         double pressure) override;
    void postMouseMove(QPointF posPt, QPointF deltaPt, int dragButton, int64_t eventNumber) override;
    void postWheel(int vertical, int horizontal) override;
    QPointF pointerPos() override { return m_pointer; }
    uint64_t systemModifierFlags() override { return m_synthFlags | m_userFlags; }
    int doubleClickIntervalMs() override { return m_doubleClickMs; }
    uint16_t pasteModifierKeyCode() const override { return m_pasteModifier; }

    [[nodiscard]] const std::vector<SynthEvent>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    /// Where the user put the pointer (posted moves move it too).
    void setPointerPos(QPointF pos) { m_pointer = pos; }
    /// Modifiers the user holds, reported on top of the synthesised ones.
    void setUserModifierFlags(uint64_t flags) { m_userFlags = flags; }
    void setDoubleClickIntervalMs(int ms) { m_doubleClickMs = ms; }
    void setPasteModifierKeyCode(uint16_t keyCode) { m_pasteModifier = keyCode; }
    void setEchoToHook(bool on) { m_echo = on; }

private:
    void append(SynthEvent event, const RawInputEvent& raw);
    FakeClock& m_clock;
    FakeInputHook& m_hook;
    std::vector<SynthEvent> m_log;
    QPointF m_pointer;
    uint64_t m_synthFlags = 0;
    uint64_t m_userFlags = 0;
    int m_doubleClickMs = 500;
    uint16_t m_pasteModifier = 55;
    bool m_echo = false;
};

/// Grabs by id; combinations can be marked as held by another program; press() plays the user pressing one.
class FakeHotKeys final : public IHotKeys
{
public:
    bool grab(uint32_t id, uint16_t keyCode, uint64_t modifiers) override;
    bool ungrab(uint32_t id) override;
    void setPressedHandler(std::function<void(uint32_t)> handler) override { m_handler = std::move(handler); }

    void setTakenByOther(uint16_t keyCode, uint64_t modifiers, bool taken);
    /// The user presses the combination: the handler gets the id that grabbed it. False when none did.
    bool press(uint16_t keyCode, uint64_t modifiers);
    [[nodiscard]] bool isGrabbed(uint16_t keyCode, uint64_t modifiers) const;
    /// Ids with at least one registration.
    [[nodiscard]] std::vector<uint32_t> grabbedIds() const;

private:
    struct Grab {
        uint16_t keyCode;
        uint64_t modifiers;
        int count;
    };
    std::map<uint32_t, Grab> m_grabs;
    std::set<std::pair<uint16_t, uint64_t>> m_taken;
    std::function<void(uint32_t)> m_handler;
};

class FakeNotifier final : public INotifier
{
public:
    struct Posted {
        QString id, title, body, action;
    };
    bool authorize() override { return m_authorized; }
    bool post(const QString& id, const QString& title, const QString& body, const QString& action) override;
    void withdraw(const QString& id) override { m_withdrawn.append(id); }
    void setResponseHandler(std::function<void(const QString&)> handler) override;

    void setAuthorized(bool on) { m_authorized = on; }
    void setPostResult(bool ok) { m_postResult = ok; }
    /// The user clicks notification id; the handler runs on a separate thread when fromOtherThread is set
    /// (joined before this returns).
    void respond(const QString& id, bool fromOtherThread);
    [[nodiscard]] const std::vector<Posted>& posted() const { return m_posted; }
    [[nodiscard]] const QStringList& withdrawn() const { return m_withdrawn; }

private:
    std::mutex m_mutex;
    std::function<void(const QString&)> m_handler;
    std::vector<Posted> m_posted;
    QStringList m_withdrawn;
    bool m_authorized = true;
    bool m_postResult = true;
};

/// Records "shutdown", "restart", "lock", "logout" and "sleep"; never touches the machine.
class FakePower final : public IPower
{
public:
    bool shutdown() override { return record(QStringLiteral("shutdown")); }
    bool restart() override { return record(QStringLiteral("restart")); }
    bool lock() override { return record(QStringLiteral("lock")); }
    bool logout() override { return record(QStringLiteral("logout")); }
    bool sleep() override { return record(QStringLiteral("sleep")); }
    /// The answer of every further request; a refusal gives error as its reason.
    void setResult(bool ok, const QString& error = QStringLiteral("refused by the fake"))
    {
        m_result = ok;
        m_error = error;
    }
    QString lastError() const override { return m_result ? QString() : m_error; }
    [[nodiscard]] const QStringList& calls() const { return m_calls; }

private:
    bool record(const QString& call)
    {
        m_calls.append(call);
        return m_result;
    }
    QStringList m_calls;
    bool m_result = true;
    QString m_error;
};

/// An in-memory clipboard holding a text, a picture or bytes under one named format. Every change (also
/// clear(), which stands for another program taking the clipboard) calls the change handler at once.
class FakeClipboard final : public IClipboard
{
public:
    void setText(const QString& text) override;
    std::optional<QString> text() override { return m_text; }
    void setImage(const QImage& image) override;
    QImage image() override { return m_image; }
    bool offersFormats() const override { return m_offersFormats; }
    void setData(const QString& format, const QByteArray& bytes) override;
    std::optional<QByteArray> data(const QString& format) override;
    bool hasData(const QString& format) override { return data(format).has_value(); }
    void setChangedHandler(std::function<void()> handler) override { m_changed = std::move(handler); }

    /// Another program empties the clipboard.
    void clear();
    /// Off: behaves like a backend without named formats.
    void setOffersFormats(bool on) { m_offersFormats = on; }
    [[nodiscard]] int dataWrites() const { return m_dataWrites; }

private:
    void changed();

    std::optional<QString> m_text;
    QImage m_image;
    QString m_format;
    std::optional<QByteArray> m_data;
    std::function<void()> m_changed;
    bool m_offersFormats = true;
    int m_dataWrites = 0;
};

class FakeBell final : public IBell
{
public:
    void bell() override { ++m_rings; }
    [[nodiscard]] int rings() const { return m_rings; }

private:
    std::atomic<int> m_rings = 0;
};

class FakePermissions final : public IPermissions
{
public:
    bool inputControlTrusted(bool prompt) override;
    bool openSettingsPane(SettingsPane pane) override;
    void setTrusted(bool on) { m_trusted = on; }
    [[nodiscard]] int prompts() const { return m_prompts; }
    [[nodiscard]] const std::vector<SettingsPane>& openedPanes() const { return m_opened; }

private:
    bool m_trusted = true;
    int m_prompts = 0;
    std::vector<SettingsPane> m_opened;
};

/// The fake services with typed access for tests. Do not replace the members of PlatformServices.
struct FakePlatform : PlatformServices {
    FakeDesktop desktop{fakeDisplaysStorage()};

    FakeClock& fakeClock() { return static_cast<FakeClock&>(*clock); }
    FakeRunLoop& fakeRunLoop() { return static_cast<FakeRunLoop&>(*runLoop); }
    FakeRandom& fakeRandom() { return static_cast<FakeRandom&>(*random); }
    FakeDisplays& fakeDisplays() { return static_cast<FakeDisplays&>(*displays); }
    FakeInputHook& fakeHook() { return static_cast<FakeInputHook&>(*inputHook); }
    FakeInputSynth& fakeSynth() { return static_cast<FakeInputSynth&>(*inputSynth); }
    FakeWindows& fakeWindows() { return static_cast<FakeWindows&>(*windows); }
    FakeScreenCapture& fakeCapture() { return static_cast<FakeScreenCapture&>(*screenCapture); }
    FakeHotKeys& fakeHotKeys() { return static_cast<FakeHotKeys&>(*hotKeys); }
    FakeNotifier& fakeNotifier() { return static_cast<FakeNotifier&>(*notifier); }
    FakePower& fakePower() { return static_cast<FakePower&>(*power); }
    FakeClipboard& fakeClipboard() { return static_cast<FakeClipboard&>(*clipboard); }
    FakeBell& fakeBell() { return static_cast<FakeBell&>(*bell); }
    FakePermissions& fakePermissions() { return static_cast<FakePermissions&>(*permissions); }
    FakeWorkspace& fakeWorkspace() { return static_cast<FakeWorkspace&>(*workspace); }
    FakeSiblingLink& fakeSiblingLink() { return static_cast<FakeSiblingLink&>(*siblingLink); }
    FakeAppearance& fakeAppearance() { return static_cast<FakeAppearance&>(*appearance); }
    FakeStartupEvents& fakeStartupEvents() { return static_cast<FakeStartupEvents&>(*startupEvents); }
    FakeScheduler& fakeScheduler() { return static_cast<FakeScheduler&>(*scheduler); }

private:
    FakeDisplays& fakeDisplaysStorage();
};

/// A fresh fake desktop with every service set.
[[nodiscard]] std::unique_ptr<FakePlatform> createFakePlatform();

} // namespace qv::platform
