// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay forms drawn offscreen: their colours and shapes, placement, the paths with their arrowheads,
// and the timers (blinking, keep-alive, auto-hide, the selection's repaint) on the fake platform's clock.
#include "engine/ui/ScreenOverlays.h"

#include "model/MacroActions.h"
#include "platform/fake/FakePlatform.h"

#include <QTest>

#include <cmath>

using namespace qv;
using qv::platform::FakeDisplays;

namespace {

constexpr QRgb kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kPink = 0xFFFF007Fu;

/// The fake platform with overlays whose timers run on its virtual clock.
struct Overlays {
    std::unique_ptr<platform::FakePlatform> fake = platform::createFakePlatform();
    TScreenOverlays overlays{*fake->displays, *fake->clock, [this](int64_t at, std::function<void()> fn) {
                                 fake->fakeClock().callAt(at, std::move(fn));
                             }};
    void advance(int64_t ms) { fake->fakeClock().advance(ms); }
};

/// The colour of a fully covered pixel, or 0 where nothing (or only a fringe) is drawn.
QRgb solidAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y); // unpremultiplied ARGB
    return qAlpha(p) == 255 ? p : 0;
}

std::unique_ptr<TMacroAction> moveAction(QPoint from, QPoint to)
{
    auto act = std::make_unique<TMacroAction>();
    act->SetParam1(from.x());
    act->SetParam2(from.y());
    act->SetParam3(to.x());
    act->SetParam4(to.y());
    return act;
}

const TGetActionPosCallback kNoPositions = [](int, bool, TMacroFile*) { return QPoint(); };

QtMessageHandler g_previousHandler = nullptr;

/// The offscreen platform says for every form that it cannot shape or raise windows; the rest goes on.
void dropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_previousHandler(type, context, message);
}

} // namespace

class TestScreenOverlays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(dropOffscreenNotices); }

    void clickMarkerColours_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<qint64>("color");
        QTest::addColumn<QRgb>("want");
        QTest::newRow("left") << 0 << qint64(-1) << kRed;
        QTest::newRow("right is green") << 1 << qint64(0xFF123456) << kGreen;
        QTest::newRow("middle") << 2 << qint64(-1) << QRgb(0xFF0000FFu);
        QTest::newRow("4 orange") << 4 << qint64(-1) << QRgb(0xFFFFAF00u);
        QTest::newRow("7 given colour") << 7 << qint64(0xFF123456) << QRgb(0xFF123456u);
        QTest::newRow("7 without colour is pink") << 7 << qint64(-1) << kPink;
    }

    void clickMarkerColours()
    {
        QFETCH(int, button);
        QFETCH(qint64, color);
        QFETCH(QRgb, want);
        Overlays o;
        o.overlays.ShowClickMarker(3, QPoint(400, 300), button, color, {});
        TAnimForm& form = *o.overlays.ClickMarker();
        QCOMPARE(form.geometry(), QRect(QPoint(400, 300) - QPoint(81, 81), QSize(160, 160)));
        const QImage image = form.Render().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(solidAt(image, 81, 81), want);
        QCOMPARE(solidAt(image, 81 + 49, 81), want); // the arms reach 50 points
        QCOMPARE(solidAt(image, 81, 81 - 49), want);
        QCOMPARE(qAlpha(image.pixel(81 + 52, 81)), 0);
        QCOMPARE(qAlpha(image.pixel(70, 70)), 0);
        QVERIFY(form.windowFlags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(form.mask().contains(QPoint(81, 81)));
        QVERIFY(!form.mask().contains(QPoint(70, 70)));
    }

    void pixelMarkerLeavesThePixelFree()
    {
        Overlays o;
        const QPoint point(500, 400);
        o.overlays.ShowPixelMarker(2, point, 0xFF00FF00u, false, {}); // any colour: the marker is red
        TAnimPixelForm& form = *o.overlays.PixelMarker();
        QVERIFY(form.isVisible());
        QCOMPARE(form.geometry(), QRect(point - QPoint(15, 15), QSize(31, 31)));
        const QImage image = form.Render().convertToFormat(QImage::Format_ARGB32);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                QCOMPARE(qAlpha(image.pixel(15 + dx, 15 + dy)), 0);
                QVERIFY(!form.mask().contains(QPoint(15 + dx, 15 + dy)));
            }
        QCOMPARE(solidAt(image, 12, 15), kRed);  // the square round the pixel
        QCOMPARE(solidAt(image, 15, 18), kRed);
        QCOMPARE(solidAt(image, 8, 15), kRed);   // a line towards the middle
        QCOMPARE(solidAt(image, 15, 3), kRed);   // the circle
        QCOMPARE(solidAt(image, 27, 15), kRed);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QVERIFY(form.mask().contains(QPoint(15, 3)));
    }

    void pixelMarkerBlinksUntilHidden()
    {
        Overlays o;
        o.overlays.ShowPixelMarker(2, QPoint(500, 400), 0, false, {});
        TAnimPixelForm& form = *o.overlays.PixelMarker();
        QVERIFY(form.isVisible());
        o.advance(499);
        QVERIFY(form.isVisible());
        o.advance(1);
        QVERIFY(!form.isVisible());
        QVERIFY(form.AnimTimer.Enabled()); // a hide by blinking keeps blinking
        o.advance(500);
        QVERIFY(form.isVisible());
        o.advance(500);
        QVERIFY(!form.isVisible());
        o.advance(500);
        QVERIFY(form.isVisible());
        o.overlays.HidePixelMarker();
        QVERIFY(!form.isVisible());
        o.advance(5000);
        QVERIFY(!form.isVisible());
    }

    void pixelMarkerWithAutoHideStaysWhileSelected()
    {
        Overlays o;
        bool selected = true;
        int asked = -1;
        o.overlays.ShowPixelMarker(6, QPoint(500, 400), 0, true, [&](int index, TMacroFile*) {
            asked = index;
            return selected;
        });
        TAnimPixelForm& form = *o.overlays.PixelMarker();
        o.advance(3300);
        QVERIFY(form.isVisible());
        QCOMPARE(asked, 6);
        selected = false;
        o.advance(1100);
        QVERIFY(!form.isVisible());
        QVERIFY(!form.Timer.Enabled());
        o.advance(5000);
        QVERIFY(!form.isVisible());

        // Without a callback the marker goes at its first tick.
        o.overlays.ShowPixelMarker(6, QPoint(500, 400), 0, true, {});
        o.advance(1099);
        QVERIFY(o.overlays.PixelMarker()->isVisible());
        o.advance(1);
        QVERIFY(!o.overlays.PixelMarker()->isVisible());
    }

    void markersAboveTheWorkAreaDoNotShow()
    {
        Overlays o;
        o.fake->fakeDisplays().setDisplays({FakeDisplays::makeDisplay(QRect(0, 0, 1280, 1024), 1.0, 25)});
        o.overlays.ShowPixelMarker(1, QPoint(300, 30), 0, false, {}); // top 15 lies under the menu bar
        QVERIFY(o.overlays.PixelMarker()->IsHidden);
        QVERIFY(!o.overlays.PixelMarker()->isVisible());
        o.advance(2000);
        QVERIFY(!o.overlays.PixelMarker()->isVisible()); // a hidden marker does not blink back
        o.overlays.ShowPixelMarker(1, QPoint(300, 40), 0, false, {});
        QVERIFY(o.overlays.PixelMarker()->isVisible());

        o.overlays.ShowClickMarker(1, QPoint(300, 100), 0, -1, {});
        QVERIFY(!o.overlays.ClickMarker()->isVisible());

        // The path moves down instead.
        const auto act = moveAction(QPoint(100, 30), QPoint(200, 80));
        o.overlays.ShowMousePath(*act, -1, -1, 0, QPoint(), kPathModeLinear, kNoPositions, {});
        QVERIFY(o.overlays.MousePath()->isVisible());
        QCOMPARE(o.overlays.MousePath()->geometry(), QRect(76, 25, 148, 98));
        QCOMPARE(o.overlays.MousePath()->PathPoints().front(), QPointF(24, 5));
    }

    void clickMarkerKeepAlive()
    {
        Overlays o;
        bool selected = true;
        o.overlays.ShowClickMarker(4, QPoint(400, 300), 0, -1, [&](int, TMacroFile*) { return selected; });
        TAnimForm& form = *o.overlays.ClickMarker();
        o.advance(2200);
        QVERIFY(form.isVisible());
        selected = false;
        o.advance(1100);
        QVERIFY(!form.isVisible());

        // Index -1 (an editor's marker) has no keep-alive timer: it stays until its owner hides it.
        o.overlays.ShowClickMarker(-1, QPoint(400, 300), 0, -1, {});
        o.advance(5000);
        QVERIFY(o.overlays.ClickMarker()->isVisible());
    }

    void pathPoints_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<QPointF>>("want"); // in the form's coordinates
        // 17 points long: no steps, one straight line.
        QTest::newRow("linear, 17 long") << int(kPathModeLinear) << QPoint(100, 100) << QPoint(117, 100)
                                         << QList<QPointF>{{24, 24}, {41, 24}};
        QTest::newRow("as recorded alone is linear") << int(kPathModeAsRecorded) << QPoint(100, 100)
                                                     << QPoint(117, 100) << QList<QPointF>{{24, 24}, {41, 24}};
        QTest::newRow("natural, 5 steps") << int(kPathModeNatural) << QPoint(100, 100) << QPoint(190, 100)
                                          << QList<QPointF>{{24, 24}, {42, 24}, {60, 24}, {78, 24}, {96, 24}, {114, 24}};
        QTest::newRow("linear, up and left") << int(kPathModeLinear) << QPoint(136, 148) << QPoint(100, 100)
                                             << QList<QPointF>{{60, 72}, {48, 56}, {36, 40}, {24, 24}};
        QTest::newRow("no move") << int(kPathModeLinear) << QPoint(100, 100) << QPoint(100, 100)
                                 << QList<QPointF>{{24, 24}};
    }

    void pathPoints()
    {
        QFETCH(int, mode);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<QPointF>, want);
        Overlays o;
        const auto act = moveAction(from, to);
        o.overlays.ShowMousePath(*act, -1, -1, 1, QPoint(), TPathMode(mode), kNoPositions, {});
        const std::vector<QPointF> got = o.overlays.MousePath()->PathPoints();
        QCOMPARE(QList<QPointF>(got.begin(), got.end()), want);
    }

    void splineAndRecordedPaths()
    {
        Overlays o;
        const auto act = moveAction(QPoint(100, 100), QPoint(190, 100));
        o.overlays.ShowMousePath(*act, -1, -1, 0, QPoint(), kPathModeSpline, kNoPositions, {});
        TAnimMoveForm* path = o.overlays.MousePath();
        QCOMPARE(path->geometry(), QRect(10, 10, 180, 180)); // a square of 2 (|dx| + |dy|) round the start
        const std::vector<QPointF> curve = path->PathPoints();
        QCOMPARE(int(curve.size()), 6); // start and the 5 curve points, the last of them the end
        QCOMPARE(curve.front(), QPointF(90, 90));
        QCOMPARE(curve.back(), QPointF(180, 90));

        // A recorded range: through the end points of the following actions, shifted by the offset, on a
        // form over the whole desktop.
        const QList<QPoint> ends{{10, 10}, {50, 60}, {70, 65}, {90, 20}};
        const auto position = [&](int index, bool fromStart, TMacroFile*) {
            return fromStart ? QPoint(5, 5) : ends.at(index);
        };
        o.overlays.ShowMousePath(*act, 0, 3, 2, QPoint(3, 4), kPathModeAsRecorded, position, {});
        path = o.overlays.MousePath();
        QCOMPARE(path->geometry(), QRect(0, 0, 1280, 1024));
        const std::vector<QPointF> recorded = path->PathPoints();
        QCOMPARE(QList<QPointF>(recorded.begin(), recorded.end()),
                 (QList<QPointF>{{8, 9}, {53, 64}, {73, 69}, {93, 24}}));
    }

    void pathArrowhead()
    {
        Overlays o;
        const auto act = moveAction(QPoint(100, 100), QPoint(117, 100)); // one straight line
        o.overlays.ShowMousePath(*act, -1, -1, 1, QPoint(), kPathModeLinear, kNoPositions, {});
        const QImage image = o.overlays.MousePath()->Render().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(solidAt(image, 30, 24), kGreen); // the line
        QCOMPARE(qAlpha(image.pixel(26, 28)), 0); // the line is thin ...
        QCOMPARE(solidAt(image, 35, 28), kGreen); // ... the arrowhead is 10 wide to each side near its base
        QCOMPARE(solidAt(image, 35, 19), kGreen);
        QCOMPARE(qAlpha(image.pixel(45, 24)), 0); // nothing beyond the tip and its outline
    }

    void emptyPaths()
    {
        Overlays o;
        const auto act = moveAction(QPoint(100, 100), QPoint(300, 200));
        // Without a position callback the path draws nothing.
        o.overlays.ShowMousePath(*act, -1, -1, 0, QPoint(), kPathModeLinear, nullptr, {});
        QVERIFY(o.overlays.MousePath()->PathPoints().empty());
        const QImage nothing = o.overlays.MousePath()->Render();
        QVERIFY(nothing.isNull() || std::all_of(nothing.constBits(), nothing.constBits() + nothing.sizeInBytes(),
                                                [](uchar b) { return b == 0; }));

        // A move that goes nowhere draws a dot at most and no arrowhead.
        const auto still = moveAction(QPoint(100, 100), QPoint(100, 100));
        o.overlays.ShowMousePath(*still, -1, -1, 0, QPoint(), kPathModeLinear, kNoPositions, {});
        const QImage dot = o.overlays.MousePath()->Render().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < dot.height(); ++y)
            for (int x = 0; x < dot.width(); ++x)
                if (qAlpha(dot.pixel(x, y)) != 0)
                    QVERIFY2(std::abs(x - 24) <= 2 && std::abs(y - 24) <= 2, "drawn away from the point");
    }

    void pathKeepAliveAndHideResets()
    {
        Overlays o;
        bool selected = true;
        const auto act = moveAction(QPoint(100, 100), QPoint(300, 200));
        o.overlays.ShowMousePath(*act, -1, -1, 0, QPoint(), kPathModeLinear, kNoPositions,
                                 [&](int, TMacroFile*) { return selected; });
        TAnimMoveForm& path = *o.overlays.MousePath();
        o.advance(2200);
        QVERIFY(path.isVisible());
        selected = false;
        o.advance(1100);
        QVERIFY(!path.isVisible());
        QVERIFY(path.PathPoints().empty()); // hiding forgets the path
        QCOMPARE(path.StartAct, -1);
    }

    void regionFlash_data()
    {
        QTest::addColumn<bool>("autoHide");
        QTest::newRow("auto-hide") << true;
        QTest::newRow("stays") << false;
    }

    void regionFlash()
    {
        QFETCH(bool, autoHide);
        Overlays o;
        int hidden = 0;
        o.overlays.ShowRegionFlash(QRect(200, 150, 40, 30), autoHide, 0xFF87CEEBu, [&] { ++hidden; });
        TRectForm& flash = *o.overlays.RegionFlash();
        QCOMPARE(flash.geometry(), QRect(200, 150, 40, 30));
        const QImage image = flash.Render().convertToFormat(QImage::Format_ARGB32);
        const QRgb inside = image.pixel(20, 15);
        QVERIFY(std::abs(qAlpha(inside) - 128) <= 1); // tinted at half opacity
        QVERIFY(std::abs(qRed(inside) - 0x87) <= 2 && std::abs(qGreen(inside) - 0xCE) <= 2 &&
                std::abs(qBlue(inside) - 0xEB) <= 2);
        QVERIFY(flash.mask().contains(QPoint(20, 15)));
        o.advance(3199);
        QVERIFY(flash.isVisible());
        o.advance(1);
        QCOMPARE(flash.isVisible(), !autoHide);
        QCOMPARE(hidden, autoHide ? 1 : 0);
        o.advance(10000);
        QCOMPARE(flash.isVisible(), !autoHide);
        QCOMPARE(hidden, autoHide ? 1 : 0);
    }

    void selectionDrawing()
    {
        Overlays o;
        TSelectForm form(o.overlays.Context());
        form.SetPixelGeometry(QRect(100, 50, 200, 100));
        form.show();
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowTransparentForInput)); // the user drags on it
        const QImage idle = form.Render().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(idle.pixel(100, 50), 0x23000000u); // all dimmed
        QVERIFY(!form.mask().contains(QPoint(100, 50))); // the dim is not part of the shape

        form.SetIsSelecting(true);
        form.UpdateSelection(QRect(150, 80, 40, 20)); // form coordinates (50, 30) to (90, 50)
        o.advance(20);
        const QImage image = form.Render().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.pixel(10, 10), 0x23000000u);  // above
        QCOMPARE(image.pixel(10, 90), 0x23000000u);  // left, down to the bottom
        QCOMPARE(image.pixel(150, 90), 0x23000000u); // right
        QCOMPARE(image.pixel(70, 80), 0x23000000u);  // below
        QCOMPARE(qAlpha(image.pixel(70, 40)), 0);    // the selection itself is clear
        // Its outline is white and dashed, and it alone makes the shape.
        int white = 0;
        for (int x = 50; x < 90; ++x) {
            const QRgb p = image.pixel(x, 30);
            const bool isWhite = qAlpha(p) >= 128 && qRed(p) == 255 && qBlue(p) == 255;
            white += isWhite ? 1 : 0;
            QCOMPARE(form.mask().contains(QPoint(x, 30)), isWhite);
        }
        QVERIFY2(white > 10 && white < 40, qPrintable(QString::number(white)));
    }

    void selectionRepaintsOnceOnLeaving()
    {
        Overlays o;
        TSelectForm form(o.overlays.Context());
        form.SetPixelGeometry(QRect(0, 0, 300, 200));
        form.show();
        form.SetIsSelecting(true);
        form.UpdateSelection(QRect(10, 10, 50, 50));
        o.advance(20);
        QCOMPARE(form.Repaints, 1);
        QVERIFY(form.WasInRect);
        // Dragged off the form: one more repaint clears it, then nothing while outside.
        for (int x : {400, 500, 600}) {
            form.UpdateSelection(QRect(x, 10, 50, 50));
            o.advance(20);
        }
        QCOMPARE(form.Repaints, 2);
        QVERIFY(!form.WasInRect);
        form.UpdateSelection(QRect(10, 10, 60, 60));
        o.advance(19);
        QCOMPARE(form.Repaints, 2); // 20 ms after the update
        o.advance(1);
        QCOMPARE(form.Repaints, 3);
    }

    void freeingStopsTimers()
    {
        Overlays o;
        o.overlays.ShowPixelMarker(1, QPoint(500, 400), 0, false, {});
        o.overlays.ShowClickMarker(1, QPoint(500, 400), 0, -1, {});
        o.overlays.ShowRegionFlash(QRect(0, 0, 10, 10), true, 0xFF000000u, [] { QFAIL("hide event after free"); });
        o.overlays.FreeAll();
        QVERIFY(o.overlays.PixelMarker() == nullptr);
        o.advance(10000); // wake-ups of freed forms find nothing to do
    }
};

QTEST_MAIN(TestScreenOverlays)
#include "TestScreenOverlays.moc"
