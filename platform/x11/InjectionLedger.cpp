// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/InjectionLedger.h"

#include <chrono>

namespace qv::platform::x11 {

void InjectionLedger::append(Kind kind, int detail, bool press, std::optional<QPoint> targetPx, int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back({kind, detail, press, targetPx, nowMs});
}

bool InjectionLedger::take(Kind kind, int detail, bool press, std::optional<QPoint> posPx, int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    while (!m_entries.empty() && nowMs - m_entries.front().timeMs > MaxAgeMs)
        m_entries.pop_front();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        bool same = it->kind == kind;
        if (same && kind == Kind::Motion)
            same = !posPx || !it->target || *posPx == *it->target;
        else if (same)
            same = it->detail == detail && it->press == press;
        if (same) {
            m_entries.erase(m_entries.begin(), it + 1);
            return true;
        }
    }
    return false;
}

int64_t InjectionLedger::steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

size_t InjectionLedger::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace qv::platform::x11
