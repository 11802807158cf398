// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, paste and Undo of the whole list at 10,000 and 20,000 actions, beside the model's plain read of the
// same clipboard stream. Nothing in the row look-ups may grow faster than the list. Each timed step runs on a
// fresh document (set up untimed). After the Google Benchmark runs, each step at 10,000 and at 20,000 is timed
// in turn, round by round, and the medians compared. Aim: the 20,000 runs within 2.2 times the 10,000 ones,
// for twice the rows. Check, which fails the bench: a paste doubles the rows, its Undo restores them, and a
// copy puts the stream of every action on the clipboard.
//
// Both sizes start every step of the rounds alike (bench/BenchMemory.h): taken as they came, a step at
// 10,000 ran on the memory and caches the 20,000 one before it had just left, and the ratio measured the
// order of the rounds (up to 11 times on a virtual machine, where the 20,000 step faulted in some 3,000
// pages). The table shows each step's page faults beside its time: none is expected.
#include "bench/BenchAim.h"
#include "bench/BenchMemory.h"
#include "model/ClipboardStream.h"
#include "tests/app/EditFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using qv::test::EditFixture;

namespace {

/// A list of `count` actions of the common kinds, every thirtieth leading an expanded group of three.
QString listOf(int count)
{
    const char* const kinds[] = {"w", "c", "k", "p", "t"};
    QStringList tokens;
    for (int i = 0; i < count; ++i) {
        QString token = QLatin1String(kinds[i % 5]);
        if (i % 30 == 0)
            token.prepend(u'g');
        else if (i % 30 == 1)
            token.append(u'*');
        else if (i % 30 == 2)
            token.append(QStringLiteral("*$"));
        tokens << token;
    }
    return tokens.join(u' ');
}

void selectAll(EditFixture& f)
{
    f.list.SelectRow(-1, false);
    for (int r = 0; r < f.list.RowCount(); ++r)
        f.list.AddRowToSelection(r);
}

/// The whole list copied, the last row current.
void copyAll(EditFixture& f)
{
    selectAll(f);
    f.clip->EditCopyActExecute();
    f.list.SelectRow(f.list.RowCount() - 1, true);
}

/// Times `step` alone on a fresh list of state.range(0) actions that `prepare` got ready (both untimed,
/// like freeing the list afterwards).
template <class Prepare, class Step>
void timeOnFreshList(benchmark::State& state, Prepare prepare, Step step)
{
    const QString spec = listOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<EditFixture>(spec);
        prepare(*f);
        state.ResumeTiming();
        step(*f);
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}

void BM_CopyAll(benchmark::State& state)
{
    timeOnFreshList(state, selectAll, [](EditFixture& f) { f.clip->EditCopyActExecute(); });
}

void BM_PasteAll(benchmark::State& state)
{
    timeOnFreshList(state, copyAll, [](EditFixture& f) { benchmark::DoNotOptimize(f.clip->EditPasteActExecute()); });
}

void BM_UndoPaste(benchmark::State& state)
{
    timeOnFreshList(
        state,
        [](EditFixture& f) {
            copyAll(f);
            f.clip->EditPasteActExecute();
        },
        [](EditFixture& f) { benchmark::DoNotOptimize(f.replay.UndoActExecute()); });
}

/// The model's own read of the stream the copy wrote: the floor under the paste.
void BM_PlainRead(benchmark::State& state)
{
    EditFixture f(listOf(int(state.range(0))));
    copyAll(f);
    const QByteArray stream = *f.board.data(kClipboardFormat);
    for (auto _ : state) {
        StagedActions staged = ReadClipboardStream(stream, &f.doc);
        benchmark::DoNotOptimize(staged.Actions.data());
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timed {
    double ms = 0;
    long faults = 0;
};

/// One step on a fresh list of `count` actions after `prepare`, from a trimmed heap; `check` tells what went
/// wrong, if anything.
Timed timedStep(int count, const std::function<void(EditFixture&)>& prepare,
                const std::function<void(EditFixture&)>& step,
                const std::function<std::string(EditFixture&, int)>& check)
{
    auto f = std::make_unique<EditFixture>(listOf(count));
    prepare(*f);
    qvbench::evictCaches();
    const long faults = qvbench::minorFaults();
    const auto start = std::chrono::steady_clock::now();
    step(*f);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const Timed timed{ms, qvbench::minorFaults() - faults};
    if (const std::string wrong = check(*f, count); !wrong.empty())
        qvbench::benchFail(wrong);
    return timed;
}

void interleaved(int rounds)
{
    struct Step {
        const char* name;
        std::function<void(EditFixture&)> prepare;
        std::function<void(EditFixture&)> step;
        std::function<std::string(EditFixture&, int)> check;
    };
    const auto rows = [](int want) {
        return [want](EditFixture& f, int count) {
            const int expected = want * count;
            return f.list.RowCount() == expected ? std::string()
                                                 : "rows " + std::to_string(f.list.RowCount()) + ", expected " +
                                                       std::to_string(expected);
        };
    };
    const std::vector<Step> steps{
        {"copy", selectAll, [](EditFixture& f) { f.clip->EditCopyActExecute(); },
         [](EditFixture& f, int count) {
             const std::optional<QByteArray> data = f.board.data(kClipboardFormat);
             const StagedActions staged = data ? ReadClipboardStream(*data, &f.doc) : StagedActions{};
             return staged.ok() && int(staged.Actions.size()) == count ? std::string()
                                                                          : std::string("the copy lost actions");
         }},
        {"paste", copyAll, [](EditFixture& f) { f.clip->EditPasteActExecute(); }, rows(2)},
        {"undo paste",
         [](EditFixture& f) {
             copyAll(f);
             f.clip->EditPasteActExecute();
         },
         [](EditFixture& f) { f.replay.UndoActExecute(); }, rows(1)},
    };
    std::printf("\nEach step at 10,000 and at 20,000 actions in turn, median of %d rounds (ms, page faults)\n",
                rounds);
    std::printf("%-12s %10s %8s %10s %8s %7s\n", "step", "10,000", "faults", "20,000", "faults", "ratio");
    for (const Step& s : steps) {
        std::vector<double> small;
        std::vector<double> large;
        std::vector<double> smallFaults;
        std::vector<double> largeFaults;
        timedStep(20000, s.prepare, s.step, s.check); // the heap grows to its peak once
        for (int r = 0; r < rounds; ++r) {
            const Timed a = timedStep(10000, s.prepare, s.step, s.check);
            const Timed b = timedStep(20000, s.prepare, s.step, s.check);
            small.push_back(a.ms);
            smallFaults.push_back(double(a.faults));
            large.push_back(b.ms);
            largeFaults.push_back(double(b.faults));
        }
        const double ratio = median(large) / median(small);
        std::printf("%-12s %10.2f %8.0f %10.2f %8.0f %7.2f\n", s.name, median(small), median(smallFaults),
                    median(large), median(largeFaults), ratio);
        qvbench::reportAim(std::string("actionclipboard/") + s.name + " 20k vs 10k", ratio, qvbench::Relation::AtMost,
                           2.2, "x");
    }
}

BENCHMARK(BM_CopyAll)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PasteAll)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoPaste)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainRead)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qvbench::keepFreedMemory();
    interleaved(7);
    return 0;
}
