// SPDX-License-Identifier: GPL-3.0-or-later
// Optimising a raw recording in the listed document (key downs and ups, button presses and releases, split
// waits, wheel steps, mouse paths) at 50,000 and 100,000 actions, with the list's model attached, and one
// Find pass without a match over 100,000 actions beside a bare loop that matches the same field texts.
// Aims: the 100,000-action optimisation within 2.5 times the 50,000-action one (row removal and look-ups
// stay linear); the Find pass within 2 times the bare loop. The bench fails when the optimisation merges
// nothing or a pass finds the text that is nowhere.
#include "app/list/ActionListController.h"
#include "BenchRun.h"
#include "app/list/ActionListModel.h"
#include "app/list/ActionOptimizer.h"
#include "app/list/FindReplace.h"
#include "engine/record/CombineActions.h"
#include "model/ActionFields.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/UndoEngine.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

/// A raw recording of `count` actions: per round a key down and up, two waits, a button press and release,
/// two wheel steps and four mouse moves.
void fillRecording(TMacroFile& doc, int count)
{
    doc.ActionList().Reserve(count);
    for (int i = 0; doc.ActionList().Count() < count; ++i) {
        const int slot = i % 12;
        auto a = std::make_unique<TMacroAction>(&doc);
        switch (slot) {
        case 0:
        case 1:
            a->SetActionType(TActionType(4));
            a->SetParam1(40 + i % 7);
            a->SetParam3(slot == 0 ? 1 : 0);
            break;
        case 2:
        case 3:
            a->SetActionType(TActionType(7));
            a->SetDelay(20 + slot);
            a->SetParam1(20 + slot);
            break;
        case 4:
        case 5:
            a->SetActionType(TActionType(1));
            a->SetParam2(slot == 4 ? 1 : 0);
            break;
        case 6:
        case 7:
            a->SetActionType(TActionType(2));
            a->SetParam2(1);
            break;
        default:
            a->SetActionType(TActionType(0));
            a->SetParam1(i % 1920);
            a->SetParam2(i % 1080);
            break;
        }
        doc.ActionList().Add(std::move(a));
    }
}

void BM_OptimizeRecording(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<TMacroFile>();
        // Every action listed, as the recorder leaves them (the merge folds the moves into paths).
        fillRecording(*doc, count);
        TUndoEngine undo;
        ActionListController list(doc.get(), &undo);
        ActionListModel model(list);
        list.LoadRows();
        ListRecorderHost host(list, undo);
        state.ResumeTiming();
        list.BeginListUpdate();
        const int merges = CombineDocumentActions(host, doc->ActionList().Count() - 1, 0, false);
        list.EndListUpdate();
        benchmark::DoNotOptimize(merges);
        state.PauseTiming();
        if (merges <= 0) {
            state.SkipWithError("the recording was not optimised");
            break;
        }
        state.counters["merges"] = merges;
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OptimizeRecording)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kFindActions = 100000;

struct FindDocument {
    TMacroFile doc;
    ActionListController list{&doc};
    FindDocument()
    {
        doc.ActionList().Reserve(kFindActions);
        for (int i = 0; i < kFindActions; ++i) {
            auto a = std::make_unique<TMacroAction>(&doc);
            const int slot = i % 4;
            a->SetActionType(TActionType(slot == 0 ? 10 : slot == 1 ? 3 : slot == 2 ? 7 : 8));
            a->SetParam1(i % 1920);
            a->SetParam2(i % 1080);
            if (slot == 0)
                a->SetText(QStringLiteral("Dear {#get name}, order %1").arg(i));
            if (i % 10 == 0)
                a->SetComment(QStringLiteral("step %1").arg(i));
            doc.ActionList().Add(std::move(a));
        }
        list.LoadRows();
    }
};

FindDocument& findDocument()
{
    static FindDocument d;
    return d;
}

const QString kMissing = QStringLiteral("*no such text*");

void BM_FindPassNoMatch(benchmark::State& state)
{
    FindDocument& d = findDocument();
    TFindReplace finder(d.list);
    for (auto _ : state) {
        if (finder.FindText(kMissing, 0, true)) {
            state.SkipWithError("Find found a text that is nowhere");
            break;
        }
    }
}
BENCHMARK(BM_FindPassNoMatch)->Unit(benchmark::kMillisecond);

void BM_BareMatchLoop(benchmark::State& state)
{
    FindDocument& d = findDocument();
    for (auto _ : state) {
        bool any = false;
        for (const auto& a : d.doc.ActionList())
            for (int f = Field::Text; f <= Field::EndY && !any; ++f)
                any = MatchesWildcard(kMissing, a->rawFieldText(TActionField(f)));
        if (any) {
            state.SkipWithError("the bare loop matched a text that is nowhere");
            break;
        }
    }
}
BENCHMARK(BM_BareMatchLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const qvbench::Figures figures = qvbench::runBenchmarks();
    qvbench::reportTimeRatioAim(figures, "optimizefind/optimise 100,000 against 50,000",
                                "BM_OptimizeRecording/100000/iterations:5", "BM_OptimizeRecording/50000/iterations:5",
                                qvbench::Relation::AtMost, 2.5);
    qvbench::reportTimeRatioAim(figures, "optimizefind/Find pass against the bare loop", "BM_FindPassNoMatch",
                                "BM_BareMatchLoop", qvbench::Relation::AtMost, 2);
    return 0;
}
