// SPDX-License-Identifier: GPL-3.0-or-later
// The second process of these tests is this program started again with "--send <socket> <text>".
#include "platform/desktop/GetUrlChannel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using qv::platform::GetUrlChannel;

namespace {

/// Runs the sender process and returns its exit code (-1 when it did not finish), while this process keeps
/// serving its event loop.
int sendFromAnotherProcess(const QString& socketPath, const QString& text)
{
    QProcess sender;
    sender.start(QCoreApplication::applicationFilePath(), {u"--send"_qs, socketPath, text});
    if (!sender.waitForStarted(10000))
        return -1;
    (void)QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, 20000);
    return sender.state() == QProcess::NotRunning && sender.exitStatus() == QProcess::NormalExit ? sender.exitCode()
                                                                                                 : -1;
}

} // namespace

class TestGetUrlChannel : public QObject
{
    Q_OBJECT

private slots:
    void textArrivesExactlyFromAnotherProcess();
    void peerOfAnotherUserIsRefused();
    void folderOpenToOthersIsRefused();
    void secondListenerGivesWay();
    void sendWithoutListenerFails();
};

void TestGetUrlChannel::textArrivesExactlyFromAnotherProcess()
{
    QTemporaryDir dir;
    GetUrlChannel channel(dir.filePath(u"chan"_qs));
    QStringList received;
    QVERIFY2(channel.listen([&](const QString& text) { received.append(text); }), qPrintable(channel.errorString()));
    QCOMPARE(QFileInfo(dir.filePath(u"chan"_qs)).permissions() & 0x0077, 0);

    const QString text = u"-play=/x/a b.qvf|-exit"_qs;
    QCOMPARE(sendFromAnotherProcess(channel.socketPath(), text), 0);
    QTRY_COMPARE(received, QStringList{text});

    const QString unicode = u"-open=/tmp/\u00E9t\u00E9 %20.qvf"_qs;
    QCOMPARE(sendFromAnotherProcess(channel.socketPath(), unicode), 0);
    QTRY_COMPARE(received, (QStringList{text, unicode}));
}

void TestGetUrlChannel::peerOfAnotherUserIsRefused()
{
    QTemporaryDir dir;
    GetUrlChannel channel(dir.filePath(u"chan"_qs));
    channel.setPeerUidReader([](qintptr) -> std::optional<unsigned> { return unsigned(::geteuid()) + 1; });
    QStringList received;
    QVERIFY(channel.listen([&](const QString& text) { received.append(text); }));
    QCOMPARE(sendFromAnotherProcess(channel.socketPath(), u"-exit"_qs), 1);
    QTest::qWait(50);
    QVERIFY(received.isEmpty());
}

void TestGetUrlChannel::folderOpenToOthersIsRefused()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"open"_qs);
    QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0755) == 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    GetUrlChannel channel(folder);
    QVERIFY(!channel.listen([](const QString&) {}));
    QVERIFY(!channel.errorString().isEmpty());
}

void TestGetUrlChannel::secondListenerGivesWay()
{
    QTemporaryDir dir;
    GetUrlChannel first(dir.filePath(u"chan"_qs));
    GetUrlChannel second(dir.filePath(u"chan"_qs));
    QVERIFY(first.listen([](const QString&) {}));
    QVERIFY(!second.listen([](const QString&) {}));
    QVERIFY(second.errorString().contains(u"another instance"_qs));
}

void TestGetUrlChannel::sendWithoutListenerFails()
{
    QTemporaryDir dir;
    QVERIFY(!GetUrlChannel::send(dir.filePath(u"nobody"_qs), u"-exit"_qs, 500));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--send") == 0)
        return GetUrlChannel::send(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    TestGetUrlChannel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestGetUrlChannel.moc"
