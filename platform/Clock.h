// SPDX-License-Identifier: GPL-3.0-or-later
// Time, message processing and random numbers. Every time-dependent behaviour of the engine reads these, so
// tests can run long waits on virtual time.
#pragma once

#include <QDateTime>

#include <cstdint>

namespace qv::platform {

/// Monotonic and wall-clock time. Any thread; sleepMs blocks the calling thread and processes no messages.
class IClock
{
public:
    virtual ~IClock() = default;
    /// Milliseconds of a monotonic clock with an arbitrary origin; never goes back.
    [[nodiscard]] virtual int64_t monoMs() = 0;
    /// Local wall-clock time.
    [[nodiscard]] virtual QDateTime now() = 0;
    /// Seconds since 1970-01-01 UTC, with fractions.
    [[nodiscard]] virtual double unixSeconds() = 0;
    /// Blocks for ms milliseconds (nothing when ms <= 0).
    virtual void sleepMs(int64_t ms) = 0;
};

/// One turn of the main thread's message loop. Main thread only; never blocks longer than asked.
class IRunLoop
{
public:
    virtual ~IRunLoop() = default;
    /// Handles pending events, waiting at most maxMs for one to arrive.
    virtual void processEvents(int maxMs = 1) = 0;
    /// A further pass that also delivers posted events (the second of the play loop's two turns).
    virtual void idleTurn() = 0;
};

/// Uniform random numbers. Seeded once when created; one generator per owner, not shared between threads.
class IRandom
{
public:
    virtual ~IRandom() = default;
    /// An integer in [0, n); 0 when n <= 0.
    [[nodiscard]] virtual int64_t below(int64_t n) = 0;
    /// A double in [0, 1).
    [[nodiscard]] virtual double unit() = 0;
    virtual void seed(uint64_t value) = 0;
};

} // namespace qv::platform
