// SPDX-License-Identifier: GPL-3.0-or-later
// roundHalfEven sits in the play loop's duration arithmetic and in picture scaling: it must stay as cheap as
// qRound, which it replaces.
#include "model/MacroTypes.h"

#include <QtGlobal>

#include <benchmark/benchmark.h>

static void BM_RoundHalfEven(benchmark::State& state)
{
    double x = 0.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::roundHalfEven(x));
        x += 0.5;
    }
}
BENCHMARK(BM_RoundHalfEven);

static void BM_QRound(benchmark::State& state)
{
    double x = 0.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qRound64(x));
        x += 0.5;
    }
}
BENCHMARK(BM_QRound);

BENCHMARK_MAIN();
