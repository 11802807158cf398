// SPDX-License-Identifier: GPL-3.0-or-later
// The input and program executors on the fake desktop: what reaches the synthesis service (and when, in
// virtual time) for pointer paths in each mode, clicks, keys and typing, and what run, phrase, calculation
// and embed actions do.
#include "engine/input/HookClient.h"
#include "engine/play/MousePath.h"
#include "engine/record/DocumentRecorderHost.h"
#include "engine/record/Recorder.h"
#include "engine/screen/ScreenUtils.h"
#include "model/DesktopUtils.h"
#include "model/MacroFileFormat.h"
#include "model/Translate.h"
#include "tests/engine/PlayerFixture.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using qv::test::PlayerFixture;

namespace {

/// A visible move from (x, y) to (ex, ey) over ms.
PlayerFixture::Setup moveFrom(int x, int y, int ex, int ey, int ms)
{
    // The capture is by value, because the returned setup runs after moveFrom has returned and its
    // parameters are gone.
    return [=](TMacroAction& a) {
        a.SetParam1(x);
        a.SetParam2(y);
        a.SetParam3(ex);
        a.SetParam4(ey);
        a.SetDelay(ms);
    };
}

/// "move x,y" for each point.
QStringList movesTo(const std::vector<QPoint>& points)
{
    QStringList out;
    for (const QPoint& p : points)
        out.append(QStringLiteral("move %1,%2").arg(p.x()).arg(p.y()));
    return out;
}

// The expected moves of a linear path: `steps` evenly spaced points beginning at `from` itself,
// then the exact end, so steps + 1 entries. From 0 to 220 in 8 steps the stride is 27.5, which
// gives 0, 27, 55, 82, 110, 137, 165, 192 and then 220. Floor is not the same as a plain cast for
// leftward or upward paths: -27.5 becomes -28, not -27.
QStringList linearSteps(QPoint from, QPoint to, int steps)
{
    std::vector<QPoint> points;
    for (int i = 0; i < steps; ++i)
        points.push_back(from + QPoint(int(std::floor(double(i) * (to.x() - from.x()) / steps)),
                                       int(std::floor(double(i) * (to.y() - from.y()) / steps))));
    // Added apart from the loop, so that the path ends exactly on the target whatever the rounding
    // of the steps did.
    points.push_back(to);
    return movesTo(points);
}

/// Times (virtual ms since `start`) of the synthesised events of one kind.
QList<qint64> timesOf(PlayerFixture& f, platform::SynthEvent::Kind kind, int64_t start)
{
    // Times are taken relative to `start`, so a test does not depend on the value at which the
    // virtual clock happens to stand. The order is that of the log.
    QList<qint64> out;
    for (const platform::SynthEvent& e : f.fake->fakeSynth().log())
        if (e.kind == kind)
            out.append(e.timeMs - start);
    return out;
}

} // namespace

// Each test builds its own PlayerFixture, adds actions to the fixture's document, plays them and
// compares the log of the fake services with literal expectations. Waiting happens in virtual
// time, so durations can be compared exactly. A slot whose name ends in _data fills the rows for
// the slot of the same name without the suffix; Qt Test pairs them by name and runs the test once
// per row.
class TestPlayerInput : public QObject
{
    Q_OBJECT

private slots:
    void pathModes_data();
    void pathModes();
    void recordedPathPointsPlayOneByOne();
    void keptPathIsConsumedByAnAnimatedMove();
    void naturalPathIsSeeded();
    void stopEndsThePathButMakesTheFinalMove();
    void clicksButtonsWheelAndKeys_data();
    void clicksButtonsWheelAndKeys();
    void doubleClickCountsTwoClicksTenMillisecondsApart();
    void playedStopHotKeyDoesNotStop_data();
    void playedStopHotKeyDoesNotStop();
    void jitterStaysWithinThreePoints();
    void relativeMoves();
    void relativePathStartsAtThePointer();
    void typingModes_data();
    void typingModes();
    void recordedKeysTypeTheirCharacters_data();
    void recordedKeysTypeTheirCharacters();
    void humanTypingTypesTheTextOverItsTime();
    void runStartsTheProgramWithItsArgumentList();
    void runTellsWhichProgramDidNotStart();
    void phraseRunsLikeAProgramThenPauses();
    void beepRingsThePlatformBell();
    void calculations_data();
    void calculations();
    void embeddedMacroPlaysWithItsOwnRepeatCount();
    void embedOfAMissingFileOrACycleIsReportedAndPlaybackGoesOn();
    void failureInAnEmbeddedMacroEndsThePlayback_data();
    void failureInAnEmbeddedMacroEndsThePlayback();
};

void TestPlayerInput::pathModes_data()
{
    // The mode is the number of a TPathMode and is cast back in the test. Each row is a move of
    // 1000 ms at normal speed, and `elapsed` is the virtual time the whole playback takes.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("waitsShown");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<qint64>("elapsed");

    const QPoint o(0, 0);
    // 220 points at step 18 (100 %): 10 steps of 98 ms, 20 ms left, paused because waits are shown.
    QTest::newRow("linear 100 %") << 1 << 100 << true << QPoint(220, 0) << linearSteps(o, {220, 0}, 10) << qint64(1000);
    // 200 %: step 22, Floor(220 / 26.4) = 8 steps of Floor(500 / 8) - 2 = 60 ms, 20 ms left.
    QTest::newRow("linear 200 %") << 1 << 200 << true << QPoint(220, 0) << linearSteps(o, {220, 0}, 8) << qint64(500);
    // The same 10 steps of 98 ms, but the 20 ms that the steps leave over are dropped: 980 instead
    // of 1000.
    QTest::newRow("linear, waits hidden: no rest") << 1 << 100 << false << QPoint(220, 0)
                                                   << linearSteps(o, {220, 0}, 10) << qint64(980);
    // A speed of 0 must not reach a division or stretch the move; steps and time equal those of
    // the 100 % row.
    QTest::newRow("speed 0 plays as 100") << 1 << 0 << true << QPoint(220, 0) << linearSteps(o, {220, 0}, 10)
                                          << qint64(1000);
    // The distance is about 18.03 points, less than one stride of 21.6 (18 × 1.2), so there are no
    // intermediate steps. Only the final move is sent, and the whole second counts as rest, which
    // is paused here and dropped in the next row.
    QTest::newRow("short move: rest paused") << 1 << 100 << true << QPoint(15, 10)
                                             << QStringList{u"move 15,10"_qs} << qint64(1000);
    QTest::newRow("short move, waits hidden") << 1 << 100 << false << QPoint(15, 10)
                                              << QStringList{u"move 15,10"_qs} << qint64(0);
    // A move of zero length is a case of its own: it sends its one move and takes the full
    // duration even with waits hidden, where the short move above takes no time.
    QTest::newRow("to its own start") << 1 << 100 << false << QPoint(0, 0) << QStringList{u"move 0,0"_qs}
                                      << qint64(1000);
    // The expected curve comes from the path functions themselves, so this row checks the number
    // of steps, their order and the total time, not the shape of the curve. The straight distance
    // from (0, 0) to (300, 400) is 500, and 500 / 21.6 gives 23 steps.
    QPoint c1, c2;
    MousePathControlPoints(o, QPoint(300, 400), c1, c2);
    std::vector<QPoint> curve;
    for (int i = 0; i < 23; ++i) // Floor(500 / 21.6)
        curve.push_back(BezierPoint(o, c1, c2, QPoint(300, 400), 23, i));
    // The loop stops at step 22 of 23, so the end point has to be added by hand.
    curve.push_back(QPoint(300, 400));
    QTest::newRow("spline") << 2 << 100 << true << QPoint(300, 400) << movesTo(curve) << qint64(1000);
    // As recorded without hidden points after it: played as linear.
    QTest::newRow("as recorded, alone") << 0 << 100 << true << QPoint(220, 0) << linearSteps(o, {220, 0}, 10)
                                        << qint64(1000);
}

void TestPlayerInput::pathModes()
{
    QFETCH(int, mode);
    QFETCH(int, speed);
    QFETCH(bool, waitsShown);
    QFETCH(QPoint, end);
    QFETCH(QStringList, moves);
    QFETCH(qint64, elapsed);
    PlayerFixture f;
    f.doc.SetPathMode(TPathMode(mode));
    f.doc.SetSpeed(speed);
    f.doc.SetShowSleeps(waitsShown);
    f.add(ak::MouseMove, moveFrom(0, 0, end.x(), end.y(), 1000));
    // Read after the setup and directly before playing, so that only playback counts towards the
    // elapsed time.
    const int64_t start = f.now();
    f.play();
    QCOMPARE(f.synthesised(), moves);
    QCOMPARE(f.now() - start, elapsed);
}

// In the "as recorded" mode each point's delay is waited after its move, not before it. The moves
// therefore come at 0, 10 and 10 + 20 = 30 ms, and playback ends at 30 + 30 = 60 ms; the beep at
// the end adds no time.
void TestPlayerInput::recordedPathPointsPlayOneByOne()
{
    PlayerFixture f;
    f.doc.SetPathMode(kPathModeAsRecorded);
    f.add(ak::MouseMove, moveFrom(0, 0, 5, 5, 10));
    f.addPathPoint(10, 10)->SetDelay(20);
    f.addPathPoint(20, 20)->SetDelay(30);
    f.add(ak::Beep);
    const int64_t start = f.now();
    f.play();
    QCOMPARE(f.synthesised(), (QStringList{u"move 5,5"_qs, u"move 10,10"_qs, u"move 20,20"_qs}));
    QCOMPARE(timesOf(f, platform::SynthEvent::MouseMove, start), (QList<qint64>{0, 10, 30}));
    QCOMPARE(f.now() - start, qint64(60));

    // Without kept paths the visible move goes to its start first.
    PlayerFixture g;
    g.doc.SetSaveMousePath(false);
    g.add(ak::MouseMove, moveFrom(1, 2, 5, 5, 10));
    g.addPathPoint(10, 10);
    g.play();
    QCOMPARE(g.synthesised(), (QStringList{u"move 1,2"_qs, u"move 5,5"_qs, u"move 10,10"_qs}));
}

// In an animated mode the hidden points that follow a visible move are merged into it, and
// playback continues after them.
void TestPlayerInput::keptPathIsConsumedByAnAnimatedMove()
{
    PlayerFixture f;
    f.doc.SetPathMode(kPathModeLinear);
    f.add(ak::MouseMove, moveFrom(0, 0, 3, 3, 999)); // its own duration is not used
    // The two durations add up to 1000 ms, so the merged path has the timing of the 100 % linear
    // row: 10 steps of 98 ms and 20 ms of rest. The visible move's own end (3, 3) appears nowhere
    // in the result.
    f.addPathPoint(100, 0)->SetDelay(400);
    f.addPathPoint(220, 0)->SetDelay(600);
    f.add(ak::Beep);
    const int64_t start = f.now();
    f.play();
    // One path from the start to the last point's end over the points' durations; the points are not
    // played one by one.
    QCOMPARE(f.synthesised(), linearSteps({0, 0}, {220, 0}, 10));
    QCOMPARE(f.now() - start, qint64(1000));
    QCOMPARE(f.linesStarting(u"select"_qs), (QStringList{u"select 0"_qs, u"select 1"_qs}));
}

void TestPlayerInput::naturalPathIsSeeded()
{
    QStringList first;
    for (int run = 0; run < 2; ++run) {
        PlayerFixture f;
        // The seed has to be set before playing and again for each run, because each run has a new
        // fixture with its own random source. Equal seeds must then give the same moves point for
        // point.
        f.fake->fakeRandom().seed(99);
        f.doc.SetPathMode(kPathModeNatural);
        f.add(ak::MouseMove, moveFrom(10, 10, 610, 410, 1000));
        const int64_t start = f.now();
        f.play();
        const QStringList moves = f.synthesised();
        // Guards against a path that collapses into a single jump, which would satisfy the check
        // of the last move below.
        QVERIFY(moves.size() > 10);
        QCOMPARE(moves.last(), u"move 610,410"_qs);
        // 90 % of the duration, each step's share rounded on its own; nothing remains to pause.
        QVERIFY2(std::abs(f.now() - start - 900) <= moves.size(), qPrintable(QString::number(f.now() - start)));
        if (run == 0)
            first = moves;
        else
            QCOMPARE(moves, first);
    }
}

void TestPlayerInput::stopEndsThePathButMakesTheFinalMove()
{
    PlayerFixture f;
    f.doc.SetPathMode(kPathModeLinear);
    f.add(ak::MouseMove, moveFrom(0, 0, 220, 0, 1000));
    // The stop comes from inside the player's own wait. 250 ms lies between the third step at 196
    // ms and the fourth, due at 294 ms, so exactly three steps are out when the flag drops. The
    // final move is still sent, which leaves the pointer where the next action would expect it.
    f.fake->fakeClock().callAfter(250, [&f] { f.player.fPlaying = false; });
    f.play();
    const QStringList moves = f.synthesised();
    QCOMPARE(moves.size(), 4); // steps at 0, 98, 196, then the final move
    QCOMPARE(moves.last(), u"move 220,0"_qs);
}

void TestPlayerInput::clicksButtonsWheelAndKeys_data()
{
    // Kinds are written as plain numbers: 1 is a button, 2 the wheel, 3 a click, 4 a key that goes
    // down or up, and 5 a full key press.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("params"); // fParam1..fParam5
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<qint64>("elapsed");

    // Buttons and clicks keep their point in fParam3/fParam4.
    // A button or key held at the end of playback is released then.
    QTest::newRow("left button down") << 1 << QList<int>{0, 1, 40, 50, 0} << 1
                                      << QStringList{u"move 40,50"_qs, u"down0 40,50"_qs, u"up0 40,50"_qs}
                                      << qint64(10);
    // fParam1 chooses the button and fParam2 says whether it goes down. The 10 ms follow the move
    // and come before the button event. Nothing is held afterwards, so no release is added at the
    // end.
    QTest::newRow("right button up") << 1 << QList<int>{1, 0, 40, 50, 0} << 1
                                     << QStringList{u"move 40,50"_qs, u"up1 40,50"_qs} << qint64(10);
    // 10 ms after the move and 10 ms after the down and up pair make 20. With a count of 0, as in
    // the next row, the pair and its pause fall away and 10 ms remain.
    QTest::newRow("click") << 3 << QList<int>{0, 0, 7, 8, 0} << 1
                           << QStringList{u"move 7,8"_qs, u"down0 7,8"_qs, u"up0 7,8"_qs} << qint64(20);
    QTest::newRow("click count 0: only the move") << 3 << QList<int>{0, 0, 7, 8, 0} << 0
                                                  << QStringList{u"move 7,8"_qs} << qint64(10);
    // fParam1 selects the axis and fParam2 is the signed amount. The wheel turns where the pointer
    // is: the point in fParam3 and fParam4 causes no move, and no time passes.
    QTest::newRow("vertical wheel") << 2 << QList<int>{2048, -3, 0, 0, 0} << 1 << QStringList{u"wheel -3,0"_qs}
                                    << qint64(0);
    QTest::newRow("horizontal wheel") << 2 << QList<int>{4096, 5, 0, 0, 0} << 1 << QStringList{u"wheel 0,5"_qs}
                                      << qint64(0);
    // Key code 0 is a real key and must not be taken for "no key". The 97 in fParam2 has no effect
    // on the events, and fParam3 says whether the key goes down. The key is still held when the
    // macro ends, hence the added key-up.
    QTest::newRow("key down") << 4 << QList<int>{0, 97, 1, 0, 0} << 1
                              << QStringList{u"key 0 down"_qs, u"key 0 up"_qs} << qint64(10);
    // The count repeats the single event, with 10 ms for each one. A key-up is sent even though
    // the key was never down.
    QTest::newRow("key up twice") << 4 << QList<int>{0, 97, 0, 0, 0} << 2
                                  << QStringList{u"key 0 up"_qs, u"key 0 up"_qs} << qint64(20);
    QTest::newRow("key press") << 5 << QList<int>{36, 13, 0, 0, 0} << 1
                               << QStringList{u"key 36 down"_qs, u"key 36 up"_qs} << qint64(10);
}

void TestPlayerInput::clicksButtonsWheelAndKeys()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, params);
    QFETCH(int, count);
    QFETCH(QStringList, events);
    QFETCH(qint64, elapsed);
    PlayerFixture f;
    f.add(kind, [&](TMacroAction& a) {
        a.SetParam1(params[0]);
        a.SetParam2(params[1]);
        a.SetParam3(params[2]);
        a.SetParam4(params[3]);
        a.SetParam5(params[4]);
        a.SetCount(count);
    });
    const int64_t start = f.now();
    f.play();
    QCOMPARE(f.synthesised(), events);
    QCOMPARE(f.now() - start, elapsed);
}

// The click state is what tells the receiver that the second click belongs to the first: both
// events of the first pair carry 1 and both of the second carry 2. The move goes out at 0 ms, the
// pairs at 10 and 20 ms, with down and up of a pair at the same moment.
void TestPlayerInput::doubleClickCountsTwoClicksTenMillisecondsApart()
{
    PlayerFixture f;
    f.add(ak::MouseClick, [](TMacroAction& a) {
        a.SetParam3(30);
        a.SetParam4(40);
        a.SetCount(2);
    });
    const int64_t start = f.now();
    f.play();
    QList<int> states;
    for (const platform::SynthEvent& e : f.fake->fakeSynth().log())
        if (e.kind == platform::SynthEvent::MouseButton)
            states.append(e.clickState);
    QCOMPARE(states, (QList<int>{1, 1, 2, 2}));
    QCOMPARE(timesOf(f, platform::SynthEvent::MouseButton, start), (QList<qint64>{10, 10, 20, 20}));
}

void TestPlayerInput::jitterStaysWithinThreePoints()
{
    PlayerFixture f;
    // With a fixed seed the 200 offsets are the same in each run, so the check for the full range
    // below cannot fail by chance.
    f.fake->fakeRandom().seed(5);
    for (int i = 0; i < 200; ++i)
        f.add(ak::MouseClick, [](TMacroAction& a) {
            a.SetParam3(100);
            a.SetParam4(200);
            a.SetParam5(MakeLong(0, 1)); // jitter, absolute
        });
    f.play();
    std::set<int> dx;
    for (const platform::SynthEvent& e : f.fake->fakeSynth().log()) {
        if (e.kind != platform::SynthEvent::MouseMove)
            continue;
        QVERIFY(std::abs(e.pos.x() - 100) <= 3 && std::abs(e.pos.y() - 200) <= 3);
        dx.insert(int(e.pos.x()) - 100);
    }
    // The loop has already limited the offsets to -3 to 3, which allows seven whole values.
    // Finding all seven shows that both ends of the range are reached, not merely that the limit
    // holds.
    QCOMPARE(dx.size(), size_t(7));
}

// Traces the last relative point through three clicks. It starts at (0, 0), so the point (10, 20)
// is sent as (10, 20). The offset (5, -4) is sent as it is and brings the last point to (15, 16).
// The point (40, 40) is then sent as (40 - 15, 40 - 16) = (25, 24).
void TestPlayerInput::relativeMoves()
{
    PlayerFixture f;
    f.doc.SetRelativeMouseMove(true);
    // The pointer starts away from the origin to show that the differences are counted from the
    // last relative point, not from the real position. The three deltas add up to (40, 40), hence
    // (540, 540) at the end.
    f.fake->fakeSynth().setPointerPos(QPointF(500, 500));
    f.add(ak::MouseClick, [](TMacroAction& a) { // a point, sent as the difference to the last one
        a.SetParam3(10);
        a.SetParam4(20);
    });
    f.add(ak::MouseClick, [](TMacroAction& a) { // an offset, added to the last point
        a.SetParam3(5);
        a.SetParam4(-4);
        a.SetParam5(1);
    });
    f.add(ak::MouseClick, [](TMacroAction& a) {
        a.SetParam3(40);
        a.SetParam4(40);
    });
    f.play();
    QList<QPointF> deltas;
    for (const platform::SynthEvent& e : f.fake->fakeSynth().log())
        if (e.kind == platform::SynthEvent::MouseMove)
            deltas.append(e.delta);
    QCOMPARE(deltas, (QList<QPointF>{{10, 20}, {5, -4}, {25, 24}}));
    QCOMPARE(f.player.LastRelativePos, QPoint(40, 40));
    QCOMPARE(f.fake->fakeSynth().pointerPos(), QPointF(540, 540));
}

void TestPlayerInput::relativePathStartsAtThePointer()
{
    // A relative path goes from where the pointer is by its offset; the window offset (already in the
    // pointer's position) is not added a second time.
    PlayerFixture f;
    // From x = 300 the offset of 44 ends at 344. 44 / 21.6 gives two steps, so the moves are 300,
    // 322 and 344. Adding the window offset again would shift them by 100.
    f.fake->fakeSynth().setPointerPos(QPointF(300, 200));
    TMacroAction* act = f.add(ak::MouseMove, [](TMacroAction& a) {
        a.SetParam1(44);
        a.SetParam2(0);
        a.SetParam5(1);
        a.SetDelay(100);
    });
    f.player.MousePosWndOffset = QPoint(100, 0);
    // The executor is called directly here, without f.play(), so the flag must be set by hand: a
    // path is cut short to its final move once it is false.
    f.player.fPlaying = true;
    QCOMPARE(f.player.PlayMouseMove(act, -1), 1);
    QCOMPARE(f.synthesised(), (QStringList{u"move 300,200"_qs, u"move 322,200"_qs, u"move 344,200"_qs}));
}

void TestPlayerInput::typingModes_data()
{
    // Kind 6 is a characters action and kind 10 a text action. For text, param1 = 1 pastes instead
    // of typing. param4 is 0 in each row, which keeps out the human typing that has its own test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("param1");
    QTest::addColumn<int>("param4");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("characters, one: its character") << 6 << u"a"_qs << 0 << 0 << QStringList{u"char a"_qs}
                                                    << qint64(0) << QString();
    // A carriage return followed by a line feed is one line break and is sent as a single
    // character, so four code units give three events. Characters actions take no time, unlike
    // text, which takes 13 ms per character.
    QTest::newRow("characters, several") << 6 << u"Gü\r\n"_qs << 0 << 0
                                         << QStringList{u"char G"_qs, u"char ü"_qs, u"char \n"_qs} << qint64(0)
                                         << QString();
    QTest::newRow("characters, empty") << 6 << QString() << 0 << 0 << QStringList{} << qint64(0) << QString();
    QTest::newRow("text, one is typed") << 10 << u"ß"_qs << 0 << 0 << QStringList{u"char ß"_qs} << qint64(13)
                                        << QString();
    QTest::newRow("text typed, 13 ms each") << 10 << u"hi!"_qs << 0 << 0
                                            << QStringList{u"char h"_qs, u"char i"_qs, u"char !"_qs} << qint64(39)
                                            << QString();
    // Pasting sends no characters: the text goes to the clipboard and one key is pressed while the
    // paste modifier is held. The text is still on the clipboard when playback has ended.
    QTest::newRow("text pasted") << 10 << u"hello Grüße"_qs << 1 << 0
                                 << QStringList{u"flags 262144"_qs, u"key 9 down"_qs, u"key 9 up"_qs, u"flags 0"_qs}
                                 << qint64(0) << u"hello Grüße"_qs;
}

void TestPlayerInput::typingModes()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, param1);
    QFETCH(int, param4);
    QFETCH(QStringList, events);
    QFETCH(qint64, elapsed);
    QFETCH(QString, clipboard);
    PlayerFixture f;
    // The modifier used for pasting is set by the test, so the expected flags do not depend on the
    // platform's own choice. Key 59 is the one the recorded key rows below call Control.
    f.fake->fakeSynth().setPasteModifierKeyCode(59);
    f.add(kind, [&](TMacroAction& a) {
        a.SetText(text);
        a.SetParam1(param1);
        a.SetParam2(0); // key code of a single character
        a.SetParam4(param4);
    });
    const int64_t start = f.now();
    f.play();
    QCOMPARE(f.synthesised(), events);
    QCOMPARE(f.now() - start, elapsed);
    // A clipboard without text reads as an empty string, so the rows that do not paste also check
    // that typing leaves no text there.
    QCOMPARE(f.fake->fakeClipboard().text().value_or(QString()), clipboard);
}

void TestPlayerInput::recordedKeysTypeTheirCharacters_data()
{
    // Each action: kind, fParam1 (key), fParam2, fParam3 (down), fParam4 (the recorded character); a characters
    // action (kind 6) has the text "@" and its key in fParam2.
    QTest::addColumn<QList<QList<int>>>("actions");
    QTest::addColumn<bool>("alwaysUseVK");
    QTest::addColumn<QStringList>("events");
    constexpr int kShift = 56, kControl = 59, kKey2 = 19, kKeyC = 8;
    QTest::newRow("key press with its character") << QList<QList<int>>{{5, kKey2, 0, 0, '@'}} << false
                                                  << QStringList{u"char @"_qs};
    // Shift alone does not turn the character back into a key: the character is sent between the
    // two changes of the flags. Control in the next row does, since a shortcut depends on the key
    // and not on the character.
    QTest::newRow("under Shift") << QList<QList<int>>{{4, kShift, 0, 1, 0}, {5, kKey2, 0, 0, '@'}, {4, kShift, 0, 0, 0}}
                                 << false << QStringList{u"flags 131072"_qs, u"char @"_qs, u"flags 0"_qs};
    QTest::newRow("under Control the key") << QList<QList<int>>{{4, kControl, 0, 1, 0}, {5, kKeyC, 0, 0, 'c'},
                                                                {4, kControl, 0, 0, 0}}
                                           << false
                                           << QStringList{u"flags 262144"_qs, u"key 8 down"_qs, u"key 8 up"_qs,
                                                          u"flags 0"_qs};
    // The recording holds the character in both halves of the stroke, but it may be typed only
    // once.
    QTest::newRow("key down and up: the character once")
        << QList<QList<int>>{{4, kKey2, 0, 1, '@'}, {4, kKey2, 0, 0, '@'}} << false << QStringList{u"char @"_qs};
    QTest::newRow("no character: the key") << QList<QList<int>>{{5, kKey2, 0, 0, 0}} << false
                                           << QStringList{u"key 19 down"_qs, u"key 19 up"_qs};
    QTest::newRow("Space stays a key") << QList<QList<int>>{{5, 49, 0, 0, ' '}} << false
                                       << QStringList{u"key 49 down"_qs, u"key 49 up"_qs};
    QTest::newRow("virtual keys: the key") << QList<QList<int>>{{5, kKey2, 0, 0, '@'}} << true
                                           << QStringList{u"key 19 down"_qs, u"key 19 up"_qs};
    QTest::newRow("characters, one, virtual keys: the key") << QList<QList<int>>{{6, 0, 12, 0, 0}} << true
                                                            << QStringList{u"key 12 down"_qs, u"key 12 up"_qs};
    // Code 255 stands for a key that cannot be pressed, so the character is the only thing left to
    // play, even with virtual keys on. It comes from fParam4 in a key press (0xBD is the code
    // point of ½) and from the text in a characters action.
    QTest::newRow("a key without a place: its character, whatever the setting")
        << QList<QList<int>>{{5, 255, 0, 0, 0xBD}, {6, 0, 255, 0, 0}} << true
        << QStringList{u"char ½"_qs, u"char @"_qs};
}

// A recorded key plays the character it typed, so that it types the same under another layout; a key among
// Control, Option or Command, a key that typed no character and the "virtual keys" setting play the key.
void TestPlayerInput::recordedKeysTypeTheirCharacters()
{
    QFETCH(QList<QList<int>>, actions);
    QFETCH(bool, alwaysUseVK);
    QFETCH(QStringList, events);
    PlayerFixture f;
    // This setting belongs to the player, not to the document, so it is not set through f.doc like
    // the path settings.
    f.player.fAlwaysUseVK = alwaysUseVK;
    for (const QList<int>& p : actions) {
        f.add(p[0], [&](TMacroAction& a) {
            if (p[0] == 6)
                a.SetText(u"@"_qs);
            a.SetParam1(p[1]);
            a.SetParam2(p[2]);
            a.SetParam3(p[3]);
            a.SetParam4(p[4]);
        });
    }
    f.play();
    QCOMPARE(f.synthesised(), events);
}

void TestPlayerInput::humanTypingTypesTheTextOverItsTime()
{
    PlayerFixture f;
    f.doc.SetSpeed(200);
    const QString text = u"hello Grüße, twice as fast"_qs;
    f.add(ak::TextOutput, [&](TMacroAction& a) {
        a.SetText(text);
        a.SetParam4(1);
    });
    const int64_t start = f.now();
    f.play();
    QString typed;
    for (const platform::SynthEvent& e : f.fake->fakeSynth().log())
        if (e.kind == platform::SynthEvent::UnicodeChar)
            typed += QChar(e.character);
    // Comparing the joined characters shows that typing in chunks neither loses nor reorders any.
    QCOMPARE(typed, text);
    // length × Round(54 / 2) ms, less what the division among a chunk's characters cuts off.
    const int64_t total = text.size() * 27;
    QVERIFY2(f.now() - start <= total && f.now() - start >= total - text.size(),
             qPrintable(QString::number(f.now() - start)));
}

void TestPlayerInput::playedStopHotKeyDoesNotStop_data()
{
    QTest::addColumn<bool>("asKeyPress"); // kind 5, else a key-down and a key-up (kind 4)
    QTest::newRow("key press") << true;
    QTest::newRow("key down and up") << false;
}

// The macro plays Control+F12, the stop hot key: the input hook sees it come back, and playback goes on.
void TestPlayerInput::playedStopHotKeyDoesNotStop()
{
    QFETCH(bool, asKeyPress);
    constexpr int kControl = 59;
    constexpr int kF12 = 111;
    PlayerFixture f;
    // Without the echo the hook would never see the played keys, and the test would pass without
    // checking anything.
    f.fake->fakeSynth().setEchoToHook(true);
    f.player.fStopHotkey = MakeShortcut(kF12, LxbShift::Control);
    DocumentRecorderHost recorderHost(f.doc);
    // If the hook took the played keys for the user's hot key, this callback would end playback
    // before the beep.
    recorderHost.SetOnStop([&f] { f.player.SetPlaying(false); });
    Recorder recorder(*f.fake, f.player.Input(), recorderHost);
    recorder.AttachPlayer(&f.player);
    recorder.StartInputHook();
    // Declared last, so it is destroyed first: the hook is gone before the recorder, its host and
    // the fixture are. This also holds when a failed check returns early.
    const struct HookRemoval {
        ~HookRemoval() { RemoveInputHook(); } // before the fixture's platform goes, on every way out
    } hookRemoval;
    const auto key = [&f](int code, bool down) {
        f.add(ak::Key, [=](TMacroAction& a) {
            a.SetParam1(code);
            a.SetParam3(down ? 1 : 0);
        });
    };
    // Control goes down before F12 and up after it, so that F12 arrives as the very combination
    // set as the stop hot key.
    key(kControl, true);
    if (asKeyPress) {
        f.add(ak::KeyPress, [](TMacroAction& a) { a.SetParam1(kF12); });
    } else {
        key(kF12, true);
        key(kF12, false);
    }
    key(kControl, false);
    f.add(ak::Beep);
    f.play();
    // The beep is the last action; its single ring proves that playback got past the hot key.
    QCOMPARE(f.fake->fakeBell().rings(), 1);
    QVERIFY(!f.player.SkipStopAction);
}

void TestPlayerInput::runStartsTheProgramWithItsArgumentList()
{
    PlayerFixture f;
    // Nothing is saved under this name. It only supplies the folder against which a relative
    // program path containing a slash is resolved.
    f.doc.fFileName = u"/home/u/macros/m.qvf"_qs;
    // The part before the bar is the program, the rest its arguments. Quotes group words and are
    // removed, also inside a word (x="a b" becomes x=a b), and $HOME stays as written because no
    // shell is involved.
    f.add(ak::Run, [](TMacroAction& a) { a.SetText(u"tools/argv-recorder|one \"two words\" $HOME x=\"a b\""_qs); });
    f.add(ak::Run, [](TMacroAction& a) { a.SetText(u"/usr/bin/env|"_qs); });
    // A bare name is looked up on PATH, not in the macro's folder, and gets its arguments; a web address in a
    // saved macro stays a web address.
    f.add(ak::Run, [](TMacroAction& a) { a.SetText(u"xterm|-title qvterm -geometry 80x20+100+600"_qs); });
    f.add(ak::Run, [](TMacroAction& a) { a.SetText(u"https://example.com/start"_qs); });
    f.play();
    const auto& started = f.fake->fakeWorkspace().started;
    // Four actions but three programs: the web address is opened as a URL and starts nothing.
    QCOMPARE(started.size(), 3);
    QCOMPARE(started[0].first, u"/home/u/macros/tools/argv-recorder"_qs);
    QCOMPARE(started[0].second, BuildLaunchArguments(u"one \"two words\" $HOME x=\"a b\""_qs));
    // The literal list pins the splitting itself; the comparison above only shows that the player
    // uses the shared function.
    QCOMPARE(started[0].second, (QStringList{u"one"_qs, u"two words"_qs, u"$HOME"_qs, u"x=a b"_qs}));
    QCOMPARE(started[1], (QPair<QString, QStringList>{u"/usr/bin/env"_qs, {}}));
    QCOMPARE(started[2], (QPair<QString, QStringList>{u"xterm"_qs, {u"-title"_qs, u"qvterm"_qs, u"-geometry"_qs,
                                                                     u"80x20+100+600"_qs}}));
    QCOMPARE(f.fake->fakeWorkspace().openedUrls, QList<QUrl>{QUrl(u"https://example.com/start"_qs)});
    QVERIFY(f.linesStarting(u"hint"_qs).isEmpty()); // a start that worked tells nothing
}

// A program that does not start stops nothing: the notification names it with the reason, and so does the
// window's hint panel.
void TestPlayerInput::runTellsWhichProgramDidNotStart()
{
    SetUiTextProvider([](int id) { return id == 2112 ? u"Could not start %s: %s"_qs : QString(); });
    // The provider is global to the process. The guard resets it even when a check fails and
    // returns early, so later tests do not see this text.
    const auto restore = qScopeGuard([] { SetUiTextProvider(nullptr); });
    PlayerFixture f;
    f.fake->fakeWorkspace().result = false;
    f.add(ak::Run, [](TMacroAction& a) { a.SetText(u"qvterm-missing|-title x"_qs); });
    f.add(ak::Beep);
    f.play();
    // The fake notes the attempt even though it reports failure, so this shows that the start was
    // tried once and not repeated.
    QCOMPARE(f.fake->fakeWorkspace().started.size(), 1);
    QCOMPARE(f.linesStarting(u"select"_qs), QStringList({u"select 0"_qs, u"select 1"_qs}));
    const QString reason = f.fake->fakeWorkspace().startError;
    QCOMPARE(f.linesStarting(u"hint"_qs),
             QStringList{u"hint %1 Could not start qvterm-missing: %2 | "_qs.arg(kFailureHintTag)
                             .arg(reason)});
    const auto& posted = f.fake->fakeNotifier().posted();
    QCOMPARE(posted.size(), std::size_t(1));
    QCOMPARE(posted[0].body, u"qvterm-missing: "_qs + reason);
}

// A phrase action starts field 3 with the arguments of field 7 as a run action does, then pauses 500 ms;
// it asks nothing of the sibling and tells the user nothing.
void TestPlayerInput::phraseRunsLikeAProgramThenPauses()
{
    PlayerFixture f;
    f.doc.fFileName = u"/home/u/macros/m.qvf"_qs;
    // The sibling is set to fail, so a phrase that depended on it would show.
    f.fake->fakeSiblingLink().result = false;
    f.add(ak::Phrase, [](TMacroAction& a) { a.SetText(u"/usr/bin/greet|team \"very loud\""_qs); });
    f.add(ak::Beep);
    const int64_t start = f.now();
    f.play();
    const auto& started = f.fake->fakeWorkspace().started;
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].first, u"/usr/bin/greet"_qs);
    QCOMPARE(started[0].second, BuildLaunchArguments(u"team \"very loud\""_qs));
    QVERIFY(f.fake->fakeSiblingLink().requests.isEmpty());
    QVERIFY(f.fake->fakeNotifier().posted().empty());
    // The whole time is the pause after the start; neither the start nor the beep takes virtual
    // time.
    QCOMPARE(f.now() - start, qint64(500));
    QCOMPARE(f.linesStarting(u"select"_qs).size(), 2); // playback goes on
}

void TestPlayerInput::beepRingsThePlatformBell()
{
    PlayerFixture f;
    f.add(ak::Beep);
    f.add(ak::Beep);
    f.play();
    QCOMPARE(f.fake->fakeBell().rings(), 2);
}

void TestPlayerInput::calculations_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("result");
    // An operator at the front works on an implied 0: 0 - 5 + 2 is -3 and, in the next row, 0 * 4
    // is 0.
    QTest::newRow("leading minus") << u"-5+2"_qs << u"-3"_qs;
    QTest::newRow("leading times") << u"*4"_qs << u"0"_qs;
    // Blanks, tabs and line breaks are ignored. The result also pins the precedence: 1 + 2 * 3 is
    // 7, while working from left to right would give 9.
    QTest::newRow("blanks and line breaks") << u" 1 +\t2\r\n* 3 "_qs << u"7"_qs;
    QTest::newRow("empty") << QString() << u"0"_qs;
    QTest::newRow("blank") << u" \t "_qs << u"0"_qs;
    // An expression that cannot be evaluated, here for its open bracket, gives 0 and does not stop
    // the assignment.
    QTest::newRow("error") << u"2*(3"_qs << u"0"_qs;
}

void TestPlayerInput::calculations()
{
    QFETCH(QString, expr);
    QFETCH(QString, result);
    PlayerFixture f;
    TMacroAction* act = f.add(ak::Calculation, [&](TMacroAction& a) {
        a.SetText(expr);
        a.SetTargetLabel(u"sum"_qs);
    });
    f.play();
    QCOMPARE(VariableStore().GetVariable(u"sum"_qs), result);
    // The store also keeps which action set the variable. As this is checked for the empty and
    // faulty expressions too, their 0 must have been assigned by this action.
    QCOMPARE(VariableStore().Setter(u"sum"_qs), act);
}

namespace {

/// A key press of `key` (its key-down line tells which action played).
void addKey(PlayerFixture& f, int key, TMacroFile* into = nullptr)
{
    f.add(ak::KeyPress, [key](TMacroAction& a) { a.SetParam1(key); }, into);
}

void addEmbed(PlayerFixture& f, const QString& file, TMacroFile* into = nullptr)
{
    f.add(ak::EmbedMacro, [file](TMacroAction& a) { a.SetText(file); }, into);
}

/// Collects the loader's error reports while it lives.
struct LoadErrors {
    QStringList files;
    LoadErrors()
    {
        // The callback is global and holds a pointer to this object, so the object must stay in
        // place while macros load, and only one may exist at a time: the destructor clears the
        // callback instead of restoring an earlier one.
        OnLoadError = [this](TMacroFile* sender, int, const QString&) { files.append(sender->FileName()); };
    }
    ~LoadErrors() { OnLoadError = nullptr; }
};

QStringList keyDowns(const PlayerFixture& f)
{
    // Drops key-ups and flag changes, so that one line remains for each key press played.
    return f.synthesised().filter(QRegularExpression(u"^key .* down$"_qs));
}

} // namespace

void TestPlayerInput::embeddedMacroPlaysWithItsOwnRepeatCount()
{
    QTemporaryDir dir;
    PlayerFixture f;
    {
        // The inner document lives only in this block. By the time of playback just the saved file
        // is left, so the player has to load it from disk, repeat count included.
        TMacroFile inner;
        inner.SetDocRepeatCount(2);
        addKey(f, 1, &inner);
        QVERIFY(inner.SaveToFile(dir.filePath(u"inner.qvf"_qs)));
    }
    f.doc.fFileName = dir.filePath(u"outer.qvf"_qs);
    addEmbed(f, u"inner.qvf"_qs); // relative to the embedding file's folder
    addKey(f, 2);
    SetCurrentMacro(&f.doc);
    f.play();
    // The count of 2 applies to the embedded macro alone: its key plays twice, then the outer
    // macro goes on and plays key 2 once.
    QCOMPARE(keyDowns(f), (QStringList{u"key 1 down"_qs, u"key 1 down"_qs, u"key 2 down"_qs}));
    QVERIFY(!f.player.Playing());
}

// Expected course: the missing file is reported, key 1 plays, inner plays key 3, its embed of
// outer is refused and reported, key 4 plays, outer's embed of itself is refused and reported, and
// key 2 plays. Each refusal skips just the one embed action.
void TestPlayerInput::embedOfAMissingFileOrACycleIsReportedAndPlaybackGoesOn()
{
    QTemporaryDir dir;
    const QString outer = dir.filePath(u"outer.qvf"_qs);
    const QString inner = dir.filePath(u"inner.qvf"_qs);
    PlayerFixture f;
    {
        // inner plays a key, then embeds outer (which is playing): a cycle.
        TMacroFile doc;
        addKey(f, 3, &doc);
        addEmbed(f, outer, &doc);
        addKey(f, 4, &doc);
        QVERIFY(doc.SaveToFile(inner));
    }
    addEmbed(f, dir.filePath(u"missing.qvf"_qs));
    addKey(f, 1);
    addEmbed(f, u"inner.qvf"_qs);
    addEmbed(f, u"outer.qvf"_qs); // itself
    addKey(f, 2);
    // Saving puts outer on disk, so its embeds are refused for the cycle and not because the file
    // is missing. The save also ties the document to its folder, which the relative names above
    // need, as fFileName is not set here.
    QVERIFY(f.doc.SaveToFile(outer));
    SetCurrentMacro(&f.doc);

    LoadErrors errors;
    f.play();
    QCOMPARE(keyDowns(f), (QStringList{u"key 1 down"_qs, u"key 3 down"_qs, u"key 4 down"_qs, u"key 2 down"_qs}));
    // The reports carry full paths, also for the embed written as plain "outer.qvf", and the same
    // file is reported once for each refused embed.
    QCOMPARE(errors.files, (QStringList{dir.filePath(u"missing.qvf"_qs), outer, outer}));
    QVERIFY(!f.player.Playing());
}

void TestPlayerInput::failureInAnEmbeddedMacroEndsThePlayback_data()
{
    QTest::addColumn<int>("kind"); // of the action that fails inside the embedded macro
    QTest::newRow("jump to a missing label") << ak::GotoLabel;
    QTest::newRow("time-out with the choice to stop") << ak::WaitPixel;
}

// Unlike an embed that cannot be loaded, an action that fails inside the embedded macro ends
// everything: neither key 4 after it nor key 2 of the outer macro may play.
void TestPlayerInput::failureInAnEmbeddedMacroEndsThePlayback()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    PlayerFixture f;
    {
        TMacroFile inner;
        addKey(f, 3, &inner);
        f.add(kind, [kind](TMacroAction& a) {
            if (kind == ak::GotoLabel) {
                a.SetFieldValueText(Field::TargetLabel, u"nowhere"_qs);
            } else {
                a.SetDelay(MakeLong(1, 3)); // one second, then stop
                a.SetParam1(100);
                a.SetParam2(100);
                // The cast keeps the 32 bits of the colour; as a signed number the value is
                // -65536.
                a.SetParam3(int32_t(0xFFFF0000)); // red, which the white desktop never shows
            }
        }, &inner);
        addKey(f, 4, &inner);
        QVERIFY(inner.SaveToFile(dir.filePath(u"inner.qvf"_qs)));
    }
    f.doc.fFileName = dir.filePath(u"outer.qvf"_qs);
    addEmbed(f, u"inner.qvf"_qs);
    addKey(f, 2);
    SetCurrentMacro(&f.doc);
    f.play();
    QCOMPARE(keyDowns(f), QStringList{u"key 3 down"_qs});
    QVERIFY(!f.player.Playing());
}

// Runs the tests with a QCoreApplication, so no display or window system is needed.
QTEST_GUILESS_MAIN(TestPlayerInput)
#include "TestPlayerInput.moc"
