// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/OpenAIBuilders.h"
#include "tests/support/FakeHttpServer.h"

#include <QTest>

#include <functional>

using namespace qv;

using ChatSetup = std::function<void(TChatCompletions&)>;
using CompletionSetup = std::function<void(TCompletions&)>;
using ImageSetup = std::function<void(TImageGenerator&)>;
// The rows store setup functions, one type for each builder, and QVariant needs them as metatypes.
// A test makes a fresh builder, applies the row's setup and compares the created bytes.
Q_DECLARE_METATYPE(ChatSetup)
Q_DECLARE_METATYPE(CompletionSetup)
Q_DECLARE_METATYPE(ImageSetup)

class TestOpenAIBuilders : public QObject
{
    Q_OBJECT

private slots:
    // A slot named X_data feeds the slot X, so the two names must be changed together.
    void chatBody_data();
    void chatBody();
    void completionBody_data();
    void completionBody();
    void twoDecimals_data();
    void twoDecimals();
    void editAndImageBodies();
    void imageEditFormAsTheServerReadsIt_data();
    void imageEditFormAsTheServerReadsIt();
};

// Bodies are compared byte for byte, which fixes the member order as well as the values. Unset
// members either show a default, such as top_p 1, or are missing, such as max_tokens.
void TestOpenAIBuilders::chatBody_data()
{
    QTest::addColumn<ChatSetup>("setup");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("new builder, gpt-5.2") << ChatSetup([](TChatCompletions& c) {
        c.SetEngine(u"gpt-5.2"_qs);
        c.SetUserMessage(u"Hi"_qs);
    }) << QByteArray(R"({"model":"gpt-5.2","top_p":1,"frequency_penalty":0,"messages":[{"role":"user","content":"Hi"}]})");
    // For o3 both top_p and the penalty are left out, although the penalty was set explicitly.
    QTest::newRow("model o: no sampling members") << ChatSetup([](TChatCompletions& c) {
        c.SetEngine(u"o3"_qs);
        c.SetFrequencyPenalty(0.5f);
        c.SetUserMessage(u"Hi"_qs);
    }) << QByteArray(R"({"model":"o3","messages":[{"role":"user","content":"Hi"}]})");
    // Digits past the second are cut, not rounded: 0.567 gives 0.56.
    QTest::newRow("penalties cut to hundredths, both signs") << ChatSetup([](TChatCompletions& c) {
        c.SetEngine(u"gpt-4o"_qs);
        c.SetTopP(0.4f);
        c.SetFrequencyPenalty(0.567f);
        c.SetUserMessage(u"a"_qs);
    }) << QByteArray(R"({"model":"gpt-4o","top_p":0.4,"frequency_penalty":0.56,"messages":[{"role":"user","content":"a"}]})");
    // The cut goes toward zero, so -0.567 gives -0.56 and not -0.57. Without a message the array
    // is still written, empty.
    QTest::newRow("negative penalty") << ChatSetup([](TChatCompletions& c) {
        c.SetEngine(u"gpt-4o"_qs);
        c.SetFrequencyPenalty(-0.567f);
    }) << QByteArray(R"({"model":"gpt-4o","top_p":1,"frequency_penalty":-0.56,"messages":[]})");
    // (200 - 124) / 100 = 0.76, but the nearest float lies slightly below it, so a bare cut after
    // widening to double would give 0.75.
    QTest::newRow("0.76 stays 0.76") << ChatSetup([](TChatCompletions& c) {
        c.SetEngine(u"gpt-4o"_qs);
        c.SetFrequencyPenalty(float((200 - 2 * 62) / 100.0));
    }) << QByteArray(R"({"model":"gpt-4o","top_p":1,"frequency_penalty":0.76,"messages":[]})");
    // The order of calls matters: SetImageData adds to the user message already there, turning its
    // content from a string into an array of text and picture.
    QTest::newRow("image after text: one user message, text then picture") << ChatSetup([](TChatCompletions& c) {
        c.SetEngine(u"gpt-5.2"_qs);
        c.SetMaxTokens(200);
        c.SetUserMessage(u"What?"_qs);
        c.SetImageData(u"QUJD"_qs);
        c.SetImageDetailHigh(false);
        c.SetUser(u"Lexiburst"_qs);
    }) << QByteArray(R"({"model":"gpt-5.2","max_tokens":200,"top_p":1,"frequency_penalty":0,"user":"Lexiburst",)"
                     R"("messages":[{"role":"user","content":[{"type":"text","text":"What?"},)"
                     R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,QUJD","detail":"low"}}]}]})");
    // The reverse order: SetUserMessage replaces the message, and the picture goes with it.
    QTest::newRow("text after image drops the picture") << ChatSetup([](TChatCompletions& c) {
        c.SetEngine(u"gpt-5.2"_qs);
        c.SetImageData(u"QUJD"_qs);
        c.SetUserMessage(u"What?"_qs);
    }) << QByteArray(R"({"model":"gpt-5.2","top_p":1,"frequency_penalty":0,"messages":[{"role":"user","content":"What?"}]})");
    // Zero is treated differently by member: max_tokens 0 is left out while logprobs 0 is written.
    // An empty stop string is kept, and the added parameter is written as a JSON string.
    QTest::newRow("max tokens 0 left out; stop, user parameters, n, logprobs") << ChatSetup([](TChatCompletions& c) {
        c.SetEngine(u"gpt-4"_qs);
        c.SetMaxTokens(0);
        c.AddStringParameter(u"seed"_qs, u"1"_qs);
        c.AddStringParameter(u"seed"_qs, u"2"_qs); // first value stays
        c.SetStop({u";"_qs, QString()});
        c.AddMessage(u"Be brief"_qs, u"system"_qs, u"text"_qs);
        c.AddMessage(u"Hi"_qs, u"user"_qs, u"text"_qs);
        c.SetNumberOfCompletions(2);
        c.SetLogProbabilities(0);
    }) << QByteArray(R"({"model":"gpt-4","top_p":1,"frequency_penalty":0,"seed":"1","stop":[";",""],)"
                     R"("messages":[{"role":"system","content":"Be brief"},{"role":"user","content":"Hi"}],"n":2,"logprobs":0})");
    QTest::newRow("non-ASCII escaped, a non-BMP character as a surrogate pair") << ChatSetup([](TChatCompletions& c) {
        c.SetEngine(u"gpt-5"_qs);
        c.SetUserMessage(u"\u00e4\n\U0001F600"_qs);
    }) << QByteArray(R"({"model":"gpt-5","top_p":1,"frequency_penalty":0,"messages":[{"role":"user","content":"\u00e4\u000a\ud83d\ude00"}]})");
}

void TestOpenAIBuilders::chatBody()
{
    QFETCH(ChatSetup, setup);
    QFETCH(QByteArray, body);
    TChatCompletions chat;
    setup(chat);
    QCOMPARE(chat.CreateChat(), body);
}

void TestOpenAIBuilders::completionBody_data()
{
    QTest::addColumn<CompletionSetup>("setup");
    QTest::addColumn<QByteArray>("body");
    // Unlike in the chat body, a limit of 0 is written here. The row also shows the defaults for
    // temperature and both penalties.
    QTest::newRow("max tokens 0 is written") << CompletionSetup([](TCompletions& c) {
        c.SetEngine(u"davinci-002"_qs);
        c.SetPrompt(u"Say \u00e4"_qs);
        c.SetMaxTokens(0);
    }) << QByteArray(R"({"model":"davinci-002","prompt":"Say \u00e4","temperature":0.5,"max_tokens":0,"top_p":1,)"
                     R"("frequency_penalty":0,"presence_penalty":0})");
    // 69 * 4 / 100 - 2 = 0.76, again a value that a careless cut would lower to 0.75. An unset
    // prompt is written as an empty string and an unset limit as 16.
    QTest::newRow("0.76 from Accuracy 69, user, stop") << CompletionSetup([](TCompletions& c) {
        c.SetEngine(u"x"_qs);
        c.SetSamplingTemperature(0.567f);
        c.SetPresencePenalty(float(69 * 4 / 100.0 - 2));
        c.SetFrequencyPenalty(-0.567f);
        c.SetUser(u"Lexiburst"_qs);
        c.SetStop({u"END"_qs});
    }) << QByteArray(R"({"model":"x","prompt":"","temperature":0.56,"max_tokens":16,"top_p":1,)"
                     R"("frequency_penalty":-0.56,"presence_penalty":0.76,"user":"Lexiburst","stop":["END"]})");
}

void TestOpenAIBuilders::completionBody()
{
    QFETCH(CompletionSetup, setup);
    QFETCH(QByteArray, body);
    TCompletions c;
    setup(c);
    QCOMPARE(c.CreateCompletion(), body);
}

// Covers both signs, values whose float lies just under the wanted hundredth, such as 0.29, and
// one that is cut to nothing.
void TestOpenAIBuilders::twoDecimals_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.567") << 0.567f << 0.56;
    QTest::newRow("-0.567") << -0.567f << -0.56;
    QTest::newRow("0.29") << 0.29f << 0.29;
    QTest::newRow("Variation 62") << float((200 - 2 * 62) / 100.0) << 0.76;
    QTest::newRow("Accuracy 69") << float(69 * 4 / 100.0 - 2) << 0.76;
    QTest::newRow("-0.001 is 0") << -0.001f << 0.0;
    QTest::newRow("2") << 2.0f << 2.0;
}

void TestOpenAIBuilders::twoDecimals()
{
    QFETCH(float, value);
    QFETCH(double, expected);
    QCOMPARE(TwoDecimals(value), expected);
    // Zero and negative zero compare equal, so the sign needs its own check: -0.001 must become
    // plain 0 and not reach the JSON as -0.
    QVERIFY(!std::signbit(TwoDecimals(value)) || expected < 0);
}

// Reuses one builder for several bodies, which shows that creating a body leaves the settings in
// place and later setters change just their own part.
void TestOpenAIBuilders::editAndImageBodies()
{
    TEdits edit;
    edit.SetEngine(u"text-davinci-edit-001"_qs);
    edit.SetInstruction(u"Fix"_qs);
    // No input and no count have been set, so both members are missing; after the setters below
    // they appear at their fixed places.
    QCOMPARE(edit.CreateEdit(), QByteArray(R"({"model":"text-davinci-edit-001","instruction":"Fix","temperature":0.5,"top_p":1})"));
    edit.SetInput(u"teh"_qs);
    edit.SetNumberOfCompletions(3);
    QCOMPARE(edit.CreateEdit(),
             QByteArray(R"({"model":"text-davinci-edit-001","input":"teh","instruction":"Fix","temperature":0.5,"top_p":1,"n":3})"));

    TImageGenerator gen;
    gen.SetEngine(u"dall-e-3"_qs);
    gen.SetUserMessage(u"a cat"_qs);
    gen.SetSize({1792, 1792});
    gen.SetUser(u"Lexiburst"_qs);
    // Quality and style come from defaults here, and the count is written as 1 without having been
    // set.
    QCOMPARE(gen.CreateImageGen(), QByteArray(R"({"model":"dall-e-3","response_format":"b64_json","prompt":"a cat",)"
                                              R"("quality":"hd","style":"natural","size":"1792x1792","n":1,"user":"Lexiburst"})"));
    // Turning high detail off removes the quality member instead of writing a lower value; an
    // empty style or user is left out as well.
    gen.SetImageDetailHigh(false);
    gen.SetStyle({});
    gen.SetUser({});
    QCOMPARE(gen.CreateImageGen(), QByteArray(R"({"model":"dall-e-3","response_format":"b64_json","prompt":"a cat",)"
                                              R"("size":"1792x1792","n":1})"));
}

void TestOpenAIBuilders::imageEditFormAsTheServerReadsIt_data()
{
    QTest::addColumn<QByteArray>("mask");
    QTest::newRow("without a mask") << QByteArray();
    // The length is passed because the data holds a zero byte, where a plain C string would end.
    QTest::newRow("with a mask") << QByteArray("MASK\x00\xff", 6);
}

// Sends the form through the real HTTP client and compares the parts as the server parsed them, so
// the encoding on the wire is covered too.
void TestOpenAIBuilders::imageEditFormAsTheServerReadsIt()
{
    QFETCH(QByteArray, mask);
    // Holds line breaks and a zero byte, which a form writer that treats parts as text would
    // damage.
    const QByteArray picture("\x89PNG\r\n\x1a\n\x00\x01", 10);
    TImageGenerator gen;
    gen.SetEngine(u"dall-e-2"_qs); // never sent
    gen.SetUserMessage(u"Make it r\u00e9d"_qs);
    gen.SetSize({512, 256});
    gen.SetNumberOfImages(2);
    // The builder takes base64 text, but the part must carry the decoded bytes, as the comparison
    // with picture shows.
    gen.SetImage(QString::fromLatin1(picture.toBase64()));
    // An empty mask encodes to an empty string, which must produce no mask part.
    gen.SetMask(QString::fromLatin1(mask.toBase64()));

    test::FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("POST", "/edits", test::FakeHttpResponse::text(200, "{}"));
    net::HttpRequest request;
    request.method = "POST";
    request.url = server.url(u"/edits"_qs);
    request.parts = gen.CreateImageEdit();
    QVERIFY(net::executeBlocking(request).ok());
    // value(0) yields an empty record if no request came in, so the name comparison fails instead
    // of an index going out of range.
    const QList<test::FakeMultipartPart> parts = server.requests().value(0).parts;

    QStringList names;
    for (const auto& p : parts)
        names << QString::fromLatin1(p.name + '|' + p.fileName + '|' + p.contentType);
    QStringList expected{u"prompt||"_qs, u"size||"_qs, u"n||"_qs, u"image|input.png|image/png"_qs};
    if (!mask.isEmpty())
        expected << u"mask|mask.png|image/png"_qs;
    // Checks the number and order of the parts before the at() calls below rely on them. Plain
    // fields have neither a file name nor a content type.
    QCOMPARE(names, expected);
    QCOMPARE(parts.at(0).data, u"Make it r\u00e9d"_qs.toUtf8());
    QCOMPARE(parts.at(1).data, QByteArray("512x256"));
    QCOMPARE(parts.at(2).data, QByteArray("2"));
    QCOMPARE(parts.at(3).data, picture);
    if (!mask.isEmpty())
        QCOMPARE(parts.at(4).data, mask);
}

// The HTTP exchange needs an application object but no GUI, hence the guiless main.
QTEST_GUILESS_MAIN(TestOpenAIBuilders)
#include "TestOpenAIBuilders.moc"
