// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/InjectionLedger.h"

#include <chrono>

namespace qv::platform::x11 {

void InjectionLedger::append(Kind kind, int detail, bool press, std::optional<QPoint> targetPx)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back({kind, detail, press, targetPx});
    while (m_entries.size() > MaxEntries)
        m_entries.pop_front();
}

void InjectionLedger::dropSpent()
{
    while (!m_entries.empty() && (m_entries.front().takenBy & m_readers) == m_readers)
        m_entries.pop_front();
}

bool InjectionLedger::take(Reader reader, Kind kind, int detail, bool press, std::optional<QPoint> posPx)
{
    std::lock_guard lock(m_mutex);
    const unsigned bit = bitOf(reader);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((it->takenBy & bit) != 0)
            continue;
        bool same = it->kind == kind;
        if (same && kind == Kind::Motion)
            same = !posPx || !it->target || *posPx == *it->target;
        else if (same)
            same = it->detail == detail && it->press == press;
        if (same) {
            // The reader has passed our earlier events of this device: keys and the pointer are frozen apart, so an
            // earlier entry of the other device may still be on its way. A motion is known by where the pointer is
            // when its event is read, which may be a later motion's target: it passes earlier motions only.
            for (auto seen = m_entries.begin(); seen != it + 1; ++seen)
                if (seen->kind == kind || (kind == Kind::Button && seen->kind == Kind::Motion))
                    seen->takenBy |= bit;
            dropSpent();
            return true;
        }
    }
    return false;
}

void InjectionLedger::setReading(Reader reader, bool reading)
{
    std::lock_guard lock(m_mutex);
    m_readers = reading ? (m_readers | bitOf(reader)) : (m_readers & ~bitOf(reader));
    m_readers |= bitOf(Reader::Hook);
    dropSpent();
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
