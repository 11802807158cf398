// SPDX-License-Identifier: GPL-3.0-or-later
// roundHalfEven beside qRound64, which it replaces in the play loop's duration arithmetic and in picture
// scaling: both round the same 4,096 values (positive and negative, a quarter of them exact halves, some
// beyond 2^52) per iteration, in ns per value. Every value's result is first checked against nearbyint in the
// default rounding mode, else the bench fails. Aim, from passes of both taken in turn (medians): roundHalfEven
// within 2 times qRound64.
#include "BenchRun.h"
#include "model/MacroTypes.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

const std::vector<double>& values()
{
    static const std::vector<double> v = [] {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> any(-1e6, 1e6);
        std::uniform_int_distribution<int> whole(-100000, 100000);
        std::vector<double> out(4096);
        for (std::size_t i = 0; i < out.size(); ++i) {
            switch (i % 8) {
            case 0: case 1: out[i] = whole(random) + 0.5; break;         // a half
            case 2: out[i] = any(random) * 1e10; break;                  // mostly beyond 2^52
            default: out[i] = any(random); break;
            }
        }
        return out;
    }();
    return v;
}

template <typename Round>
std::int64_t pass(Round round)
{
    std::int64_t sum = 0;
    for (const double x : values()) {
        const double v = x;
        benchmark::DoNotOptimize(v);
        sum += round(v);
    }
    return sum;
}

const auto ours = [](double v) { return qv::roundHalfEven(v); };
const auto qts = [](double v) { return qRound64(v); };

void BM_RoundHalfEven(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pass(ours));
    state.SetItemsProcessed(state.iterations() * std::int64_t(values().size()));
}
BENCHMARK(BM_RoundHalfEven);

void BM_QRound64(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pass(qts));
    state.SetItemsProcessed(state.iterations() * std::int64_t(values().size()));
}
BENCHMARK(BM_QRound64);

template <typename Round>
double timedPasses(Round round)
{
    constexpr int kPasses = 200;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kPasses; ++i)
        benchmark::DoNotOptimize(pass(round));
    return double(t.nsecsElapsed());
}

} // namespace

int main(int argc, char** argv)
{
    for (const double v : values())
        if (qv::roundHalfEven(v) != std::int64_t(std::nearbyint(v)))
            qvbench::benchFail("roundHalfEven differs from nearbyint");
    benchmark::Initialize(&argc, argv);
    qvbench::runBenchmarks();

    std::vector<double> ratio;
    for (int round = 0; round < 41; ++round) {
        const double a = timedPasses(ours);
        const double b = timedPasses(qts);
        ratio.push_back(a / b);
    }
    std::sort(ratio.begin(), ratio.end());
    qvbench::reportAim("rounding/roundHalfEven against qRound64", ratio[ratio.size() / 2], qvbench::Relation::AtMost,
                       2, "x");
    return 0;
}
