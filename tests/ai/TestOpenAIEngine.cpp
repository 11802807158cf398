// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/OpenAIEngine.h"
#include "model/net/Internet.h"
#include "tests/support/AIStandIns.h"

#include <QTcpServer>
#include <QTest>

#include <functional>
#include <future>

using namespace qv;
using qv::test::FakeHttpResponse;
using qv::test::kOpenAITestKey;
using qv::test::OpenAIStandIn;

using EngineCall = std::function<bool(TOpenAIEngine&, QString& out)>;
Q_DECLARE_METATYPE(EngineCall)

namespace {

struct Fixture {
    OpenAIStandIn standIn;
    TOpenAIEngine engine;
    Fixture() { engine.SetAPIKey(kOpenAITestKey); }
    [[nodiscard]] qv::test::FakeHttpRequest last() const
    {
        const auto requests = standIn.server.requests();
        // With no request recorded this gives an empty one, so a comparison fails with a readable
        // message where last() on an empty list would be invalid.
        return requests.isEmpty() ? qv::test::FakeHttpRequest() : requests.last();
    }
    [[nodiscard]] QByteArray lastBody() const { return last().body; }
    [[nodiscard]] QByteArray lastPath() const { return last().path; }
};

// Packs a text call for a data row. The strings are captured by copy because the row runs after
// the data function has returned.
EngineCall text(const QString& s, const QString& params)
{
    return [=](TOpenAIEngine& e, QString& out) { return e.GenerateText(s, params, out); };
}

} // namespace

class TestOpenAIEngine : public QObject
{
    Q_OBJECT

private slots:
    // Also runs before each data row, so the short read time-out of one row does not slow or break
    // another.
    void init()
    {
        SetInternetSettings({});
        SetAITimeouts({});
    }
    void answersGiveResultTextAndCode_data();
    void answersGiveResultTextAndCode();
    void requestBodies_data();
    void requestBodies();
    void emptyPromptSendsNothing_data();
    void emptyPromptSendsNothing();
    void conversation();
    void checkConnection_data();
    void checkConnection();
    void editedPictureIsFetchedAsBase64_data();
    void editedPictureIsFetchedAsBase64();
    void cancelFreesTheEngine();
};

void TestOpenAIEngine::answersGiveResultTextAndCode_data()
{
    QTest::addColumn<QString>("route"); // "status body", "refused", "timeout"
    QTest::addColumn<bool>("result");
    // A single "*" accepts any text that is not empty, for messages whose wording is not fixed
    // here.
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("code");
    const QString key = kOpenAITestKey;
    QTest::newRow("200") << u"200 {\"choices\":[{\"message\":{\"content\":\"Hi\"}}]}"_qs << true << QString() << 200;
    // Success is not tied to 200 alone, and the code is passed on as it came.
    QTest::newRow("201") << u"201 {\"choices\":[{\"message\":{\"content\":\"Hi\"}}]}"_qs << true << QString() << 201;
    // A good status without any text is still a failure, but one with an empty error text: callers
    // cannot rely on the text to notice it.
    QTest::newRow("200 without choices") << u"200 {}"_qs << false << QString() << 200;
    QTest::newRow("401 JSON, key echoed")
        << u"401 {\"error\":{\"message\":\"Incorrect API key provided: "_qs + key + u"\"}}"_qs << false
        << u"Incorrect API key provided: ***"_qs << 401;
    QTest::newRow("400 plain") << u"400 no such thing"_qs << false << u"no such thing"_qs << 400;
    QTest::newRow("<ctrl99>") << u"400 {\"error\":{\"message\":\"<ctrl99>odd \"}}"_qs << false << u"odd"_qs << 400;
    QTest::newRow("429") << u"429 {\"error\":{\"message\":\"quota\"}}"_qs << false << u"quota"_qs << 429;
    // The client raises for a 500. The engine must catch that and return false with the status
    // kept.
    QTest::newRow("500") << u"500 {\"error\":{\"message\":\"down\"}}"_qs << false << u"*"_qs << 500;
    QTest::newRow("refused port") << u"refused"_qs << false << u"*"_qs << 0;
    // No answer arrived, so the code is 0, as with a refused port; only the text tells the two
    // apart.
    QTest::newRow("read time-out") << u"timeout"_qs << false << u"Read timed out"_qs << 0;
}

void TestOpenAIEngine::answersGiveResultTextAndCode()
{
    QFETCH(QString, route);
    QFETCH(bool, result);
    QFETCH(QString, error);
    QFETCH(int, code);
    Fixture f;
    QVERIFY(f.standIn.ok());
    std::unique_ptr<qv::test::ScopedAIServiceBase> elsewhere;
    if (route == u"refused") {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The system picked this free port. Once the probe is closed, nothing listens on it and a
        // connection is refused.
        const quint16 port = probe.serverPort();
        probe.close();
        elsewhere = std::make_unique<qv::test::ScopedAIServiceBase>(u"OpenAI"_qs, u"http://127.0.0.1:%1"_qs.arg(port));
    } else if (route == u"timeout") {
        FakeHttpResponse hanging = OpenAIStandIn::json(200, "{}");
        hanging.hang = true;
        f.standIn.server.route("POST", "/v1/chat/completions", hanging);
        TAITimeouts quick;
        // Kept short so that the row ends quickly, as the held answer would otherwise keep the
        // call waiting.
        quick.ReadTimeout = 300;
        SetAITimeouts(quick);
    } else {
        // Splits at the first blank only: "400 no such thing" gives status 400 and the body "no
        // such thing", with its inner blanks kept.
        f.standIn.server.route("POST", "/v1/chat/completions",
                               OpenAIStandIn::json(route.section(u' ', 0, 0).toInt(), route.section(u' ', 1).toUtf8()));
    }
    // An earlier failure's text must not stay behind.
    f.engine.Client().SetFailure(u"earlier"_qs, 1);
    QString out;
    QCOMPARE(f.engine.GenerateText(u"Hi"_qs, {}, out), result);
    QCOMPARE(f.engine.GetLastEngineErrorCode(), code);
    const QString shown = f.engine.GetLastEngineError();
    // The wildcard still rejects the text planted above, so a stale message does not pass as a new
    // one.
    if (error == u"*")
        QVERIFY2(!shown.isEmpty() && shown != u"earlier", qPrintable(shown));
    else
        QCOMPARE(shown, error);
    QVERIFY(!shown.contains(kOpenAITestKey));
    // The output must be filled exactly when the call reports success.
    QCOMPARE(out.isEmpty(), !result);
    // Matters for the time-out row, whose answer is still being held by the server.
    f.standIn.server.releaseHanging();
}

void TestOpenAIEngine::requestBodies_data()
{
    QTest::addColumn<EngineCall>("call");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    // Options are written as Name=value and separated by a carriage return.
    const QString defaults = u"Length=10\rAccuracy=80\rVariation=80"_qs;
    // None of the three options shows up in the expected body: a length of 10 adds no max_tokens
    // to a chat request for this model.
    QTest::newRow("default options: chat for gpt-5.2, no max_tokens")
        << text(u"Hi"_qs, defaults) << QByteArray("/v1/chat/completions")
        << QByteArray(R"({"model":"gpt-5.2","top_p":1,"frequency_penalty":0,"user":"Lexiburst","messages":[{"role":"user","content":"Hi"}]})");
    // Builds the call and the body expected from it as a pair. The content is pasted in unescaped,
    // so it must not contain quotes or backslashes.
    const auto prompt = [](const QString& instruction, const QString& s, const char* content) {
        QByteArray body = R"({"model":"gpt-5.2","top_p":1,"frequency_penalty":0,"user":"Lexiburst","messages":[{"role":"user","content":")";
        body += content;
        body += "\"}]}";
        return std::make_tuple(text(s, u"Instruction="_qs + instruction), body);
    };
    // The instruction is trimmed and gets a colon only if it has none, so " Sum up " and "Sum up:"
    // both give "Sum up: a b". With an empty text no colon is added, and the instruction alone is
    // sent.
    for (const auto& [name, instruction, s, content] :
         {std::tuple{"instruction without colon", u" Sum up "_qs, u"a b"_qs, "Sum up: a b"},
          std::tuple{"instruction with colon", u"Sum up:"_qs, u"a b"_qs, "Sum up: a b"},
          std::tuple{"instruction with an empty text", u"Sum up"_qs, QString(), "Sum up"}}) {
        const auto [call, body] = prompt(instruction, s, content);
        QTest::newRow(name) << call << QByteArray("/v1/chat/completions") << body;
    }
    // Without a Length option the completion request still carries max_tokens, here 6 for "Hello
    // there". Temperature and presence_penalty are also sent on this path, unlike in the chat
    // bodies.
    QTest::newRow("unknown model: completion, max_tokens from the prompt")
        << text(u"Hello there"_qs, u"Model=davinci-002"_qs) << QByteArray("/v1/completions")
        << QByteArray(R"({"model":"davinci-002","prompt":"Hello there","temperature":0.4,"max_tokens":6,"top_p":1,)"
                      R"("frequency_penalty":0,"presence_penalty":1.2,"user":"Lexiburst"})");
    // The penalty is cut to two decimals, not rounded: -0.567 becomes -0.56. The empty entry in
    // "a;;b" is kept, which gives three stops.
    QTest::newRow("gpt-4o: chat, explicit options and stops")
        << text(u"Hi"_qs, u"Model=gpt-4o\rTop_p=0.4\rFrequency_Penalty=-0.567\rStop=a;;b"_qs)
        << QByteArray("/v1/chat/completions")
        << QByteArray(R"({"model":"gpt-4o","top_p":0.4,"frequency_penalty":-0.56,"user":"Lexiburst","stop":["a","","b"],)"
                      R"("messages":[{"role":"user","content":"Hi"}]})");
    const auto analysis = [](const QString& params) {
        return EngineCall([params](TOpenAIEngine& e, QString& out) {
            return e.GenerateTextFromImage(u"What?"_qs, params, u"QUJD"_qs, out);
        });
    };
    // The model asked for is replaced by gpt-5.2, the length of 10 becomes 200 tokens and Detail=0
    // becomes "low". The instruction is joined as "Look:What?" with no blank after the colon,
    // unlike in a plain text request.
    QTest::newRow("image analysis, Detail 0 and a length")
        << analysis(u"Instruction=Look\rLength=10\rDetail=0\rModel=gpt-4"_qs) << QByteArray("/v1/chat/completions")
        << QByteArray(R"({"model":"gpt-5.2","max_tokens":200,"top_p":1,"frequency_penalty":0,"user":"Lexiburst",)"
                      R"("messages":[{"role":"user","content":[{"type":"text","text":"Look:What?"},)"
                      R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,QUJD","detail":"low"}}]}]})");
    // Without a length, max_tokens is left out altogether, and Detail=1 becomes "high".
    QTest::newRow("image analysis, Detail 1, no length")
        << analysis(u"Detail=1"_qs) << QByteArray("/v1/chat/completions")
        << QByteArray(R"({"model":"gpt-5.2","top_p":1,"frequency_penalty":0,"user":"Lexiburst",)"
                      R"("messages":[{"role":"user","content":[{"type":"text","text":"What?"},)"
                      R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,QUJD","detail":"high"}}]}]})");
    // The blanks around the prompt are there to be trimmed; the bodies below expect "a cat".
    const auto image = [](const QString& params) {
        return EngineCall([params](TOpenAIEngine& e, QString& out) { return e.GenerateImage(u" a cat "_qs, params, out); });
    };
    // A height of 0 takes over the width, giving 1792x1792. Without further options the quality is
    // "hd" and the style "natural".
    QTest::newRow("image of SizeW 1792 and SizeH 0")
        << image(u"SizeW=1792\rSizeH=0"_qs) << QByteArray("/v1/images/generations")
        << QByteArray(R"({"model":"dall-e-3","response_format":"b64_json","prompt":"a cat","quality":"hd","style":"natural",)"
                      R"("size":"1792x1792","n":1,"user":"Lexiburst"})");
    // Size wins over SizeW, so the 9 has no effect and the picture is 512x512. Detail=0 drops the
    // quality key entirely.
    QTest::newRow("image of Size 512, no detail, vivid, dall-e-2")
        << image(u"Size=512\rSizeW=9\rDetail=0\rStyle=vivid\rModel=dall-e-2"_qs) << QByteArray("/v1/images/generations")
        << QByteArray(R"({"model":"dall-e-2","response_format":"b64_json","prompt":"a cat","style":"vivid",)"
                      R"("size":"512x512","n":1,"user":"Lexiburst"})");
    const auto translate = [](const QString& from, const QString& params) {
        return EngineCall([=](TOpenAIEngine& e, QString& out) {
            return e.TranslateText(u"Hallo"_qs, from, u"en"_qs, params, out);
        });
    };
    // Head and tail both end in a comma, so the optional messages for tags and glossary fit
    // between them and the user message follows the tail.
    const QByteArray fixedHead = R"({"model":"gpt-5.2","top_p":1,"frequency_penalty":0,"user":"Lexiburst","messages":[)"
                                 R"({"role":"system","content":"You are a professional translator"},)"
                                 R"({"role":"system","content":"When translating preserve xml tags, if any, at the according positions in the translation and do not translate xml tags and attributes."},)";
    const QByteArray fixedTail = R"({"role":"system","content":"Output the resulting text without any explaination or other aditional information"},)";
    // With no source language the sentence uses "into English" and names no origin. The code "en"
    // is written out as a language name.
    QTest::newRow("translation without a source: the into form")
        << translate({}, {}) << QByteArray("/v1/chat/completions")
        << QByteArray(fixedHead + fixedTail + R"({"role":"user","content":"Translate the following text into English: Hallo"}]})");
    QTest::newRow("translation with tags and glossary")
        << translate(u"DE"_qs, u"IgnoreTags=b\rGlosarryDict=Hallo=Hi;Welt=World"_qs) << QByteArray("/v1/chat/completions")
        << QByteArray(fixedHead + R"({"role":"system","content":"Do not translate text between the following tags: b"},)"
           R"({"role":"system","content":"If a word is present in the following comma separated list, then take the translation value from the list: Hallo=Hi\u000dWelt=World"},)" +
               fixedTail + R"({"role":"user","content":"Translate the following text from German to English: Hallo"}]})");
}

void TestOpenAIEngine::requestBodies()
{
    QFETCH(EngineCall, call);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    Fixture f;
    QVERIFY(f.standIn.ok());
    QString out;
    // On failure the engine's own error text is printed, which says more than a bare false.
    QVERIFY2(call(f.engine, out), qPrintable(f.engine.GetLastEngineError()));
    QVERIFY(!out.isEmpty());
    // One call must make one request; otherwise the last body would not be the whole story.
    QCOMPARE(f.standIn.server.requests().size(), 1);
    QCOMPARE(f.lastPath(), path);
    QCOMPARE(f.lastBody(), body);
}

void TestOpenAIEngine::emptyPromptSendsNothing_data()
{
    QTest::addColumn<EngineCall>("call");
    // Blanks alone count as empty.
    QTest::newRow("text") << text(u"  "_qs, {});
    // Neither the instruction nor the picture makes up for the missing question. This differs from
    // a plain text call, where an instruction alone is sent.
    QTest::newRow("analysis") << EngineCall([](TOpenAIEngine& e, QString& out) {
        return e.GenerateTextFromImage({}, u"Instruction=Look"_qs, u"QUJD"_qs, out);
    });
    QTest::newRow("generation") << EngineCall([](TOpenAIEngine& e, QString& out) { return e.GenerateImage(u" "_qs, {}, out); });
    QTest::newRow("edit") << EngineCall([](TOpenAIEngine& e, QString& out) { return e.EditImage({}, {}, u"QUJD"_qs, out); });
}

void TestOpenAIEngine::emptyPromptSendsNothing()
{
    QFETCH(EngineCall, call);
    Fixture f;
    QVERIFY(f.standIn.ok());
    // Plants an old failure, so the check below shows that the refusal sets both its own text and
    // code 0.
    f.engine.Client().SetFailure(u"earlier"_qs, 500);
    // Starts filled, so the test notices if a refused call leaves old output in place.
    QString out = u"x"_qs;
    QVERIFY(!call(f.engine, out));
    QVERIFY(out.isEmpty());
    QVERIFY(f.standIn.server.requests().isEmpty());
    QCOMPARE(f.engine.GetLastEngineError(), u"The prompt is empty: nothing was sent."_qs);
    QCOMPARE(f.engine.GetLastEngineErrorCode(), 0);
}

void TestOpenAIEngine::conversation()
{
    Fixture f;
    QVERIFY(f.standIn.ok());
    f.engine.StartComplexAction(u"Model=gpt-4o\rDetail=0"_qs);
    f.engine.AddSystemInput(u"Be brief"_qs, {});
    // This empty message and the empty assistant one after it must leave no trace in the body.
    f.engine.AddSystemInput({}, {});
    f.engine.AddInput({}, u"role=assistant"_qs);
    f.engine.AddInput(u"Earlier answer"_qs, u"role=assistant"_qs);
    // Without a role the message is sent as the user's.
    f.engine.AddInput(u"Hi"_qs, {});
    QString out;
    QVERIFY(f.engine.ExecComplexAction(out));
    QCOMPARE(out, u"Hello"_qs);
    // Messages keep the order in which they were added, and the two empty ones are missing.
    QCOMPARE(f.lastBody(), QByteArray(R"({"model":"gpt-4o","top_p":1,"frequency_penalty":0,"user":"Lexiburst","messages":[)"
                                      R"({"role":"system","content":"Be brief"},{"role":"assistant","content":"Earlier answer"},)"
                                      R"({"role":"user","content":"Hi"}]})"));

    // An unknown model falls back to gpt-5.2; a picture message makes one content array.
    f.engine.StartComplexAction(u"Model=llama"_qs);
    // The text of such an input is the picture's base64 data. It is wrapped in a data address, and
    // without a Detail option it is sent as "high".
    f.engine.AddInput(u"QUJD"_qs, u"type=image_url"_qs);
    QVERIFY(f.engine.ExecComplexAction(out));
    // Nothing of the first conversation is left: starting an action drops the earlier messages and
    // the earlier model.
    QCOMPARE(f.lastBody(), QByteArray(R"({"model":"gpt-5.2","top_p":1,"frequency_penalty":0,"user":"Lexiburst","messages":[)"
                                      R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"data:image/jpeg;base64,QUJD","detail":"high"}}]}]})"));
}

void TestOpenAIEngine::checkConnection_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("401") << 401 << false;
}

void TestOpenAIEngine::checkConnection()
{
    QFETCH(int, status);
    QFETCH(bool, ok);
    Fixture f;
    QVERIFY(f.standIn.ok());
    f.standIn.server.route("GET", "/v1/models",
                           OpenAIStandIn::json(status, status == 200 ? R"({"data":[]})" : R"({"error":{"message":"Incorrect API key provided"}})"));
    QCOMPARE(f.engine.CheckConnection(), ok);
    QCOMPARE(f.engine.GetLastEngineErrorCode(), status);
    // A successful check must leave no error text, so callers can show the text without testing
    // the result first.
    QCOMPARE(f.engine.GetLastEngineError(), ok ? QString() : u"Incorrect API key provided"_qs);
    QCOMPARE(f.lastPath(), QByteArray("/v1/models"));
}

void TestOpenAIEngine::editedPictureIsFetchedAsBase64_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("picture"); // empty: the stand-in's PNG
    QTest::addColumn<QString>("error");
    QTest::newRow("a PNG") << 200 << QByteArray() << QString();
    // This row is served with an image content type and status 200, so only a look at the bytes
    // can show that it is no picture.
    QTest::newRow("no picture") << 200 << QByteArray("<html>expired</html>")
                                << u"The service's answer to the image edit is not a picture."_qs;
    // The "*" at the end means that only the part before it is compared.
    QTest::newRow("gone") << 404 << QByteArray("gone") << u"The edited picture could not be fetched: *"_qs;
}

void TestOpenAIEngine::editedPictureIsFetchedAsBase64()
{
    QFETCH(int, status);
    QFETCH(QByteArray, picture);
    QFETCH(QString, error);
    Fixture f;
    QVERIFY(f.standIn.ok());
    if (!picture.isEmpty())
        f.standIn.server.route("GET", "/img/1.png", FakeHttpResponse::text(status, picture, "image/png"));
    QString out;
    const QString orig = QString::fromLatin1(f.standIn.png.toBase64());
    QCOMPARE(f.engine.EditImage(u"Make it red"_qs, u"Detail=1\rSize=256"_qs, orig, out), error.isEmpty());
    const auto requests = f.standIn.server.requests();
    // The edit is answered with an address, and the engine fetches the picture from it in a second
    // request. Both happen in the failing rows too.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QByteArray("/v1/images/edits"));
    // Parts are looked up by position, so their order in the form matters. Size=256 is sent as
    // "256x256".
    QCOMPARE(requests.at(0).parts.value(1).data, QByteArray("256x256"));
    // The engine takes base64 but uploads the decoded bytes.
    QCOMPARE(requests.at(0).parts.value(3).data, f.standIn.png);
    QCOMPARE(requests.at(1).path, QByteArray("/img/1.png"));
    QVERIFY(requests.at(1).header("Authorization").isEmpty()); // the key stays with the service
    if (error.isEmpty()) {
        QCOMPARE(out, orig);
        QCOMPARE(f.engine.GetLastEngineError(), QString());
    } else {
        QVERIFY(out.isEmpty());
        // Drops the "*" and compares the beginning only, as the rest of the text is left open by
        // the row.
        if (error.endsWith(u'*'))
            QVERIFY2(f.engine.GetLastEngineError().startsWith(error.chopped(1)), qPrintable(f.engine.GetLastEngineError()));
        else
            QCOMPARE(f.engine.GetLastEngineError(), error);
        // Data that is not a picture keeps the code 200 of its download, so a failed edit cannot
        // be recognised by the code alone.
        QCOMPARE(f.engine.GetLastEngineErrorCode(), status == 200 ? 200 : status);
    }
}

void TestOpenAIEngine::cancelFreesTheEngine()
{
    Fixture f;
    QVERIFY(f.standIn.ok());
    FakeHttpResponse hanging = OpenAIStandIn::json(200, "{}");
    hanging.hang = true;
    f.standIn.server.route("POST", "/v1/chat/completions", hanging);
    QVERIFY(f.engine.CancelExecTask()); // nothing in flight
    // Generating text blocks, so it runs on its own thread. The fixture is captured by reference
    // and must stay alive until that thread has finished.
    auto running = std::async(std::launch::async, [&f] {
        QString out;
        return f.engine.GenerateText(u"Hi"_qs, {}, out);
    });
    // The request has to be with the server before the cancel, which would otherwise have nothing
    // to stop.
    QTRY_COMPARE(f.standIn.server.requests().size(), 1);
    QVERIFY(f.engine.CancelExecTask());
    // Checks with a time limit that the blocked call returns, so a cancel without effect is
    // reported here and not hidden in an endless get().
    QCOMPARE(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    QVERIFY(!running.get());
    QCOMPARE(f.engine.GetLastEngineError(), u"The request was cancelled"_qs);
    // A cancelled request has no HTTP status, so the code is 0 and the text carries the reason.
    QCOMPARE(f.engine.GetLastEngineErrorCode(), 0);
    f.standIn.server.releaseHanging();
}

QTEST_GUILESS_MAIN(TestOpenAIEngine)
#include "TestOpenAIEngine.moc"
