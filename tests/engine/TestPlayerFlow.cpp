// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/engine/PlayerFixture.h"

#include <QTest>

using namespace qv;
using qv::test::PlayerFixture;

namespace {

/// What a macro run left in the host's log: the variables set (in order), the pause and the playing state.
QStringList trace(const PlayerFixture& f)
{
    QStringList out;
    for (const QString& line : f.host.lines) {
        if (line.startsWith(u"set ") || line.startsWith(u"paused ") || line == u"playing 0")
            out.append(line);
    }
    return out;
}

/// The last play time the status bar showed while playing (it is emptied at the end).
QString lastPlayTime(const PlayerFixture& f)
{
    const QStringList lines = f.linesStarting(u"status playtime"_qs);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->size() > 16)
            return it->mid(16);
    }
    return QString();
}

QStringList sets(std::initializer_list<const char*> values)
{
    QStringList out;
    for (const char* v : values)
        out.append(QStringLiteral("set %1").arg(QLatin1String(v)));
    return out;
}

} // namespace

class TestPlayerFlow : public QObject
{
    Q_OBJECT

private slots:
    void macros_data();
    void macros();
    void jumpsDecideWhichInputIsSynthesised();
    void stopArrivesAsQueuedEventDuringAWait();
    void pauseDuringAWaitResumesWithTheWait();
    void resumeAfterPausePlaysTheRestOfTheRun_data();
    void resumeAfterPausePlaysTheRestOfTheRun();
    void breakpointPausesAndResumeRunsItFirst();
    void stopDuringMessageTurnsLeavesTheActionUnplayed();
    void gotoThisLoopsUntilStoppedAndKeepsProcessingMessages();
    void failedJumpsReportTheAction_data();
    void failedJumpsReportTheAction();
    void hiddenPathPointsPlayWithoutRow();
    void repeatUntilTimeOfDay_data();
    void repeatUntilTimeOfDay();
    void repeatForSeconds();
    void repeatUntilLastListItem();
    void waitDurations_data();
    void waitDurations();
    void conditions_data();
    void conditions();
};

// One row per behaviour of the loop and the flow executors: a macro, how often it is played, and the
// variables it set in order (the trace of which actions ran), ending with the return to idle.
void TestPlayerFlow::macros_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QStringList>("expected");

    const QStringList idle{u"playing 0"_qs};
    // clang-format off
    QTest::newRow("plain order") << "set a=1 | set b=2" << 1 << sets({"a=1", "b=2"}) + idle;
    QTest::newRow("repeats 0 plays once") << "set a=1" << 0 << sets({"a=1"}) + idle;
    QTest::newRow("repeats 3") << "set a=1" << 3 << sets({"a=1", "a=1", "a=1"}) + idle;
    QTest::newRow("disabled is skipped") << "set a=1 | -set b=2 | set c=3" << 1 << sets({"a=1", "c=3"}) + idle;
    QTest::newRow("goto label") << "goto L | set a=1 | L: set b=2" << 1 << sets({"b=2"}) + idle;
    QTest::newRow("goto $NEXT") << "goto $NEXT | set a=1" << 1 << sets({"a=1"}) + idle;
    QTest::newRow("empty target is next") << "goto | set a=1" << 1 << sets({"a=1"}) + idle;
    QTest::newRow("goto $END") << "set a=1 | goto $END | set b=2" << 1 << sets({"a=1"}) + idle;
    QTest::newRow("goto $START once")
        << "cond done 15 _ E S | S: set done=1 | goto $START | E: set end=1" << 1
        << sets({"done=1", "end=1"}) + idle;
    QTest::newRow("goto $NONE stops") << "set a=1 | goto $NONE | set b=2" << 1 << sets({"a=1"}) + idle;
    QTest::newRow("goto missing label stops") << "goto nowhere | set b=2" << 1 << idle;
    QTest::newRow("condition true") << "set v=5 | cond v 10 3 T F | T: set t=1 | goto $END | F: set f=1" << 1
                                    << sets({"v=5", "t=1"}) + idle;
    QTest::newRow("condition false") << "set v=2 | cond v 10 3 T F | T: set t=1 | goto $END | F: set f=1" << 1
                                     << sets({"v=2", "f=1"}) + idle;
    QTest::newRow("condition empty false target stops") << "cond v 15 _ T _ | T: set t=1" << 1 << idle;
    // Repeat 2 times: the block runs 3 times, then the time-out choice decides.
    QTest::newRow("repeat times, then next") << "S: set a=1 | repeat 1 2 S 1 | set n=1" << 1
                                             << sets({"a=1", "a=1", "a=1", "n=1"}) + idle;
    QTest::newRow("repeat 0 times still jumps once") << "S: set a=1 | repeat 1 0 S" << 1
                                                     << sets({"a=1", "a=1"}) + idle;
    QTest::newRow("repeat end, stop") << "S: set a=1 | repeat 1 1 S 3 | set n=1" << 1
                                      << sets({"a=1", "a=1"}) + idle;
    QTest::newRow("repeat end, time-out label") << "S: set a=1 | repeat 1 1 S 4 T | set n=1 | T: set t=1" << 1
                                                << sets({"a=1", "a=1", "t=1"}) + idle;
    QTest::newRow("repeat end, missing time-out label") << "S: set a=1 | repeat 1 1 S 4 X | set n=1" << 1
                                                        << sets({"a=1", "a=1"}) + idle;
    QTest::newRow("repeat end, unknown choice") << "S: set a=1 | repeat 1 1 S 7 | set n=1" << 1
                                                << sets({"a=1", "a=1"}) + idle;
    // Restart: each restart plays the range again; the tenth request ends the playback silently.
    QTest::newRow("restart capped at 9") << "set a=1 | S: set b=2 | repeat 1 0 S 2 | set n=1" << 1
                                         << [] {
                                                QStringList l;
                                                for (int i = 0; i < 10; ++i)
                                                    l += sets({"a=1", "b=2", "b=2"});
                                                return l;
                                            }() + idle;
    QTest::newRow("tenth restart ends the passes left too") << "S: set b=2 | repeat 1 0 S 2" << 2
                                             << [] {
                                                    QStringList l;
                                                    for (int i = 0; i < 10; ++i)
                                                        l += sets({"b=2", "b=2"});
                                                    return l;
                                                }() + idle;
    QTest::newRow("nested repeats") << "S: set a=1 | I: set b=2 | repeat 1 1 I | repeat 1 1 S" << 1
                                    << sets({"a=1", "b=2", "b=2", "a=1", "b=2", "b=2"}) + idle;
    // clang-format on
}

void TestPlayerFlow::macros()
{
    QFETCH(QString, macro);
    QFETCH(int, repeats);
    QFETCH(QStringList, expected);

    PlayerFixture f;
    f.addMacro(macro);
    f.play(repeats);
    QCOMPARE(trace(f), expected);
    QVERIFY(!f.player.Playing());
}

// The synthesised input follows the course of the macro: the click that a jump skips is never posted, the
// wheel turn in a block repeated once is posted twice.
void TestPlayerFlow::jumpsDecideWhichInputIsSynthesised()
{
    PlayerFixture f;
    f.addMacro(u"goto L | kind 3 | L: kind 2 | repeat 1 1 L"_qs);
    f.doc.ActionList().Items(2)->SetParam1(2048);
    f.doc.ActionList().Items(2)->SetParam2(-3);
    f.play();
    QCOMPARE(f.synthesised(), QStringList({u"wheel -3,0"_qs, u"wheel -3,0"_qs}));
}

// Stop reaches the player as a queued event; the wait lets the message loop run, so the stop lands inside
// a 600-hour wait and the playback ends before the next action.
void TestPlayerFlow::stopArrivesAsQueuedEventDuringAWait()
{
    PlayerFixture f;
    f.addMacro(u"set a=1 | wait 600 0 3 | set b=2"_qs);
    const int64_t start = f.now();
    f.stopAfter(1500);
    f.play();
    QCOMPARE(trace(f), sets({"a=1"}) + QStringList{u"playing 0"_qs});
    QVERIFY(f.now() - start >= 1500);
    QVERIFY(f.now() - start < 1600);
    // The status bar shows no play time once nothing plays.
    QCOMPARE(f.linesStarting(u"status playtime"_qs).constLast(), u"status playtime "_qs);
}

void TestPlayerFlow::pauseDuringAWaitResumesWithTheWait()
{
    PlayerFixture f;
    f.addMacro(u"set a=1 | wait 2 0 1 | set b=2"_qs);
    f.pauseAfter(500);
    f.play();
    QVERIFY(f.player.Paused());
    QCOMPARE(f.player.PausedOnAct, f.doc.ActionList().Items(1));
    const int64_t resumedAt = f.now();
    f.resume();
    QCOMPARE(trace(f), QStringList({u"set a=1"_qs, u"paused 1"_qs, u"paused 0"_qs, u"set b=2"_qs, u"playing 0"_qs}));
    QCOMPARE(f.now() - resumedAt, int64_t(2000)); // the wait runs again in full
}

void TestPlayerFlow::resumeAfterPausePlaysTheRestOfTheRun_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QStringList>("resumed");
    QTest::newRow("passes still to come") << 3 << 3
        << QStringList{u"paused 0"_qs, u"set b=2"_qs, u"set c=3"_qs, u"set a=1"_qs, u"set b=2"_qs, u"set c=3"_qs,
                       u"set a=1"_qs, u"set b=2"_qs, u"set c=3"_qs, u"playing 0"_qs};
    QTest::newRow("end of the range") << 2 << 1 << QStringList{u"paused 0"_qs, u"set b=2"_qs, u"playing 0"_qs};
}

void TestPlayerFlow::resumeAfterPausePlaysTheRestOfTheRun()
{
    QFETCH(int, to);
    QFETCH(int, repeats);
    QFETCH(QStringList, resumed);
    PlayerFixture f;
    f.addMacro(u"set a=1 | wait 2 0 1 | set b=2 | set c=3"_qs);
    f.pauseAfter(500);
    f.player.SetPlaying(true);
    f.player.PlayMacro(0, to, repeats, &f.doc, false, false, true);
    QVERIFY(f.player.Paused());
    f.host.lines.clear();
    f.resume();
    QCOMPARE(trace(f), resumed);
}

void TestPlayerFlow::breakpointPausesAndResumeRunsItFirst()
{
    PlayerFixture f;
    f.addMacro(u"set a=1 | !set b=2 | set c=3"_qs);
    f.play(3);
    QVERIFY(f.player.Paused());
    QCOMPARE(f.player.PausedRepeatCount, 3);
    QCOMPARE(trace(f), QStringList({u"set a=1"_qs, u"paused 1"_qs}));

    // Resume plays the rest of the range with the breakpoint action first, then two whole passes, which
    // pause at the breakpoint again.
    f.host.lines.clear();
    f.resume();
    QCOMPARE(trace(f), QStringList({u"paused 0"_qs, u"set b=2"_qs, u"set c=3"_qs, u"set a=1"_qs, u"paused 1"_qs}));

    // Without breakpoints the run goes through.
    f.host.lines.clear();
    f.player.SetBreakpointsEnabled(false);
    f.resume();
    QCOMPARE(trace(f), QStringList({u"paused 0"_qs, u"set b=2"_qs, u"set c=3"_qs, u"set a=1"_qs, u"set b=2"_qs,
                                    u"set c=3"_qs, u"playing 0"_qs}));
}

// A stop that arrives during the message turns before an action means the action does not run.
void TestPlayerFlow::stopDuringMessageTurnsLeavesTheActionUnplayed()
{
    PlayerFixture f;
    f.addMacro(u"set a=1 | set b=2 | set c=3"_qs);
    f.atTurn(3, [&f] { f.player.SetPlaying(false); }); // first turn before the second action
    f.play();
    QCOMPARE(trace(f), QStringList({u"set a=1"_qs, u"playing 0"_qs}));
}

void TestPlayerFlow::gotoThisLoopsUntilStoppedAndKeepsProcessingMessages()
{
    PlayerFixture f;
    f.addMacro(u"set a=1 | goto $THIS"_qs);
    f.atTurn(200, [&f] { f.player.SetPlaying(false); });
    f.play();
    QCOMPARE(f.fake->fakeRunLoop().turns(), int64_t(200));
    QCOMPARE(f.linesStarting(u"select"_qs).size(), 100);
    QVERIFY(!f.player.Playing());
}

void TestPlayerFlow::failedJumpsReportTheAction_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<int>("failing");
    QTest::newRow("$NONE") << "set a=1 | goto $NONE" << 1;
    QTest::newRow("missing label") << "goto nowhere" << 0;
    QTest::newRow("condition without target") << "cond v 15 _ _ _" << 0;
}

void TestPlayerFlow::failedJumpsReportTheAction()
{
    QFETCH(QString, macro);
    QFETCH(int, failing);
    PlayerFixture f;
    f.addMacro(macro);
    f.play();
    QCOMPARE(f.player.BubbleAction, f.doc.ActionList().Items(failing));
    QVERIFY(!f.player.Playing());
}

// Hidden points of a recorded path are played (their movement time counts) but get no row, no status and
// no message turns.
void TestPlayerFlow::hiddenPathPointsPlayWithoutRow()
{
    PlayerFixture f;
    f.addMacro(u"move 1000 | ~move 1000 | ~move 1000 | set a=1"_qs);
    f.play();
    QCOMPARE(f.linesStarting(u"select"_qs), QStringList({u"select 0"_qs, u"select 1"_qs}));
    QCOMPARE(f.fake->fakeRunLoop().turns(), int64_t(4));
    QCOMPARE(lastPlayTime(f), u"00:00:03"_qs);
    QCOMPARE(f.doc.PlayPosition(), 2);
}

void TestPlayerFlow::repeatUntilTimeOfDay_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("until");
    QTest::addColumn<int>("passes");
    QTest::newRow("5 min ahead") << QTime(9, 0) << QTime(9, 5) << 5;
    QTest::newRow("already passed: the next day") << QTime(19, 0) << QTime(18, 0) << 23 * 60;
}

// Each pass waits a minute; the block repeats until the time of day, measured from the playback start.
void TestPlayerFlow::repeatUntilTimeOfDay()
{
    QFETCH(QTime, start);
    QFETCH(QTime, until);
    QFETCH(int, passes);
    PlayerFixture f;
    f.fake->fakeClock().setNow(QDateTime(QDate(2026, 1, 5), start));
    f.addMacro(QStringLiteral("S: wait 1 0 2 | repeat 3 %1 S | set done=1").arg(until.msecsSinceStartOfDay() / 1000));
    f.player.SetWaitStepFloor(60000);
    const int64_t begin = f.now();
    f.play();
    QCOMPARE(int((f.now() - begin) / 60000), passes);
    QCOMPARE(trace(f), sets({"done=1"}) + QStringList{u"playing 0"_qs});
}

void TestPlayerFlow::repeatForSeconds()
{
    PlayerFixture f;
    f.addMacro(u"S: set a=1 | wait 1 0 1 | repeat 0 3 S | set done=1"_qs);
    f.play();
    // Elapsed time is measured from the first arrival at the repeat: 0, 1, 2 s jump back, 3 s ends.
    QCOMPARE(f.linesStarting(u"set a=1"_qs).size(), 4);
    QCOMPARE(f.linesStarting(u"set done=1"_qs).size(), 1);
}

// A list of 4 lines inside a repeat until the last list item: one line per pass, and the lines still to
// come after each.
void TestPlayerFlow::repeatUntilLastListItem()
{
    PlayerFixture f;
    TMacroAction* list = f.add(ak::VariableFromList, [](TMacroAction& a) {
        a.SetText(u"a\rb\rc\rd"_qs);
        a.SetParam5(Field::Value); // modifies the value the saver below reads
    });
    list->SetLabelName(u"S"_qs);
    TMacroAction* saver = list->SetVarSubActionForSource(vsManualInput, true);
    saver->SetText(u"line|x"_qs);
    f.add(ak::SetVariable, [](TMacroAction& a) {
        a.SetParam1(vsLastLinesCount);
        a.SetText(u"left"_qs);
    });
    f.addMacro(u"repeat 4 0 S"_qs);
    f.play();
    QCOMPARE(trace(f), sets({"line=a", "left=3", "line=b", "left=2", "line=c", "left=1", "line=d", "left=0"}) +
                           QStringList{u"playing 0"_qs});
}

void TestPlayerFlow::waitDurations_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("speed");
    QTest::addColumn<qint64>("draw");
    QTest::addColumn<qint64>("planned");
    QTest::newRow("ms") << 250 << 0 << 0 << 100 << qint64(0) << qint64(250);
    QTest::newRow("random 1-3 s, lowest") << 1 << 3 << 1 << 100 << qint64(0) << qint64(1000);
    QTest::newRow("random 1-3 s, highest") << 1 << 3 << 1 << 100 << qint64(1999) << qint64(2999);
    QTest::newRow("random at 50 %") << 1 << 3 << 1 << 50 << qint64(1999) << qint64(5998);
    QTest::newRow("minutes") << 2 << 0 << 2 << 100 << qint64(0) << qint64(120000);
    QTest::newRow("600 h is capped") << 600 << 0 << 3 << 100 << qint64(0) << qint64(2145600000);
    QTest::newRow("600 h at 50 % in 64 bits") << 600 << 0 << 3 << 50 << qint64(0) << qint64(4291200000);
    QTest::newRow("speed 0 plays at 100 %") << 1 << 0 << 1 << 0 << qint64(0) << qint64(1000);
    QTest::newRow("negative speed plays at 100 %") << 1 << 0 << 1 << -5 << qint64(0) << qint64(1000);
    QTest::newRow("halves to even") << 5 << 0 << 0 << 200 << qint64(0) << qint64(2);
    QTest::newRow("seconds capped") << 3000000 << 0 << 1 << 100 << qint64(0) << qint64(2147483000);
}

// The planned wait is what the clock advances by, and what enters the play time.
void TestPlayerFlow::waitDurations()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, unit);
    QFETCH(int, speed);
    QFETCH(qint64, draw);
    QFETCH(qint64, planned);
    PlayerFixture f;
    f.doc.SetSpeed(speed);
    f.addMacro(QStringLiteral("wait %1 %2 %3").arg(minimum).arg(maximum).arg(unit));
    f.fake->fakeRandom().script({draw});
    f.player.SetWaitStepFloor(3600000);
    const int64_t start = f.now();
    f.play();
    QCOMPARE(f.now() - start, planned);
    QCOMPARE(lastPlayTime(f), Player::FormatPlayTime(planned));
    QCOMPARE(f.doc.Speed(), speed); // the stored value stays
}

void TestPlayerFlow::conditions_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("defined");
    QTest::addColumn<bool>("holds");
    QTest::newRow("equals") << 0 << "abc" << "abc" << true << true;
    QTest::newRow("equals is case-sensitive") << 0 << "ABC" << "abc" << true << false;
    QTest::newRow("begins") << 1 << "ab" << "abc" << true << true;
    QTest::newRow("begins, operand longer") << 1 << "abcd" << "abc" << true << false;
    QTest::newRow("ends") << 2 << "bc" << "abc" << true << true;
    QTest::newRow("ends, operand longer") << 2 << "xabc" << "abc" << true << false;
    QTest::newRow("contains") << 3 << "b" << "abc" << true << true;
    QTest::newRow("not equal") << 4 << "abc" << "abc" << true << false;
    QTest::newRow("not begins") << 5 << "x" << "abc" << true << true;
    QTest::newRow("not ends") << 6 << "c" << "abc" << true << false;
    QTest::newRow("not contains") << 7 << "x" << "abc" << true << true;
    QTest::newRow("longer") << 8 << "2" << "abc" << true << true;
    QTest::newRow("longer, operand not a number") << 8 << "x" << "a" << true << true;
    QTest::newRow("shorter") << 9 << "3" << "abc" << true << false;
    QTest::newRow("higher") << 10 << "2.5" << "10" << true << true;
    QTest::newRow("higher, comma") << 10 << "2,5" << "2,6" << true << true;
    QTest::newRow("lower") << 11 << "2" << "10" << true << false;
    QTest::newRow("greater-or-equal") << 12 << "10" << "10" << true << true;
    QTest::newRow("lower-or-equal") << 13 << "9" << "10" << true << false;
    QTest::newRow("regex") << 14 << "b+c" << "abbbc" << true << true;
    QTest::newRow("regex, bad pattern") << 14 << "(" << "(" << true << false;
    QTest::newRow("defined") << 15 << "" << "" << true << true;
    QTest::newRow("undefined") << 15 << "" << "" << false << false;
    QTest::newRow("unknown op") << 16 << "" << "" << true << false;
}

void TestPlayerFlow::conditions()
{
    QFETCH(int, op);
    QFETCH(QString, operand);
    QFETCH(QString, value);
    QFETCH(bool, defined);
    QFETCH(bool, holds);
    QCOMPARE(Player::TestCondition(op, operand, value, defined), holds);
}

QTEST_GUILESS_MAIN(TestPlayerFlow)
#include "TestPlayerFlow.moc"
