// SPDX-License-Identifier: GPL-3.0-or-later
// AI actions played end to end with the chat and screen-grounding engines registered against stand-ins.
#include "ai/AIPresets.h"
#include "ai/AIRegistrations.h"
#include "ai/OllamaEngine.h"
#include "ai/ScreenGraspEngine.h"
#include "model/DesktopUtils.h"
#include "model/Translate.h"
#include "model/net/Internet.h"
#include "tests/engine/PlayerFixture.h"
#include "tests/support/AIStandIns.h"
#include "tests/support/LogCapture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTest>

using namespace qv;
using qv::test::AnthropicStandIn;
using qv::test::kAnthropicTestKey;
using qv::test::kOpenAITestKey;
using qv::test::kOpenRouterTestKey;
using qv::test::kScreenGraspTestKey;
using qv::test::OpenAIStandIn;
using qv::test::OpenRouterStandIn;
using qv::test::LogCapture;
using qv::test::OllamaStandIn;
using qv::test::PlayerFixture;
using qv::test::ScreenGraspStandIn;

namespace {

const QString kSupport = u"\n\nPlease contact the provider of the online service for support."_qs;

// Replaces the program's UI texts with fixed English ones, so the tests need no language files. An
// id that is not listed gives an empty string.
QString englishText(int id)
{
    switch (id) {
    case 12: return u"&Yes"_qs;
    case 13: return u"&No"_qs;
    case 14: return u"&OK"_qs;
    case 22: return u"Quorvel - Error"_qs;
    // The %s stays in the text as the place for the error message; the support sentence follows it
    // after a blank line.
    case 124: return u"External error: %s"_qs + kSupport;
    default: return {};
    }
}

/// The stand-ins, the engines registered against them (Ollama for text, the grounding engine for object
/// searches) and a player whose message loop lets the hand-backs in.
struct Playback {
    // Members are built from top to bottom and destroyed in reverse. The log therefore covers the
    // set-up of the others, and the player goes before the engines, which go before the servers
    // they talk to.
    LogCapture log;
    OllamaStandIn ollama;
    ScreenGraspStandIn grounding;
    std::shared_ptr<TOllamaAIEngine> chat = std::make_shared<TOllamaAIEngine>();
    std::shared_ptr<TScreenGraspAIEngine> grounder = std::make_shared<TScreenGraspAIEngine>();
    // Registers the same two engine objects that `chat` and `grounder` hold, so a test can still
    // reach them directly, as keyNowhere() does for the last error.
    qv::test::ScopedAIEngines registry{chat, grounder};
    PlayerFixture f;

    Playback()
    {
        // Only the grounding engine gets a key. It is the very text that keyNowhere() searches
        // for.
        grounder->SetAPIKey(kScreenGraspTestKey);
        f.fake->fakeRunLoop().setProcessQtEvents(true);
    }
    // The list of Ollama models is global and would otherwise carry over into the next test.
    ~Playback() { SetOllamaModels({}); }
    // To be checked first in a test: without both servers running, a later failure would say
    // nothing about the engines.
    [[nodiscard]] bool ready() const { return ollama.ok() && grounding.ok(); }
    /// The requests of `standIn` to `path`.
    static QList<qv::test::FakeHttpRequest> to(const qv::test::AIStandIn& standIn, const QByteArray& path)
    {
        // Keeps the order in which the server lists its requests and compares the whole path, so a
        // check on /api/tags does not count as a request to /api/generate.
        QList<qv::test::FakeHttpRequest> out;
        for (const auto& r : standIn.server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    // Adds the object search that the success and the failure tests share, so that the two differ
    // only in the server's answer.
    void addObjectSearch()
    {
        f.add(ak::AIObjectSearch, [](TMacroAction& a) {
            // The fields are separated by bars. The first reaches the server as taskDescription
            // and the third as mechanism, which objectSearchClicksTheFoundPoint checks.
            a.SetText(u"the OK button|d|grounder|90"_qs);
            a.SetExtraData(3);               // a fixed screen rectangle
            a.SetParam3(MakeLong(100, 50));  // left 100, top 50
            a.SetParam4(MakeLong(200, 100)); // 200 x 100
            a.SetCount(MakeLong(0, 0x0001)); // one click of the left button
            a.SetDelay(MakeLong(5, 3));      // not found: stop
        });
    }
    /// Nothing the user saw, nothing logged and no error text holds the grounding key.
    [[nodiscard]] bool keyNowhere() const
    {
        // Joins the three places where a key could surface: what the host recorded, the log, and
        // the engine's last error. The filter looks for the key anywhere within a line, so a key
        // inside a longer message is found too.
        const QStringList seen = f.host.lines + log.copy() + QStringList{grounder->GetLastEngineError()};
        return seen.filter(kScreenGraspTestKey).isEmpty();
    }
};

/// Every service's stand-in and the five built-in engines with their keys, as the program registers them.
struct AllServices {
    LogCapture log;
    OpenAIStandIn openAI;
    OllamaStandIn ollama;
    AnthropicStandIn anthropic;
    ScreenGraspStandIn grounding;
    OpenRouterStandIn openRouter;
    ScopedBuiltInEngines engines;
    PlayerFixture f;

    AllServices()
    {
        // The keys stand in the order in which the engines are registered: OpenAI, Ollama,
        // Anthropic, ScreenGrasp, OpenRouter. The second is empty because Ollama gets no key. A
        // change of that order would hand the services each other's keys.
        const QStringList keys{kOpenAITestKey, {}, kAnthropicTestKey, kScreenGraspTestKey, kOpenRouterTestKey};
        // value() gives an empty string past the end of the list, so an additional engine would
        // get no key rather than cause an access out of range.
        for (std::size_t i = 0; i < AIEngines().size(); ++i)
            AIEngines()[i]->SetAPIKey(keys.value(qsizetype(i)));
        f.fake->fakeRunLoop().setProcessQtEvents(true);
    }
    ~AllServices()
    {
        // Both settings are global; standingInstructionMakesAnAnthropicConversation sets the
        // second one, and later tests must not inherit it.
        SetOllamaModels({});
        SetTextInfoInstruction({});
    }
    [[nodiscard]] bool ready() const
    {
        return openAI.ok() && ollama.ok() && anthropic.ok() && grounding.ok() && openRouter.ok();
    }
    /// The POST requests each stand-in received, by provider name.
    [[nodiscard]] QMap<QString, QList<qv::test::FakeHttpRequest>> posts() const
    {
        // A provider gets an entry only once a POST of its own is found. The keys of the map
        // therefore name exactly the services that were asked, which
        // textActionReachesTheChosenService relies on.
        QMap<QString, QList<qv::test::FakeHttpRequest>> out;
        const std::pair<QString, const qv::test::AIStandIn*> all[] = {
            {u"OpenAI"_qs, &openAI}, {u"Ollama"_qs, &ollama}, {u"Anthropic (Claude)"_qs, &anthropic},
            {u"ScreenGrasp"_qs, &grounding}, {u"OpenRouter"_qs, &openRouter}};
        // Requests of other methods, such as the GET of /api/tags that checks the Ollama server,
        // are left out, as they are not the action's own request.
        for (const auto& [name, standIn] : all)
            for (const auto& r : standIn->server.requests())
                if (r.method == "POST")
                    out[name] << r;
        return out;
    }
    qv::test::AIStandIn& standInOf(const QString& provider)
    {
        if (provider == u"OpenAI")
            return openAI;
        if (provider == u"Ollama")
            return ollama;
        if (provider == u"OpenRouter")
            return openRouter;
        return anthropic;
    }
    // Like Playback::keyNowhere(), but for all registered engines and four keys, so a key that
    // turns up in the error of a different service is found as well.
    [[nodiscard]] bool keysNowhere() const
    {
        QStringList seen = f.host.lines + log.copy();
        for (const auto& e : AIEngines())
            seen << e->GetLastEngineError();
        for (const QString& key : {kOpenAITestKey, kAnthropicTestKey, kScreenGraspTestKey, kOpenRouterTestKey})
            if (!seen.filter(key).isEmpty())
                return false;
        return true;
    }
};

} // namespace

// Plays macro actions from the player through a real engine to a local server, then checks the
// requests, the variables, the input events and the dialogs that result.
class TestAIEnginePlayback : public QObject
{
    Q_OBJECT

private slots:
    // Set once for all tests, as the provider is a plain function without state; cleanupTestCase
    // takes it away again.
    void initTestCase() { SetUiTextProvider(englishText); }
    void cleanupTestCase() { SetUiTextProvider(nullptr); }
    // Runs before each test function and each data row. The proxy settings and the default engines
    // are global, so a choice made by one row would steer the next.
    void init()
    {
        SetInternetSettings({});
        SetDefAITextEngine({});
        SetDefAICUAEngine({});
    }
    void objectSearchClicksTheFoundPoint();
    void failedObjectSearchNeverShowsTheKey_data();
    void failedObjectSearchNeverShowsTheKey();
    void textAndImageActionsReachOllama();
    void textActionReachesTheChosenService_data();
    void textActionReachesTheChosenService();
    void openRouterImageAnalysisSendsADataUrl();
    void standingInstructionMakesAnAnthropicConversation();
    void stopDuringTheCheckOfASilentServer();
};

void TestAIEnginePlayback::objectSearchClicksTheFoundPoint()
{
    Playback p;
    QVERIFY(p.ready());
    QRect probe(0, 0, 10, 10);
    // Tries a small capture with the same area mode, 3, that the action uses. Where the screen
    // cannot be captured the test is skipped, since the search would have no picture to send.
    if (p.f.player.CaptureActionArea(probe, 3).isNull())
        QSKIP("the screen-area capture of the player is not available");
    p.addObjectSearch();
    p.f.play();

    const auto requests = Playback::to(p.grounding, "/api/getCoordinateFromDescription");
    // A failed comparison leaves the function, so first() below is not called on an empty list.
    QCOMPARE(requests.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(requests.first().body).object();
    // The picture travels as base64 text within the JSON body. Reading it explicitly as PNG also
    // checks its format, because other data gives a null image with another size.
    const QImage sent = QImage::fromData(QByteArray::fromBase64(body.value(u"imageBase64"_qs).toString().toLatin1()), "PNG");
    QCOMPARE(sent.size(), QSize(200, 100));
    QCOMPARE(body.value(u"taskDescription"_qs).toString(), u"the OK button"_qs);
    QCOMPARE(body.value(u"mechanism"_qs).toString(), u"grounder"_qs);
    // The stand-in's point (120, 45) on the area's origin (100, 50).
    QCOMPARE(p.f.synthesised(), QStringList({u"move 220,95"_qs, u"down0 220,95"_qs, u"up0 220,95"_qs}));
    // A successful search must not ask the user anything.
    QCOMPARE(p.f.linesStarting(u"dialog"_qs), QStringList());
    QVERIFY(p.keyNowhere());
}

// Covers three ways to fail: an HTTP error with a JSON body, an error reported under HTTP 200, and
// an HTTP error whose body is not JSON. In all three the server's text contains the key.
void TestAIEnginePlayback::failedObjectSearchNeverShowsTheKey_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const QByteArray key = kScreenGraspTestKey.toLatin1();
    // The raw string stops in the middle of the message; the key and the closing quote and brace
    // are added to complete the JSON.
    QTest::newRow("401 echoing the key") << 401 << QByteArray(R"({"status":"error","message":"Unknown key )") + key + "\"}";
    QTest::newRow("error echoing the key") << 200 << QByteArray(R"({"status":"error","message":"no credits on )") + key + "\"}";
    QTest::newRow("500 echoing the key") << 500 << QByteArray("internal error for ") + key;
}

void TestAIEnginePlayback::failedObjectSearchNeverShowsTheKey()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Playback p;
    QVERIFY(p.ready());
    QRect probe(0, 0, 10, 10);
    if (p.f.player.CaptureActionArea(probe, 3).isNull())
        QSKIP("the screen-area capture of the player is not available");
    p.grounding.server.route("POST", "/api/getCoordinateFromDescription", ScreenGraspStandIn::json(status, body));
    p.addObjectSearch();
    // Queued before play(), because the dialog opens while play() is still running and takes its
    // answer from this queue.
    p.f.host.QueueDialogAnswer(1); // no help page
    p.f.play();

    // The error is shown exactly once. No mouse event follows, and the macro stands still, as the
    // action's setting for an object that is not found asks.
    QCOMPARE(p.f.linesStarting(u"dialog"_qs).size(), 1);
    QVERIFY(p.f.synthesised().isEmpty());
    QVERIFY(!p.f.player.Playing());
    QVERIFY(p.keyNowhere());
}

void TestAIEnginePlayback::textAndImageActionsReachOllama()
{
    Playback p;
    QVERIFY(p.ready());
    // Two actions in one macro show that text goes to /api/generate while a question with a
    // picture goes to /api/chat.
    p.f.add(ak::AIText, [](TMacroAction& a) {
        a.SetText(u"Say hello|D|Be brief|10|80|70||0"_qs);
        a.SetTargetLabel(u"text"_qs);
    });
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(qRgb(30, 120, 200));
    p.f.add(ak::AIImageAnalysis, [&](TMacroAction& a) {
        // This action keeps its question in the timeout label, because its text holds the picture.
        a.SetTimeoutLabel(u"What is it?|D||10|80|70||0"_qs);
        a.SetText(BitmapToPngText(picture, false));
        a.SetParam5(0); // the stored picture
        a.SetTargetLabel(u"seen"_qs);
    });
    p.f.play();

    QCOMPARE(VariableStore().GetVariable(u"text"_qs), u"Hello"_qs); // "  Hello  " trimmed
    QCOMPARE(VariableStore().GetVariable(u"seen"_qs), u"Hi"_qs);
    const auto generate = Playback::to(p.ollama, "/api/generate");
    // Exactly one request: the image action must not use this path, and the text action must not
    // be sent twice.
    QCOMPARE(generate.size(), 1);
    const QJsonObject text = QJsonDocument::fromJson(generate.first().body).object();
    // The third field of the action text, the instruction, is put before the prompt with a colon:
    // "Be brief" and "Say hello" become "Be brief: Say hello".
    QCOMPARE(text.value(u"prompt"_qs).toString(), u"Be brief: Say hello"_qs);
    QCOMPARE(text.value(u"model"_qs).toString(), u"llama3.2:latest"_qs);
    const auto chat = Playback::to(p.ollama, "/api/chat");
    QCOMPARE(chat.size(), 1);
    // A missing member or index gives an undefined value and then an empty object, so a request of
    // the wrong shape fails the comparisons below instead of crashing the test.
    const QJsonObject message =
        QJsonDocument::fromJson(chat.first().body).object().value(u"messages"_qs).toArray().at(0).toObject();
    QCOMPARE(message.value(u"content"_qs).toString(), u"What is it?"_qs);
    const QImage sent = QImage::fromData(QByteArray::fromBase64(message.value(u"images"_qs).toArray().at(0).toString().toLatin1()));
    QCOMPARE(sent.size(), QSize(30, 20));
    // Although the grounding engine is registered too, neither action may contact its server, not
    // even for a check.
    QVERIFY(p.grounding.server.requests().isEmpty());
}

void TestAIEnginePlayback::textActionReachesTheChosenService_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("key"); // that service's key, which a refusal echoes
    const std::tuple<const char*, const char*, const char*, QString> services[] = {
        {"OpenAI", "/v1/chat/completions", "Hello", kOpenAITestKey},
        {"Ollama", "/api/generate", "Hello", QString()},
        {"Anthropic (Claude)", "/v1/messages", "Hello", kAnthropicTestKey},
        {"OpenRouter", "/api/v1/chat/completions", "Hi there", kOpenRouterTestKey}};
    // Each service gets two rows. The empty answer in the "refuses" row is what tells the test to
    // set up a refusal.
    for (const auto& [provider, path, answer, key] : services) {
        QTest::addRow("%s answers", provider) << QString::fromLatin1(provider) << QByteArray(path)
                                              << QString::fromLatin1(answer) << key;
        QTest::addRow("%s refuses", provider) << QString::fromLatin1(provider) << QByteArray(path) << QString() << key;
    }
}

void TestAIEnginePlayback::textActionReachesTheChosenService()
{
    QFETCH(QString, provider);
    QFETCH(QByteArray, path);
    QFETCH(QString, answer);
    QFETCH(QString, key);
    AllServices s;
    QVERIFY(s.ready());
    // The service is chosen through the global default; the action added below is the same in all
    // rows.
    SetDefAITextEngine(provider);
    if (answer.isEmpty()) {
        // A refusal that echoes the key, as services do.
        const QByteArray body = QByteArray(R"({"error":{"message":"Incorrect API key provided: )") + key.toLatin1() +
                                QByteArray(R"("}})");
        // Only the chosen service refuses. The others keep their normal answers, so a silent
        // switch to another service would show up in posts(). In the Ollama row the key is empty
        // and the message simply ends after the colon.
        s.standInOf(provider).server.route("POST", path, qv::test::AIStandIn::json(401, body));
        s.f.host.QueueDialogAnswer(0);
    }
    s.f.add(ak::AIText, [](TMacroAction& a) {
        a.SetText(u"Say hello|D||10|80|70||0"_qs);
        a.SetTargetLabel(u"res"_qs);
    });
    s.f.play();

    const auto posts = s.posts();
    // Compares the whole list of services asked, so a request to a second one fails the test as
    // well.
    QCOMPARE(posts.keys(), QStringList{provider});
    // Also holds for a refusal: a 401 is not followed by another attempt.
    QCOMPARE(posts.value(provider).size(), 1);
    QCOMPARE(posts.value(provider).first().path, path);
    if (answer.isEmpty()) {
        QCOMPARE(s.f.linesStarting(u"dialog"_qs).size(), 1);
        // Looks into the stored values themselves to show that the variable was not created; this
        // tells a missing variable from an empty one.
        QCOMPARE(VariableStore().VarValues().count(u"res"_qs), size_t(0));
    } else {
        QCOMPARE(VariableStore().GetVariable(u"res"_qs), answer);
        QCOMPARE(s.f.linesStarting(u"dialog"_qs), QStringList());
    }
    QVERIFY(s.keysNowhere());
}

void TestAIEnginePlayback::openRouterImageAnalysisSendsADataUrl()
{
    AllServices s;
    QVERIFY(s.ready());
    SetDefAITextEngine(u"OpenRouter"_qs);
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(qRgb(200, 20, 20));
    s.f.add(ak::AIImageAnalysis, [&](TMacroAction& a) {
        // The seventh field names a model of the user's choice, x/text-only. The check on the
        // request's model shows that it is not used for a picture.
        a.SetTimeoutLabel(u"What is it?|D||10|80|70|x/text-only|0"_qs);
        a.SetText(BitmapToPngText(picture, false));
        a.SetTargetLabel(u"seen"_qs);
    });
    s.f.play();
    QCOMPARE(VariableStore().GetVariable(u"seen"_qs), u"Hi there"_qs);
    const auto posts = s.posts().value(u"OpenRouter"_qs);
    QCOMPARE(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts.first().body).object();
    QCOMPARE(body.value(u"model"_qs).toString(), u"openai/gpt-5"_qs);
    // The message content is an array of parts here, and the picture is expected as its second
    // part.
    const QJsonArray content =
        body.value(u"messages"_qs).toArray().at(0).toObject().value(u"content"_qs).toArray();
    const QString url = content.at(1).toObject().value(u"image_url"_qs).toObject().value(u"url"_qs).toString();
    // The picture was stored as PNG, so this prefix shows that it was converted on the way. The
    // failure message is cut to 40 characters to keep the image data out of the output.
    QVERIFY2(url.startsWith(u"data:image/jpeg;base64,/9j/"_qs), qPrintable(url.left(40))); // a JPEG
}

void TestAIEnginePlayback::standingInstructionMakesAnAnthropicConversation()
{
    AllServices s;
    QVERIFY(s.ready());
    SetDefAITextEngine(u"Anthropic (Claude)"_qs);
    // The standing instruction is global and applies to the action without being part of its text.
    SetTextInfoInstruction(u"I write for children."_qs); // the answer instruction stays empty
    s.f.add(ak::AIText, [](TMacroAction& a) {
        a.SetText(u"Say hello|D||10|80|70||0"_qs);
        a.SetTargetLabel(u"res"_qs);
    });
    s.f.play();
    QCOMPARE(VariableStore().GetVariable(u"res"_qs), u"Hello"_qs);
    const auto posts = s.posts().value(u"Anthropic (Claude)"_qs);
    QCOMPARE(posts.size(), 1);
    // Joins role and content to one string per message, so that a single comparison covers roles,
    // texts, order and number. A content that is not a plain string would appear empty.
    QStringList contents;
    for (const QJsonValue& m : QJsonDocument::fromJson(posts.first().body).object().value(u"messages"_qs).toArray())
        contents << m.toObject().value(u"role"_qs).toString() + u':' + m.toObject().value(u"content"_qs).toString();
    // The instruction is a user message of its own ahead of the prompt, not joined to it as the
    // action's own instruction is for Ollama.
    QCOMPARE(contents, QStringList({u"user:I write for children."_qs, u"user:Say hello"_qs}));
}

// Stops the macro while the check of the server is still waiting, and shows that the player
// neither sits out the check's time limit nor goes on to the request.
void TestAIEnginePlayback::stopDuringTheCheckOfASilentServer()
{
    Playback p;
    QVERIFY(p.ready());
    // The local server accepts and never answers: the check before the AI action waits for it.
    p.ollama.server.route("GET", "/api/tags", qv::test::AIStandIn::hanging());
    p.f.add(ak::AIText, [](TMacroAction& a) {
        a.SetText(u"Say hello|D|Be brief|10|80|70||0"_qs);
        a.SetTargetLabel(u"text"_qs);
    });
    // A second action, so that the "select" lines show whether the macro went on after the stop.
    p.f.add(ak::Beep);
    QElapsedTimer sinceStop;
    // Runs on turns of the player's message loop. It waits until the check has reached the server,
    // then stops the player once; the valid timer keeps later turns from stopping it again.
    p.f.fake->fakeRunLoop().setOnTurn([&] {
        if (!sinceStop.isValid() && !Playback::to(p.ollama, "/api/tags").isEmpty()) {
            sinceStop.start();
            p.f.player.SetPlaying(false);
        }
    });
    p.f.play();
    // Taken directly after play() returns, so that only the time from stop to return counts. The
    // value -1 means that the loop never saw the check, which the first check below reports.
    const qint64 stopTook = sinceStop.isValid() ? sinceStop.elapsed() : -1;
    // The callback refers to local variables, and `sinceStop` is destroyed before `p`, so it must
    // be removed before the function ends.
    p.f.fake->fakeRunLoop().setOnTurn({});
    p.ollama.server.releaseHanging();

    QVERIFY(stopTook >= 0); // the window went on with its messages while the check ran
    QVERIFY2(stopTook < kOllamaProbeTimeoutMs, qPrintable(QString::number(stopTook))); // it did not wait for it
    QCOMPARE(p.f.linesStarting(u"dialog"_qs), QStringList()); // the user stopped: no set-up offered
    // Only the first action was ever selected; the Beep behind it was not reached.
    QCOMPARE(p.f.linesStarting(u"select"_qs), QStringList{u"select 0"_qs});
    QVERIFY(Playback::to(p.ollama, "/api/generate").isEmpty());
}

// Creates an application object without a GUI: the local servers need an event loop, but no window
// system is used.
QTEST_GUILESS_MAIN(TestAIEnginePlayback)
#include "TestAIEnginePlayback.moc"
