// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the timed steps of a bench's rounds alike, whatever the step before left behind. Steps taken in
// turn (10,000 actions then 20,000, or one side then the other) otherwise inherit each other's state: a step
// runs on memory the one before it has just freed, which the heap partly kept and the caches still hold,
// while the next one faults megabytes in from the system (at 15 to 30 us a page fault on a virtual machine)
// and starts from cold caches, and a ratio of medians then measures the order of the steps.
//
// keepFreedMemory() once before the rounds (and one untimed step of the largest size, so that the heap
// grows to its peak), evictCaches() before every timed step, and minorFaults() around it to show that it
// faulted in nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace qvbench {

/// Freed memory stays in the heap: no trimming of its top, and blocks up to 32 MiB (documents, clipboard
/// streams) come from the heap rather than from a mapping of their own that is unmapped on free.
inline void keepFreedMemory()
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

/// Writes and reads a buffer larger than the processor's caches, so that the next step starts with cold
/// caches.
inline void evictCaches()
{
    static std::vector<char> buffer(std::size_t(256) << 20);
    static unsigned char pass = 0;
    ++pass;
    long sum = 0;
    for (std::size_t i = 0; i < buffer.size(); i += 64) {
        buffer[i] = char(pass);
        sum += buffer[i];
    }
    benchmark::DoNotOptimize(sum);
}

/// The process's minor page faults so far.
inline long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace qvbench
