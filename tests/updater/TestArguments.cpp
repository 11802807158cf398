// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/Updater.h"

#include <QTest>

using qv::updater::ParseArguments;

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
        const QString p = QStringLiteral("QuorvelUpdater");
        QTest::newRow("none") << QStringList{p} << 0 << QString() << QString();
        QTest::newRow("all") << QStringList{p, u"--wait-pid"_qs, u"42"_qs, u"--staged-app"_qs, u"/s"_qs,
                                            u"--target-app"_qs, u"/t"_qs}
                             << 42 << u"/s"_qs << u"/t"_qs;
        QTest::newRow("pid not a number") << QStringList{p, u"--wait-pid"_qs, u"x"_qs} << 0 << QString() << QString();
        QTest::newRow("option without value") << QStringList{p, u"--staged-app"_qs} << 0 << QString() << QString();
        // Values are not skipped: a value equal to an option name is read as that option too.
        QTest::newRow("value is an option") << QStringList{p, u"--staged-app"_qs, u"--target-app"_qs, u"/t"_qs}
                                            << 0 << u"--target-app"_qs << u"/t"_qs;
        QTest::newRow("last wins") << QStringList{p, u"--target-app"_qs, u"/a"_qs, u"--target-app"_qs, u"/b"_qs}
                                   << 0 << QString() << u"/b"_qs;
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, pid);
        QFETCH(QString, staged);
        QFETCH(QString, target);
        const auto a = ParseArguments(args);
        QCOMPARE(a.waitPid, pid);
        QCOMPARE(a.staged, staged);
        QCOMPARE(a.target, target);
    }
};

QTEST_GUILESS_MAIN(TestArguments)
#include "TestArguments.moc"
