// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, paste and Undo of the whole list at 10,000 and 20,000 actions, beside the model's plain read of the
// same clipboard stream. Nothing in the row look-ups may grow faster than the list: the 20,000 runs should
// take at most 2.5 times the 10,000 ones. Each timed step runs on a fresh document (set up untimed).
#include "model/ClipboardStream.h"
#include "tests/app/EditFixture.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;
using qv::test::EditFixture;

namespace {

/// A list of `count` actions of the common kinds, every thirtieth leading an expanded group of three.
QString listOf(int count)
{
    const char* const kinds[] = {"w", "c", "k", "p", "t"};
    QStringList tokens;
    for (int i = 0; i < count; ++i) {
        QString token = QLatin1String(kinds[i % 5]);
        if (i % 30 == 0)
            token.prepend(u'g');
        else if (i % 30 == 1)
            token.append(u'*');
        else if (i % 30 == 2)
            token.append(QStringLiteral("*$"));
        tokens << token;
    }
    return tokens.join(u' ');
}

void selectAll(EditFixture& f)
{
    f.list.SelectRow(-1, false);
    for (int r = 0; r < f.list.RowCount(); ++r)
        f.list.AddRowToSelection(r);
}

/// The whole list copied, the last row current.
void copyAll(EditFixture& f)
{
    selectAll(f);
    f.clip->EditCopyActExecute();
    f.list.SelectRow(f.list.RowCount() - 1, true);
}

/// Times `step` alone on a fresh list of state.range(0) actions that `prepare` got ready (both untimed,
/// like freeing the list afterwards).
template <class Prepare, class Step>
void timeOnFreshList(benchmark::State& state, Prepare prepare, Step step)
{
    const QString spec = listOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<EditFixture>(spec);
        prepare(*f);
        state.ResumeTiming();
        step(*f);
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
}

void BM_CopyAll(benchmark::State& state)
{
    timeOnFreshList(state, selectAll, [](EditFixture& f) { f.clip->EditCopyActExecute(); });
}

void BM_PasteAll(benchmark::State& state)
{
    timeOnFreshList(state, copyAll, [](EditFixture& f) { benchmark::DoNotOptimize(f.clip->EditPasteActExecute()); });
}

void BM_UndoPaste(benchmark::State& state)
{
    timeOnFreshList(
        state,
        [](EditFixture& f) {
            copyAll(f);
            f.clip->EditPasteActExecute();
        },
        [](EditFixture& f) { benchmark::DoNotOptimize(f.replay.UndoActExecute()); });
}

/// The model's own read of the stream the copy wrote: the floor under the paste.
void BM_PlainRead(benchmark::State& state)
{
    EditFixture f(listOf(int(state.range(0))));
    copyAll(f);
    const QByteArray stream = *f.board.data(kClipboardFormat);
    for (auto _ : state) {
        StagedActions staged = ReadClipboardStream(stream, &f.doc);
        benchmark::DoNotOptimize(staged.Actions.data());
    }
}

BENCHMARK(BM_CopyAll)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PasteAll)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoPaste)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainRead)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
