// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/engine/PlayerFixture.h"

#include "model/ActionListTexts.h"

#include <QTest>

#include <optional>

using namespace qv;
using qv::test::PlayerFixture;

// Checks what the player writes to its host while a macro is estimated and played: the time and
// state labels, the countdown and loop texts in the action rows, and the hint panel. Qt Test pairs
// a slot with the table of the same name ending in _data and runs it once per row. A test builds
// its own PlayerFixture, fills the document from a short macro text, drives the player, and then
// reads the label or hint the host holds, or the lines the fixture recorded in order. Nothing is
// carried from one row to the next through the fixture.
class TestPlayerStatus : public QObject
{
    Q_OBJECT

private slots:
    void estimates_data();
    void estimates();
    void breakpointsFromTheEstimate_data();
    void breakpointsFromTheEstimate();
    void playTimeText_data();
    void playTimeText();
    void passNumberInTheStatusBar_data();
    void passNumberInTheStatusBar();
    void windowRefreshesKeepThePassNumber();
    void countdownShowsRemainingSecondsAndIsClearedAfterwards();
    void loopCountersShowInTheRowAndAreRestoredAtTheEnd();
    void missingLoopHint_data();
    void missingLoopHint();
    void longWaitHintAndItsRemoval();
    void hintOnPlayKeepsOnlyItsKinds_data();
    void hintOnPlayKeepsOnlyItsKinds();
};

// The expected times are sums of the block passes, rounded up to a whole second. A repeat adds its
// passes on top of the one already counted, so three repeats of a 1 s block give 1000 + 3 * 1000 =
// 4000 ms.
void TestPlayerStatus::estimates_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<int>("speed");
    QTest::addColumn<qint64>("ms");
    // Key presses of 50 ms and a beep: 400 ms, rounded up to a second.
    QTest::newRow("keys and beep") << "kind 5 | kind 5 | kind 34" << 100 << qint64(1000);
    QTest::newRow("empty") << "" << 100 << qint64(0);
    // At half speed the result must still fit into the same second that 400 ms is rounded up to,
    // so this row guards the rounding as much as the scaling.
    QTest::newRow("half speed") << "kind 5 | kind 5 | kind 34" << 50 << qint64(1000);
    QTest::newRow("speed 0 as 100") << "kind 5" << 0 << qint64(1000);
    // A block of 1 s repeated 3 times adds 3 s.
    QTest::newRow("repeat times") << "S: move 1000 | repeat 1 3 S" << 100 << qint64(4000);
    // With 0 as its first number the repeat is given in seconds, not passes: 500 ms for the block
    // plus 7000 ms makes 7500, which is rounded up to 8000.
    QTest::newRow("repeat seconds") << "S: move 500 | repeat 0 7 S" << 100 << qint64(8000);
    QTest::newRow("forward repeat adds nothing") << "repeat 1 3 E | E: move 1000" << 100 << qint64(1000);
    QTest::newRow("disabled and waiting kinds add nothing") << "-move 5000 | kind 9 | kind 11" << 100 << qint64(0);
    // The outer repeat runs the inner one again. The two moves take 2000 ms, the inner repeat adds
    // 1000, and the outer one adds that whole 3000 once more, 6000 in total.
    QTest::newRow("nested repeats") << "S: move 1000 | I: move 1000 | repeat 1 1 I | repeat 1 1 S" << 100
                                    << qint64(2000 + 1000 + 3000);
    // Four nested blocks of 65,535 passes exceed 64 bits: the estimate saturates instead of overflowing.
    QTest::newRow("nested repeats saturate")
        << "A: move 1000 | B: move 1000 | C: move 1000 | D: move 1000 | repeat 1 65535 D | repeat 1 65535 C"
           " | repeat 1 65535 B | repeat 1 65535 A"
        << 100 << qint64(4611686018427388000);
    // Pasted copies share their label names: every repeat jumps back to the first action carrying the name.
    QTest::newRow("repeats of copies reach the first label")
        << "S: move 1000 | repeat 1 1 S | S: move 1000 | repeat 1 1 S" << 100 << qint64(1000 + 1000 + 1000 + 3000);
    // $START needs no action carrying it as a label: the block reaches from the first action to
    // the repeat, so 1000 + 2 * 1000 = 3000.
    QTest::newRow("repeat from the start") << "move 1000 | repeat 1 2 $START" << 100 << qint64(3000);
    QTest::newRow("repeat of a missing label adds nothing") << "move 1000 | repeat 1 2 X" << 100 << qint64(1000);
    QTest::newRow("repeat carrying its own target adds nothing") << "move 1000 | S: repeat 1 2 S" << 100 << qint64(1000);
    // The first repeat's label comes only behind it; the second one jumps back to the first action carrying it.
    QTest::newRow("label first carried behind a repeat")
        << "repeat 1 2 S | S: move 1000 | S: move 1000 | repeat 1 1 S" << 100 << qint64(2000 + 2000);
}

void TestPlayerStatus::estimates()
{
    QFETCH(QString, macro);
    QFETCH(int, speed);
    QFETCH(qint64, ms);
    PlayerFixture f;
    if (!macro.isEmpty())
        f.addMacro(macro);
    f.doc.SetSpeed(speed);
    // The range is inclusive. For the empty document count() - 1 is -1, so a last index before the
    // first one has to give 0 rather than read an action.
    QCOMPARE(f.player.EstimatePlayTime(0, f.count() - 1, &f.doc), ms);
    // The label must agree with the direct call, so a second way of computing the time inside the
    // status update would show up here.
    f.player.UpdateStatus(1);
    QCOMPARE(f.host.StatusText(StatusLabel::Time), Player::FormatPlayTime(ms));
}

// In the macro texts "!" sets a breakpoint, "-" disables the action and "~" hides it. The column
// has three outcomes because "no answer" and "no breakpoint" must stay distinguishable.
void TestPlayerStatus::breakpointsFromTheEstimate_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<int>("expected"); // -1: no answer, else whether a visible breakpoint is there
    // The status's answer must be the document's own: a visible breakpoint, enabled or not, anywhere.
    QTest::newRow("none") << "move 10 | kind 5" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("visible") << "move 10 | !kind 5" << false << 1;
    QTest::newRow("disabled") << "-!move 10 | kind 5" << false << 1;
    QTest::newRow("hidden") << "move 10 | ~!kind 5" << false << 0;
    // The walk goes on behind a repeat's look back at the actions before it.
    QTest::newRow("behind a repeat") << "S: move 10 | repeat 1 2 S | !kind 5" << false << 1;
    // While recording the status reads no action, so it has no answer to give.
    QTest::newRow("recording") << "!kind 5" << true << -1;
}

void TestPlayerStatus::breakpointsFromTheEstimate()
{
    QFETCH(QString, macro);
    QFETCH(bool, recording);
    QFETCH(int, expected);
    PlayerFixture f;
    if (!macro.isEmpty())
        f.addMacro(macro);
    f.player.fRecording = recording;
    // Starts out empty, so that a status update which gives no answer leaves it empty. The
    // recording row does contain a visible breakpoint; a false here instead of nothing would be a
    // wrong answer, not a missing one.
    std::optional<bool> seen;
    f.player.UpdateStatus(1, &seen);
    QCOMPARE(seen.has_value(), expected >= 0);
    if (seen) {
        QCOMPARE(*seen, expected == 1);
        QCOMPARE(*seen, f.doc.HasBreakpoints());
    }
}

void TestPlayerStatus::playTimeText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"00:00:00"_qs;
    QTest::newRow("negative") << qint64(-5000) << u"00:00:00"_qs;
    // 3661999 ms is 1 h, 1 min, 1 s and 999 ms. The formatter cuts the rest off; rounding up is
    // left to the estimate.
    QTest::newRow("seconds cut") << qint64(3661999) << u"01:01:01"_qs;
    QTest::newRow("hours past a day") << qint64(100) * 3600000 << u"100:00:00"_qs;
    // The last value still written out: 9999 h and 3599 s plus 999 ms. One millisecond more is the
    // next row, which switches to the "longer" text. The qint64 cast comes first because the
    // product exceeds 32 bits.
    QTest::newRow("longest shown") << (qint64(9999) * 3600 + 3599) * 1000 + 999 << u"9999:59:59"_qs;
    QTest::newRow("longer") << qint64(10000) * 3600000 << u"> 9999:59:59"_qs;
    // A saturated estimate (nested repeats) reads as longer, not as a number of millions of years.
    QTest::newRow("saturated estimate") << qint64(4611686018427388000) << u"> 9999:59:59"_qs;
}

void TestPlayerStatus::playTimeText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(Player::FormatPlayTime(ms), text);
}

void TestPlayerStatus::passNumberInTheStatusBar_data()
{
    QTest::addColumn<int>("force");
    QTest::addColumn<int>("docRepeats");
    QTest::addColumn<bool>("repeatEnabled");
    QTest::addColumn<QStringList>("states");
    // The first number shown is the total less the passes still to play, plus one. The test plays
    // 3 passes, so a forced total of 5 starts at 5 - 3 + 1 = 3, and a document count of 3 starts
    // at 1.
    QTest::newRow("forced 5, from the third pass") << 5 << 1 << true
                                                   << QStringList{u"Playing 3 of 5…"_qs, u"Playing 4 of 5…"_qs,
                                                                  u"Playing 5 of 5…"_qs};
    QTest::newRow("document repeat count") << 0 << 3 << true
                                           << QStringList{u"Playing 1 of 3…"_qs, u"Playing 2 of 3…"_qs,
                                                          u"Playing 3 of 3…"_qs};
    // Three passes are played here too, but without the repeat switched on the text carries no
    // numbers, so the repeated states collapse into one.
    QTest::newRow("repeat not enabled") << 0 << 3 << false
                                        << QStringList{u"Playing…"_qs};
}

void TestPlayerStatus::passNumberInTheStatusBar()
{
    QFETCH(int, force);
    QFETCH(int, docRepeats);
    QFETCH(bool, repeatEnabled);
    QFETCH(QStringList, states);
    PlayerFixture f;
    f.addMacro(u"kind 34"_qs);
    f.doc.SetDocRepeatCount(docRepeats);
    f.player.SetRepeatEnabled(repeatEnabled);
    // PlayMacro is called directly here and not through the fixture's play(), so the playing state
    // is set by hand first.
    f.player.SetPlaying(true);
    f.player.ForceRepeatCount = force;
    const int passes = 3;
    f.player.PlayMacro(0, 0, passes, &f.doc, false, false, false);
    QStringList seen;
    for (const QString& line : f.linesStarting(u"status state"_qs)) {
        // Cuts off "status state ", which is 13 characters long. Empty states are dropped and
        // equal neighbours merged, because the status may be written several times during one
        // pass.
        const QString text = line.mid(13);
        if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
            seen.append(text);
    }
    QCOMPARE(seen, states);
    QCOMPARE(f.host.StatusText(StatusLabel::State), QString()); // idle at the end
}

void TestPlayerStatus::windowRefreshesKeepThePassNumber()
{
    // The window refreshes its status bar whenever it updates its commands; that must not reset the count.
    PlayerFixture f;
    f.addMacro(u"kind 34 | kind 34"_qs);
    f.doc.SetDocRepeatCount(3);
    f.player.SetRepeatEnabled(true);
    f.player.SetPlaying(true);
    // Asks for a refresh at turns 1 to 39, to place them between the status updates of the three
    // passes. A refresh that lost the pass number would put an extra text into the list compared
    // below.
    for (int turn = 1; turn < 40; ++turn)
        f.atTurn(turn, [&f] { f.player.RefreshStatus(); });
    f.player.PlayMacro(0, 1, 3, &f.doc, false, false, false);
    QStringList seen;
    for (const QString& line : f.linesStarting(u"status state"_qs)) {
        const QString text = line.mid(13);
        if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
            seen.append(text);
    }
    QCOMPARE(seen, QStringList({u"Playing 1 of 3…"_qs, u"Playing 2 of 3…"_qs, u"Playing 3 of 3…"_qs}));
}

void TestPlayerStatus::countdownShowsRemainingSecondsAndIsClearedAfterwards()
{
    PlayerFixture f;
    f.addMacro(u"wait 3 0 1"_qs);
    f.play();
    // The comparison covers the complete list: the countdown begins at 2, no "0 seconds" appears,
    // and the last line puts the action's own description back.
    QCOMPARE(f.linesStarting(u"row 0"_qs),
             QStringList({u"row 0 Wait 2 seconds"_qs, u"row 0 Wait 1 seconds"_qs, u"row 0 "_qs +
                          ActionDescription(*f.doc.ActionList().Items(0))}));
}

void TestPlayerStatus::loopCountersShowInTheRowAndAreRestoredAtTheEnd()
{
    PlayerFixture f;
    f.addMacro(u"S: kind 34 | repeat 1 5 S"_qs);
    f.atTurn(10, [&f] { f.player.SetPlaying(false); }); // during the third pass
    f.play();
    TMacroAction* repeat = f.doc.ActionList().Items(1);
    // The expected row is built from the action's own wait text with 4 filled in, so the test does
    // not depend on the wording.
    const QString counting = u"row 1 "_qs + FormatUiText(ActionWaitDescription(*repeat), {u"4"_qs});
    const QStringList rows = f.linesStarting(u"row 1"_qs);
    QVERIFY(rows.contains(counting));
    QCOMPARE(rows.last(), u"row 1 "_qs + ActionDescription(*repeat)); // restored when the playback ended
    // The counter is looked up by the action's address. This checks that an entry is there, not
    // its value.
    QVERIFY(f.player.LoopListCount.count(repeat) == 1);                  // a stopped loop keeps its counter
}

void TestPlayerStatus::missingLoopHint_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("initRepeats");
    QTest::addColumn<bool>("shown");
    QTest::newRow("list without a loop") << 0 << 1 << true;
    QTest::newRow("random list") << 2 << 1 << false;
    QTest::newRow("macro repeated") << 0 << 2 << false;
}

void TestPlayerStatus::missingLoopHint()
{
    QFETCH(int, mode);
    QFETCH(int, initRepeats);
    QFETCH(bool, shown);
    PlayerFixture f;
    // Two list entries separated by a carriage return, in a macro that has no repeat. The hint is
    // expected for mode 0 played once; mode 2 or a macro that runs twice gets none.
    f.add(ak::ParamFromList, [mode](TMacroAction& a) {
        a.SetText(u"1\r2"_qs);
        a.SetParam3(mode);
        a.SetParam5(Field::Value);
    });
    f.doc.SetInitRepeatCount(initRepeats);
    f.play();
    QCOMPARE(f.linesStarting(u"hint 8"_qs).size(), shown ? 1 : 0);
}

void TestPlayerStatus::longWaitHintAndItsRemoval()
{
    PlayerFixture f;
    TMacroAction* search = f.add(ak::SearchImage);
    f.host.SelectAndShowRow(0);
    f.player.SetPlaying(true);
    f.host.SetMainWindowVisible(false);
    // The arguments are the elapsed time, the full time and the waiting action. The hint is due at
    // exactly 5000 ms, so 4999 must leave the host's tag at -1, which stands for no hint.
    f.player.UpdateWaitCountdown(4999, 20000, search);
    QCOMPARE(f.host.HintTag(), -1);
    f.player.UpdateWaitCountdown(5000, 20000, search);
    QCOMPARE(f.host.HintTag(), 2);
    QCOMPARE(f.linesStarting(u"hint 2"_qs).size(), 1);
    f.player.UpdateWaitCountdown(6000, 20000, search);
    QCOMPARE(f.linesStarting(u"hint 2"_qs).size(), 1); // shown once
    f.player.HideWaitHint();
    QCOMPARE(f.host.HintTag(), -1);
    QVERIFY(f.host.lines.contains(u"bubble hide"_qs));
}

void TestPlayerStatus::hintOnPlayKeepsOnlyItsKinds_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("kept");
    QTest::newRow("display configuration") << 0 << true;
    QTest::newRow("kind 6") << 6 << true;
    // The fixture's document is empty here, so no file can be missing and the hint with tag 1 has
    // lost its reason to stay.
    QTest::newRow("missing files, none missing") << 1 << false;
    QTest::newRow("wait hint") << 2 << false;
}

void TestPlayerStatus::hintOnPlayKeepsOnlyItsKinds()
{
    QFETCH(int, tag);
    QFETCH(bool, kept);
    PlayerFixture f;
    f.host.ShowHintPanel(u"h"_qs, u"l"_qs, tag);
    f.player.HideHintOnPlay();
    QCOMPARE(f.host.HintTag(), kept ? tag : -1);
}

// Runs without a GUI application object, so tests added here must not need fonts or windows.
QTEST_GUILESS_MAIN(TestPlayerStatus)
#include "TestPlayerStatus.moc"
