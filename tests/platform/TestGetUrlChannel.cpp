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

#include <chrono>
#include <future>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using qv::platform::GetUrlChannel;
using qv::platform::StartupAnswer;
using qv::platform::StartupReply;
using Kind = StartupAnswer::Kind;

// Exercises a local request channel end to end: a listener on a socket in a folder, and a sender
// that delivers one text and may read answers back. Each test builds its channel in a temporary
// folder of its own, so no state passes between tests. Plain requests come from a child process
// whose exit code tells the outcome, while answered ones come from a second thread through
// request(). The handlers fill local lists, which the tests poll while the event loop runs.
Q_DECLARE_METATYPE(StartupAnswer)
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
    void answersReachTheSender_data();
    void answersReachTheSender();
    void siblingLinkNeedsAPrivateFolder();
};

// The handler notes every text and whether a usable reply came with it; the list comparisons then
// catch a text that is lost, doubled or changed.
void TestGetUrlChannel::textArrivesExactlyFromAnotherProcess()
{
    QTemporaryDir dir;
    GetUrlChannel channel(dir.filePath(u"chan"_qs));
    QStringList received;
    bool answerable = false;
    QVERIFY2(channel.listen([&](const QString& text, const StartupReply& reply) {
                 received.append(text);
                 // Once true this stays true, so a single usable reply in either delivery makes
                 // the last check fail.
                 answerable = answerable || bool(reply);
             }),
             qPrintable(channel.errorString()));
    // Qt keeps one hex digit per class of user, group 0x0070 and others 0x0007, so the mask covers
    // both: a folder of mode 0700 gives 0, one of 0755 gives 0x0055.
    QCOMPARE(QFileInfo(dir.filePath(u"chan"_qs)).permissions() & 0x0077, 0);

    const QString text = u"-play=/x/a b.qvf|-exit"_qs;
    QCOMPARE(sendFromAnotherProcess(channel.socketPath(), text), 0);
    QTRY_COMPARE(received, QStringList{text});

    // Accented letters, a blank and a literal "%20" must arrive as they were sent; decoding the
    // percent sequence on the way would break the comparison.
    const QString unicode = u"-open=/tmp/\u00E9t\u00E9 %20.qvf"_qs;
    QCOMPARE(sendFromAnotherProcess(channel.socketPath(), unicode), 0);
    QTRY_COMPARE(received, (QStringList{text, unicode}));
    QVERIFY(!answerable); // a plain request (the sibling's) reads no answer beyond its "1"
}

void TestGetUrlChannel::peerOfAnotherUserIsRefused()
{
    QTemporaryDir dir;
    GetUrlChannel channel(dir.filePath(u"chan"_qs));
    // The child runs as the same user, so the reader is replaced to report the effective uid plus
    // one, for example 1001 for a test run as 1000. That gives a foreign peer without needing a
    // second account.
    channel.setPeerUidReader([](qintptr) -> std::optional<unsigned> { return unsigned(::geteuid()) + 1; });
    QStringList received;
    QVERIFY(channel.listen([&](const QString& text, const StartupReply&) { received.append(text); }));
    QCOMPARE(sendFromAnotherProcess(channel.socketPath(), u"-exit"_qs), 1);
    // The wait keeps the event loop running, so a text handed over late would still show up in the
    // list before it is checked.
    QTest::qWait(50);
    QVERIFY(received.isEmpty());
}

void TestGetUrlChannel::folderOpenToOthersIsRefused()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"open"_qs);
    // mkdir is subject to the umask: under 077 the folder would come out as 0700 and the refusal
    // would not be tested. The chmod that follows sets 0755 whatever the umask is.
    QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0755) == 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    GetUrlChannel channel(folder);
    QVERIFY(!channel.listen([](const QString&, const StartupReply&) {}));
    QVERIFY(!channel.errorString().isEmpty());
}

void TestGetUrlChannel::secondListenerGivesWay()
{
    QTemporaryDir dir;
    // Both objects name the same folder, and the first stays alive and listening while the second
    // tries.
    GetUrlChannel first(dir.filePath(u"chan"_qs));
    GetUrlChannel second(dir.filePath(u"chan"_qs));
    QVERIFY(first.listen([](const QString&, const StartupReply&) {}));
    QVERIFY(!second.listen([](const QString&, const StartupReply&) {}));
    QVERIFY(second.errorString().contains(u"another instance"_qs));
}

void TestGetUrlChannel::sendWithoutListenerFails()
{
    QTemporaryDir dir;
    QVERIFY(!GetUrlChannel::send(dir.filePath(u"nobody"_qs), u"-exit"_qs, 500));
    // Kind::None means nobody was there to take the request, as distinct from Kind::Lost, where a
    // listener took it and then went.
    QCOMPARE(GetUrlChannel::request(dir.filePath(u"nobody"_qs), u"-exit"_qs, true, 500).kind, Kind::None);
}

void TestGetUrlChannel::answersReachTheSender_data()
{
    QTest::addColumn<QList<StartupAnswer>>("answers"); // what the listener answers, in order
    QTest::addColumn<bool>("waitForEnd");
    QTest::addColumn<bool>("listenerGoes"); // the listener ends after its answers
    // Rows travel through QVariant, which is why StartupAnswer is declared as a metatype above.
    QTest::addColumn<StartupAnswer>("expected");
    const StartupAnswer accepted{Kind::Accepted, 0, {}};
    const StartupAnswer busy{Kind::Refused, 4, u"the window is busy: an editor or dialog is open"_qs};
    const StartupAnswer ended{Kind::Ended, 3, {}};
    QTest::newRow("accepted") << QList{accepted} << false << false << accepted;
    // Same answers as the next row, but without waitForEnd the sender must settle for the first
    // one, so Ended with code 3 is not what it returns.
    QTest::newRow("accepted, the end not waited for") << QList{accepted, ended} << false << false << accepted;
    QTest::newRow("accepted, then ended") << QList{accepted, ended} << true << false << ended;
    QTest::newRow("refused") << QList{busy} << false << false << busy;
    QTest::newRow("refused after accepted") << QList{accepted, busy} << true << false << busy;
    // The message is one line, whatever it held.
    QTest::newRow("refused, two lines") << QList{StartupAnswer{Kind::Refused, 1, u"the file\n/x could not be read"_qs}}
                                        << false << false
                                        << StartupAnswer{Kind::Refused, 1, u"the file /x could not be read"_qs};
    QTest::newRow("went before the end") << QList{accepted} << true << true << StartupAnswer{Kind::Lost, 0, {}};
    QTest::newRow("went without a word") << QList<StartupAnswer>{} << false << true << StartupAnswer{Kind::Lost, 0, {}};
}

/// The answering form between two processes of the program: the sender learns what the listener answered,
/// waits for the end of a playback only when it asked to, and learns when the listener went without it.
void TestGetUrlChannel::answersReachTheSender()
{
    QFETCH(QList<StartupAnswer>, answers);
    QFETCH(bool, waitForEnd);
    QFETCH(bool, listenerGoes);
    QFETCH(StartupAnswer, expected);
    QTemporaryDir dir;
    // Held by pointer so that the listener can be destroyed in the middle of the test, while the
    // sender still waits.
    auto channel = std::make_unique<GetUrlChannel>(dir.filePath(u"chan"_qs));
    QStringList received;
    QVERIFY(channel->listen([&](const QString& text, const StartupReply& reply) {
        received.append(text);
        for (const StartupAnswer& answer : answers)
            reply(answer);
    }));
    // Copied out now because the channel may be gone before the sender finishes.
    const QString socket = channel->socketPath();
    const QString text = u"-play=/x/a.qvf|-exit"_qs;
    // request() blocks its caller, whereas the listener needs this thread's event loop to receive
    // and answer, so the sender gets a thread of its own.
    std::future<StartupAnswer> sent = std::async(std::launch::async, [&] {
        return GetUrlChannel::request(socket, text, waitForEnd, 5000);
    });
    // The text must have arrived before the listener may go; otherwise the sender might find no
    // listener at all instead of losing one.
    QTRY_COMPARE(received, QStringList{text});
    if (listenerGoes)
        channel.reset();
    // Polling with a zero wait leaves the event loop running between checks; a plain get() here
    // would stall it.
    QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
    const StartupAnswer answer = sent.get();
    QCOMPARE(answer.kind, expected.kind);
    QCOMPARE(answer.code, expected.code);
    QCOMPARE(answer.message, expected.message);
}

void TestGetUrlChannel::siblingLinkNeedsAPrivateFolder()
{
    QTemporaryDir runtime;
    qv::platform::LocalSiblingLink link(runtime.path());
    const QString id = u"com.example.Sibling"_qs;
    QVERIFY(!link.isRunning(id));
    // The link derives the folder from the id, and listening there is what makes the sibling count
    // as running.
    GetUrlChannel sibling(link.channelFolder(id));
    QVERIFY(sibling.listen([](const QString&, const StartupReply&) {}));
    QVERIFY(link.isRunning(id));
    // A channel folder others may enter could hold anyone's socket: the link does not talk to it.
    ::chmod(QFile::encodeName(link.channelFolder(id)).constData(), 0755);
    // The sibling is still listening; only the folder's mode has changed, so the mode alone
    // accounts for the different result.
    QVERIFY(!link.isRunning(id));
    QVERIFY(!link.openUrlWithApp(id, u"exitsignal"_qs));
}

int main(int argc, char** argv)
{
    // Sender mode comes first: a child started to send returns its exit code here and does not run
    // the tests again.
    if (const std::optional<int> sent = qv::test::runChannelSender(argc, argv))
        return *sent;
    QCoreApplication app(argc, argv);
    TestGetUrlChannel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestGetUrlChannel.moc"
