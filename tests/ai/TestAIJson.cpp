// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIJson.h"

#include "ai/AIEngine.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace qv;

// Tests both directions: finding values by path in a service's answer, and writing a request with
// a fixed member order and ASCII-only escapes.
class TestAIJson : public QObject
{
    Q_OBJECT

private slots:
    void lookups_data();
    void lookups();
    void lookupFailsAtEngineBoundary();
    void memberOrder();
    void escaping_data();
    void escaping();
    void numbers();
};

void TestAIJson::lookups_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // "!" : raises; else the string, or the compact JSON of the result

    // One small answer with a string, a number, an array and a null, so that the rows can ask for
    // the right type and for a wrong one.
    const QByteArray chat = R"({"id":"c1","n":5,"choices":[{"message":{"content":"Hi"}}],"error":null})";
    QTest::newRow("string") << chat << u"string"_qs << u"id"_qs << u"c1"_qs;
    // A dot leads to a member and [0] to an array element: from "choices" to its first element,
    // then "message", then "content".
    QTest::newRow("nested path") << chat << u"string"_qs << u"choices[0].message.content"_qs << u"Hi"_qs;
    QTest::newRow("array") << chat << u"array"_qs << u"choices"_qs << u"[{\"message\":{\"content\":\"Hi\"}}]"_qs;
    QTest::newRow("object") << chat << u"object"_qs << u"choices[0].message"_qs << u"{\"content\":\"Hi\"}"_qs;
    // Missing members, wrong types and no value at all raise.
    QTest::newRow("missing") << chat << u"string"_qs << u"text"_qs << u"!"_qs;
    // The array has a single element, so index 1 is the first one outside it.
    QTest::newRow("index past end") << chat << u"object"_qs << u"choices[1]"_qs << u"!"_qs;
    QTest::newRow("number as string") << chat << u"string"_qs << u"n"_qs << u"!"_qs;
    QTest::newRow("null as object") << chat << u"object"_qs << u"error"_qs << u"!"_qs;
    QTest::newRow("string as array") << chat << u"array"_qs << u"id"_qs << u"!"_qs;
    // A member name directly after an array raises; the lookup does not pick the first element by
    // itself.
    QTest::newRow("member of array") << chat << u"string"_qs << u"choices.message"_qs << u"!"_qs;
    QTest::newRow("no value") << QByteArray() << u"string"_qs << u"id"_qs << u"!"_qs;
    QTest::newRow("not JSON") << QByteArray("<html>") << u"object"_qs << u"error"_qs << u"!"_qs;
}

void TestAIJson::lookups()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Input that is empty or cannot be parsed gives a document without an object. The lookup then
    // starts from a null value and must raise instead of returning something empty.
    const QJsonValue root = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
    QString got;
    try {
        if (kind == u"string")
            got = JsonStringAt(root, path);
        else if (kind == u"array")
            got = QString::fromUtf8(QJsonDocument(JsonArrayAt(root, path)).toJson(QJsonDocument::Compact));
        else
            got = QString::fromUtf8(QJsonDocument(JsonObjectAt(root, path)).toJson(QJsonDocument::Compact));
    } catch (const EJSONException&) {
        // Only EJSONException counts as the expected failure; another exception type would escape
        // and fail the test.
        got = u"!"_qs;
    }
    QCOMPARE(got, expected);
}

void TestAIJson::lookupFailsAtEngineBoundary()
{
    QString lastError;
    const QJsonValue answer = QJsonDocument::fromJson(R"({"data":[]})").object();
    // The lookup raises inside the guarded call. The guard turns this into a false result and puts
    // the message into lastError, so no exception reaches the engine's caller.
    const bool ok = GuardEngineCall([&] { return !JsonStringAt(answer, u"error.message"_qs).isEmpty(); }, lastError);
    QVERIFY(!ok);
    // The message must name the path that was looked for, so that a user's report shows which
    // member the answer lacked.
    QVERIFY2(lastError.contains(u"error.message"_qs), qPrintable(lastError));
}

void TestAIJson::memberOrder()
{
    // Members stand in the order they were added, not sorted; nested values keep theirs.
    OrderedJson message = OrderedJson::object();
    // add() returns the object itself, which allows the chained calls here and below.
    message.add(u"role"_qs, u"user"_qs).add(u"content"_qs, u"Hi"_qs);
    OrderedJson body;
    body.add(u"model"_qs, u"gpt-5.2"_qs)
        .add(u"top_p"_qs, 1.0)
        .add(u"frequency_penalty"_qs, 0)
        .add(u"user"_qs, u"Lexiburst"_qs)
        .add(u"messages"_qs, OrderedJson::array().append(message))
        .add(u"stop"_qs, OrderedJson::array())
        .add(u"empty"_qs, OrderedJson::object())
        .add(u"flag"_qs, true)
        .add(u"none"_qs, nullptr);
    // Compared as bytes, because parsing the text first would lose the order. The double 1.0 is
    // written as 1, and empty arrays and objects stay in the output.
    QCOMPARE(body.toJson(), QByteArray(R"({"model":"gpt-5.2","top_p":1,"frequency_penalty":0,"user":"Lexiburst",)"
                                       R"("messages":[{"role":"user","content":"Hi"}],"stop":[],"empty":{},)"
                                       R"("flag":true,"none":null})"));
    QVERIFY(body.contains(u"user"_qs));
    // Names are compared as a whole: "n" is absent although "none" is there.
    QVERIFY(!body.contains(u"n"_qs));
    QCOMPARE(body.size(), 9);
    // What the writer produces is JSON that reads back.
    QVERIFY(QJsonDocument::fromJson(body.toJson()).isObject());
}

void TestAIJson::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("plain") << u"a b/c~"_qs << QByteArray(R"("a b/c~")");
    QTest::newRow("quote and backslash") << u"\"\\"_qs << QByteArray(R"("\"\\")");
    QTest::newRow("umlaut") << u"ä"_qs << QByteArray(R"("\u00e4")");
    QTest::newRow("control characters") << QString::fromUtf16(u"\n\r\t\x01\x1f") << QByteArray(R"("\u000a\u000d\u0009\u0001\u001f")");
    QTest::newRow("127 stays, 128 escaped") << QString::fromUtf16(u"\x7f\x80") << QByteArray("\"\x7f\\u0080\"");
    QTest::newRow("BMP high") << u"€\uFFFD"_qs << QByteArray(R"("\u20ac\ufffd")");
    // A character beyond 16 bits is escaped as its two UTF-16 halves. For U+1F600, the offset
    // 0xF600 splits into 0x3D and 0x200, giving d83d and de00.
    QTest::newRow("surrogate pair") << u"😀"_qs << QByteArray(R"("\ud83d\ude00")");
}

void TestAIJson::escaping()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, json);
    QCOMPARE(JsonQuote(text), json);
    // Names are escaped alike; the text reads back unchanged.
    OrderedJson o;
    // The same text serves as name and value, so both must come out in the same escaped form.
    o.add(text, text);
    QCOMPARE(o.toJson(), '{' + json + ':' + json + '}');
    QCOMPARE(QJsonDocument::fromJson(o.toJson()).object().value(text).toString(), text);
}

void TestAIJson::numbers()
{
    OrderedJson a = OrderedJson::array();
    // The chain mixes number types on purpose. The float 0.4f must appear as 0.4, without the
    // extra digits a plain conversion to double would bring in.
    a.append(1.0)
        .append(0.9)
        .append(0.4f)
        .append(-0.56)
        .append(1e21)
        .append(std::int64_t(1) << 40)
        .append(-7)
        .append(qint64(-1) << 40)
        .append(std::size_t(3))
        .append(std::numeric_limits<double>::quiet_NaN())
        .append(std::numeric_limits<double>::infinity());
    // 1 shifted left by 40 is 1099511627776, which shows that 64-bit values are not cut to 32
    // bits. JSON has no NaN or infinity, so both become null.
    QCOMPARE(a.toJson(), QByteArray("[1,0.9,0.4,-0.56,1e+21,1099511627776,-7,-1099511627776,3,null,null]"));
}

QTEST_APPLESS_MAIN(TestAIJson)
#include "TestAIJson.moc"
