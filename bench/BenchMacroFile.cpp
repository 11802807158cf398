// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving a macro file of 100,000 actions (about 9 MB), beside the physical floor: this process
// reading the same bytes from the page cache into memory with read(2). Throughput is reported in bytes/s, all
// in wall time (the save's commit waits for the disk). Each saved file must hold the bytes it was loaded
// from, else the bench fails.
//
// Aims, from rounds of load, save and floor taken in turn (their medians, so that the machine's load falls on
// all three alike): loading within 5 times the floor; saving at least half as fast as loading.
#include "BenchRun.h"
#include "model/MacroActions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kActions = 100000;

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QString copy;
    QByteArray bytes;
    std::vector<char> room; // the floor's buffer, touched once so that the floor measures no page faults
    Fixture()
    {
        path = dir.filePath(QStringLiteral("big.qvf"));
        copy = dir.filePath(QStringLiteral("copy.qvf"));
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
        if (!doc.SaveToFile(path, true))
            qvbench::benchFail("the macro file could not be written");
        bytes = fileBytes(path);
        room.assign(std::size_t(bytes.size()) + 1, 1);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

/// Loads the file; the document is freed outside the time.
double timedLoad(qv::TMacroFile& doc)
{
    Fixture& f = fixture();
    QElapsedTimer t;
    t.start();
    doc.LoadFromFile(f.path);
    const double s = double(t.nsecsElapsed()) * 1e-9;
    if (!doc.Loaded() || doc.ActionList().Count() != kActions)
        qvbench::benchFail("the macro file did not load whole");
    return s;
}

double timedSave(qv::TMacroFile& doc)
{
    Fixture& f = fixture();
    QElapsedTimer t;
    t.start();
    const bool saved = doc.SaveToFile(f.copy, true);
    const double s = double(t.nsecsElapsed()) * 1e-9;
    if (!saved || fileBytes(f.copy) != f.bytes)
        qvbench::benchFail("the saved file differs from the file it was loaded from");
    return s;
}

double timedFloor()
{
    Fixture& f = fixture();
    QElapsedTimer t;
    t.start();
    const int fd = ::open(f.path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    qsizetype got = 0;
    for (ssize_t n = 1; fd >= 0 && n > 0; got += n)
        n = ::read(fd, f.room.data() + got, f.room.size() - std::size_t(got));
    if (fd >= 0)
        ::close(fd);
    const double s = double(t.nsecsElapsed()) * 1e-9;
    if (got != f.bytes.size())
        qvbench::benchFail("the floor did not read the whole file");
    return s;
}

void BM_LoadMacroFile(benchmark::State& state)
{
    for (auto _ : state) {
        qv::TMacroFile doc;
        state.SetIterationTime(timedLoad(doc));
    }
    state.SetBytesProcessed(state.iterations() * fixture().bytes.size());
}
BENCHMARK(BM_LoadMacroFile)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SaveMacroFile(benchmark::State& state)
{
    qv::TMacroFile doc;
    (void)timedLoad(doc);
    for (auto _ : state)
        state.SetIterationTime(timedSave(doc));
    state.SetBytesProcessed(state.iterations() * fixture().bytes.size());
}
BENCHMARK(BM_SaveMacroFile)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReadFloor(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(timedFloor());
    state.SetBytesProcessed(state.iterations() * fixture().bytes.size());
}
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond)->UseManualTime();

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qvbench::runBenchmarks();

    constexpr int kRounds = 9;
    std::vector<double> load, save, floor;
    qv::TMacroFile saving;
    (void)timedLoad(saving);
    for (int round = 0; round < kRounds; ++round) {
        qv::TMacroFile doc;
        load.push_back(timedLoad(doc));
        save.push_back(timedSave(saving));
        floor.push_back(timedFloor());
    }
    const double mib = double(fixture().bytes.size()) / (1024.0 * 1024.0);
    std::printf("interleaved medians over %d rounds: load %.1f MiB/s, save %.1f MiB/s, read floor %.1f MiB/s\n",
                kRounds, mib / median(load), mib / median(save), mib / median(floor));
    qvbench::reportAim("macrofile/load against the read floor", median(load) / median(floor),
                       qvbench::Relation::AtMost, 5, "x");
    qvbench::reportAim("macrofile/save speed against load speed", median(load) / median(save),
                       qvbench::Relation::AtLeast, 0.5, "x");
    return 0;
}
