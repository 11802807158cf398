// SPDX-License-Identifier: GPL-3.0-or-later
// The program under a display scale (ctest runs it with QT_SCALE_FACTOR at 2 and at 1.5) on a real X server:
// whatever Qt's scale, the displays, the pointer, the window list and the captures speak screen pixels, the
// overlays lie on the pixels they are given, and a capture shows what this program's overlays cover.
#include "engine/ui/ScreenOverlays.h"

#include "platform/Platform.h"
#include "platform/ScreenPixels.h"
#include "tests/platform/X11TestApp.h"

#include <QApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <optional>

using namespace qv;

namespace {

constexpr QRgb kFill = 0xFFC01020u;

class FilledWindow final : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor::fromRgb(kFill)); }
};

/// Pixel rectangles that both scales of the test hit exactly (multiples of 6).
constexpr QRect kWindowPx{120, 96, 240, 144};

} // namespace

class TestScreenScaleX11 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<platform::PlatformServices> m_platform;
    FilledWindow m_window;

    std::optional<platform::WindowEntry> entryOf(const QWindow& window)
    {
        for (const platform::WindowEntry& e : m_platform->windows->windowsFrontToBack())
            if (e.wid == int64_t(window.winId()))
                return e;
        return std::nullopt;
    }
    uint32_t pixel(QPoint p) { return m_platform->screenCapture->pixel(p.x(), p.y()).value_or(0); }

private slots:
    void initTestCase()
    {
        m_platform = platform::createPlatform();
        QCOMPARE(m_platform->backendName, QStringLiteral("x11"));
        const double ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QVERIFY2(ratio > 1, "run with QT_SCALE_FACTOR above 1");
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), ratio);

        m_window.setFlag(Qt::FramelessWindowHint);
        m_window.setGeometry(platform::fromScreenPixels(kWindowPx));
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        QTRY_COMPARE(pixel(kWindowPx.center()), kFill);
    }

    void displaysArePixelsAtScaleOne()
    {
        const QSize root = m_platform->screenCapture->capture(QRect()).size(); // the whole screen, a pixel each
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(std::abs(screen->geometry().width() * screen->devicePixelRatio() - root.width()) <= 1);
        QVERIFY(root.width() > screen->geometry().width());
        const std::vector<platform::DisplayInfo> displays = m_platform->displays->displays();
        QCOMPARE(displays.size(), size_t(1));
        QCOMPARE(displays[0].boundsPt, QRect(QPoint(0, 0), root));
        QCOMPARE(displays[0].boundsPx, displays[0].boundsPt);
        QCOMPARE(displays[0].scale, 1.0);
    }

    void conversionsFollowQt()
    {
        const QRect logical = m_window.geometry();
        QCOMPARE(platform::toScreenPixels(logical), kWindowPx);
        QCOMPARE(platform::fromScreenPixels(kWindowPx), logical);
        const QPoint inside = kWindowPx.topLeft() + QPoint(30, 12);
        QCOMPARE(platform::toScreenPixels(platform::fromScreenPixels(QPointF(inside))), inside);
        const QRect screenPx = m_platform->displays->displays().front().boundsPt;
        QCOMPARE(platform::fromScreenPixels(screenPx), QGuiApplication::primaryScreen()->geometry());
    }

    void pointerAndWindowsInPixels()
    {
        const QPoint target = kWindowPx.topLeft() + QPoint(37, 41); // not on Qt's grid at either scale
        m_platform->inputSynth->postMouseMove(QPointF(target), QPointF(), -1, 0);
        QTRY_COMPARE(m_platform->inputSynth->pointerPos(), QPointF(target));
        const std::optional<platform::WindowEntry> entry = entryOf(m_window);
        QVERIFY(entry.has_value());
        QCOMPARE(entry->bounds, kWindowPx);
        const QImage shot = m_platform->screenCapture->capture(entry->bounds);
        QCOMPARE(shot.size(), kWindowPx.size());
        QCOMPARE(shot.pixel(shot.width() - 1, shot.height() - 1), kFill);
    }

    void overlaysLieOnTheirPixelsAndStayOutOfCaptures()
    {
        // Another program's window below the overlay (one of this process could not repaint while the
        // capture waits), at scale 1 and so at the same pixels.
        qputenv("QT_SCALE_FACTOR", "1");
        const QRect belowPx(kWindowPx.topLeft() + QPoint(0, kWindowPx.height() + 24), kWindowPx.size());
        test::TestApp app({QStringLiteral("--frame"),
                           QStringLiteral("%1,%2,%3,%4").arg(belowPx.x()).arg(belowPx.y()).arg(belowPx.width()).arg(belowPx.height()),
                           QStringLiteral("--colour"),
                           QStringLiteral("0,0,%1,%2,#3366cc").arg(belowPx.width()).arg(belowPx.height())});
        const QJsonObject ready = app.waitFor(QStringLiteral("ready"));
        QVERIFY(!ready.isEmpty());
        const QRect appPx(QPoint(ready[u"x"].toInt(), ready[u"y"].toInt()), belowPx.size());
        QTRY_COMPARE(pixel(appPx.center()), 0xFF3366CCu);

        TScreenOverlays overlays(*m_platform->displays, *m_platform->clock);
        const QRect flashPx(appPx.topLeft() + QPoint(36, 24), QSize(96, 48));
        overlays.ShowRegionFlash(flashPx, false, 0xFF00FF00u, {});
        TRectForm* flash = overlays.RegionFlash();
        QVERIFY(QTest::qWaitForWindowExposed(flash));
        const std::optional<platform::WindowEntry> entry = entryOf(*flash->windowHandle());
        QVERIFY(entry.has_value());
        QCOMPARE(entry->bounds, flashPx);
        const QPoint middle = flashPx.center();
        QTRY_VERIFY(pixel(middle) != 0xFF3366CCu); // the tint is on the screen

        const QImage shot = m_platform->screenCapture->capture(appPx);
        QCOMPARE(shot.size(), appPx.size());
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != 0xFF3366CCu)
                    QFAIL(qPrintable(QStringLiteral("the overlay is in the capture at %1,%2").arg(x).arg(y)));
        QVERIFY(flash->isVisible());
        QTRY_VERIFY(pixel(middle) != 0xFF3366CCu); // and back on the screen after it

        // The click marker's centre lies on its pixel.
        overlays.ShowClickMarker(-1, middle, 0, -1, {});
        TAnimForm* marker = overlays.ClickMarker();
        QCOMPARE(marker->PixelGeometry().topLeft() + marker->Center, middle);
        QVERIFY(std::abs(platform::toScreenPixels(marker->geometry()).x() - marker->PixelGeometry().x()) <= 1);
    }
};

QTEST_MAIN(TestScreenScaleX11)
#include "TestScreenScaleX11.moc"
