// SPDX-License-Identifier: GPL-3.0-or-later
// The overlays and the pixel wait on a real X server without a compositor: the pixel marker leaves the
// watched pixel as the screen shows it, clicks go through the overlays to the window below, and the pixel
// wait sees qv-testapp's window change colour or takes its time-out label.
#include "engine/play/ActionKindIds.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "engine/ui/ScreenOverlays.h"

#include "platform/Platform.h"
#include "tests/platform/X11TestApp.h"

#include <QTest>

using namespace qv;
using qv::test::TestApp;

namespace {

const TMacroSelectedCallback kStaySelected = [](int, TMacroFile*) { return true; };

QPoint windowPos(TestApp& app)
{
    const QJsonObject ready = app.waitFor(QStringLiteral("ready"));
    return QPoint(ready[u"x"].toInt(), ready[u"y"].toInt());
}

/// A document of [0] a pixel wait for `colour` at `at`, [1] "found", [2] "late".
TMacroAction* pixelWaitMacro(TMacroFile& doc, QPoint at, uint32_t colour, int seconds)
{
    auto wait = std::make_unique<TMacroAction>(&doc);
    wait->SetActionType(TActionType(ak::WaitPixel));
    wait->SetParam1(at.x());
    wait->SetParam2(at.y());
    wait->SetParam3(int32_t(colour));
    wait->SetDelay(MakeLong(uint16_t(seconds), 4)); // time-out: go on at the time-out label
    wait->SetFieldValueText(Field::TargetLabel, u"found"_qs);
    wait->SetFieldValueText(Field::TimeoutLabel, u"late"_qs);
    TMacroAction* first = doc.ActionList().Add(std::move(wait));
    for (const QString& label : {u"found"_qs, u"late"_qs}) {
        auto beep = std::make_unique<TMacroAction>(&doc);
        beep->SetActionType(TActionType(ak::Beep));
        beep->SetLabelName(label);
        doc.ActionList().Add(std::move(beep));
    }
    return first;
}

} // namespace

class TestScreenWaitsX11 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<platform::PlatformServices> m_platform;

    uint32_t pixel(QPoint p) { return m_platform->screenCapture->pixel(p.x(), p.y()).value_or(0); }

private slots:
    void initTestCase()
    {
        m_platform = platform::createPlatform();
        QCOMPARE(m_platform->backendName, QStringLiteral("x11"));
    }

    void pixelMarkerLeavesThePixelToTheScreen()
    {
        TestApp app({u"--frame"_qs, u"200,150,300,200"_qs, u"--colour"_qs, u"0,0,300,200,#3366cc"_qs});
        const QPoint point = windowPos(app) + QPoint(150, 100);
        QTRY_COMPARE(pixel(point), 0xFF3366CCu);
        const QRect around(point - QPoint(15, 15), QSize(31, 31));
        const QImage before = m_platform->screenCapture->capture(around);

        TScreenOverlays overlays(*m_platform->displays, *m_platform->clock);
        overlays.ShowPixelMarker(0, point, 0xFF3366CCu, true, kStaySelected);
        TAnimPixelForm* marker = overlays.PixelMarker();
        QVERIFY(QTest::qWaitForWindowExposed(marker));
        QTRY_COMPARE(pixel(point - QPoint(3, 0)), 0xFFFF0000u); // the marker's square is on screen

        const QImage after = m_platform->screenCapture->capture(around);
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.pixel(15, 15), 0xFF3366CCu);
        const QRegion shape = marker->mask();
        int covered = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                if (shape.contains(QPoint(x, y))) {
                    ++covered;
                    continue;
                }
                if (after.pixel(x, y) != before.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 outside the marker changed").arg(x).arg(y)));
            }
        QVERIFY(covered > 50);
        QCOMPARE(pixel(point), 0xFF3366CCu);
    }

    void clicksPassThroughTheOverlays()
    {
        TestApp app({u"--frame"_qs, u"200,150,300,200"_qs, u"--button"_qs, u"go,50,50,200,100,Go"_qs});
        const QPoint button = app.widgetPos(u"go"_qs);
        QVERIFY(!button.isNull());
        const QPoint at = button + QPoint(100, 50);
        TScreenOverlays overlays(*m_platform->displays, *m_platform->clock);
        overlays.ShowRegionFlash(QRect(button, QSize(200, 100)), false, 0xFF87CEEBu, {});
        overlays.ShowPixelMarker(0, at + QPoint(3, 0), 0, true, kStaySelected); // its square lies on `at`
        QVERIFY(QTest::qWaitForWindowExposed(overlays.RegionFlash()));
        QVERIFY(QTest::qWaitForWindowExposed(overlays.PixelMarker()));
        QTRY_COMPARE(pixel(at), 0xFFFF0000u); // the click goes to a point the overlays draw on

        QVERIFY(test::xdotool({u"mousemove"_qs, QString::number(at.x()), QString::number(at.y()), u"click"_qs, u"1"_qs}));
        const QJsonObject clicked = app.waitFor(u"clicked"_qs);
        QCOMPARE(clicked[u"widget"].toString(), u"go"_qs);
    }

    void pixelWaitSeesTheColourFlip_data()
    {
        QTest::addColumn<bool>("flips");
        QTest::newRow("flips after 1500 ms") << true;
        QTest::newRow("never flips") << false;
    }
    void pixelWaitSeesTheColourFlip()
    {
        QFETCH(bool, flips);
        QStringList args{u"--frame"_qs, u"200,150,200,100"_qs, u"--flip"_qs};
        args.append(flips ? u"0,0,200,100,#2040e0,#e04020,1500"_qs : u"0,0,200,100,#2040e0,#e04020"_qs);
        TestApp app(args);
        const QPoint at = windowPos(app) + QPoint(100, 50);
        QTRY_COMPARE(pixel(at), 0xFF2040E0u);

        TMacroFile doc;
        TMacroAction* wait = pixelWaitMacro(doc, at, 0xFFE04020u, flips ? 20 : 1);
        ConsoleHost host([](const QString&) {});
        Player player(*m_platform, host);
        TScreenOverlays overlays(*m_platform->displays, *m_platform->clock);
        player.SetScreenOverlays(&overlays);
        player.SetPlaying(true);
        int index = 0;
        const TWaitCheckResult result = player.DoWaitForPixel(wait, index);
        player.SetPlaying(false);
        QCOMPARE(result, flips ? TWaitCheckResult::wcrOK : TWaitCheckResult::wcrTimeout);
        QCOMPARE(index, flips ? 1 : 2);
        QCOMPARE(app.named(u"flipped"_qs).isEmpty(), !flips);
        QVERIFY(!overlays.PixelMarker()->isVisible());
    }
};

QTEST_MAIN(TestScreenWaitsX11)
#include "TestScreenWaitsX11.moc"
