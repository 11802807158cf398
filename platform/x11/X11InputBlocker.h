// SPDX-License-Identifier: GPL-3.0-or-later
// Blocking of the user's keys, buttons and wheel on X11, and the taking of single key combinations, sparing
// the program's own synthesis.
#pragma once

#include "platform/InputHook.h"
#include "platform/x11/InjectionLedger.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::platform::x11 {

/// Passive synchronous grabs on the root window, on a connection and thread of their own. A grabbed press
/// freezes its device until the blocker answers: an event of the program's own (found in the ledger) is
/// replayed to where it was going, and so is a press on a window of this process (a picker that holds the
/// pointer leaves the program's own buttons working); any other one is swallowed, or, with
/// HookBlocking::captureButtons, replayed too once the root window has been captured while the press was still
/// frozen. The blocker only ever waits in poll(), so a frozen device is answered at once; the grabs end with
/// stop(), destruction, or the process.
/// Pointer moves cannot be blocked this way (the server moves the cursor before any grab sees the motion):
/// HookBlocking::moves is not honoured.
/// Keys another client has grabbed on the root (a window manager's bindings, the program's own hot keys) stay
/// unblocked in exactly those combinations, so those bindings keep working while blocking is on; a taken
/// combination that another client holds stays that client's.
/// set() and stop() on the main thread.
class X11InputBlocker
{
public:
    explicit X11InputBlocker(std::shared_ptr<InjectionLedger> ledger);
    ~X11InputBlocker();
    X11InputBlocker(const X11InputBlocker&) = delete;
    X11InputBlocker& operator=(const X11InputBlocker&) = delete;

    /// Grabs what blocking asks for, starting the thread when needed, and returns once the grabs are in
    /// place (at most after a second). False when the server cannot be reached.
    bool set(const HookBlocking& blocking);
    /// Lets go of every grab and ends the thread; returns at once when it is not running.
    void stop();
    [[nodiscard]] bool running() const { return m_thread.joinable(); }
    /// The user's presses of `button` (0 left, 1 right, 2 other) swallowed so far; counted before the
    /// press is answered, so before the server can deliver its release anywhere. Any thread.
    [[nodiscard]] uint64_t swallowedPresses(int button) const
    {
        return button >= 0 && button < 3 ? m_swallowed[button].load() : 0;
    }

    /// The captures of the user's presses held with captureButtons, oldest first, in root pixels (pos and
    /// screenPt alike); at most IInputHook::pressCapturesKept wait. Any thread.
    [[nodiscard]] std::vector<PressCapture> takePressCaptures();

    /// For a hot key grabbed while keys are blocked (main thread): every running blocker lets go of the key
    /// code (yield), and takes it back in the combinations left free once the hot key holds its own (reclaim).
    static void yieldKeyCode(int keyCode);
    static void reclaimKeyCode(int keyCode);

private:
    struct Worker;
    void run(Worker& worker);
    /// Hands the thread a change and waits until it is in place (at most a second).
    bool request(const std::function<void(HookBlocking&, std::vector<std::pair<int, bool>>&)>& change);

    std::shared_ptr<InjectionLedger> m_ledger;
    std::atomic<uint64_t> m_swallowed[3] = {0, 0, 0}; // by button: left, right, other
    std::thread m_thread;
    int m_wake[2] = {-1, -1};

    // Shared with the thread under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_appliedChanged;
    HookBlocking m_wanted;
    std::vector<std::pair<int, bool>> m_keyCodeRequests; // key code, true to take it back
    uint64_t m_wantedSerial = 0;
    uint64_t m_appliedSerial = 0;
    std::vector<PressCapture> m_captures;
    bool m_stopping = false;
    bool m_ended = false; // the thread has left its loop
};

} // namespace qv::platform::x11
