// SPDX-License-Identifier: GPL-3.0-or-later
// The overlays and the waits on a real X server without a compositor: the pixel marker leaves the watched
// pixel as the screen shows it, clicks go through the overlays to the window below, the pixel and the
// screen-change waits see qv-testapp's window change colour, and the hot-key, text and file waits end on what
// xdotool types or a write to the file (or take their time-out label).
#include "engine/play/ActionKindIds.h"
#include "engine/play/ConsoleHost.h"
#include "engine/input/KeyBd.h"
#include "engine/play/Player.h"
#include "engine/play/SearchArea.h"
#include "engine/screen/ScreenUtils.h"
#include "engine/ui/ScreenOverlays.h"

#include "model/FileMonitor.h"
#include "platform/Platform.h"
#include "tests/platform/X11TestApp.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace qv;
using qv::test::TestApp;

namespace {

const TMacroSelectedCallback kStaySelected = [](int, TMacroFile*) { return true; };

QPoint windowPos(TestApp& app)
{
    const QJsonObject ready = app.waitFor(QStringLiteral("ready"));
    return QPoint(ready[u"x"].toInt(), ready[u"y"].toInt());
}

/// A document of [0] a wait of `kind` (time-out `seconds`), [1] "found", [2] "late".
TMacroAction* waitMacro(TMacroFile& doc, int kind, int seconds)
{
    auto wait = std::make_unique<TMacroAction>(&doc);
    wait->SetActionType(TActionType(kind));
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

/// A document of [0] a pixel wait for `colour` at `at`, [1] "found", [2] "late".
TMacroAction* pixelWaitMacro(TMacroFile& doc, QPoint at, uint32_t colour, int seconds)
{
    TMacroAction* wait = waitMacro(doc, ak::WaitPixel, seconds);
    wait->SetParam1(at.x());
    wait->SetParam2(at.y());
    wait->SetParam3(int32_t(colour));
    return wait;
}

/// Runs xdotool with `args` once the event loop has run for `afterMs` (the wait is running by then).
void xdotoolLater(int afterMs, const QStringList& args)
{
    QTimer::singleShot(afterMs, [args] { QProcess::startDetached(u"xdotool"_qs, args); });
}

} // namespace

class TestScreenWaitsX11 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<platform::PlatformServices> m_platform;

    uint32_t pixel(QPoint p) { return m_platform->screenCapture->pixel(p.x(), p.y()).value_or(0); }

    /// Waits (running the event loop, so that windows closed earlier are gone from the server) until `area`
    /// looks the same twice 300 ms apart. Without a compositor a window that closes leaves its pixels until
    /// the window below repaints; a wait for a screen change must not start before that.
    bool settle(const QRect& area)
    {
        QImage last = m_platform->screenCapture->capture(area);
        for (int tries = 0; tries < 30; ++tries) {
            QTest::qWait(300);
            QImage now = m_platform->screenCapture->capture(area);
            if (now == last)
                return true;
            last = std::move(now);
        }
        return false;
    }

    /// True when `shot` is blue inside `flip` and one other colour everywhere else.
    static bool showsFlipWindow(const QImage& shot, const QRect& flip)
    {
        if (shot.isNull())
            return false;
        const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
        if (background == 0xFF2040E0u)
            return false;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != (flip.contains(x, y) ? 0xFF2040E0u : background))
                    return false;
        return true;
    }

    /// Plays one wait executor (on a fresh player unless one is given) and returns its result; `index`
    /// becomes the next row.
    template <typename Executor>
    TWaitCheckResult playWait(TMacroAction* wait, int& index, Executor executor, Player* on = nullptr)
    {
        ConsoleHost host([](const QString&) {});
        std::optional<Player> fresh;
        Player& player = on != nullptr ? *on : fresh.emplace(*m_platform, host);
        player.SetPlaying(true);
        index = 0;
        const TWaitCheckResult result = (player.*executor)(wait, index);
        player.SetPlaying(false);
        return result;
    }

private slots:
    void initTestCase()
    {
        m_platform = platform::createPlatform();
        QCOMPARE(m_platform->backendName, QStringLiteral("x11"));
    }

    // A bare X server has one display of scale 1.
    void screenScaleIsOne()
    {
        QCOMPARE(ScreenScale(*m_platform->displays), 1.0);
        QCOMPARE(ScreenScale(*m_platform->displays, QPoint(10, 10)), 1.0);
    }

    void pixelMarkerLeavesThePixelToTheScreen()
    {
        TestApp app({u"--frame"_qs, u"200,150,300,200"_qs, u"--colour"_qs, u"0,0,300,200,#3366cc"_qs});
        const QPoint point = windowPos(app) + QPoint(150, 100);
        QTRY_COMPARE_WITH_TIMEOUT(pixel(point), 0xFF3366CCu, 60000);
        const QRect around(point - QPoint(15, 15), QSize(31, 31));
        const QImage before = m_platform->screenCapture->capture(around);

        TScreenOverlays overlays(*m_platform->displays, *m_platform->clock);
        overlays.ShowPixelMarker(0, point, 0xFF3366CCu, true, kStaySelected);
        TAnimPixelForm* marker = overlays.PixelMarker();
        QVERIFY(QTest::qWaitForWindowExposed(marker));
        QTRY_COMPARE_WITH_TIMEOUT(pixel(point - QPoint(3, 0)), 0xFFFF0000u, 60000); // the marker's square is on screen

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
        // The button is on screen: neither the bare root nor the previous case's window, and done painting.
        QTRY_VERIFY_WITH_TIMEOUT(pixel(at) != 0xFF000000u && pixel(at) != 0xFF3366CCu, 60000);
        QVERIFY(settle(QRect(at - QPoint(5, 5), QSize(11, 11))));
        const uint32_t bare = pixel(at);
        TScreenOverlays overlays(*m_platform->displays, *m_platform->clock);
        overlays.ShowRegionFlash(QRect(button, QSize(200, 100)), false, 0xFF87CEEBu, {});
        overlays.ShowPixelMarker(0, at + QPoint(3, 0), 0, true, kStaySelected); // its square lies on `at`
        QVERIFY(QTest::qWaitForWindowExposed(overlays.RegionFlash()));
        QVERIFY(QTest::qWaitForWindowExposed(overlays.PixelMarker()));
        // The click goes to a point the overlays draw on: the marker's red or the flash's tint, whichever of
        // the two the server stacks on top (a loaded machine may take a while to show them).
        QTRY_VERIFY_WITH_TIMEOUT(pixel(at) != bare, 60000);
        QVERIFY(settle(QRect(at - QPoint(5, 5), QSize(11, 11)))); // both mapped and raised by now
        const uint32_t covered = pixel(at);

        QVERIFY(test::xdotool({u"mousemove"_qs, QString::number(at.x()), QString::number(at.y()), u"click"_qs, u"1"_qs}));
        const QJsonObject clicked = app.waitFor(u"clicked"_qs);
        QCOMPARE(clicked[u"widget"].toString(), u"go"_qs);
        // Leave no overlay on screen for the next case.
        overlays.FreeAll();
        QTRY_VERIFY_WITH_TIMEOUT(pixel(at) != covered && pixel(at) != 0xFFFF0000u, 60000);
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
        QTRY_COMPARE_WITH_TIMEOUT(pixel(at), 0xFF2040E0u, 60000);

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
        // The wait can end before qv-testapp's line about the flip has been read.
        QCOMPARE(flips ? app.waitFor(u"flipped"_qs).isEmpty() : app.named(u"flipped"_qs).isEmpty(), !flips);
        QVERIFY(!overlays.PixelMarker()->isVisible());
    }

    void screenChangeMovesAndClicksAtTheFirstChangedPixel()
    {
        TestApp app({u"--frame"_qs, u"200,150,300,200"_qs, u"--flip"_qs, u"40,30,100,80,#2040e0,#e04020"_qs});
        const QPoint window = windowPos(app);
        const QPoint corner = window + QPoint(40, 30); // the first changed pixel, row by row from the top
        const QRect area(window, QSize(300, 200));
        // The earlier cases' windows stood here too: wait until the whole window shows this one's picture
        // (the flip area blue, the rest one other colour), then until nothing changes any more.
        QTRY_VERIFY_WITH_TIMEOUT(showsFlipWindow(m_platform->screenCapture->capture(area), QRect(40, 30, 100, 80)),
                                 60000);
        QVERIFY(test::xdotool({u"mousemove"_qs, u"5"_qs, u"5"_qs}));
        QVERIFY(settle(area));
        app.send("flip 1500"); // while the wait runs

        TMacroFile doc;
        TMacroAction* wait = waitMacro(doc, ak::WaitScreenChange, 20);
        wait->SetExtraData(int32_t(TFindPictureSource::ScreenRect));
        // The watched area is the flip area: a late repaint of the rest of the window (its activation, say)
        // must not count as the change. The area's first changed pixel is then the corner.
        wait->SetParam1(corner.x());
        wait->SetParam2(corner.y());
        wait->SetParam3(100);
        wait->SetParam4(80);
        wait->SetCount(MakeLong(1, uint16_t((0 << 8) | 1))); // move there, then one click of button 0
        int index = 0;
        QCOMPARE(playWait(wait, index, &Player::WaitForScreenChange), TWaitCheckResult::wcrOK);
        QCOMPARE(index, 1);
        QVERIFY(!app.waitFor(u"flipped"_qs).isEmpty());
        QCOMPARE(m_platform->inputSynth->pointerPos().toPoint(), corner);
        const QJsonObject press = app.waitFor(u"press"_qs);
        QCOMPARE(QPoint(press[u"gx"].toInt(), press[u"gy"].toInt()), corner);
    }

    void inputWait_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("user"); // what xdotool does while the wait runs
        QTest::addColumn<bool>("ends");
        const int hotKey = ak::WaitHotkey; // awaits Control+F5
        const int text = ak::WaitTextInput; // awaits "ok"
        QTest::newRow("Control+F5") << hotKey << QStringList{u"key"_qs, u"ctrl+F5"_qs} << true;
        QTest::newRow("F5 alone") << hotKey << QStringList{u"key"_qs, u"F5"_qs} << false;
        QTest::newRow("Control+F6") << hotKey << QStringList{u"key"_qs, u"ctrl+F6"_qs} << false;
        QTest::newRow("look ends a wait for ok") << text << QStringList{u"type"_qs, u"look"_qs} << true;
        QTest::newRow("OK does not") << text << QStringList{u"type"_qs, u"OK"_qs} << false;
    }
    void inputWait()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, user);
        QFETCH(bool, ends);
        TMacroFile doc;
        TMacroAction* wait = waitMacro(doc, kind, ends ? 20 : 1);
        if (kind == ak::WaitHotkey)
            wait->SetParam1(MakeShortcut(96, LxbShift::Control));
        else
            wait->SetFieldValueText(Field::Text, u"ok"_qs);
        xdotoolLater(500, user);
        int index = 0;
        QCOMPARE(playWait(wait, index, &Player::WaitForInputOrTime),
                 ends ? TWaitCheckResult::wcrOK : TWaitCheckResult::wcrTimeout);
        QCOMPARE(index, ends ? 1 : 2);
    }

    void hotKeyHeldPastTheWaitIsNotHeldForTheNext()
    {
        ConsoleHost host([](const QString&) {});
        Player player(*m_platform, host);
        TMacroFile doc;
        TMacroAction* first = waitMacro(doc, ak::WaitHotkey, 20);
        TMacroAction* second = waitMacro(doc, ak::WaitHotkey, 1);
        first->SetParam1(MakeShortcut(96, LxbShift::Control));
        second->SetParam1(MakeShortcut(96, LxbShift::Control));
        player.SetPlaying(true);
        xdotoolLater(500, {u"keydown"_qs, u"ctrl"_qs, u"keydown"_qs, u"F5"_qs});
        int index = 0;
        QCOMPARE(player.WaitForInputOrTime(first, index), TWaitCheckResult::wcrOK);
        // The user lets go only after the wait has ended; the next wait of the playback then sees F5 alone.
        QVERIFY(test::xdotool({u"keyup"_qs, u"F5"_qs, u"keyup"_qs, u"ctrl"_qs}));
        xdotoolLater(500, {u"key"_qs, u"F5"_qs});
        index = 3;
        QCOMPARE(player.WaitForInputOrTime(second, index), TWaitCheckResult::wcrTimeout);
        player.SetPlaying(false);
    }

    void fileWaitEndsOnAWrite()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"watched.txt"_qs);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("a");
        out.flush();
        TMacroFile doc;
        TMacroAction* wait = waitMacro(doc, ak::WaitFileChange, 20);
        wait->SetFieldValueText(Field::AppOrFile, file);
        wait->SetParam1(int32_t(TFileChange::Size));
        QTimer::singleShot(500, [&out] {
            out.write("bc");
            out.flush();
        });
        int index = 0;
        QCOMPARE(playWait(wait, index, &Player::WaitForInputOrTime), TWaitCheckResult::wcrOK);
        QCOMPARE(index, 1);
    }
};

QTEST_MAIN(TestScreenWaitsX11)
#include "TestScreenWaitsX11.moc"
