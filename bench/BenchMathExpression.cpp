// SPDX-License-Identifier: GPL-3.0-or-later
// Evaluations per second of the calculation action's evaluator on 40-token expressions (17 numbers, 17
// operators among + - * /, three bracket groups), beside Python's eval() of the same texts as the peer:
//
// - fresh: 1,024 different texts per round, each one never evaluated before in this process, so nothing the
//   evaluator keeps of a text it read can serve (the numbers of every text are new);
// - kept: 256 texts evaluated over and over, as the play loop evaluates its calculations on every pass (the
//   evaluator keeps what it read of a text).
//
// Python reads the same texts from its standard input and times its own evals inside one interpreter run, so
// that its start-up is not counted; eval() compiles every text anew, so one figure serves as the peer of both
// rows. Rounds of ours and Python's are taken in turn and their medians compared. Every text must evaluate
// without an error, and to the same result when kept, else the bench fails. Aims: fresh texts at least twice
// Python's evaluations per second, kept texts at least 5 times.
#include "BenchRun.h"
#include "model/expr/MathExpression.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kFresh = 1024;
constexpr int kKept = 256;

/// A 40-token text whose numbers no text made before had: the running count is one of them.
QString makeText(std::mt19937& random)
{
    static long serial = 0;
    ++serial;
    std::uniform_int_distribution<int> digits(1, 999);
    std::uniform_int_distribution<int> op(0, 3);
    static const QChar ops[] = {u'+', u'-', u'*', u'/'};
    int made = 0;
    const auto number = [&] {
        ++made;
        if (made == 9)
            return QString::number(serial);
        const int n = digits(random);
        return n % 3 == 0 ? QString::number(n / 10.0, 'f', 1) : QString::number(n);
    };
    const auto o = [&] { return QString(ops[op(random)]); };
    const auto in = [&] { return QString(ops[2 * (op(random) % 2)]); }; // + or *: no group is 0 (Python raises)
    // ( n o n o n ) o ( n o n ) o n o n o n o ( n o n o n ) o n o n o n o n o n: 6 brackets, 17 numbers, 17
    // operators.
    QString t = u'(' + number() + in() + number() + in() + number() + u')' + o();
    t += u'(' + number() + in() + number() + u')' + o();
    for (int i = 0; i < 3; ++i)
        t += number() + o();
    t += u'(' + number() + in() + number() + in() + number() + u')';
    for (int i = 0; i < 5; ++i)
        t += o() + number();
    return t;
}

std::mt19937& random()
{
    static std::mt19937 r(79);
    return r;
}

QStringList freshTexts(int n)
{
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts << makeText(random());
    return texts;
}

/// Seconds per evaluation over `texts`; every text must evaluate.
double evaluateAll(const QStringList& texts, int passes = 1)
{
    QString res;
    QElapsedTimer t;
    t.start();
    for (int p = 0; p < passes; ++p) {
        for (const QString& text : texts) {
            if (qv::EvaluateExpression(text, res, u'.') != qv::kExprOK)
                qvbench::benchFail("the evaluator failed on " + text.toStdString());
        }
    }
    return double(t.nsecsElapsed()) * 1e-9 / double(texts.size() * passes);
}

/// Python's seconds per eval() over `texts` (each evaluated `passes` times), or a failed bench.
double pythonSeconds(const QStringList& texts, int passes)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        qvbench::benchFail("python3, the peer, is not installed");
    QProcess py;
    py.start(python, {QStringLiteral("-c"), QStringLiteral(
        "import sys, time\n"
        "texts = sys.stdin.read().split()\n"
        "n = %1\n"
        "t = time.perf_counter()\n"
        "for _ in range(n):\n"
        "    for e in texts: eval(e)\n"
        "print((time.perf_counter() - t) / (n * len(texts)))\n").arg(passes)});
    py.write(texts.join(u'\n').toUtf8());
    py.closeWriteChannel();
    if (!py.waitForFinished(120000) || py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0)
        qvbench::benchFail("python3 did not evaluate the texts");
    bool ok = false;
    const double s = QString::fromUtf8(py.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (!ok || s <= 0)
        qvbench::benchFail("python3 gave no time");
    return s;
}

void BM_EvaluateFresh(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList texts = freshTexts(kFresh);
        state.ResumeTiming();
        state.SetIterationTime(evaluateAll(texts) * kFresh);
    }
    state.SetItemsProcessed(state.iterations() * kFresh);
}
BENCHMARK(BM_EvaluateFresh)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EvaluateKept(benchmark::State& state)
{
    const QStringList texts = freshTexts(kKept);
    (void)evaluateAll(texts);
    for (auto _ : state)
        state.SetIterationTime(evaluateAll(texts) * kKept);
    state.SetItemsProcessed(state.iterations() * kKept);
}
BENCHMARK(BM_EvaluateKept)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PythonEval(benchmark::State& state)
{
    for (auto _ : state) {
        const QStringList texts = freshTexts(kFresh);
        state.SetIterationTime(pythonSeconds(texts, 4) * kFresh);
    }
    state.SetItemsProcessed(state.iterations() * kFresh);
}
BENCHMARK(BM_PythonEval)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A kept text gives what it gave when it was read.
    {
        const QStringList texts = freshTexts(64);
        QStringList first;
        QString res;
        for (const QString& t : texts) {
            (void)qv::EvaluateExpression(t, res, u'.');
            first << res;
        }
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (qv::EvaluateExpression(texts[i], res, u'.') != qv::kExprOK || res != first[i])
                qvbench::benchFail("a kept text gave another result: " + texts[i].toStdString());
        }
    }
    benchmark::Initialize(&argc, argv);
    qvbench::runBenchmarks();

    std::vector<double> fresh, kept, python;
    const QStringList keptTexts = freshTexts(kKept);
    (void)evaluateAll(keptTexts);
    for (int round = 0; round < 7; ++round) {
        fresh.push_back(evaluateAll(freshTexts(kFresh)));
        (void)evaluateAll(keptTexts); // read again: the fresh texts of the round took their place
        kept.push_back(evaluateAll(keptTexts, 16));
        python.push_back(pythonSeconds(freshTexts(kFresh), 2));
    }
    std::printf("medians over 7 rounds taken in turn: fresh %.0f/s, kept %.0f/s, Python eval %.0f/s\n",
                1 / median(fresh), 1 / median(kept), 1 / median(python));
    qvbench::reportAim("mathexpression/fresh texts against Python eval", median(python) / median(fresh),
                       qvbench::Relation::AtLeast, 2, "x");
    qvbench::reportAim("mathexpression/kept texts against Python eval", median(python) / median(kept),
                       qvbench::Relation::AtLeast, 5, "x");
    return 0;
}
