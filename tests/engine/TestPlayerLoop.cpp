// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/engine/PlayerFixture.h"

#include <QTest>

using namespace qv;
using qv::test::PlayerFixture;

class TestPlayerLoop : public QObject
{
    Q_OBJECT

private slots:
    void playsEveryListedActionOnceAndEndsIdle();
    void repetitionsRunInALoopWithPausesBetweenPasses();
};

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

QTEST_GUILESS_MAIN(TestPlayerLoop)
#include "TestPlayerLoop.moc"
