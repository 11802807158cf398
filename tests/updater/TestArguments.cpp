// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/Updater.h"

#include <QTest>

using qv::updater::ParseArguments;

// Table-driven test of ParseArguments: QTest runs parse once for each row of parse_data. Each row
// holds a command line, with the program name first, and the four values expected from it.
class TestArguments : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("pid");
        QTest::addColumn<QString>("staged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("relaunch");
        const QString p = QStringLiteral("QuorvelUpdater");
        // Expected for an option that is absent or has no value; a missing or bad process id is
        // expected as 0.
        const QString none;
        QTest::newRow("none") << QStringList{p} << 0 << none << none << none;
        QTest::newRow("all") << QStringList{p, u"--wait-pid"_qs, u"42"_qs, u"--staged-app"_qs, u"/s"_qs,
                                            u"--target-app"_qs, u"/t"_qs, u"--relaunch-args"_qs, u"-x \"a b\""_qs}
                             << 42 << u"/s"_qs << u"/t"_qs << u"-x \"a b\""_qs;
        QTest::newRow("pid not a number") << QStringList{p, u"--wait-pid"_qs, u"x"_qs} << 0 << none << none << none;
        // The whole word must be a number: "42x" gives 0, not 42.
        QTest::newRow("pid with trailing text") << QStringList{p, u"--wait-pid"_qs, u"42x"_qs} << 0 << none << none
                                                << none;
        // An option at the very end has no value to take, and must not disturb those read before
        // it.
        QTest::newRow("pid without value") << QStringList{p, u"--staged-app"_qs, u"/s"_qs, u"--wait-pid"_qs} << 0
                                           << u"/s"_qs << none << none;
        QTest::newRow("option without value") << QStringList{p, u"--staged-app"_qs} << 0 << none << none << none;
        // Values are not skipped: a value equal to an option name is read as that option too.
        QTest::newRow("value is an option") << QStringList{p, u"--staged-app"_qs, u"--target-app"_qs, u"/t"_qs}
                                            << 0 << u"--target-app"_qs << u"/t"_qs << none;
        // The word after --wait-pid is no number, so the id stays 0; the same word is then read as
        // an option and takes "/t".
        QTest::newRow("pid followed by an option") << QStringList{p, u"--wait-pid"_qs, u"--target-app"_qs, u"/t"_qs}
                                                   << 0 << none << u"/t"_qs << none;
        QTest::newRow("last wins") << QStringList{p, u"--target-app"_qs, u"/a"_qs, u"--target-app"_qs, u"/b"_qs}
                                   << 0 << none << u"/b"_qs << none;
        // Neither a different case nor a single dash matches, and unknown words are passed over
        // without an error.
        QTest::newRow("compared with case") << QStringList{p, u"--Target-App"_qs, u"/t"_qs, u"-staged-app"_qs, u"/s"_qs}
                                            << 0 << none << none << none;
    }

    void parse()
    {
        // The names and types must match the columns declared in parse_data, since QFETCH looks
        // them up at run time.
        QFETCH(QStringList, args);
        QFETCH(int, pid);
        QFETCH(QString, staged);
        QFETCH(QString, target);
        QFETCH(QString, relaunch);
        const auto a = ParseArguments(args);
        QCOMPARE(a.waitPid, pid);
        QCOMPARE(a.staged, staged);
        QCOMPARE(a.target, target);
        QCOMPARE(a.relaunchArgs, relaunch);
    }
};

QTEST_GUILESS_MAIN(TestArguments)
#include "TestArguments.moc"
