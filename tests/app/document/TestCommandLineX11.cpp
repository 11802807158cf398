// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvel started from the command line as a user would, on an X server of its own: "-play=<file> -exit"
// plays into qv-testapp and ends with status 0, and a second start with "-open=<file>" hands the file to the
// instance that runs, which opens it, and ends at once with status 0. An unattended run of a macro that is missing
// or unreadable ends at once with status 1, and plays nothing, not even the macro that was open last. The exit
// codes of play-and-quit runs, alone and handed to a running window, and "--help" and "--version", which
// never open or reach a window.
//
// QV_SCREENSHOT_DIR, when set, receives a picture of the screen after the hand-over.
#include "tests/platform/X11TestApp.h"
#include "tests/support/QuorvelProcess.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

using namespace qv;
using namespace qv::test;

namespace {

constexpr int kPatience = 30000;

/// The id of the first visible window whose name matches pattern; empty while there is none.
QString windowNamed(const QString& pattern)
{
    QProcess search;
    search.start(u"xdotool"_qs, {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, pattern});
    if (!search.waitForFinished(5000))
        return {};
    return QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}

QStringList targetArgs()
{
    return {u"--frame"_qs, u"520,80,360,200"_qs, u"--title"_qs, u"Target"_qs, u"--button"_qs, u"go,30,30,140,50,Go"_qs};
}

/// The global centre of the target's Go button once it is ready; a null point when it never got ready.
QPoint goCentre(TestApp& target)
{
    const QJsonObject ready = target.waitFor(u"ready"_qs);
    const QJsonObject go = ready[u"widgets"].toObject()[u"go"].toObject();
    if (go.isEmpty())
        return {};
    return {go[u"x"].toInt() + go[u"w"].toInt() / 2, go[u"y"].toInt() + go[u"h"].toInt() / 2};
}

/// Starts Quorvel with `arguments` in the test's home and runtime folder; its output goes to the test's.
void startQuorvel(QProcess& process, const QString& runtime, const QStringList& arguments)
{
    process.setProcessEnvironment(quorvelEnvironment(runtime));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(QUORVEL_EXE), arguments);
}

/// Runs Quorvel to its end with its standard error on a terminal of its own: what it wrote there, and its
/// exit code in `exitCode` (-1 when it did not end).
QString runOnTerminal(const QString& runtime, const QStringList& arguments, int& exitCode)
{
    exitCode = -1;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    QProcess app;
    app.setProcessEnvironment(quorvelEnvironment(runtime));
    app.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    app.start(QStringLiteral(QUORVEL_EXE), arguments);
    QByteArray written;
    const auto drain = [&](int waitMs) {
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, waitMs) > 0 && (p.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            written.append(buffer, n);
            waitMs = 50;
        }
    };
    // The terminal holds only so much: read while the program runs.
    QDeadlineTimer deadline(kPatience);
    while (!app.waitForFinished(50) && !deadline.hasExpired())
        drain(0);
    ::close(slave);
    drain(200);
    ::close(master);
    if (app.state() == QProcess::NotRunning && app.exitStatus() == QProcess::NormalExit)
        exitCode = app.exitCode();
    return QString::fromUtf8(written);
}

/// A macro file of actions of one kind each, made by `fill` (one call per action).
bool writeMacro(const QString& path, int count, const std::function<void(TMacroAction&, int)>& fill)
{
    TMacroFile doc;
    for (int i = 0; i < count; ++i) {
        auto act = std::make_unique<TMacroAction>(&doc);
        fill(*act, i);
        doc.ActionList().Add(std::move(act));
    }
    QString reason;
    return doc.SaveToFile(path, false, &reason);
}

/// Runs Quorvel with `arguments` to its end: its exit code (-1 when it did not end), and what it wrote to
/// standard output and standard error.
int runToEnd(const QString& runtime, const QStringList& arguments, QString* out = nullptr, QString* err = nullptr,
             const QString& folder = {})
{
    QProcess app;
    app.setProcessEnvironment(quorvelEnvironment(runtime));
    if (!folder.isEmpty())
        app.setWorkingDirectory(folder);
    app.start(QStringLiteral(QUORVEL_EXE), arguments);
    if (!app.waitForFinished(kPatience) || app.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out != nullptr)
        *out = QString::fromLocal8Bit(app.readAllStandardOutput());
    if (err != nullptr)
        *err = QString::fromLocal8Bit(app.readAllStandardError());
    return app.exitCode();
}

/// The number of visible windows whose name begins with "Quorvel".
int quorvelWindows()
{
    QProcess search;
    search.start(u"xdotool"_qs, {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Quorvel"_qs});
    if (!search.waitForFinished(5000))
        return -1;
    return int(QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size());
}

} // namespace

class TestCommandLineX11 : public QObject
{
    Q_OBJECT

private slots:
    void playsFromTheCommandLineAndExits();
    void nothingToPlayEndsWithStatusOne_data();
    void nothingToPlayEndsWithStatusOne();
    void secondStartHandsItsFileOver();
    void logLinesReachATerminal();
    void playAndQuitExitCodes_data();
    void playAndQuitExitCodes();
    void handOverAnswersTheSecondStart();
    void helpAndVersionOpenNoWindow();
};

void TestCommandLineX11::playsFromTheCommandLineAndExits()
{
    const TempHome home;
    QTemporaryDir runtime;
    TestApp target(targetArgs());
    const QPoint centre = goCentre(target);
    QVERIFY(!centre.isNull());
    const QString file = home.filePath(u"Click Go.qvf"_qs);
    QVERIFY(writeClickMacro(file, centre));

    QProcess app;
    startQuorvel(app, runtime.path(), {u"-hidden"_qs, u"-play="_qs + file, u"-exit"_qs});
    QVERIFY(app.waitForStarted(kPatience));
    QV_WAIT_FOR_APP(target, !target.named(u"clicked"_qs).isEmpty(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, kPatience);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QCOMPARE(target.named(u"clicked"_qs).size(), qsizetype(1));
}

void TestCommandLineX11::nothingToPlayEndsWithStatusOne_data()
{
    QTest::addColumn<QByteArray>("content"); // null: the file does not exist
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("unreadable") << QByteArray("not a macro");
}

void TestCommandLineX11::nothingToPlayEndsWithStatusOne()
{
    QFETCH(QByteArray, content);
    const TempHome home;
    QTemporaryDir runtime;
    TestApp target(targetArgs());
    const QPoint centre = goCentre(target);
    QVERIFY(!centre.isNull());

    // The user opened a macro that clicks Go, so the program remembers it as its last document.
    const QString last = home.filePath(u"Last Open.qvf"_qs);
    QVERIFY(writeClickMacro(last, centre));
    QProcess first;
    startQuorvel(first, runtime.path(), {u"-hidden"_qs, u"-open="_qs + last});
    QVERIFY(first.waitForStarted(kPatience));
    QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(u"^Quorvel.*Last Open"_qs).isEmpty(), kPatience);
    QProcess shutdown;
    startQuorvel(shutdown, runtime.path(), {u"-programshutdown"_qs});
    QVERIFY(shutdown.waitForFinished(kPatience));
    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, kPatience);

    const QString file = home.filePath(u"Scheduled.qvf"_qs);
    if (!content.isNull()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(content) == content.size());
    }
    QProcess app;
    startQuorvel(app, runtime.path(), {u"-play="_qs + file, u"-exit"_qs, u"-silent"_qs});
    QVERIFY(app.waitForStarted(kPatience));
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, kPatience);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 1);
    QTest::qWait(300);
    QVERIFY(target.named(u"clicked"_qs).isEmpty());
}

void TestCommandLineX11::secondStartHandsItsFileOver()
{
    const TempHome home;
    QTemporaryDir runtime;
    QVERIFY(writeClickMacro(home.filePath(u"Handed Over.qvf"_qs), QPoint(5, 5)));

    QProcess first;
    startQuorvel(first, runtime.path(), {u"-hidden"_qs});
    QVERIFY(first.waitForStarted(kPatience));
    QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(u"^Quorvel"_qs).isEmpty(), kPatience);
    QVERIFY(windowNamed(u"Handed Over"_qs).isEmpty());

    // The second start names the file relative to its own folder; the running one gets it absolute.
    QProcess second;
    second.setProcessEnvironment(quorvelEnvironment(runtime.path()));
    second.setWorkingDirectory(home.path());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(QUORVEL_EXE), {u"-open=Handed Over.qvf"_qs});
    QVERIFY(second.waitForFinished(kPatience));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = windowNamed(u"^Quorvel.*Handed Over"_qs)).isEmpty(), kPatience);
    QCOMPARE(first.state(), QProcess::Running);

    if (const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(500);
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u"/second-start-handed-over.png"_qs);
    }

    // A third start closes the running one through the same channel.
    QProcess third;
    third.setProcessEnvironment(quorvelEnvironment(runtime.path()));
    third.start(QStringLiteral(QUORVEL_EXE), {u"-programshutdown"_qs});
    QVERIFY(third.waitForFinished(kPatience));
    QCOMPARE(third.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, kPatience);
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
}

/// Started from a terminal, the program writes its log lines there as well; a play-and-quit run of a missing
/// macro names the file and the reason.
void TestCommandLineX11::logLinesReachATerminal()
{
    const TempHome home;
    QTemporaryDir runtime;
    const QString missing = home.filePath(u"Gone Macro.qvf"_qs);
    int exitCode = 0;
    const QString written =
        runOnTerminal(runtime.path(), {u"-play="_qs + missing, u"-exit"_qs, u"-silent"_qs}, exitCode);
    QCOMPARE(exitCode, 1);
    const QStringList lines = written.split(u'\n').filter(u"nothing to play"_qs);
    QVERIFY2(lines.size() == 1, qPrintable(written));
    QVERIFY2(lines[0].contains(QDir::toNativeSeparators(missing)), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(u"no such file"_qs), qPrintable(lines[0]));
}

void TestCommandLineX11::playAndQuitExitCodes_data()
{
    QTest::addColumn<QString>("macro"); // "click", "missing", "cut", "fails", "waits"
    QTest::addColumn<bool>("stopKey");  // the stop hot key (Escape) during the playback
    QTest::addColumn<int>("exitCode");
    QTest::newRow("played to its end") << u"click"_qs << false << 0;
    QTest::newRow("missing") << u"missing"_qs << false << 1;
    QTest::newRow("cut short") << u"cut"_qs << false << 1;
    QTest::newRow("stops on an error") << u"fails"_qs << false << 2;
    QTest::newRow("stopped by the stop hot key") << u"waits"_qs << true << 3;
}

/// `-play=<file> -exit` with no window running: the exit code says how the playback ended.
void TestCommandLineX11::playAndQuitExitCodes()
{
    QFETCH(QString, macro);
    QFETCH(bool, stopKey);
    QFETCH(int, exitCode);
    const TempHome home;
    QTemporaryDir runtime;
    const QString file = home.filePath(u"Run.qvf"_qs);
    if (macro == u"click" || macro == u"cut") {
        QVERIFY(writeClickMacro(file, QPoint(5, 5)));
        if (macro == u"cut") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() - 3));
        }
    } else if (macro == u"fails") {
        QVERIFY(writeMacro(file, 1, [](TMacroAction& a, int) {
            a.SetActionType(TActionType(ak::GotoLabel));
            a.SetText(u"nowhere"_qs);
        }));
    } else if (macro == u"waits") {
        QVERIFY(writeMacro(file, 1, [](TMacroAction& a, int) {
            a.SetActionType(TActionType(ak::Wait));
            a.SetParam1(60000);
            a.SetParam2(60000); // milliseconds
        }));
    }
    QProcess app;
    startQuorvel(app, runtime.path(), {u"-hidden"_qs, u"-play="_qs + file, u"-exit"_qs});
    QVERIFY(app.waitForStarted(kPatience));
    if (stopKey) {
        // The playback runs once the window's hot keys are registered: Escape until it ends.
        QDeadlineTimer deadline(kPatience);
        while (!app.waitForFinished(500) && !deadline.hasExpired())
            QProcess::execute(u"xdotool"_qs, {u"key"_qs, u"Escape"_qs});
    }
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, kPatience);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), exitCode);
}

/// A second start hands its switches to the running window and ends with its answer: a file that cannot
/// be read is named on standard error with status 1 and the window stays; a name in capitals opens; a
/// play-and-quit request waits for the playback and ends with its code, as the running window does.
void TestCommandLineX11::handOverAnswersTheSecondStart()
{
    const TempHome home;
    QTemporaryDir runtime;
    const QString upper = home.filePath(u"UPPER.QVF"_qs);
    QVERIFY(writeClickMacro(upper, QPoint(5, 5)));
    const QString good = home.filePath(u"Good.qvf"_qs);
    QVERIFY(writeClickMacro(good, QPoint(5, 5)));

    QProcess first;
    startQuorvel(first, runtime.path(), {u"-hidden"_qs});
    QVERIFY(first.waitForStarted(kPatience));
    QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(u"^Quorvel"_qs).isEmpty(), kPatience);

    const QString missing = home.filePath(u"Gone Macro.qvf"_qs);
    QString err;
    QCOMPARE(runToEnd(runtime.path(), {u"-play="_qs + missing, u"-exit"_qs}, nullptr, &err), 1);
    QVERIFY2(err.contains(QDir::toNativeSeparators(missing)) && err.contains(u"could not be read"_qs), qPrintable(err));
    QCOMPARE(first.state(), QProcess::Running);

    QCOMPARE(runToEnd(runtime.path(), {u"-open=UPPER.QVF"_qs}, nullptr, &err, home.path()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!windowNamed(u"^Quorvel.*UPPER"_qs).isEmpty(), kPatience);

    QCOMPARE(runToEnd(runtime.path(), {u"-play="_qs + good, u"-exit"_qs}, nullptr, &err), 0);
    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, kPatience);
    QCOMPARE(first.exitCode(), 0);
}

/// "--help" and "--version" print and end at once, with or without a running window, which learns
/// nothing of them.
void TestCommandLineX11::helpAndVersionOpenNoWindow()
{
    const TempHome home;
    QTemporaryDir runtime;
    for (const bool running : {false, true}) {
        QProcess first;
        if (running) {
            startQuorvel(first, runtime.path(), {u"-hidden"_qs});
            QVERIFY(first.waitForStarted(kPatience));
            QTRY_VERIFY_WITH_TIMEOUT(quorvelWindows() == 1, kPatience);
        }
        for (const QString& ask : {u"--help"_qs, u"-h"_qs}) {
            QString out;
            QCOMPARE(runToEnd(runtime.path(), {u"-play=/x/a.qvf"_qs, ask}, &out), 0);
            QVERIFY2(out.contains(u"  -play=<file>"_qs) && out.contains(u"Exit codes"_qs), qPrintable(out));
        }
        QString out;
        QCOMPARE(runToEnd(runtime.path(), {u"--version"_qs}, &out), 0);
        QVERIFY2(out.startsWith(u"Quorvel "_qs), qPrintable(out));
        QCOMPARE(quorvelWindows(), running ? 1 : 0);
        if (running) {
            QCOMPARE(first.state(), QProcess::Running);
            QCOMPARE(runToEnd(runtime.path(), {u"-programshutdown"_qs}), 0);
            QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, kPatience);
        }
    }
}

QTEST_MAIN(TestCommandLineX11)
#include "TestCommandLineX11.moc"
