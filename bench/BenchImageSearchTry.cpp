// SPDX-License-Identifier: GPL-3.0-or-later
// One try of the picture-search action (capture the whole desktop, then search the picture in it) against
// OpenCV's matchTemplate on the same capture. The desktop shows a rendered window picture filling the screen;
// the needle (40x40, and its 16x16 top-left corner) is a noise icon near the screen's bottom-right corner, so the
// scan runs over nearly the whole screen.
//
// On X11 the screen of the running server is captured (scripts/bench runs it on an Xvfb at 1920x1080); timing
// starts only once the window with the picture is mapped and its pixels are read back from the screen.
// Without X11 the fake desktop at 1920x1080 stands in (its capture is a picture copy, not a screen read). Each
// line names the size it ran at. The bench fails when a try does not find the needle where it was drawn, or
// when matchTemplate's best match lies elsewhere.
#include "BenchRun.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "engine/play/SearchArea.h"
#include "engine/search/PictureSearch.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "tests/engine/SearchPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

using namespace qv;

namespace {

/// Where the needles lie: a noise icon drawn near the screen's bottom-right corner, found nowhere else.
QPoint needlePlace(const QSize& screen)
{
    return QPoint(screen.width() - 40 - 37, screen.height() - 40 - 29);
}

QImage screenPicture(const QSize& size)
{
    QImage picture = test::renderUiPicture(size.width(), size.height());
    QRandomGenerator rng(11);
    QPainter(&picture).drawImage(needlePlace(size), test::randomPicture(rng, 40, 40, 4096, 0));
    return picture;
}

struct Scene {
    std::unique_ptr<platform::PlatformServices> services;
    platform::FakePlatform* fake = nullptr;
    std::unique_ptr<QLabel> window;
    QImage screen;
    QString sizeText;
};

/// Turns the event loop until the screen shows the picture: a capture of the desktop holds its pixels at the
/// needle's place and at three other points. Fails the bench after 20 s.
void waitUntilShown(Scene& sc)
{
    const QPoint at = needlePlace(sc.screen.size());
    const QPoint probes[] = {at, at + QPoint(39, 39), QPoint(5, 5), QPoint(sc.screen.width() / 2, sc.screen.height() / 3)};
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!sc.window->isVisible())
            continue;
        const TSearchAreaCapture cap = CaptureSearchArea(*sc.services, TFindPictureSource::Desktop, QRect());
        if (cap.image.size() != sc.screen.size())
            continue;
        bool shown = true;
        for (const QPoint& p : probes)
            shown = shown && (cap.image.pixel(p) & 0xFFFFFFu) == (sc.screen.pixel(p) & 0xFFFFFFu);
        if (shown)
            return;
    }
    qvbench::benchFail("the window with the picture did not show on the screen");
}

Scene& scene()
{
    static Scene s = [] {
        Scene sc;
        sc.services = platform::createPlatform();
        QSize size(1920, 1080);
        if (sc.services->backendName == u"x11") {
            size = QGuiApplication::primaryScreen()->geometry().size();
            sc.screen = screenPicture(size);
            sc.window = std::make_unique<QLabel>();
            sc.window->setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
            sc.window->setPixmap(QPixmap::fromImage(sc.screen));
            sc.window->setGeometry(0, 0, size.width(), size.height());
            sc.window->show();
            waitUntilShown(sc);
        } else {
            auto fake = platform::createFakePlatform();
            fake->fakeDisplays().setDisplays({platform::FakeDisplays::makeDisplay(QRect(QPoint(0, 0), size))});
            sc.screen = screenPicture(size);
            platform::FakeWindow w;
            w.entry.pid = 7;
            w.entry.owner = QStringLiteral("Canvas");
            w.entry.title = QStringLiteral("Canvas");
            w.entry.bounds = QRect(QPoint(0, 0), size);
            w.content = sc.screen;
            fake->desktop.addWindow(w);
            sc.fake = fake.get();
            sc.services = std::move(fake);
        }
        sc.sizeText = QStringLiteral("%1 %2x%3").arg(sc.services->backendName).arg(size.width()).arg(size.height());
        return sc;
    }();
    return s;
}

QImage needleOf(int size)
{
    const QImage& screen = scene().screen;
    return screen.copy(QRect(needlePlace(screen.size()), QSize(size, size)));
}

/// One try of the executor: NoWait with a result callback, so it captures once, searches once and reports.
void BM_FindImageTry(benchmark::State& state)
{
    Scene& sc = scene();
    ConsoleHost host([](const QString&) {});
    host.SetMainWindowVisible(false);
    Player player(*sc.services, host);
    TMacroFile doc;
    TMacroAction act(&doc);
    act.SetActionType(17);
    act.SetParam6(int(TImageSearchAlgorithm::PixelCompare));
    act.SetExtraData(MakeLong(uint16_t(TFindPictureSource::Desktop), uint16_t(state.range(1))));
    act.SetImageData(needleOf(int(state.range(0))));
    const QPoint expected = needlePlace(sc.screen.size());
    bool found = false;
    QRect where;
    for (auto _ : state) {
        int n = 0;
        found = false;
        player.ExecuteFindImage(&act, n, false, true, [&](bool ok, const QRect& r) {
            found = ok;
            where = r;
        });
        if (!found || where.topLeft() != expected)
            break;
    }
    const std::string label = sc.sizeText.toStdString()
                              + (found ? QStringLiteral(" found at %1,%2").arg(where.x()).arg(where.y()).toStdString()
                                       : std::string(" NOT FOUND"));
    if (!found || where.topLeft() != expected)
        state.SkipWithError((label + QStringLiteral(", expected at %1,%2").arg(expected.x()).arg(expected.y()).toStdString()).c_str());
    state.SetLabel(label);
}

/// The same capture, then matchTemplate (squared differences) and minMaxLoc on its BGR copy.
void BM_CaptureMatchTemplate(benchmark::State& state)
{
    Scene& sc = scene();
    const QImage needle = needleOf(int(state.range(0))).convertToFormat(QImage::Format_RGB888);
    cv::Mat tpl(needle.height(), needle.width(), CV_8UC3, const_cast<uchar*>(needle.constBits()),
                size_t(needle.bytesPerLine()));
    cv::Point best;
    double minValue = -1;
    for (auto _ : state) {
        const TSearchAreaCapture cap = CaptureSearchArea(*sc.services, TFindPictureSource::Desktop, QRect());
        const QImage rgb = cap.image.convertToFormat(QImage::Format_RGB888);
        cv::Mat hay(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                    size_t(rgb.bytesPerLine()));
        cv::Mat result;
        cv::matchTemplate(hay, tpl, result, cv::TM_SQDIFF);
        cv::minMaxLoc(result, &minValue, nullptr, &best, nullptr);
        benchmark::DoNotOptimize(best);
    }
    const std::string label = sc.sizeText.toStdString()
        + QStringLiteral(" best at %1,%2 (squared difference %3)").arg(best.x).arg(best.y).arg(minValue).toStdString();
    if (QPoint(best.x, best.y) != needlePlace(sc.screen.size()))
        state.SkipWithError((label + ", not where the needle is expected").c_str());
    state.SetLabel(label);
}

/// The capture alone, to tell capture and search apart.
void BM_CaptureOnly(benchmark::State& state)
{
    Scene& sc = scene();
    for (auto _ : state) {
        const TSearchAreaCapture cap = CaptureSearchArea(*sc.services, TFindPictureSource::Desktop, QRect());
        benchmark::DoNotOptimize(cap.image.constBits());
    }
    state.SetLabel(sc.sizeText.toStdString());
}

} // namespace

// Needle size, stored tolerance (0: exact words, 10: 12.75 on the 0..255 scale).
BENCHMARK(BM_FindImageTry)->Args({40, 0})->Args({40, 10})->Args({16, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureMatchTemplate)->Arg(40)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    (void)scene(); // the picture is on the screen before any row starts
    qvbench::runBenchmarks();
    scene().window.reset();
    return 0;
}
