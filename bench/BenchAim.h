// SPDX-License-Identifier: GPL-3.0-or-later
// How a benchmark states its aims, so that scripts/bench can list every aim of a run in one closing table.
//
// A bench calls reportAim() once per aim after its runs (typically from main, over the figures its own
// reporter collected). Each call prints one line on standard output:
//     AIM<TAB>bench/aim name<TAB>figure<TAB>relation goal<TAB>met|missed
// A missed aim is information, not a failure: the bench still exits 0. A bench whose own check fails (a
// picture not found, a result that differs from its reference, a peer or tool missing) exits non-zero
// instead, through benchFail(), so that the figure it would have printed is never taken for a measurement.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qvbench {

enum class Relation { AtMost, AtLeast };

// Prints the aim's line and returns whether it was met. The unit is appended to figure and goal ("x", "ms").
inline bool reportAim(std::string_view name, double figure, Relation relation, double goal,
                      std::string_view unit = {})
{
    const bool met = relation == Relation::AtMost ? figure <= goal : figure >= goal;
    std::printf("AIM\t%.*s\t%.3g%.*s\t%s %.3g%.*s\t%s\n", int(name.size()), name.data(), figure,
                int(unit.size()), unit.data(), relation == Relation::AtMost ? "<=" : ">=", goal,
                int(unit.size()), unit.data(), met ? "met" : "missed");
    std::fflush(stdout);
    return met;
}

// Ends the bench with a failure that scripts/bench names: its own check did not hold.
[[noreturn]] inline void benchFail(std::string_view why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "bench check failed: %.*s\n", int(why.size()), why.data());
    std::exit(2);
}

} // namespace qvbench
