// SPDX-License-Identifier: GPL-3.0-or-later
// A scheduled run as the service manager would start it, on an X server of its own: the real systemd backend
// installs the schedule of a macro with a hostile name through a stand-in systemctl on PATH; the unit's
// ExecStart=, split by systemd's rules, starts Quorvel, which plays the click into qv-testapp and ends with
// status 0.
#include "app/document/Schedule.h"
#include "model/StrParse.h"
#include "platform/systemd/SystemdScheduler.h"
#include "tests/platform/X11TestApp.h"
#include "tests/support/QuorvelProcess.h"
#include "tests/support/SystemdExecSplit.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

// In milliseconds, and applied to each wait on its own: process start, click and exit can take 30
// seconds each.
constexpr int kPatience = 30000;

} // namespace

class TestScheduleRunX11 : public QObject
{
    Q_OBJECT

private slots:
    void unitRunPlaysTheMacro()
    {
        const TempHome home;
        QTemporaryDir bin;
        QTemporaryDir runtime;
        QFile systemctl(bin.filePath(u"systemctl"_s));
        QVERIFY(systemctl.open(QIODevice::WriteOnly));
        // Each argument is logged with a bar after it and each call ends its line, so argument
        // boundaries stay visible: "a b" and "c" give "a b|c|".
        systemctl.write(u"#!/bin/sh\nprintf '%s|' \"$@\" >> '%1/log'\necho >> '%1/log'\n"_s.arg(bin.path()).toUtf8());
        systemctl.close();
        systemctl.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + path);

        TestApp target({u"--frame"_s, u"520,80,360,200"_s, u"--title"_s, u"Target"_s, u"--button"_s,
                        u"go,30,30,140,50,Go"_s});
        const QJsonObject ready = target.waitFor(u"ready"_s);
        QVERIFY(!ready.isEmpty());
        const QJsonObject go = ready[u"widgets"].toObject()[u"go"].toObject();
        // The click position comes from the geometry the running target reports; x 550 with w 140
        // gives 620.
        const QPoint centre(go[u"x"].toInt() + go[u"w"].toInt() / 2, go[u"y"].toInt() + go[u"h"].toInt() / 2);
        // In ExecStart= a space splits arguments, $HOME and %h expand, quotes group and a lone
        // semicolon separates commands, so a missing escape changes the argument list checked
        // below.
        const QString file = home.filePath(u"Click $HOME %h \"go\" ; x.qvf"_s);
        QVERIFY(writeClickMacro(file, centre));

        const QString units = home.filePath(u"units"_s);
        platform::SystemdUserScheduler scheduler(units);
        const QString name = GetScheduleName(file);
        QVERIFY(CreateSchedule(scheduler, QStringLiteral(QUORVEL_EXE), ScheduleArguments(file), name, 0, 2,
                               QDateTime::currentDateTime(), 1, 0, 0));
        // Restored once the schedule is installed, so Quorvel starts below with the usual PATH.
        qputenv("PATH", path);
        QFile log(bin.filePath(u"log"_s));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The bare "--" ends the options, so what follows it cannot be taken for one.
        QVERIFY(QString::fromUtf8(log.readAll()).contains(u"|enable|--now|--|"_s));

        QFile service(units + u'/' + *platform::SystemdUnitName(SanitizeFileName(name)) + u".service"_s);
        QVERIFY(service.open(QIODevice::ReadOnly));
        QString execStart;
        // 10 is the length of "ExecStart="; without such a line the string stays empty.
        for (const QString& line : QString::fromUtf8(service.readAll()).split(u'\n'))
            if (line.startsWith(u"ExecStart="_s))
                execStart = line.mid(10);
        const std::optional<QStringList> argv = SplitExecStart(execStart);
        QVERIFY2(argv.has_value(), qPrintable(execStart));
        QCOMPARE(*argv, (QStringList{QStringLiteral(QUORVEL_EXE), u"-play="_s + file, u"-exit"_s, u"-silent"_s}));

        QProcess app;
        app.setProcessEnvironment(quorvelEnvironment(runtime.path()));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        // Program and arguments are passed as a list with no shell between, so the split result
        // arrives unchanged.
        app.start(argv->first(), argv->mid(1));
        QVERIFY(app.waitForStarted(kPatience));
        QV_WAIT_FOR_APP(target, !target.named(u"clicked"_s).isEmpty(), kPatience);
        QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, kPatience);
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // The wait above accepts one click or more; this rejects a macro played twice.
        QCOMPARE(target.named(u"clicked"_s).size(), qsizetype(1));
    }
};

QTEST_MAIN(TestScheduleRunX11)
#include "TestScheduleRunX11.moc"
