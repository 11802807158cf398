// SPDX-License-Identifier: GPL-3.0-or-later
// The chat engine frame and the Ollama engine against the stand-in server.
#include "ai/OllamaEngine.h"
#include "model/net/Internet.h"
#include "tests/support/AIStandIns.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <future>

using namespace qv;
using qv::test::FakeHttpResponse;
using qv::test::OllamaStandIn;

using EngineCall = std::function<bool(TOllamaAIEngine&, QString& out)>;
// QTest stores column values as QVariant, so the std::function type has to be a known metatype
// before a row can hold one and QFETCH can read it back.
Q_DECLARE_METATYPE(EngineCall)

namespace {

/// The stand-in with llama3.2:latest installed, and the engine with its models read.
struct Fixture {
    // Member order matters: the server has to be up before the engine's members and the
    // constructor body read from it, and reverse destruction takes the engine down while the
    // server still exists.
    OllamaStandIn standIn;
    TOllamaAIEngine engine;
    // Passing true forces a read even if a list is present. The result is dropped here, so a test
    // checks standIn.ok() first and then sees a failed read through its own comparisons.
    Fixture() { (void)engine.LoadModels(true); }
    // The model list is set through a free function and is shared by the engines in the process,
    // so it is emptied here rather than left for the next fixture.
    ~Fixture() { SetOllamaModels({}); }
    [[nodiscard]] QByteArray lastBody() const { return standIn.last().body; }
};

// Builds a deferred GenerateText call. The _data function runs without an engine, so the row
// carries the call and requestBodies() supplies the engine later.
EngineCall text(const QString& s, const QString& params)
{
    // Captures by value, because the lambda runs after the strings of the _data function are gone.
    return [=](TOllamaAIEngine& e, QString& out) { return e.GenerateText(s, params, out); };
}

// Builds a deferred conversation in the order the engine expects: StartComplexAction with the
// parameters, then one AddInput for each text, then ExecComplexAction to send and fetch the
// answer. An empty input list is allowed and goes straight from start to send.
EngineCall conversation(const QString& params, const QStringList& inputs)
{
    return [=](TOllamaAIEngine& e, QString& out) {
        e.StartComplexAction(params);
        for (const QString& input : inputs)
            e.AddInput(input, {});
        return e.ExecComplexAction(out);
    };
}

// Makes list entries without a server; the id fills both fields, so a test using these should not
// draw conclusions from the second one.
std::vector<TOllamaModel> installed(const QStringList& ids)
{
    std::vector<TOllamaModel> models;
    for (const QString& id : ids)
        models.push_back({id, id});
    return models;
}


} // namespace

// Mostly data-driven: QTest runs a slot once for each row of its _data partner. Tests of requests
// and replies go over a loopback HTTP server and compare what it received, while the naming and
// model choice tests call the engine directly. The model list and the internet settings are
// process-wide, so they are reset between runs.
class TestOllamaEngine : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each test function, and again for each data row, so a proxy or model
    // list set by one run does not reach the next.
    void init()
    {
        SetInternetSettings({});
        SetOllamaModels({});
    }
    void requestBodies_data();
    void requestBodies();
    void translation_data();
    void translation();
    void headersAndNoProxy();
    void modelChoice_data();
    void modelChoice();
    void supportsVision_data();
    void supportsVision();
    void displayName_data();
    void displayName();
    void errors_data();
    void errors();
    void noServerEmptiesTheList();
    void silentServerChecksEndSoon_data();
    void silentServerChecksEndSoon();
    void connectionCheckReadsTheModels();
    void fillModelsAsyncFillsOnTheMainThread();
    void hangingGenerateEnds_data();
    void hangingGenerateEnds();
};

// Rows hold a call, the path it must hit, the exact JSON bytes and the answer. As the body is
// compared byte for byte, a change in member order or number format fails here.
void TestOllamaEngine::requestBodies_data()
{
    QTest::addColumn<EngineCall>("call");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("answer");
    // Wraps an options fragment and a prompt into the expected generate body. Both are spliced in
    // as they are, so they must already be valid JSON text; an empty fragment gives "options":{}.
    const auto generate = [](const char* options, const char* prompt) -> QByteArray {
        return QByteArray(R"({"model":"llama3.2:latest","options":{)") + options + R"(},"prompt":")" + prompt +
               R"(","stream":false})";
    };
    QTest::newRow("no options") << text(u"Hi"_qs, {}) << QByteArray("/api/generate") << generate("", "Hi") << u"Hello"_qs;
    // Variation=90 would give 0.9, so the 0.2 in the body proves which parameter was used.
    QTest::newRow("Temperature wins over Variation")
        << text(u"Hi"_qs, u"Temperature=0.2\rVariation=90"_qs) << QByteArray("/api/generate")
        << generate(R"("temperature":0.2)", "Hi") << u"Hello"_qs;
    // Variation is a percentage of temperature 1: 90 / 100 = 0.9.
    QTest::newRow("Variation alone") << text(u"Hi"_qs, u"Variation=90"_qs) << QByteArray("/api/generate")
                                     << generate(R"("temperature":0.9)", "Hi") << u"Hello"_qs;
    // Accuracy 0 to 100 maps linearly to a penalty starting at -2: 80 * 4 / 100 - 2 = 1.2.
    QTest::newRow("Accuracy 80") << text(u"Hi"_qs, u"Accuracy=80"_qs) << QByteArray("/api/generate")
                                 << generate(R"("presence_penalty":1.2)", "Hi") << u"Hello"_qs;
    // The low end of the same scale: 0 * 4 / 100 - 2 = -2, written without a fraction.
    QTest::newRow("Accuracy 0") << text(u"Hi"_qs, u"Accuracy=0"_qs) << QByteArray("/api/generate")
                                << generate(R"("presence_penalty":-2)", "Hi") << u"Hello"_qs;
    // The parameters are given in another order than the body has them, so the engine fixes the
    // order of the options. Each x falls back to a default, Length adds no option, and
    // Model=llama3.2 is resolved to the installed llama3.2:latest.
    QTest::newRow("every option, in order, defaults for non-numbers")
        << text(u"Hi"_qs, u"Accuracy=x\rTop_k=x\rTop_p=x\rTemperature=x\rLength=10\rModel=llama3.2"_qs)
        << QByteArray("/api/generate")
        << generate(R"("temperature":0.7,"top_p":0.4,"top_k":40,"presence_penalty":1.2)", "Hi") << u"Hello"_qs;
    // The instruction is trimmed and joined with a colon and a space: " Sum up " and "Hi" become
    // "Sum up: Hi".
    QTest::newRow("instruction without colon") << text(u"Hi"_qs, u"Instruction= Sum up "_qs)
                                               << QByteArray("/api/generate") << generate("", "Sum up: Hi") << u"Hello"_qs;
    // An instruction that already ends in a colon is put before the text with nothing between
    // them.
    QTest::newRow("instruction with colon") << text(u"Hi"_qs, u"Instruction=Sum up:"_qs) << QByteArray("/api/generate")
                                            << generate("", "Sum up:Hi") << u"Hello"_qs;
    // Blanks trim to nothing, so no stray colon may appear before the prompt.
    QTest::newRow("instruction of blanks") << text(u"Hi"_qs, u"Instruction=   "_qs) << QByteArray("/api/generate")
                                           << generate("", "Hi") << u"Hello"_qs;
    // The fixture has only llama3.2:latest, which is no vision model, so the fallback name
    // llama3.2-vision is sent. The picture goes as bare base64 in the images array, not as a data
    // URL, and the instruction is joined as for plain text.
    QTest::newRow("image") << EngineCall([](TOllamaAIEngine& e, QString& out) {
        return e.GenerateTextFromImage(u"What?"_qs, u"Instruction=Look\rVariation=50"_qs, u"QUJD"_qs, out);
    }) << QByteArray("/api/chat")
                           << QByteArray(R"({"model":"llama3.2-vision","options":{"temperature":0.5},"stream":false,)"
                                         R"("messages":[{"role":"user","content":"Look: What?","images":["QUJD"]}]})")
                           << u"Hi"_qs;
    // Inputs become separate messages in the order they were added, trimmed on the way: " one " is
    // sent as "one".
    QTest::newRow("conversation") << conversation(u"Model=llama3.2:latest\rTop_k=3"_qs, {u" one "_qs, u"two"_qs})
                                  << QByteArray("/api/chat")
                                  << QByteArray(R"({"model":"llama3.2:latest","options":{"top_k":3},"stream":false,)"
                                                R"("messages":[{"role":"user","content":"one"},{"role":"user","content":"two"}]})")
                                  << u"Hi"_qs;
    // Without inputs the request is still sent, with an empty messages array, and counts as a
    // success.
    QTest::newRow("empty conversation") << conversation({}, {}) << QByteArray("/api/chat")
                                        << QByteArray(R"({"model":"llama3.2:latest","options":{},"stream":false,"messages":[]})")
                                        << u"Hi"_qs;
}

// Runs the row's call on a fresh fixture, then checks the answer and the last request the server
// saw. The request is read after the call returns, so it is the call's own and not the model read
// of the fixture.
void TestOllamaEngine::requestBodies()
{
    QFETCH(EngineCall, call);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, answer);
    Fixture f;
    QVERIFY(f.standIn.ok());
    QString out;
    QVERIFY2(call(f.engine, out), qPrintable(f.engine.GetLastEngineError()));
    QCOMPARE(out, answer);
    QCOMPARE(f.standIn.last().method, QByteArray("POST"));
    QCOMPARE(f.standIn.last().path, path);
    QCOMPARE(f.lastBody(), body);
}

// The expected MaxTokens values fit half the text length held between 500 and 2048: 300 gives 150,
// raised to 500; 1200 gives 600; 6000 gives 3000, cut to 2048.
void TestOllamaEngine::translation_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("inputParams");
    QTest::addColumn<QStringList>("extraSystem");
    QTest::addColumn<QString>("ask"); // "%1": the text
    QTest::newRow("300 characters") << 300 << u"DE"_qs << QString()
                                    << u"Temperature=0\rTop_k=1\rMaxTokens=500\rModel=llama3.2"_qs << QStringList()
                                    << u"Translate the following text from German to English: \"%1\""_qs;
    // An empty source language drops the "from" part of the sentence, and the model asked for
    // replaces the default in the input parameters, whether or not it is installed.
    QTest::newRow("6000 characters, a model, no source")
        << 6000 << QString() << u"Model=mistral"_qs << u"Temperature=0\rTop_k=1\rMaxTokens=2048\rModel=mistral"_qs
        << QStringList() << u"Translate the following text into English: \"%1\""_qs;
    // An unknown language code is treated like a missing one. Tags and glossary each add one
    // system input, and the semicolon between glossary pairs turns into a carriage return.
    QTest::newRow("tags and glossary")
        << 1200 << u"xx"_qs << u"IgnoreTags=b,i\rGlosarryDict=Hallo,Hi;Welt,World"_qs
        << u"Temperature=0\rTop_k=1\rMaxTokens=600\rModel=llama3.2"_qs
        << QStringList{u"Do not translate text between the following tags: b,i"_qs,
                       u"If a word is present in the following comma separated list, then take the translation value "
                       u"from the list: Hallo,Hi\rWelt,World"_qs}
        << u"Translate the following text into English: \"%1\""_qs;
}

// Checks a translation at two levels: the parameters and inputs the engine still holds after the
// call, and the body that went out.
void TestOllamaEngine::translation()
{
    QFETCH(int, length);
    QFETCH(QString, from);
    QFETCH(QString, params);
    QFETCH(QString, inputParams);
    QFETCH(QStringList, extraSystem);
    QFETCH(QString, ask);
    Fixture f;
    QVERIFY(f.standIn.ok());
    const QString source(length, u'a');
    QString out;
    QVERIFY(f.engine.TranslateText(source, from, u"EN"_qs, params, out));
    QCOMPARE(out, u"Hi"_qs);
    QCOMPARE(f.engine.InputParams(), inputParams);
    QStringList system;
    QStringList user;
    // Splits the inputs by their System flag while keeping their order, so the fixed instructions
    // and the text to translate can be compared separately.
    for (const TChatInput& input : f.engine.InputList())
        (input.System ? system : user) << input.Text;
    QCOMPARE(system, QStringList({u"You are a professional translator."_qs,
                                  u"When translating preserve xml tags, if any, at the according positions."_qs,
                                  u"Output the resulting text without any explaination or other aditional information"_qs}) +
                         extraSystem);
    QCOMPARE(user, QStringList{ask.arg(source)});
    // Every input goes as a user message, with the translation's options.
    const QByteArray body = f.lastBody();
    // The closing brace is part of the search text, so it also shows that MaxTokens is not among
    // the options sent.
    QVERIFY2(body.contains(R"("options":{"temperature":0,"top_k":1})"), body.constData());
    // One message for each system input plus the text itself: with tags and a glossary that is 5 +
    // 1 = 6.
    QCOMPARE(body.count(R"("role":"user")"), system.size() + 1);
    // The source is a run of the letter a and no instruction has this word, so a match could only
    // come from a role.
    QVERIFY(!body.contains("system"));
}

// Sets a proxy, a user agent and an API key that the engine must all ignore when it talks to the
// local server.
void TestOllamaEngine::headersAndNoProxy()
{
    Fixture f;
    QVERIFY(f.standIn.ok());
    TInternetSettings settings;
    settings.Host = u"192.0.2.1"_qs; // a proxy that does not exist: the local server is reached directly
    settings.Port = 3128;
    settings.UserAgent = u"Someone"_qs;
    // Set after the fixture has read its models, so just the generate request runs under these
    // settings; init() clears them before the next run.
    SetInternetSettings(settings);
    f.engine.SetAPIKey(u"not-used"_qs);
    QString out;
    QVERIFY2(f.engine.GenerateText(u"Hi"_qs, {}, out), qPrintable(f.engine.GetLastEngineError()));
    const auto request = f.standIn.last();
    // An absent header compares equal to an empty array, so this shows that the key was not sent.
    QCOMPARE(request.header("Authorization"), QByteArray());
    QCOMPARE(request.header("User-Agent"), QByteArray("DrovaneAIClient"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // A client that goes through an HTTP proxy puts the full URL in the request line; a bare path
    // shows a direct connection.
    QCOMPARE(request.target, QByteArray("/api/generate"));
}

// Rows give the installed ids, the kind of choice, the name asked for and the name to send. For
// text the rows show an exact name, its :latest form, a preferred model and then another installed
// one; with nothing installed the asked name is kept.
void TestOllamaEngine::modelChoice_data()
{
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<bool>("vision");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("sent");
    QTest::newRow("text: the :latest of the name") << QStringList{u"llama3.2:latest"_qs} << false << u"llama3.2"_qs
                                                   << u"llama3.2:latest"_qs;
    QTest::newRow("text: only another model") << QStringList{u"mistral:latest"_qs} << false << u"llama3.2"_qs
                                              << u"mistral:latest"_qs;
    QTest::newRow("text: nothing installed") << QStringList() << false << u"llama3.2"_qs << u"llama3.2"_qs;
    QTest::newRow("text: exact") << QStringList{u"qwen:7b"_qs, u"mistral"_qs} << false << u"mistral"_qs
                                 << u"mistral"_qs;
    // The preferred model wins although qwen:7b comes first in the list.
    QTest::newRow("text: a preferred model") << QStringList{u"qwen:7b"_qs, u"llama3.1:latest"_qs} << false
                                             << u"mistral"_qs << u"llama3.1:latest"_qs;
    QTest::newRow("vision: nothing installed") << QStringList() << true << u"llama3.2-vision"_qs
                                               << u"llama3.2-vision"_qs;
    // Tags are left out of the comparison: llava:7b and LLaVA:13b share the base name, and the
    // installed spelling is what gets sent.
    QTest::newRow("vision: same base name, ASCII case ignored")
        << QStringList{u"llama3.2:latest"_qs, u"LLaVA:13b"_qs} << true << u"llava:7b"_qs << u"LLaVA:13b"_qs;
    QTest::newRow("vision: any vision model") << QStringList{u"llama3.2:latest"_qs, u"minicpm-v:latest"_qs} << true
                                              << u"gpt"_qs << u"minicpm-v:latest"_qs;
    // A text model is not used as a stand-by: the fixed fallback is sent, even though llava was
    // asked for.
    QTest::newRow("vision: none installed") << QStringList{u"llama3.2:latest"_qs} << true << u"llava"_qs
                                            << u"llama3.2-vision"_qs;
}

// Needs no server, because the choice depends on the shared list, which is filled by hand after
// the engine is made.
void TestOllamaEngine::modelChoice()
{
    QFETCH(QStringList, models);
    QFETCH(bool, vision);
    QFETCH(QString, asked);
    QFETCH(QString, sent);
    TOllamaAIEngine engine;
    SetOllamaModels(installed(models));
    QCOMPARE(vision ? engine.VisionModel(asked) : engine.TextModel(asked), sent);
}

// Case is ignored in the model name, but a tag counts differently by name: llava:13b matches while
// bakllava:7b does not, though it contains "llava". A lower-case :latest may be cut; other
// spellings stay part of the name.
void TestOllamaEngine::supportsVision_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("vision");
    QTest::newRow("llava:13b") << u"llava:13b"_qs << true;
    QTest::newRow("LLaVA-phi3") << u"LLaVA-phi3"_qs << true;
    QTest::newRow("minicpm-v:latest") << u"minicpm-v:latest"_qs << true;
    QTest::newRow("MoonDream") << u"MoonDream"_qs << true;
    QTest::newRow("bakllava") << u"bakllava"_qs << true;
    QTest::newRow("bakllava:7b") << u"bakllava:7b"_qs << false;
    QTest::newRow("llama3.2") << u"llama3.2"_qs << false;
    QTest::newRow(":LATEST is not cut") << u"moondream:LATEST"_qs << false;
}

void TestOllamaEngine::supportsVision()
{
    QFETCH(QString, model);
    QFETCH(bool, vision);
    QCOMPARE(TOllamaAIEngine().SupportsVision(model), vision);
}

// Known ids take their catalogue spelling and others get a capital first letter; the colon before
// a tag becomes a space, as in qwen3:8b to "Qwen3 8b", and :latest is not shown.
void TestOllamaEngine::displayName_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("catalogue, :latest") << u"llama3.2:latest"_qs << u"Llama 3.2"_qs;
    QTest::newRow("catalogue, case") << u"MINICPM-V"_qs << u"MiniCPM-V"_qs;
    QTest::newRow("catalogue with a tag") << u"gemma:7b"_qs << u"Gemma 7b"_qs;
    QTest::newRow("unknown") << u"qwen3:8b"_qs << u"Qwen3 8b"_qs;
    QTest::newRow("unknown, two parts") << u"mistral-nemo:12b"_qs << u"Mistral-nemo 12b"_qs;
    // A single character is left as it is, without the capital that longer unknown names get.
    QTest::newRow("one character") << u"q"_qs << u"q"_qs;
}

void TestOllamaEngine::displayName()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QCOMPARE(TOllamaAIEngine().DisplayName(id), name);
}

// Rows pair a reply with the error text and the output expected from a failed call. An error
// member is preferred; without one the text comes from the transport or, for status 200, from the
// body itself.
void TestOllamaEngine::errors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // "*": the transport's text
    QTest::addColumn<QString>("answer");
    // Status 200 does not make a success: the error member decides. Its text is freed of the
    // <ctrl99> marker and trimmed.
    QTest::newRow("error with <ctrl99>") << 200 << QByteArray(R"({"error":" out of memory<ctrl99> "})")
                                         << u"out of memory"_qs << QString();
    QTest::newRow("unknown model") << 404 << QByteArray(R"({"error":"model \"x\" not found, try pulling it first"})")
                                   << u"model \"x\" not found, try pulling it first"_qs << QString();
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"unauthorized"})") << u"unauthorized"_qs << QString();
    QTest::newRow("429 plain") << 429 << QByteArray("slow down") << u"*"_qs << QString();
    // Both members are ignored for this status, so "boom" must not show up as the error nor "x" as
    // the answer.
    QTest::newRow("500: the body is not read") << 500 << QByteArray(R"({"error":"boom","response":"x"})") << u"*"_qs
                                               << QString();
    // The answer is still handed out, trimmed, so callers must go by the return value and not by
    // whether the output is filled.
    QTest::newRow("4xx with text is still false") << 400 << QByteArray(R"({"response":" Hi "})") << u"*"_qs << u"Hi"_qs;
    QTest::newRow("no text, no error") << 200 << QByteArray(R"({"done":true})") << u"{\"done\":true}"_qs << QString();
}

void TestOllamaEngine::errors()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(QString, answer);
    Fixture f;
    QVERIFY(f.standIn.ok());
    // Set after the fixture is built, so it takes the place of the usual generate reply.
    f.standIn.server.route("POST", "/api/generate", OllamaStandIn::json(status, body));
    QString out;
    QVERIFY(!f.engine.GenerateText(u"Hi"_qs, {}, out));
    QCOMPARE(out, answer);
    QCOMPARE(f.engine.StatusCode(), status);
    const QString shown = f.engine.GetLastEngineError();
    if (error == u"*") {
        // The transport's wording is not pinned down; it only has to exist and must not be taken
        // from the 500 body.
        QVERIFY2(!shown.isEmpty() && !shown.contains(u"boom"_qs), qPrintable(shown));
    } else {
        QCOMPARE(shown, error);
    }
}

// A failed connection check must throw away a list that was filled before, so that models of a
// server that is gone are no longer offered.
void TestOllamaEngine::noServerEmptiesTheList()
{
    // Points the service at a closed port for the length of this test; it is made before the
    // engine and so also outlives it.
    const qv::test::ScopedAIServiceBase nowhere(u"Ollama"_qs, u"http://127.0.0.1:%1"_qs.arg(qv::test::closedLoopbackPort()));
    TOllamaAIEngine engine;
    SetOllamaModels(installed({u"llama3.2:latest"_qs}));
    QVERIFY(!engine.CheckConnection());
    QVERIFY(OllamaModels().empty());
    QVERIFY(!engine.ModelsLoaded());
    QVERIFY(!engine.IsConfigured());
    QCOMPARE(engine.SupportedModelIDs(), QString());
    QString out;
    QVERIFY(!engine.GenerateText(u"Hi"_qs, {}, out));
    QVERIFY(!engine.GetLastEngineError().isEmpty());
}

void TestOllamaEngine::silentServerChecksEndSoon_data()
{
    QTest::addColumn<bool>("configured"); // IsConfigured, else CheckConnection
    QTest::newRow("IsConfigured") << true;
    QTest::newRow("CheckConnection") << false;
}

// Runs the check on its own thread, so that the test can put a limit on the wait instead of
// hanging with it.
void TestOllamaEngine::silentServerChecksEndSoon()
{
    QFETCH(bool, configured);
    // A server that accepts and never answers (a hung Ollama, another program on its port).
    OllamaStandIn standIn;
    QVERIFY(standIn.ok());
    standIn.server.route("GET", "/api/tags", OllamaStandIn::hanging());
    TOllamaAIEngine engine;
    auto check = std::async(std::launch::async, [&engine, configured] {
        return configured ? engine.IsConfigured() : engine.CheckConnection();
    });
    // One probe's limit and some slack, far below the hour a generate request may take.
    const bool ended = check.wait_for(std::chrono::milliseconds(kOllamaProbeTimeoutMs + 3000)) == std::future_status::ready;
    // Comes before the checks: a failing QVERIFY returns at once, and the future of std::async
    // blocks in its destructor until the thread ends.
    standIn.server.releaseHanging();
    QVERIFY(ended);
    QVERIFY(!check.get());
    QCOMPARE(engine.GetLastEngineError(), u"Read timed out"_qs);
    QVERIFY(OllamaModels().empty());
}

void TestOllamaEngine::connectionCheckReadsTheModels()
{
    OllamaStandIn standIn;
    QVERIFY(standIn.ok());
    standIn.setInstalled({u"llama3.2:latest"_qs, u"qwen3:8b"_qs});
    TOllamaAIEngine engine;
    // Another thread holds the engine for a request: the checks do not wait for it.
    std::promise<void> release;
    // Signals that the other thread has the lock; without waiting for it, IsConfigured() could run
    // first and the test would prove nothing.
    std::promise<void> held;
    auto holder = std::async(std::launch::async, [&] {
        const auto lock = engine.AcquireRequest();
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    // The lock is released only after this call, so a check that waited for it would never return.
    QVERIFY(engine.IsConfigured());
    release.set_value();
    holder.get();

    QVERIFY(engine.ModelsLoaded());
    QCOMPARE(engine.SupportedModelIDs(), u"llama3.2:latest,qwen3:8b"_qs);
    QCOMPARE(engine.SupportedModelNames(), u"Llama 3.2,Qwen3 8b"_qs);
    // Taken after the first read, so the comparison below shows that LoadModels(false) sends
    // nothing.
    const int requests = standIn.server.requests().size();
    QVERIFY(engine.LoadModels(false)); // read already: no request
    QCOMPARE(standIn.server.requests().size(), requests);

    // A list that breaks off keeps the models before the break.
    standIn.server.route("GET", "/api/tags", OllamaStandIn::json(200, R"({"models":[{"name":"phi3:latest"},{"size":1}]})"));
    // The second entry has no name, so the read fails there. phi3 from before the break replaces
    // the old list, but the list does not count as loaded.
    QVERIFY(!engine.LoadModels(true));
    QVERIFY(!engine.ModelsLoaded());
    QCOMPARE(engine.SupportedModelNames(), u"Phi-3"_qs);
}

// Covers the background read twice: once left to finish, once with the engine destroyed while the
// server is still silent.
void TestOllamaEngine::fillModelsAsyncFillsOnTheMainThread()
{
    OllamaStandIn standIn;
    QVERIFY(standIn.ok());
    {
        TOllamaAIEngine engine; // queues its first read
        QVERIFY(OllamaModels().empty());
        // qWaitFor runs the event loop, which the queued read needs to deliver its result; the
        // list is still empty just before.
        QVERIFY(QTest::qWaitFor([] { return !OllamaModels().empty(); }, 10000));
        QVERIFY(engine.ModelsLoaded());
        QCOMPARE(engine.SupportedModelIDs(), u"llama3.2:latest"_qs);
    }
    // An engine that goes while its read hangs leaves the list alone and does not wait for the read.
    SetOllamaModels({});
    standIn.server.route("GET", "/api/tags", OllamaStandIn::hanging());
    // Counted first, so that the requests of the second engine can be told from those of the first
    // part.
    const qsizetype before = standIn.server.requests().size();
    {
        TOllamaAIEngine engine;
        QVERIFY(engine.Init());
        QTRY_VERIFY_WITH_TIMEOUT(standIn.server.requests().size() >= before + 2, 10000); // Init's and the queued one
    }
    standIn.server.releaseHanging();
    // Gives a late result the time and the event loop to arrive, so that the empty list below
    // means it was dropped.
    QTest::qWait(100);
    QVERIFY(OllamaModels().empty());
}

void TestOllamaEngine::hangingGenerateEnds_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled") << true;
    QTest::newRow("read time-out") << false;
}

// Two ways out of a generate request that gets no reply: CancelExecTask() from another thread, or
// the read limit, shortened to 300 ms. The error text tells which one ended it.
void TestOllamaEngine::hangingGenerateEnds()
{
    QFETCH(bool, cancel);
    Fixture f;
    QVERIFY(f.standIn.ok());
    f.standIn.server.route("POST", "/api/generate", OllamaStandIn::hanging());
    if (!cancel)
        f.engine.SetReadTimeoutMs(300);
    auto call = std::async(std::launch::async, [&f] {
        QString out;
        return f.engine.GenerateText(u"Hi"_qs, {}, out);
    });
    if (cancel) {
        // Cancelling makes sense only once the request is under way. The fixture's model read is
        // in the same record, so the path is compared and not the count.
        const auto generating = [&f] {
            const auto requests = f.standIn.server.requests();
            return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/api/generate"; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(generating(), 10000);
        QVERIFY(f.engine.CancelExecTask());
    }
    const bool ended = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Lets go of the held request before the checks, so that an early return does not block on the
    // future.
    f.standIn.server.releaseHanging();
    QVERIFY(ended);
    QVERIFY(!call.get());
    QCOMPARE(f.engine.GetLastEngineError(), cancel ? u"The request was cancelled"_qs : u"Read timed out"_qs);
}

// Runs with a QCoreApplication and no GUI. The moc file is included by hand because the Q_OBJECT
// class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestOllamaEngine)
#include "TestOllamaEngine.moc"
