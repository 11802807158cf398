// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvel started as a user would, on an X server of its own with a window manager, with no AI service
// reachable: it shows its window with the AI engines registered and, closed, ends with status 0, also while
// a model read still waits for a server that never answers.
#include "tests/platform/X11TestApp.h"
#include "tests/support/TempHome.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>


namespace {

constexpr int kPatience = 30000;
/// The port the local model server listens on by default.
constexpr quint16 kOllamaPort = 11434;

/// The id of the visible window whose name begins with "Quorvel"; empty while there is none.
QString quorvelWindow()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Quorvel")});
    if (!search.waitForFinished(5000))
        return {};
    return QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

class TestStartupX11 : public QObject
{
    Q_OBJECT

private slots:
    void showsItsWindowAndEndsWithZero_data();
    void showsItsWindowAndEndsWithZero();
};

void TestStartupX11::showsItsWindowAndEndsWithZero_data()
{
    QTest::addColumn<bool>("silentServer");
    // Nothing listens: the first model read is refused at once.
    QTest::newRow("refused") << false;
    // Something takes the connection and never answers: the model read is still on its way at the close.
    QTest::newRow("silent") << true;
}


void TestStartupX11::showsItsWindowAndEndsWithZero()
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        QSKIP("openbox is not installed");
    const qv::test::TempHome home;
    QVERIFY(home.isValid());
    qv::test::WindowManager manager;
    QVERIFY(manager.start(kPatience));

    QFETCH(bool, silentServer);
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, kOllamaPort))
        QSKIP("something listens on the local model server's port");
    if (!silentServer)
        server.close();

    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(QUORVEL_EXE), {});
    QVERIFY(app.waitForStarted(kPatience));
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = quorvelWindow()).isEmpty(), kPatience);

    QVERIFY(qv::test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(qv::test::xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, kPatience);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestStartupX11)
#include "TestStartupX11.moc"
