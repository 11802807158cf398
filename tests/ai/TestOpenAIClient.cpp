// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/OpenAI.h"
#include "model/net/Internet.h"
#include "tests/support/AIStandIns.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <future>

using namespace qv;
using qv::test::FakeHttpResponse;
using qv::test::FakeHttpServer;
using qv::test::kOpenAITestKey;
using qv::test::OpenAIStandIn;

Q_DECLARE_METATYPE(TOAIRequests)

namespace {

/// Sends one request of `type` with small bodies; the raised text, if any.
QString send(TOpenAI& client, TOAIRequests type)
{
    try {
        // The model list has its own call and needs no body, so it leaves before a request type is
        // set.
        if (type == TOAIRequests::orEngines) {
            client.GetEngines();
            return {};
        }
        // The chat, completion and image bodies are filled whatever the type is, so a data row
        // only has to name the type and Execute() picks what it needs.
        client.SetRequestType(type);
        client.Chat().SetUserMessage(u"Hi"_qs);
        client.Completions().SetPrompt(u"Hi"_qs);
        client.ImgGen().SetUserMessage(u"a cat"_qs);
        client.ImgGen().SetImage(u"QUJD"_qs);
        client.Execute();
    } catch (const EOpenAIError& e) {
        // Only EOpenAIError becomes text. Another exception passes through to the caller.
        return QString::fromUtf8(e.what());
    }
    // Empty means only that nothing was raised. An answer such as 401 also ends here, so callers
    // must look at IsError() and StatusCode() as well.
    return {};
}

} // namespace

class TestOpenAIClient : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a proxy or
    // short time-out set by one test cannot reach the next.
    void init()
    {
        SetInternetSettings({});
        SetAITimeouts({});
    }
    void requestsGoToTheirAddressWithTheirHeaders_data();
    void requestsGoToTheirAddressWithTheirHeaders();
    void readers_data();
    void readers();
    void errorTextOfAnAnswer_data();
    void errorTextOfAnAnswer();
    void noAnswerRaisesWithStatusZero();
    void proxyOfTheSettingsAtEveryRequest();
    void selfSignedServerNeverSeesTheKey();
    void keyIsNotSentInTheClearToAnotherHost();
    void cancelAbortsOnlyTheRunningRequest();
};

void TestOpenAIClient::requestsGoToTheirAddressWithTheirHeaders_data()
{
    QTest::addColumn<TOAIRequests>("type");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("contentType");
    // The empty content type marks the row whose request must have no body.
    QTest::newRow("models") << TOAIRequests::orEngines << QByteArray("GET") << QByteArray("/v1/models") << QByteArray();
    QTest::newRow("chat") << TOAIRequests::orChat << QByteArray("POST") << QByteArray("/v1/chat/completions")
                          << QByteArray("application/json");
    QTest::newRow("completion") << TOAIRequests::orCompletions << QByteArray("POST") << QByteArray("/v1/completions")
                                << QByteArray("application/json");
    QTest::newRow("edit") << TOAIRequests::orEdits << QByteArray("POST") << QByteArray("/v1/edits")
                          << QByteArray("application/json");
    QTest::newRow("image generation") << TOAIRequests::orImgGen << QByteArray("POST")
                                      << QByteArray("/v1/images/generations") << QByteArray("application/json");
    // Only the media type is given, because a multipart header goes on with a boundary parameter.
    QTest::newRow("image edit") << TOAIRequests::orImgEdit << QByteArray("POST") << QByteArray("/v1/images/edits")
                                << QByteArray("multipart/form-data");
}

void TestOpenAIClient::requestsGoToTheirAddressWithTheirHeaders()
{
    QFETCH(TOAIRequests, type);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, contentType);
    OpenAIStandIn standIn;
    QVERIFY(standIn.ok());
    TOpenAI client(kOpenAITestKey);
    QCOMPARE(send(client, type), QString());
    QCOMPARE(client.StatusCode(), 200);
    QVERIFY(!client.IsError());

    const auto requests = standIn.server.requests();
    // Exactly one request also rules out a silent retry.
    QCOMPARE(requests.size(), 1);
    const auto& r = requests.first();
    QCOMPARE(r.method, method);
    QCOMPARE(r.path, path);
    QCOMPARE(r.header("Authorization"), "Bearer " + kOpenAITestKey.toLatin1());
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    QCOMPARE(r.header("Accept-Charset"), QByteArray("UTF-8"));
    QCOMPARE(r.header("User-Agent"), QByteArray("DrovaneOpenAIClient"));
    // A prefix check lets the multipart boundary pass. For the models row the prefix is empty and
    // matches anything, so the body check below does the work there.
    QVERIFY2(r.header("Content-Type").startsWith(contentType), r.header("Content-Type").constData());
    if (contentType.isEmpty())
        QVERIFY(r.body.isEmpty());
}

void TestOpenAIClient::readers_data()
{
    QTest::addColumn<TOAIRequests>("type");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result");
    QTest::newRow("chat: two choices concatenated")
        << TOAIRequests::orChat << QByteArray("/v1/chat/completions")
        << QByteArray(R"({"choices":[{"message":{"content":"Hel"}},{"message":{"content":"lo"}}]})") << u"Hello"_qs;
    // The second choice has no content, so reading stops there: the result is "A", and the valid
    // "B" after it is not picked up.
    QTest::newRow("chat: a malformed choice ends the walk")
        << TOAIRequests::orChat << QByteArray("/v1/chat/completions")
        << QByteArray(R"({"choices":[{"message":{"content":"A"}},{"message":{}},{"message":{"content":"B"}}]})")
        << u"A"_qs;
    // The carriage return goes after the line feed. "a\nb" becomes "a\n\rb" and "\n" becomes
    // "\n\r", and the two are joined without a separator.
    QTest::newRow("completion: line feeds get a carriage return")
        << TOAIRequests::orCompletions << QByteArray("/v1/completions")
        << QByteArray(R"({"choices":[{"text":"a\nb"},{"text":"\n"}]})") << u"a\n\rb\n\r"_qs;
    // The pieces are joined with nothing between them, so "QU" and "JD" give "QUJD".
    QTest::newRow("image: b64 joined") << TOAIRequests::orImgGen << QByteArray("/v1/images/generations")
                                       << QByteArray(R"({"data":[{"b64_json":"QU"},{"b64_json":"JD"}]})") << u"QUJD"_qs;
    // The CR stands between the addresses only; none follows the last one.
    QTest::newRow("image edit: urls joined by CR")
        << TOAIRequests::orImgEdit << QByteArray("/v1/images/edits")
        << QByteArray(R"({"data":[{"url":"http://a/1"},{"url":"http://a/2"}]})") << u"http://a/1\rhttp://a/2"_qs;
    // An unreadable body with status 200 raises nothing and simply gives an empty result.
    QTest::newRow("not JSON") << TOAIRequests::orChat << QByteArray("/v1/chat/completions") << QByteArray("<html>")
                              << QString();
}

void TestOpenAIClient::readers()
{
    QFETCH(TOAIRequests, type);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    OpenAIStandIn standIn;
    QVERIFY(standIn.ok());
    standIn.server.route("POST", path, OpenAIStandIn::json(200, body));
    TOpenAI client(kOpenAITestKey);
    QCOMPARE(send(client, type), QString());
    // The addresses of an image edit have a reader of their own; the other types go through
    // GetResult().
    const QString read = type == TOAIRequests::orImgEdit ? client.GetEditImageChoicesResult() : client.GetResult();
    QCOMPARE(read, result);
}

void TestOpenAIClient::errorTextOfAnAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("401 with a JSON error")
        << 401 << QByteArray(R"({"error":{"message":"Incorrect API key provided","code":"invalid_api_key"}})")
        << u"Incorrect API key provided"_qs;
    // Plain text is taken as it came, with its final line feed, whereas a JSON message is trimmed.
    QTest::newRow("400 plain text") << 400 << QByteArray("bad request\n") << u"bad request\n"_qs;
    // The markers go first and the blanks after them: " <ctrl99>Bad<ctrl99> " becomes " Bad " and
    // then "Bad".
    QTest::newRow("<ctrl99> removed and trimmed")
        << 400 << QByteArray(R"({"error":{"message":" <ctrl99>Bad<ctrl99> "}})") << u"Bad"_qs;
    // Nothing is left of the message once the marker is removed, so the whole body is shown
    // instead, marker included.
    QTest::newRow("an empty message gives the body")
        << 404 << QByteArray(R"({"error":{"message":"<ctrl99>"}})") << u"{\"error\":{\"message\":\"<ctrl99>\"}}"_qs;
    QTest::newRow("429") << 429 << QByteArray(R"({"error":{"message":"You exceeded your current quota"}})")
                         << u"You exceeded your current quota"_qs;
    // The service repeats the key in its answer. It must be masked before the text can reach a log
    // or a dialog.
    QTest::newRow("an echoed key is masked")
        << 401 << QByteArray(R"({"error":{"message":"Incorrect API key provided: )") + kOpenAITestKey.toLatin1() + "\"}}"
        << u"Incorrect API key provided: ***"_qs;
}

void TestOpenAIClient::errorTextOfAnAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    OpenAIStandIn standIn;
    QVERIFY(standIn.ok());
    standIn.server.route("POST", "/v1/chat/completions", OpenAIStandIn::json(status, body));
    TOpenAI client(kOpenAITestKey);
    QCOMPARE(send(client, TOAIRequests::orChat), QString()); // below 500: no raise
    QVERIFY(client.IsError());
    QCOMPARE(client.StatusCode(), status);
    QCOMPARE(client.ErrorMessage(), message);
    QCOMPARE(client.GetResult(), QString());

    // A later success clears the text.
    standIn.server.route("POST", "/v1/chat/completions", OpenAIStandIn::json(200, R"({"choices":[]})"));
    // The same client is used again on purpose: a new one would have no old error text to clear.
    QCOMPARE(send(client, TOAIRequests::orChat), QString());
    QVERIFY(!client.IsError());
    QCOMPARE(client.ErrorMessage(), QString());
}

void TestOpenAIClient::noAnswerRaisesWithStatusZero()
{
    // The client exists before either address is set up, so the test relies on the address being
    // looked up for each request and not at construction.
    TOpenAI client(kOpenAITestKey);
    {
        OpenAIStandIn standIn;
        QVERIFY(standIn.ok());
        standIn.server.route("POST", "/v1/chat/completions", OpenAIStandIn::json(500, "{}"));
        // From 500 on the helper gets a raised text, while the status stays readable on the
        // client.
        QVERIFY(!send(client, TOAIRequests::orChat).isEmpty());
        QCOMPARE(client.StatusCode(), 500);
        QVERIFY(client.IsError());
    }
    // The stand-in is gone: its port refuses.
    QTcpServer probe;
    // Listening without a port number lets the system choose a free one. Closing the probe then
    // leaves a port that refuses connections.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    const qv::test::ScopedAIServiceBase base(u"OpenAI"_qs, u"http://127.0.0.1:%1"_qs.arg(closed));
    const QString text = send(client, TOAIRequests::orChat);
    QVERIFY(!text.isEmpty());
    // Zero also shows that the 500 of the request before was not left standing.
    QCOMPARE(client.StatusCode(), 0);
    QCOMPARE(client.ErrorMessage(), text);
    QVERIFY(!text.contains(kOpenAITestKey));
}

void TestOpenAIClient::proxyOfTheSettingsAtEveryRequest()
{
    OpenAIStandIn standIn;
    QVERIFY(standIn.ok());
    FakeHttpServer proxy;
    QVERIFY(proxy.listen());
    const QByteArray credentials = "Basic " + QByteArray("user:pw").toBase64();
    // Answers 200 only when the right credentials come along and otherwise sends a 407 challenge.
    // The client may therefore need two requests for one call, which is why the checks below look
    // at the last one.
    proxy.route("GET", "/v1/models", [credentials](const qv::test::FakeHttpRequest& request) {
        if (request.header("Proxy-Authorization") == credentials)
            return OpenAIStandIn::json(200, R"({"data":[]})");
        FakeHttpResponse challenge = FakeHttpResponse::text(407, "");
        challenge.headers.append({QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"p\"")});
        return challenge;
    });
    TInternetSettings settings;
    settings.Mode = TProxyMode::Manual;
    settings.Host = u"127.0.0.1"_qs;
    settings.Port = proxy.port();
    settings.User = u"user"_qs;
    settings.Password = u"pw"_qs;
    SetInternetSettings(settings);

    TOpenAI client(kOpenAITestKey);
    QCOMPARE(send(client, TOAIRequests::orEngines), QString());
    QCOMPARE(client.StatusCode(), 200);
    const auto proxied = proxy.requests();
    QVERIFY(!proxied.isEmpty());
    QCOMPARE(proxied.last().target, standIn.server.url(u"/v1/models"_qs).toString().toLatin1()); // absolute form
    QVERIFY(standIn.server.requests().isEmpty());

    settings.Host.clear(); // cleared: direct again
    SetInternetSettings(settings);
    // Mode is still Manual here; the empty host alone turns the proxy off. The client is the same
    // one, so the settings must be read anew for each request.
    QCOMPARE(send(client, TOAIRequests::orEngines), QString());
    QCOMPARE(standIn.server.requests().size(), 1);
    QCOMPARE(proxy.requests().size(), proxied.size());
}

void TestOpenAIClient::selfSignedServerNeverSeesTheKey()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    // The result is empty when no certificate could be made, and the test is then skipped instead
    // of failing.
    const std::optional<qv::test::SelfSignedCertificate> selfSigned = qv::test::makeSelfSignedCertificate();
    if (!selfSigned)
        QSKIP("the openssl command is not available");
    FakeHttpServer server;
    QVERIFY(server.listenTls(selfSigned->certificate, selfSigned->key));
    // A good answer is ready, so a failure can only come from the rejected certificate and not
    // from a missing route.
    server.route("GET", "/v1/models", OpenAIStandIn::json(200, R"({"data":[]})"));
    const qv::test::ScopedAIServiceBase base(u"OpenAI"_qs, server.url({}).toString());

    TOpenAI client(kOpenAITestKey);
    QVERIFY(!send(client, TOAIRequests::orEngines).isEmpty());
    QCOMPARE(client.StatusCode(), 0);
    // No request was recorded: the connection broke off in the handshake, before the Authorization
    // header could be sent.
    QVERIFY(server.requests().isEmpty());
}

void TestOpenAIClient::keyIsNotSentInTheClearToAnotherHost()
{
    // The address lies in a block reserved for documentation, so no real host should answer there.
    const qv::test::ScopedAIServiceBase base(u"OpenAI"_qs, u"http://192.0.2.1"_qs);
    TAITimeouts quick;
    quick.ConnectTimeout = 200; // a connection attempt would fail differently, and late
    SetAITimeouts(quick);
    TInternetSettings settings;
    TOpenAI client(kOpenAITestKey);
    const QString text = send(client, TOAIRequests::orChat);
    QCOMPARE(text, u"The API key is not sent over the unencrypted connection to 192.0.2.1; use an https address."_qs);
    QCOMPARE(client.StatusCode(), 0);

    // Over plain http to this machine through a proxy elsewhere: refused as well.
    OpenAIStandIn standIn;
    // The service is now on this machine and only the proxy is remote, yet over plain http the
    // proxy would still read the key.
    QVERIFY(standIn.ok());
    settings.Mode = TProxyMode::Manual;
    settings.Host = u"192.0.2.1"_qs;
    SetInternetSettings(settings);
    QVERIFY(send(client, TOAIRequests::orChat).startsWith(u"The API key is not sent"_qs));
    QVERIFY(standIn.server.requests().isEmpty());
}

void TestOpenAIClient::cancelAbortsOnlyTheRunningRequest()
{
    OpenAIStandIn standIn;
    QVERIFY(standIn.ok());
    FakeHttpResponse hanging = OpenAIStandIn::json(200, R"({"data":[]})");
    // The answer is held back, so the request is still running when the cancel arrives.
    hanging.hang = true;
    standIn.server.route("GET", "/v1/models", hanging);
    TOpenAI client(kOpenAITestKey);

    client.CancelRunning(); // nothing in flight: the next request is not affected
    // The call blocks until it is answered, so it runs on a second thread while this one cancels.
    auto running = std::async(std::launch::async, [&client] { return send(client, TOAIRequests::orEngines); });
    // Waits until the server has the request. A cancel sent earlier would find nothing in flight
    // and have no effect.
    QTRY_COMPARE(standIn.server.requests().size(), 1);
    client.CancelRunning();
    // The time limit makes a cancel that does not work show up as a failed comparison before get()
    // is called, which would wait without limit.
    QCOMPARE(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    QCOMPARE(running.get(), u"The request was cancelled"_qs);

    standIn.server.route("GET", "/v1/models", OpenAIStandIn::json(200, R"({"data":[]})"));
    // The cancel must end with the request it hit: the same client succeeds at once on the next
    // call.
    QCOMPARE(send(client, TOAIRequests::orEngines), QString());
    QCOMPARE(client.StatusCode(), 200);
    standIn.server.releaseHanging();
}

QTEST_GUILESS_MAIN(TestOpenAIClient)
#include "TestOpenAIClient.moc"
