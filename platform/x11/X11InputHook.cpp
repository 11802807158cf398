// SPDX-License-Identifier: GPL-3.0-or-later
// Observation of all input through XInput 2 raw events, read on a thread of its own with its own connection.
// Events go to the main thread queued; an XTEST event that matches the injection ledger is the program's own.
// Blocking is the input blocker's (grabs on a connection of its own, see X11InputBlocker.h); raw events keep
// coming while it swallows input. Pointer moves cannot be blocked on X11.
#include "platform/x11/X11Parts.h"

#include "platform/InputSynth.h"
#include "platform/x11/KeyTable.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputBlocker.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QScreen>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <thread>

namespace qv::platform::x11 {

namespace {

struct ModifierKey {
    uint16_t macKey;
    uint64_t flag;
};
constexpr ModifierKey modifierKeys[] = {
    {56, ModifierFlag::Shift},   {60, ModifierFlag::Shift},   {59, ModifierFlag::Control},
    {62, ModifierFlag::Control}, {58, ModifierFlag::Option},  {61, ModifierFlag::Option},
    {55, ModifierFlag::Command}, {54, ModifierFlag::Command},
};

constexpr uint16_t capsLockKey = 57;

uint64_t modifierFlagOf(uint16_t macKey)
{
    for (const ModifierKey& m : modifierKeys)
        if (m.macKey == macKey)
            return m.flag;
    return 0;
}


class X11InputHook final : public IInputHook
{
public:
    explicit X11InputHook(std::shared_ptr<InjectionLedger> ledger) : m_ledger(ledger), m_blocker(ledger) {}
    ~X11InputHook() override { remove(); }

    bool install(std::function<void(const RawInputEvent&)> sink) override;
    void remove() override;
    [[nodiscard]] bool installed() const override { return m_thread.joinable(); }
    /// Applies to the installed hook; remove() ends it. Moves stay unblocked (the cursor moves before any grab
    /// could hold the motion back).
    void setBlocking(const HookBlocking& blocking) override;
    [[nodiscard]] uint64_t swallowedPresses(int button) const override { return m_blocker.swallowedPresses(button); }
    [[nodiscard]] std::vector<PressCapture> takePressCaptures() override;

private:
    /// Hook thread: runs until the wake pipe is written.
    void run(Display* display, int xiOpcode);
    void handle(Display* display, const XIRawEvent& raw, int evtype);
    /// Reports a pointer move to px (root pixels) unless the pointer was last seen there.
    void reportMoveTo(QPoint px, bool mayBeOurs);
    void refreshDevices(Display* display);
    void deliver(const RawInputEvent& event);
    /// The macOS key at an X key code, -1 for a key without a place on the keyboard.
    [[nodiscard]] int macKeyAt(Display* display, int xKeyCode) const;
    /// The first UTF-16 unit of what the X key types with the Shift held now (its plain symbol when it has no
    /// shifted one), 0 when it types no character.
    [[nodiscard]] char16_t characterAt(Display* display, int xKeyCode) const;

    std::shared_ptr<InjectionLedger> m_ledger;
    X11InputBlocker m_blocker;
    HookBlocking m_blocking;                            // main thread
    std::function<void(const RawInputEvent&)> m_sink; // main thread
    uint64_t m_generation = 0;                          // main thread: events of older generations are dropped
    QObject m_context;                                  // lives on the main thread; queued calls run there
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    double m_scale = 1.0;

    // Hook thread only.
    std::atomic<uint64_t> m_threadGeneration{0};
    std::set<int> m_slaves;
    std::set<int> m_xtestSlaves;
    bool m_evdev = false;
    uint64_t m_flags = 0;          // the modifiers held: those held at start, then each key's own
    uint64_t m_flagsAtStart = 0;   // held before the hook started, by keys it has not seen pressed
    std::set<uint16_t> m_heldModifierKeys;
    std::map<int, char16_t> m_unplacedDown; // X key codes without a place that are down, with their character
    unsigned m_buttonsHeld = 0; // bit per button 1..3 and other
    QPoint m_lastPointer;
};

/// The pointer's position in root pixels.
QPoint pointerOf(Display* display)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return {rootX, rootY};
}

bool X11InputHook::install(std::function<void(const RawInputEvent&)> sink)
{
    ++m_generation;
    m_sink = std::move(sink);
    m_threadGeneration = m_generation;
    if (m_thread.joinable())
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success || pipe(m_wake) != 0) {
        XCloseDisplay(display);
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion,
                     XI_HierarchyChanged})
        XISetMask(bits, type);
    XIEventMask mask{XIAllDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    m_evdev = serverUsesEvdevKeyCodes(display);
    refreshDevices(display);
    m_heldModifierKeys.clear();
    m_unplacedDown.clear();
    m_flags = m_flagsAtStart = heldModifierFlags(display);
    m_lastPointer = pointerOf(display); // read before install returns: later moves are reported
    XSync(display, False);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_scale = screen->devicePixelRatio();
    m_thread = std::thread([this, display, opcode] { run(display, opcode); });
    m_blocker.set(m_blocking);
    return true;
}

void X11InputHook::setBlocking(const HookBlocking& blocking)
{
    const bool same = blocking == m_blocking;
    m_blocking = blocking;
    if (!same && installed())
        m_blocker.set(m_blocking);
}

std::vector<PressCapture> X11InputHook::takePressCaptures()
{
    std::vector<PressCapture> captures = m_blocker.takePressCaptures();
    for (PressCapture& c : captures) {
        c.pos /= m_scale;
        c.screenPt = QRect(QPoint(0, 0), QSizeF(c.screenPt.size() / m_scale).toSize());
    }
    return captures;
}

void X11InputHook::remove()
{
    ++m_generation;
    m_sink = nullptr;
    m_blocking = {};
    m_blocker.stop();
    if (!m_thread.joinable())
        return;
    wakeAndJoin(m_thread, m_wake);
}

void X11InputHook::refreshDevices(Display* display)
{
    m_slaves.clear();
    m_xtestSlaves.clear();
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use != XISlavePointer && devices[i].use != XISlaveKeyboard)
            continue;
        m_slaves.insert(devices[i].deviceid);
        if (std::strstr(devices[i].name, "XTEST") != nullptr)
            m_xtestSlaves.insert(devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
}

void X11InputHook::run(Display* display, int xiOpcode)
{
    // Absolute moves (XTEST ones among them) make no raw events: the pointer is also looked at every few
    // milliseconds, and before each event, so that a move is reported before the click that follows it.
    constexpr int pointerPollMs = 10;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping); // keys mapped anew type other characters
                continue;
            }
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != xiOpcode || !XGetEventData(display, cookie))
                continue;
            if (cookie->evtype == XI_HierarchyChanged)
                refreshDevices(display); // a device plugged in or removed
            else
                handle(display, *static_cast<XIRawEvent*>(cookie->data), cookie->evtype);
            XFreeEventData(display, cookie);
        }
        const int ready = poll(fds, 2, pointerPollMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && ((fds[1].revents & POLLIN) != 0 || (fds[0].revents & (POLLERR | POLLHUP)) != 0))
            break;
        if (ready == 0)
            reportMoveTo(pointerOf(display), true);
    }
    XCloseDisplay(display);
}

void X11InputHook::handle(Display* display, const XIRawEvent& raw, int evtype)
{
    // Every event comes once from its slave device and once from the master: keep the slave's.
    if (m_slaves.count(raw.deviceid) == 0)
        return;
    const bool xtest = m_xtestSlaves.count(raw.deviceid) != 0;
    const QPoint at = pointerOf(display);
    const int rootX = at.x(), rootY = at.y();
    if (evtype == XI_RawMotion) {
        reportMoveTo(QPoint(rootX, rootY), xtest);
        return;
    }
    reportMoveTo(QPoint(rootX, rootY), true); // a move not reported yet comes first
    RawInputEvent out;
    out.pos = QPointF(rootX / m_scale, rootY / m_scale);
    const auto ours = [&](InjectionLedger::Kind kind, int detail, bool press, std::optional<QPoint> pos) {
        return xtest && m_ledger->take(InjectionLedger::Reader::Hook, kind, detail, press, pos);
    };

    switch (evtype) {
    case XI_RawKeyPress:
    case XI_RawKeyRelease: {
        const bool press = evtype == XI_RawKeyPress;
        out.injected = ours(InjectionLedger::Kind::Key, raw.detail, press, std::nullopt);
        const int macKey = macKeyAt(display, int(raw.detail));
        if (macKey < 0) {
            // A key without a place carries only the character it types now: the program that mapped it may
            // take the mapping back as soon as it has pressed it. Its release reports the press's character.
            out.type = press ? RawEventType::KeyDown : RawEventType::KeyUp;
            out.keyCode = kUnplacedKeyCode;
            if (press) {
                out.character = characterAt(display, int(raw.detail));
                if (out.character == 0)
                    return;
                m_unplacedDown[int(raw.detail)] = out.character;
            } else {
                const auto it = m_unplacedDown.find(int(raw.detail));
                if (it == m_unplacedDown.end())
                    return;
                out.character = it->second;
                m_unplacedDown.erase(it);
            }
            out.flags = m_flags;
            break;
        }
        out.keyCode = uint16_t(macKey);
        if (const uint64_t flag = modifierFlagOf(out.keyCode); flag != 0) {
            // A modifier stays held while either of its keys is down. A press of a held key or a release of a
            // key that is up changes nothing and is not reported.
            if (press) {
                if (!m_heldModifierKeys.insert(out.keyCode).second)
                    return;
            } else {
                if (m_heldModifierKeys.erase(out.keyCode) == 0 && (m_flagsAtStart & flag) == 0)
                    return;
                m_flagsAtStart &= ~flag;
            }
            m_flags = m_flagsAtStart;
            for (uint16_t key : m_heldModifierKeys)
                m_flags |= modifierFlagOf(key);
            out.type = RawEventType::FlagsChanged;
        } else if (out.keyCode == capsLockKey) {
            out.type = RawEventType::FlagsChanged; // a lock, not one of the four modifiers: their mask is unchanged
        } else {
            out.type = press ? RawEventType::KeyDown : RawEventType::KeyUp;
            out.character = characterAt(display, int(raw.detail));
        }
        out.flags = m_flags;
        break;
    }
    case XI_RawButtonPress:
    case XI_RawButtonRelease: {
        const bool press = evtype == XI_RawButtonPress;
        out.injected = ours(InjectionLedger::Kind::Button, raw.detail, press, std::nullopt);
        out.flags = m_flags;
        if (raw.detail >= 4 && raw.detail <= 7) {
            if (!press)
                return;
            out.type = RawEventType::ScrollWheel;
            (raw.detail <= 5 ? out.wheelVertical : out.wheelHorizontal) = raw.detail % 2 == 0 ? 1 : -1;
            break;
        }
        out.button = raw.detail == 1 ? 0 : raw.detail == 3 ? 1 : 2;
        const unsigned bit = 1u << out.button;
        m_buttonsHeld = press ? (m_buttonsHeld | bit) : (m_buttonsHeld & ~bit);
        static constexpr RawEventType downs[] = {RawEventType::LeftDown, RawEventType::RightDown, RawEventType::OtherDown};
        static constexpr RawEventType ups[] = {RawEventType::LeftUp, RawEventType::RightUp, RawEventType::OtherUp};
        out.type = press ? downs[out.button] : ups[out.button];
        break;
    }
    default:
        return;
    }
    deliver(out);
}

int X11InputHook::macKeyAt(Display* display, int xKeyCode) const
{
    if (m_evdev)
        return macKeyOfEvdevXKeyCode(xKeyCode);
    const KeySym sym = XkbKeycodeToKeysym(display, KeyCode(xKeyCode), 0, 0);
    for (int k = 0; k < 128 && sym != NoSymbol; ++k)
        if (fallbackKeysym(uint16_t(k)) == sym)
            return k;
    return -1;
}

char16_t X11InputHook::characterAt(Display* display, int xKeyCode) const
{
    KeySym sym = NoSymbol;
    if ((m_flags & ModifierFlag::Shift) != 0)
        sym = XkbKeycodeToKeysym(display, KeyCode(xKeyCode), 0, 1);
    if (sym == NoSymbol)
        sym = XkbKeycodeToKeysym(display, KeyCode(xKeyCode), 0, 0);
    const uint32_t cp = xkb_keysym_to_utf32(uint32_t(sym));
    return cp != 0 && cp < 0x10000 ? char16_t(cp) : char16_t(0);
}

void X11InputHook::reportMoveTo(QPoint px, bool mayBeOurs)
{
    if (px == m_lastPointer)
        return;
    m_lastPointer = px;
    RawInputEvent out;
    out.pos = QPointF(px.x() / m_scale, px.y() / m_scale);
    out.injected = mayBeOurs
                   && m_ledger->take(InjectionLedger::Reader::Hook, InjectionLedger::Kind::Motion, 0, false, px);
    out.flags = m_flags;
    out.type = (m_buttonsHeld & 1u) != 0   ? RawEventType::LeftDragged
               : (m_buttonsHeld & 2u) != 0 ? RawEventType::RightDragged
               : (m_buttonsHeld & 4u) != 0 ? RawEventType::OtherDragged
                                           : RawEventType::MouseMoved;
    deliver(out);
}

void X11InputHook::deliver(const RawInputEvent& event)
{
    const uint64_t generation = m_threadGeneration.load();
    QMetaObject::invokeMethod(
        &m_context,
        [this, event, generation] {
            if (generation != m_generation || !m_sink)
                return;
            // A copy: the sink may remove or replace itself while it runs.
            const std::function<void(const RawInputEvent&)> sink = m_sink;
            sink(event);
        },
        Qt::QueuedConnection);
}

} // namespace

std::unique_ptr<IInputHook> makeX11InputHook(std::shared_ptr<InjectionLedger> ledger)
{
    return std::make_unique<X11InputHook>(std::move(ledger));
}

} // namespace qv::platform::x11
