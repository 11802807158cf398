// SPDX-License-Identifier: GPL-3.0-or-later
// X11 does not mark synthesised events, so synthesis notes each request here before making it, and the input
// hook takes an XTEST event for the program's own when it matches an entry. Events from other XTEST clients
// (and from physical devices) find no entry and count as the user's.
// An entry is known by what the request asks for (device, key or button, press or release, where a motion
// goes), never by its age: a busy server may process a request, and the hook may read its event, seconds
// after it was made, and the event is still the program's own.
#pragma once

#include <QPoint>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace qv::platform::x11 {

/// Any thread: synthesis appends on the main thread, the hook thread and the input blocker take.
class InjectionLedger
{
public:
    enum class Kind { Key, Button, Motion };
    /// Who looks events up. Each reader sees every entry once: the hook reads the raw event and the blocker the
    /// grabbed one of the same request, in either order, since they arrive on connections of their own.
    enum class Reader { Hook, Blocker };
    /// The most entries kept: the oldest go first beyond it (a reader that never reads, such as a hook that is
    /// not installed while synthesis runs, must not make the ledger grow without end).
    static constexpr size_t MaxEntries = 4096;

    /// detail: X key code or button; targetPx: where a motion goes.
    void append(Kind kind, int detail, bool press, std::optional<QPoint> targetPx);
    /// Whether an arrived event is the program's own: marks the oldest live entry the reader has not taken yet
    /// that matches it as taken by the reader, and the reader's earlier ones of its kind (a button its earlier
    /// motions too) (their events never came: a motion to where the pointer already was makes none); the other
    /// device's may still come, since the blocker gets keys and the pointer frozen apart. A motion matches when
    /// it has no position or the same target. An entry whose event never comes (a release of a key that is not
    /// down) is spent this way by the next event of its device that is the program's own.
    bool take(Reader reader, Kind kind, int detail, bool press, std::optional<QPoint> posPx);
    /// Whether the reader takes entries at all; an entry is dropped once every reader that takes has taken it.
    /// The hook always takes; the blocker only while it runs.
    void setReading(Reader reader, bool reading);
    [[nodiscard]] size_t size() const;
    /// Milliseconds of the steady clock (the input blocker's timers).
    [[nodiscard]] static int64_t steadyNowMs();

private:
    struct Entry {
        Kind kind;
        int detail;
        bool press;
        std::optional<QPoint> target;
        unsigned takenBy = 0; // bit per Reader
    };
    static unsigned bitOf(Reader reader) { return 1u << unsigned(reader); }
    void dropSpent();

    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries;
    unsigned m_readers = bitOf(Reader::Hook);
};

} // namespace qv::platform::x11
