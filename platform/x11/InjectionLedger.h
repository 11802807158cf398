// SPDX-License-Identifier: GPL-3.0-or-later
// X11 does not mark synthesised events, so synthesis notes each request here before making it, and the input
// hook takes an XTEST event for the program's own when it matches an entry. Events from other XTEST clients
// (and from physical devices) find no entry and count as the user's.
#pragma once

#include <QPoint>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace qv::platform::x11 {

/// Any thread: synthesis appends on the main thread, the hook thread takes.
class InjectionLedger
{
public:
    enum class Kind { Key, Button, Motion };
    /// Entries older than this are dropped: the server answers within milliseconds.
    static constexpr int64_t MaxAgeMs = 500;

    /// detail: X key code or button; targetPx: where a motion goes.
    void append(Kind kind, int detail, bool press, std::optional<QPoint> targetPx, int64_t nowMs);
    /// Removes and reports the oldest live entry that matches an arrived event, dropping the entries before it
    /// (their events never came: a motion to where the pointer already was makes none). A motion matches when
    /// it has no position or the same target.
    bool take(Kind kind, int detail, bool press, std::optional<QPoint> posPx, int64_t nowMs);
    [[nodiscard]] size_t size() const;
    /// The clock both sides use: milliseconds of the steady clock.
    [[nodiscard]] static int64_t steadyNowMs();

private:
    struct Entry {
        Kind kind;
        int detail;
        bool press;
        std::optional<QPoint> target;
        int64_t timeMs;
    };
    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries;
};

} // namespace qv::platform::x11
