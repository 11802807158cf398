// SPDX-License-Identifier: GPL-3.0-or-later
// Planning of animated pointer moves: speed scaling, step sizes, the points and delays of each path mode,
// jitter bounds, and the extent and duration of a recorded path in a document.
#include "engine/play/MousePath.h"
#include "engine/screen/ScreenUtils.h"
#include "model/MacroActions.h"
#include "platform/fake/FakePlatform.h"

#include <QTest>

#include <cmath>
#include <set>

using namespace qv;

// Lets a whole list of points be a column in a QTest data table. The macro specialises a Qt
// template, so it has to stay outside the namespaces.
Q_DECLARE_METATYPE(std::vector<QPoint>)

namespace {

std::vector<QPoint> points(const TMousePathPlan& plan)
{
    std::vector<QPoint> out;
    for (const TMousePathStep& s : plan.Steps)
        out.push_back(s.Pos);
    return out;
}

// Action type 0 is a pointer move, and its delay field holds the move's duration. The document's
// list takes over the action through the moved unique_ptr.
TMacroAction* addMove(TMacroFile& doc, bool visible, int durationMs)
{
    auto act = std::make_unique<TMacroAction>(&doc);
    act->SetActionType(0);
    act->SetVisible(visible);
    act->SetDelay(durationMs);
    return doc.ActionList().Add(std::move(act));
}

} // namespace

// PlanMousePath() posts nothing: it returns the points with their delays, the end point and the
// time left over. The tests check that plan directly, so no clock or desktop is involved. The
// steps of linear and spline plans begin at the start and stop short of the end, which the plan
// keeps separately in End. Recorded paths are tested on a small document whose actions are
// addressed by index.
class TestMousePath : public QObject
{
    Q_OBJECT

private slots:
    void durationsScaleToTheSpeed_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<int>("speed");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("100 %") << qint64(1000) << 100 << qint64(1000);
        QTest::newRow("200 % even") << qint64(1000) << 200 << qint64(500);
        // Exact halves go to the even neighbour: 25 ms at double speed is 12.5 and becomes 12,
        // while 35 ms is 17.5 and becomes 18.
        QTest::newRow("200 % half down to even") << qint64(25) << 200 << qint64(12);
        QTest::newRow("200 % half up to even") << qint64(35) << 200 << qint64(18);
        QTest::newRow("200 % 15") << qint64(15) << 200 << qint64(8);
        QTest::newRow("50 %") << qint64(70) << 50 << qint64(140);
        QTest::newRow("speed 0 plays as 100") << qint64(70) << 0 << qint64(70);
        QTest::newRow("negative speed plays as 100") << qint64(70) << -40 << qint64(70);
        // The result needs 64 bits, and so does the input, since 3,000,000,000 already exceeds a
        // signed 32-bit integer.
        QTest::newRow("beyond 32 bits") << qint64(3'000'000'000) << 50 << qint64(6'000'000'000);
    }
    void durationsScaleToTheSpeed()
    {
        QFETCH(qint64, ms);
        QFETCH(int, speed);
        QFETCH(qint64, expected);
        QCOMPARE(ScaleDurationToSpeed(ms, speed), expected);
    }

    void stepSizeFollowsTheSpeedTable()
    {
        // The pairs straddle the limits of the speed bands, whose upper ends are inclusive: 10
        // still gives 14 and 11 gives 15. Speeds below the first band use its step, and those
        // above 1000 stay at 31.
        const std::pair<int, int> rows[] = {{-5, 14}, {10, 14},  {11, 15},  {100, 18},  {101, 19},
                                            {200, 22}, {201, 23}, {1000, 30}, {1001, 31}, {100000, 31}};
        for (const auto& [speed, step] : rows)
            QVERIFY2(GetMouseDelta(speed) == step, qPrintable(QString::number(speed)));
    }

    void linearAndSplinePaths_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<std::vector<QPoint>>("expected");
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<qint64>("remaining");

        // 220 points at step 18: Floor(220 / 21.6) = 10 steps of 100 ms less 2.
        QTest::newRow("linear right") << int(kPathModeLinear) << QPoint(0, 0) << QPoint(220, 0) << qint64(1000)
                                      << std::vector<QPoint>{{0, 0},   {22, 0},  {44, 0},  {66, 0},  {88, 0},
                                                             {110, 0}, {132, 0}, {154, 0}, {176, 0}, {198, 0}}
                                      << qint64(98) << qint64(20);
        // Floor, not truncation, towards the negative side: -100 / 6 gives -17.
        QTest::newRow("linear up-left") << int(kPathModeLinear) << QPoint(100, 100) << QPoint(0, 0) << qint64(60)
                                        << std::vector<QPoint>{{100, 100}, {83, 83}, {66, 66}, {50, 50}, {33, 33},
                                                               {16, 16}}
                                        << qint64(8) << qint64(12);
        // The 2 ms are taken off only when the share exceeds 2. Here 4 / 2 = 2 is kept and nothing
        // remains, while in the next row 7 / 2 = 3 becomes 1 and leaves 7 - 2 * 1 = 5.
        QTest::newRow("delay of 2 is kept") << int(kPathModeLinear) << QPoint(0, 0) << QPoint(44, 0) << qint64(4)
                                            << std::vector<QPoint>{{0, 0}, {22, 0}} << qint64(2) << qint64(0);
        QTest::newRow("delay of 3 becomes 1") << int(kPathModeLinear) << QPoint(0, 0) << QPoint(44, 0) << qint64(7)
                                              << std::vector<QPoint>{{0, 0}, {22, 0}} << qint64(1) << qint64(5);
        // The distance is about 18 points, less than 18 * 1.2 = 21.6, so there are no steps and
        // the full 300 ms remain for the end point.
        QTest::newRow("shorter than 1.2 steps") << int(kPathModeLinear) << QPoint(5, 5) << QPoint(20, 15)
                                                << qint64(300) << std::vector<QPoint>{} << qint64(0) << qint64(300);
        QTest::newRow("as recorded plans as linear") << int(kPathModeAsRecorded) << QPoint(0, 0) << QPoint(0, 44)
                                                     << qint64(100) << std::vector<QPoint>{{0, 0}, {0, 22}}
                                                     << qint64(48) << qint64(4);

        // The expected curve is built with the same helpers the planner offers, so this row checks
        // the number of points, their order and the timing, not the curve formula itself. 1000 /
        // 23 gives 43, less 2 is 41, and 57 ms remain.
        const QPoint a(10, 20), b(410, 320);
        QPoint c1, c2;
        MousePathControlPoints(a, b, c1, c2);
        std::vector<QPoint> curve;
        for (int i = 0; i < 23; ++i) // 500 / 21.6
            curve.push_back(BezierPoint(a, c1, c2, b, 23, i));
        QTest::newRow("spline") << int(kPathModeSpline) << a << b << qint64(1000) << curve << qint64(41)
                                << qint64(1000 - 23 * 41);
    }
    void linearAndSplinePaths()
    {
        QFETCH(int, mode);
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        QFETCH(qint64, duration);
        QFETCH(std::vector<QPoint>, expected);
        QFETCH(qint64, delay);
        QFETCH(qint64, remaining);
        platform::FakeRandom random;
        const TMousePathPlan plan = PlanMousePath(TPathMode(mode), start, end, duration, 18, random);
        QCOMPARE(points(plan), expected);
        for (const TMousePathStep& s : plan.Steps)
            QCOMPARE(s.DelayMs, delay);
        QCOMPARE(plan.End, end);
        QCOMPARE(plan.RemainingMs, remaining);
        // Not set even for the row without steps: it takes a path whose start equals its end, as
        // in the next test.
        QVERIFY(!plan.PauseAlways);
    }

    void aPathToItsOwnStartOnlyPauses()
    {
        platform::FakeRandom random;
        for (const TPathMode mode : {kPathModeLinear, kPathModeSpline, kPathModeNatural}) {
            const TMousePathPlan plan = PlanMousePath(mode, QPoint(7, 7), QPoint(7, 7), 250, 18, random);
            // No step is planned in any of the three modes, so the whole 250 ms stays in
            // RemainingMs, and PauseAlways marks the plan as a pure wait.
            QVERIFY(plan.Steps.empty());
            QCOMPARE(plan.End, QPoint(7, 7));
            QCOMPARE(plan.RemainingMs, qint64(250));
            QVERIFY(plan.PauseAlways);
        }
    }

    void naturalPathIsSeededAndUsesNinetyPercent()
    {
        // Two sources with the same seed must give the same points. A single source used twice
        // would have moved on after the first plan.
        platform::FakeRandom r1, r2;
        r1.seed(42);
        r2.seed(42);
        const TMousePathPlan plan = PlanMousePath(kPathModeNatural, QPoint(0, 0), QPoint(600, 300), 1000, 18, r1);
        const TMousePathPlan again = PlanMousePath(kPathModeNatural, QPoint(0, 0), QPoint(600, 300), 1000, 18, r2);
        QCOMPARE(points(plan), points(again));
        QVERIFY(plan.Steps.size() > 10);
        qint64 total = 0;
        for (const TMousePathStep& s : plan.Steps)
            total += s.DelayMs;
        // Each step's share is rounded on its own: the sum stays within half a millisecond per step of 900.
        QVERIFY2(std::abs(total - 900) <= qint64(plan.Steps.size()) / 2 + 1, qPrintable(QString::number(total)));
        // The last step may miss the target slightly, but End holds it exactly. RemainingMs is 0,
        // so the tenth of the time not spent on steps is not handed back.
        const QPoint last = plan.Steps.back().Pos;
        QVERIFY(std::hypot(last.x() - 600.0, last.y() - 300.0) <= 1.5);
        QCOMPARE(plan.End, QPoint(600, 300));
        QCOMPARE(plan.RemainingMs, qint64(0));
    }

    void jitterStaysWithinThreePoints()
    {
        platform::FakeRandom random;
        random.seed(7);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const QPoint j = MouseJitter(random);
            QVERIFY(j.x() >= -3 && j.x() <= 3 && j.y() >= -3 && j.y() <= 3);
            seen.insert(j.x());
            seen.insert(j.y());
        }
        // Both axes go into one set, so this shows that the limits -3 and 3 are really reached and
        // no value between them is left out.
        QCOMPARE(seen, (std::set<int>{-3, -2, -1, 0, 1, 2, 3}));
    }

    void recordedPathExtentAndDuration()
    {
        // The indices in the comments are what the calls below refer to. The click of type 3 ends
        // the run of moves.
        TMacroFile doc;
        addMove(doc, true, 100);  // 0: the visible head of a path
        addMove(doc, false, 10);  // 1
        addMove(doc, false, 20);  // 2
        addMove(doc, true, 30);   // 3: a visible move ends the hidden points but not the duration
        auto click = std::make_unique<TMacroAction>(&doc);
        click->SetActionType(3);
        click->SetVisible(true);
        doc.ActionList().Add(std::move(click)); // 4

        QCOMPARE(MousePathEnd(0, doc), 2);
        // A move's delay is the time taken to reach it, so the head's own 100 ms do not count: 10
        // + 20 + 30 = 60, including the visible move that follows the hidden points.
        QCOMPARE(MousePathDuration(0, doc), qint64(60));
        QCOMPARE(MousePathEnd(3, doc), 3);
        QCOMPARE(MousePathDuration(3, doc), qint64(30)); // next is no move: its own duration
        // An action that is no move is its own end. Indices just outside the list, -1 and 5, give
        // a duration of 0 instead of reading past it.
        QCOMPARE(MousePathEnd(4, doc), 4);
        QCOMPARE(MousePathDuration(-1, doc), qint64(0));
        QCOMPARE(MousePathDuration(5, doc), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestMousePath)
#include "TestMousePath.moc"
