// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, paste and Undo of the whole list at 10,000 and 20,000 actions, beside the model's plain read of the
// same clipboard stream. Nothing in the row look-ups may grow faster than the list: the 20,000 runs should
// take at most 2.5 times the 10,000 ones. Each timed step runs on a fresh document (set up untimed).
#include "app/ActionClipboard.h"
#include "app/ActionListController.h"
#include "app/ActionListEditor.h"
#include "app/ActionMoves.h"
#include "app/UndoReplay.h"
#include "model/ClipboardStream.h"
#include "model/MacroActions.h"
#include "model/UndoEngine.h"
#include "platform/fake/FakePlatform.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

/// A list of `count` actions of the common kinds (waits, clicks, keys, key presses, texts), every tenth a
/// small expanded group of three.
struct Setup {
    TMacroFile doc;
    TUndoEngine undo;
    ActionListController list{&doc, &undo};
    ActionListEditor editor{list, undo};
    ActionMover mover{list, editor, undo};
    UndoReplay replay{list, editor, mover, undo};
    platform::FakeClipboard board;
    ActionClipboard clip{list, editor, undo, &board};

    explicit Setup(int count)
    {
        const int kinds[] = {7, 3, 4, 5, 10};
        for (int i = 0; i < count; ++i) {
            auto a = std::make_unique<TMacroAction>(&doc);
            a->SetActionType(TActionType(kinds[i % 5]));
            a->SetParam1(i);
            if (i % 30 == 0)
                a->SetGroup(QStringLiteral("g%1").arg(i));
            if (i % 30 == 2)
                a->SetEndOfGroup(true);
            doc.ActionList().Add(std::move(a));
        }
        RelinkGroupsFromPositions(doc);
        list.LoadRows();
    }
    ~Setup()
    {
        list.ClearRows();
        doc.Clear();
    }
    void selectAll()
    {
        list.SelectRow(-1, false);
        for (int r = 0; r < list.RowCount(); ++r)
            list.AddRowToSelection(r);
    }
    /// The whole list copied, the last row current.
    void copyAll()
    {
        selectAll();
        clip.EditCopyActExecute();
        list.SelectRow(list.RowCount() - 1, true);
    }
};

void BM_CopyAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Setup>(int(state.range(0)));
        s->selectAll();
        state.ResumeTiming();
        s->clip.EditCopyActExecute();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

void BM_PasteAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Setup>(int(state.range(0)));
        s->copyAll();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s->clip.EditPasteActExecute());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

void BM_UndoPaste(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Setup>(int(state.range(0)));
        s->copyAll();
        s->clip.EditPasteActExecute();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s->replay.UndoActExecute());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

/// The model's own read of the stream the copy wrote: the floor under the paste.
void BM_PlainRead(benchmark::State& state)
{
    Setup s(int(state.range(0)));
    s.copyAll();
    const QByteArray stream = *s.board.data(kClipboardFormat);
    for (auto _ : state) {
        StagedActions staged = ReadClipboardStream(stream, &s.doc);
        benchmark::DoNotOptimize(staged.Actions.data());
    }
}

BENCHMARK(BM_CopyAll)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PasteAll)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoPaste)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainRead)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
