// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the OCR text search editor against opening the wait-for-text editor, in one process and one run
// (offscreen, on a 1920x1080 screen). The OCR editor activates the process's one OCR component every time it opens; the component
// loads its library and language data only the first time, and the editors keep the languages it listed
// then, as they keep the icons they decoded. So from the second opening on the OCR editor should cost no
// more than twice the plain editor. The first opening (the activation) is done before the measured runs and
// reported on its own. After the Google Benchmark runs both editors are opened in turn, round by round; aim:
// the OCR editor within 2 times the wait-for-text editor (median against median). Check, which fails the
// bench: the OCR component is active after the first opening.
#include "bench/BenchAim.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "engine/ocr/OcrEngine.h"
#include "model/MacroActions.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace qv;

namespace {

/// Makes, shows and closes a new action's editor of `kind`, as ExecuteNewActionDialog does.
void openEditor(int kind)
{
    bool multi = false;
    std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(TActionType(kind), multi, false);
    benchmark::DoNotOptimize(action);
}

void BM_OpenWaitTextEditor(benchmark::State& state)
{
    for (auto _ : state)
        openEditor(15);
}

void BM_OpenOcrEditor(benchmark::State& state)
{
    for (auto _ : state)
        openEditor(20);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void interleaved(int rounds)
{
    std::vector<double> plain;
    std::vector<double> ocr;
    const auto timed = [](int kind) {
        const auto start = std::chrono::steady_clock::now();
        openEditor(kind);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int r = 0; r < rounds; ++r) {
        plain.push_back(timed(15));
        ocr.push_back(timed(20));
    }
    std::printf("\nEach editor in turn, median of %d openings: wait for text %.2f ms, OCR text search %.2f ms\n",
                rounds, median(plain), median(ocr));
    qvbench::reportAim("ocreditor/opening vs wait-for-text editor", median(ocr) / median(plain),
                       qvbench::Relation::AtMost, 2.0, "x");
}

BENCHMARK(BM_OpenWaitTextEditor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenOcrEditor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // A 1920x1080 screen, as the program's users have: on the offscreen platform's own 800x800 one the OCR
    // editor, taller than two thirds of it, would be laid out twice on every opening.
    QTemporaryFile screens;
    if (!screens.open())
        return 1;
    screens.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen->size() != QSize(1920, 1080)) {
        std::fprintf(stderr, "the offscreen screen is %dx%d, not 1920x1080\n", screen->size().width(),
                     screen->size().height());
        return 1;
    }
    TEditorContext& context = EditorContext();
    context.ActivateOcr = [] { OcrEngine().SetActive(true); };
    context.OcrAvailableLanguages = [] { return OcrEngine().AvailableLanguages(); };
    // Each editor shows, lets its show run, and is cancelled.
    context.RunModal = [](QDialog& editor) {
        editor.show();
        QCoreApplication::processEvents();
        editor.hide();
        return int(QDialog::Rejected);
    };
    QElapsedTimer first;
    first.start();
    openEditor(20);
    std::printf("first opening of the OCR editor (activates OCR): %.1f ms; OCR active: %s\n",
                double(first.nsecsElapsed()) / 1e6, OcrEngine().Active() ? "yes" : "no");
    if (!OcrEngine().Active())
        qvbench::benchFail("the OCR editor's first opening left OCR inactive");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    interleaved(200);
    return 0;
}
