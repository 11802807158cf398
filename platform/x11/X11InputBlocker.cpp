// SPDX-License-Identifier: GPL-3.0-or-later
// How an event is answered while a device is frozen by one of our passive grabs:
// - the program's own event, or one of a kind that is not blocked: ReplayKeyboard/ReplayPointer, which ends the
//   grab and delivers the event as if the grab were not there (passive grabs below the root still apply);
// - a key of the user while keys are blocked, or a press of a taken combination: the grab is let go
//   (XUngrabKeyboard with the event's time), so the press is swallowed and every later key is decided by a
//   grab of its own. Releases are not grabbed; they reach the focus window;
// - a press of the user while presses are captured: the root window is captured, then ReplayPointer hands the
//   press on to its window, which takes the drag and the release with it;
// - a press of the user on a window of this process (the editor's own buttons while a picker holds the pointer):
//   ReplayPointer, so the program's own windows always get their clicks;
// - a button of the user: SyncPointer keeps the grab, and with it the drag and the release, which arrive frozen
//   in turn. The grab ends with the last release; when only buttons of the program's own are still held, it is
//   let go at once, so that their releases reach their window.
// Every answer carries the event's time: the server ignores it for a grab that began later.
#include "platform/x11/X11InputBlocker.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qv::platform::x11 {

Q_LOGGING_CATEGORY(lcBlocker, "qv.x11.blocker", QtWarningMsg)

namespace {

constexpr unsigned pressButtons[] = {1, 2, 3, 8, 9};
constexpr unsigned wheelButtons[] = {4, 5, 6, 7};
constexpr unsigned buttonMasks = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
/// The modifier combinations grabbed one by one for a key that another client holds in some combination:
/// every combination of Shift, Control, Alt, Super, Caps Lock and Num Lock.
constexpr unsigned comboModifiers[] = {ShiftMask, ControlMask, Mod1Mask, Mod4Mask, LockMask, Mod2Mask};
/// A button's release that ends the grab is not frozen; the grab is let go this late anyway, in case a
/// button the server knows no mask for (6 and up) is still held and keeps it frozen.
constexpr int64_t lateUngrabMs = 100;

/// The blockers whose thread runs; main thread.
std::vector<X11InputBlocker*> g_running;

/// Whether the top-level window `top` (a child of the root, or None) is, or frames, a window of this process:
/// the first window with a _NET_WM_PID found from it downwards, two levels deep (a window manager's frame and
/// its client) says so.
bool isOwnTopLevel(Display* display, Window top)
{
    static thread_local Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    std::vector<Window> level{top};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window w : level) {
            if (w == None)
                continue;
            X11ErrorTrap trap(display); // the window may be gone
            Atom type = None;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, w, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data)
                    == Success
                && data != nullptr) {
                const bool own = format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) == unsigned(getpid());
                XFree(data);
                return own;
            }
            Window root = None, parent = None, *children = nullptr;
            unsigned n = 0;
            if (XQueryTree(display, w, &root, &parent, &children, &n) != 0 && children != nullptr) {
                next.insert(next.end(), children, children + n);
                XFree(children);
            }
        }
        level = std::move(next);
    }
    return false;
}

unsigned maskOfButton(unsigned button)
{
    return button >= 1 && button <= 5 ? Button1Mask << (button - 1) : 0u;
}

} // namespace

/// The blocker thread's own state.
struct X11InputBlocker::Worker {
    Display* display = nullptr;
    bool evdev = true;
    HookBlocking grabbed;             // what the grabs in place block
    std::set<std::pair<int, unsigned>> takenGrabs; // taken combinations grabbed one by one: X key code, mask
    // Combinations taken until the change being applied: a press their grab caught before it went is still
    // the program's (the stop key whose press ends a recording, and with it the taking) and never reaches the
    // focus window, however late this thread answers it.
    std::set<std::pair<int, unsigned>> lettingGo;
    std::set<unsigned> grabbedButtons;
    std::set<unsigned> userButtons;   // buttons of the user held under our grab
    std::optional<std::pair<int64_t, Time>> lateUngrab; // steady ms when due, event time
};

X11InputBlocker::X11InputBlocker(std::shared_ptr<InjectionLedger> ledger)
    : m_ledger(std::move(ledger))
{
}

X11InputBlocker::~X11InputBlocker()
{
    stop();
}

bool X11InputBlocker::set(const HookBlocking& blocking)
{
    bool ended = false;
    {
        std::lock_guard lock(m_mutex);
        ended = m_ended;
    }
    if (ended)
        stop(); // the connection broke: start over
    if (!m_thread.joinable()) {
        if (!blocking.keys && !blocking.buttons && !blocking.wheel && blocking.keysTaken.empty())
            return true;
        // Xlib is set up for threads, with the trapping error handler, by the first connection of ours.
        [[maybe_unused]] Display* const shared = X11Connection::forThisThread();
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        if (pipe(m_wake) != 0) {
            XCloseDisplay(display);
            return false;
        }
        {
            std::lock_guard lock(m_mutex);
            m_stopping = m_ended = false;
            m_wantedSerial = m_appliedSerial = 0;
            m_wanted = {};
        }
        m_ledger->setReading(InjectionLedger::Reader::Blocker, true);
        g_running.push_back(this);
        m_thread = std::thread([this, display] {
            Worker worker;
            worker.display = display;
            worker.evdev = serverUsesEvdevKeyCodes(display);
            run(worker);
        });
    }
    return request([&blocking](HookBlocking& wanted, auto&) { wanted = blocking; });
}

bool X11InputBlocker::request(const std::function<void(HookBlocking&, std::vector<std::pair<int, bool>>&)>& change)
{
    uint64_t serial = 0;
    {
        std::lock_guard lock(m_mutex);
        change(m_wanted, m_keyCodeRequests);
        serial = ++m_wantedSerial;
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(m_wake[1], &byte, 1);
    std::unique_lock lock(m_mutex);
    return m_appliedChanged.wait_for(lock, std::chrono::seconds(1), [&] { return m_appliedSerial >= serial; });
}

std::vector<PressCapture> X11InputBlocker::takePressCaptures()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_captures, {});
}

void X11InputBlocker::yieldKeyCode(int keyCode)
{
    for (X11InputBlocker* blocker : g_running)
        blocker->request([keyCode](auto&, auto& codes) { codes.emplace_back(keyCode, false); });
}

void X11InputBlocker::reclaimKeyCode(int keyCode)
{
    for (X11InputBlocker* blocker : g_running)
        blocker->request([keyCode](auto&, auto& codes) { codes.emplace_back(keyCode, true); });
}

void X11InputBlocker::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wakeAndJoin(m_thread, m_wake);
    m_ledger->setReading(InjectionLedger::Reader::Blocker, false);
    std::erase(g_running, this);
}

namespace {

/// Grabs the key in each combination of comboModifiers; call under an error trap: the combinations another
/// client holds fail.
void grabKeyCombinations(Display* display, int code)
{
    constexpr unsigned comboCount = 1u << std::size(comboModifiers);
    for (unsigned combo = 0; combo < comboCount; ++combo) {
        unsigned mask = 0;
        for (size_t bit = 0; bit < std::size(comboModifiers); ++bit)
            if ((combo & (1u << bit)) != 0)
                mask |= comboModifiers[bit];
        XGrabKey(display, code, mask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeSync);
    }
}

/// The lock combinations a taken key is grabbed in besides its own: none, Caps Lock, Num Lock, both.
constexpr unsigned lockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

/// Grabs every key on the root with a synchronous keyboard. Keys that another client holds in some
/// combination are grabbed in the other combinations only.
void grabKeys(Display* display)
{
    const Window root = DefaultRootWindow(display);
    {
        X11ErrorTrap trap(display);
        XGrabKey(display, AnyKey, AnyModifier, root, False, GrabModeAsync, GrabModeSync);
        if (trap.error() == 0)
            return;
    }
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    std::vector<std::pair<unsigned long, int>> requests; // serial, key code
    std::vector<unsigned long> failed;
    {
        X11ErrorTrap trap(display);
        for (int code = minCode; code <= maxCode; ++code) {
            requests.emplace_back(NextRequest(display), code);
            XGrabKey(display, code, AnyModifier, root, False, GrabModeAsync, GrabModeSync);
        }
        failed = trap.failedRequests();
    }
    std::vector<int> taken;
    for (const auto& [serial, code] : requests)
        if (std::find(failed.begin(), failed.end(), serial) != failed.end())
            taken.push_back(code);
    X11ErrorTrap trap(display);
    for (int code : taken)
        grabKeyCombinations(display, code);
    qCDebug(lcBlocker, "%d keys held by other clients, %zu of their combinations taken", int(taken.size()),
            trap.failedRequests().size());
}

} // namespace

void X11InputBlocker::run(Worker& worker)
{
    Display* display = worker.display;
    const Window root = DefaultRootWindow(display);
    // Every answer names CurrentTime, not the event's time: events are answered strictly in order and at most one
    // is frozen per device, while the server ignores an answer with the time of a key event queued before a pointer
    // grab of ours began (the keyboard then stays frozen).
    const auto onKey = [&](const XKeyEvent& e) {
        const bool ours = m_ledger->take(InjectionLedger::Reader::Blocker, InjectionLedger::Kind::Key,
                                         int(e.keycode), e.type == KeyPress, std::nullopt);
        const std::pair<int, unsigned> combination{int(e.keycode), e.state & kComboModifierMask};
        const bool taken = worker.takenGrabs.count(combination) != 0 || worker.lettingGo.count(combination) != 0;
        if (ours || !(worker.grabbed.keys || taken))
            XAllowEvents(display, ReplayKeyboard, CurrentTime);
        else
            XUngrabKeyboard(display, CurrentTime);
    };

    const auto onButton = [&](const XButtonEvent& e) {
        const bool press = e.type == ButtonPress;
        const bool wheel = e.button >= 4 && e.button <= 7;
        const bool ours = m_ledger->take(InjectionLedger::Reader::Blocker, InjectionLedger::Kind::Button,
                                         int(e.button), press, std::nullopt);
        if (ours || !(wheel ? worker.grabbed.wheel : worker.grabbed.buttons)
            || (press && worker.userButtons.empty() && isOwnTopLevel(display, e.subwindow))) {
            XAllowEvents(display, ReplayPointer, CurrentTime);
            worker.userButtons.clear(); // the grab is over: their releases go where they would anyway
            return;
        }
        const int index = e.button == Button1 ? 0 : e.button == Button3 ? 1 : e.button == Button2 ? 2 : -1;
        if (press && worker.grabbed.captureButtons && worker.userButtons.empty() && index >= 0) {
            // The device stays frozen while the picture is taken, so no application has seen the press yet.
            PressCapture capture{index, QPointF(e.x_root, e.y_root), {}, grabRootWindow()};
            capture.screenPt = capture.screen.isNull() ? QRect() : capture.screen.rect();
            XAllowEvents(display, ReplayPointer, CurrentTime);
            XFlush(display);
            std::lock_guard lock(m_mutex);
            if (m_captures.size() >= IInputHook::pressCapturesKept)
                m_captures.erase(m_captures.begin());
            m_captures.push_back(std::move(capture));
            return;
        }
        if (press) {
            if (index >= 0)
                ++m_swallowed[index];
            worker.userButtons.insert(e.button);
            XAllowEvents(display, SyncPointer, CurrentTime);
            return;
        }
        worker.userButtons.erase(e.button);
        if (!worker.userButtons.empty()) {
            XAllowEvents(display, SyncPointer, CurrentTime);
        } else if ((e.state & buttonMasks & ~maskOfButton(e.button)) == 0) {
            worker.lateUngrab = {InjectionLedger::steadyNowMs() + lateUngrabMs, e.time}; // the grab has ended
        } else {
            XUngrabPointer(display, CurrentTime); // only the program's own buttons are held
        }
    };

    /// Answers every event the server has handed over so far.
    const auto drain = [&] {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress || event.type == KeyRelease)
                onKey(event.xkey);
            else if (event.type == ButtonPress || event.type == ButtonRelease)
                onButton(event.xbutton);
            XFlush(display);
        }
    };

    /// Grabs what `want` blocks and lets go of the rest. A device whose grabs go away is also thawed and released:
    /// the events it already handed over are answered first (by the new state, so replayed, but for presses of
    /// combinations taken until now, which stay swallowed), after an XSync that makes sure no passive grab of the
    /// old state can still activate.
    const auto apply = [&](const HookBlocking& want) {
        // Taken combinations are grabbed one by one while the keys are not blocked as a whole (whose grab of
        // every key covers them, and whose ending lets go of every key grab of ours).
        const auto combinations = [&](const HookBlocking& blocking) {
            std::set<std::pair<int, unsigned>> keys;
            for (const KeyCombination& key : blocking.keysTaken)
                if (const int code = xKeyCodeOfMacKey(display, worker.evdev, key.keyCode); code > 0)
                    keys.insert({code, xModifierMask(key.modifiers)});
            return keys;
        };
        const std::set<std::pair<int, unsigned>> wanted = combinations(want);
        worker.lettingGo.clear();
        for (const auto& combination : combinations(worker.grabbed))
            if (wanted.count(combination) == 0)
                worker.lettingGo.insert(combination);
        std::set<std::pair<int, unsigned>> taken;
        if (!want.keys)
            taken = wanted;
        const bool keysOff = (worker.grabbed.keys && !want.keys) || (!worker.takenGrabs.empty() && taken.empty());
        if (want.keys != worker.grabbed.keys) {
            if (want.keys)
                grabKeys(display);
            else
                XUngrabKey(display, AnyKey, AnyModifier, root);
            worker.takenGrabs.clear();
        }
        {
            X11ErrorTrap keyTrap(display);
            for (const auto& [code, mask] : worker.takenGrabs)
                if (taken.count({code, mask}) == 0)
                    for (unsigned variant : lockVariants)
                        XUngrabKey(display, code, mask | variant, root);
            for (auto it = taken.begin(); it != taken.end();) {
                const auto [code, mask] = *it;
                bool refused = false;
                if (worker.takenGrabs.count(*it) == 0) {
                    X11ErrorTrap grabTrap(display);
                    for (unsigned variant : lockVariants)
                        XGrabKey(display, code, mask | variant, root, False, GrabModeAsync, GrabModeSync);
                    refused = grabTrap.error() != 0;
                }
                if (!refused) {
                    ++it;
                    continue;
                }
                // Another client holds the combination: it stays that client's.
                qCDebug(lcBlocker, "key %d is grabbed by another client and is not taken", code);
                for (unsigned variant : lockVariants)
                    XUngrabKey(display, code, mask | variant, root);
                it = taken.erase(it);
            }
        }
        worker.takenGrabs = taken;
        std::set<unsigned> buttons;
        if (want.buttons)
            buttons.insert(std::begin(pressButtons), std::end(pressButtons));
        if (want.wheel)
            buttons.insert(std::begin(wheelButtons), std::end(wheelButtons));
        X11ErrorTrap trap(display);
        for (unsigned button : worker.grabbedButtons)
            if (buttons.count(button) == 0)
                XUngrabButton(display, button, AnyModifier, root);
        for (unsigned button : buttons)
            if (worker.grabbedButtons.count(button) == 0)
                XGrabButton(display, button, AnyModifier, root, False, ButtonPressMask | ButtonReleaseMask,
                            GrabModeSync, GrabModeAsync, None, None);
        if (trap.error() != 0)
            qCDebug(lcBlocker, "a button is grabbed by another client and stays unblocked");
        const bool buttonsOff = buttons.empty() && !worker.grabbedButtons.empty();
        worker.grabbedButtons = buttons;
        worker.grabbed = want;
        if (!keysOff && !buttonsOff && worker.lettingGo.empty())
            return;
        XSync(display, False);
        drain();
        worker.lettingGo.clear();
        if (keysOff) {
            XAllowEvents(display, AsyncKeyboard, CurrentTime);
            XUngrabKeyboard(display, CurrentTime);
        }
        if (buttonsOff) {
            XAllowEvents(display, AsyncPointer, CurrentTime); // also lets go of a swallowed button still held
            XUngrabPointer(display, CurrentTime);
            worker.userButtons.clear();
            worker.lateUngrab.reset();
        }
        XFlush(display);
    };

    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        drain();
        int timeoutMs = -1;
        if (worker.lateUngrab) {
            const int64_t left = worker.lateUngrab->first - InjectionLedger::steadyNowMs();
            if (left <= 0) {
                XUngrabPointer(display, worker.lateUngrab->second);
                XFlush(display);
                worker.lateUngrab.reset();
                continue;
            }
            timeoutMs = int(left);
        }
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP)) != 0)
            break;
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            char bytes[64];
            [[maybe_unused]] const ssize_t got = read(m_wake[0], bytes, sizeof bytes);
            HookBlocking want;
            std::vector<std::pair<int, bool>> codes;
            uint64_t serial = 0;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    break;
                want = m_wanted;
                codes.swap(m_keyCodeRequests);
                serial = m_wantedSerial;
            }
            for (const auto& [code, reclaim] : codes) {
                if (!worker.grabbed.keys)
                    continue;
                X11ErrorTrap trap(display);
                if (reclaim)
                    grabKeyCombinations(display, code);
                else
                    XUngrabKey(display, code, AnyModifier, root);
            }
            apply(want);
            XSync(display, False);
            {
                std::lock_guard lock(m_mutex);
                m_appliedSerial = serial;
            }
            m_appliedChanged.notify_all();
        }
    }
    // Ending: what was handed over is replayed (our own last key included), then every grab goes.
    apply({});
    XSync(display, False);
    drain();
    XAllowEvents(display, AsyncBoth, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    {
        std::lock_guard lock(m_mutex);
        m_appliedSerial = m_wantedSerial; // nobody waits for a thread that is gone
        m_ended = true;
    }
    m_appliedChanged.notify_all();
}

} // namespace qv::platform::x11
