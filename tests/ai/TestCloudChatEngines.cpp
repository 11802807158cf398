// SPDX-License-Identifier: GPL-3.0-or-later
// The Anthropic and OpenRouter engines against their stand-ins: request bodies, answers, models, credits,
// connection settings, cancel and time-out.
#include "ai/AnthropicEngine.h"
#include "ai/OpenRouterEngine.h"
#include "model/net/Internet.h"
#include "tests/support/AIStandIns.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <future>

using namespace qv;
using qv::test::AnthropicStandIn;
using qv::test::FakeHttpResponse;
using qv::test::kAnthropicTestKey;
using qv::test::kOpenRouterTestKey;
using qv::test::OpenRouterStandIn;

using ChatCall = std::function<bool(TChatAIEngine&, QString& out)>;
// Runs both chat engines against local HTTP servers and compares, byte for byte, what they send
// and what they make of the answers. The data functions hold a call as a ChatCall or a service as
// an int, and each test builds a Fixture that pairs an engine with its server. Tests then replace
// single routes, run the engine and read the recorded requests. Model lists, internet settings and
// AI time-outs are shared by the whole process, so init() resets the settings and the Fixture
// destructor empties the lists. An engine picks up changed internet settings in CheckConnection(),
// so the order of settings, check and request matters.
Q_DECLARE_METATYPE(ChatCall)

namespace {

enum class Service { Anthropic, OpenRouter };

/// A stand-in and its engine with its key.
struct Fixture {
    // Builds the server and the engine of one service and gives the engine its test key. Tests
    // with settings of their own change them after this, before the call they check.
    explicit Fixture(Service s) : service(s)
    {
        if (s == Service::Anthropic) {
            standIn = std::make_unique<AnthropicStandIn>();
            engine = std::make_shared<TAnthropicAIEngine>();
            engine->SetAPIKey(kAnthropicTestKey);
        } else {
            standIn = std::make_unique<OpenRouterStandIn>();
            engine = std::make_shared<TOpenRouterAIEngine>();
            engine->SetAPIKey(kOpenRouterTestKey);
        }
    }
    // Empties both model lists, which outlive the engine. Without this a model listed in one row
    // would count as known in the next, and openRouterFillModelsAsync() would not start from an
    // empty list.
    ~Fixture()
    {
        SetAnthropicModels({});
        SetOpenRouterModels({});
    }
    [[nodiscard]] QByteArray requestPath() const
    {
        // Used both to replace the route of the text request and to work out the address a proxy
        // should see.
        return service == Service::Anthropic ? QByteArray("/v1/messages") : QByteArray("/api/v1/chat/completions");
    }
    [[nodiscard]] QString key() const { return service == Service::Anthropic ? kAnthropicTestKey : kOpenRouterTestKey; }

    Service service;
    std::unique_ptr<qv::test::AIStandIn> standIn;
    // Declared after standIn, so the fixture gives up its engine before the server goes away.
    std::shared_ptr<TChatAIEngine> engine;
};

// Builds a plain text request. The prompt "Hi" is fixed because the expected bodies contain it.
ChatCall text(const QString& params)
{
    // The parameters are captured by value, since the call runs long after the data function that
    // built it has returned.
    return [params](TChatAIEngine& e, QString& out) { return e.GenerateText(u"Hi"_qs, params, out); };
}

// Builds a request with a picture. The picture is handed over as text that is already encoded and
// must turn up unchanged in the expected bodies.
ChatCall image(const QString& params)
{
    return [params](TChatAIEngine& e, QString& out) {
        return e.GenerateTextFromImage(u"What?"_qs, params, u"QUJD"_qs, out);
    };
}

ChatCall conversation(const QString& params)
{
    // The order is part of the interface: start with the parameters, add the inputs, then execute.
    // The blanks around "Be brief" are deliberate, as the expected bodies hold it trimmed.
    return [params](TChatAIEngine& e, QString& out) {
        e.StartComplexAction(params);
        e.AddSystemInput(u" Be brief "_qs, {});
        e.AddInput(u"Hi"_qs, {});
        return e.ExecComplexAction(out);
    };
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows of a test from the slot of the same
// name with _data added.
class TestCloudChatEngines : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a proxy or a short time-out set by one row does
    // not reach the next.
    void init()
    {
        SetInternetSettings({});
        SetAITimeouts({});
    }
    void anthropicBodies_data();
    void anthropicBodies();
    void anthropicModels();
    void anthropicRefusedModelsGiveTheFallback();
    void openRouterBodies_data();
    void openRouterBodies();
    void openRouterModels_data();
    void openRouterModels();
    void openRouterCredits_data();
    void openRouterCredits();
    void openRouterFillModelsAsync();
    void headers_data();
    void headers();
    void refusals_data();
    void refusals();
    void proxyFollowsTheSettings_data();
    void proxyFollowsTheSettings();
    void hangingRequestEnds_data();
    void hangingRequestEnds();
};

// The bodies are compared as bytes, so the order of the keys counts too: model, options, stream,
// messages.
void TestCloudChatEngines::anthropicBodies_data()
{
    QTest::addColumn<ChatCall>("call");
    QTest::addColumn<QByteArray>("body");
    // Puts the options between model and stream. They bring their own leading comma, so an empty
    // options text still gives valid JSON.
    const auto textBody = [](const char* model, const char* options) -> QByteArray {
        return QByteArray(R"({"model":")") + model + '"' + options +
               R"(,"stream":false,"messages":[{"role":"user","content":"Hi"}]})";
    };
    const char* sonnet = "claude-3-7-sonnet-20250219";
    QTest::newRow("no options: 4096") << text({}) << textBody(sonnet, R"(,"max_tokens":4096)");
    // One unit of Length is worth 80 tokens: 10 * 80 = 800.
    QTest::newRow("Length 10") << text(u"Length=10"_qs) << textBody(sonnet, R"(,"max_tokens":800)");
    // 60 * 80 = 4800 is above the limit for this engine, so 4096 is sent.
    QTest::newRow("Length 60, capped") << text(u"Length=60"_qs) << textBody(sonnet, R"(,"max_tokens":4096)");
    // Zero counts as no length given and yields the default, not a request for 0 tokens.
    QTest::newRow("Length 0") << text(u"Length=0"_qs) << textBody(sonnet, R"(,"max_tokens":4096)");
    // The explicit 123 beats the 800 that Length=10 would give, although Length comes first. The
    // OpenRouter rows have the two the other way round.
    QTest::newRow("max_tokens wins") << text(u"Length=10\rmax_tokens=123"_qs) << textBody(sonnet, R"(,"max_tokens":123)");
    // Temperature goes in as it is and beats Variation, which would have given 0.9.
    QTest::newRow("Temperature") << text(u"Temperature=0.2\rVariation=90"_qs)
                                 << textBody(sonnet, R"(,"temperature":0.2,"max_tokens":4096)");
    // Variation is a percentage, so 90 becomes 0.9. The Top_p value is no number and is replaced
    // by 0.4, while Top_k is passed on.
    QTest::newRow("Variation, top_p, top_k") << text(u"Variation=90\rTop_p=x\rTop_k=5"_qs)
                                             << textBody(sonnet, R"(,"temperature":0.9,"top_p":0.4,"top_k":5,"max_tokens":4096)");
    // The model counts as known because anthropicBodies() puts it in the list before the call.
    QTest::newRow("a listed model") << text(u"Model=claude-new"_qs) << textBody("claude-new", R"(,"max_tokens":4096)");
    // A model missing from the list is replaced by the default, not sent on and not refused.
    QTest::newRow("an unknown model") << text(u"Model=gpt-5"_qs) << textBody(sonnet, R"(,"max_tokens":4096)");
    // Even a listed model gives way to the default when a picture is sent. The instruction is put
    // before the prompt with a colon: "Look" and "What?" become "Look: What?".
    QTest::newRow("image, whatever the model")
        << image(u"Model=claude-new\rInstruction=Look"_qs)
        << QByteArray(R"({"model":"claude-3-7-sonnet-20250219","max_tokens":4096,"stream":false,"messages":[{"role":"user",)"
                      R"("content":[{"type":"text","text":"Look: What?"},{"type":"image","source":{"type":"base64",)"
                      R"("media_type":"image/jpeg","data":"QUJD"}}]}]})");
    // The system input travels as an ordinary user message ahead of the prompt. The parameters
    // given at the start apply to the whole request: Length=1 gives 80 tokens.
    QTest::newRow("conversation")
        << conversation(u"Model=claude-new\rLength=1"_qs)
        << QByteArray(R"({"model":"claude-new","max_tokens":80,"stream":false,"messages":[{"role":"user","content":"Be brief"},)"
                      R"({"role":"user","content":"Hi"}]})");
}

void TestCloudChatEngines::anthropicBodies()
{
    QFETCH(ChatCall, call);
    QFETCH(QByteArray, body);
    Fixture f(Service::Anthropic);
    QVERIFY(f.standIn->ok());
    // Has to come before the call, which looks the model up in this list. The fixture empties it
    // again after each row.
    SetAnthropicModels({{u"claude-new"_qs, u"Claude New"_qs}});
    QString out;
    QVERIFY2(call(*f.engine, out), qPrintable(f.engine->GetLastEngineError()));
    QCOMPARE(out, u"Hello"_qs); // the two text blocks
    QCOMPARE(f.standIn->last().path, QByteArray("/v1/messages"));
    QCOMPARE(f.standIn->last().body, body);
}

void TestCloudChatEngines::anthropicModels()
{
    Fixture f(Service::Anthropic);
    QVERIFY(f.standIn->ok());
    // The check works by fetching the model list, so one call proves the connection and fills what
    // the two getters below return.
    QVERIFY(f.engine->CheckConnection());
    QCOMPARE(f.engine->SupportedModelIDs(), u"claude-new"_qs); // 2024-07-21 kept, 2024-07-19 left out
    QCOMPARE(f.engine->SupportedModelNames(), u"Claude New"_qs);
    QCOMPARE(f.standIn->last().method + ' ' + f.standIn->last().path, QByteArray("GET /v1/models"));
}

void TestCloudChatEngines::anthropicRefusedModelsGiveTheFallback()
{
    Fixture f(Service::Anthropic);
    QVERIFY(f.standIn->ok());
    // Replaces the server's normal answer for this path, so the check meets a refusal.
    f.standIn->server.route("GET", "/v1/models",
                            AnthropicStandIn::json(401, R"({"type":"error","error":{"type":"authentication_error",)"
                                                        R"("message":"invalid x-api-key"}})"));
    QVERIFY(!f.engine->CheckConnection());
    // A failed check still leaves a usable choice of models. IDs and names are two comma lists
    // matched by position, so both need the same number of entries in the same order.
    QCOMPARE(f.engine->SupportedModelIDs(), u"claude-3-7-sonnet-20250219,claude-3-5-haiku-20241022"_qs);
    QCOMPARE(f.engine->SupportedModelNames(), u"Claude 3.7,Claude 3.5"_qs);
    const QString error = f.engine->GetLastEngineError();
    QVERIFY2(!error.isEmpty() && error != u"invalid x-api-key", qPrintable(error)); // the transport's text
    QCOMPARE(f.engine->GetLastEngineErrorCode(), 401);
}

// Same key order as for Anthropic, but max_tokens is left out altogether when neither Length nor
// max_tokens is given.
void TestCloudChatEngines::openRouterBodies_data()
{
    QTest::addColumn<ChatCall>("call");
    QTest::addColumn<QByteArray>("body");
    const auto textBody = [](const char* model, const char* options) -> QByteArray {
        return QByteArray(R"({"model":")") + model + '"' + options +
               R"(,"stream":false,"messages":[{"role":"user","content":"Hi"}]})";
    };
    const char* gpt = "openai/gpt-5";
    QTest::newRow("no options: no max_tokens") << text({}) << textBody(gpt, "");
    QTest::newRow("Length 10") << text(u"Length=10"_qs) << textBody(gpt, R"(,"max_tokens":800)");
    // 150 * 80 = 12000 is cut to 8192, a higher limit than the Anthropic engine has.
    QTest::newRow("Length 150, capped") << text(u"Length=150"_qs) << textBody(gpt, R"(,"max_tokens":8192)");
    QTest::newRow("max_tokens wins") << text(u"max_tokens=99\rLength=10"_qs) << textBody(gpt, R"(,"max_tokens":99)");
    // Of two Accuracy values the first counts, and the key is written once. The value fits -2 +
    // Accuracy * 4 / 100: 80 gives 1.2, whereas 10 would have given -1.6.
    QTest::newRow("Accuracy 80: one presence_penalty")
        << text(u"Accuracy=80\rAccuracy=10"_qs) << textBody(gpt, R"(,"presence_penalty":1.2)");
    // The parameters are deliberately out of order, as the body has an order of its own. Length=2
    // gives 160, Variation=60 gives 0.6 and Accuracy=0 gives the lower end, -2.
    QTest::newRow("every option in order")
        << text(u"Length=2\rAccuracy=0\rTop_k=3\rTop_p=0.5\rVariation=60\rModel=x/text-only"_qs)
        << textBody("x/text-only", R"(,"temperature":0.6,"top_p":0.5,"top_k":3,"presence_penalty":-2,"max_tokens":160)");
    QTest::newRow("an unknown model") << text(u"Model=claude-new"_qs) << textBody(gpt, "");
    // The text-only model is replaced by the default. With no instruction the prompt stands alone,
    // and the picture goes in as a data URL.
    QTest::newRow("image, whatever the model")
        << image(u"Model=x/text-only"_qs)
        << QByteArray(R"({"model":"openai/gpt-5","stream":false,"messages":[{"role":"user","content":[{"type":"text","text":"What?"},)"
                      R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,QUJD"}}]}]})");
    QTest::newRow("conversation")
        << conversation(u"Model=x/text-only"_qs)
        << QByteArray(R"({"model":"x/text-only","stream":false,"messages":[{"role":"user","content":"Be brief"},)"
                      R"({"role":"user","content":"Hi"}]})");
}

void TestCloudChatEngines::openRouterBodies()
{
    QFETCH(ChatCall, call);
    QFETCH(QByteArray, body);
    Fixture f(Service::OpenRouter);
    QVERIFY(f.standIn->ok());
    // The list holds just this one model. The default openai/gpt-5 is not in it and is sent all
    // the same.
    SetOpenRouterModels({{u"x/text-only"_qs, u"Text Only"_qs, {}, u"Model"_qs, u"text"_qs, u"text"_qs}});
    QString out;
    QVERIFY2(call(*f.engine, out), qPrintable(f.engine->GetLastEngineError()));
    QCOMPARE(out, u"Hi there"_qs);
    QCOMPARE(f.standIn->last().path, QByteArray("/api/v1/chat/completions"));
    QCOMPARE(f.standIn->last().body, body);
}

void TestCloudChatEngines::openRouterModels_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("vision");
    QTest::newRow("text and image") << u"openai/gpt-5"_qs << u"Accuracy,Model,Variation"_qs << true;
    // The lookup ignores upper and lower case, so this row expects the same as the one above.
    QTest::newRow("case of the id") << u"OpenAI/GPT-5"_qs << u"Accuracy,Model,Variation"_qs << true;
    QTest::newRow("text only, no parameters") << u"x/text-only"_qs << u"Model"_qs << false;
    // An unknown model is no error: it offers the model choice alone and no vision.
    QTest::newRow("unknown") << u"y/none"_qs << u"Model"_qs << false;
}

void TestCloudChatEngines::openRouterModels()
{
    QFETCH(QString, model);
    QFETCH(QString, settings);
    QFETCH(bool, vision);
    Fixture f(Service::OpenRouter);
    QVERIFY(f.standIn->ok());
    // The cast is valid because the fixture creates this very type for Service::OpenRouter.
    auto& engine = static_cast<TOpenRouterAIEngine&>(*f.engine);
    QVERIFY(engine.LoadModels(false));
    QVERIFY(engine.ModelsLoaded());
    QCOMPARE(engine.SupportedModelIDs(), u"openai/gpt-5,x/text-only"_qs);
    QCOMPARE(engine.SupportedModelNames(), u"OpenAI: GPT-5,Text Only"_qs);
    QCOMPARE(engine.SupportedSettings(model), settings);
    QCOMPARE(engine.SupportsVision(model), vision);
    // The record is copied, so it stays valid however long the list it came from lives. The front
    // one is openai/gpt-5, as the order of the server's answer is kept.
    const auto record = OpenRouterModels().front();
    QCOMPARE(record.Description + u'|' + record.InputModalities + u'|' + record.OutputModalities, u"d|text,image|text"_qs);
}

// The connection counts as good when credit is left, so an answer with status 200 can still mean
// "not connected".
void TestCloudChatEngines::openRouterCredits_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("error"); // "*": the transport's text
    QTest::addColumn<QString>("usage");
    // 20 - 7.5 = 12.5, shown with two decimals. The blank at the end is part of the expected text.
    QTest::newRow("20 with 7.5 used") << 200 << QByteArray(R"({"data":{"total_credits":20,"total_usage":7.5}})") << true
                                      << QString() << u"Balance left: 12.50 "_qs;
    QTest::newRow("0 with a message") << 200 << QByteArray(R"({"data":{"total_credits":0},"error":{"message":"no credits"}})")
                                      << false << u"no credits"_qs << QString();
    // With no message in the answer, the answer itself becomes the error text.
    QTest::newRow("0, the whole answer") << 200 << QByteArray(R"({"data":{"total_credits":0,"total_usage":0}})") << false
                                         << u"{\"data\":{\"total_credits\":0,\"total_usage\":0}}"_qs << QString();
    QTest::newRow("401") << 401 << QByteArray(R"({"error":{"code":401,"message":"No auth credentials found"}})") << false
                         << u"*"_qs << QString();
}

void TestCloudChatEngines::openRouterCredits()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, connected);
    QFETCH(QString, error);
    QFETCH(QString, usage);
    Fixture f(Service::OpenRouter);
    QVERIFY(f.standIn->ok());
    // Must be in place before the check, which asks for the credits first and reads the models
    // after that.
    f.standIn->server.route("GET", "/api/v1/credits", OpenRouterStandIn::json(status, answer));
    auto& engine = static_cast<TOpenRouterAIEngine&>(*f.engine);
    QCOMPARE(engine.CheckConnection(), connected);
    QCOMPARE(engine.ModelsLoaded(), connected); // the models only after credits
    // The transport's wording is not fixed here; it just has to exist and must not be the
    // provider's message.
    if (error == u"*")
        QVERIFY(!engine.GetLastEngineError().isEmpty() && !engine.GetLastEngineError().contains(u"No auth"_qs));
    else
        QCOMPARE(engine.GetLastEngineError(), error);
    QCOMPARE(engine.EngineUsageStats(0), usage);
    // The argument picks the language of the text; the amount is the same as in the row.
    if (connected)
        QCOMPARE(engine.EngineUsageStats(7), u"Verbliebener Balance: 12.50 "_qs);
}

void TestCloudChatEngines::openRouterFillModelsAsync()
{
    Fixture f(Service::OpenRouter);
    QVERIFY(f.standIn->ok());
    auto& engine = static_cast<TOpenRouterAIEngine&>(*f.engine);
    QVERIFY(engine.Init());
    // Has to be checked before anything runs the event loop, which is what lets the list arrive.
    QVERIFY(OpenRouterModels().empty()); // filled from the main thread's event loop
    // Waiting this way keeps the event loop going. A plain sleep would block the very loop that
    // fills the list.
    QVERIFY(QTest::qWaitFor([] { return OpenRouterModels().size() == 2; }, 10000));
    QVERIFY(engine.ModelsLoaded());
    // Counted once the models are in, so any further request would show up as a difference.
    const int requests = f.standIn->server.requests().size();
    engine.FillModelsAsync(); // read already: nothing sent
    // Gives a request that was merely queued the time to go out; comparing at once could miss it.
    QTest::qWait(50);
    QCOMPARE(f.standIn->server.requests().size(), requests);
}

void TestCloudChatEngines::headers_data()
{
    QTest::addColumn<int>("service");
    QTest::newRow("Anthropic") << int(Service::Anthropic);
    QTest::newRow("OpenRouter") << int(Service::OpenRouter);
}

void TestCloudChatEngines::headers()
{
    QFETCH(int, service);
    Fixture f{Service(service)};
    QVERIFY(f.standIn->ok());
    QString out;
    QVERIFY(f.engine->GenerateText(u"Hi"_qs, {}, out));
    QVERIFY(f.engine->CheckConnection());
    // Covers the text request and those of the connection check, so both kinds must carry the same
    // identification.
    for (const auto& r : f.standIn->server.requests()) {
        QCOMPARE(r.header("User-Agent"), QByteArray("DrovaneAIClient"));
        if (f.service == Service::Anthropic) {
            QCOMPARE(r.header("x-api-key"), kAnthropicTestKey.toLatin1());
            QCOMPARE(r.header("anthropic-version"), QByteArray("2023-06-01"));
            QCOMPARE(r.header("Authorization"), QByteArray());
        } else {
            QCOMPARE(r.header("Authorization"), QByteArray("Bearer ") + kOpenRouterTestKey.toLatin1());
        }
    }
    // The connection check takes the user agent of the internet settings for the later requests.
    TInternetSettings settings;
    // Both steps below are needed: the check takes over the new user agent, and the text request
    // shows that it is kept.
    settings.UserAgent = u"Quorvel-Test"_qs;
    SetInternetSettings(settings);
    QVERIFY(f.engine->CheckConnection());
    QVERIFY(f.engine->GenerateText(u"Hi"_qs, {}, out));
    QCOMPARE(f.standIn->last().header("User-Agent"), QByteArray("Quorvel-Test"));
}

void TestCloudChatEngines::refusals_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Shared by both services. Its message is the word that refusals() requires to be absent from
    // the error text.
    const QByteArray overloaded = R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})";
    for (const Service s : {Service::Anthropic, Service::OpenRouter}) {
        const char* name = s == Service::Anthropic ? "Anthropic" : "OpenRouter";
        QTest::addRow("%s 401", name) << int(s) << 401 << QByteArray(R"({"error":{"message":"invalid key"}})");
        QTest::addRow("%s 429", name) << int(s) << 429 << QByteArray(R"({"error":{"message":"rate limited"}})");
        QTest::addRow("%s 500", name) << int(s) << 500 << overloaded;
        QTest::addRow("%s 529", name) << int(s) << 529 << overloaded;
    }
    QTest::newRow("OpenRouter 200 with an error only")
        << int(Service::OpenRouter) << 200 << QByteArray(R"({"error":{"message":"<ctrl99>model down "}})");
}

void TestCloudChatEngines::refusals()
{
    QFETCH(int, service);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Fixture f{Service(service)};
    QVERIFY(f.standIn->ok());
    f.standIn->server.route("POST", f.requestPath(), qv::test::AIStandIn::json(status, body));
    QString out;
    QVERIFY(!f.engine->GenerateText(u"Hi"_qs, {}, out));
    QVERIFY(out.isEmpty());
    // The code is the HTTP status itself, even when that is 200 and the refusal is found in the
    // body alone.
    QCOMPARE(f.engine->GetLastEngineErrorCode(), status);
    const QString error = f.engine->GetLastEngineError();
    if (status == 200)
        QCOMPARE(error, u"model down"_qs); // no transport text: the provider's message
    else
        QVERIFY2(!error.isEmpty() && !error.contains(u"Overloaded"_qs), qPrintable(error)); // the transport's text
    // The error text must never contain the API key, whichever way the text came about.
    QVERIFY(!error.contains(f.key()));
}

void TestCloudChatEngines::proxyFollowsTheSettings_data()
{
    // Reuses the rows of headers_data(), so a column added there arrives here as well.
    headers_data();
}

void TestCloudChatEngines::proxyFollowsTheSettings()
{
    QFETCH(int, service);
    Fixture f{Service(service)};
    QVERIFY(f.standIn->ok());
    // A second server plays the proxy. It answers by itself and passes nothing on, so its record
    // shows exactly what was sent its way.
    qv::test::FakeHttpServer proxy;
    QVERIFY(proxy.listen());
    // The body has the empty list of either service, so one answer does for both.
    proxy.route("POST", f.requestPath(), qv::test::AIStandIn::json(200, R"({"choices":[],"content":[]})"));
    TInternetSettings settings;
    settings.Mode = TProxyMode::Manual;
    settings.Host = u"127.0.0.1"_qs;
    settings.Port = proxy.port();
    SetInternetSettings(settings);
    QString out;
    // Before a connection check the engine goes direct; the check takes the proxy.
    QVERIFY(f.engine->GenerateText(u"Hi"_qs, {}, out));
    // The settings already name the proxy, but the engine has not taken them over yet.
    QVERIFY(proxy.requests().isEmpty());
    (void)f.engine->CheckConnection(); // through the proxy, which knows only the text request
    (void)f.engine->GenerateText(u"Hi"_qs, {}, out);
    // One request from the check and one from the text call.
    QCOMPARE(proxy.requests().size(), 2);
    QCOMPARE(proxy.requests().last().target,
             f.standIn->server.url(QString::fromLatin1(f.requestPath())).toString().toLatin1()); // absolute form

    // The user unticks the proxy (its host stays stored): the next check takes that, requests go direct.
    settings.Mode = TProxyMode::None;
    // The stored host stays filled on purpose: the mode alone must be enough to switch the proxy
    // off.
    SetInternetSettings(settings);
    QVERIFY(f.engine->CheckConnection());
    // Counted after the check, whose own requests reach the server directly as well.
    int direct = f.standIn->server.requests().size();
    QVERIFY(f.engine->GenerateText(u"Hi"_qs, {}, out));
    QCOMPARE(f.standIn->server.requests().size(), direct + 1);
    QCOMPARE(proxy.requests().size(), 2);
    // Likewise when the host is cleared.
    settings.Mode = TProxyMode::Manual;
    // Manual mode without a host also means a direct connection.
    settings.Host.clear();
    SetInternetSettings(settings);
    QVERIFY(f.engine->CheckConnection());
    direct = f.standIn->server.requests().size();
    QVERIFY(f.engine->GenerateText(u"Hi"_qs, {}, out));
    QCOMPARE(f.standIn->server.requests().size(), direct + 1);
    QCOMPARE(proxy.requests().size(), 2);
}

void TestCloudChatEngines::hangingRequestEnds_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<bool>("cancel");
    for (const Service s : {Service::Anthropic, Service::OpenRouter}) {
        const char* name = s == Service::Anthropic ? "Anthropic" : "OpenRouter";
        QTest::addRow("%s cancelled", name) << int(s) << true;
        QTest::addRow("%s read time-out", name) << int(s) << false;
    }
}

void TestCloudChatEngines::hangingRequestEnds()
{
    QFETCH(int, service);
    QFETCH(bool, cancel);
    Fixture f{Service(service)};
    QVERIFY(f.standIn->ok());
    // The server takes the request and holds the answer back until releaseHanging().
    f.standIn->server.route("POST", f.requestPath(), qv::test::AIStandIn::hanging());
    if (!cancel) {
        TAITimeouts quick; // the engine takes the AI read time-out of the settings
        // Short enough for the request to end by itself well within the ten seconds waited below.
        quick.ReadTimeout = 300;
        SetAITimeouts(quick);
    }
    // GenerateText() blocks, so it runs in a second thread while this one cancels. The future is
    // declared after f, and its destructor waits for the thread, so the captured reference stays
    // valid even when a check returns early.
    auto call = std::async(std::launch::async, [&f] {
        QString out;
        return f.engine->GenerateText(u"Hi"_qs, {}, out);
    });
    if (cancel) {
        // Cancels once the request has reached the server; earlier there might be nothing to
        // cancel yet.
        QTRY_VERIFY_WITH_TIMEOUT(!f.standIn->server.requests().isEmpty(), 10000);
        QVERIFY(f.engine->CancelExecTask());
    }
    const bool ended = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Comes before the check of the result. A failed QVERIFY leaves the function, and the future's
    // destructor would then wait for a call that is still held.
    f.standIn->server.releaseHanging();
    QVERIFY(ended);
    // get() waits for the thread to finish, so the error text below is read after the engine wrote
    // it.
    QVERIFY(!call.get());
    QCOMPARE(f.engine->GetLastEngineError(), cancel ? u"The request was cancelled"_qs : u"Read timed out"_qs);
}

// Provides a main() with an event loop but no GUI. The .moc file is included because the class
// with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCloudChatEngines)
#include "TestCloudChatEngines.moc"
