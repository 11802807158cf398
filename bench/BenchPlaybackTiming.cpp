// SPDX-License-Identifier: GPL-3.0-or-later
// Timing fidelity of played input on the X server: a 1,000 ms linear pointer path at 100 % and 200 % speed
// and 100 clicks with their 10 ms pauses, played by the player as a macro would be, against their planned
// durations; beside them xdotool plays the same moves and clicks with its own sleeps as the peer. Reported
// per run: planned and actual milliseconds, the drift in percent and, for our paths, the jitter (standard
// deviation, ms) of the intervals between steps against their planned delays.
//
// Needs an X server with XTEST (scripts/bench starts Xvfb) and xdotool on the PATH for the peer.
#include "BenchRun.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/MousePath.h"
#include "engine/play/Player.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace qv;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// Forwards every call to the real synthesis and notes when each pointer move was posted.
class TimedSynth final : public platform::IInputSynth
{
public:
    explicit TimedSynth(std::unique_ptr<platform::IInputSynth> inner) : m_inner(std::move(inner)) {}
    bool available() const override { return m_inner->available(); }
    void postKey(uint16_t k, bool d, uint64_t f, int a) override { m_inner->postKey(k, d, f, a); }
    void postFlagsChanged(uint64_t f, uint16_t k) override { m_inner->postFlagsChanged(f, k); }
    void postUnicodeChar(char16_t c) override { m_inner->postUnicodeChar(c); }
    void postMouseButton(int b, bool d, QPointF p, int c, int64_t n, double pr) override
    {
        m_inner->postMouseButton(b, d, p, c, n, pr);
    }
    void postMouseMove(QPointF p, QPointF d, int b, int64_t n) override
    {
        moves.push_back(Clock::now());
        m_inner->postMouseMove(p, d, b, n);
    }
    void postWheel(int v, int h) override { m_inner->postWheel(v, h); }
    QPointF pointerPos() override { return m_inner->pointerPos(); }
    uint64_t systemModifierFlags() override { return m_inner->systemModifierFlags(); }
    int doubleClickIntervalMs() override { return m_inner->doubleClickIntervalMs(); }
    uint16_t pasteModifierKeyCode() const override { return m_inner->pasteModifierKeyCode(); }

    std::vector<Clock::time_point> moves;

private:
    std::unique_ptr<platform::IInputSynth> m_inner;
};

struct Rig {
    std::unique_ptr<platform::PlatformServices> services = platform::createPlatform();
    TimedSynth* synth = nullptr;
    ConsoleHost host{[](const QString&) {}};
    std::unique_ptr<Player> player;
    TMacroFile doc;

    Rig()
    {
        if (services->backendName != QLatin1String("x11"))
            return;
        auto timed = std::make_unique<TimedSynth>(std::move(services->inputSynth));
        synth = timed.get();
        services->inputSynth = std::move(timed);
        player = std::make_unique<Player>(*services, host);
        SetCurrentMacro(&doc);
    }
    ~Rig()
    {
        if (CurrentMacro() == &doc)
            SetCurrentMacro(nullptr);
    }
    TMacroAction* add(int kind)
    {
        auto act = std::make_unique<TMacroAction>(&doc);
        act->SetActionType(TActionType(kind));
        act->SetVisible(true);
        return doc.ActionList().Add(std::move(act));
    }
    void play()
    {
        player->SetPlaying(true);
        player->PlayMacro(0, doc.ActionList().Count() - 1, 1, &doc, false, false, false);
    }
};

// The path: 800 points to the right, 1,000 ms recorded.
constexpr QPoint kPathStart(100, 300);
constexpr QPoint kPathEnd(900, 300);
constexpr int kPathMs = 1000;
constexpr int kClicks = 100;
constexpr int kClickPauseMs = 10;

void report(benchmark::State& state, double planned, double actual)
{
    state.counters["planned_ms"] = planned;
    state.counters["actual_ms"] = actual;
    state.counters["drift_pct"] = (actual - planned) / planned * 100.0;
}

void benchPath(benchmark::State& state)
{
    Rig rig;
    if (!rig.player) {
        state.SkipWithError("needs an X server with XTEST");
        return;
    }
    const int speed = int(state.range(0));
    rig.doc.SetSpeed(speed);
    rig.doc.SetPathMode(kPathModeLinear);
    TMacroAction* move = rig.add(ak::MouseMove);
    move->SetParam1(kPathStart.x());
    move->SetParam2(kPathStart.y());
    move->SetParam3(kPathEnd.x());
    move->SetParam4(kPathEnd.y());
    move->SetDelay(kPathMs);
    const int64_t planned = ScaleDurationToSpeed(kPathMs, speed);
    platform::IRandom& random = *rig.services->random;
    const TMousePathPlan plan =
        PlanMousePath(kPathModeLinear, kPathStart, kPathEnd, planned, GetMouseDelta(speed), random);
    double actual = 0, jitter = 0;
    for (auto _ : state) {
        rig.synth->moves.clear();
        const auto start = Clock::now();
        rig.play();
        actual = msSince(start);
        state.SetIterationTime(actual / 1000.0);
        // Interval after step i against its planned delay.
        double sum = 0, sumSq = 0;
        const size_t n = std::min(plan.Steps.size(), rig.synth->moves.size() - 1);
        for (size_t i = 0; i < n; ++i) {
            const double gap =
                std::chrono::duration<double, std::milli>(rig.synth->moves[i + 1] - rig.synth->moves[i]).count();
            const double error = gap - double(plan.Steps[i].DelayMs);
            sum += error;
            sumSq += error * error;
        }
        const double mean = n ? sum / double(n) : 0;
        jitter = n ? std::sqrt(std::max(0.0, sumSq / double(n) - mean * mean)) : 0;
    }
    report(state, double(planned), actual);
    state.counters["step_jitter_ms"] = jitter;
    state.counters["steps"] = double(plan.Steps.size());
}

void benchClicks(benchmark::State& state)
{
    Rig rig;
    if (!rig.player) {
        state.SkipWithError("needs an X server with XTEST");
        return;
    }
    for (int i = 0; i < kClicks; ++i) {
        TMacroAction* click = rig.add(ak::MouseClick);
        click->SetParam3(400 + (i % 2) * 40); // alternate, so that no two clicks make a double click
        click->SetParam4(300);
        click->SetCount(1);
    }
    // Each click: its point, 10 ms, press and release, 10 ms.
    const double planned = kClicks * 2.0 * kClickPauseMs;
    double actual = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        rig.play();
        actual = msSince(start);
        state.SetIterationTime(actual / 1000.0);
    }
    report(state, planned, actual);
}

/// Runs xdotool with the arguments and returns its wall time less the time of an empty xdotool run.
double xdotoolMs(const QStringList& args)
{
    static const double overhead = [] {
        const auto start = Clock::now();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("sleep"), QStringLiteral("0")});
        return msSince(start);
    }();
    const auto start = Clock::now();
    QProcess::execute(QStringLiteral("xdotool"), args);
    return msSince(start) - overhead;
}

QString seconds(int64_t ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

/// Linear plans draw no random numbers.
class NoRandom final : public platform::IRandom
{
public:
    int64_t below(int64_t) override { return 0; }
    double unit() override { return 0; }
    void seed(uint64_t) override {}
};

bool haveXdotool(benchmark::State& state)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return true;
    state.SkipWithError("xdotool not found");
    return false;
}

void benchPathXdotool(benchmark::State& state)
{
    if (!haveXdotool(state))
        return;
    const int speed = int(state.range(0));
    const int64_t planned = ScaleDurationToSpeed(kPathMs, speed);
    NoRandom random;
    const TMousePathPlan plan =
        PlanMousePath(kPathModeLinear, kPathStart, kPathEnd, planned, GetMouseDelta(speed), random);
    // The same steps and sleeps in one xdotool command chain. ("click" is not used for the clicks below: it
    // adds a delay of its own.)
    QStringList args;
    const auto moveTo = [&args](QPoint p) {
        args << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y());
    };
    for (const TMousePathStep& step : plan.Steps) {
        moveTo(step.Pos);
        args << QStringLiteral("sleep") << seconds(step.DelayMs);
    }
    moveTo(plan.End);
    if (plan.RemainingMs > 0)
        args << QStringLiteral("sleep") << seconds(plan.RemainingMs);
    double actual = 0;
    for (auto _ : state) {
        actual = xdotoolMs(args);
        state.SetIterationTime(actual / 1000.0);
    }
    report(state, double(planned), actual);
}

void benchClicksXdotool(benchmark::State& state)
{
    if (!haveXdotool(state))
        return;
    QStringList args;
    for (int i = 0; i < kClicks; ++i) {
        args << QStringLiteral("mousemove") << QString::number(400 + (i % 2) * 40) << QStringLiteral("300")
             << QStringLiteral("sleep") << seconds(kClickPauseMs) << QStringLiteral("mousedown")
             << QStringLiteral("1") << QStringLiteral("mouseup") << QStringLiteral("1") << QStringLiteral("sleep")
             << seconds(kClickPauseMs);
    }
    const double planned = kClicks * 2.0 * kClickPauseMs;
    double actual = 0;
    for (auto _ : state) {
        actual = xdotoolMs(args);
        state.SetIterationTime(actual / 1000.0);
    }
    report(state, planned, actual);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const auto timed = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    };
    timed(benchmark::RegisterBenchmark("path/linear/ours", benchPath)->Arg(100)->Arg(200));
    timed(benchmark::RegisterBenchmark("path/linear/xdotool", benchPathXdotool)->Arg(100)->Arg(200));
    timed(benchmark::RegisterBenchmark("clicks/100x10ms/ours", benchClicks));
    timed(benchmark::RegisterBenchmark("clicks/100x10ms/xdotool", benchClicksXdotool));
    benchmark::Initialize(&argc, argv);
    qvbench::runBenchmarks();
    return 0;
}
