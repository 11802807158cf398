// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakePlatform.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <thread>
#include <utility>

namespace qv::platform {

// ---- clock -------------------------------------------------------------------------------------------------

int64_t FakeClock::monoMs()
{
    std::lock_guard lock(m_mutex);
    return m_mono;
}

QDateTime FakeClock::now()
{
    std::lock_guard lock(m_mutex);
    // Wall time is the date last set plus the fake time passed since: set to 12:00:00 at 5000 ms,
    // the clock shows 12:00:02 at 7000 ms.
    return m_wallOrigin.addMSecs(m_mono - m_monoAtWallOrigin);
}

double FakeClock::unixSeconds()
{
    // now() takes the lock itself, so it must not be held here.
    return static_cast<double>(now().toMSecsSinceEpoch()) / 1000.0;
}

void FakeClock::setNow(const QDateTime& now)
{
    std::lock_guard lock(m_mutex);
    m_wallOrigin = now;
    // Ties the new date to the present monotonic time. The monotonic time itself does not jump, so
    // scheduled callbacks stay where they are.
    m_monoAtWallOrigin = m_mono;
}

void FakeClock::callAt(int64_t monoMs, std::function<void()> fn)
{
    std::lock_guard lock(m_mutex);
    // Only stored: the callback runs inside a later sleepMs() that reaches its time, on the thread
    // that sleeps.
    m_due.emplace(monoMs, std::move(fn));
}

int64_t FakeClock::sleptMs() const
{
    std::lock_guard lock(m_mutex);
    return m_slept;
}

void FakeClock::sleepMs(int64_t ms)
{
    std::unique_lock lock(m_mutex);
    // The end is fixed before any callback runs, and a negative duration counts as 0. A sleep of 0
    // still runs the callbacks that are already due.
    const int64_t end = m_mono + std::max<int64_t>(ms, 0);
    m_slept += std::max<int64_t>(ms, 0);
    // Callbacks may schedule further callbacks or sleep themselves; take one at a time.
    while (!m_due.empty() && m_due.begin()->first <= end) {
        auto node = m_due.extract(m_due.begin());
        // Each callback sees the time it was scheduled for: in a sleep of 50 from 100, one due at
        // 120 reads 120, and the sleep ends at 150. One that is overdue does not turn the clock
        // back.
        m_mono = std::max(m_mono, node.key());
        // Released during the call, because the callback may read the clock, schedule or sleep,
        // and each of these takes the same mutex.
        lock.unlock();
        node.mapped()();
        lock.lock();
    }
    // A callback that slept itself may have moved the time past the end already; max keeps the
    // clock from going back.
    m_mono = std::max(m_mono, end);
}

// ---- run loop ----------------------------------------------------------------------------------------------

void FakeRunLoop::post(std::function<void()> task)
{
    m_tasks.push_back(std::move(task));
}

void FakeRunLoop::processEvents(int)
{
    ++m_turns;
    std::deque<std::function<void()>> tasks;
    // Swapping first means that a task posted by a running task waits for the next turn, so a task
    // that posts itself again cannot keep this loop going for ever. It also leaves m_tasks free to
    // grow while the old tasks run.
    tasks.swap(m_tasks);
    for (auto& task : tasks)
        task();
    if (m_onTurn)
        m_onTurn();
    // Real Qt events are handled only on request and after the posted tasks; without an
    // application object there are none to handle.
    if (m_processQt && QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// ---- random ------------------------------------------------------------------------------------------------

int64_t FakeRandom::below(int64_t n)
{
    if (n <= 0)
        return 0;
    // Scripted values come first, one per call, and the engine takes over once they are used up.
    if (!m_script.empty()) {
        const int64_t v = m_script.front();
        m_script.pop_front();
        // The remainder of a negative number is negative in C++, so it is shifted into range: -1
        // with n = 5 gives (-1 + 5) % 5 = 4, and 7 gives 2.
        return ((v % n) + n) % n;
    }
    // Both bounds of this distribution are inclusive, hence n - 1.
    return std::uniform_int_distribution<int64_t>(0, n - 1)(m_engine);
}

double FakeRandom::unit()
{
    // The result is at least 0 and below 1. The script of below() is not used here, so a call
    // leaves it as it was.
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine);
}

// ---- displays and desktop ----------------------------------------------------------------------------------

namespace {

QRect toPx(const QRect& pt, double scale)
{
    // Position and size are rounded on their own: at scale 1.5, x = 1 becomes 2 and a width of 3
    // becomes 5.
    return QRect(qRound(pt.x() * scale), qRound(pt.y() * scale), qRound(pt.width() * scale),
                 qRound(pt.height() * scale));
}

} // namespace

FakeDisplays::FakeDisplays()
{
    m_displays.push_back(makeDisplay(QRect(0, 0, 1280, 1024)));
}

DisplayInfo FakeDisplays::makeDisplay(const QRect& boundsPt, double scale, int menuBarPt)
{
    DisplayInfo info;
    info.scale = scale;
    info.boundsPt = boundsPt;
    // Only the top edge moves down: a menu bar of 24 points on a display 1024 points high leaves a
    // work area 1000 high that starts 24 lower.
    info.workAreaPt = boundsPt.adjusted(0, menuBarPt, 0, 0);
    info.boundsPx = toPx(boundsPt, scale);
    info.workAreaPx = toPx(info.workAreaPt, scale);
    return info;
}

int64_t FakeDesktop::addWindow(FakeWindow window)
{
    std::lock_guard lock(m_mutex);
    // Id 0 asks for a new id; any other id is kept as given.
    if (window.entry.wid == 0)
        window.entry.wid = m_nextWid++;
    const int64_t wid = window.entry.wid;
    // The list runs from front to back, so a new window starts in front of all others.
    m_windows.insert(m_windows.begin(), std::move(window));
    return wid;
}

void FakeDesktop::removeWindow(int64_t wid)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_windows, [wid](const FakeWindow& w) { return w.entry.wid == wid; });
}

void FakeDesktop::bringToFront(int64_t wid)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_windows.begin(), m_windows.end(), [wid](const FakeWindow& w) { return w.entry.wid == wid; });
    // Moves this window to the start and shifts those that were before it back by one: A B C D
    // with C raised becomes C A B D. An unknown id changes nothing.
    if (it != m_windows.end())
        std::rotate(m_windows.begin(), it, it + 1);
}

void FakeDesktop::setBounds(int64_t wid, const QRect& boundsPt)
{
    std::lock_guard lock(m_mutex);
    for (FakeWindow& w : m_windows)
        if (w.entry.wid == wid)
            w.entry.bounds = boundsPt;
}

std::vector<FakeWindow> FakeDesktop::windows() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so callers can go through it without the lock while windows move or close.
    return m_windows;
}

void FakeDesktop::setBackground(const QColor& colour)
{
    std::lock_guard lock(m_mutex);
    m_background = colour;
}

double FakeDesktop::scale() const
{
    const auto list = m_displays.displays();
    // The first display's scale is used for the whole desktop, also where other displays have
    // scales of their own.
    return list.empty() ? 1.0 : list.front().scale;
}

QRect FakeDesktop::desktopRectPx() const
{
    // Starts as a null rectangle, which a union ignores, so the result is the bounding box of the
    // displays. It may begin at negative coordinates when a display lies left of or above the
    // first.
    QRect all;
    for (const DisplayInfo& d : m_displays.displays())
        all |= d.boundsPx;
    return all;
}

QImage FakeDesktop::render(int64_t windowAndAbove) const
{
    const QRect area = desktopRectPx();
    const double s = scale();
    std::lock_guard lock(m_mutex);
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(m_background);
    QPainter painter(&image);
    // Moves the desktop's top left corner to pixel (0, 0) of the image, which matters when that
    // corner is not the origin.
    painter.translate(-area.topLeft());
    // The number of windows to draw, counted from the front; by default all.
    size_t last = m_windows.size();
    if (windowAndAbove != 0) {
        auto it = std::find_if(m_windows.begin(), m_windows.end(),
                               [windowAndAbove](const FakeWindow& w) { return w.entry.wid == windowAndAbove; });
        // The window itself is included: found at index 1, it gives 2, so indexes 1 and 0 are
        // drawn. An unknown id gives 0, and the image stays black.
        last = it == m_windows.end() ? 0 : static_cast<size_t>(it - m_windows.begin()) + 1;
        image.fill(Qt::black);
    }
    // Drawn from back to front, so that nearer windows cover the ones behind them.
    for (size_t i = last; i-- > 0;) {
        const FakeWindow& w = m_windows[i];
        const QRect px = toPx(w.entry.bounds, s);
        if (w.content.isNull())
            painter.fillRect(px, w.fill);
        else
            painter.drawImage(px, w.content);
    }
    return image;
}

// ---- windows -----------------------------------------------------------------------------------------------

std::vector<WindowEntry> FakeWindows::windowsFrontToBack()
{
    std::vector<WindowEntry> list;
    for (const FakeWindow& w : m_desktop.windows())
        list.push_back(w.entry);
    return list;
}

int64_t FakeWindows::frontmostAppPid()
{
    // A process set explicitly wins over the window order; 0 means that none is set.
    if (m_frontmostPid != 0)
        return m_frontmostPid;
    for (const FakeWindow& w : m_desktop.windows())
        if (w.entry.layer == 0)
            return w.entry.pid;
    return 0;
}

int FakeWindows::activateProcess(int64_t pid)
{
    m_calls.append(QStringLiteral("activate %1").arg(pid));
    // Read before the windows are reordered, since the lag below has to go on reporting this
    // process.
    const int64_t before = frontmostAppPid();
    const auto list = m_desktop.windows();
    bool found = false;
    // Going from back to front keeps the order among the process's own windows, because the one
    // raised last ends up foremost: A1 B A2 becomes A1 A2 B.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->entry.pid == pid) {
            m_desktop.bringToFront(it->entry.wid);
            found = true;
        }
    }
    if (!found)
        return -600;
    m_frontmostPid = 0;
    if (m_lagClock != nullptr) {
        // With a lag the windows have already moved, but the old process is still reported as
        // frontmost until the fake clock has passed m_lagMs.
        m_frontmostPid = before;
        m_lagClock->callAfter(m_lagMs, [this] { m_frontmostPid = 0; });
    }
    return 0;
}

const FakeWindow* FakeWindows::find(const std::vector<FakeWindow>& list, int64_t pid, const QString& app,
                                    const QString& title, bool contains) const
{
    for (const FakeWindow& w : list) {
        // Either the process id or the owner's name is enough; a pid of 0 and an empty name match
        // nothing.
        const bool who = (pid != 0 && w.entry.pid == pid) || (!app.isEmpty() && w.entry.owner == app);
        const QString own = w.entry.title.value_or(QString());
        // With contains, an empty title fits every window; without it, an empty title fits only
        // windows whose title is empty or absent.
        const bool what = contains ? own.contains(title) : own == title;
        if (who && what)
            return &w;
    }
    return nullptr;
}

bool FakeWindows::raiseWindow(int64_t pid, const QString& app, const QString& titleContains)
{
    m_calls.append(QStringLiteral("raise %1 %2 %3").arg(pid).arg(app, titleContains));
    // Kept in a variable because find() returns a pointer into it; a temporary would be gone
    // before the pointer is used.
    const auto list = m_desktop.windows();
    const FakeWindow* w = find(list, pid, app, titleContains, true);
    if (w == nullptr)
        return false;
    m_desktop.bringToFront(w->entry.wid);
    return true;
}

bool FakeWindows::setWindowBounds(int64_t pid, const QString& app, const QString& title, const QRect& boundsPt)
{
    m_calls.append(QStringLiteral("bounds %1 %2 %3 %4,%5,%6,%7")
                       .arg(pid)
                       .arg(app, title)
                       .arg(boundsPt.x())
                       .arg(boundsPt.y())
                       .arg(boundsPt.width())
                       .arg(boundsPt.height()));
    const auto list = m_desktop.windows();
    const FakeWindow* w = find(list, pid, app, title, false);
    if (w == nullptr)
        return false;
    if (m_lagClock != nullptr)
        m_lagClock->callAfter(m_lagMs, [this, wid = w->entry.wid, boundsPt] { m_desktop.setBounds(wid, boundsPt); });
    else
        m_desktop.setBounds(w->entry.wid, boundsPt);
    return true;
}

bool FakeWindows::bringOwnWindowToFront(int64_t wid)
{
    m_calls.append(QStringLiteral("front %1").arg(wid));
    // Being brought forward also restores a minimized window. The order in the fake desktop stays
    // as it is; the call is only recorded.
    m_minimized.erase(wid);
    return wid != 0;
}

void FakeWindows::setOwnWindowMinimized(int64_t wid, bool minimized)
{
    if (minimized)
        m_minimized.insert(wid);
    else
        m_minimized.erase(wid);
}

// ---- capture -----------------------------------------------------------------------------------------------

QImage FakeScreenCapture::capture(const QRect& rectPt, int64_t windowAndAbove)
{
    if (m_failing)
        return {};
    const QImage desktop = m_desktop.render(windowAndAbove);
    // An empty rectangle stands for the whole desktop.
    if (rectPt.isEmpty())
        return desktop;
    // From desktop coordinates to image coordinates: if the desktop begins at x = -1280, a
    // rectangle at -1280 starts at column 0 of the image. Parts outside the image come out
    // transparent.
    const QRect px = toPx(rectPt, m_desktop.scale()).translated(-m_desktop.desktopRectPx().topLeft());
    return desktop.copy(px);
}

std::optional<uint32_t> FakeScreenCapture::pixel(int xPt, int yPt)
{
    if (m_failing)
        return std::nullopt;
    const double s = m_desktop.scale();
    const QRect area = m_desktop.desktopRectPx();
    const QPoint p = QPoint(qRound(xPt * s), qRound(yPt * s)) - area.topLeft();
    const QImage desktop = m_desktop.render();
    // A point outside the bounding box of all displays has no colour.
    if (!desktop.rect().contains(p))
        return std::nullopt;
    return desktop.pixel(p);
}

// ---- hook --------------------------------------------------------------------------------------------------

bool FakeInputHook::install(std::function<void(const RawInputEvent&)> sink)
{
    // Makes events that were posted for the previous sink but not yet run worthless, so a new sink
    // never receives them. A failed install drops the old sink too.
    ++m_generation;
    if (!m_installable) {
        m_sink = nullptr;
        return false;
    }
    m_sink = std::move(sink);
    return true;
}

void FakeInputHook::remove()
{
    ++m_generation;
    m_sink = nullptr;
    // Blocking ends together with the hook, so a later install does not inherit it.
    m_blocking = {};
}

void FakeInputHook::feed(const RawInputEvent& event)
{
    const bool press = event.type == RawEventType::LeftDown || event.type == RawEventType::RightDown
                       || event.type == RawEventType::OtherDown;
    // Only real presses of the buttons 0 to 2 are counted; injected ones, such as the echoes of
    // FakeInputSynth, go to the sink alone.
    if (press && event.button >= 0 && event.button < 3 && !event.injected) {
        if (wouldBlock(event)) {
            ++m_swallowed[event.button];
        } else {
            // With captureButtons a press passes through, and the desktop is rendered as it looks
            // before the press is recorded as delivered.
            if (m_sink && m_blocking.buttons && m_blocking.captureButtons) {
                QRect screenPt;
                for (const DisplayInfo& d : m_displays.displays())
                    screenPt |= d.boundsPt;
                // At the limit the oldest capture makes room for the new one.
                if (m_captures.size() == pressCapturesKept)
                    m_captures.erase(m_captures.begin());
                m_captures.push_back({event.button, event.pos, screenPt, m_desktop.render()});
            }
            m_delivered.push_back(event.pos);
        }
    }
    const uint64_t generation = m_generation;
    // The sink hears of the event in a later turn of the run loop, blocked or not. The generation
    // is captured by value and compared then, so install() or remove() in between cancels the
    // delivery.
    m_runLoop.post([this, generation, event] {
        if (generation == m_generation && m_sink)
            m_sink(event);
    });
}

std::vector<PressCapture> FakeInputHook::takePressCaptures()
{
    // Hands over the captures and leaves the list empty, so each is returned once.
    return std::exchange(m_captures, {});
}

uint64_t FakeInputHook::swallowedPresses(int button) const
{
    return button >= 0 && button < 3 ? m_swallowed[button] : 0;
}

bool FakeInputHook::wouldBlock(const RawInputEvent& event) const
{
    // Without a sink the blocking settings have no effect, and injected events pass even when
    // everything is blocked.
    if (event.injected || !m_sink)
        return false;
    switch (event.type) {
    case RawEventType::KeyDown: {
        // A taken combination: the key with exactly the modifiers it names.
        const KeyCombination pressed{event.keyCode, event.flags & ModifierFlag::All};
        return m_blocking.keys
               || std::find(m_blocking.keysTaken.begin(), m_blocking.keysTaken.end(), pressed)
                      != m_blocking.keysTaken.end();
    }
    case RawEventType::KeyUp:
    case RawEventType::FlagsChanged: // the modifier's key, as the X11 blocker swallows it
        // The taken combinations do not count here: after a swallowed press of one, the release
        // still passes unless all keys are blocked.
        return m_blocking.keys;
    case RawEventType::LeftDown:
    case RawEventType::LeftUp:
    case RawEventType::RightDown:
    case RawEventType::RightUp:
    case RawEventType::OtherDown:
    case RawEventType::OtherUp:
        return m_blocking.buttons && !m_blocking.captureButtons;
    case RawEventType::ScrollWheel:
        return m_blocking.wheel;
    case RawEventType::MouseMoved:
    case RawEventType::LeftDragged:
    case RawEventType::RightDragged:
    case RawEventType::OtherDragged:
        return m_blocking.moves;
    }
    return false;
}

// ---- synthesis ---------------------------------------------------------------------------------------------

void FakeInputSynth::append(SynthEvent event, const RawInputEvent& raw)
{
    // Every post function ends here, so each logged event carries the fake clock's time at which
    // it was posted.
    event.timeMs = m_clock.monoMs();
    m_log.push_back(event);
    if (m_echo) {
        RawInputEvent echoed = raw;
        // The echo gets the pointer position as it stands now, which is why the mouse functions
        // set m_pointer before they call append().
        echoed.pos = m_pointer;
        echoed.flags = systemModifierFlags();
        // Marks the echo as the program's own input, so that the hook neither blocks nor counts
        // it.
        echoed.injected = true;
        m_hook.feed(echoed);
    }
}

void FakeInputSynth::postKey(uint16_t keyCode, bool down, uint64_t flags, int autorepeat)
{
    SynthEvent e;
    e.kind = SynthEvent::Key;
    e.keyCode = keyCode;
    e.down = down;
    e.flags = flags;
    e.autorepeat = autorepeat;
    RawInputEvent raw;
    raw.type = down ? RawEventType::KeyDown : RawEventType::KeyUp;
    raw.keyCode = keyCode;
    append(e, raw);
}

void FakeInputSynth::postFlagsChanged(uint64_t flags, uint16_t keyCode)
{
    // The state keeps only the modifier bits, while the log entry below keeps the flags as they
    // were passed.
    m_synthFlags = flags & ModifierFlag::All;
    SynthEvent e;
    e.kind = SynthEvent::FlagsChanged;
    e.flags = flags;
    e.keyCode = keyCode;
    RawInputEvent raw;
    raw.type = RawEventType::FlagsChanged;
    raw.keyCode = keyCode;
    append(e, raw);
}

void FakeInputSynth::postUnicodeChar(char16_t ch)
{
    SynthEvent e;
    e.kind = SynthEvent::UnicodeChar;
    e.character = ch;
    // A character is a single press without a release, and its echo carries the character but no
    // key code of its own.
    e.down = true;
    RawInputEvent raw;
    raw.type = RawEventType::KeyDown;
    raw.character = ch;
    append(e, raw);
}

void FakeInputSynth::postMouseButton(int button, bool down, QPointF posPt, int clickState, int64_t eventNumber,
                                     double pressure)
{
    m_pointer = posPt;
    SynthEvent e;
    e.kind = SynthEvent::MouseButton;
    e.button = button;
    e.down = down;
    e.pos = posPt;
    e.clickState = clickState;
    e.eventNumber = eventNumber;
    e.pressure = pressure;
    static constexpr RawEventType downs[] = {RawEventType::LeftDown, RawEventType::RightDown, RawEventType::OtherDown};
    static constexpr RawEventType ups[] = {RawEventType::LeftUp, RawEventType::RightUp, RawEventType::OtherUp};
    RawInputEvent raw;
    // The log keeps the button as given, but the echo knows three kinds: button 4 is logged as 4
    // and echoed as OtherDown or OtherUp with button 2.
    const int index = std::clamp(button, 0, 2);
    raw.type = down ? downs[index] : ups[index];
    raw.button = index;
    append(e, raw);
}

void FakeInputSynth::postMouseMove(QPointF posPt, QPointF deltaPt, int dragButton, int64_t eventNumber)
{
    m_pointer = posPt;
    SynthEvent e;
    e.kind = SynthEvent::MouseMove;
    e.pos = posPt;
    e.delta = deltaPt;
    e.button = dragButton;
    e.eventNumber = eventNumber;
    static constexpr RawEventType drags[] = {RawEventType::LeftDragged, RawEventType::RightDragged,
                                             RawEventType::OtherDragged};
    RawInputEvent raw;
    // Without a dragged button (-1) this is a plain move, and the echo's button becomes 0; 0 to 2
    // choose the matching drag event.
    raw.type = dragButton >= 0 && dragButton <= 2 ? drags[dragButton] : RawEventType::MouseMoved;
    raw.button = std::max(dragButton, 0);
    append(e, raw);
}

void FakeInputSynth::postWheel(int vertical, int horizontal)
{
    SynthEvent e;
    e.kind = SynthEvent::Wheel;
    e.wheel1 = vertical;
    e.wheel2 = horizontal;
    RawInputEvent raw;
    raw.type = RawEventType::ScrollWheel;
    raw.wheelVertical = vertical;
    raw.wheelHorizontal = horizontal;
    append(e, raw);
}

// ---- hot keys ----------------------------------------------------------------------------------------------

bool FakeHotKeys::grab(uint32_t id, uint16_t keyCode, uint64_t modifiers)
{
    modifiers &= ModifierFlag::All;
    // Checked before the count, so a combination held by another program is refused even for an id
    // that is grabbed already.
    if (m_taken.contains({keyCode, modifiers}))
        return false;
    auto it = m_grabs.find(id);
    if (it != m_grabs.end()) {
        // A repeated grab of an id only raises its count and keeps the combination of the first
        // grab. It takes as many ungrab() calls to release it.
        ++it->second.count;
        return true;
    }
    m_grabs.emplace(id, Grab{keyCode, modifiers, 1});
    return true;
}

bool FakeHotKeys::ungrab(uint32_t id)
{
    auto it = m_grabs.find(id);
    if (it == m_grabs.end())
        return false;
    // The entry goes with its last grab: after two grabs, the first ungrab() leaves the key active
    // and the second removes it.
    if (--it->second.count == 0)
        m_grabs.erase(it);
    return true;
}

void FakeHotKeys::setTakenByOther(uint16_t keyCode, uint64_t modifiers, bool taken)
{
    if (taken)
        m_taken.insert({keyCode, modifiers & ModifierFlag::All});
    else
        m_taken.erase({keyCode, modifiers & ModifierFlag::All});
}

bool FakeHotKeys::press(uint16_t keyCode, uint64_t modifiers)
{
    for (const auto& [id, grab] : m_grabs) {
        if (grab.keyCode == keyCode && grab.modifiers == (modifiers & ModifierFlag::All)) {
            if (m_handler)
                m_handler(id);
            // True says that the combination is grabbed, even without a handler. The loop ends
            // right after the call, so a handler that changes the grabs does not disturb it.
            return true;
        }
    }
    return false;
}

bool FakeHotKeys::isGrabbed(uint16_t keyCode, uint64_t modifiers) const
{
    return std::any_of(m_grabs.begin(), m_grabs.end(), [&](const auto& entry) {
        return entry.second.keyCode == keyCode && entry.second.modifiers == (modifiers & ModifierFlag::All);
    });
}

std::vector<uint32_t> FakeHotKeys::grabbedIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& entry : m_grabs)
        ids.push_back(entry.first);
    return ids;
}

// ---- notifications, clipboard, permissions -----------------------------------------------------------------

bool FakeNotifier::post(const QString& id, const QString& title, const QString& body, const QString& action)
{
    // A refused notification leaves no entry in the list.
    if (!m_postResult)
        return false;
    m_posted.push_back({id, title, body, action});
    return true;
}

void FakeNotifier::setResponseHandler(std::function<void(const QString&)> handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void FakeNotifier::respond(const QString& id, bool fromOtherThread)
{
    std::function<void(const QString&)> handler;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the lock and called after it is released, so the handler may set another
        // handler without blocking on the mutex.
        handler = m_handler;
    }
    if (!handler)
        return;
    if (fromOtherThread)
        std::thread([handler, id] { handler(id); }).join();
    else
        handler(id);
}

void FakeClipboard::setText(const QString& text)
{
    m_text = text;
    // The clipboard holds one kind of content at a time, so each setter clears the others, and
    // listeners are told only once the new state is complete.
    m_image = QImage();
    m_data.reset();
    changed();
}

void FakeClipboard::setImage(const QImage& image)
{
    m_image = image;
    m_text.reset();
    m_data.reset();
    changed();
}

void FakeClipboard::setData(const QString& format, const QByteArray& bytes)
{
    // Without support for custom formats nothing happens: the old content stays and no change is
    // reported.
    if (!m_offersFormats)
        return;
    m_text.reset();
    m_image = QImage();
    m_format = format;
    m_data = bytes;
    ++m_dataWrites;
    changed();
}

std::optional<QByteArray> FakeClipboard::data(const QString& format)
{
    // Only the format last written is known. After setText(), setImage() or clear() the name is
    // still there but the bytes are gone, so the result is empty as well.
    if (!m_offersFormats || format != m_format)
        return std::nullopt;
    return m_data;
}

void FakeClipboard::clear()
{
    m_text.reset();
    m_image = QImage();
    m_data.reset();
    changed();
}

void FakeClipboard::changed()
{
    if (m_changed)
        m_changed();
}

bool FakePermissions::inputControlTrusted(bool prompt)
{
    // A prompt counts only while the permission is missing; asking does not grant it.
    if (prompt && !m_trusted)
        ++m_prompts;
    return m_trusted;
}

bool FakePermissions::openSettingsPane(SettingsPane pane)
{
    m_opened.push_back(pane);
    return true;
}

// ---- the platform ------------------------------------------------------------------------------------------

FakeDisplays& FakePlatform::fakeDisplaysStorage()
{
    // Created at the first call and shared by all later ones. The cast relies on displays holding
    // a FakeDisplays and nothing else.
    if (!displays)
        displays = std::make_unique<FakeDisplays>();
    return static_cast<FakeDisplays&>(*displays);
}

std::unique_ptr<FakePlatform> createFakePlatform()
{
    auto p = std::make_unique<FakePlatform>();
    p->backendName = QStringLiteral("fake");
    // These three are held by their concrete types first, because the hook and the synthesizer
    // take the fakes themselves and not the interfaces.
    auto clock = std::make_unique<FakeClock>();
    auto runLoop = std::make_unique<FakeRunLoop>();
    auto hook = std::make_unique<FakeInputHook>(*runLoop, p->desktop, p->fakeDisplays());
    p->inputSynth = std::make_unique<FakeInputSynth>(*clock, *hook);
    // Moving the pointers leaves the objects where they are, so the references given to the hook
    // and the synthesizer above stay valid.
    p->clock = std::move(clock);
    p->runLoop = std::move(runLoop);
    p->inputHook = std::move(hook);
    p->random = std::make_unique<FakeRandom>();
    // The windows, the screen capture and the hook all work on the same p->desktop, so a window
    // raised through one shows up in the pictures of the others.
    p->windows = std::make_unique<FakeWindows>(p->desktop);
    p->screenCapture = std::make_unique<FakeScreenCapture>(p->desktop);
    p->hotKeys = std::make_unique<FakeHotKeys>();
    p->notifier = std::make_unique<FakeNotifier>();
    p->power = std::make_unique<FakePower>();
    p->clipboard = std::make_unique<FakeClipboard>();
    p->bell = std::make_unique<FakeBell>();
    p->permissions = std::make_unique<FakePermissions>();
    p->workspace = std::make_unique<FakeWorkspace>();
    p->siblingLink = std::make_unique<FakeSiblingLink>();
    p->appearance = std::make_unique<FakeAppearance>();
    p->startupEvents = std::make_unique<FakeStartupEvents>();
    p->scheduler = std::make_unique<FakeScheduler>();
    return p;
}

} // namespace qv::platform
