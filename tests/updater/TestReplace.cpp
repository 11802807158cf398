// SPDX-License-Identifier: GPL-3.0-or-later
// The updater end to end in a temporary folder. The tools are small shell scripts that log their argument
// list; "rm" and "mv" then run the real /bin/rm and /bin/mv ("mv" fails with status 3 for one chosen
// source), "pkexec" runs its command without asking. The installed program is a script that logs its start.
#include "updater/Updater.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace qv::updater;

namespace {

class Sandbox
{
public:
    Sandbox()
    {
        QDir(m_dir.path()).mkpath(u"tools"_qs);
        m_tools.remove = stub(u"rm"_qs, u"exec /bin/rm \"$@\""_qs);
        m_tools.move = stub(u"mv"_qs, u"if [ -e %1 ] && [ \"$1\" = \"$(cat %1)\" ]; then exit 3; fi\n"
                                      u"exec /bin/mv \"$@\""_qs.arg(ShellQuote(failFile())));
        m_tools.shell = u"/bin/sh"_qs;
        m_tools.elevate = stub(u"pkexec"_qs, u"exec \"$@\""_qs);
        m_tools.elevated = LinuxTools().elevated;
        m_tools.executable = u"Quorvel"_qs;
    }

    // Adds the tools of a platform with a quarantine mark and an "open" program; both only log.
    void addMacTools()
    {
        m_tools.quarantine = stub(u"xattr"_qs, QString());
        m_tools.open = stub(u"open"_qs, QString());
    }

    [[nodiscard]] bool isValid() const { return m_dir.isValid(); }
    [[nodiscard]] QString path(const QString& relative) const { return m_dir.filePath(relative); }
    [[nodiscard]] const ToolTable& tools() const { return m_tools; }

    // An installed program folder: a marker file and an executable that logs "run-<marker>" and its arguments.
    void makeApp(const QString& folder, const QString& marker) const
    {
        QDir().mkpath(folder);
        writeFile(folder + u"/marker"_qs, marker);
        writeScript(folder + u"/Quorvel"_qs, u"run-"_qs + marker, QString());
    }

    [[nodiscard]] static QString markerOf(const QString& folder)
    {
        QFile file(folder + u"/marker"_qs);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The next "mv" whose source is `path` fails.
    void failMoveOf(const QString& path) const { writeFile(failFile(), path); }

    // The complete lines of the log. A tool writes its line in pieces, so the relaunched program, which runs
    // on after the updater returned, may have written only part of it: that part is not a call yet.
    [[nodiscard]] QStringList calls() const
    {
        QFile file(path(u"calls.log"_qs));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        text.truncate(text.lastIndexOf(u'\n') + 1);
        return text.split(u'\n', Qt::SkipEmptyParts);
    }

private:
    [[nodiscard]] QString failFile() const { return path(u"fail-mv"_qs); }

    QString stub(const QString& name, const QString& body) const
    {
        const QString file = path(u"tools/"_qs + name);
        writeScript(file, name, body);
        return file;
    }

    void writeScript(const QString& file, const QString& name, const QString& body) const
    {
        writeFile(file, u"#!/bin/sh\n"
                        u"{ printf '%s' %1; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; } >> %2\n"
                        u"%3\n"_qs.arg(ShellQuote(name), ShellQuote(path(u"calls.log"_qs)), body));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static void writeFile(const QString& file, const QString& text)
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    ToolTable m_tools;
};

// Runs the updater with the sandbox's tools, a clock that only counts and the given write test.
struct Run {
    int status = -1;
    QStringList output;
    int sleptMs = 0;
};

Run runUpdater(const Sandbox& box, const QStringList& args, bool writable = true)
{
    Run run;
    Environment env(box.tools());
    env.sleep = [&run](int ms) { run.sleptMs += ms; };
    env.canWriteTo = [writable](const QString& folder) { return writable && CanWriteTo(folder); };
    env.writeLine = [&run](const QString& line) { run.output << line; };
    run.status = RunUpdater(QStringList{u"QuorvelUpdater"_qs} + args, env);
    return run;
}

} // namespace

class TestReplace : public QObject
{
    Q_OBJECT

private slots:
    void replace_data()
    {
        QTest::addColumn<QString>("folder");    // the target, below the sandbox; the staged app is "-new/<folder>"
        QTest::addColumn<bool>("relative");     // paths given relative to the current folder
        QTest::addColumn<QString>("target");    // "app", "none" or "no folder" (its parent is missing too)
        QTest::addColumn<QString>("failMove");  // "staged" or "target": the mv of that source fails
        QTest::addColumn<bool>("macTools");     // with a quarantine tool and relaunch through "open"
        QTest::addColumn<bool>("writable");     // false: the elevated replacement
        QTest::addColumn<QString>("relaunchArgs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");    // {S} {T} {B}, tools: paths, {qS} ...: quoted, {script}: any text
        QTest::addColumn<QStringList>("calls"); // the tool calls in order, the relaunch last; same placeholders
        QTest::addColumn<QString>("installed"); // marker of the target afterwards

        const QString plain = u"Apps/Quorvel"_qs;
        const QString odd = u"Bob's \"$HOME\" `id` \\ Apps/Quorvel app"_qs;
        const QString app = u"app"_qs;
        const QString none;
        const QString rmB = u"rm [-rf] [{B}]"_qs;
        const QString moveIn = u"mv [{S}] [{T}]"_qs;
        const QStringList direct{rmB, u"mv [{T}] [{B}]"_qs, moveIn, rmB};
        const QString pkexec = u"pkexec [/bin/sh] [-c] [{script}] [sh] [{S}] [{T}] [{rm}] [{mv}]"_qs;
        const QString xattr = u"xattr [-rd] [com.apple.quarantine] [{S}]"_qs;
        const QStringList restore{rmB, u"mv [{T}] [{B}]"_qs, moveIn, u"rm [-rf] [{T}]"_qs, u"mv [{B}] [{T}]"_qs};
        const QString elevatedFailed =
            u"Updater failed: Elevated replace failed (exit 1). "
            u"Cmd: {pkexec} /bin/sh -c {script} sh {qS} {qT} {rm} {mv}"_qs;
        const QStringList runNew{u"run-new"_qs};

        QTest::newRow("direct") << plain << false << app << none << false << true << u"-open=\"a b\" -x"_qs << 0
                                << none << direct + QStringList{u"run-new [-open=a b] [-x]"_qs} << u"new"_qs;
        QTest::newRow("direct, shell characters")
            << odd << false << app << none << false << true << none << 0 << none << direct + runNew << u"new"_qs;
        QTest::newRow("direct, relative with leading dash") << u"-Apps/-Quorvel"_qs << true << app << none << false
                                                            << true << none << 0 << none << direct + runNew
                                                            << u"new"_qs;
        QTest::newRow("direct, quarantine mark and open")
            << odd << false << app << none << true << true << u"-x"_qs << 0 << none
            << QStringList{xattr} + direct + QStringList{u"open [{T}] [--args] [-x]"_qs} << u"new"_qs;
        QTest::newRow("first install") << odd << false << u"none"_qs << none << false << true << none << 0 << none
                                       << QStringList{rmB, moveIn, rmB} + runNew << u"new"_qs;
        QTest::newRow("move fails, backup restored")
            << odd << false << app << u"staged"_qs << false << true << none << 0
            << u"Replacing files failed: Move new app into place failed (exit 3). Cmd: {mv} {qS} {qT}"_qs
            << restore + QStringList{u"run-old"_qs} << u"old"_qs;
        QTest::newRow("backup fails, target kept")
            << plain << false << app << u"target"_qs << false << true << none << 0
            << u"Replacing files failed: Backup current app failed (exit 3). Cmd: {mv} {qT} {qB}"_qs
            << QStringList{rmB, u"mv [{T}] [{B}]"_qs, u"run-old"_qs} << u"old"_qs;
        QTest::newRow("elevated") << odd << false << app << none << false << false << none << 0 << none
                                  << QStringList{pkexec} + direct + runNew << u"new"_qs;
        QTest::newRow("elevated, first install") << plain << true << u"none"_qs << none << false << false << none << 0
                                                 << none << QStringList{pkexec, rmB, moveIn, rmB} + runNew
                                                 << u"new"_qs;
        QTest::newRow("elevated, quarantine mark and open")
            << odd << false << app << none << true << false << none << 0 << none
            << QStringList{pkexec + u" [{xattr}]"_qs, xattr} + direct + QStringList{u"open [{T}]"_qs} << u"new"_qs;
        QTest::newRow("elevated, move fails") << odd << false << app << u"staged"_qs << false << false << none << 1
                                              << elevatedFailed << QStringList{pkexec} + restore << u"old"_qs;
        QTest::newRow("elevated, backup fails")
            << plain << false << app << u"target"_qs << false << false << none << 1 << elevatedFailed
            << QStringList{pkexec, rmB, u"mv [{T}] [{B}]"_qs} << u"old"_qs;
        // The write test fails for a missing folder; the real mv then fails inside the elevated script.
        QTest::newRow("elevated, no parent folder") << plain << false << u"no folder"_qs << none << false << true
                                                    << none << 1 << elevatedFailed
                                                    << QStringList{pkexec, rmB, moveIn} << none;
    }

    void replace()
    {
        QFETCH(QString, folder);
        QFETCH(bool, relative);
        QFETCH(QString, target);
        QFETCH(QString, failMove);
        QFETCH(bool, macTools);
        QFETCH(bool, writable);
        QFETCH(QString, relaunchArgs);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QStringList, calls);
        QFETCH(QString, installed);

        Sandbox box;
        QVERIFY(box.isValid());
        if (macTools)
            box.addMacTools();
        const QString stagedPath = box.path(u"-new/"_qs + folder);
        const QString targetPath = box.path(folder);
        const QString backup = targetPath + u".bak"_qs;
        box.makeApp(stagedPath, u"new"_qs);
        if (target == u"app")
            box.makeApp(targetPath, u"old"_qs);
        else if (target == u"none")
            QDir().mkpath(ParentFolderOf(targetPath));
        if (!failMove.isEmpty())
            box.failMoveOf(failMove == u"staged" ? stagedPath : targetPath);

        QStringList args{u"--staged-app"_qs, stagedPath, u"--target-app"_qs, targetPath};
        if (relative)
            args = QStringList{u"--staged-app"_qs, u"-new/"_qs + folder, u"--target-app"_qs, folder};
        if (!relaunchArgs.isEmpty())
            args << u"--relaunch-args"_qs << relaunchArgs;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(box.path(QString()));
        const Run run = runUpdater(box, args, writable);
        QDir::setCurrent(previous);

        // The placeholders as regular expressions; {script} stands for the fixed script of the elevated path.
        const auto pattern = [&](QString text) {
            const ToolTable& tools = box.tools();
            const std::pair<QString, QString> values[] = {
                {u"S"_qs, stagedPath}, {u"T"_qs, targetPath},      {u"B"_qs, backup},
                {u"rm"_qs, tools.remove}, {u"mv"_qs, tools.move}, {u"pkexec"_qs, tools.elevate},
                {u"xattr"_qs, tools.quarantine}};
            text = QRegularExpression::escape(text);
            for (const auto& [name, value] : values) {
                text.replace(QRegularExpression::escape(u'{' + name + u'}'), QRegularExpression::escape(value));
                text.replace(QRegularExpression::escape(u"{q"_qs + name + u'}'),
                             QRegularExpression::escape(ShellQuote(value)));
            }
            text.replace(QRegularExpression::escape(u"{script}"_qs), u".+"_qs);
            return QRegularExpression(QRegularExpression::anchoredPattern(text));
        };

        QCOMPARE(run.status, status);
        QCOMPARE(run.output.size(), output.isEmpty() ? 0 : 1);
        if (!output.isEmpty())
            QVERIFY2(pattern(output).match(run.output.at(0)).hasMatch(), qPrintable(run.output.at(0)));
        // The relaunched program logs its start last, a moment after the updater returned (on a loaded machine,
        // maybe seconds later).
        QTRY_COMPARE_WITH_TIMEOUT(box.calls().size(), calls.size(), 30000);
        const QStringList logged = box.calls();
        for (qsizetype i = 0; i < calls.size(); ++i)
            QVERIFY2(pattern(calls.at(i)).match(logged.at(i)).hasMatch(), qPrintable(logged.at(i)));
        QCOMPARE(Sandbox::markerOf(targetPath), installed);
        QCOMPARE(QFileInfo::exists(stagedPath), installed != u"new");
        QVERIFY(!QFileInfo::exists(backup));
        const QStringList probes{u".upd_wtest_*"_qs};
        QCOMPARE(QDir(ParentFolderOf(targetPath)).entryList(probes, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // Refused before anything is touched: exit status 1, no tool runs, nothing started.
    void refuse_data()
    {
        QTest::addColumn<QString>("staged"); // "app", "missing", "file" or "target"
        QTest::addColumn<QString>("target"); // "app", "missing" or "file"
        QTest::addColumn<QString>("output");
        const QString notStaged = u"Updater failed: Staged app is not a folder: {S}"_qs;
        QTest::newRow("staged missing") << u"missing"_qs << u"app"_qs << notStaged;
        QTest::newRow("staged is a file") << u"file"_qs << u"app"_qs << notStaged;
        QTest::newRow("target is a file") << u"app"_qs << u"file"_qs
                                          << u"Updater failed: Target app is not a folder: {T}"_qs;
        QTest::newRow("staged is the target") << u"target"_qs << u"app"_qs
                                              << u"Updater failed: Staged app is the target app: {T}"_qs;
        QTest::newRow("staged only") << u"app"_qs << u""_qs << u"Updater failed: Missing arguments"_qs;
    }

    void refuse()
    {
        QFETCH(QString, staged);
        QFETCH(QString, target);
        QFETCH(QString, output);
        Sandbox box;
        QVERIFY(box.isValid());
        const QString targetPath = box.path(u"Apps/Quorvel"_qs);
        // The target itself, named by another path.
        const QString stagedPath =
            box.path(staged == u"target" ? u"Apps/../Apps/Quorvel"_qs : u"new/Quorvel"_qs);
        if (target == u"file") {
            QDir().mkpath(box.path(u"Apps"_qs));
            QVERIFY(QFile(targetPath).open(QIODevice::WriteOnly));
        } else {
            box.makeApp(targetPath, u"old"_qs);
        }
        if (staged == u"app")
            box.makeApp(stagedPath, u"new"_qs);
        if (staged == u"file") {
            QDir().mkpath(box.path(u"new"_qs));
            QVERIFY(QFile(stagedPath).open(QIODevice::WriteOnly));
        }

        QStringList args{u"--staged-app"_qs, stagedPath};
        if (!target.isEmpty())
            args << u"--target-app"_qs << targetPath;
        const Run run = runUpdater(box, args);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.output, QStringList{QString(output)
                                             .replace(u"{S}"_qs, QDir::cleanPath(stagedPath))
                                             .replace(u"{T}"_qs, targetPath)});
        QCOMPARE(box.calls(), QStringList());
        if (target == u"app")
            QCOMPARE(Sandbox::markerOf(targetPath), u"old"_qs);
    }

    // The wait ends with the process; a process id of 0 or less, or of a process that has ended, is not waited for.
    void wait()
    {
        QProcess sleeper;
        sleeper.start(u"sleep"_qs, {u"30"_qs});
        QVERIFY(sleeper.waitForStarted());
        const qint64 pid = sleeper.processId();
        int slept = 0;
        const auto clock = [&](int ms) {
            slept += ms;
            if (slept == 3 * kWaitStepMs) {
                sleeper.kill();
                sleeper.waitForFinished();
            }
        };
        QVERIFY(WaitForProcessExit(pid, kWaitTimeoutMs, clock));
        QCOMPARE(slept, 3 * kWaitStepMs);

        slept = 0;
        QVERIFY(WaitForProcessExit(pid, kWaitTimeoutMs, clock));
        QVERIFY(WaitForProcessExit(0, kWaitTimeoutMs, clock));
        QVERIFY(WaitForProcessExit(-1, kWaitTimeoutMs, clock));
        QCOMPARE(slept, 0);
    }

    // The old program still runs when the time is up: it is not replaced and nothing is started.
    void stillRunning()
    {
        Sandbox box;
        QVERIFY(box.isValid());
        QProcess sleeper;
        sleeper.start(u"sleep"_qs, {u"30"_qs});
        QVERIFY(sleeper.waitForStarted());
        const QString staged = box.path(u"new/Quorvel"_qs);
        const QString target = box.path(u"Apps/Quorvel"_qs);
        box.makeApp(staged, u"new"_qs);
        box.makeApp(target, u"old"_qs);

        const Run run = runUpdater(box, {u"--wait-pid"_qs, QString::number(sleeper.processId()), u"--staged-app"_qs,
                                         staged, u"--target-app"_qs, target});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.output, QStringList{u"Updater failed: Process %1 is still running after 120 s; the program was "
                                         u"not replaced"_qs.arg(sleeper.processId())});
        QCOMPARE(run.sleptMs, kWaitTimeoutMs);
        QCOMPARE(box.calls(), QStringList());
        QCOMPARE(Sandbox::markerOf(target), u"old"_qs);
        QCOMPARE(Sandbox::markerOf(staged), u"new"_qs);
        sleeper.kill();
        sleeper.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestReplace)
#include "TestReplace.moc"
