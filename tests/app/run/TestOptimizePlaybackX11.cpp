// SPDX-License-Identifier: GPL-3.0-or-later
// Optimising changes nothing a user sees: a raw recording (button presses and releases, key downs and ups,
// split waits) written with qvinspect is played with qvplay into qv-testapp, then loaded into the window,
// optimised there and saved, and played again into a fresh qv-testapp: both receive the same input.
#include "tests/app/MainWindowFixture.h"
#include "tests/platform/X11TestApp.h"

#include "app/document/FileCommands.h"
#include "app/list/ListCommands.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kX = 240;
constexpr int kY = 160;
constexpr int kWidth = 420;
constexpr int kHeight = 300;
const QString kTitle = QStringLiteral("Quorvel optimised");

QJsonObject action(int kind, const QJsonArray& params, int delay = 0)
{
    return {{u"kind"_s, kind},          {u"delay"_s, delay},          {u"params"_s, params},
            {u"count"_s, 1},            {u"extra"_s, 0},              {u"enabled"_s, true},
            {u"groupColor"_s, 0},       {u"endOfGroup"_s, false},     {u"expanded"_s, true},
            {u"breakpoint"_s, false},   {u"text"_s, QString()},       {u"text2"_s, QString()},
            {u"label"_s, QString()},    {u"targetLabel"_s, QString()}, {u"timeoutLabel"_s, QString()},
            {u"comment"_s, QString()},  {u"group"_s, QString()},      {u"trueSubs"_s, QJsonArray()},
            {u"falseSubs"_s, QJsonArray()}};
}

QJsonArray button(QPoint at, bool down)
{
    return {action(1, {0, down ? 1 : 0, at.x(), at.y(), 0, 0})};
}

QJsonObject key(int code, bool down)
{
    return action(4, {code, 0, down ? 1 : 0, 0, 0, 0});
}

QJsonObject wait(int ms)
{
    return action(7, {ms, 0, 0, 0, 0, 0}, ms);
}

QJsonObject macro(const QJsonArray& actions)
{
    const QJsonObject header{{u"speed"_s, 100},       {u"showMouseMoves"_s, true}, {u"showMouseClicks"_s, true},
                             {u"showKeys"_s, true},    {u"showSleeps"_s, true},     {u"showFocus"_s, true},
                             {u"showNotifs"_s, true},  {u"saveMousePath"_s, true},  {u"pathMode"_s, 1},
                             {u"repeatCount"_s, 1},    {u"relativeMouseMove"_s, false},
                             {u"afterPlayBits"_s, 0},  {u"createDate"_s, QJsonValue()}};
    return {{u"header"_s, header}, {u"actions"_s, actions}};
}

bool run(const QString& program, const QStringList& args, int timeoutMs, QString& error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    QDeadlineTimer deadline(timeoutMs);
    // qv-testapp's lines arrive through this process's event loop meanwhile.
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        error = program + u" did not finish"_s;
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = program + u" failed: "_s + QString::fromLocal8Bit(p.readAllStandardOutput());
        return false;
    }
    return true;
}

/// What the window received that a user would notice: presses, releases, keys, clicks and the edit's text.
QStringList received(TestApp& app)
{
    QStringList out;
    for (const QJsonObject& line : app.lines()) {
        const QString event = line[u"event"].toString();
        if (event == QLatin1String("press") || event == QLatin1String("release"))
            out << event + QLatin1Char(' ') + line[u"widget"].toString() + QLatin1Char(' ') + QString::number(line[u"button"].toInt());
        else if (event == QLatin1String("keypress") || event == QLatin1String("keyrelease"))
            out << event + QLatin1Char(' ') + QString::number(line[u"key"].toInt());
        else if (event == QLatin1String("clicked") || event == QLatin1String("text"))
            out << event + QLatin1Char(' ') + line[u"widget"].toString() + QLatin1Char(' ') + line[u"text"].toString();
    }
    return out;
}

/// Plays the file into a fresh qv-testapp and returns what it received.
QStringList play(const QString& qvf, QString& error)
{
    TestApp app({u"--frame"_s, QStringLiteral("%1,%2,%3,%4").arg(kX).arg(kY).arg(kWidth).arg(kHeight), u"--title"_s,
                 kTitle, u"--button"_s, u"go,40,40,140,50,Go"_s, u"--edit"_s, u"line,40,140,320,40"_s});
    if (app.waitFor(u"ready"_s).isEmpty()) {
        error = u"qv-testapp did not start"_s;
        return {};
    }
    if (!run(QStringLiteral(QVPLAY_PATH), {qvf}, 60000, error))
        return {};
    // The last key release of the recording ends what arrives.
    const QString last = u"keyrelease "_s + QString::number(Qt::Key_Return);
    QDeadlineTimer deadline(10000);
    while (!received(app).contains(last) && !deadline.hasExpired())
        QTest::qWait(20);
    return received(app);
}

} // namespace

class TestOptimizePlaybackX11 : public QObject
{
    Q_OBJECT

private slots:
    void optimisedRecordingPlaysTheSame()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QPoint go(kX + 40 + 70, kY + 40 + 25);
        const QPoint line(kX + 40 + 20, kY + 140 + 20);
        // The window action: qv-testapp by program and title, waited for up to 5 s (choice 1 in the high word).
        QJsonObject window = action(8, {kX, kY, kWidth, kHeight, 0, 0}, (1 << 16) | 5);
        window[u"text"_s] = QString(u"qv-testapp|"_s + kTitle + u"|"_s);
        QJsonArray actions{window};
        const auto append = [&actions](const QJsonArray& more) {
            for (const QJsonValue& v : more)
                actions.append(v);
        };
        append(button(go, true));
        append(button(go, false));
        append({wait(120), wait(80)});
        append(button(line, true));
        append(button(line, false));
        // "a", "s", "a", then Return (mac key codes 0, 1 and 36), with split waits between.
        for (int code : {0, 1, 0}) {
            append({key(code, true), key(code, false), wait(30), wait(20)});
        }
        append({key(36, true), key(36, false)});
        const QString json = dir.filePath(u"raw.json"_s);
        const QString raw = dir.filePath(u"raw.qvf"_s);
        const QString optimised = dir.filePath(u"optimised.qvf"_s);
        {
            QFile out(json);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QJsonDocument(macro(actions)).toJson());
        }
        QString error;
        QVERIFY2(run(QStringLiteral(QVINSPECT_PATH), {u"write"_s, json, raw}, 20000, error), qPrintable(error));

        // Optimised in the window, the whole document.
        {
            WindowFixture f({QStringLiteral("-hidden")});
            f.window->files().LoadFromFile(raw);
            QCOMPARE(f.doc().ActionList().Count(), actions.size());
            f.dialogs.answerButtons({mrYes});
            f.window->listCommands().OptimizeActExecute();
            // Clicks, key presses and joined waits: a window change, 2 clicks, 1 wait, 3 x (press + wait), Return.
            QCOMPARE(f.doc().ActionList().Count(), 1 + 2 + 1 + 3 * 2 + 1);
            QVERIFY(f.window->files().SaveMacroFile(optimised, false));
        }

        const QStringList before = play(raw, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList after = play(optimised, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(before.contains(u"clicked go "_s));
        QVERIFY(before.contains(u"text line asa"_s));
        QCOMPARE(after, before);
    }
};

QTEST_MAIN(TestOptimizePlaybackX11)
#include "TestOptimizePlaybackX11.moc"
