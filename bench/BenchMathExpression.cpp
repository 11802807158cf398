// SPDX-License-Identifier: GPL-3.0-or-later
// Evaluations per second of a 40-token expression by the calculation action's evaluator, beside Python's
// eval() of the same text as the peer. Python reports its own time per evaluation, measured inside one
// interpreter run so that start-up is not counted. The evaluator keeps what it read of a text, as the play
// loop evaluates the same text on every pass. Aim: at least twice Python's evaluations per second.
#include "model/expr/MathExpression.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

// 40 tokens: 20 numbers, 16 operators and 4 brackets.
const QString kExpression = QStringLiteral("(12.5+3*4-7/2)*(6-1.25)+8/4*3-9+(2*7-5)*1.5+100/8-3*3+7-2+6*5");

void BM_Evaluate40Tokens(benchmark::State& state)
{
    QString res;
    for (auto _ : state) {
        const auto code = qv::EvaluateExpression(kExpression, res, u'.');
        benchmark::DoNotOptimize(code);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Evaluate40Tokens);

void BM_PythonEvalPeer(benchmark::State& state)
{
    const QString script = QStringLiteral(
        "import time\n"
        "e = '%1'\n"
        "n = 20000\n"
        "t = time.perf_counter()\n"
        "for _ in range(n): eval(e)\n"
        "print((time.perf_counter() - t) / n)\n").arg(kExpression);
    for (auto _ : state) {
        QProcess py;
        py.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
        if (!py.waitForFinished(60000) || py.exitCode() != 0) {
            state.SkipWithError("python3 is not available");
            return;
        }
        state.SetIterationTime(QString::fromUtf8(py.readAllStandardOutput()).trimmed().toDouble());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PythonEvalPeer)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
