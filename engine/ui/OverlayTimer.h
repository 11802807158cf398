// SPDX-License-Identifier: GPL-3.0-or-later
// The timers of the screen overlays. Their due times are moments of the platform clock, so on a virtual clock
// they fire when the test moves time on; the wake-ups come from Qt timers unless a TWakeAt says otherwise.
// Main thread only.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace qv::platform {
class IClock;
}

namespace qv {

/// Calls Fn once, on the main thread, when the clock has reached MonoMs. Fn checks by itself whether it is
/// still wanted, so the wake-up need not be cancellable.
using TWakeAt = std::function<void(int64_t MonoMs, std::function<void()> Fn)>;

/// A repeating timer in the manner of the form timers: Interval in milliseconds, OnTimer on each tick while
/// enabled. Starting a running timer changes nothing; stopping it drops the pending tick.
class TOverlayTimer
{
public:
    /// Clock must outlive the timer. An empty WakeAt uses a precise Qt single-shot timer.
    TOverlayTimer(platform::IClock& Clock, TWakeAt WakeAt, int IntervalMs);
    ~TOverlayTimer();
    TOverlayTimer(const TOverlayTimer&) = delete;
    TOverlayTimer& operator=(const TOverlayTimer&) = delete;

    void SetOnTimer(std::function<void()> OnTimer) { m_onTimer = std::move(OnTimer); }
    [[nodiscard]] int Interval() const { return m_interval; }
    [[nodiscard]] bool Enabled() const { return m_enabled; }
    void SetEnabled(bool On);
    void Start() { SetEnabled(true); }
    void Stop() { SetEnabled(false); }

private:
    void arm();
    void wake(uint64_t generation);

    platform::IClock& m_clock;
    TWakeAt m_wakeAt;
    int m_interval;
    bool m_enabled = false;
    int64_t m_due = 0;
    uint64_t m_generation = 0;               ///< changes on every start and stop; stale wake-ups see it
    std::shared_ptr<TOverlayTimer*> m_self;  ///< wake-ups hold it weakly, so a freed timer is never touched
    QObject m_context;                       ///< ends the Qt wake-ups with the timer
    std::function<void()> m_onTimer;
};

} // namespace qv
