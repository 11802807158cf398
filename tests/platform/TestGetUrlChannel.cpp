// SPDX-License-Identifier: GPL-3.0-or-later
// The second process of these tests is this program started again with "--send <socket> <text>".
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/GetUrlChannel.h"
#include "tests/support/ChannelSender.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using qv::platform::GetUrlChannel;
using qv::test::sendFromAnotherProcess;

class TestGetUrlChannel : public QObject
{
    Q_OBJECT

private slots:
    void textArrivesExactlyFromAnotherProcess();
    void peerOfAnotherUserIsRefused();
    void folderOpenToOthersIsRefused();
    void secondListenerGivesWay();
    void sendWithoutListenerFails();
    void siblingLinkNeedsAPrivateFolder();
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

void TestGetUrlChannel::siblingLinkNeedsAPrivateFolder()
{
    QTemporaryDir runtime;
    qv::platform::LocalSiblingLink link(runtime.path());
    const QString id = u"com.example.Sibling"_qs;
    QVERIFY(!link.isRunning(id));
    GetUrlChannel sibling(link.channelFolder(id));
    QVERIFY(sibling.listen([](const QString&) {}));
    QVERIFY(link.isRunning(id));
    // A channel folder others may enter could hold anyone's socket: the link does not talk to it.
    ::chmod(QFile::encodeName(link.channelFolder(id)).constData(), 0755);
    QVERIFY(!link.isRunning(id));
    QVERIFY(!link.openUrlWithApp(id, u"exitsignal"_qs));
}

int main(int argc, char** argv)
{
    if (const std::optional<int> sent = qv::test::runChannelSender(argc, argv))
        return *sent;
    QCoreApplication app(argc, argv);
    TestGetUrlChannel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestGetUrlChannel.moc"
