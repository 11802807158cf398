// SPDX-License-Identifier: GPL-3.0-or-later
// The window action on the fake desktop (waiting, raising, fitting, the offset later pointer actions add,
// success and time-out targets, check mode) and the display check of a loaded file.
#include "model/MacroFileFormat.h"
#include "model/Translate.h"
#include "tests/engine/PlayerFixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace qv;
using platform::FakeDisplays;
using qv::test::PlayerFixture;

namespace {

// The expected call texts, such as "raise 30 Editor notes.txt - Editor", contain this number
// literally, so both have to change together.
constexpr int64_t kEditorPid = 30;

/// Adds the editor's window "notes.txt - Editor" at `bounds`.
void addEditor(PlayerFixture& f, const QRect& bounds)
{
    // Owner and title have to fit the pattern that addWindowAction() below looks for, and they
    // also appear word for word in the expected calls.
    platform::FakeWindow w;
    w.entry.pid = kEditorPid;
    w.entry.owner = u"Editor"_qs;
    w.entry.title = u"notes.txt - Editor"_qs;
    w.entry.bounds = bounds;
    f.fake->desktop.addWindow(w);
}

/// A window action for the editor recorded at `rect`, waiting `timeoutS` seconds with time-out `choice`.
TMacroAction* addWindowAction(PlayerFixture& f, const QRect& rect, int timeoutS = 5, int choice = 1)
{
    // The text holds the application and a title pattern, each followed by "|"; "notes*" fits any
    // title that begins with notes. The default choice 1 goes on with the next action after a
    // time-out.
    return f.addWindowAction(u"Editor|notes*|"_qs, rect, timeoutS, choice);
}

// Params 3 and 4 are the recorded point, to which playback adds the offset a window action left
// behind.
TMacroAction* addClick(PlayerFixture& f, int x, int y)
{
    return f.add(ak::MouseClick, [x, y](TMacroAction& a) {
        a.SetParam3(x);
        a.SetParam4(y);
    });
}

/// The button presses that were synthesised.
QStringList downs(const PlayerFixture& f)
{
    // The pattern is anchored, so moves and releases in the log are not counted.
    return f.synthesised().filter(QRegularExpression(u"^down"_qs));
}

} // namespace

// Each test builds its own fixture, so desktop, clock and logs start fresh for each row. The usual
// course is to place the editor, add a window action and clicks, play, and then read the fake's
// window calls and synthesised presses. Times come from the fake clock, which is why waits can be
// checked to within a few milliseconds.
class TestPlayerWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Each interface text becomes "text" and its id, so displayCheck() can tell which messages
        // were put together without depending on their wording.
        SetUiTextProvider([](int id) { return QStringLiteral("text%1").arg(id); });
    }
    // The provider is global, so it is taken out again once the tests are done.
    void cleanupTestCase() { SetUiTextProvider({}); }

    // `window` is where the editor stands and `recorded` where the action expects it. Without
    // fixing, the difference is added to later clicks; with fixing, the window is moved or resized
    // and only what could not be corrected stays as an offset.
    void offsetShiftsLaterClicks_data()
    {
        QTest::addColumn<bool>("fix");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("recorded");
        QTest::addColumn<int>("keep"); // low half of fExtraData
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("bounds"); // the fitting call, empty when none
        // The window stands at x = 110 but was recorded at 10, so the click recorded at x = 10
        // lands at 10 + 100 = 110.
        QTest::newRow("100 right, not fixed") << false << QRect(110, 50, 400, 300) << QRect(10, 50, 400, 300) << 0
                                              << u"down0 110,10"_qs << QString();
        QTest::newRow("fixed: moved back, no offset")
            << true << QRect(110, 50, 400, 300) << QRect(10, 50, 400, 300) << 0 << u"down0 10,10"_qs
            << u"bounds 30 Editor notes.txt - Editor 10,50,400,300"_qs;
        // 0x0001 keeps the position: the window stays at 110,50 and gets only the recorded size of
        // 500 by 300. No offset is added, although the window is 100 to the right of its recorded
        // place.
        QTest::newRow("fixed but keep position: only sized")
            << true << QRect(110, 50, 400, 300) << QRect(10, 50, 500, 300) << 0x0001 << u"down0 10,10"_qs
            << u"bounds 30 Editor notes.txt - Editor 110,50,500,300"_qs;
        // The display is 1280 wide, and 1100 + 400 would pass its right edge, so the window goes
        // to 1280 - 400 = 880. That is 220 left of the recorded place, which puts the click at 10
        // - 220 = -210.
        QTest::newRow("fixed, recorded partly off screen: kept inside, offset left")
            << true << QRect(1000, 50, 400, 300) << QRect(1100, 50, 400, 300) << 0 << u"down0 -210,10"_qs
            << u"bounds 30 Editor notes.txt - Editor 880,50,400,300"_qs;
        // 0x0101 keeps position and size. The recorded size differs on purpose: a fitting call, if
        // one were made, would show up in the log.
        QTest::newRow("fixed, keep position and size: nothing to fit")
            << true << QRect(110, 50, 400, 300) << QRect(10, 50, 500, 200) << 0x0101 << u"down0 10,10"_qs
            << QString();
    }
    void offsetShiftsLaterClicks()
    {
        QFETCH(bool, fix);
        QFETCH(QRect, window);
        QFETCH(QRect, recorded);
        QFETCH(int, keep);
        QFETCH(QString, click);
        QFETCH(QString, bounds);
        PlayerFixture f;
        f.player.fFixWindowRect = fix;
        addEditor(f, window);
        addWindowAction(f, recorded)->SetExtraData(keep);
        addClick(f, 10, 10);
        const int64_t start = f.now();
        f.play();
        QCOMPARE(downs(f), QStringList{click});
        QStringList fitted;
        for (const QString& call : f.fake->fakeWindows().calls())
            if (call.startsWith(u"bounds"_qs))
                fitted.append(call);
        QCOMPARE(fitted, bounds.isEmpty() ? QStringList() : QStringList{bounds});
        // Raising does not depend on fitting: it is expected in every row, also where the window
        // is not moved.
        QVERIFY(f.fake->fakeWindows().calls().contains(u"raise 30 Editor notes.txt - Editor"_qs));
        // Raised after the 300 ms settle pause, then the click's own 10 ms.
        QCOMPARE(f.fake->fakeSynth().log().back().timeMs - start, qint64(310));
    }

    // The pointer goes back to where it was when playback began, whatever offset a window action left.
    void restoredMousePositionIgnoresTheWindowOffset()
    {
        PlayerFixture f;
        f.player.fRestoreMousePos = true;
        // A point that no click uses, so the last move can only come from restoring the pointer.
        f.fake->fakeSynth().setPointerPos(QPointF(300, 200));
        addEditor(f, QRect(110, 50, 400, 300));
        addWindowAction(f, QRect(10, 50, 400, 300));
        addClick(f, 10, 10);
        f.play();
        QCOMPARE(downs(f), QStringList{u"down0 110,10"_qs});
        // The offset is still set after playback, which gives the next check its meaning: with it
        // added, the pointer would end at 400,200.
        QCOMPARE(f.player.MousePosWndOffset, QPoint(100, 0));
        const QStringList moves = f.synthesised().filter(QRegularExpression(u"^move"_qs));
        QVERIFY(!moves.isEmpty());
        QCOMPARE(moves.back(), u"move 300,200"_qs);
    }

    void recordedSizeTooLargeForEveryDisplayStops()
    {
        PlayerFixture f;
        f.player.fFixWindowRect = true;
        addEditor(f, QRect(0, 0, 400, 300));
        // 4000 pixels are wider than the display, so no position can make the window fit. Playback
        // must end before the click and mark the window action as the one that failed.
        addWindowAction(f, QRect(0, 0, 4000, 300));
        addClick(f, 10, 10);
        f.play();
        QVERIFY(downs(f).isEmpty());
        QVERIFY(!f.player.Playing());
        QCOMPARE(f.player.BubbleAction, f.doc.ActionList()[0]);
    }

    void windowsActionsFilteredOutDoNothing()
    {
        PlayerFixture f;
        addEditor(f, QRect(110, 50, 400, 300));
        TMacroAction* act = addWindowAction(f, QRect(10, 50, 400, 300));
        // Filters window actions out. The action is then executed directly, so its result and the
        // index can be checked without a playback.
        f.doc.SetShowFocus(false);
        // A marker value: had the action run, the offset would now be (100, 0).
        f.player.MousePosWndOffset = QPoint(5, 5);
        int index = 0;
        QCOMPARE(f.player.ExecuteWindowAction(act, index, false, false), TWaitCheckResult::wcrOK);
        // A filtered-out action still moves the index on by one; otherwise playback would stay on
        // it.
        QCOMPARE(index, 1);
        QCOMPARE(f.player.MousePosWndOffset, QPoint(5, 5));
        QVERIFY(f.fake->fakeWindows().calls().isEmpty());
    }

    void waitsForTheWindowThenGoesToTheSuccessTarget()
    {
        PlayerFixture f;
        // With a success target, playback jumps to the label, so the click at 1,1 in between must
        // not appear.
        addWindowAction(f, QRect(10, 50, 400, 300))->SetTargetLabel(u"go"_qs);
        addClick(f, 1, 1);
        f.addLabelled(ak::MouseClick, u"go"_qs, [](TMacroAction& a) {
            a.SetParam3(20);
            a.SetParam4(20);
        });
        // The window shows up after 700 ms of fake time, so the first look fails and the action
        // has to wait.
        f.fake->fakeClock().callAfter(700, [&f] { addEditor(f, QRect(10, 50, 400, 300)); });
        const int64_t start = f.now();
        f.play();
        QCOMPARE(downs(f), QStringList{u"down0 20,20"_qs});
        const int64_t clickAt = f.fake->fakeSynth().log().back().timeMs - start;
        // 700 ms until the window appears, 300 ms settle pause and 10 ms for the click make 1010;
        // the 4 ms on top leave room for the interval between two looks.
        QVERIFY2(clickAt >= 1010 && clickAt <= 1014, qPrintable(QString::number(clickAt)));
    }

    // The window manager brings the raised window's process to the front, and moves a window put back into
    // its recorded rectangle, in its own time; what follows the window action waits for both (the click lands
    // on the window where it is now, not where it was), and for no more than a bound for each when it never
    // comes.
    void nextActionWaitsForTheWindowManager_data()
    {
        // The base is 310 ms: the 300 ms settle pause and the click's 10 ms. Each wait for the
        // window manager adds its lag, or 2000 ms when it gives up. So 500 ms for the front give
        // 810, 500 ms each for front and move give 1310, and two waits given up give 4310.
        QTest::addColumn<bool>("putBack"); // the window stands 100 to the right of its recorded place
        QTest::addColumn<int>("lagMs");
        QTest::addColumn<int>("clickAtMs");
        QTest::newRow("in front at once") << false << 0 << 310;
        QTest::newRow("in front after 500 ms") << false << 500 << 810;
        QTest::newRow("never in front") << false << 60000 << 2310;
        QTest::newRow("in front and moved at once") << true << 0 << 310;
        QTest::newRow("in front and moved after 500 ms each") << true << 500 << 1310;
        QTest::newRow("never in front, never moved") << true << 60000 << 4310;
    }
    void nextActionWaitsForTheWindowManager()
    {
        QFETCH(bool, putBack);
        QFETCH(int, lagMs);
        QFETCH(int, clickAtMs);
        PlayerFixture f;
        f.player.fFixWindowRect = putBack;
        // Without putBack the window already stands at its recorded place, so the click is
        // expected at 20,20 in every row and only its time differs.
        addEditor(f, QRect(putBack ? 110 : 10, 50, 400, 300));
        auto& windows = f.fake->fakeWindows();
        // Puts another process in front at the start. If the editor were already there, the wait
        // for the front would end at once and the lag would not be seen.
        windows.setFrontmostPid(windows.currentPid());
        if (lagMs > 0)
            windows.setManagerLag(&f.fake->fakeClock(), lagMs);
        addWindowAction(f, QRect(10, 50, 400, 300));
        addClick(f, 20, 20);
        const int64_t start = f.now();
        f.play();
        QCOMPARE(downs(f), QStringList{u"down0 20,20"_qs});
        const int64_t clickAt = f.fake->fakeSynth().log().back().timeMs - start;
        // The front is looked for every 2 ms, the window's place every 10 ms.
        const int slack = putBack ? 12 : 6;
        QVERIFY2(clickAt >= clickAtMs && clickAt <= clickAtMs + slack, qPrintable(QString::number(clickAt)));
    }

    // A stored part "????" (the editor's empty application or title) stands for any value, in the wait as in
    // the first look.
    void emptyPartsMatchAnyWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("any application, title contains") << u"????|*notes*|"_qs << true;
        QTest::newRow("application, any title") << u"Editor|????|"_qs << true;
        QTest::newRow("any application, any title") << u"????|????|"_qs << true;
        QTest::newRow("any application, another title") << u"????|*qvterm*|"_qs << false;
    }
    void emptyPartsMatchAnyWindow()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        PlayerFixture f;
        // The time-out is 2 s, short enough to tell apart from the found case, where the click
        // comes after about 1 s.
        f.addWindowAction(text, QRect(10, 50, 400, 300), 2);
        addClick(f, 20, 20);
        // The window is missing at the first look, so the match has to be made during the wait.
        f.fake->fakeClock().callAfter(700, [&f] { addEditor(f, QRect(10, 50, 400, 300)); });
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.fake->fakeWindows().calls().contains(u"raise 30 Editor notes.txt - Editor"_qs), found);
        // Found: raised once the window shows and the 300 ms settle pause has passed; else the 2 s time-out.
        const int64_t clickAt = f.fake->fakeSynth().log().back().timeMs - start;
        if (found)
            QVERIFY2(clickAt >= 1010 && clickAt <= 1014, qPrintable(QString::number(clickAt)));
        else
            QVERIFY2(clickAt >= 2000, qPrintable(QString::number(clickAt)));
    }

    // The window action ends its wait by withdrawing the program's wait-hint notification by its id.
    void foundWindowWithdrawsTheWaitHint_data()
    {
        QTest::addColumn<int64_t>("appearsAfterMs"); // -1: there at once
        QTest::newRow("there at once") << int64_t(-1);
        QTest::newRow("appears during the wait") << int64_t(700);
    }
    void foundWindowWithdrawsTheWaitHint()
    {
        QFETCH(int64_t, appearsAfterMs);
        PlayerFixture f;
        addWindowAction(f, QRect(10, 50, 400, 300));
        // A window that is there from the start ends the wait at the first look. The hint must be
        // withdrawn on that path as well as after a real wait.
        if (appearsAfterMs < 0)
            addEditor(f, QRect(10, 50, 400, 300));
        else
            f.fake->fakeClock().callAfter(appearsAfterMs, [&f] { addEditor(f, QRect(10, 50, 400, 300)); });
        // Shown before playing, so there is a hint to withdraw. One entry in the list means it is
        // withdrawn once, not again at the end of playback.
        f.player.ShowNotification(u"hint"_qs, TBubbleType::btWaitHint, QString());
        f.play();
        QCOMPARE(f.fake->fakeNotifier().withdrawn(), QStringList{u"QuorvelNotification"_qs});
        QCOMPARE(f.player.BubbleType, TBubbleType::btNone);
    }

    // The clicks tell which way playback went: 1,1 is the action after the window action, 2,2 is
    // the one labelled "late". Going on plays both, the time-out label only the second, and
    // stopping plays neither.
    void timeOutChoices_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("clicks");
        QTest::newRow("next action") << 1 << QStringList{u"down0 1,1"_qs, u"down0 2,2"_qs};
        QTest::newRow("stop") << 3 << QStringList{};
        QTest::newRow("time-out label") << 4 << QStringList{u"down0 2,2"_qs};
        QTest::newRow("other: the action again, until stopped") << 0 << QStringList{};
    }
    void timeOutChoices()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, clicks);
        PlayerFixture f;
        // No editor is added in this test, so the 2 s wait runs out in every row.
        addWindowAction(f, QRect(10, 50, 400, 300), 2, choice)->SetTimeoutLabel(u"late"_qs);
        addClick(f, 1, 1);
        f.addLabelled(ak::MouseClick, u"late"_qs, [](TMacroAction& a) {
            a.SetParam3(2);
            a.SetParam4(2);
        });
        // Ends the row that repeats the window action without limit; 7 s leave time for more than
        // one wait of 2 s.
        f.stopAfter(7000);
        const int64_t start = f.now();
        f.play();
        QCOMPARE(downs(f), clicks);
        // Even the row that stops must first have waited the full 2 s.
        QVERIFY(f.now() - start >= 2000);
        QVERIFY(!f.player.Playing());
    }

    void playingFromTheMiddleChecksThePrecedingWindow()
    {
        PlayerFixture f;
        addWindowAction(f, QRect(10, 50, 400, 300));
        addClick(f, 1, 1);
        addClick(f, 10, 10);
        f.player.SetPlaying(true);
        // The range is index 2 alone, so the window action at index 0 matters only through the
        // check made before the range is played. The click at index 1 stays out of both runs.
        f.player.PlayMacro(2, 2, 1, &f.doc, true, false, true);
        QVERIFY(downs(f).isEmpty()); // no window: a silent stop
        QVERIFY(!f.player.Playing());

        // The same run again, now with the window 100 to the right of its recorded place. Playback
        // ended with the first run, so it has to be switched on anew.
        addEditor(f, QRect(110, 50, 400, 300));
        f.fake->fakeSynth().clearLog();
        f.player.SetPlaying(true);
        f.player.PlayMacro(2, 2, 1, &f.doc, true, false, true);
        QCOMPARE(downs(f), QStringList{u"down0 110,10"_qs}); // raised first, its offset applies
    }

    void missingWindowDoesNotStopASingleAction()
    {
        PlayerFixture f;
        addWindowAction(f, QRect(10, 50, 400, 300));
        addClick(f, 10, 10);
        // Without this flag the missing window would stop the run, as in
        // playingFromTheMiddleChecksThePrecedingWindow(). With it the click is played at its
        // recorded point, with no offset.
        f.player.DontFailFirstWndCheck = true;
        f.player.SetPlaying(true);
        f.player.PlayMacro(1, 1, 1, &f.doc, true, false, true);
        QCOMPARE(downs(f), QStringList{u"down0 10,10"_qs});
    }

    // The last two rows store the same two displays and differ only in relative moves, so that
    // setting alone decides whether the hint appears.
    void displayCheck_data()
    {
        QTest::addColumn<int>("recordedDisplays");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("hint");
        QTest::newRow("same displays") << 1 << false << false;
        QTest::newRow("another display count") << 2 << false << true;
        QTest::newRow("relative moves: no check") << 2 << true << false;
    }
    void displayCheck()
    {
        QFETCH(int, recordedDisplays);
        QFETCH(bool, relative);
        QFETCH(bool, hint);
        PlayerFixture f;
        f.player.fRelativeMouseMove = relative;
        std::vector<platform::DisplayInfo> recorded = {FakeDisplays::makeDisplay(QRect(0, 0, 1280, 1024))};
        if (recordedDisplays == 2)
            recorded.push_back(FakeDisplays::makeDisplay(QRect(1280, 0, 800, 600)));
        // The header has to agree with the list of displays: the second one begins at x = 1280 and
        // is 800 wide, so the desktop ends at 2080.
        TSysInfoHeader sys;
        sys.MonitorCount = std::int32_t(recorded.size());
        sys.DesktopRectRight = recorded.size() == 2 ? 2080 : 1280;
        sys.DesktopRectBottom = 1024;
        std::vector<TQVXMonitorInfo> stored;
        for (const auto& d : recorded)
            stored.push_back({d.boundsPx.width(), d.boundsPx.height(), float(d.scale)});
        // These are globals, set by hand because the check is called here without loading a file.
        LoadFormatVersion = kMacroFormatVersion;
        LoadFileVersion = kMacroFormatVersion;
        f.player.CheckDisplayConfig(sys, stored);
        QCOMPARE(f.linesStarting(u"hint"_qs).size(), hint ? 1 : 0);
        if (hint) {
            // The ids come from the provider set in initTestCase(): the hint must end with texts
            // 90 and 198, while the comparison kept in the player begins with text 92.
            QVERIFY(f.linesStarting(u"hint"_qs).front().endsWith(u"text90 | text198"_qs));
            QVERIFY(f.player.MonitorCompareText.startsWith(u"text92"_qs));
        }
    }
};

QTEST_GUILESS_MAIN(TestPlayerWindow)
#include "TestPlayerWindow.moc"
