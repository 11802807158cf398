// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIPresets.h"
#include "ai/OllamaEngine.h"
#include "engine/play/AIRequests.h"
#include "model/ActionListTexts.h"
#include "model/DesktopUtils.h"
#include "model/Log.h"
#include "model/Translate.h"
#include "model/net/Internet.h"
#include "model/settings/PendingSecrets.h"
#include "platform/fake/FakeDesktopServices.h"
#include "tests/engine/PlayerFixture.h"
#include "tests/support/AIStandIns.h"
#include "tests/support/FakeAIEngine.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/LogCapture.h"

#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

using namespace qv;
using qv::test::FakeAIEngine;
using qv::test::FakeHttpResponse;
using qv::test::FakeHttpServer;
using qv::test::LogCapture;
using qv::test::PlayerFixture;
using qv::test::RecordingAIEngine;

using Setup = std::function<void(TMacroAction&)>;
// Specialises a Qt template, so it has to stand at global scope, outside the anonymous namespace
// below. Without it QTest::addColumn<Setup>() and QFETCH(Setup, ...) cannot carry the function
// objects of the picture tests through a QVariant.
Q_DECLARE_METATYPE(Setup)

namespace {

const QString kQuota = u"Error 429: You exceeded your current quota, please check your plan and billing details."_qs;
const QString kSupport = u"\n\nPlease contact the provider of the online service for support."_qs;

// Stands in for the application's text table while the tests run. An id that is not listed gives a
// null string, so a test that makes the player show a further text needs its id added here, or the
// dialog line it compares will lack that text.
QString englishText(int id)
{
    switch (id) {
    case 12: return u"&Yes"_qs;
    case 13: return u"&No"_qs;
    case 14: return u"&OK"_qs;
    case 22: return u"Quorvel - Error"_qs;
    case 110: return u"Quorvel integrates external AI services.\n\nSet up AI now?"_qs;
    // The %s takes the error message, so the support sentence comes after it. The expected dialogs
    // further down are put together in the same order: "External error: ", the message, kSupport.
    case 124: return u"External error: %s"_qs + kSupport;
    case 132: return kQuota;
    case 2047: return u"Visit %s for further information?"_qs;
    case 2111: return u"The web page %s could not be read: %s"_qs;
    default: return {};
    }
}

using AllEngine = FakeAIEngine<IAIEngineText, IAIEngineTextImage, IAIEngineImage, IAIEngineCUA>;

/// One configured engine with every capability, registered for the test; the fixture lets Qt's events (the
/// hand-backs) through its message loop.
struct AIPlayer {
    PlayerFixture f;
    std::shared_ptr<AllEngine> engine = std::make_shared<AllEngine>(QStringLiteral("OpenAI"));
    // Declared after engine because its initialiser uses it. Members are destroyed in reverse
    // order, so the registration ends before this struct lets go of the engine.
    qv::test::ScopedAIEngines registry{{engine}};

    AIPlayer()
    {
        // An engine without a key makes the player ask for the set-up instead of sending a
        // request, as the set-up test shows, so a key is given to begin with. The keyring test
        // takes it away again.
        engine->SetAPIKey(QStringLiteral("key"));
        f.fake->fakeRunLoop().setProcessQtEvents(true);
    }
    /// The requests the engine received (its cancel calls left out).
    [[nodiscard]] QStringList requests() const
    {
        // Keeps the order of the calls and keeps duplicates, so comparing with a one-element list
        // proves both which request went out and that it went out once.
        QStringList out;
        for (const auto& c : engine->calls())
            if (c.op != u"CancelExecTask")
                out << c.op;
        return out;
    }
    // Returns the arguments of the first request that is not a cancel, or an empty list if there
    // was none. Callers that index it use value(i), which gives an empty string when the entry
    // does not exist, so a lacking argument shows as a failed comparison and not as a crash.
    [[nodiscard]] QStringList requestArgs() const
    {
        for (const auto& c : engine->calls())
            if (c.op != u"CancelExecTask")
                return c.args;
        return {};
    }
};

// The colour is the same everywhere, so only the size of such a picture tells anything: the tests
// check scaling and cutting by the size that arrives at the engine.
QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(30, 120, 200));
    return img;
}

// The image format is recognised from the data itself, so the same helper reads JPEG and PNG. Data
// that cannot be decoded gives a null image, whose size matches none of the expected ones.
QImage decoded(const QString& base64)
{
    return QImage::fromData(QByteArray::fromBase64(base64.toLatin1()));
}

/// Sets the text of field 1 and the settings the way the AI editors store them.
Setup promptAndSettings(int kind, const QString& prompt, const QString& settings)
{
    // Captures by value because the rows of a _data function keep the returned function and run it
    // after that function's locals are gone.
    return [kind, prompt, settings](TMacroAction& a) {
        QString text = prompt;
        // The bars of the prompt must be escaped before the settings are joined on, since the
        // first plain bar ends the prompt. "Sum a|b up" with "D|Be brief" becomes "Sum a~pipe~b
        // up|D|Be brief"; done the other way round, the bars between the settings would be escaped
        // too.
        text.replace(u'|', u"~pipe~"_qs);
        text += u'|' + settings;
        // Text actions and the object search carry the prompt in Text. The other picture actions
        // carry it in the time-out label, which leaves Text free for the stored picture; the
        // picture tests set Text after calling this helper and lose nothing by it.
        if (kind == ak::AIText || kind == ak::AIObjectSearch)
            a.SetText(text);
        else
            a.SetTimeoutLabel(text);
        a.SetTargetLabel(u"res"_qs);
    };
}

} // namespace

// Each slot drives a Player against fakes and then compares what the host recorded, what the
// engine received and what the variable store holds. Slots with a _data partner run once for each
// of its rows. Playback either goes through play() or is switched on by hand with SetPlaying(true)
// before a single action method is called, which gives access to that method's result.
class TestPlayerAI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUiTextProvider(englishText); }
    void cleanupTestCase() { SetUiTextProvider(nullptr); }
    // Qt Test calls this before every test function and every data row, so the default text engine
    // chosen in one row does not carry over to the next.
    void init() { SetDefAITextEngine({}); }

    void textActionStoresTheAnswer();
    void missingOrUnconfiguredEngineAsksForSetup_data();
    void missingOrUnconfiguredEngineAsksForSetup();
    void localServerThatDoesNotAnswerIsNamed_data();
    void localServerThatDoesNotAnswerIsNamed();
    void engineErrorIsShownAndStopsPlayback_data();
    void engineErrorIsShownAndStopsPlayback();
    void stopReleasesABlockedEngine_data();
    void stopReleasesABlockedEngine();
    void keyFromTheKeyringReachesTheRequest_data();
    void keyFromTheKeyringReachesTheRequest();
    void imageActionsSendPicturesAndSettings_data();
    void imageActionsSendPicturesAndSettings();
    void objectSearchWithoutCaptureSendsNothing();
    void objectSearch_data();
    void objectSearch();
    void objectSearchAfterAWindowMovedClicksOnIt();
    void webExtraction_data();
    void webExtraction();
    void webExtractionFromASilentServer_data();
    void webExtractionFromASilentServer();
};

void TestPlayerAI::textActionStoresTheAnswer()
{
    AIPlayer p;
    p.engine->answer = QStringLiteral("  Forty-two \n");
    TMacroAction* act =
        p.f.add(ak::AIText, promptAndSettings(ak::AIText, u"Sum a|b up"_qs, u"D|Be brief|10|70|60|gpt-4o|0"_qs));
    // The second action is there to show whether playback goes on: "select 1" is recorded only if
    // the first action lets it continue. Other tests here use a trailing Beep in the same way.
    p.f.add(ak::Beep);
    p.f.play();

    QCOMPARE(VariableStore().GetVariable(u"res"_qs), u"  Forty-two \n"_qs); // stored unchanged
    QCOMPARE(VariableStore().Setter(u"res"_qs), act);
    QCOMPARE(p.requests(), QStringList{u"GenerateText"_qs});
    // The "|" of the prompt arrives as typed; the settings go as option lines.
    QCOMPARE(p.requestArgs(), QStringList({u"Sum a|b up"_qs, AITextPreset{0, u"D"_qs, u"Be brief"_qs, 10, 70, 60,
                                                                            u"gpt-4o"_qs, false}
                                                                  .ToParamString()}));
    QCOMPARE(p.f.linesStarting(u"select"_qs), QStringList({u"select 0"_qs, u"select 1"_qs})); // playback went on
    // The row is written twice, first with the waiting text and then with the normal description.
    // The exact list also catches a row that is left showing the waiting text.
    QCOMPARE(p.f.linesStarting(u"row 0"_qs),
             QStringList({u"row 0 "_qs + ActionWaitDescription(*act), u"row 0 "_qs + ActionDescription(*act)}));
}

void TestPlayerAI::missingOrUnconfiguredEngineAsksForSetup_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("registered");
    // Each kind gets two rows, one with an engine registered that has no key and one with no
    // engine registered. Both must lead to the same question and the same settings page.
    for (const int kind : {ak::AIText, ak::AIImageAnalysis, ak::AIImageGeneration, ak::AIEditImage,
                           ak::AIObjectSearch}) {
        QTest::addRow("kind %d without a key", kind) << kind << true;
        QTest::addRow("kind %d without an engine", kind) << kind << false;
    }
}

void TestPlayerAI::missingOrUnconfiguredEngineAsksForSetup()
{
    QFETCH(int, kind);
    QFETCH(bool, registered);
    // Writes the opening of the settings into the same list as the dialogs. One comparison can
    // then check that the question came first and the settings second.
    struct SetupHost : qv::test::RecordingHost {
        void ShowSettingsDialog(int tab, int bubble) override { lines << u"settings %1 %2"_qs.arg(tab).arg(bubble); }
    } host;
    PlayerFixture f;
    f.fake->fakeRunLoop().setProcessQtEvents(true); // the engine's check answers through the message loop
    Player player(*f.fake, host);
    auto engine = std::make_shared<AllEngine>(QStringLiteral("OpenAI")); // no key
    // The registry may be empty, but the engine object exists in both cases, so the check that it
    // received no calls can be made for every row.
    qv::test::ScopedAIEngines registry(registered ? std::vector<std::shared_ptr<RecordingAIEngine>>{engine}
                                                  : std::vector<std::shared_ptr<RecordingAIEngine>>{});
    TMacroAction* act = f.add(kind, [](TMacroAction& a) { a.SetText(u"p|x"_qs); });
    // The answer has to be queued before the action runs, because the question is asked and
    // answered inside that call. 0 is the first button, which is &Yes here.
    host.QueueDialogAnswer(0); // Yes
    player.SetPlaying(true);
    int n = 0;
    switch (kind) {
    case ak::AIText: player.DoOpenAIText(act); break;
    case ak::AIImageAnalysis: player.DoOpenAIPic(act); break;
    case ak::AIImageGeneration: player.DoOpenAIGenPic(act); break;
    case ak::AIEditImage: player.DoOpenAIEditPic(act); break;
    // Only the object search is checked by a returned result; the other four are judged by their
    // effects below. A QCOMPARE that fails here leaves the whole test function, not just the
    // switch.
    default: QCOMPARE(player.DoAIFindPos(act, n, {}), TWaitCheckResult::wcrInternalError); break;
    }
    QVERIFY(!player.Playing());
    QVERIFY(engine->calls().empty());
    // The settings open on tab 5 for every kind, but the bubble differs: 3 for the object search,
    // 1 for the other kinds.
    const QString bubble = kind == ak::AIObjectSearch ? u"3"_qs : u"1"_qs;
    QCOMPARE(host.lines.filter(QRegularExpression(u"^(dialog|settings)"_qs)),
             QStringList({u"dialog Quorvel | "_qs + englishText(110) + u" | &Yes,&No -> 0"_qs,
                          u"settings 5 "_qs + bubble}));
}

void TestPlayerAI::localServerThatDoesNotAnswerIsNamed_data()
{
    QTest::addColumn<bool>("chosen");    // the user chose the local server's engine
    QTest::addColumn<bool>("listening"); // its server answers, with no model installed
    QTest::addColumn<bool>("named");     // the question names the engine and its address, not the set-up
    // The address and the error are named only when both conditions hold: the engine was chosen
    // and nothing answers. The other two rows each change one of them and expect the general
    // set-up question.
    QTest::newRow("chosen, nothing answers at its address") << true << false << true;
    QTest::newRow("chosen, answers without a model") << true << true << false;
    QTest::newRow("never chosen, nothing answers") << false << false << false;
}

/// A local model server that does not answer is named with its address and the error, and the settings are
/// offered; an engine never set up, or one whose server answers, gets the set-up question.
void TestPlayerAI::localServerThatDoesNotAnswerIsNamed()
{
    QFETCH(bool, chosen);
    QFETCH(bool, listening);
    QFETCH(bool, named);
    struct SetupHost : qv::test::RecordingHost {
        void ShowSettingsDialog(int tab, int bubble) override { lines << u"settings %1 %2"_qs.arg(tab).arg(bubble); }
    } host;
    std::optional<qv::test::OllamaStandIn> standIn;
    std::optional<qv::test::ScopedAIServiceBase> nowhere;
    QString address;
    if (listening) {
        standIn.emplace();
        QVERIFY(standIn->ok());
        standIn->setInstalled({});
        address = standIn->baseURL();
    } else {
        address = u"http://127.0.0.1:%1"_qs.arg(qv::test::closedLoopbackPort());
        nowhere.emplace(u"Ollama"_qs, address);
    }
    PlayerFixture f;
    f.fake->fakeRunLoop().setProcessQtEvents(true);
    Player player(*f.fake, host);
    // The real engine class is registered here instead of the fake, so the check for a server goes
    // over an actual loopback connection.
    qv::test::ScopedAIEngines registry({std::make_shared<TOllamaAIEngine>()});
    SetDefAITextEngine(chosen ? u"Ollama"_qs : QString());
    TMacroAction* act = f.add(ak::AIText, promptAndSettings(ak::AIText, u"p"_qs, {}));
    host.QueueDialogAnswer(0); // Yes
    player.SetPlaying(true);
    player.DoOpenAIText(act);
    QVERIFY(!player.Playing());
    // Empties the model list shared by the process before the remaining comparisons. A failing
    // QCOMPARE or QVERIFY2 returns at once, so a reset placed after them could be skipped and
    // leave models behind for later tests.
    SetOllamaModels({});

    const QStringList dialogs = host.lines.filter(QRegularExpression(u"^dialog"_qs));
    QCOMPARE(dialogs.size(), 1);
    if (named) {
        // Only the beginning and a later part of the message are compared, because the error text
        // between them depends on the system. The address must be the one set up above, including
        // its port.
        const QString start = u"dialog Quorvel | The AI engine \"Ollama\" does not answer at "_qs + address + u"."_qs;
        QVERIFY2(dialogs[0].startsWith(start), qPrintable(dialogs[0]));
        QVERIFY2(dialogs[0].contains(u"open the AI settings?"_qs), qPrintable(dialogs[0]));
        QVERIFY2(!dialogs[0].contains(englishText(110)), qPrintable(dialogs[0]));
    } else {
        QCOMPARE(dialogs[0], u"dialog Quorvel | "_qs + englishText(110) + u" | &Yes,&No -> 0"_qs);
    }
    QCOMPARE(host.lines.filter(QRegularExpression(u"^settings"_qs)), QStringList{u"settings 5 1"_qs});
}

void TestPlayerAI::engineErrorIsShownAndStopsPlayback_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("dialog");
    // Ends just before the message, so each row adds the message it expects and then kSupport. The
    // empty dialog of the silent row means that no dialog may appear at all.
    const QString caption = u"dialog Quorvel Quorvel - Error | External error: "_qs;
    // The engine reports "server down" in every row. Only the combination of OpenAI and code 429
    // replaces it with text 132; the next two rows change the code or the provider, and the
    // engine's own message must come through.
    QTest::newRow("OpenAI quota") << int(ak::AIText) << u"OpenAI"_qs << 429 << false
                                  << caption + kQuota + kSupport + u" | &OK -> 0"_qs;
    QTest::newRow("other error") << int(ak::AIText) << u"OpenAI"_qs << 500 << false
                                 << caption + u"server down"_qs + kSupport + u" | &OK -> 0"_qs;
    QTest::newRow("429 of another provider") << int(ak::AIImageGeneration) << u"Ollama"_qs << 429 << false
                                             << caption + u"server down"_qs + kSupport + u" | &OK -> 0"_qs;
    QTest::newRow("silent run") << int(ak::AIText) << u"OpenAI"_qs << 429 << true << QString();
}

void TestPlayerAI::engineErrorIsShownAndStopsPlayback()
{
    QFETCH(int, kind);
    QFETCH(QString, provider);
    QFETCH(int, code);
    QFETCH(bool, silent);
    QFETCH(QString, dialog);
    PlayerFixture f;
    f.fake->fakeRunLoop().setProcessQtEvents(true);
    auto engine = std::make_shared<AllEngine>(provider);
    engine->SetAPIKey(u"key"_qs);
    engine->result = false;
    engine->errorText = u"server down"_qs;
    engine->errorCode = code;
    qv::test::ScopedAIEngines registry({engine});
    f.player.CmdExtraData = silent ? 0x100 : 0; // "-silent"
    f.add(kind, promptAndSettings(kind, u"p"_qs, u"s"_qs));
    f.add(ak::Beep);
    // Queued for the silent row as well, where no dialog takes it.
    f.host.QueueDialogAnswer(0);
    f.play();

    QCOMPARE(f.linesStarting(u"dialog"_qs), dialog.isEmpty() ? QStringList() : QStringList{dialog});
    QCOMPARE(f.linesStarting(u"select"_qs), QStringList{u"select 0"_qs}); // playback stopped
    QVERIFY(!f.player.Playing());
    // Looks for the entry itself instead of reading the value, since an entry with an empty text
    // would otherwise look the same as none.
    QCOMPARE(VariableStore().VarValues().count(u"res"_qs), size_t(0)); // not changed
}

void TestPlayerAI::stopReleasesABlockedEngine_data()
{
    QTest::addColumn<bool>("answersAfterCancel");
    QTest::newRow("request fails when cancelled") << false;
    QTest::newRow("answer arrives after the cancel") << true;
}

void TestPlayerAI::stopReleasesABlockedEngine()
{
    QFETCH(bool, answersAfterCancel);
    LogCapture log;
    // QTRY_COMPARE evaluates its expression again on each attempt, so the log has to be copied
    // afresh each time. A copy taken once would never show a line that arrives later.
    const auto loggedLines = [&log] { return log.copy(); };
    AIPlayer p;
    p.engine->result = answersAfterCancel;
    p.engine->answer = u"late"_qs;
    QSemaphore started, released;
    // Blocks until the cancel arrives. This only works while the engine call runs on another
    // thread than the playback: the Stop that leads to the cancel comes from the run loop's turn,
    // which could not happen if this loop held the same thread.
    p.engine->onRequest = [&](const qv::test::FakeAICall&) {
        started.release();
        while (!p.engine->cancelRequested)
            QThread::msleep(1);
        released.release();
    };
    TMacroAction* act = p.f.add(ak::AIText, promptAndSettings(ak::AIText, u"p"_qs, u"s"_qs));
    p.f.add(ak::Beep);
    // The user presses Stop once the request is under way.
    int64_t stoppedAt = -1;
    p.f.fake->fakeRunLoop().setOnTurn([&] {
        // tryAcquire does not wait, so the message loop keeps turning until the engine has really
        // begun. The test on stoppedAt makes sure that Stop is pressed only once.
        if (stoppedAt < 0 && started.tryAcquire()) {
            stoppedAt = p.f.now();
            p.f.player.SetPlaying(false);
        }
    });
    p.f.play();
    const int64_t returnedAt = p.f.now();
    // The hook refers to locals of this function and is of use only during play(), so it is taken
    // out before the event processing of the QTRY checks below.
    p.f.fake->fakeRunLoop().setOnTurn({});

    QVERIFY(stoppedAt >= 0);
    QVERIFY(returnedAt - stoppedAt <= 10); // within the wait step that saw the Stop (virtual time)
    QVERIFY(p.engine->cancelRequested);
    // The limit of ten seconds is real time, because the engine's call runs outside the virtual
    // clock. Passing it also shows that the handler has left its loop.
    QVERIFY(released.tryAcquire(1, 10000)); // the blocked engine call came back
    QCOMPARE(p.f.linesStarting(u"select"_qs), QStringList{u"select 0"_qs});
    QCOMPARE(p.f.host.RowText(0), ActionDescription(*act)); // the row shows its description again
    QCOMPARE(VariableStore().VarValues().count(u"res"_qs), size_t(0));

    if (answersAfterCancel) // stored when it arrives, without naming the action as its setter
        QTRY_COMPARE(VariableStore().GetVariable(u"res"_qs), u"late"_qs);
    else // a late failure is logged, never shown
        QTRY_COMPARE(loggedLines().filter(u"ended after Stop"_qs).size(), 1);
    QCOMPARE(p.f.linesStarting(u"dialog"_qs), QStringList());
    // No action is named as the setter in either row, although the variable does hold "late" in
    // the row whose answer arrives after the cancel.
    QCOMPARE(VariableStore().Setter(u"res"_qs), nullptr);
}

void TestPlayerAI::keyFromTheKeyringReachesTheRequest_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("the key comes while the action waits") << false;
    QTest::newRow("Stop while the action waits") << true;
}

/// The engine's key is still in the keyring when the action runs: the action asks for it and waits; the
/// request goes out with the key once it came, and Stop ends the wait at once without a request or a question.
void TestPlayerAI::keyFromTheKeyringReachesTheRequest()
{
    QFETCH(bool, stopped);
    AIPlayer p;
    p.engine->SetAPIKey({});
    p.engine->answer = u"done"_qs;
    QString keySent;
    // Notes the key at the moment of the request. Reading it after playback would not show whether
    // the request went out before the key had come.
    p.engine->onRequest = [&](const qv::test::FakeAICall&) { keySent = p.engine->APIKey(); };
    const QString entry = APIKeySecretEntry(u"OpenAI"_qs);
    int reads = 0;
    // A request for any other entry adds 100, so the later comparison with 1 fails both when the
    // right key is asked for twice (2) and when a wrong one is asked for as well (101).
    PendingSecrets().Reset({entry}, [&](const QString& asked) { reads += asked == entry ? 1 : 100; });
    // The callback above refers to reads and entry, so it must be dropped on every way out,
    // including a failed check. The guard is declared after both and therefore runs before they
    // are destroyed.
    const auto forget = qScopeGuard([] { PendingSecrets().Reset({}, {}); });
    p.f.add(ak::AIText, promptAndSettings(ak::AIText, u"p"_qs, u"s"_qs));
    p.f.add(ak::Beep);
    int turns = 0;
    int64_t stoppedAt = -1;
    p.f.fake->fakeRunLoop().setOnTurn([&] {
        // While reads is 0 the condition stops at its first half and turns is not counted. The
        // count thus starts once the key has been asked for, and the rest runs exactly once, on
        // the twentieth turn of the wait.
        if (reads == 0 || ++turns != 20)
            return;
        if (stopped) {
            stoppedAt = p.f.now();
            p.f.player.SetPlaying(false);
            return;
        }
        // The key is set before its arrival is announced, so that whatever the announcement wakes
        // already finds it in the engine.
        p.engine->SetAPIKey(u"sk-late"_qs);
        PendingSecrets().Arrived(entry);
    });
    p.f.play();
    const int64_t returnedAt = p.f.now();
    p.f.fake->fakeRunLoop().setOnTurn({});

    QCOMPARE(reads, 1);
    QCOMPARE(p.f.linesStarting(u"dialog"_qs), QStringList());
    if (stopped) {
        QVERIFY(returnedAt - stoppedAt <= 10);
        QCOMPARE(p.requests(), QStringList());
        QCOMPARE(p.f.linesStarting(u"select"_qs), QStringList{u"select 0"_qs});
    } else {
        QCOMPARE(p.requests(), QStringList{u"GenerateText"_qs});
        QCOMPARE(keySent, u"sk-late"_qs);
        QCOMPARE(VariableStore().GetVariable(u"res"_qs), u"done"_qs);
    }
}

void TestPlayerAI::imageActionsSendPicturesAndSettings_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QSize>("sent"); // size of the picture sent; empty: none
    QTest::addColumn<QByteArray>("stored");

    const QString settings = u"D|Describe~pipe~it|10|70|60|vis-1|0"_qs;
    // The escaped bar of the settings is a plain one again in the instruction the engine gets:
    // "Describe~pipe~it" arrives as "Describe|it".
    const QString params = u"Instruction=Describe|it\rLength=10\rAccuracy=70\rVariation=60\rModel=vis-1\rDetail=1"_qs;
    const QString storedPicture = BitmapToPngText(picture(300, 200), false);
    // Builds the setup of one analysis row. Source 0 takes the picture stored in Text, source 2
    // the file named in Text2; maxSide 0 leaves the size alone. The prompt goes in first, and as
    // it sits in the time-out label for this kind, setting Text afterwards does not overwrite it.
    const auto analysis = [=](int source, int maxSide, const QString& text, const QString& file) {
        return Setup([=](TMacroAction& a) {
            promptAndSettings(ak::AIImageAnalysis, u"What is it?"_qs, settings)(a);
            a.SetText(text);
            a.SetText2(file);
            a.SetParam1(maxSide);
            a.SetParam2(1);
            a.SetParam5(source);
        });
    };
    // The longer side is brought to 150 and the proportions are kept: 300 x 200 becomes 150 x 100.
    QTest::newRow("analysis of the stored picture, scaled")
        << int(ak::AIImageAnalysis) << analysis(0, 150, storedPicture, {}) << u"GenerateTextFromImage"_qs << params
        << QSize(150, 100) << QByteArray("the answer");
    QTest::newRow("analysis of the stored picture as it is")
        << int(ak::AIImageAnalysis) << analysis(0, 0, storedPicture, {}) << u"GenerateTextFromImage"_qs << params
        << QSize(300, 200) << QByteArray("the answer");
    // "FILE" is a placeholder. The rows are built before the temporary folder of the test exists,
    // so the test function puts in the real path.
    QTest::newRow("analysis of a picture file")
        << int(ak::AIImageAnalysis) << analysis(2, 0, {}, u"FILE"_qs) << u"GenerateTextFromImage"_qs << params
        << QSize(40, 30) << QByteArray("the answer");
    // A usable picture is stored in Text all the same, so this row also shows that a missing file
    // does not fall back on it.
    QTest::newRow("analysis of a missing file sends nothing")
        << int(ak::AIImageAnalysis) << analysis(2, 0, storedPicture, u"/nonexistent/x.png"_qs) << QString()
        << QString() << QSize() << QByteArray();
    QTest::newRow("analysis without a picture sends nothing")
        << int(ak::AIImageAnalysis) << analysis(0, 0, {}, {}) << QString() << QString() << QSize() << QByteArray();

    QTest::newRow("generation") << int(ak::AIImageGeneration) << Setup([](TMacroAction& a) {
        promptAndSettings(ak::AIImageGeneration, u"A cat"_qs, {})(a);
        // The width is in the low word and the height in the high word, which gives SizeW=512 and
        // SizeH=256 in the expected options.
        a.SetParam1(MakeLong(512, 256));
        a.SetParam3(1);
    }) << u"GenerateImage"_qs << u"SizeW=512\rSizeH=256\rDetail=0\rStyle=natural"_qs
                                << QSize() << QByteArray("PNGBYTES");

    const auto edit = [=](int side, const QString& text) {
        return Setup([=](TMacroAction& a) {
            promptAndSettings(ak::AIEditImage, u"Make it red"_qs, {})(a);
            a.SetText(text);
            a.SetParam1(side);
            a.SetParam2(1);
        });
    };
    // The requested 2000 is held at 1024 for the longer side: 1500 x 1200 becomes 1024 x 819 (1200
    // * 1024 / 1500 = 819.2). The shorter side then sets the square, 819 x 819.
    QTest::newRow("edit, 2000 scales to 1024, then cuts square")
        << int(ak::AIEditImage) << edit(2000, BitmapToPngText(picture(1500, 1200), true)) << u"EditImage"_qs
        << u"Detail=1"_qs << QSize(819, 819) << QByteArray("PNGBYTES");
    // With side 0 nothing is scaled, and the 300 x 200 picture is only cut to its shorter side,
    // 200 x 200.
    QTest::newRow("edit of the whole picture cut square")
        << int(ak::AIEditImage) << edit(0, storedPicture) << u"EditImage"_qs << u"Detail=1"_qs << QSize(200, 200)
        << QByteArray("PNGBYTES");
    QTest::newRow("edit without a picture sends nothing")
        << int(ak::AIEditImage) << edit(0, {}) << QString() << QString() << QSize() << QByteArray();
}

void TestPlayerAI::imageActionsSendPicturesAndSettings()
{
    QFETCH(int, kind);
    QFETCH(Setup, setup);
    QFETCH(QString, op);
    QFETCH(QString, options);
    QFETCH(QSize, sent);
    QFETCH(QByteArray, stored);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"pic.bmp"_qs);
    QVERIFY(picture(40, 30).save(file));
    AIPlayer p;
    // Text answers are trimmed; picture answers are Base64 (blanks around it ignored).
    p.engine->answer = kind == ak::AIImageAnalysis ? u"  the answer\n"_qs : u" "_qs + BytesToBase64("PNGBYTES");
    p.f.add(kind, [&](TMacroAction& a) {
        setup(a);
        if (a.Text2() == u"FILE")
            a.SetText2(file);
    });
    p.f.play();

    // An empty op marks the rows in which nothing may be sent. Text and binary values are kept in
    // separate stores, so both must be without the variable.
    if (op.isEmpty()) {
        QCOMPARE(p.requests(), QStringList());
        QCOMPARE(VariableStore().VarValues().count(u"res"_qs), size_t(0));
        QCOMPARE(VariableStore().VarBinValues().count(u"res"_qs), size_t(0));
        return;
    }
    QCOMPARE(p.requests(), QStringList{op});
    const QStringList args = p.requestArgs();
    QCOMPARE(args.value(1), options);
    if (sent.isValid()) {
        const QImage img = decoded(args.value(2));
        QCOMPARE(img.size(), sent);
        // Base64 of a JPEG begins with "/9j/", the encoding of its first bytes FF D8 FF. The
        // comparison works both ways: an analysis must send JPEG, and an edit must not.
        QCOMPARE(args.value(2).startsWith(u"/9j/"_qs), kind == ak::AIImageAnalysis); // JPEG, else PNG
    }
    if (kind == ak::AIImageAnalysis)
        QCOMPARE(VariableStore().GetVariable(u"res"_qs).toUtf8(), stored);
    else
        QCOMPARE(VariableStore().GetVariableBytes(u"res"_qs), stored);
}

void TestPlayerAI::objectSearchWithoutCaptureSendsNothing()
{
    AIPlayer p;
    // Without displays and with a rectangle of no size there is nothing to capture. The action
    // must end with an internal error before any request and leave the index at 0.
    p.f.fake->fakeDisplays().setDisplays({});
    TMacroAction* act = p.f.add(ak::AIObjectSearch, [](TMacroAction& a) {
        a.SetText(u"the OK button|d|m|80"_qs);
        a.SetExtraData(3); // a fixed screen rectangle ...
        a.SetParam3(0);
        a.SetParam4(0); // ... of no size
    });
    p.f.player.SetPlaying(true);
    int n = 0;
    QCOMPARE(p.f.player.DoAIFindPos(act, n, {}), TWaitCheckResult::wcrInternalError);
    QCOMPARE(n, 0);
    QCOMPARE(p.requests(), QStringList());
}

void TestPlayerAI::objectSearch_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<int>("timeoutChoice");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("index");
    // The last column is the index the call leaves behind. The search is action 0, followed by a
    // Beep at 1 and the Beep labelled "there" at 2, so 1 is the next action, 0 the search itself
    // and 2 the label's target. The time-out choice has no effect in the two rows that find the
    // object.
    QTest::newRow("found: pointer moves and clicks") << true << false << 3 << int(TWaitCheckResult::wcrOK) << 1;
    QTest::newRow("found with a callback: no move") << true << true << 3 << int(TWaitCheckResult::wcrOK) << 1;
    QTest::newRow("not found: next action") << false << false << 1 << int(TWaitCheckResult::wcrOK) << 1;
    QTest::newRow("not found: restart") << false << false << 2 << int(TWaitCheckResult::wcrRestart) << 0;
    QTest::newRow("not found: stop") << false << false << 3 << int(TWaitCheckResult::wcrTimeout) << -1;
    QTest::newRow("not found: time-out label") << false << false << 4 << int(TWaitCheckResult::wcrTimeout) << 2;
    QTest::newRow("not found: other choice") << false << false << 0 << int(TWaitCheckResult::wcrInternalError) << 0;
}

void TestPlayerAI::objectSearch()
{
    QFETCH(bool, found);
    QFETCH(bool, withCallback);
    QFETCH(int, timeoutChoice);
    QFETCH(int, result);
    QFETCH(int, index);

    AIPlayer p;
    // A trial capture of a small area. If the player returns no picture for it, the row is skipped
    // and not failed.
    QRect probe(0, 0, 10, 10);
    if (p.f.player.CaptureActionArea(probe, 3).isNull())
        QSKIP("the screen-area capture of the player is not available yet");
    p.f.fake->fakeRunLoop().setProcessQtEvents(true);
    p.engine->found = found;
    // Relative to the captured picture. With the rectangle's corner at 100, 50 the point on the
    // screen is 100 + 7, 50 + 9, the 107, 59 expected below.
    p.engine->point = QPoint(7, 9);
    SetDefAICUAEngine(u"OpenAI"_qs);
    TMacroAction* act = p.f.add(ak::AIObjectSearch, [&](TMacroAction& a) {
        a.SetText(u"the OK button|d|grounder|90"_qs);
        a.SetExtraData(3);                  // a fixed screen rectangle
        a.SetParam3(MakeLong(100, 50));     // left 100, top 50
        a.SetParam4(MakeLong(200, 100));    // 200 x 100
        // The high word holds the button in its upper byte and the number of clicks in its lower
        // one: 0x0102 is button 1 twice, which shows below as two pairs of down1 and up1.
        a.SetCount(MakeLong(0, 0x0102));    // two clicks of the right button
        a.SetDelay(MakeLong(5, timeoutChoice));
        a.SetTimeoutLabel(u"there"_qs);
    });
    p.f.add(ak::Beep);
    p.f.addLabelled(ak::Beep, u"there"_qs);
    p.f.player.SetPlaying(true);
    int n = 0;
    bool called = false;
    QPoint calledAt;
    // Stores what the player reports. In the rows without a callback an empty function is passed
    // instead, so called stays false, which is what the comparison with withCallback expects.
    const TSearchPointResultProc callback = [&](bool ok, const QPoint& pos) {
        called = ok;
        calledAt = pos;
    };
    QCOMPARE(int(p.f.player.DoAIFindPos(act, n, withCallback ? callback : TSearchPointResultProc())), result);
    QCOMPARE(n, index);
    QCOMPARE(p.requests(), QStringList{u"ClickPositionForPrompt"_qs});
    const QStringList args = p.requestArgs();
    QCOMPARE(args.value(0), u"the OK button"_qs);
    QCOMPARE(args.value(1), u"Model=grounder\rAccuracy=90"_qs);
    QCOMPARE(decoded(args.value(2)).size(), QSize(200, 100));

    const QPoint point(107, 59);
    if (!found) {
        QVERIFY(p.f.synthesised().isEmpty());
        return;
    }
    QCOMPARE(p.f.player.LastFoundPos, point);
    QCOMPARE(called, withCallback);
    if (withCallback) {
        QCOMPARE(calledAt, point);
        QVERIFY(p.f.synthesised().isEmpty());
    } else {
        // The pointer moves once, and both clicks follow at that place without another move.
        QCOMPARE(p.f.synthesised(), QStringList({u"move 107,59"_qs, u"down1 107,59"_qs, u"up1 107,59"_qs,
                                                 u"down1 107,59"_qs, u"up1 107,59"_qs}));
    }
}

// A window action found its window 100 points right of and 60 below where it was recorded: the point the
// engine found is clicked where it is, not shifted by that offset once more.
void TestPlayerAI::objectSearchAfterAWindowMovedClicksOnIt()
{
    AIPlayer p;
    platform::FakeWindow w;
    w.entry.pid = 30;
    w.entry.owner = u"Editor"_qs;
    w.entry.title = u"Document"_qs;
    // The window now lies at 200, 110, while the action below was recorded with it at 100, 50. The
    // difference is the offset of 100, 60 checked after the window action.
    w.entry.bounds = QRect(200, 110, 300, 200);
    p.f.fake->desktop.addWindow(w);
    TMacroAction* window = p.f.addWindowAction(u"Editor|Document|"_qs, QRect(100, 50, 300, 200));
    p.engine->found = true;
    p.engine->point = QPoint(7, 9);
    SetDefAICUAEngine(u"OpenAI"_qs);
    TMacroAction* act = p.f.add(ak::AIObjectSearch, [](TMacroAction& a) {
        a.SetText(u"the OK button|d|grounder|90"_qs);
        a.SetExtraData(3);                // a fixed screen rectangle
        a.SetParam3(MakeLong(100, 50));   // left 100, top 50
        a.SetParam4(MakeLong(200, 100));  // 200 x 100
        a.SetCount(MakeLong(0, 0x0001));  // one click of the left button
    });
    p.f.player.SetPlaying(true);
    int n = 0;
    // Has to run before the search, because it sets the offset the search must leave out. Added
    // once more, the offset would put the click at 207, 119 instead of 107, 59.
    QCOMPARE(p.f.player.ExecuteWindowAction(window, n, false, false), TWaitCheckResult::wcrOK);
    QCOMPARE(p.f.player.MousePosWndOffset, QPoint(100, 60));
    QCOMPARE(p.f.player.DoAIFindPos(act, n, {}), TWaitCheckResult::wcrOK);
    QCOMPARE(p.f.synthesised().filter(QRegularExpression(u"^(down|up)"_qs)),
             QStringList({u"down0 107,59"_qs, u"up0 107,59"_qs}));
}

void TestPlayerAI::webExtraction_data()
{
    QTest::addColumn<QString>("url"); // "PAGE" and "ERROR" stand for the server's pages
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("reported");
    QTest::newRow("element path") << u"PAGE"_qs << 1 << u"|div/b"_qs << u"bold & <tag>"_qs << false;
    // The part before the first bar is the separator and the rest the pattern. ", " with \d+ joins
    // the three numbers of the page to "1, 22, 333". The row above has an empty separator and an
    // element path.
    QTest::newRow("every match with its separator") << u"PAGE"_qs << 2 << u", |\\d+"_qs << u"1, 22, 333"_qs
                                                    << false;
    // Mode 0 returns the page as it was sent, with its entities still encoded, whereas the element
    // path row gets them decoded.
    QTest::newRow("whole page") << u"PAGE"_qs << 0 << QString() << u"<div>1 <b>bold &amp; &lt;tag&gt;</b> 22 333</div>"_qs
                                << false;
    QTest::newRow("file address refused") << u"file:///etc/hostname"_qs << 0 << QString() << QString() << true;
    QTest::newRow("server error") << u"ERROR"_qs << 0 << QString() << QString() << true;
    // A server that is down: nothing listens on the port.
    QTest::newRow("server down") << u"DOWN"_qs << 1 << u"|div/b"_qs << QString() << true;
}

void TestPlayerAI::webExtraction()
{
    QFETCH(QString, url);
    QFETCH(int, mode);
    QFETCH(QString, parameters);
    QFETCH(QString, value);
    QFETCH(bool, reported);

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", "/page",
                 FakeHttpResponse::text(200, "<div>1 <b>bold &amp; &lt;tag&gt;</b> 22 333</div>", "text/html"));
    server.route("GET", "/error", FakeHttpResponse::text(503, "busy"));
    // The placeholders are replaced here because the server's port is known only once it listens.
    if (url == u"PAGE")
        url = server.url(u"/page"_qs).toString();
    else if (url == u"ERROR")
        url = server.url(u"/error"_qs).toString();
    else if (url == u"DOWN") {
        // Listening for a moment makes the system hand out a free port. The object is destroyed at
        // the end of this block, so by the time the action runs nothing listens there and the
        // connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = u"http://127.0.0.1:%1/page"_qs.arg(closed.serverPort());
    }

    LogCapture log;
    PlayerFixture f;
    TMacroAction* act = f.add(ak::WebExtract, [&](TMacroAction& a) {
        a.SetText(url);
        a.SetParam1(mode);
        a.SetParam2(1);
        a.SetTimeoutLabel(parameters);
        a.SetTargetLabel(u"res"_qs);
    });
    f.add(ak::Beep);
    f.play();

    QCOMPARE(VariableStore().GetVariable(u"res"_qs), value);
    QCOMPARE(VariableStore().Setter(u"res"_qs), reported ? nullptr : act); // a refused or failed fetch sets nothing
    // Unlike an error of an AI engine, a failed extraction does not stop playback: the Beep is
    // reached in every row.
    QCOMPARE(f.linesStarting(u"select"_qs), QStringList({u"select 0"_qs, u"select 1"_qs})); // playback went on
    QCOMPARE(log.copy().filter(u"Extract from web site"_qs).size(), reported ? 1 : 0);
    // The failure is told with its reason in the playback's notification, and in the window's hint panel with
    // the address.
    const auto& posted = f.fake->fakeNotifier().posted();
    QCOMPARE(posted.size(), reported ? std::size_t(1) : std::size_t(0));
    const QStringList hints = f.linesStarting(u"hint %1"_qs.arg(kFailureHintTag));
    QCOMPARE(hints.size(), reported ? 1 : 0);
    if (reported) {
        QVERIFY2(!posted[0].body.trimmed().isEmpty(), qPrintable(posted[0].body));
        // The size checks above return on a mismatch, so the first elements exist here. The hint
        // must hold the address and the very text of the notification, so the two cannot give
        // different reasons.
        QVERIFY2(hints[0].contains(url) && hints[0].contains(posted[0].body), qPrintable(hints[0]));
    }
}

void TestPlayerAI::webExtractionFromASilentServer_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("Stop ends the wait at once") << true;
    QTest::newRow("the silence limit ends it with a message") << false;
}

void TestPlayerAI::webExtractionFromASilentServer()
{
    // The server takes the request and answers nothing. The request runs beside the window, which goes on
    // processing its messages; Stop ends the wait at once; left alone, the connect time-out's silence ends it.
    QFETCH(bool, stop);
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpResponse silent = FakeHttpResponse::text(200, "late");
    silent.hang = true;
    server.route("GET", "/silent", silent);
    TInternetSettings settings;
    // A short limit, so that the row without a Stop does not have to wait long for the silence to
    // count as a failure.
    settings.ConnectTimeout = 300;
    SetInternetSettings(settings);
    // Runs on every way out, failed checks included. It lets go of the request the server still
    // holds while the server exists, and puts default internet settings back for later tests.
    const auto restore = qScopeGuard([&server] {
        server.releaseHanging();
        SetInternetSettings({});
    });
    const QString url = server.url(u"/silent"_qs).toString();

    PlayerFixture f;
    f.add(ak::WebExtract, [&](TMacroAction& a) {
        a.SetText(url);
        a.SetTargetLabel(u"res"_qs);
    });
    f.add(ak::Beep);
    int turns = 0;
    int64_t stoppedAt = -1;
    f.fake->fakeRunLoop().setOnTurn([&] {
        ++turns;
        // Stop is pressed only after the server has seen the request, so the row tests leaving a
        // wait that is under way and not a request that never started.
        if (stop && stoppedAt < 0 && !server.requests().isEmpty()) {
            stoppedAt = f.now();
            f.player.SetPlaying(false);
        }
    });
    f.play();
    const int64_t returnedAt = f.now();
    f.fake->fakeRunLoop().setOnTurn({});

    QVERIFY(turns > 2); // the messages were processed during the wait
    QCOMPARE(VariableStore().VarValues().count(u"res"_qs), size_t(0));
    const QStringList hints = f.linesStarting(u"hint %1"_qs.arg(kFailureHintTag));
    if (stop) {
        QVERIFY(stoppedAt >= 0);
        QVERIFY(returnedAt - stoppedAt <= 10); // within the wait step that saw the Stop (virtual time)
        QCOMPARE(f.linesStarting(u"select"_qs), QStringList{u"select 0"_qs});
        QCOMPARE(hints, QStringList());
    } else {
        // The silence is reported like any other failed fetch, with one hint that names the
        // address, and playback moves on to the Beep.
        QCOMPARE(hints.size(), 1);
        QVERIFY2(hints[0].contains(url), qPrintable(hints[0]));
        QCOMPARE(f.linesStarting(u"select"_qs), QStringList({u"select 0"_qs, u"select 1"_qs})); // went on
    }
}

// Starts the tests with a QCoreApplication and no window system, which is enough because the
// pictures are plain QImage objects. The moc output has to be included below since the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPlayerAI)
#include "TestPlayerAI.moc"
