// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/net/Internet.h"
#include "tests/support/FakeHttpServer.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace qv;
using qv::test::FakeHttpResponse;
using qv::test::FakeHttpServer;

// Tests the text-level calls HttpGetText and HttpPostText and the way the stored internet settings
// become a request, mostly against a FakeHttpServer on loopback. The settings are shared by the
// tests, so init puts them back to defaults before each test row. Failures show as an empty text
// or false, with the reason in LastHttpError, which is kept per thread and which init does not
// clear; tests that depend on a fresh message empty it first. The enums are declared as metatypes
// for use in data columns.
Q_DECLARE_METATYPE(net::ProxyChoice::Mode)
Q_DECLARE_METATYPE(qv::TProxyMode)

class TestInternet : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each row as well as each plain test, so a proxy stored by one
    // cannot divert the requests of the next.
    void init() { SetInternetSettings({}); }
    void textIsDecodedByItsMark_data();
    void textIsDecodedByItsMark();
    void fileUrlReadsTheLocalFile();
    void failuresGiveEmptyTextAndAMessage_data();
    void failuresGiveEmptyTextAndAMessage();
    void lastErrorBelongsToItsThread();
    void modeNoneGoesDirectAndKeepsTheStoredProxy();
    void proxyChoice_data();
    void proxyChoice();
    void postResult_data();
    void postResult();
    void postCallbackSeesProgressAndCanAbort();
    void settingsReachTheRequest();
    void settingsProxyAnswersTheChallenge();
};

void TestInternet::textIsDecodedByItsMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = u"Gr\u00FC\u00DFe <b>"_qs;
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
    QTest::newRow("no mark") << text.toUtf8();
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    // Writes each UTF-16 unit byte by byte, so the data does not depend on the byte order of the
    // machine. For U+00FC the little-endian row gets FC 00 and the big-endian row 00 FC.
    for (const QChar c : text) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("utf-16le mark") << le;
    QTest::newRow("utf-16be mark") << be;
}

// The four encodings must give the same string, which also means that the mark itself is not left
// at the start of the text.
void TestInternet::textIsDecodedByItsMark()
{
    QFETCH(QByteArray, bytes);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", "/page", FakeHttpResponse::text(200, bytes, "text/html"));
    QCOMPARE(HttpGetText(server.url(u"/page"_qs).toString()), u"Gr\u00FC\u00DFe <b>"_qs);
}

// The file is named with a real space and addressed with %20, so the path has to be decoded before
// it is opened. Closing the file first makes sure its content has been written out.
void TestInternet::fileUrlReadsTheLocalFile()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"a b.html"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<p>local</p>");
    file.close();
    const QString url = u"file://"_qs + dir.path().replace(u' ', u"%20"_qs) + u"/a%20b.html"_qs;
    QCOMPARE(HttpGetText(url), u"<p>local</p>"_qs);

    // Emptied so that the message checked below can only come from the missing file.
    SetLastHttpError({});
    QCOMPARE(HttpGetText(u"file://"_qs + dir.path() + u"/missing.html"_qs), QString());
    QVERIFY(!LastHttpError().isEmpty());
}

void TestInternet::failuresGiveEmptyTextAndAMessage_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("404") << u"/missing"_qs;
    QTest::newRow("500") << u"/broken"_qs;
    QTest::newRow("refused port") << QString();
}

// The 500 route has a body, but the caller must get an empty text rather than the server's error
// page. Nothing is registered for /missing.
void TestInternet::failuresGiveEmptyTextAndAMessage()
{
    QFETCH(QString, path);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", "/broken", FakeHttpResponse::text(500, "stack trace"));
    QString url = server.url(path).toString();
    if (path.isEmpty()) {
        // The probe is destroyed at the end of this block, which closes its port; the address then
        // points to a port where nothing listens. The empty path in the data row selects this
        // case.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        url = u"http://127.0.0.1:"_qs + QString::number(probe.serverPort()) + u"/"_qs;
    }
    SetLastHttpError({});
    QCOMPARE(HttpGetText(url), QString());
    QVERIFY(!LastHttpError().isEmpty());
}

// The worker fails on an ftp address and reads its own message, while the text set here before
// must survive. The join comes before the check because the worker writes to a local variable by
// reference.
void TestInternet::lastErrorBelongsToItsThread()
{
    SetLastHttpError(u"main"_qs);
    QString other;
    std::thread worker([&other] {
        (void)HttpGetText(u"ftp://127.0.0.1/x"_qs);
        other = LastHttpError();
    });
    worker.join();
    QVERIFY(!other.isEmpty());
    QCOMPARE(LastHttpError(), u"main"_qs);
}

// PrepareInternetSettings returns a copy with host, user and password blanked and the port set to
// 80 when the mode is None.
void TestInternet::modeNoneGoesDirectAndKeepsTheStoredProxy()
{
    TInternetSettings stored;
    stored.Host = u"proxy.example"_qs;
    stored.Port = 3128;
    stored.User = u"u"_qs;
    stored.Password = u"p"_qs;
    stored.Mode = TProxyMode::None;
    SetInternetSettings(stored);
    const TInternetSettings prepared = PrepareInternetSettings();
    QVERIFY(prepared.Host.isEmpty() && prepared.User.isEmpty() && prepared.Password.isEmpty());
    QCOMPARE(prepared.Port, 80);
    // The request's copy is normalised; the stored entries stay for when the proxy is switched on again.
    const TInternetSettings after = InternetSettings();
    QCOMPARE(after.Host, u"proxy.example"_qs);
    QCOMPARE(after.Port, 3128);
    QCOMPARE(after.User, u"u"_qs);
    QCOMPARE(after.Password, u"p"_qs);

    // A request made now goes direct although a host is stored.
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", "/page", FakeHttpResponse::text(200, "direct"));
    // Server and proxy serve the same path with different texts, so the text received tells which
    // way the request went.
    FakeHttpServer proxy;
    QVERIFY(proxy.listen());
    proxy.route("GET", "/page", FakeHttpResponse::text(200, "proxied"));
    stored.Host = u"127.0.0.1"_qs;
    stored.Port = proxy.port();
    SetInternetSettings(stored);
    QCOMPARE(HttpGetText(server.url(u"/page"_qs).toString()), u"direct"_qs);
    QVERIFY(proxy.requests().isEmpty());
    QCOMPARE(RequestForSettings("GET", server.url(u"/page"_qs)).proxy.mode, net::ProxyChoice::Mode::None);

    stored.Mode = TProxyMode::System; // kept as stored, like a manual proxy
    SetInternetSettings(stored);
    QCOMPARE(PrepareInternetSettings().Host, u"127.0.0.1"_qs);
    QCOMPARE(HttpGetText(server.url(u"/page"_qs).toString()), u"proxied"_qs);
}

// An empty host or mode None gives no proxy, whatever else is stored. With a host, user and
// password together lead to AnswerChallenge, while a user without a password, or neither, gives
// BasicUpFront.
void TestInternet::proxyChoice_data()
{
    QTest::addColumn<TProxyMode>("proxyMode");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<net::ProxyChoice::Mode>("mode");
    QTest::newRow("no host") << TProxyMode::Manual << QString() << u"u"_qs << u"p"_qs << net::ProxyChoice::Mode::None;
    QTest::newRow("user and password")
        << TProxyMode::Manual << u"h"_qs << u"u"_qs << u"p"_qs << net::ProxyChoice::Mode::AnswerChallenge;
    QTest::newRow("user only") << TProxyMode::Manual << u"h"_qs << u"u"_qs << QString()
                               << net::ProxyChoice::Mode::BasicUpFront;
    QTest::newRow("neither") << TProxyMode::System << u"h"_qs << QString() << QString()
                             << net::ProxyChoice::Mode::BasicUpFront;
    QTest::newRow("switched off, host stored")
        << TProxyMode::None << u"h"_qs << u"u"_qs << u"p"_qs << net::ProxyChoice::Mode::None;
}

void TestInternet::proxyChoice()
{
    QFETCH(TProxyMode, proxyMode);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(net::ProxyChoice::Mode, mode);
    TInternetSettings settings;
    settings.Mode = proxyMode;
    settings.Host = host;
    settings.Port = 8080;
    settings.User = user;
    settings.Password = password;
    QCOMPARE(ProxyForSettings(settings).mode, mode);
}

// The status column also selects the case: a positive number is what the server answers, 0 stands
// for a closed port and -1 for a file address, which cannot be posted to.
void TestInternet::postResult_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("expected");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("500") << 500 << false;
    QTest::newRow("refused") << 0 << false;
    QTest::newRow("file address") << -1 << false;
}

void TestInternet::postResult()
{
    QFETCH(int, status);
    QFETCH(bool, expected);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("POST", "/key", FakeHttpResponse::text(status, "answer"));
    QString url = server.url(u"/key"_qs).toString();
    if (status == 0) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        url = u"http://127.0.0.1:"_qs + QString::number(probe.serverPort()) + u"/key"_qs;
    } else if (status < 0) {
        url = u"file:///tmp/key"_qs;
    }
    QCOMPARE(HttpPostText(url, u"caf\u00E9"_qs), expected);
    // Only the rows with a real status reach the server. The text has to arrive as UTF-8, where
    // the accented letter takes the two bytes C3 A9.
    if (status > 0)
        QCOMPARE(server.requests().value(0).body, QByteArray("caf\xC3\xA9"));
}

void TestInternet::postCallbackSeesProgressAndCanAbort()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpResponse slow;
    for (int i = 0; i < 20; ++i)
        slow.chunks.append(QByteArray(1024, char('a' + i)));
    slow.chunkDelayMs = 20;
    server.route("POST", "/all", slow);
    server.route("POST", "/abort", slow);

    QList<quint32> messages;
    QByteArray lastResponse;
    // Overwrites the response on each message, so after the call it holds what the sender still
    // had at the final Destroyed message: all 20 chunks of 1024 bytes, 20480 in total.
    const auto record = [&](THTTPWrapper& sender, quint32 msg, int) {
        messages.append(msg);
        lastResponse = sender.Response();
    };
    QVERIFY(HttpPostText(server.url(u"/all"_qs).toString(), u"x"_qs, record));
    QCOMPARE(messages.first(), kHttpMsgHeaders);
    QVERIFY(messages.contains(kHttpMsgProgress));
    QCOMPARE(messages.last(), kHttpMsgDestroyed);
    QCOMPARE(lastResponse.size(), 20 * 1024);

    messages.clear();
    // Aborts from inside a progress message once its value reaches 2. The post must then return
    // false and leave an error text, and Destroyed must still arrive as the last message.
    const auto abortEarly = [&](THTTPWrapper& sender, quint32 msg, int data) {
        messages.append(msg);
        if (msg == kHttpMsgProgress && data >= 2)
            sender.Abort();
    };
    QVERIFY(!HttpPostText(server.url(u"/abort"_qs).toString(), u"x"_qs, abortEarly));
    QVERIFY(!LastHttpError().isEmpty());
    QCOMPARE(messages.last(), kHttpMsgDestroyed);
}

// The user agent is expected as the first header. Reading it with value(0) gives an empty pair if
// the list is empty, so the comparison fails instead of the program.
void TestInternet::settingsReachTheRequest()
{
    TInternetSettings settings;
    settings.UserAgent = u"QvAgent/1"_qs;
    settings.ConnectTimeout = 1234;
    settings.ReadTimeout = 567;
    SetInternetSettings(settings);
    const net::HttpRequest request = RequestForSettings("GET", QUrl(u"http://127.0.0.1/"_qs));
    QCOMPARE(request.connectTimeoutMs, 1234);
    QCOMPARE(request.readTimeoutMs, 567);
    QCOMPARE(request.headers.value(0).second, QByteArray("QvAgent/1"));
    QCOMPARE(request.proxy.mode, net::ProxyChoice::Mode::None);
    // Without a read limit of its own, a request allows the connect time-out's silence, not an endless one.
    settings.ReadTimeout = 0;
    SetInternetSettings(settings);
    QCOMPARE(RequestForSettings("GET", QUrl(u"http://127.0.0.1/"_qs)).readTimeoutMs, 1234);
}

// Stored settings with both user and password must lead to two requests: the first without
// credentials, answered with 407, and the second with them. The .invalid name does not resolve, so
// the page can only come from the proxy.
void TestInternet::settingsProxyAnswersTheChallenge()
{
    FakeHttpServer proxy;
    QVERIFY(proxy.listen());
    const QByteArray expected = "Basic " + QByteArray("user:pw").toBase64();
    proxy.route("GET", "/page", [expected](const qv::test::FakeHttpRequest& request) {
        if (request.header("Proxy-Authorization") == expected)
            return FakeHttpResponse::text(200, "<p>proxied</p>");
        FakeHttpResponse challenge = FakeHttpResponse::text(407, "");
        challenge.headers.append({QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"x\"")});
        return challenge;
    });
    TInternetSettings settings;
    settings.Mode = TProxyMode::Manual;
    settings.Host = u"127.0.0.1"_qs;
    settings.Port = proxy.port();
    settings.User = u"user"_qs;
    settings.Password = u"pw"_qs;
    SetInternetSettings(settings);
    QCOMPARE(HttpGetText(u"http://site.invalid/page"_qs), u"<p>proxied</p>"_qs);
    QCOMPARE(proxy.requests().size(), 2);
    QVERIFY(proxy.requests().first().header("Proxy-Authorization").isEmpty());
}

QTEST_GUILESS_MAIN(TestInternet)
#include "TestInternet.moc"
