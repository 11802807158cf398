// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/engine/PlayerFixture.h"

#include <QTest>

#include <stdexcept>

using namespace qv;
using qv::test::PlayerFixture;

class TestPlayerLoop : public QObject
{
    Q_OBJECT

private slots:
    void playsEveryListedActionOnceAndEndsIdle();
    void repetitionsRunInALoopWithPausesBetweenPasses();
    void quitAfterRunClosesHoweverThePlaybackEnds_data();
    void quitAfterRunClosesHoweverThePlaybackEnds();
    void resetStateOnRepetition_data();
    void resetStateOnRepetition();
    void waitUntilTimeOfDay_data();
    void waitUntilTimeOfDay();
    void aFailingHostEndsThePlaybackCleanly();
    void rangesOutsideTheDocument();
    void selectNextAfterPlay();
    void embeddedProgressInTheEmbedRow();
    void pathPointsOfALoadedDocument();
    void theOneWait_data();
    void theOneWait();
};

namespace {

/// A host whose row selection fails, as a broken window might.
class ThrowingHost : public qv::test::RecordingHost
{
public:
    void SelectAndShowRow(int) override { throw std::runtime_error("no row"); }
};

} // namespace

void TestPlayerLoop::playsEveryListedActionOnceAndEndsIdle()
{
    PlayerFixture f;
    f.add(ak::Beep);
    f.addPathPoint(5, 5);
    f.add(ak::Beep);
    f.play();

    QCOMPARE(f.linesStarting(u"select"_qs), QStringList({u"select 0"_qs, u"select 1"_qs}));
    QCOMPARE(f.linesStarting(u"playing"_qs), QStringList({u"playing 1"_qs, u"playing 0"_qs}));
    QVERIFY(!f.player.Playing());
    QCOMPARE(f.doc.PlayPosition(), 2); // visible actions only
}

// 65,535 passes: every further pass is a turn of a loop, not a nested call, so the stack does not grow
// (a nested call per pass would overflow under the sanitizers long before the end). The document is played
// as an embedded one, which keeps the host quiet.
void TestPlayerLoop::repetitionsRunInALoopWithPausesBetweenPasses()
{
    PlayerFixture f;
    TMacroFile embedded;
    f.add(ak::SetVariable, [](TMacroAction& a) {
        a.SetParam1(vsManualInput);
        a.SetText(u"pass|1"_qs);
    }, &embedded);
    f.player.SetWaitStepFloor(500);
    const int64_t start = f.now();
    f.player.SetPlaying(true);
    f.player.PlayMacro(0, 0, 65535, &embedded, false, false, false);
    QCOMPARE(f.linesStarting(u"set"_qs).size(), 65535);
    QCOMPARE(f.now() - start, int64_t(65534) * 500);
    QVERIFY(!f.player.Playing());
}

void TestPlayerLoop::quitAfterRunClosesHoweverThePlaybackEnds_data()
{
    QTest::addColumn<QString>("macro");
    QTest::addColumn<bool>("stopFirst"); // the user stops during the first wait
    QTest::addColumn<TPlayEnd>("end");
    QTest::newRow("played to the end") << "set a=1" << false << TPlayEnd::PlayedToEnd;
    QTest::newRow("repeated to the end") << "S: set a=1 | repeat 1 2 S 1 | set n=1" << false << TPlayEnd::PlayedToEnd;
    QTest::newRow("failed") << "goto nowhere" << false << TPlayEnd::Failed;
    QTest::newRow("time-out choice stop") << "S: set a=1 | repeat 1 1 S 3 | set n=1" << false << TPlayEnd::Failed;
    QTest::newRow("one restart too many") << "S: set b=2 | repeat 1 0 S 2" << false << TPlayEnd::Failed;
    QTest::newRow("missing time-out label") << "S: set a=1 | repeat 1 1 S 4 X | set n=1" << false << TPlayEnd::Failed;
    QTest::newRow("time-out label reached") << "S: set a=1 | repeat 1 1 S 4 T | T: set t=1" << false
                                            << TPlayEnd::PlayedToEnd;
    QTest::newRow("paused at a breakpoint") << "set a=1 | !set b=2" << false << TPlayEnd::Stopped;
    QTest::newRow("stopped by the user") << "wait 60 60 1 | set a=1" << true << TPlayEnd::Stopped;
    QTest::newRow("stopped during the last action") << "wait 60 60 1" << true << TPlayEnd::Stopped;
}

/// However it ends, a run that quits afterwards quits, and the player tells how it ended (the exit code
/// of the program follows it).
void TestPlayerLoop::quitAfterRunClosesHoweverThePlaybackEnds()
{
    QFETCH(QString, macro);
    QFETCH(bool, stopFirst);
    QFETCH(TPlayEnd, end);
    PlayerFixture f;
    f.addMacro(macro);
    f.host.SetExitRequested(true);
    if (stopFirst)
        f.stopAfter(1000);
    f.play();
    QCOMPARE(f.linesStarting(u"terminate"_qs).size(), 1);
    QCOMPARE(f.player.LastPlayEnd(), end);
    if (stopFirst) // the stop came before the rest
        QVERIFY(f.linesStarting(u"set a"_qs).isEmpty());
}

void TestPlayerLoop::resetStateOnRepetition_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QStringList>("sets");
    // The second pass finds x set by the first unless the state is reset between passes.
    QTest::newRow("kept") << false << QStringList{u"set x=1"_qs, u"set seen=1"_qs};
    QTest::newRow("reset") << true << QStringList{u"set x=1"_qs, u"set x=1"_qs};
}

void TestPlayerLoop::resetStateOnRepetition()
{
    QFETCH(bool, reset);
    QFETCH(QStringList, sets);
    PlayerFixture f;
    f.addMacro(u"cond x 15 _ A B | A: set seen=1 | goto $END | B: set x=1"_qs);
    f.player.ffResetStateOnRepeat = reset;
    f.play(2);
    QCOMPARE(f.linesStarting(u"set"_qs), sets);
}

void TestPlayerLoop::waitUntilTimeOfDay_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<qint64>("stopAfter");
    QTest::addColumn<qint64>("waited");
    QTest::newRow("later today") << 9 * 3600 + 30 << qint64(0) << qint64(30000);
    QTest::newRow("now") << 9 * 3600 << qint64(0) << qint64(0);
    QTest::newRow("passed: tomorrow") << 8 * 3600 << qint64(0) << qint64(23) * 3600000;
    QTest::newRow("stopped") << 10 * 3600 << qint64(2000) << qint64(2000);
}

// The clock starts at 09:00:00; after the wait (also a stopped one) the next action is the next index.
void TestPlayerLoop::waitUntilTimeOfDay()
{
    QFETCH(int, seconds);
    QFETCH(qint64, stopAfter);
    QFETCH(qint64, waited);
    PlayerFixture f;
    f.add(ak::WaitUntilTime, [seconds](TMacroAction& a) { a.SetDelay(seconds); });
    f.addMacro(u"set after=1"_qs);
    f.player.SetWaitStepFloor(stopAfter > 0 ? 100 : 3600000);
    if (stopAfter > 0)
        f.stopAfter(stopAfter);
    const int64_t start = f.now();
    f.play();
    QVERIFY(f.now() - start >= waited);
    QVERIFY(f.now() - start < waited + 200);
    QCOMPARE(f.linesStarting(u"set after=1"_qs).size(), stopAfter > 0 ? 0 : 1);
}

// Exceptions never leave PlayMacro; the playing state is restored.
void TestPlayerLoop::aFailingHostEndsThePlaybackCleanly()
{
    auto fake = platform::createFakePlatform();
    ThrowingHost host;
    TMacroFile doc;
    SetCurrentMacro(&doc);
    auto act = std::make_unique<TMacroAction>(&doc);
    act->SetActionType(TActionType(ak::Beep));
    act->SetVisible(true);
    doc.ActionList().Add(std::move(act));
    {
        Player player(*fake, host);
        player.SetPlaying(true);
        player.PlayMacro(0, 0, 1, &doc, false, false, false);
        QVERIFY(!player.Playing());
    }
    SetCurrentMacro(nullptr);
}

void TestPlayerLoop::rangesOutsideTheDocument()
{
    PlayerFixture f;
    f.addMacro(u"set a=1 | set b=2"_qs);
    f.player.SetPlaying(true);
    f.player.PlayMacro(-1, 7, 1, &f.doc, true, false, true);
    QCOMPARE(f.linesStarting(u"set"_qs), QStringList({u"set a=1"_qs, u"set b=2"_qs}));
    QVERIFY(!f.player.Playing());
}

void TestPlayerLoop::selectNextAfterPlay()
{
    PlayerFixture f;
    f.addMacro(u"kind 34 | kind 34"_qs);
    f.player.SelectNextAfterPlay = true;
    f.player.SetPlaying(true);
    f.player.PlayMacro(0, 0, 1, &f.doc, true, false, false);
    QCOMPARE(f.linesStarting(u"select"_qs), QStringList({u"select 0"_qs, u"select 1"_qs}));
}

// An embedded document's progress shows in the row of the embed action that is being played.
void TestPlayerLoop::embeddedProgressInTheEmbedRow()
{
    PlayerFixture f;
    TMacroAction* embed = f.add(ak::EmbedMacro);
    TMacroFile inner;
    inner.SetParentAction(embed);
    f.add(ak::SetVariable, [](TMacroAction& a) { a.SetText(u"x|1"_qs); }, &inner);
    f.add(ak::SetVariable, [](TMacroAction& a) { a.SetText(u"y|1"_qs); }, &inner);
    f.host.SelectAndShowRow(0);
    f.player.SetPlaying(true);
    f.player.PlayMacro(0, 1, 1, &inner, false, false, false);
    QVERIFY(f.linesStarting(u"row 0"_qs).contains(u"row 0 Executing macro (1 / 0)"_qs));
    QCOMPARE(f.linesStarting(u"select"_qs), QStringList({u"select 0"_qs})); // no row of the inner document
}

void TestPlayerLoop::pathPointsOfALoadedDocument()
{
    PlayerFixture f;
    f.addMacro(u"move 10 | move 10 | move 10 | set a=1 | move 10 | L: move 10"_qs);
    f.doc.ActionList().Items(2)->SetParam5(1); // a relative move starts no path of its own
    MarkPathPoints(f.doc);
    QStringList visible;
    for (const auto& act : f.doc.ActionList())
        visible.append(act->Visible() ? u"v"_qs : u"h"_qs);
    QCOMPARE(visible, QStringList({u"v"_qs, u"h"_qs, u"v"_qs, u"v"_qs, u"v"_qs, u"v"_qs}));
}

void TestPlayerLoop::theOneWait_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<bool>("messages");
    QTest::addColumn<qint64>("stopAt");  // virtual ms of a queued stop; -1 none
    QTest::addColumn<qint64>("doneAt");  // elapsed ms at which the tick reports done; -1 never
    QTest::addColumn<int>("end");        // Player::WaitEnd
    QTest::addColumn<qint64>("waited");
    QTest::addColumn<qint64>("turns");   // message-loop turns taken
    using E = Player::WaitEnd;
    QTest::newRow("elapses") << qint64(50) << qint64(10) << true << qint64(-1) << qint64(-1) << int(E::Elapsed)
                             << qint64(50) << qint64(5);
    QTest::newRow("last step is shortened") << qint64(25) << qint64(10) << true << qint64(-1) << qint64(-1)
                                            << int(E::Elapsed) << qint64(25) << qint64(3);
    QTest::newRow("zero") << qint64(0) << qint64(1) << true << qint64(-1) << qint64(-1) << int(E::Elapsed)
                          << qint64(0) << qint64(0);
    QTest::newRow("zero, done at the one look") << qint64(0) << qint64(1) << true << qint64(-1) << qint64(0)
                                                << int(E::Done) << qint64(0) << qint64(0);
    QTest::newRow("negative") << qint64(-5) << qint64(1) << true << qint64(-1) << qint64(-1) << int(E::Elapsed)
                              << qint64(0) << qint64(0);
    QTest::newRow("queued stop") << qint64(1000) << qint64(1) << true << qint64(300) << qint64(-1)
                                 << int(E::Interrupted) << qint64(300) << qint64(301);
    QTest::newRow("queued stop cannot arrive without messages")
        << qint64(1000) << qint64(1) << false << qint64(300) << qint64(-1) << int(E::Elapsed) << qint64(1000)
        << qint64(0);
    QTest::newRow("done by the tick") << qint64(1000) << qint64(10) << true << qint64(-1) << qint64(200)
                                      << int(E::Done) << qint64(200) << qint64(20);
}

// The wait every executor uses: virtual time, one message-loop turn per step, early ends.
void TestPlayerLoop::theOneWait()
{
    QFETCH(qint64, ms);
    QFETCH(qint64, step);
    QFETCH(bool, messages);
    QFETCH(qint64, stopAt);
    QFETCH(qint64, doneAt);
    QFETCH(int, end);
    QFETCH(qint64, waited);
    QFETCH(qint64, turns);
    PlayerFixture f;
    f.player.SetPlaying(true);
    if (stopAt >= 0)
        f.stopAfter(stopAt);
    const int64_t start = f.now();
    const Player::WaitEnd result = f.player.WaitWhilePlaying(ms, step, messages, [doneAt](int64_t elapsed) {
        return doneAt >= 0 && elapsed >= doneAt;
    });
    QCOMPARE(int(result), end);
    QCOMPARE(f.now() - start, waited);
    QCOMPARE(f.fake->fakeRunLoop().turns(), turns);
}

QTEST_GUILESS_MAIN(TestPlayerLoop)
#include "TestPlayerLoop.moc"
