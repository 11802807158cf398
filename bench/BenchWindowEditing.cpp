// SPDX-License-Identifier: GPL-3.0-or-later
// Paste, Delete, Undo and Redo of 20,000 rows in a macro of 20,000 through the main window's commands
// (offscreen, fake platform, every step as the list's keys trigger it) beside the same steps on the list
// editor's own parts (the clipboard tests' fixture) over the same file, in the same run. The macro is a
// 41-row block with a label and a repeat, copied again and again as a user pastes it. Every timed step starts
// from a freshly loaded list (set up untimed). After the Google Benchmark runs, each step at 20,000 is timed
// on both sides in turn, round by round, and the medians compared. Aims: the window's Redo within 2 times the
// editor's, its Paste, Delete and Undo within 3 times. Check, which fails the bench: both sides end each step
// with the same number of rows.
//
// Both sides start every timed step alike (bench/BenchMemory.h): the memory freed before it kept in the heap,
// after one untimed round of each side, and cold caches. Taken as they came, the editor's step ran on the
// memory and caches the window's step before it had just left. The table shows each side's page faults.
#include "bench/BenchAim.h"
#include "bench/BenchMemory.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListEditor.h"
#include "app/list/ListCommands.h"
#include "app/settings/AppPaths.h"
#include "app/document/FileCommands.h"
#include "app/list/MainActionList.h"
#include "app/MainWindow.h"
#include "app/settings/Theme.h"
#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"
#include "platform/fake/FakePlatform.h"
#include "tests/app/EditFixture.h"
#include "tests/support/FakeDialogService.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

constexpr int kBlock = 41;

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

/// A file of `count` actions: blocks of a labelled wait, clicks, key presses, a mouse path and waits, closed
/// by a repeat back to the label (the copies share the label's name, as pasted copies do).
QString sampleFile(int count)
{
    const QString path = home().filePath(QStringLiteral("edit-%1.qvf").arg(count));
    if (QFileInfo::exists(path))
        return path;
    TMacroFile doc;
    doc.ActionList().Reserve(count);
    for (int i = 0; doc.ActionList().Count() < count; ++i) {
        const int slot = i % kBlock;
        auto a = std::make_unique<TMacroAction>(&doc);
        if (slot == 0) {
            a->SetActionType(TActionType(ak::Wait));
            a->SetLabelName(QStringLiteral("Start"));
        } else if (slot == kBlock - 1) {
            a->SetActionType(TActionType(ak::RepeatFromLabel));
            a->SetParam1(1);
            a->SetDelay(MakeLong(2, 1));
            a->SetText(QStringLiteral("Start"));
        } else {
            const int k = slot % 5;
            a->SetActionType(TActionType(k == 0 ? ak::MouseClick : k == 1 ? ak::KeyPress : k == 2 ? ak::MouseMove
                                                                                                : ak::Wait));
            a->SetParam1(i % 1920);
            a->SetParam2(i % 1080);
        }
        doc.ActionList().Add(std::move(a));
    }
    doc.SaveToFile(path, true);
    return path;
}

// ---- The main window ----

struct Window {
    std::unique_ptr<platform::FakePlatform> fake = platform::createFakePlatform();
    test::FakeDialogService dialogs;
    TTheme theme;
    std::unique_ptr<TqvMainFMX> window;

    Window()
    {
        TMainWindowServices services;
        services.Platform = fake.get();
        services.Dialogs = &dialogs;
        services.Theme = &theme;
        services.Arguments = {QStringLiteral("-hidden")};
        window = std::make_unique<TqvMainFMX>(std::move(services));
        window->resize(900, 700);
    }

    ActionListController& list() { return window->actionList().Controller(); }

    void trigger(const char* name)
    {
        QAction* a = window->listCommands().EditCommand(QLatin1String(name));
        if (a == nullptr || !a->isEnabled())
            qFatal("command %s is not there or not enabled", name);
        a->trigger();
    }

    void undo() { window->Command(TCommand::Undo)->trigger(); }
    void redo() { window->Command(TCommand::Redo)->trigger(); }

    /// The file loaded, every row copied, the last row current.
    void loadAndCopy(int count)
    {
        window->ClearDocument();
        window->files().LoadFromFile(sampleFile(count));
        trigger("SelectAllAct");
        // The command states follow the selection on the next turn of the event loop.
        QCoreApplication::processEvents();
        trigger("EditCopyAct");
        list().SelectRow(list().RowCount() - 1, true);
    }
};

/// Made in main, after the application object and before it goes.
Window* g_window = nullptr;

Window& window()
{
    return *g_window;
}

/// Times `step` alone on the window after `prepare` (untimed) on a fresh load of state.range(0) actions.
void timeWindow(benchmark::State& state, const std::function<void(Window&)>& prepare,
                const std::function<void(Window&)>& step)
{
    Window& w = window();
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        w.loadAndCopy(count);
        prepare(w);
        state.ResumeTiming();
        step(w);
        state.PauseTiming();
        benchmark::DoNotOptimize(w.window->run().RowCount());
        state.ResumeTiming();
    }
    state.counters["rows"] = w.window->run().RowCount();
}

void BM_WindowPaste(benchmark::State& state)
{
    timeWindow(state, [](Window&) {}, [](Window& w) { w.trigger("EditPasteAct"); });
}

/// The pasted rows are the selection after the paste.
void BM_WindowDeletePasted(benchmark::State& state)
{
    timeWindow(state, [](Window& w) { w.trigger("EditPasteAct"); }, [](Window& w) { w.trigger("DelAct"); });
}

void BM_WindowUndoPaste(benchmark::State& state)
{
    timeWindow(state, [](Window& w) { w.trigger("EditPasteAct"); }, [](Window& w) { w.undo(); });
}

void BM_WindowRedoPaste(benchmark::State& state)
{
    timeWindow(
        state,
        [](Window& w) {
            w.trigger("EditPasteAct");
            w.undo();
        },
        [](Window& w) { w.redo(); });
}

// ---- The list editor's parts alone ----

struct Editor {
    test::EditFixture f;

    explicit Editor(int count)
    {
        f.doc.LoadFromFile(sampleFile(count));
        f.list.LoadRows();
        f.list.SelectRow(-1, false);
        for (int r = 0; r < f.list.RowCount(); ++r)
            f.list.AddRowToSelection(r);
        f.clip->EditCopyActExecute();
        f.list.SelectRow(f.list.RowCount() - 1, true);
    }
};

void timeEditor(benchmark::State& state, const std::function<void(Editor&)>& prepare,
                const std::function<void(Editor&)>& step)
{
    const int count = int(state.range(0));
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Editor>(count);
        prepare(*e);
        state.ResumeTiming();
        step(*e);
        state.PauseTiming();
        rows = e->f.list.RowCount();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void BM_EditorPaste(benchmark::State& state)
{
    timeEditor(state, [](Editor&) {}, [](Editor& e) { e.f.clip->EditPasteActExecute(); });
}

void BM_EditorDeletePasted(benchmark::State& state)
{
    timeEditor(state, [](Editor& e) { e.f.clip->EditPasteActExecute(); },
               [](Editor& e) { e.f.editor.DeleteSelectedActions(); });
}

void BM_EditorUndoPaste(benchmark::State& state)
{
    timeEditor(state, [](Editor& e) { e.f.clip->EditPasteActExecute(); }, [](Editor& e) { e.f.replay.UndoActExecute(); });
}

void BM_EditorRedoPaste(benchmark::State& state)
{
    timeEditor(
        state,
        [](Editor& e) {
            e.f.clip->EditPasteActExecute();
            e.f.replay.UndoActExecute();
        },
        [](Editor& e) { e.f.replay.RedoActExecute(); });
}

// ---- The two sides in turn ----

struct Step {
    const char* name;
    std::function<void(Window&)> windowPrepare;
    std::function<void(Window&)> windowStep;
    std::function<void(Editor&)> editorPrepare;
    std::function<void(Editor&)> editorStep;
    double aim;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void interleaved(int count, int rounds)
{
    const std::vector<Step> steps{
        {"paste", [](Window&) {}, [](Window& w) { w.trigger("EditPasteAct"); }, [](Editor&) {},
         [](Editor& e) { e.f.clip->EditPasteActExecute(); }, 3.0},
        {"delete pasted", [](Window& w) { w.trigger("EditPasteAct"); }, [](Window& w) { w.trigger("DelAct"); },
         [](Editor& e) { e.f.clip->EditPasteActExecute(); }, [](Editor& e) { e.f.editor.DeleteSelectedActions(); },
         3.0},
        {"undo paste", [](Window& w) { w.trigger("EditPasteAct"); }, [](Window& w) { w.undo(); },
         [](Editor& e) { e.f.clip->EditPasteActExecute(); }, [](Editor& e) { e.f.replay.UndoActExecute(); }, 3.0},
        {"redo paste",
         [](Window& w) {
             w.trigger("EditPasteAct");
             w.undo();
         },
         [](Window& w) { w.redo(); },
         [](Editor& e) {
             e.f.clip->EditPasteActExecute();
             e.f.replay.UndoActExecute();
         },
         [](Editor& e) { e.f.replay.RedoActExecute(); }, 2.0},
    };
    std::printf("\n%d rows into %d, each side in turn, median of %d rounds (ms, page faults)\n", count, count,
                rounds);
    std::printf("%-14s %10s %8s %10s %8s %7s\n", "step", "editor", "faults", "window", "faults", "ratio");
    for (const Step& step : steps) {
        std::vector<double> editor;
        std::vector<double> inWindow;
        std::vector<double> editorFaults;
        std::vector<double> windowFaults;
        for (int r = -1; r < rounds; ++r) { // round -1 grows the heap to its peak
            auto e = std::make_unique<Editor>(count);
            step.editorPrepare(*e);
            qvbench::evictCaches();
            long faults = qvbench::minorFaults();
            auto start = std::chrono::steady_clock::now();
            step.editorStep(*e);
            const double editorMs = msSince(start);
            const long editorFaulted = qvbench::minorFaults() - faults;
            const int editorRows = e->f.list.RowCount();
            e.reset();

            Window& w = window();
            w.loadAndCopy(count);
            step.windowPrepare(w);
            qvbench::evictCaches();
            faults = qvbench::minorFaults();
            start = std::chrono::steady_clock::now();
            step.windowStep(w);
            QCoreApplication::processEvents(); // what the step left for the event loop belongs to it
            const double windowMs = msSince(start);
            const long windowFaulted = qvbench::minorFaults() - faults;
            if (r >= 0) {
                editor.push_back(editorMs);
                editorFaults.push_back(double(editorFaulted));
                inWindow.push_back(windowMs);
                windowFaults.push_back(double(windowFaulted));
            }
            if (w.list().RowCount() != editorRows)
                qvbench::benchFail(std::string(step.name) + ": the window ends with " +
                                   std::to_string(w.list().RowCount()) + " rows, the editor with " +
                                   std::to_string(editorRows));
        }
        const double ratio = median(inWindow) / median(editor);
        std::printf("%-14s %10.2f %8.0f %10.2f %8.0f %7.2f\n", step.name, median(editor), median(editorFaults),
                    median(inWindow), median(windowFaults), ratio);
        qvbench::reportAim(std::string("windowediting/") + step.name + " 20k: window vs list editor", ratio,
                           qvbench::Relation::AtMost, step.aim, "x");
    }
}

#define QV_EDIT_BENCH(name) BENCHMARK(name)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)
QV_EDIT_BENCH(BM_EditorPaste);
QV_EDIT_BENCH(BM_WindowPaste);
QV_EDIT_BENCH(BM_EditorDeletePasted);
QV_EDIT_BENCH(BM_WindowDeletePasted);
QV_EDIT_BENCH(BM_EditorUndoPaste);
QV_EDIT_BENCH(BM_WindowUndoPaste);
QV_EDIT_BENCH(BM_EditorRedoPaste);
QV_EDIT_BENCH(BM_WindowRedoPaste);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home().path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home().filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home().filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home().filePath(QStringLiteral("cache")).toLocal8Bit());
    QApplication app(argc, argv);
    InitPaths();
    Window w;
    g_window = &w;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qvbench::keepFreedMemory();
    interleaved(20000, 5);
    return 0;
}
