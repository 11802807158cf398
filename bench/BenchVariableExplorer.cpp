// SPDX-License-Identifier: GPL-3.0-or-later
// The Variable Explorer following the store, offscreen: 10,000 changes of random variables among 5,000 rows
// sorted by value with the Explorer shown, beside the same among 50 rows in the same run. Every change is
// a set of a new random value (so the row moves) followed by one turn of the event loop, which paints.
// Counter "us_per_change" per size; aim: the 5,000-row time per change within 3x the 50-row one.
#include "BenchRun.h"
#include "app/variables/VarsViewDlg.h"
#include "model/VariableStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

constexpr int kChanges = 10000;
constexpr int kSmallRows = 50;
/// The 50-row time per change, measured first in the same run.
double g_smallPerChange = 0;

void BM_ExplorerChanges(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ResetVariableStore();
    TVariableStore& store = VariableStore();
    QRandomGenerator random(42);
    const auto value = [&random] { return QString::number(random.bounded(1000000)).rightJustified(7, u'0'); };
    for (int i = 0; i < rows; ++i)
        store.SetVariable(QStringLiteral("var%1").arg(i), value());
    auto view = std::make_unique<TVarsViewDlg>(store, TVarsViewServices{});
    view->SetSortMode(1);
    view->show();
    QApplication::processEvents();
    double elapsedUs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kChanges; ++i) {
            store.SetVariable(QStringLiteral("var%1").arg(random.bounded(rows)), value());
            QApplication::processEvents();
        }
        elapsedUs += double(timer.nsecsElapsed()) / 1000.0;
    }
    const double perChange = elapsedUs / (double(kChanges) * double(state.iterations()));
    state.counters["us_per_change"] = perChange;
    if (rows == kSmallRows)
        g_smallPerChange = perChange;
    else if (g_smallPerChange > 0)
        state.counters["ratio_to_50_rows"] = perChange / g_smallPerChange;
    view.reset();
    ResetVariableStore();
}

} // namespace

BENCHMARK(BM_ExplorerChanges)->Arg(kSmallRows)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const qvbench::Figures figures = qvbench::runBenchmarks();
    const double small = figures.counter("BM_ExplorerChanges/50/iterations:1", "us_per_change");
    const double large = figures.counter("BM_ExplorerChanges/5000/iterations:1", "us_per_change");
    if (small > 0 && large > 0)
        qvbench::reportAim("variableexplorer/change among 5,000 rows against 50", large / small,
                           qvbench::Relation::AtMost, 3, "x");
    return 0;
}
