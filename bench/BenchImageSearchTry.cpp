// SPDX-License-Identifier: GPL-3.0-or-later
// One try of the picture-search action (capture the whole desktop, then search the picture in it) against
// OpenCV's matchTemplate on the same capture. The desktop shows a rendered window picture filling the screen;
// the needle (40x40, and its 16x16 top-left corner) is a noise icon near the screen's bottom-right corner, so the
// scan runs over nearly the whole screen.
//
// On X11 the screen of the running server is captured: run it under a 1920x1080 server for the reference
// numbers (Xvfb :n -screen 0 1920x1080x24). Without X11 the fake desktop at 1920x1080 stands in (its capture
// is a picture copy, not a screen read). Each line names the size it ran at.
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "engine/play/SearchArea.h"
#include "engine/search/PictureSearch.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "tests/engine/SearchPictures.h"

#include <QApplication>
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
            for (int i = 0; i < 50; ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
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
    bool found = false;
    QRect where;
    for (auto _ : state) {
        int n = 0;
        player.ExecuteFindImage(&act, n, false, true, [&](bool ok, const QRect& r) {
            found = ok;
            where = r;
        });
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(sc.sizeText.toStdString()
                   + (found ? QStringLiteral(" found at %1,%2").arg(where.x()).arg(where.y()).toStdString()
                            : std::string(" NOT FOUND")));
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
    state.SetLabel(sc.sizeText.toStdString()
                   + QStringLiteral(" best at %1,%2 (squared difference %3)").arg(best.x).arg(best.y).arg(minValue).toStdString());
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene().window.reset();
    return 0;
}
