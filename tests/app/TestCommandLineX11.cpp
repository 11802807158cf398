// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvel started from the command line as a user would, on an X server of its own: "-play=<file> -exit"
// plays into qv-testapp and ends with status 0, and a second start with "-open=<file>" hands the file to the
// instance that runs, which opens it, and ends at once with status 0.
//
// QV_SCREENSHOT_DIR, when set, receives a picture of the screen after the hand-over.
#include "tests/platform/X11TestApp.h"
#include "tests/support/QuorvelProcess.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class TestCommandLineX11 : public QObject
{
    Q_OBJECT

private slots:
    void playsFromTheCommandLineAndExits();
    void secondStartHandsItsFileOver();
};

void TestCommandLineX11::playsFromTheCommandLineAndExits()
{
    const TempHome home;
    QTemporaryDir runtime;
    TestApp target({u"--frame"_qs, u"520,80,360,200"_qs, u"--title"_qs, u"Target"_qs, u"--button"_qs,
                    u"go,30,30,140,50,Go"_qs});
    const QJsonObject ready = target.waitFor(u"ready"_qs);
    QVERIFY(!ready.isEmpty());
    const QJsonObject go = ready[u"widgets"].toObject()[u"go"].toObject();
    const QPoint centre(go[u"x"].toInt() + go[u"w"].toInt() / 2, go[u"y"].toInt() + go[u"h"].toInt() / 2);
    const QString file = home.filePath(u"Click Go.qvf"_qs);
    QVERIFY(writeClickMacro(file, centre));

    QProcess app;
    app.setProcessEnvironment(quorvelEnvironment(runtime.path()));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(QUORVEL_EXE), {u"-hidden"_qs, u"-play="_qs + file, u"-exit"_qs});
    QVERIFY(app.waitForStarted(kPatience));
    QV_WAIT_FOR_APP(target, !target.named(u"clicked"_qs).isEmpty(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, kPatience);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QCOMPARE(target.named(u"clicked"_qs).size(), qsizetype(1));
}

void TestCommandLineX11::secondStartHandsItsFileOver()
{
    const TempHome home;
    QTemporaryDir runtime;
    QVERIFY(writeClickMacro(home.filePath(u"Handed Over.qvf"_qs), QPoint(5, 5)));

    QProcess first;
    first.setProcessEnvironment(quorvelEnvironment(runtime.path()));
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(QUORVEL_EXE), {u"-hidden"_qs});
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

QTEST_MAIN(TestCommandLineX11)
#include "TestCommandLineX11.moc"
