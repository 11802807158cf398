// SPDX-License-Identifier: GPL-3.0-or-later
// The play loop's own cost per action, on the fake desktop with a host that drops its lines: a macro of
// actions that do nothing (kind 13), played as the current macro (row selection, status bar with the
// play-time estimate, two message-loop turns per action) and as an embedded one (progress only). The
// message turns of the fake run loop return at once, so the figures are the loop's bookkeeping. Aim: well
// below the 1 ms that each visible action may wait for events, for macros of 10,000 actions.
#include "BenchRun.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "model/MacroActions.h"
#include "platform/fake/FakePlatform.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void fill(qv::TMacroFile& doc, int count)
{
    for (int i = 0; i < count; ++i) {
        auto act = std::make_unique<qv::TMacroAction>(&doc);
        act->SetActionType(13);
        act->SetVisible(true);
        doc.ActionList().Add(std::move(act));
    }
}

void playLoop(benchmark::State& state, bool current)
{
    auto fake = qv::platform::createFakePlatform();
    fake->fakeRunLoop().setProcessQtEvents(false);
    qv::ConsoleHost host([](const QString&) {});
    qv::TMacroFile doc;
    fill(doc, int(state.range(0)));
    qv::SetCurrentMacro(current ? &doc : nullptr);
    qv::Player player(*fake, host);
    for (auto _ : state) {
        player.SetPlaying(true);
        player.PlayMacro(0, doc.ActionList().Count() - 1, 1, &doc, true, false, false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    qv::SetCurrentMacro(nullptr);
}

void BM_PlayCurrentMacro(benchmark::State& state)
{
    playLoop(state, true);
}
void BM_PlayEmbeddedMacro(benchmark::State& state)
{
    playLoop(state, false);
}

} // namespace

BENCHMARK(BM_PlayCurrentMacro)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayEmbeddedMacro)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const qvbench::Figures figures = qvbench::runBenchmarks();
    // "Well below" 1 ms: a tenth of it.
    for (const char* row : {"BM_PlayCurrentMacro/10000", "BM_PlayEmbeddedMacro/10000"}) {
        const double perAction = figures.seconds(row) / 10000;
        if (perAction > 0)
            qvbench::reportAim(std::string("playloop/") + row + " per action", perAction * 1e6,
                               qvbench::Relation::AtMost, 100, "us");
    }
    return 0;
}
