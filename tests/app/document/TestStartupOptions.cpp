// SPDX-License-Identifier: GPL-3.0-or-later
// The window's command line and start-up options on the fake platform, requests sent to it through the
// real start-up channel by a second process, and the export to the sibling against a fake sibling: a test
// server on the sibling's channel that logs every request and answers through our channel.
//
// The second process of these tests is this program started again with "--send <socket> <text>".
#include "tests/app/MainWindowFixture.h"

#include "app/document/FileCommands.h"
#include "app/document/SiblingExport.h"
#include "app/list/ListCommands.h"
#include "app/settings/WindowOptions.h"
#include "engine/record/Recorder.h"
#include "model/QVXVarFile.h"
#include "model/VariableStore.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/GetUrlChannel.h"
#include "tests/support/ChannelSender.h"
#include "tests/support/LogCapture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

using namespace qv;
using namespace qv::test;
using platform::GetUrlChannel;
using Kind = platform::StartupAnswer::Kind;

namespace {

const QString kSibling = QStringLiteral("com.drovane.LexiburstOSX");
const QString kUpdateLog = QStringLiteral("[DEBUG] Quorvel checking for updates");

/// A macro file of key presses 1 and 2.
QString writeMacro(const QString& path)
{
    TMacroFile doc;
    for (int code : {1, 2}) {
        auto act = std::make_unique<TMacroAction>(&doc);
        act->SetActionType(TActionType(ak::KeyPress));
        act->SetParam1(code);
        doc.ActionList().Add(std::move(act));
    }
    QString reason;
    if (!doc.SaveToFile(path, false, &reason))
        qWarning() << "fixture not written:" << reason;
    return path;
}

/// A macro file whose one action goes to a label that does not exist: its playback stops on an error.
QString writeFailingMacro(const QString& path)
{
    TMacroFile doc;
    auto act = std::make_unique<TMacroAction>(&doc);
    act->SetActionType(TActionType(ak::GotoLabel));
    act->SetText(QStringLiteral("nowhere"));
    doc.ActionList().Add(std::move(act));
    QString reason;
    if (!doc.SaveToFile(path, false, &reason))
        qWarning() << "fixture not written:" << reason;
    return path;
}

/// Writes bytes to path; path.
QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning() << "fixture not written:" << path;
    return path;
}

/// Records through the window on the fake desktop what a user does to reckon 7 x 6 on a calculator (a path
/// to its keys, clicks on them and the keys typed), stops and saves the recording to path; its bytes and,
/// in `ends`, where each action record ends in them.
QByteArray recordCalculation(WindowFixture& f, const QString& path, QList<qsizetype>& ends)
{
    platform::FakePlatform& p = *f.fake;
    p.fakeSynth().setPointerPos(QPointF(300, 300));
    f.window->run().RecActExecute();
    if (!f.window->run().Recording())
        return {};
    const auto feed = [&](platform::RawEventType type, QPointF pos, std::uint16_t key = 0, char16_t ch = 0) {
        p.fakeClock().advance(90);
        platform::RawInputEvent e;
        e.type = type;
        e.pos = pos;
        e.keyCode = key;
        e.character = ch;
        p.fakeHook().feed(e);
        p.fakeRunLoop().processEvents(0);
    };
    using T = platform::RawEventType;
    const QPointF keys[] = {{420, 310}, {480, 350}, {440, 310}, {520, 400}};
    QPointF at(300, 300);
    for (const QPointF& key : keys) {
        for (int step = 1; step <= 8; ++step)
            feed(T::MouseMoved, at + (key - at) * step / 8);
        at = key;
        feed(T::LeftDown, at);
        feed(T::LeftUp, at);
    }
    for (const auto& [code, ch] : {std::pair{26, u'7'}, {67, u'*'}, {22, u'6'}, {24, u'='}}) {
        feed(T::KeyDown, at, std::uint16_t(code), ch);
        feed(T::KeyUp, at, std::uint16_t(code), ch);
    }
    p.fakeClock().advance(500);
    p.fakeRunLoop().processEvents(0);
    f.window->run().StopActExecute();
    QString reason;
    if (!f.doc().SaveToFile(path, false, &reason))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    qsizetype recordsSize = 0;
    QList<qsizetype> sizes;
    for (int i = 0; i < f.doc().ActionList().Count(); ++i) {
        QBuffer record;
        record.open(QIODevice::WriteOnly);
        if (!f.doc().ActionList()[i]->SaveToStream(record))
            return {};
        sizes.append(record.size());
        recordsSize += record.size();
    }
    qsizetype end = bytes.size() - recordsSize;
    ends = {end};
    for (qsizetype size : sizes)
        ends.append(end += size);
    return bytes;
}

/// The text ids of the message boxes shown, found by their texts.
QList<int> shownTexts(const FakeDialogService& dialogs)
{
    QList<int> ids;
    for (const ButtonsDlgRequest& r : dialogs.buttonsDialogs()) {
        for (int id : {37, 41, 42, 43, 44, 45, 47, TFileCommands::kReadFailedText}) {
            if (r.Text.startsWith(UiText(id).section(u'%', 0, 0).left(12))) {
                ids.append(id);
                break;
            }
        }
    }
    return ids;
}


/// The sibling: a channel in the sibling's folder, on a thread of its own (our requests block the main
/// thread until it took them). Logs every request; answers "getexportpath" with `answer` through our
/// channel.
class FakeSibling
{
public:
    FakeSibling(const QString& folder, QString ourSocket, QString answer)
        : m_ourSocket(std::move(ourSocket)), m_answer(std::move(answer))
    {
        m_channel = new GetUrlChannel(folder);
        m_channel->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_channel,
            [this] {
                m_listening = m_channel->listen([this](const QString& text, const platform::StartupReply&) {
                    const QMutexLocker locker(&m_lock);
                    m_requests.append(text);
                    if (text == u"getexportpath" && !m_answer.isEmpty())
                        QTimer::singleShot(0, m_channel, [this] { GetUrlChannel::send(m_ourSocket, m_answer); });
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakeSibling()
    {
        QMetaObject::invokeMethod(m_channel, [this] { delete m_channel; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    FakeSibling(const FakeSibling&) = delete;
    FakeSibling& operator=(const FakeSibling&) = delete;

    [[nodiscard]] bool listening() const { return m_listening; }
    [[nodiscard]] QStringList requests()
    {
        const QMutexLocker locker(&m_lock);
        return m_requests;
    }

private:
    QThread m_thread;
    GetUrlChannel* m_channel = nullptr;
    QString m_ourSocket;
    QString m_answer;
    bool m_listening = false;
    QMutex m_lock;
    QStringList m_requests;
};

/// The window with the real start-up channel and sibling link in a private runtime folder.
struct ChannelFixture {
    QTemporaryDir runtime; // mode 0700
    WindowFixture f;
    std::unique_ptr<FakeSibling> sibling;

    [[nodiscard]] QString ourFolder() const { return runtime.filePath(u"quorvel"_qs); }
    [[nodiscard]] QString ourSocket() const { return GetUrlChannel::socketPathIn(ourFolder()); }
    [[nodiscard]] QString siblingFolder() const { return runtime.filePath(kSibling); }

    void startSibling(const QString& answer = {})
    {
        sibling = std::make_unique<FakeSibling>(siblingFolder(), ourSocket(), answer);
        QVERIFY(sibling->listening());
    }
    void make(const QStringList& arguments)
    {
        f.fake->startupEvents = std::make_unique<platform::LocalStartupEvents>(ourFolder());
        f.fake->siblingLink = std::make_unique<platform::LocalSiblingLink>(runtime.path());
        f.make(arguments);
        f.window->realExport = true;
    }
    ~ChannelFixture() { f.window.reset(); }
};

} // namespace

class TestStartupOptions : public QObject
{
    Q_OBJECT

private slots:
    void deferredStart_data();
    void deferredStart();
    void cutFilePlaysNothing_data();
    void cutFilePlaysNothing();
    void noRecordExceptForExportExit_data();
    void noRecordExceptForExportExit();
    void handOverIsAnswered_data();
    void handOverIsAnswered();
    void busyHandOverLeavesNothingBehind();
    void commandLineFileProblemsReachTheStarter_data();
    void commandLineFileProblemsReachTheStarter();
    void switchesReachTheirUsers();
    void programShutdownClosesOnceTheLoopRuns();
    void requestsThroughTheSocket();
    void oldSiblingAnsweredOnceAtATime();
    void stopRightAfterAPlayHandOver();
    void earlyRequestAnsweredOnce();
    void earlyPlayAndQuitAnsweredToItsEnd();
    void exportRoundTrip_data();
    void exportRoundTrip();
    void exportWithoutSibling_data();
    void exportWithoutSibling();
    void failedExportSendsNothing_data();
    void failedExportSendsNothing();
    void typedNameStaysInTheFolder();
    void exportCommandInTheFileMenu();
};

void TestStartupOptions::deferredStart_data()
{
    // "%f" is the macro file, "%m" a missing one, "%b" a broken one, "%n" one that needs a newer version
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QList<int>>("texts");
    QTest::addColumn<bool>("updateSchedule");
    QTest::addColumn<int>("exitStatus");
    QTest::newRow("exit alone") << QStringList{u"-exit"_qs} << QList<int>{} << true << QList<int>{} << true << 0;
    QTest::newRow("exit after playing") << QStringList{u"-exit"_qs, u"-play=%f"_qs} << QList<int>{1, 2} << true
                                        << QList<int>{} << false << 0;
    QTest::newRow("play") << QStringList{u"-play=%f"_qs} << QList<int>{1, 2} << false << QList<int>{} << false << 0;
    QTest::newRow("open only") << QStringList{u"-open=%f"_qs, u"-exit"_qs} << QList<int>{} << false << QList<int>{}
                               << true << 0;
    QTest::newRow("export, version unknown")
        << QStringList{u"-export"_qs, u"-play=%f"_qs} << QList<int>{} << false << QList<int>{37} << true << 0;
    QTest::newRow("export, version 5.0.42") << QStringList{u"-export"_qs, u"-lxbver=5000042"_qs, u"-play=%f"_qs}
                                            << QList<int>{} << false << QList<int>{37} << true << 0;
    QTest::newRow("export, version 5.0.43") << QStringList{u"-export"_qs, u"-lxbver=5000043"_qs, u"-play=%f"_qs}
                                            << QList<int>{1, 2} << false << QList<int>{} << false << 0;
    QTest::newRow("old sibling, exit") << QStringList{u"-exportexit"_qs, u"-exit"_qs} << QList<int>{} << true
                                       << QList<int>{37} << true << 0;
    // An unattended run of a macro it cannot read ends at once with a failure, and no box waits for a user.
    QTest::newRow("exit, file missing") << QStringList{u"-play=%m"_qs, u"-exit"_qs, u"-silent"_qs} << QList<int>{}
                                        << true << QList<int>{} << false << 1;
    QTest::newRow("exit, file broken") << QStringList{u"-play=%b"_qs, u"-exit"_qs, u"-silent"_qs} << QList<int>{}
                                       << true << QList<int>{} << false << 1;
    // The version question would wait for a user too: the run ends with a failure instead.
    QTest::newRow("exit, file too new") << QStringList{u"-play=%n"_qs, u"-exit"_qs, u"-silent"_qs} << QList<int>{}
                                        << true << QList<int>{} << false << 1;
    // With a user there the window shows why; the program will end with a failure all the same.
    QTest::newRow("file broken, user there") << QStringList{u"-play=%b"_qs} << QList<int>{} << false
                                             << QList<int>{TFileCommands::kReadFailedText} << true << 1;
}

void TestStartupOptions::deferredStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, keys);
    QFETCH(bool, closes);
    QFETCH(QList<int>, texts);
    QFETCH(bool, updateSchedule);
    QFETCH(int, exitStatus);
    WindowFixture f;
    const QString file = writeMacro(f.home.filePath(u"Start Macro.qvf"_qs));
    const QString broken = f.home.filePath(u"Broken.qvf"_qs);
    QFile brokenFile(broken);
    QVERIFY(brokenFile.open(QIODevice::WriteOnly) && brokenFile.write("not a macro") > 0);
    brokenFile.close();
    const QString tooNew = writeMacro(f.home.filePath(u"New.qvf"_qs));
    QFile tooNewFile(tooNew);
    QVERIFY(tooNewFile.open(QIODevice::ReadWrite) && tooNewFile.seek(4));
    const char minVersion[4] = {char(0x41), char(0x4B), char(0x4C), char(0x00)}; // 5000001, little-endian
    QVERIFY(tooNewFile.write(minVersion, 4) == 4);
    tooNewFile.close();
    for (QString& arg : arguments) {
        arg.replace(u"%f"_qs, file);
        arg.replace(u"%m"_qs, f.home.filePath(u"Gone.qvf"_qs));
        arg.replace(u"%b"_qs, broken);
        arg.replace(u"%n"_qs, tooNew);
    }
    f.make(QStringList{u"-hidden"_qs} + arguments);
    QSignalSpy closed(f.window.get(), &TqvMainFMX::closed);
    const LogCapture log;
    f.window->DelayTimerTimer();
    QCOMPARE(f.pressedKeys(), keys);
    QCOMPARE(shownTexts(f.dialogs), texts);
    QCOMPARE(log.copy().contains(kUpdateLog), updateSchedule);
    if (closes)
        QTRY_COMPARE(closed.count(), 1);
    QTest::qWait(20);
    QCOMPARE(closed.count(), closes ? 1 : 0);
    QCOMPARE(f.window->ExitStatus(), exitStatus);
    if (arguments.contains(u"-silent"_qs)) // nobody is there to answer a box
        QCOMPARE(f.dialogs.buttonsDialogs().size(), std::size_t(0));
    // Why nothing was played reaches the starter, named.
    QCOMPARE(f.told.size(), exitStatus != 0 ? 1 : 0);
    // A second run of the options with an old sibling (text 37) shows the message again and carries out nothing.
    if (texts.contains(37) && !closes) {
        QVERIFY(!f.window->startup().RunStartupOptions());
        QCOMPARE(shownTexts(f.dialogs), texts + texts);
        QCOMPARE(f.pressedKeys(), QList<int>{});
    }
}

void TestStartupOptions::cutFilePlaysNothing_data()
{
    // Where a recorded macro file is cut, counted from the end of its headers (first entry of the record
    // ends), or "short 1": one byte short of the whole file.
    QTest::addColumn<QString>("cut");
    QTest::newRow("inside the headers") << u"headers"_qs;
    QTest::newRow("inside the first action") << u"first"_qs;
    QTest::newRow("inside a later action") << u"later"_qs;
    QTest::newRow("one byte short") << u"short 1"_qs;
}

/// An unattended run of a macro file that does not load whole plays none of it and ends with status 1; the
/// log names the file and the reason. With a user there, the window keeps the message and the untitled
/// part that was read.
void TestStartupOptions::cutFilePlaysNothing()
{
    QFETCH(QString, cut);
    QByteArray bytes;
    QList<qsizetype> ends;
    {
        WindowFixture recording({u"-hidden"_qs});
        bytes = recordCalculation(recording, recording.home.filePath(u"Calc.qvf"_qs), ends);
    }
    QVERIFY(!bytes.isEmpty());
    QVERIFY2(ends.size() >= 6, "the recording holds a few actions");
    qsizetype length = 0;
    if (cut == u"headers")
        length = ends[0] - 10;
    else if (cut == u"first")
        length = ends[0] + (ends[1] - ends[0]) / 2;
    else if (cut == u"later")
        length = ends[ends.size() - 3] + (ends[ends.size() - 2] - ends[ends.size() - 3]) / 2;
    else
        length = bytes.size() - 1;

    for (const bool unattended : {true, false}) {
        WindowFixture f;
        const QString file = f.home.filePath(u"Cut Calc.qvf"_qs);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes.left(length)) == length);
        out.close();
        QStringList arguments{u"-hidden"_qs, u"-play="_qs + file};
        if (unattended)
            arguments << u"-exit"_qs << u"-silent"_qs;
        f.make(arguments);
        f.fake->fakeSynth().clearLog();
        QSignalSpy closed(f.window.get(), &TqvMainFMX::closed);
        if (unattended) {
            f.window->DelayTimerTimer();
            QCOMPARE(f.fake->fakeSynth().log().size(), std::size_t(0));
            QTRY_COMPARE(closed.count(), 1);
            QCOMPARE(f.window->ExitStatus(), 1);
            const QStringList lines = f.told.filter(u"nothing to play"_qs);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].contains(QDir::toNativeSeparators(file)), qPrintable(lines[0]));
            QVERIFY2(lines[0].contains(cut == u"headers" ? UiText(TFileCommands::kCutInHeadersText) : u"cut short"_qs),
                     qPrintable(lines[0]));
            QVERIFY(f.dialogs.buttonsDialogs().empty());
            continue;
        }
        // The window: the message, and the part that was read stays unnamed (nothing of it before the cut
        // inside the headers).
        QCOMPARE(shownTexts(f.dialogs), cut == u"headers" ? QList<int>{TFileCommands::kReadFailedText} : QList<int>{47});
        QVERIFY(f.window->CurrentFileName().isEmpty());
        const int whole = int(std::count_if(ends.begin() + 1, ends.end(), [&](qsizetype end) { return end <= length; }));
        QCOMPARE(f.doc().ActionList().Count(), whole);
    }
}

void TestStartupOptions::noRecordExceptForExportExit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("canRecord");
    QTest::newRow("plain") << QStringList{u"-hidden"_qs} << true;
    QTest::newRow("norec") << QStringList{u"-hidden"_qs, u"-norec"_qs} << false;
    QTest::newRow("norec, export-exit") << QStringList{u"-hidden"_qs, u"-norec"_qs, u"-exportexit"_qs} << true;
}

void TestStartupOptions::noRecordExceptForExportExit()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, canRecord);
    WindowFixture f(arguments);
    QCOMPARE(f.window->run().CanRecord(), canRecord);
    QCOMPARE(f.window->Command(TCommand::Rec)->isEnabled(), canRecord);
}

void TestStartupOptions::handOverIsAnswered_data()
{
    // "%f" a macro of key presses 1 and 2, "%F" the same named in capitals, "%t" the same named ".txt",
    // "%e" a macro whose playback fails, "%c" a macro cut short inside its actions, "%m" a missing file.
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("modified"); // the window holds a modified document of one key press 7
    QTest::addColumn<QList<int>>("answers"); // StartupAnswer::Kind of each answer
    QTest::addColumn<int>("code");           // of the last answer
    QTest::addColumn<QString>("says");       // the last answer's message holds it
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("texts"); // message boxes, by text id
    QTest::addColumn<bool>("asksToSave"); // the last box is the save question
    QTest::addColumn<int>("choice");      // the answer to the save question
    const int accepted = int(Kind::Accepted);
    const int refused = int(Kind::Refused);
    const int ended = int(Kind::Ended);
    QTest::newRow("play and quit") << u"-play=%f|-exit"_qs << false << QList{accepted, ended} << 0 << QString() << true
                                   << QList{1, 2} << QList<int>{} << false << int(mrCancel);
    QTest::newRow("play and quit, stops on an error") << u"-play=%e|-exit"_qs << false << QList{accepted, ended} << 2
                                                      << QString() << true << QList<int>{} << QList<int>{} << false << int(mrCancel);
    QTest::newRow("play, no quit") << u"-play=%f"_qs << false << QList{accepted} << 0 << QString() << false
                                   << QList{1, 2} << QList<int>{} << false << int(mrCancel);
    // The modified document stays, with its mark, and the window too; nobody was asked anything.
    QTest::newRow("cut file, modified document") << u"-play=%c|-exit"_qs << true << QList{refused} << 1
                                                 << u"cut short"_qs << false << QList<int>{} << QList<int>{} << false << int(mrCancel);
    QTest::newRow("missing file to play") << u"-play=%m|-exit"_qs << true << QList{refused} << 1
                                          << u"could not be read"_qs << false << QList<int>{} << QList<int>{} << false << int(mrCancel);
    QTest::newRow("missing file to open") << u"-open=%m"_qs << false << QList{refused} << 1
                                          << u"could not be read"_qs << false << QList<int>{}
                                          << QList{int(TFileCommands::kReadFailedText)} << false << int(mrCancel);
    QTest::newRow("name in capitals") << u"-open=%F"_qs << false << QList{accepted} << 0 << QString() << false
                                      << QList<int>{} << QList<int>{} << false << int(mrCancel);
    QTest::newRow("not a .qvf name") << u"-open=%t"_qs << false << QList{refused} << 1 << u".qvf"_qs << false
                                     << QList<int>{} << QList{int(TFileCommands::kReadFailedText)} << false << int(mrCancel);
    QTest::newRow("nothing to play") << u"-play|-exit"_qs << false << QList{refused} << 1 << u"nothing to play"_qs
                                     << false << QList<int>{} << QList<int>{} << false << int(mrCancel);
    // Quitting asks about the modified document: the sender is answered before the question, which Cancel
    // answers here; the window stays.
    QTest::newRow("quit, user keeps the document") << u"-exit"_qs << true << QList{accepted} << 0 << QString()
                                                   << false << QList<int>{} << QList<int>{} << true << int(mrCancel);
    // Another file to play and quit over a modified document: accepted before the question; the sender waits
    // on and learns what the user chose: kept (declined), or the playback's code.
    QTest::newRow("play another file and quit, user keeps the document")
        << u"-play=%f|-exit"_qs << true << QList{accepted, refused} << 4 << u"was kept"_qs << false << QList<int>{}
        << QList<int>{} << true << int(mrCancel);
    QTest::newRow("play another file and quit, user drops the document")
        << u"-play=%f|-exit"_qs << true << QList{accepted, ended} << 0 << QString() << true << QList{1, 2}
        << QList<int>{} << true << int(mrNo);
    // The modified document played and the run quits afterwards: not without the question either.
    QTest::newRow("play the modified document and quit") << u"-play|-exit"_qs << true << QList{accepted, ended} << 0
                                                         << QString() << false << QList{7} << QList<int>{} << true << int(mrCancel);
}

/// A second start hands its switches to the window through the start-up channel and is answered: accepted,
/// with the exit code of a play-and-quit run, or refused with the reason; a refused request changes nothing
/// of the window, its document or its option word.
void TestStartupOptions::handOverIsAnswered()
{
    QFETCH(QString, request);
    QFETCH(bool, modified);
    QFETCH(QList<int>, answers);
    QFETCH(int, code);
    QFETCH(QString, says);
    QFETCH(bool, closes);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, texts);
    QFETCH(bool, asksToSave);
    QFETCH(int, choice);
    WindowFixture f({u"-hidden"_qs});
    QTRY_VERIFY(f.window->StartupDone);
    const QString good = writeMacro(f.home.filePath(u"Good.qvf"_qs));
    const QString upper = writeMacro(f.home.filePath(u"UPPER.QVF"_qs));
    const QString text = writeMacro(f.home.filePath(u"sample.txt"_qs));
    const QString failing = writeFailingMacro(f.home.filePath(u"Failing.qvf"_qs));
    QFile goodFile(good);
    QVERIFY(goodFile.open(QIODevice::ReadOnly));
    const QString cut = writeBytes(f.home.filePath(u"Cut.qvf"_qs), goodFile.readAll().chopped(3));
    request.replace(u"%f"_qs, good)
        .replace(u"%F"_qs, upper)
        .replace(u"%t"_qs, text)
        .replace(u"%e"_qs, failing)
        .replace(u"%c"_qs, cut)
        .replace(u"%m"_qs, f.home.filePath(u"Gone.qvf"_qs));
    if (modified) {
        f.addKeyPress(7);
        f.window->SetModified(true);
    }
    const QString nameBefore = f.window->CurrentFileName();
    const QStringList recentBefore = f.window->files().RecentFiles();
    const std::uint16_t wordBefore = f.window->startup().CmdExtraData;
    f.dialogs.answerButtons({choice});
    QSignalSpy closed(f.window.get(), &TqvMainFMX::closed);
    platform::FakeStartupEvents& channel = f.fake->fakeStartupEvents();
    // The sender has its first answer before the window shows any message or question about its request.
    int shownUnanswered = 0;
    f.dialogs.onButtonsDlg([&](const ButtonsDlgRequest&) { shownUnanswered += channel.answers.empty() ? 1 : 0; });
    channel.deliver(request);
    QTRY_COMPARE(int(channel.answers.size()), int(answers.size()));
    QList<int> kinds;
    for (const platform::StartupAnswer& answer : channel.answers)
        kinds.append(int(answer.kind));
    QCOMPARE(kinds, answers);
    QCOMPARE(channel.answers.back().code, code);
    QCOMPARE(shownUnanswered, 0);
    if (asksToSave) {
        QTRY_VERIFY(!f.dialogs.buttonsDialogs().empty());
        QCOMPARE(f.dialogs.buttonsDialogs().back().Text, UiText(45));
    } else {
        QCOMPARE(shownTexts(f.dialogs), texts);
    }
    QVERIFY2(channel.answers.back().message.contains(says), qPrintable(channel.answers.back().message));
    if (request.contains(u"%m"_qs) || says == u"could not be read")
        QVERIFY(channel.answers.back().message.contains(QDir::toNativeSeparators(f.home.filePath(u"Gone.qvf"_qs))));
    QCOMPARE(f.pressedKeys(), keys);
    if (closes) {
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(f.window->ExitStatus(), code);
        return;
    }
    QTest::qWait(20);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(f.window->ExitStatus(), 0);
    // Nothing of the request stays behind: no quit after the next playback, no repeat count.
    QCOMPARE(f.window->startup().CmdExtraData & CmdBit::QuitAfterRun, wordBefore & CmdBit::QuitAfterRun);
    QCOMPARE(f.window->player().ForceRepeatCount, 0);
    if (kinds.last() == int(Kind::Refused)) {
        QCOMPARE(f.window->Modified(), modified);
        QCOMPARE(f.doc().ActionList().Count(), modified ? 1 : 0);
        QCOMPARE(f.window->CurrentFileName(), nameBefore);
        QCOMPARE(f.window->files().RecentFiles(), recentBefore);
    } else if (request.startsWith(u"-open=")) {
        QCOMPARE(f.window->CurrentFileName(), upper);
    }
}

/// A request to play and quit while an editor is open is refused at once with the reason; nothing of it
/// stays in the window: a playback the user starts from the window afterwards plays once and the window
/// stays, and quitting still asks about the modified document.
void TestStartupOptions::busyHandOverLeavesNothingBehind()
{
    WindowFixture f({u"-hidden"_qs});
    QTRY_VERIFY(f.window->StartupDone);
    const QString good = writeMacro(f.home.filePath(u"Good.qvf"_qs));
    f.addKeyPress(7);
    f.window->SetModified(true);
    const std::uint16_t wordBefore = f.window->startup().CmdExtraData;
    platform::FakeStartupEvents& channel = f.fake->fakeStartupEvents();
    f.window->busy().RunModal([&] {
        channel.deliver(u"-play="_qs + good + u"|-exit|-repeat=3|-shutdown"_qs);
        return QTest::qWaitFor([&] { return !channel.answers.empty(); });
    });
    QCOMPARE(channel.answers.size(), std::size_t(1));
    QCOMPARE(channel.answers[0].kind, Kind::Refused);
    QCOMPARE(channel.answers[0].code, 4);
    QCOMPARE(channel.answers[0].message, u"the window is busy: an editor or dialog is open"_qs);
    QCOMPARE(f.window->startup().CmdExtraData, wordBefore);
    QCOMPARE(f.window->player().ForceRepeatCount, 0);
    QCOMPARE(f.doc().ActionList().Count(), 1);

    QSignalSpy closed(f.window.get(), &TqvMainFMX::closed);
    f.window->run().PlayActExecute();
    QCOMPARE(f.pressedKeys(), QList<int>{7});
    QTest::qWait(20);
    QCOMPARE(closed.count(), 0);
    f.dialogs.answerButtons({mrCancel});
    QVERIFY(!f.window->close());
    QCOMPARE(f.dialogs.buttonsDialogs().size(), std::size_t(1));
    QCOMPARE(f.dialogs.buttonsDialogs()[0].Text, UiText(45));
    QVERIFY(f.window->Modified());
}

void TestStartupOptions::commandLineFileProblemsReachTheStarter_data()
{
    QTest::addColumn<QString>("argument"); // "%m" a missing file, "%t" a macro named ".txt"
    QTest::addColumn<QString>("says");
    QTest::newRow("missing") << u"-open=%m"_qs << UiText(TFileCommands::kNoSuchFileText);
    QTest::newRow("not a .qvf name") << u"-open=%t"_qs << UiText(TFileCommands::kNotMacroNameText);
}

/// A file named on the command line that does not open: the window's message names it and the reason, the
/// starter reads the same on standard error, the program ends with 1, and the settings keep their recent
/// files and last document.
void TestStartupOptions::commandLineFileProblemsReachTheStarter()
{
    QFETCH(QString, argument);
    QFETCH(QString, says);
    WindowFixture f;
    const QString last = writeMacro(f.home.filePath(u"Last.qvf"_qs));
    const QString older = writeMacro(f.home.filePath(u"Older.qvf"_qs));
    const QString missing = f.home.filePath(u"Gone.qvf"_qs);
    const QString text = writeMacro(f.home.filePath(u"sample.txt"_qs));
    f.settings([&](TAppSettings& s) {
        s.LastDocument = last;
        s.RecentFiles = {older};
    });
    const QString file = argument.contains(u"%m") ? missing : text;
    f.make({u"-hidden"_qs, argument.replace(u"%m"_qs, missing).replace(u"%t"_qs, text)});
    f.window->DelayTimerTimer();
    QCOMPARE(shownTexts(f.dialogs), QList<int>{TFileCommands::kReadFailedText});
    QVERIFY(f.dialogs.buttonsDialogs()[0].Text.contains(QDir::toNativeSeparators(file)));
    QVERIFY(f.dialogs.buttonsDialogs()[0].Text.contains(says));
    QCOMPARE(f.told.size(), 1);
    QVERIFY2(f.told[0].contains(QDir::toNativeSeparators(file)) && f.told[0].contains(says), qPrintable(f.told[0]));
    QCOMPARE(f.window->ExitStatus(), 1);
    QVERIFY(f.window->CurrentFileName().isEmpty());
    f.window->SetModified(false);
    QVERIFY(f.window->close());
    TAppSettings stored = CurrentAppSettings(nowDateTimeNumber());
    TSettingsContext context;
    context.FileName = f.settingsFile();
    context.ScrambleKey = ScrambleKey();
    TStartDocument start;
    (void)LoadSettings(stored, context, start);
    QCOMPARE(stored.RecentFiles, QStringList{older});
}

void TestStartupOptions::switchesReachTheirUsers()
{
    WindowFixture f;
    const QString file = writeMacro(f.home.filePath(u"Run.qvf"_qs));
    f.make({u"-nohook"_qs, u"-silent"_qs, u"-repeat=70000"_qs, u"-run="_qs + file, u"-startat=2"_qs,
            u"-noupdatenag"_qs, u"-expert"_qs, u"-portable"_qs});
    QVERIFY(f.window->recorder().doNoHook);
    QVERIFY(f.window->player().fSilentStart);
    QCOMPARE(f.window->player().ForceRepeatCount, 65535);
    QVERIFY(f.window->player().IsRunningFromLxb);
    QCOMPARE(f.window->player().CmdExtraData, f.window->startup().CmdExtraData);
    QCOMPARE(f.window->startup().StartFromAction, 1);
    QVERIFY(!f.window->settings().DoUpdatesNag);
    QVERIFY(f.window->options().DoExpert() && f.window->shell().fPortable);
    // The file named at start opened (play asked for it), and the edit-picture command stays hidden.
    QCOMPARE(f.window->CurrentFileName(), file);
    QCOMPARE(f.doc().ActionList().Count(), 2);
    QVERIFY(!f.window->listCommands().EditCommand(u"InsertOAIEditPicAct"_qs)->isVisible());

    WindowFixture hidden({u"-hidden"_qs});
    QVERIFY(hidden.window->listCommands().EditCommand(u"InsertOAIEditPicAct"_qs)->isVisible());
    QVERIFY(hidden.window->startup().DoUpdatesNag);
}

void TestStartupOptions::programShutdownClosesOnceTheLoopRuns()
{
    WindowFixture f({u"-hidden"_qs, u"-programshutdown"_qs});
    QSignalSpy closed(f.window.get(), &TqvMainFMX::closed);
    QCOMPARE(closed.count(), 0);
    QTRY_COMPARE(closed.count(), 1);
}

void TestStartupOptions::requestsThroughTheSocket()
{
    ChannelFixture c;
    c.make({u"-hidden"_qs});
    const QString file = writeMacro(c.f.home.filePath(u"Sent Macro.qvf"_qs));

    QCOMPARE(sendFromAnotherProcess(c.ourSocket(), u"-open="_qs + file + u"|-play"_qs), 0);
    QList<int> keys; // pressedKeys() takes what it returns
    QTRY_VERIFY((keys += c.f.pressedKeys(), keys.size() >= 2));
    QCOMPARE(keys, (QList<int>{1, 2}));
    QCOMPARE(c.f.window->CurrentFileName(), file);

    // An empty part between two bars is ignored; the parts around it count.
    QCOMPARE(sendFromAnotherProcess(c.ourSocket(), u"-silent||-nohook|-lxbver=5000043"_qs), 0);
    QTRY_VERIFY(c.f.window->recorder().doNoHook);
    QVERIFY(c.f.window->player().fSilentStart);
    QCOMPARE(c.f.window->sibling().LxbVer, 5000043);
    QCOMPARE(c.f.pressedKeys(), QList<int>{}); // the play of the earlier request is not repeated
    // Every request starts without a known sibling version.
    QCOMPARE(sendFromAnotherProcess(c.ourSocket(), u"-minimized"_qs), 0);
    QTRY_COMPARE(c.f.window->sibling().LxbVer, 0);
    QVERIFY(c.f.dialogs.buttonsDialogs().empty());
}

void TestStartupOptions::oldSiblingAnsweredOnceAtATime()
{
    ChannelFixture c;
    c.make({u"-hidden"_qs});
    // The deferred start-up runs the start-up options once more; the requests come after it, as they would
    // from a sibling that sees the window.
    QTRY_VERIFY(c.f.window->StartupDone);
    bool second = false;
    c.f.dialogs.onButtonsDlg([&](const ButtonsDlgRequest&) {
        if (second)
            return;
        second = true;
        // The next request comes while the version message shows.
        QCOMPARE(sendFromAnotherProcess(c.ourSocket(), u"-lxbver=5000041|-export"_qs), 0);
        QTRY_COMPARE(c.f.window->sibling().LxbVer, 5000041);
    });
    QCOMPARE(sendFromAnotherProcess(c.ourSocket(), u"-lxbver=5000040|-export"_qs), 0);
    QTRY_VERIFY(second);
    QTRY_VERIFY(!c.f.window->sibling().LxbVersionDlgShowing);
    QCOMPARE(shownTexts(c.f.dialogs), QList<int>{37});
    // Once it closed, the next old answer shows it again.
    QCOMPARE(sendFromAnotherProcess(c.ourSocket(), u"-lxbver=5000042|-export"_qs), 0);
    QTRY_COMPARE(shownTexts(c.f.dialogs), (QList<int>{37, 37}));
}

/// "-stop" handed over while a handed-over playback runs (here in a wait) stops that playback; the run that
/// was to quit afterwards quits, and its sender learns that the user stopped it.
void TestStartupOptions::stopRightAfterAPlayHandOver()
{
    WindowFixture f({u"-hidden"_qs});
    QTRY_VERIFY(f.window->StartupDone);
    TMacroFile doc;
    for (int kind : {ak::KeyPress, ak::Wait, ak::KeyPress}) {
        auto act = std::make_unique<TMacroAction>(&doc);
        act->SetActionType(TActionType(kind));
        act->SetParam1(kind == ak::Wait ? 60000 : 1); // a wait of a minute, in ms
        doc.ActionList().Add(std::move(act));
    }
    const QString waiting = f.home.filePath(u"Waiting.qvf"_qs);
    QVERIFY(doc.SaveToFile(waiting, false));
    QSignalSpy closed(f.window.get(), &TqvMainFMX::closed);
    platform::FakeStartupEvents& channel = f.fake->fakeStartupEvents();
    f.fake->fakeClock().callAfter(1000, [&channel] { channel.deliver(u"-stop"_qs); });
    channel.deliver(u"-play="_qs + waiting + u"|-exit"_qs);
    QTRY_COMPARE(channel.answers.size(), std::size_t(3));
    QCOMPARE(channel.answers[0].kind, Kind::Accepted); // the playback
    QCOMPARE(channel.answers[1].kind, Kind::Accepted); // the stop
    QCOMPARE(channel.answers[2].kind, Kind::Ended);    // the playback's end
    QCOMPARE(channel.answers[2].code, ExitCode::StoppedByUser);
    QCOMPARE(f.pressedKeys(), QList<int>{1});
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(f.window->ExitStatus(), ExitCode::StoppedByUser);
}

/// A request that comes before the deferred start-up leaves its switches for that start-up, which answers
/// it once (not the request and then the start-up again).
void TestStartupOptions::earlyRequestAnsweredOnce()
{
    WindowFixture f({u"-hidden"_qs});
    QVERIFY(!f.window->StartupDone);
    f.window->startup().DoParamsEvent(u"-lxbver=5000040|-export"_qs);
    QVERIFY(shownTexts(f.dialogs).isEmpty());
    f.window->DelayTimerTimer();
    QTRY_VERIFY(!f.window->sibling().LxbVersionDlgShowing);
    QCOMPARE(shownTexts(f.dialogs), QList<int>{37});
}

/// A play-and-quit request that comes before the deferred start-up waits for it, and its sender learns how
/// its playback ended.
void TestStartupOptions::earlyPlayAndQuitAnsweredToItsEnd()
{
    WindowFixture f({u"-hidden"_qs});
    const QString good = writeMacro(f.home.filePath(u"Good.qvf"_qs));
    QSignalSpy closed(f.window.get(), &TqvMainFMX::closed);
    std::vector<platform::StartupAnswer> answers;
    f.window->startup().DoParamsEvent(u"-play="_qs + good + u"|-exit"_qs,
                                      [&answers](const platform::StartupAnswer& a) { answers.push_back(a); });
    QVERIFY(answers.empty());
    f.window->DelayTimerTimer();
    QTRY_COMPARE(answers.size(), std::size_t(2));
    QCOMPARE(answers[0].kind, Kind::Accepted);
    QCOMPARE(answers[1].kind, Kind::Ended);
    QCOMPARE(answers[1].code, 0);
    QCOMPARE(f.pressedKeys(), (QList<int>{1, 2}));
    QTRY_COMPARE(closed.count(), 1);
}

void TestStartupOptions::exportRoundTrip_data()
{
    QTest::addColumn<bool>("exportExit");
    QTest::newRow("export") << false;
    QTest::newRow("export-exit terminates") << true;
}

void TestStartupOptions::exportRoundTrip()
{
    QFETCH(bool, exportExit);
    ChannelFixture c;
    QTemporaryDir exportDir;
    const QString folder = exportDir.filePath(u"Lxb Export"_qs) + u'/';
    c.startSibling(u"-exportpath="_qs + folder + u"|-lxbver=5000043"_qs);
    c.make(exportExit ? QStringList{u"-hidden"_qs, u"-exportexit"_qs} : QStringList{u"-hidden"_qs});
    c.f.addKeyPress(7);
    VariableStore().SetVariable(u"greeting"_qs, u"hello there"_qs);
    const std::map<QString, QString> expected = VariableStore().VarValues();
    c.f.dialogs.answerInputBox({u"Name"_qs});

    // Unnamed, no folder yet: the name waits and the sibling is asked for its folder.
    QVERIFY(!c.f.window->ExportLxbActExecute());
    QCOMPARE(c.f.dialogs.inputBoxes().size(), std::size_t(1));
    QCOMPARE(c.f.dialogs.inputBoxes()[0].Default, UiText(40));
    QCOMPARE(c.f.window->sibling().ExportPending, u"Name"_qs);
    const QString macroFile = folder + u"Name.qvf"_qs;
    QTRY_COMPARE(c.sibling->requests(), (QStringList{u"getexportpath"_qs, QString(macroFile).replace(u' ', u"%20"_qs)}));

    QVERIFY(QFileInfo::exists(macroFile));
    std::map<QString, QString> shared;
    LoadVarFile(folder + u"NewMacroLXBVars.dat"_qs, [&](const QString& name, const QString& value) {
        shared[name] = value;
    });
    QCOMPARE(shared, expected);
    QVERIFY(c.f.window->sibling().ExportPending.isEmpty());
    QVERIFY(!c.f.window->Modified());
    QVERIFY(c.f.window->CurrentFileName().isEmpty()); // the document keeps its own (lack of a) name
    QCOMPARE(c.f.terminated, exportExit ? 1 : 0);
    QVERIFY(c.f.dialogs.buttonsDialogs().empty());

    // Closing tells the sibling.
    c.f.window->SetModified(false);
    QVERIFY(c.f.window->close());
    QTRY_COMPARE(c.sibling->requests().last(), u"exitsignal"_qs);
}

void TestStartupOptions::exportWithoutSibling_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("installed") << true;
    QTest::newRow("not installed") << false;
}

void TestStartupOptions::exportWithoutSibling()
{
    QFETCH(bool, installed);
    ChannelFixture c;
    if (installed) {
        const QString entries = c.f.home.filePath(u".local/share/applications"_qs);
        QVERIFY(QDir().mkpath(entries));
        QFile entry(entries + u'/' + kSibling + u".desktop"_qs);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Lexiburst\nExec=lexiburst\n");
    }
    c.make({u"-hidden"_qs});
    c.f.addKeyPress(7);
    c.f.dialogs.answerButtons({mrYes});
    QVERIFY(!c.f.window->ExportLxbActExecute());
    QCOMPARE(shownTexts(c.f.dialogs), QList<int>{installed ? 42 : 43});
    QVERIFY(c.f.dialogs.inputBoxes().empty());
    QVERIFY(c.f.window->sibling().ExportPending.isEmpty());
    // Yes to text 43 opens the sibling's page.
    QCOMPARE(c.f.fake->fakeWorkspace().openedUrls.size(), installed ? 0 : 1);
}

void TestStartupOptions::failedExportSendsNothing_data()
{
    QTest::addColumn<bool>("emptyDocument");
    QTest::newRow("empty document") << true;
    QTest::newRow("folder not writable") << false;
}

void TestStartupOptions::failedExportSendsNothing()
{
    QFETCH(bool, emptyDocument);
    ChannelFixture c;
    QTemporaryDir exportDir;
    QString folder = exportDir.path() + u'/';
    if (!emptyDocument) {
        if (::geteuid() == 0) {
            folder = u"/proc/"_qs; // a folder no one may create files in, root included
        } else {
            QVERIFY(QFile::setPermissions(exportDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
    }
    c.startSibling();
    c.make({u"-hidden"_qs});
    if (!emptyDocument)
        c.f.addKeyPress(7);
    c.f.window->startup().ParseParam(u"-exportpath="_qs + folder, false);
    c.f.window->startup().ParseParam(u"-lxbver=5000043"_qs, false);
    c.f.window->sibling().ExportPending = u"Name"_qs;
    QVERIFY(!c.f.window->sibling().FinishExport());
    QCOMPARE(shownTexts(c.f.dialogs).last(), 41);
    QCOMPARE(c.f.window->sibling().ExportPending, u"Name"_qs);
    QCOMPARE(c.f.window->Modified(), !emptyDocument);
    QTest::qWait(50);
    QVERIFY(c.sibling->requests().isEmpty());
    QVERIFY(!QFileInfo::exists(folder + u"Name.qvf"_qs));
    QFile::setPermissions(exportDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestStartupOptions::typedNameStaysInTheFolder()
{
    ChannelFixture c;
    QTemporaryDir exportDir;
    const QString folder = exportDir.filePath(u"inner"_qs) + u'/';
    c.startSibling();
    c.make({u"-hidden"_qs});
    c.f.addKeyPress(7);
    VariableStore().SetVariable(u"shared"_qs, u"1"_qs);
    c.f.window->startup().ParseParam(u"-exportpath="_qs + folder, false);
    c.f.window->startup().ParseParam(u"-lxbver=5000043"_qs, false);
    c.f.dialogs.answerInputBox({u"a/../../x"_qs});
    QVERIFY(c.f.window->ExportLxbActExecute());
    QStringList written = QDir(folder).entryList(QDir::Files);
    written.sort();
    QCOMPARE(written, (QStringList{u"NewMacroLXBVars.dat"_qs, u"a_.._.._x.qvf"_qs}));
    QVERIFY(QDir(exportDir.path()).entryList({u"*.qvf"_qs}, QDir::Files).isEmpty());
    QTRY_COMPARE(c.sibling->requests(), QStringList{folder + u"a_.._.._x.qvf"_qs});
}

void TestStartupOptions::exportCommandInTheFileMenu()
{
    WindowFixture f({u"-hidden"_qs});
    QMenu* menu = f.window->files().FilePopup();
    QAction* exportItem = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == u"ExportLxbAct")
            exportItem = a;
    QVERIFY(exportItem != nullptr);
    QCOMPARE(exportItem->text(), UiText(434));
    QVERIFY(!exportItem->isEnabled()); // nothing to export yet
    f.addKeyPress(7);
    f.window->UpdateUI();
    QVERIFY(exportItem->isEnabled());
    if (const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !dir.isEmpty()) {
        menu->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        menu->grab().save(dir + u"/file-menu-export.png"_qs);
        menu->hide();
    }
    exportItem->trigger();
    QCOMPARE(f.window->exports, 1);
}

int main(int argc, char** argv)
{
    if (const std::optional<int> sent = runChannelSender(argc, argv))
        return *sent;
    QApplication app(argc, argv);
    TestStartupOptions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestStartupOptions.moc"
