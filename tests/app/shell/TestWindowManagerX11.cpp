// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvel started as a user starts it, on an X server of its own, under openbox or with no window manager: the
// window comes back where it was, restart after restart, pinned or not; and with the pin on, the question of
// the close request stands above the main window in the window manager's stacking order, where the user can
// answer it with Escape.
#include "app/settings/AppPaths.h"
#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"
#include "tests/app/SettingsFixture.h"
#include "tests/platform/X11TestApp.h"
#include "tests/support/QuorvelProcess.h"
#include "tests/support/TempHome.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kPatience = 30000;
const QPoint kPlace(150, 60);

/// What a program prints, or empty when it fails.
QString output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000) || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput());
}

/// The ids of the visible windows of process `pid`.
QList<quint64> visibleWindowsOf(qint64 pid)
{
    QList<quint64> ids;
    const QString found = output(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid)});
    for (const QString& line : found.split(u'\n', Qt::SkipEmptyParts))
        ids.append(line.trimmed().toULongLong());
    return ids;
}

/// The visible window of `pid` whose name begins with "Quorvel"; 0 while there is none.
quint64 mainWindowOf(qint64 pid)
{
    const QString found = output(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid),
                                                u"--name"_s, u"^Quorvel"_s});
    return found.section(u'\n', 0, 0).trimmed().toULongLong();
}

/// The number after `label` in xwininfo's report.
int xwininfoValue(const QString& report, const QString& label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + u"\\s*(-?\\d+)"_s);
    const QRegularExpressionMatch m = re.match(report);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

/// Where the window's frame stands: the client's place less the frame's left and top extents (none without
/// a window manager).
QPoint framePlace(quint64 window)
{
    const QString id = QString::number(window);
    const QString info = output(u"xwininfo"_s, {u"-id"_s, id});
    const QPoint client(xwininfoValue(info, u"Absolute upper-left X:"_s), xwininfoValue(info, u"Absolute upper-left Y:"_s));
    const QString extents = output(u"xprop"_s, {u"-id"_s, id, u"_NET_FRAME_EXTENTS"_s});
    const QStringList numbers = extents.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    if (numbers.size() != 4)
        return client;
    return client - QPoint(numbers[0].trimmed().toInt(), numbers[2].trimmed().toInt());
}

/// The window a window names in a property of type WINDOW; 0 without one.
quint64 windowProperty(quint64 window, const QString& property)
{
    const QString text = output(u"xprop"_s, {u"-id"_s, QString::number(window), property});
    const qsizetype at = text.indexOf(u"window id # "_s);
    return at < 0 ? 0 : text.mid(at + 12).trimmed().toULongLong(nullptr, 16);
}

/// The managed windows from bottom to top.
QList<quint64> stackingOrder()
{
    const QString text = output(u"xprop"_s, {u"-root"_s, u"_NET_CLIENT_LIST_STACKING"_s});
    QList<quint64> ids;
    const qsizetype at = text.indexOf(u"window id # "_s);
    if (at < 0)
        return ids;
    for (const QString& id : text.mid(at + 12).split(u',', Qt::SkipEmptyParts))
        ids.append(id.trimmed().toULongLong(nullptr, 16));
    return ids;
}

QString settingsFile()
{
    return AppDataPath() + u"config.xml"_s;
}

/// A macro of three key presses.
bool writeKeyMacro(const QString& path)
{
    TMacroFile doc;
    for (int key : {0, 1, 2}) {
        auto press = std::make_unique<TMacroAction>(&doc);
        press->SetActionType(TActionType(ak::KeyPress));
        press->SetParam1(key);
        doc.ActionList().Add(std::move(press));
    }
    QString reason;
    return doc.SaveToFile(path, false, &reason);
}

/// Keys typed into the window, blank-separated (focused first; a window manager is not needed for that).
bool typeInto(quint64 window, const QString& keys)
{
    const QString id = QString::number(window);
    return xdotool({u"windowfocus"_s, u"--sync"_s, id})
           && xdotool(QStringList{u"key"_s, u"--delay"_s, u"120"_s} + keys.split(u' '));
}

} // namespace

class TestWindowManagerX11 : public QObject
{
    Q_OBJECT

private slots:
    void comesBackWhereItWas_data();
    void comesBackWhereItWas();
    void questionStandsAboveThePinnedWindow();

private:
    QTemporaryDir m_runtime;
};

void TestWindowManagerX11::comesBackWhereItWas_data()
{
    QTest::addColumn<bool>("manager");
    QTest::addColumn<bool>("pinned");
    QTest::newRow("openbox, pinned") << true << true;
    QTest::newRow("openbox, not pinned") << true << false;
    QTest::newRow("no window manager, pinned") << false << true;
}

/// The frame stands where the settings put it at each of three starts, and each close writes that place
/// back unchanged.
void TestWindowManagerX11::comesBackWhereItWas()
{
    QFETCH(bool, manager);
    QFETCH(bool, pinned);
    if (manager && QStandardPaths::findExecutable(u"openbox"_s).isEmpty())
        QSKIP("openbox is not installed");
    const TempHome home;
    QVERIFY(home.isValid());
    InitPaths();
    WindowManager wm;
    if (manager)
        QVERIFY(wm.start(kPatience));
    writeSettingsFile(settingsFile(), {{u"UI"_s, u"StayOnTop"_s, pinned ? u"1"_s : u"0"_s},
                                       {u"MainWindow"_s, u"Left"_s, QString::number(kPlace.x())},
                                       {u"MainWindow"_s, u"Top"_s, QString::number(kPlace.y())},
                                       {u"MainWindow"_s, u"Width"_s, u"900"_s},
                                       {u"MainWindow"_s, u"Height"_s, u"640"_s}});
    for (int start = 1; start <= 3; ++start) {
        QProcess app;
        app.setProcessEnvironment(quorvelEnvironment(m_runtime.path()));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(QUORVEL_EXE), {});
        QVERIFY(app.waitForStarted(kPatience));
        quint64 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = mainWindowOf(app.processId())) != 0, kPatience);
        QPoint place;
        QTRY_VERIFY2_WITH_TIMEOUT((place = framePlace(window)) == kPlace,
                                  qPrintable(u"start %1: the frame at %2,%3"_s.arg(start).arg(place.x()).arg(place.y())),
                                  kPatience);
        QVERIFY(typeInto(window, u"ctrl+q"_s));
        QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, kPatience);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(readSetting(settingsFile(), u"MainWindow"_s, u"Left"_s), QString::number(kPlace.x()));
        QCOMPARE(readSetting(settingsFile(), u"MainWindow"_s, u"Top"_s), QString::number(kPlace.y()));
    }
}

/// With the pin on, the save question of Ctrl+Q is the main window's own dialog, above it in the stacking
/// order; Escape answers it (Cancel) and the program goes on.
void TestWindowManagerX11::questionStandsAboveThePinnedWindow()
{
    if (QStandardPaths::findExecutable(u"openbox"_s).isEmpty())
        QSKIP("openbox is not installed");
    const TempHome home;
    QVERIFY(home.isValid());
    InitPaths();
    WindowManager wm;
    QVERIFY(wm.start(kPatience));
    writeSettingsFile(settingsFile(), {{u"UI"_s, u"StayOnTop"_s, u"1"_s}, {u"UI"_s, u"ShowDelDlg"_s, u"0"_s}});
    const QString macro = home.filePath(u"Three Keys.qvf"_s);
    QVERIFY(writeKeyMacro(macro));

    QProcess app;
    app.setProcessEnvironment(quorvelEnvironment(m_runtime.path()));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(QUORVEL_EXE), {u"-open="_s + macro});
    QVERIFY(app.waitForStarted(kPatience));
    quint64 window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = mainWindowOf(app.processId())) != 0, kPatience);
    // A row deleted (a click into the list below the rows gives it the keys): the macro is modified, so
    // the close request asks first.
    QTRY_VERIFY_WITH_TIMEOUT(output(u"xdotool"_s, {u"getwindowname"_s, QString::number(window)}).contains(u"Three Keys"_s),
                             kPatience);
    QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(window)}));
    QVERIFY(xdotool({u"mousemove"_s, u"--window"_s, QString::number(window), u"300"_s, u"400"_s, u"click"_s, u"1"_s}));
    QVERIFY(typeInto(window, u"Down Delete"_s));
    QTRY_VERIFY_WITH_TIMEOUT(output(u"xdotool"_s, {u"getwindowname"_s, QString::number(window)}).contains(u'*'),
                             kPatience);
    QVERIFY(typeInto(window, u"ctrl+q"_s));
    quint64 question = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (quint64 id : visibleWindowsOf(app.processId()))
                if (id != window)
                    question = id;
            return question != 0;
        }(),
        kPatience);
    QCOMPARE(windowProperty(question, u"WM_TRANSIENT_FOR"_s), window);
    QTRY_VERIFY_WITH_TIMEOUT(stackingOrder().indexOf(question) > stackingOrder().indexOf(window), kPatience);
    QVERIFY(stackingOrder().indexOf(window) >= 0);

    QVERIFY(xdotool({u"key"_s, u"Escape"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowsOf(app.processId()).contains(question), kPatience);
    QCOMPARE(app.state(), QProcess::Running);
    app.kill();
    app.waitForFinished(kPatience);
}

QTEST_GUILESS_MAIN(TestWindowManagerX11)
#include "TestWindowManagerX11.moc"
