// SPDX-License-Identifier: GPL-3.0-or-later
// A macro file played for real on the X server: qvinspect writes it from JSON, qvplay plays it, qv-testapp
// reports what it received. The window action finds qv-testapp by its program and title and shifts the
// later clicks by how far the window lies from its recorded place; the run action starts a script that
// writes down the arguments it got.
#include "tests/platform/X11TestApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace qv;
using qv::test::TestApp;

namespace {

/// Where the window was when the macro was recorded.
constexpr int kRecordedX = 200;
constexpr int kRecordedY = 150;
constexpr int kWidth = 420;
constexpr int kHeight = 300;
const QString kTitle = QStringLiteral("Quorvel playback");

QJsonObject action(int kind, const QJsonArray& params, const QString& text = {}, int delay = 0, int count = 1)
{
    return {{u"kind"_qs, kind},      {u"delay"_qs, delay},       {u"params"_qs, params},
            {u"count"_qs, count},    {u"extra"_qs, 0},           {u"enabled"_qs, true},
            {u"groupColor"_qs, 0},   {u"endOfGroup"_qs, false},  {u"expanded"_qs, true},
            {u"breakpoint"_qs, false}, {u"text"_qs, text},       {u"text2"_qs, QString()},
            {u"label"_qs, QString()}, {u"targetLabel"_qs, QString()}, {u"timeoutLabel"_qs, QString()},
            {u"comment"_qs, QString()}, {u"group"_qs, QString()}, {u"trueSubs"_qs, QJsonArray()},
            {u"falseSubs"_qs, QJsonArray()}};
}

QJsonObject macro(const QJsonArray& actions)
{
    const QJsonObject header{{u"speed"_qs, 100},         {u"showMouseMoves"_qs, true}, {u"showMouseClicks"_qs, true},
                             {u"showKeys"_qs, true},      {u"showSleeps"_qs, true},     {u"showFocus"_qs, true},
                             {u"showNotifs"_qs, true},    {u"saveMousePath"_qs, true},  {u"pathMode"_qs, 1},
                             {u"repeatCount"_qs, 1},      {u"relativeMouseMove"_qs, false},
                             {u"afterPlayBits"_qs, 0},    {u"createDate"_qs, QJsonValue()}};
    return {{u"header"_qs, header}, {u"actions"_qs, actions}};
}

/// A click of the left button at a global point (kept in the third and fourth parameters).
QJsonObject click(QPoint at)
{
    return action(3, {0, 0, at.x(), at.y(), 0, 0});
}

/// Writes the macro with qvinspect and plays it with qvplay; the error text, empty on success.
QString writeAndPlay(const QJsonObject& json, const QString& dir)
{
    const QString jsonPath = dir + u"/macro.json"_qs;
    const QString qvf = dir + u"/macro.qvf"_qs;
    QFile out(jsonPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(json).toJson()) < 0)
        return u"cannot write the JSON"_qs;
    out.close();
    QProcess inspect;
    inspect.setProcessChannelMode(QProcess::ForwardedChannels);
    inspect.start(QStringLiteral(QVINSPECT_PATH), {u"write"_qs, jsonPath, qvf});
    if (!inspect.waitForFinished(20000) || inspect.exitCode() != 0)
        return u"qvinspect failed"_qs;
    QProcess play;
    play.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    play.start(QStringLiteral(QVPLAY_PATH), {qvf});
    // qv-testapp's lines arrive through this process's event loop while qvplay runs.
    QDeadlineTimer deadline(60000);
    while (play.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    if (play.state() != QProcess::NotRunning) {
        play.kill();
        play.waitForFinished(2000);
        return u"qvplay did not finish"_qs;
    }
    return play.exitStatus() == QProcess::NormalExit && play.exitCode() == 0
               ? QString()
               : QStringLiteral("qvplay failed: %1").arg(QString::fromLocal8Bit(play.readAllStandardOutput()));
}

} // namespace

class TestPlaybackX11 : public QObject
{
    Q_OBJECT

private slots:
    void clicksAndTypesIntoTheRecordedWindow_data()
    {
        QTest::addColumn<int>("moved");
        QTest::newRow("where it was recorded") << 0;
        QTest::newRow("moved 100 px right") << 100;
    }
    void clicksAndTypesIntoTheRecordedWindow()
    {
        QFETCH(int, moved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TestApp app({u"--frame"_qs, QStringLiteral("%1,%2,%3,%4").arg(kRecordedX + moved).arg(kRecordedY).arg(kWidth).arg(kHeight),
                     u"--title"_qs, kTitle, u"--button"_qs, u"go,40,40,140,50,Go"_qs, u"--edit"_qs,
                     u"line,40,140,320,40"_qs});
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());
        QCOMPARE(ready[u"x"].toInt(), kRecordedX + moved);
        // Recorded points: where the widgets were when the window stood at its recorded place.
        const QPoint shift(moved, 0);
        const QPoint button = app.widgetPos(u"go"_qs) - shift + QPoint(70, 25);
        const QPoint line = app.widgetPos(u"line"_qs) - shift + QPoint(20, 20);

        const QJsonArray actions{
            action(8, {kRecordedX, kRecordedY, kWidth, kHeight, 0, 0}, u"qv-testapp|"_qs + kTitle + u"|"_qs,
                   MakeDelay(5, 1)),
            click(button),
            click(line),
            action(10, {0, 0, 0, 0, 0, 0}, u"hello Grüße"_qs),
            action(5, {36, 13, 0, 0, 0, 0}), // Return
        };
        const QString error = writeAndPlay(macro(actions), dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QJsonObject press = app.waitFor(u"press"_qs);
        QCOMPARE(press[u"widget"].toString(), u"go"_qs);
        QCOMPARE(QPoint(press[u"x"].toInt(), press[u"y"].toInt()), QPoint(70, 25));
        QVERIFY(!app.waitFor(u"clicked"_qs).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(lastText(app), u"hello Grüße"_qs, 10000);
        bool returnPressed = false;
        for (const QJsonObject& key : app.named(u"keypress"_qs))
            returnPressed = returnPressed || key[u"key"].toInt() == Qt::Key_Return;
        QVERIFY(returnPressed);
    }

    void runStartsAProgramWithItsArgumentsIntact()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script = writeArgvRecorder(dir.path());
        QVERIFY(!script.isEmpty());

        const QString params = u"plain \"two words\" $HOME 'single' semi;colon $(id) name=\"Big File\""_qs;
        const QJsonArray actions{action(16, {0, 0, 0, 0, 0, 0}, script + u"|"_qs + params)};
        const QString error = writeAndPlay(macro(actions), dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QStringList got = recordedArguments(dir.path());
        // Split as a command line is, and nothing more: no shell expands, quotes group and go.
        QCOMPARE(got, (QStringList{u"plain"_qs, u"two words"_qs, u"$HOME"_qs, u"'single'"_qs, u"semi;colon"_qs,
                                   u"$(id)"_qs, u"name=Big File"_qs}));
    }

    // A bare program name is found on PATH (not in the macro's folder) and gets its quoted title; a window
    // action that names no application ("????") waits for that title alone, and playback goes on past it.
    void runsAProgramThenWaitsForItsTitleInAnyApplication()
    {
        if (QStandardPaths::findExecutable(u"xterm"_qs).isEmpty())
            QSKIP("xterm is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script = writeArgvRecorder(dir.path());
        QVERIFY(!script.isEmpty());
        const QString title = u"qvterm %1"_qs.arg(QCoreApplication::applicationPid());
        const QJsonArray actions{
            action(16, {0, 0, 0, 0, 0, 0}, u"xterm|-title \"%1\" -geometry 40x10+300+200 -e sleep 60"_qs.arg(title)),
            // Waits up to 20 s; a time-out stops the playback (choice 3) before the marker below.
            action(8, {300, 200, 0, 0, 0, 0}, u"????|*%1*|"_qs.arg(title), MakeDelay(20, 3)),
            action(16, {0, 0, 0, 0, 0, 0}, script + u"|passed"_qs),
        };
        const QString error = writeAndPlay(macro(actions), dir.path());
        closeWindowsNamed(title);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(recordedArguments(dir.path()), QStringList{u"passed"_qs});
    }

private:
    /// A program without extension (one with an extension would be opened as a document) in dir that writes
    /// the arguments it got, each ended by a NUL, to dir/argv.out. Its path; empty when it could not be made.
    static QString writeArgvRecorder(const QString& dir)
    {
        const QString script = dir + u"/argv recorder"_qs;
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("#!/bin/sh\nout=\"$(dirname \"$0\")/argv.out\"\n: > \"$out.tmp\"\n"
                "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\nmv \"$out.tmp\" \"$out\"\n");
        f.close();
        return f.setPermissions(f.permissions() | QFileDevice::ExeOwner) ? script : QString();
    }
    /// The arguments writeArgvRecorder's program got, once it has written them (at most 10 s).
    static QStringList recordedArguments(const QString& dir)
    {
        QFile result(dir + u"/argv.out"_qs);
        QDeadlineTimer deadline(10000);
        while (!result.exists() && !deadline.hasExpired())
            QTest::qWait(20);
        if (!result.open(QIODevice::ReadOnly))
            return {u"(no argv.out)"_qs};
        QStringList got = QString::fromUtf8(result.readAll()).split(QChar(0));
        got.removeLast(); // after the last terminator
        return got;
    }
    /// Ends the programs of the windows whose title contains name, by their process ids.
    static void closeWindowsNamed(const QString& name)
    {
        QProcess search;
        search.start(u"xdotool"_qs, {u"search"_qs, u"--name"_qs, name});
        search.waitForFinished(5000);
        for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            QProcess pid;
            pid.start(u"xdotool"_qs, {u"getwindowpid"_qs, QString::fromLatin1(id.trimmed())});
            pid.waitForFinished(5000);
            const qint64 owner = pid.readAllStandardOutput().trimmed().toLongLong();
            if (owner > 0)
                ::kill(pid_t(owner), SIGTERM);
        }
    }
    static QString lastText(TestApp& app)
    {
        const QList<QJsonObject> changes = app.named(u"text"_qs);
        return changes.isEmpty() ? QString() : changes.last()[u"text"].toString();
    }
    static int MakeDelay(int timeoutS, int choice) { return (choice << 16) | timeoutS; }
};

QTEST_MAIN(TestPlaybackX11)
#include "TestPlaybackX11.moc"
