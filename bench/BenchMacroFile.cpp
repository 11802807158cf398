// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving a macro file of 100,000 actions, beside a plain read of the same bytes by `cat` into
// /dev/null, the physical floor. Aim: loading within 5 times the floor. Throughput is reported in bytes/s. All
// three are timed in wall time: the `cat` row runs in a child process, whose CPU time this process does not see.
#include "model/MacroActions.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kActions = 100000;

struct Fixture {
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
    Fixture()
    {
        path = dir.filePath(QStringLiteral("big.qvf"));
        qv::TMacroFile doc;
        for (int i = 0; i < kActions; ++i) {
            auto act = std::make_unique<qv::TMacroAction>(&doc);
            act->fActionType = qv::TActionType(i % 12);
            act->fParam1 = i;
            act->fParam2 = i * 3;
            act->fText = i % 4 == 0 ? QStringLiteral("typed text %1").arg(i) : QString();
            act->fComment = i % 10 == 0 ? QStringLiteral("comment") : QString();
            doc.ActionList().Add(std::move(act));
        }
        doc.SaveToFile(path, true);
        size = QFile(path).size();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadMacroFile(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        qv::TMacroFile doc;
        doc.LoadFromFile(f.path);
        if (!doc.Loaded())
            state.SkipWithError("load failed");
        state.PauseTiming(); // freeing the document is not part of loading
        doc.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_LoadMacroFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveMacroFile(benchmark::State& state)
{
    Fixture& f = fixture();
    qv::TMacroFile doc;
    doc.LoadFromFile(f.path);
    const QString target = f.dir.filePath(QStringLiteral("copy.qvf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.SaveToFile(target, true));
    state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_SaveMacroFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatToDevNull(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string command = "cat '" + f.path.toStdString() + "' > /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_CatToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
