// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a 100,000-action macro file into the main window (loader events, rows, loading panel; offscreen,
// fake platform) beside the model's own load of the same file into a bare document, in the same run.
// Aim: the window's open within 5 times the model's load. The bench fails when a load does not read every
// action, or the window lists no rows.
#include "app/settings/AppPaths.h"
#include "app/document/FileCommands.h"
#include "app/MainWindow.h"
#include "app/settings/Theme.h"
#include "engine/play/ActionKindIds.h"
#include "BenchRun.h"
#include "model/MacroActions.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/FakeDialogService.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

constexpr int kActions = 100000;

/// A file of clicks, paths of eight moves, key presses and waits, written once into `dir`.
QString sampleFile(const QTemporaryDir& dir)
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = dir.filePath(QStringLiteral("bench.qvf"));
    TMacroFile doc;
    doc.ActionList().Reserve(kActions);
    for (int i = 0; doc.ActionList().Count() < kActions; ++i) {
        const int slot = i % 12;
        const int kind = slot == 0 ? ak::MouseClick : slot <= 8 ? ak::MouseMove : slot == 9 ? ak::KeyPress : ak::Wait;
        auto a = std::make_unique<TMacroAction>(&doc);
        a->SetActionType(TActionType(kind));
        a->SetParam1(i % 1920);
        a->SetParam2(i % 1080);
        doc.ActionList().Add(std::move(a));
    }
    doc.SaveToFile(path, true);
    return path;
}

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_ModelLoad(benchmark::State& state)
{
    const QString path = sampleFile(home());
    for (auto _ : state) {
        TMacroFile doc;
        doc.LoadFromFile(path);
        if (!doc.Loaded() || doc.ActionList().Count() != kActions) {
            state.SkipWithError("the model did not load every action");
            break;
        }
    }
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond);

void BM_WindowOpen(benchmark::State& state)
{
    const QString path = sampleFile(home());
    auto fake = platform::createFakePlatform();
    test::FakeDialogService dialogs;
    TTheme theme;
    TMainWindowServices services;
    services.Platform = fake.get();
    services.Dialogs = &dialogs;
    services.Theme = &theme;
    services.Arguments = {QStringLiteral("-hidden")};
    TqvMainFMX window(std::move(services));
    window.resize(900, 700);
    for (auto _ : state) {
        window.files().LoadFromFile(path);
        const int rows = window.run().RowCount();
        state.PauseTiming();
        if (rows <= 0) {
            state.SkipWithError("the window lists no rows of the file");
            break;
        }
        state.counters["rows"] = rows;
        window.ClearDocument();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowOpen)->Unit(benchmark::kMillisecond);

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
    benchmark::Initialize(&argc, argv);
    const qvbench::Figures figures = qvbench::runBenchmarks();
    qvbench::reportTimeRatioAim(figures, "windowload/window's open against the model's load", "BM_WindowOpen",
                                "BM_ModelLoad", qvbench::Relation::AtMost, 5);
    return 0;
}
