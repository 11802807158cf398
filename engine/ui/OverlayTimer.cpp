// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ui/OverlayTimer.h"

#include "platform/Clock.h"

#include <QTimer>

#include <algorithm>

namespace qv {

TOverlayTimer::TOverlayTimer(platform::IClock& Clock, TWakeAt WakeAt, int IntervalMs)
    : m_clock(Clock)
    , m_wakeAt(std::move(WakeAt))
    , m_interval(std::max(1, IntervalMs))
    , m_self(std::make_shared<TOverlayTimer*>(this))
{
}

TOverlayTimer::~TOverlayTimer() = default;

void TOverlayTimer::SetEnabled(bool On)
{
    if (On == m_enabled)
        return;
    m_enabled = On;
    ++m_generation;
    if (On) {
        m_due = m_clock.monoMs() + m_interval;
        arm();
    }
}

void TOverlayTimer::arm()
{
    const uint64_t generation = m_generation;
    std::weak_ptr<TOverlayTimer*> self = m_self;
    auto fn = [self, generation] {
        if (const auto alive = self.lock())
            (*alive)->wake(generation);
    };
    if (m_wakeAt) {
        m_wakeAt(m_due, std::move(fn));
        return;
    }
    const int64_t rest = std::max<int64_t>(0, m_due - m_clock.monoMs());
    QTimer::singleShot(std::chrono::milliseconds(rest), Qt::PreciseTimer, &m_context, std::move(fn));
}

void TOverlayTimer::wake(uint64_t generation)
{
    if (!m_enabled || generation != m_generation)
        return;
    const int64_t now = m_clock.monoMs();
    if (now < m_due) { // woken early: wait for the rest
        arm();
        return;
    }
    // The next tick keeps the rhythm; after a long stall it comes one interval from now, never in a burst.
    m_due += m_interval;
    if (m_due <= now)
        m_due = now + m_interval;
    ++m_generation;
    const uint64_t mine = m_generation;
    const std::weak_ptr<TOverlayTimer*> self = m_self;
    if (const std::function<void()> onTimer = m_onTimer)
        onTimer(); // may stop, restart or even free this timer
    if (self.expired())
        return;
    if (m_enabled && mine == m_generation)
        arm();
}

} // namespace qv
