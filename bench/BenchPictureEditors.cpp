// SPDX-License-Identifier: GPL-3.0-or-later
// The picture editors' own searches beside the engine doing the same work, in one run on a fake 1920x1080
// desktop (widgets offscreen; the editors reach the desktop through the program's own editor hooks):
//
// - the picture search editor's auto-find that gives up (35 searches, pixel comparison from tolerance 0)
//   against 35 single capture-and-search tries of the same action at the same stepped tolerances. The
//   editor's 300 ms start timer is set to 0 here, so the figure is the auto-find's own work.
// - the SmartClick editor's cut with click-through at a point against smart recording's cut of the same
//   screen and point. The editor waits on real timers (the parked pointer's 300 ms, the 10 ms before the
//   click is handed on); those waits are measured and reported apart, and "work" is the cut less them.
//   Smart recording's waits, on the fake clock, are made real idle waits of the same length and taken off
//   its time alike, so both take the picture after the same pause.
//
// The screen is a rendered window picture with a noise icon near its bottom-right corner. The bench fails
// when a try finds the picture that is nowhere on the screen, or a cut comes out empty.
#include "BenchRun.h"
#include "app/shell/ProcessHooks.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/FindPicDlg.h"
#include "dialogs/SmartClickDlg.h"
#include "engine/input/IO.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "engine/record/DocumentRecorderHost.h"
#include "engine/record/Recorder.h"
#include "model/MacroActions.h"
#include "platform/fake/FakePlatform.h"
#include "tests/engine/SearchPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

using namespace qv;

namespace {

constexpr QSize kScreen(1920, 1080);
constexpr int kPixel = 1;
constexpr int64_t kCanvasPid = 7;

QPoint iconPlace()
{
    return QPoint(kScreen.width() - 40 - 37, kScreen.height() - 40 - 29);
}

struct World {
    std::unique_ptr<platform::FakePlatform> fake;
    std::unique_ptr<ConsoleHost> host;
    std::unique_ptr<Player> player;
    QImage screen;
};

World& world()
{
    static World w = [] {
        World out;
        out.fake = platform::createFakePlatform();
        out.fake->fakeDisplays().setDisplays({platform::FakeDisplays::makeDisplay(QRect(QPoint(0, 0), kScreen))});
        out.screen = test::renderUiPicture(kScreen.width(), kScreen.height());
        QRandomGenerator rng(11);
        QPainter(&out.screen).drawImage(iconPlace(), test::randomPicture(rng, 40, 40, 4096, 0));
        platform::FakeWindow canvas;
        canvas.entry.pid = kCanvasPid;
        canvas.entry.owner = QStringLiteral("Canvas");
        canvas.entry.title = QStringLiteral("Canvas");
        canvas.entry.bounds = QRect(QPoint(0, 0), kScreen);
        canvas.content = out.screen;
        out.fake->desktop.addWindow(canvas);
        out.host = std::make_unique<ConsoleHost>([](const QString&) {});
        out.host->SetMainWindowVisible(false);
        out.player = std::make_unique<Player>(*out.fake, *out.host);
        return out;
    }();
    return w;
}

/// A noise picture drawn nowhere on the screen: every search misses it.
QImage missingPicture()
{
    QRandomGenerator rng(97);
    return test::randomPicture(rng, 40, 40, 4096, 0);
}

/// A pixel-comparison search of the whole desktop for a picture that is not there, slider at 0.
void makeMissingSearch(TMacroAction& act)
{
    act.SetActionType(17);
    act.SetParam6(kPixel);
    act.SetExtraData(MakeLong(uint16_t(TFindPictureSource::Desktop), 0));
    act.SetImageData(missingPicture());
}

/// The tolerances an auto-find from 0 tries before it gives up.
std::vector<int> autoFindSteps()
{
    std::vector<int> steps;
    int value = 0;
    while (const std::optional<int> next = NextAutoFindValue(TSearchAlgo::Pixel, value))
        steps.push_back(value = *next);
    return steps;
}

/// Runs `body` on the editor of `action` while it shows (the editors open through the program's routine).
void withEditor(TMacroAction& action, const std::function<void(TMacroDlg&)>& body)
{
    TEditorContext& context = EditorContext();
    context.RunModal = [&body](QDialog& editor) {
        editor.show();
        QCoreApplication::processEvents();
        body(static_cast<TMacroDlg&>(editor));
        editor.hide();
        return int(QDialog::Rejected);
    };
    ExecuteEditActionDialog(action, QString(), false);
    context.RunModal = nullptr;
}

/// Wall milliseconds since `from` (a QElapsedTimer's nanoseconds).
double msSince(const QElapsedTimer& clock, int64_t from)
{
    return double(clock.nsecsElapsed() - from) / 1e6;
}

/// Each iteration: one auto-find that gives up, then the same searches as single tries, in turns so that
/// the load of the machine weighs on both alike. Counters: the mean of each in milliseconds and their ratio.
void BM_AutoFindBesideTries(benchmark::State& state)
{
    World& w = world();
    int searches = 0;
    OnExecFindImage = [&w, &searches](TMacroAction* act, int& n, bool grey, bool noWait,
                                      const TSearchResultProc& done) {
        ++searches;
        return w.player->ExecuteFindImage(act, n, grey, noWait, done);
    };
    TMacroAction edited, single;
    makeMissingSearch(edited);
    makeMissingSearch(single);
    const std::vector<int> steps = autoFindSteps();
    QElapsedTimer clock;
    clock.start();
    double autoMs = 0, triesMs = 0;
    int found = 0;
    withEditor(edited, [&](TMacroDlg& editor) {
        auto& dlg = static_cast<TFindPicDlg&>(editor);
        dlg.FindTimer().setInterval(0);
        auto* button = dlg.findChild<QPushButton*>(QStringLiteral("AutofindBtn"));
        for (auto _ : state) {
            searches = 0;
            int64_t start = clock.nsecsElapsed();
            button->click();
            while (dlg.AutoFinding())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            autoMs += msSince(clock, start);
            start = clock.nsecsElapsed();
            for (const int tolerance : steps) {
                single.SetExtraData(MakeLong(uint16_t(TFindPictureSource::Desktop), uint16_t(tolerance)));
                int n = 0;
                w.player->ExecuteFindImage(&single, n, false, true, [&found](bool ok, const QRect&) { found += ok; });
            }
            triesMs += msSince(clock, start);
        }
    });
    OnExecFindImage = nullptr;
    const double n = double(state.iterations());
    state.counters["autofind_ms"] = autoMs / n;
    state.counters["tries_ms"] = triesMs / n;
    state.counters["ratio"] = autoMs / triesMs;
    const std::string label = std::to_string(searches) + " auto-find searches, " + std::to_string(steps.size())
                              + " tries, " + std::to_string(found) + " found";
    if (found != 0 || searches == 0)
        state.SkipWithError((label + ": the tries must run and find nothing").c_str());
    state.SetLabel(label);
}

// ---- the SmartClick cut ----

QPoint cutPoint(int which)
{
    // 0: inside the noise icon (unique at once); 1: on the window's list, where the square has to grow.
    return which == 0 ? iconPlace() + QPoint(20, 20) : QPoint(300, 200);
}

/// Smart recording's cut of a click at P, which it makes once the user pauses; the click is recorded outside
/// the timing. It waits for nothing: the screen is captured when the press comes (here the hook has no capture
/// of the press, so the cut takes the screen as it is).
double recordingCut(Recorder& rec, platform::FakePlatform& fake, const QPoint& p, QSize& cut)
{
    auto& clock = fake.fakeClock();
    fake.fakeSynth().setPointerPos(QPointF(p));
    rec.DoHookAction(THookActionType::MouseMove, p.x(), p.y(), 0, 0, false);
    clock.advance(100);
    rec.DoHookAction(THookActionType::MouseButton, 0, p.x(), p.y(), 1, false);
    clock.advance(50);
    rec.DoHookAction(THookActionType::MouseButton, 0, p.x(), p.y(), 0, false);
    TMacroAction* click = rec.LastAction;
    // The picture is cut once the pointer has moved on from the target, as the user's does after a click.
    const QPoint away = p + QPoint(80, 80);
    clock.advance(100);
    fake.fakeSynth().setPointerPos(QPointF(away));
    rec.DoHookAction(THookActionType::MouseMove, away.x(), away.y(), 0, 0, false);
    QElapsedTimer wall;
    wall.start();
    rec.SmartRecTimerTimer();
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    cut = click != nullptr && click->ActionType() == 18 ? click->ImageData().size() : QSize();
    clock.advance(2000);
    rec.ProcessTimers();
    return ms;
}

/// Each iteration: the SmartClick editor's cut with click-through at the point, then smart recording's cut
/// of the same screen and point. The editor's two timer waits are timed between the steps that start and end
/// them and taken off its wall time. Counters: means in milliseconds and the
/// ratio of the works.
void BM_SmartClickCutBesideRecording(benchmark::State& state)
{
    World& w = world();
    const QPoint p = cutPoint(int(state.range(0)));
    TMacroFile doc;
    DocumentRecorderHost host(doc);
    TInputUtilities input(*w.fake);
    Recorder rec(*w.fake, input, host);
    rec.SetAutoWake(false);
    rec.RecSmartActExecute();

    TEditorContext& context = EditorContext();
    const auto move = context.SimulateMouseMove;
    const auto capture = context.CaptureWindow;
    QElapsedTimer clock;
    clock.start();
    int64_t parkedAt = 0, backAt = 0, waited = 0;
    context.SimulateMouseMove = [&](int x, int y) {
        if (x == TSmartClickDlg::ParkingXY) {
            parkedAt = clock.nsecsElapsed();
        } else if (backAt == 0) {
            backAt = clock.nsecsElapsed();
        } else {
            waited += clock.nsecsElapsed() - backAt;
            backAt = 0;
        }
        move(x, y);
    };
    context.CaptureWindow = [&](const TOSXWindowInfo& window) {
        waited += clock.nsecsElapsed() - parkedAt;
        return capture(window);
    };
    TMacroAction act;
    act.SetActionType(18);
    act.SetParam6(kPixel);
    QSize editorCut, recordedCut;
    int failed = 0;
    double wallMs = 0, waitsMs = 0, recordingMs = 0;
    withEditor(act, [&](TMacroDlg& editor) {
        auto& dlg = static_cast<TSmartClickDlg&>(editor);
        for (auto _ : state) {
            waited = 0;
            backAt = 0;
            w.fake->fakeSynth().setPointerPos(QPointF(p));
            const int64_t start = clock.nsecsElapsed();
            // A release that the editor takes for its own handed-on click starts nothing; the next one cuts.
            for (int i = 0; i < 2 && dlg.State() != TRecordingState::rsRecording; ++i)
                dlg.HandleHookAction(THookActionType::MouseButton, 0, 0, 0, 0, false);
            while (dlg.State() == TRecordingState::rsRecording)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            wallMs += msSince(clock, start);
            waitsMs += double(waited) / 1e6;
            editorCut = dlg.SelectedImage().size();
            recordingMs += recordingCut(rec, *w.fake, p, recordedCut);
            failed += editorCut.isEmpty() + recordedCut.isEmpty();
        }
    });
    context.SimulateMouseMove = move;
    context.CaptureWindow = capture;
    rec.StopRecording();
    const double n = double(state.iterations());
    state.counters["editor_ms"] = wallMs / n;
    state.counters["editor_waits_ms"] = waitsMs / n;
    state.counters["editor_less300_ms"] = wallMs / n - TSmartClickDlg::ParkWaitMs;
    state.counters["recording_ms"] = recordingMs / n;
    state.counters["ratio"] = (wallMs - waitsMs) / recordingMs;
    const std::string label = QStringLiteral("cuts %1x%2 and %3x%4, %5 failed")
                                  .arg(editorCut.width())
                                  .arg(editorCut.height())
                                  .arg(recordedCut.width())
                                  .arg(recordedCut.height())
                                  .arg(failed)
                                  .toStdString();
    if (failed != 0)
        state.SkipWithError(label.c_str());
    state.SetLabel(label);
}

} // namespace

BENCHMARK(BM_AutoFindBesideTries)->Unit(benchmark::kMillisecond)->Iterations(3);
// Argument: the cut point (0 in the noise icon, 1 on the window's list).
BENCHMARK(BM_SmartClickCutBesideRecording)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DefImgSearchAlgo = kPixel;
    DefImgSearchTolerance = 0;
    DefClickColorTolerance = 0;
    BindProcessHooks(*world().fake);
    benchmark::Initialize(&argc, argv);
    qvbench::runBenchmarks();
    UnbindProcessHooks();
    return 0;
}
