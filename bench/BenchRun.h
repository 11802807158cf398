// SPDX-License-Identifier: GPL-3.0-or-later
// Running a bench's Google Benchmark rows so that a failed check cannot pass for a figure: the rows are shown
// by the console reporter as usual, their results are kept for the aims, and a row that ended through
// SkipWithError (a tool or peer missing, a result that was not right) ends the process non-zero through
// benchFail once every row has run, naming the rows.
#pragma once

#include "BenchAim.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace qvbench {

/// The results of a bench's rows by name ("BM_Load/real_time", "path/linear/ours/100").
class Figures
{
public:
    using Run = benchmark::BenchmarkReporter::Run;

    void add(const Run& run) { m_runs[run.benchmark_name()] = run; }
    [[nodiscard]] bool has(const std::string& name) const { return m_runs.count(name) != 0; }
    /// Time of one iteration in seconds, the "Time" column (wall time, or the manual time of UseManualTime
    /// rows), or 0 when the row did not run.
    [[nodiscard]] double seconds(const std::string& name) const
    {
        const auto it = m_runs.find(name);
        if (it == m_runs.end() || it->second.iterations == 0)
            return 0;
        return it->second.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(it->second.time_unit);
    }
    /// A user counter of the row as reported (rates are per second), or 0.
    [[nodiscard]] double counter(const std::string& name, const std::string& counterName) const
    {
        const auto it = m_runs.find(name);
        if (it == m_runs.end())
            return 0;
        const auto c = it->second.counters.find(counterName);
        return c == it->second.counters.end() ? 0 : double(c->second.value);
    }

private:
    std::map<std::string, Run> m_runs;
};

namespace detail {

class KeepingReporter : public benchmark::ConsoleReporter
{
public:
    KeepingReporter(Figures& figures, std::vector<std::string>& failed)
        : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None), m_figures(figures),
          m_failed(failed)
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                m_failed.push_back(run.benchmark_name() + ": " + run.error_message);
            else if (run.run_type == Run::RT_Iteration)
                m_figures.add(run);
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

private:
    Figures& m_figures;
    std::vector<std::string>& m_failed;
};

} // namespace detail

/// Runs the registered rows (after benchmark::Initialize) and returns their results; ends the process through
/// benchFail when a row skipped with an error.
inline Figures runBenchmarks()
{
    Figures figures;
    std::vector<std::string> failed;
    detail::KeepingReporter reporter(figures, failed);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!failed.empty()) {
        std::string why;
        for (const std::string& f : failed)
            why += (why.empty() ? "" : "; ") + f;
        benchFail(why);
    }
    return figures;
}

/// Reports the aim "row `over` takes at most (or at least) `goal` times as long as row `under`", from the
/// rows' times; nothing when either row did not run (a filter left it out).
inline void reportTimeRatioAim(const Figures& figures, std::string_view name, const std::string& over,
                               const std::string& under, Relation relation, double goal)
{
    const double a = figures.seconds(over);
    const double b = figures.seconds(under);
    if (a > 0 && b > 0)
        reportAim(name, a / b, relation, goal, "x");
}

} // namespace qvbench
