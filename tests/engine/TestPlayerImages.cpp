// SPDX-License-Identifier: GPL-3.0-or-later
// The picture-search and picture-capture executors on the fake desktop: an icon drawn at a random place is
// found in every search area and clicked, the own-window rule, time-outs, the editors' no-wait form and
// display scale.
#include "engine/input/IO.h"
#include "engine/search/CornerFeatures.h"
#include "model/VariableStore.h"
#include "tests/engine/PlayerFixture.h"
#include "tests/engine/SearchPictures.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

using namespace qv;
using platform::FakeWindow;

namespace {

// addEditorWindow registers this as the current process id, so a window or front program carrying
// it counts as the program's own, while the editor window with pid 30 counts as foreign.
constexpr int64_t kOwnPid = 4242;
// An even size keeps the halves exact: the centre lies 12 px from the corner, and on a 2x display
// the icon measures 12 points.
constexpr int kIcon = 24;
// The origin is not (0, 0), so mixing up window-relative and screen coordinates shifts a result by
// (50, 40) and fails the comparison.
const QRect kWindowBounds(50, 40, 800, 600);

/// A picture-search action (kind 17) with the icon as its needle.
TMacroAction* addSearch(test::PlayerFixture& f, const QImage& needle, TFindPictureSource area, int algorithm,
                        int tolerance, int point, int clicks, int timeoutChoice = 1)
{
    return f.add(ak::SearchImage, [&](TMacroAction& a) {
        a.SetImageData(needle);
        // Area and tolerance share one stored value as two 16-bit parts; the click point with the
        // click count, and the time-out with its choice, are packed the same way below.
        a.SetExtraData(MakeLong(uint16_t(area), uint16_t(tolerance)));
        a.SetParam6(algorithm);
        a.SetCount(MakeLong(uint16_t(point), uint16_t(clicks)));
        // The time-out is 2 seconds, which timeouts() checks as at least 2000 ms on the fake
        // clock. The second part chooses what happens when it runs out: 1 next, 2 restart, 3 stop,
        // 4 jump to the time-out label.
        a.SetDelay(MakeLong(2, uint16_t(timeoutChoice)));
    });
}

} // namespace

// Apart from the path test, the cases call the executors directly instead of playing a macro. The
// index n goes in as the action's own position and comes out as the next one to play, with -1
// meaning that none follows, so result and index have to be read together.
class TestPlayerImages : public QObject
{
    Q_OBJECT

    /// The front window of another program (pid 30) at kWindowBounds, showing `content` (in display pixels).
    static void addEditorWindow(test::PlayerFixture& f, const QImage& content)
    {
        FakeWindow w;
        w.entry.pid = 30;
        w.entry.owner = QStringLiteral("Editor");
        w.entry.title = QStringLiteral("notes");
        w.entry.bounds = kWindowBounds;
        w.content = content;
        f.fake->desktop.addWindow(w);
        // Without a current pid different from 30 the own-window rule could not tell the editor
        // from the program itself.
        f.fake->fakeWindows().setCurrentPid(kOwnPid);
    }
    /// A desktop whose front window shows a window picture with the icon at a random place; returns the icon's
    /// top-left corner in points.
    static QPoint drawDesktop(test::PlayerFixture& f, const QImage& icon, quint32 seed = 7)
    {
        QRandomGenerator rng(seed);
        // The horizontal offset is 400 + 0..375 and the vertical one 0..575, so the 24 px icon
        // fits whole into the right half of the 800x600 window. The fixed seed keeps the place
        // repeatable.
        const QPoint at(int(rng.bounded(kWindowBounds.width() / 2 - kIcon)) + kWindowBounds.width() / 2,
                        int(rng.bounded(kWindowBounds.height() - kIcon)));
        QImage content = test::renderUiPicture(kWindowBounds.width(), kWindowBounds.height());
        // The temporary painter is destroyed at the end of this statement, so painting has
        // finished before the image is handed to the window.
        QPainter(&content).drawImage(at, icon);
        addEditorWindow(f, content);
        // Turns the window-relative place into screen points: an icon at (500, 100) in the window
        // is returned as (550, 140).
        return kWindowBounds.topLeft() + at;
    }
    // Equal seeds give equal pictures, so a second icon() call matches the one drawn on the
    // desktop. Tests that need a miss ask for icon(99) instead.
    static QImage icon(quint32 seed = 3)
    {
        QRandomGenerator rng(seed);
        return test::randomPicture(rng, kIcon, kIcon, 4096, 0);
    }

private slots:
    void findsAndClicks_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<int>("point");
        // The expected click position, counted from the icon's top-left corner. For right and
        // bottom corners it is 24, one past the last icon pixel at 23.
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("windowMoved");
        const QPoint still(0, 0);
        QTest::newRow("desktop, pixels, centre") << 1 << 1 << 1 << QPoint(kIcon / 2, kIcon / 2) << still;
        QTest::newRow("front window, automatic, top-left") << 0 << 0 << 2 << QPoint(0, 0) << still;
        QTest::newRow("window rectangle, features, bottom-right") << 2 << 2 << 5 << QPoint(kIcon, kIcon) << still;
        QTest::newRow("screen rectangle, pixels, top-right") << 3 << 1 << 3 << QPoint(kIcon, 0) << still;
        QTest::newRow("desktop, pixels, bottom-left") << 1 << 1 << 4 << QPoint(0, kIcon) << still;
        // The window of the last window action moved: the click still lands on the picture found.
        QTest::newRow("after a window moved") << 1 << 1 << 1 << QPoint(kIcon / 2, kIcon / 2) << QPoint(320, 200);
    }
    void findsAndClicks()
    {
        QFETCH(int, area);
        QFETCH(int, algorithm);
        QFETCH(int, point);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, windowMoved);
        test::PlayerFixture f;
        f.player.MousePosWndOffset = windowMoved;
        const QImage needle = icon();
        const QPoint at = drawDesktop(f, needle);
        TMacroAction* act = addSearch(f, needle, TFindPictureSource(area), algorithm, algorithm == 2 ? 50 : 0,
                                      point, 1);
        // Areas 2 and 3 search a rectangle round the icon (relative to the window for area 2).
        const QRect around(at - QPoint(60, 50), QSize(200, 150));
        // Area 2 stores its rectangle relative to the window: a left edge of 490 on the screen
        // becomes 440. The icon starts 60 px right of and 50 px below the rectangle's corner, so a
        // match has to be converted back before it is clicked.
        const QRect rect = area == 2 ? around.translated(-kWindowBounds.topLeft()) : around;
        act->SetParam1(rect.x());
        act->SetParam2(rect.y());
        act->SetParam3(rect.width());
        act->SetParam4(rect.height());
        act->SetTargetLabel(QStringLiteral("$END"));
        // The fixture's play() is bypassed here, so the playing state has to be set by hand before
        // a search that may wait and click.
        f.player.SetPlaying(true);
        int n = 0;
        QCOMPARE(f.player.ExecuteFindImage(act, n, false, false, {}), TWaitCheckResult::wcrOK);
        const QPoint target = at + offset;
        QCOMPARE(f.player.LastFoundPos, target);
        // The target label $END gives the index one past the last action.
        QCOMPARE(n, f.count());
        const QString pos = QStringLiteral("%1,%2").arg(target.x()).arg(target.y());
        // Pointer moves are filtered out; what remains is one press and one release, both at the
        // found point and without the window offset.
        QCOMPARE(f.synthesised().filter(QRegularExpression(QStringLiteral("^(down|up)"))),
                 QStringList({u"down0 "_qs + pos, u"up0 "_qs + pos}));
    }

    void toleranceAndAlgorithm_data()
    {
        QTest::addColumn<int>("algorithm");
        // The stored tolerance and the global default get opposite values, so each outcome shows
        // which one was used. Automatic with 10 stored and a default of 0 misses, so it follows
        // the default; pixels with 0 stored and a default of 10 misses, so it follows the stored
        // value.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("byDefault");
        QTest::addColumn<bool>("found");
        // The needle differs from the screen in one pixel: found only with a tolerance. A needle without
        // corners makes the automatic choice take the pixel comparison with the default tolerance (the
        // feature search could not find it at all).
        QTest::newRow("automatic, default 0") << 0 << 10 << 0 << false;
        QTest::newRow("automatic, default 10") << 0 << 0 << 10 << true;
        QTest::newRow("pixels, stored 0") << 1 << 0 << 10 << false;
        QTest::newRow("pixels, stored 10") << 1 << 10 << 0 << true;
        QTest::newRow("features cannot find a flat needle") << 2 << 50 << 10 << false;
    }
    void toleranceAndAlgorithm()
    {
        QFETCH(int, algorithm);
        QFETCH(int, stored);
        QFETCH(int, byDefault);
        QFETCH(bool, found);
        QImage flat(kIcon, kIcon, QImage::Format_ARGB32);
        flat.fill(qRgb(200, 30, 30));
        QPainter(&flat).fillRect(0, kIcon / 2, kIcon, kIcon / 2, QColor(30, 30, 200));
        // Two plain halves meet in one straight edge and offer hardly any corners. The rows for
        // the automatic choice and the feature search rest on this, so it is checked first.
        QVERIFY(FindCornerPoints(flat, 50).size() <= 3);
        test::PlayerFixture f;
        const QPoint at = drawDesktop(f, flat);
        // The desktop already shows the unchanged picture. Writing a pixel detaches this copy, so
        // the difference exists in the needle alone.
        QImage needle = flat;
        needle.setPixel(5, 20, qRgb(120, 90, 10)); // behind the distinctive pixel (12, 23)
        TMacroAction* act = addSearch(f, needle, TFindPictureSource::Desktop, algorithm, stored, 2, 0);
        const int32_t previous = std::exchange(DefImgSearchTolerance, byDefault);
        int n = 0;
        QRect rect;
        f.player.ExecuteFindImage(act, n, false, true, [&](bool, const QRect& r) { rect = r; });
        // The default is a global, and a failing QCOMPARE returns at once. Restoring it before the
        // comparison keeps a failure here from changing the tolerance for later tests.
        DefImgSearchTolerance = previous;
        // A miss leaves a null rectangle, whose corner is (0, 0). A real match cannot be confused
        // with it, since the icon's x is at least 450 on the screen.
        QCOMPARE(rect.topLeft(), found ? at : QPoint());
    }

    void ownWindowMatchIsPassedOver()
    {
        test::PlayerFixture f;
        const QImage needle = icon();
        const QPoint at = drawDesktop(f, needle);
        // The program's own visible window shows the same picture above and left of the real one.
        QImage own(200, 100, QImage::Format_ARGB32);
        own.fill(Qt::white);
        QPainter(&own).drawImage(10, 10, needle);
        FakeWindow w;
        w.entry.pid = kOwnPid;
        w.entry.owner = QStringLiteral("Quorvel");
        w.entry.title = QStringLiteral("Quorvel");
        // The copy appears at (900 + 10, 5 + 10) = (910, 15), higher than the editor window's top
        // at 40. This window begins right of the editor's last column at 849, so it covers no part
        // of the real icon.
        w.entry.bounds = QRect(900, 5, 200, 100);
        w.content = own;
        f.fake->desktop.addWindow(w);
        // Keeps the editor as the front program although the own window was added after it.
        f.fake->fakeWindows().setFrontmostPid(30);
        TMacroAction* act = addSearch(f, needle, TFindPictureSource::Desktop, 1, 0, 0, 0);
        int n = 0;
        QRect found;
        f.player.ExecuteFindImage(act, n, false, true, [&](bool, const QRect& r) { found = r; });
        QCOMPARE(found.topLeft(), at);
        // Hidden main window: the first match counts.
        f.host.SetMainWindowVisible(false);
        // The own window is still on the fake desktop with the same picture; just the host's
        // visibility flag changed, and that alone lifts the rule.
        f.player.ExecuteFindImage(act, n, false, true, [&](bool, const QRect& r) { found = r; });
        QCOMPARE(found.topLeft(), QPoint(910, 15));
    }

    void timeouts_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("index");
        QTest::newRow("next") << 1 << int(TWaitCheckResult::wcrOK) << 1;
        QTest::newRow("restart") << 2 << int(TWaitCheckResult::wcrRestart) << 0;
        QTest::newRow("stop") << 3 << int(TWaitCheckResult::wcrTimeout) << -1;
        // The jump still reports wcrTimeout, as the stop choice does; the index, 2 against -1,
        // tells them apart.
        QTest::newRow("label") << 4 << int(TWaitCheckResult::wcrTimeout) << 2;
        QTest::newRow("unknown") << 7 << int(TWaitCheckResult::wcrWndError) << 0;
    }
    void timeouts()
    {
        QFETCH(int, choice);
        QFETCH(int, result);
        QFETCH(int, index);
        test::PlayerFixture f;
        drawDesktop(f, icon());
        // The needle is a different picture from the one drawn, so the search runs into its
        // time-out.
        TMacroAction* act = addSearch(f, icon(99), TFindPictureSource::Desktop, 1, 0, 1, 1, choice);
        act->SetTimeoutLabel(QStringLiteral("there"));
        f.add(ak::Wait);
        // The search is action 0, the plain wait 1 and this label 2, which gives each choice its
        // own index except restart and unknown, where n reads 0 and the result differs.
        f.addLabelled(ak::Wait, QStringLiteral("there"));
        f.player.SetWaitStepFloor(500);
        f.player.SetPlaying(true);
        const int64_t start = f.now();
        int n = 0;
        QCOMPARE(int(f.player.ExecuteFindImage(act, n, false, false, {})), result);
        QCOMPARE(n, index);
        // A lower bound, because the wait advances in steps and may end past the 2000 ms.
        QVERIFY(f.now() - start >= 2000);
        QVERIFY(f.synthesised().isEmpty());
    }

    void pausedOrStoppedDuringTheWait_data()
    {
        QTest::addColumn<bool>("pause");
        QTest::addColumn<int>("result");
        // A pause returns wcrOK just as a match does, but n stays on the search, so resuming plays
        // that action again.
        QTest::newRow("pause: nothing to report, searched again on resume") << true << int(TWaitCheckResult::wcrOK);
        QTest::newRow("stop") << false << int(TWaitCheckResult::wcrWndError);
    }
    void pausedOrStoppedDuringTheWait()
    {
        QFETCH(bool, pause);
        QFETCH(int, result);
        test::PlayerFixture f;
        drawDesktop(f, icon());
        // With time-out choice 3 an expired wait would give wcrTimeout and -1, so neither expected
        // result can come from the time-out.
        TMacroAction* act = addSearch(f, icon(99), TFindPictureSource::Desktop, 1, 0, 1, 1, 3);
        f.player.SetWaitStepFloor(500);
        f.player.SetPlaying(true);
        if (pause)
            f.pauseAfter(500);
        else
            f.stopAfter(500);
        int n = 0;
        QCOMPARE(int(f.player.ExecuteFindImage(act, n, false, false, {})), result);
        QCOMPARE(n, 0);
    }

    void noWaitMissCallsBackOnce()
    {
        test::PlayerFixture f;
        drawDesktop(f, icon());
        // The time-out choice is 1, which in the waiting form gives wcrOK and index 1. The no-wait
        // form disregards it and reports wcrTimeout with -1.
        TMacroAction* act = addSearch(f, icon(99), TFindPictureSource::Desktop, 1, 0, 1, 1);
        int calls = 0;
        bool found = true;
        int n = 0;
        const int64_t start = f.now();
        QCOMPARE(f.player.ExecuteFindImage(act, n, false, true, [&](bool ok, const QRect& r) {
            ++calls;
            found = ok;
            QVERIFY(r.isNull());
        }), TWaitCheckResult::wcrTimeout);
        QCOMPARE(n, -1);
        QCOMPARE(calls, 1);
        QVERIFY(!found);
        // The fake clock has not moved, so the miss was reported without any waiting.
        QCOMPARE(f.now(), start);
    }

    void pointZeroStoresWithoutMoving()
    {
        test::PlayerFixture f;
        const QPoint at = drawDesktop(f, icon());
        // Point 0 with one click requested: the match is stored as its top-left corner, the target
        // label is followed, and no input is sent.
        TMacroAction* act = addSearch(f, icon(), TFindPictureSource::Desktop, 1, 0, 0, 1);
        f.add(ak::Wait);
        f.addLabelled(ak::Wait, QStringLiteral("found"));
        act->SetTargetLabel(QStringLiteral("found"));
        f.player.SetPlaying(true);
        int n = 0;
        QCOMPARE(f.player.ExecuteFindImage(act, n, false, false, {}), TWaitCheckResult::wcrOK);
        QCOMPARE(f.player.LastFoundPos, at);
        QCOMPARE(n, 2);
        QVERIFY(f.synthesised().isEmpty());
    }

    void slidingTargetIsClickedWhereItComesToRest_data()
    {
        QTest::addColumn<int>("slidingTurns"); // message turns during which the window slides down 3 px a turn
        QTest::addColumn<bool>("clicked");
        QTest::newRow("comes to rest") << 40 << true;
        // The window stops earlier than this number suggests: its bottom edge starts at 639 and
        // passes 2000 after 454 moves of 3 px.
        QTest::newRow("still sliding when the wait ends") << 1000000 << false;
    }
    void slidingTargetIsClickedWhereItComesToRest()
    {
        // A page that scrolls smoothly after a wheel turn: the picture is found while it still moves.
        QFETCH(int, slidingTurns);
        QFETCH(bool, clicked);
        test::PlayerFixture f;
        const QImage needle = icon();
        const QPoint at = drawDesktop(f, needle);
        // Read straight after drawDesktop, while the editor window is the last entry in the list.
        const int64_t wid = f.fake->desktop.windows().back().entry.wid;
        TMacroAction* act = addSearch(f, needle, TFindPictureSource::Desktop, 1, 0, 1, 1, 3);
        int turns = 0;
        QRect bounds = kWindowBounds;
        // The hook moves the window between looks at the screen, so a position found in one turn
        // can be out of date in the next.
        f.fake->fakeRunLoop().setOnTurn([&] {
            if (++turns > slidingTurns || bounds.bottom() > 2000)
                return;
            bounds.translate(0, 3);
            f.fake->desktop.setBounds(wid, bounds);
        });
        f.player.SetPlaying(true);
        int n = 0;
        const TWaitCheckResult result = f.player.ExecuteFindImage(act, n, false, false, {});
        // The hook refers to local variables that are destroyed before the fixture, so it is
        // removed as soon as the search returns and ahead of the comparisons that may leave the
        // test early.
        f.fake->fakeRunLoop().setOnTurn({});
        const QStringList clicks = f.synthesised().filter(QRegularExpression(QStringLiteral("^(down|up)")));
        if (!clicked) {
            QCOMPARE(result, TWaitCheckResult::wcrTimeout); // the time-out choice "stop"
            QCOMPARE(n, -1);
            QCOMPARE(clicks, QStringList());
            return;
        }
        QCOMPARE(result, TWaitCheckResult::wcrOK);
        // After 40 turns the icon lies 120 px lower: from (550, 140) the click belongs at (562,
        // 272). Clicking where it was first seen would give a smaller y.
        const QPoint target = at + QPoint(0, 3 * slidingTurns) + QPoint(kIcon / 2, kIcon / 2);
        QCOMPARE(f.player.LastFoundPos, target);
        const QString pos = QStringLiteral("%1,%2").arg(target.x()).arg(target.y());
        QCOMPARE(clicks, QStringList({u"down0 "_qs + pos, u"up0 "_qs + pos}));
    }

    void pathToAFoundPointStartsAtThePointer()
    {
        // A window action left an offset of (100, 0): the path still starts at the pointer and ends at the
        // target shifted by the offset.
        test::PlayerFixture f;
        f.doc.SetPathMode(kPathModeLinear);
        f.fake->fakeSynth().setPointerPos(QPointF(10, 10));
        f.player.MousePosWndOffset = QPoint(100, 0);
        f.player.SetPlaying(true);
        f.player.MoveMouseAlongPath(200, 10, 100, &f.doc);
        const QStringList moves = f.synthesised();
        // Guards first() and last() below, which must not be called on an empty list.
        QVERIFY(moves.size() >= 2);
        // If the offset were applied to the start as well, this would read 110,10.
        QCOMPARE(moves.first(), QStringLiteral("move 10,10"));
        QCOMPARE(moves.last(), QStringLiteral("move 300,10"));
    }

    void doubleScale()
    {
        // A picture at capture pixel (200, 100) of a window at (50, 40) on a 2x display lies at (150, 90).
        test::PlayerFixture f;
        f.fake->fakeDisplays().setDisplays({platform::FakeDisplays::makeDisplay(QRect(0, 0, 1280, 1024), 2.0)});
        // The content is in capture pixels, 1600x1200 for a window of 800x600 points.
        QImage content = test::renderUiPicture(kWindowBounds.width() * 2, kWindowBounds.height() * 2);
        const QImage needle = icon();
        QPainter(&content).drawImage(200, 100, needle);
        addEditorWindow(f, content);
        TMacroAction* act = addSearch(f, needle, TFindPictureSource::FrontWindow, 1, 0, 1, 0);
        int n = 0;
        QRect found;
        f.player.ExecuteFindImage(act, n, false, true, [&](bool, const QRect& r) { found = r; });
        // The position is 50 + 200 / 2 and 40 + 100 / 2, and the size is halved as well: 24 pixels
        // are 12 points.
        QCOMPARE(found, QRect(150, 90, kIcon / 2, kIcon / 2));
    }

    void ownWindowInFront()
    {
        test::PlayerFixture f;
        drawDesktop(f, icon());
        // Has to follow drawDesktop, which makes kOwnPid the current process; with both ids equal,
        // the front window is the program's own.
        f.fake->fakeWindows().setFrontmostPid(kOwnPid);
        TMacroAction* search = addSearch(f, icon(), TFindPictureSource::FrontWindow, 1, 0, 1, 1);
        TMacroAction* get = f.add(ak::GetImage, [](TMacroAction& a) { a.SetExtraData(2); });
        int n = 0;
        QCOMPARE(f.player.ExecuteFindImage(search, n, false, false, {}), TWaitCheckResult::wcrOwnWindow);
        n = 1;
        QCOMPARE(f.player.ExecuteGetImage(get, n), TWaitCheckResult::wcrOwnWindow);
        // Refusing the own window still moves the capture on from action 1 to 2.
        QCOMPARE(n, 2);
    }

    void missingNeedle()
    {
        test::PlayerFixture f;
        drawDesktop(f, icon());
        TMacroAction* act = addSearch(f, QImage(), TFindPictureSource::Desktop, 1, 0, 1, 1);
        int n = 0;
        int calls = 0;
        QCOMPARE(f.player.ExecuteFindImage(act, n, false, true, [&](bool, const QRect&) { ++calls; }),
                 TWaitCheckResult::wcrWndError);
        // A missing needle is an error and not a miss: even in the no-wait form the callback stays
        // silent, whereas a miss calls it once with false.
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(TestPlayerImages)
#include "TestPlayerImages.moc"
