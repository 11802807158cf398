// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/net/HttpTransport.h"
#include "tests/support/FakeHttpServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

using namespace qv::net;
using qv::test::FakeHttpRequest;
using qv::test::FakeHttpResponse;
using qv::test::FakeHttpServer;

// Drives executeBlocking and executeAsync over real loopback sockets and checks the kind, status,
// body and error text that come back. Most tests script a FakeHttpServer with routes, send one
// request built by get(), then compare the HttpResult and sometimes what the server recorded.
// StuckListener supplies the case a server cannot: a connection that is never completed. The
// shutdown case cannot run inside the test process, so main doubles as a helper program which the
// last test starts as a child. The two enums are declared as metatypes because data tables carry
// them as columns.
Q_DECLARE_METATYPE(HttpResult::Kind)
Q_DECLARE_METATYPE(ProxyChoice::Mode)

namespace {

// Leaves all but the address at its defaults; tests that need another method, a body, callbacks,
// limits or a proxy change the returned request before they send it.
HttpRequest get(const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

/// A loopback port whose listen queue is full, so new connections stay in the handshake.
class StuckListener
{
public:
    // Binds with port 0 so that the kernel picks a free port, then reads the choice back into the
    // same address, which the fillers connect to. Nothing here ever calls accept, so connections
    // that enter the queue stay there for the life of the object.
    StuckListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // On failure the port stays 0, which is how a caller can tell that the listener is
        // unusable; the destructor still closes the socket.
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 0) != 0)
            return;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // A backlog of 0 can still admit a connection, so several fillers are used to take up the
        // room. They are non-blocking because connect would otherwise wait here as soon as the
        // queue is full. Their results are ignored: a filler that stays pending serves as well as
        // one that got in.
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(filler);
        }
        // Gives the kernel time to finish the fillers' handshakes, so that the queue is full
        // before a test connects.
        QTest::qWait(50);
    }
    ~StuckListener()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    [[nodiscard]] quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    // Kept open until destruction, since closing the fillers early would no longer hold the queue
    // full.
    std::vector<int> m_fillers;
};

constexpr const char* kRequestAsTheApplicationGoes = "--request-as-the-application-goes";

/// The test program started again with kRequestAsTheApplicationGoes and a moment: one request on the global
/// pool to a port that never completes a connection, begun while the application runs ("running") or only
/// once it has begun to go away ("going"). Prints the kind of the result ("cancelled" for Kind::Cancelled)
/// after the application is gone, whose last wait is for that pool task.
int requestAsTheApplicationGoes(int argc, char** argv)
{
    // The three objects declared here live outside the block that holds the application, because
    // the pool task still uses the atomics, and its connection the listener, while the application
    // is being destroyed.
    const bool late = qstrcmp(argv[2], "going") == 0;
    std::atomic<int> kind{-1};
    std::atomic_bool begun{false};
    std::optional<StuckListener> listener;
    {
        QCoreApplication app(argc, argv);
        // Built only after the application exists, since its constructor waits with QTest::qWait.
        listener.emplace();
        const QUrl url(u"http://127.0.0.1:%1/"_qs.arg(listener->port()));
        // The address is captured by copy because it is a local of this block and is destroyed
        // before the application, whose destructor is what waits for this task. The names captured
        // by reference are declared outside the block and outlive that wait.
        QThreadPool::globalInstance()->start([&, url] {
            // For "going" the task idles until the application's destructor has started, so the
            // request begins in the middle of the shutdown. For "running" the loop is skipped at
            // once.
            while (late && !QCoreApplication::closingDown())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            begun = true;
            kind = int(executeBlocking(get(url)).kind);
        });
        // Only "running" waits for the task to start. For "going" this wait would never end,
        // because the task starts its request only after this block is left.
        while (!late && !begun)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Lets a running request get as far as its connection attempt before the closing brace
        // destroys the application.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Any other kind is printed as its number, so a failing comparison in the parent test shows
    // what came back; -1 would mean that no result was stored.
    std::printf("%s\n", kind == int(HttpResult::Kind::Cancelled) ? "cancelled" : std::to_string(kind).c_str());
    return 0;
}

} // namespace

class TestHttpTransport : public QObject
{
    Q_OBJECT

private slots:
    void answersKeepStatusAndBody_data();
    void answersKeepStatusAndBody();
    void refusedPortIsATransportError();
    void cancelEndsAHangingRequest();
    void timeouts_data();
    void timeouts();
    void proxyReceivesCredentials_data();
    void proxyReceivesCredentials();
    void streamsChunksInOrder();
    void callbackAbortsTheTransfer();
    void redirectIsFollowed();
    void bodiesReachTheServer();
    void abruptCloseIsATransportError();
    void onlyHttpAndHttpsAreSent_data();
    void onlyHttpAndHttpsAreSent();
    void selfSignedCertificateIsRefused();
    void asyncResultArrivesOnTheMainThread();
    void requestsEndWhenTheApplicationGoes_data();
    void requestsEndWhenTheApplicationGoes();
};

// The 201 row shows that success is not tied to 200 alone, and the 4xx and 5xx rows that both
// classes share the HttpStatus kind.
void TestHttpTransport::answersKeepStatusAndBody_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<HttpResult::Kind>("kind");
    QTest::newRow("200") << 200 << HttpResult::Kind::Ok;
    QTest::newRow("201") << 201 << HttpResult::Kind::Ok;
    QTest::newRow("401 below 500") << 401 << HttpResult::Kind::HttpStatus;
    QTest::newRow("404 below 500") << 404 << HttpResult::Kind::HttpStatus;
    QTest::newRow("500") << 500 << HttpResult::Kind::HttpStatus;
    QTest::newRow("503") << 503 << HttpResult::Kind::HttpStatus;
}

// An error status must still deliver the body and headers, and the error text is empty exactly
// when the kind is Ok. The header is sent as X-Probe and looked up as x-probe, so the lookup has
// to ignore case. The route is registered as /a without the query, which the server records apart
// as q=1.
void TestHttpTransport::answersKeepStatusAndBody()
{
    QFETCH(int, status);
    QFETCH(HttpResult::Kind, kind);
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpResponse response = FakeHttpResponse::text(status, R"({"error":"x"})", "application/json");
    response.headers.append({QByteArray("X-Probe"), QByteArray("yes")});
    server.route("GET", "/a", response);

    const HttpResult result = executeBlocking(get(server.url(u"/a?q=1"_qs)));
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.status, status);
    QCOMPARE(result.body, QByteArray(R"({"error":"x"})"));
    QCOMPARE(result.header("x-probe"), QByteArray("yes"));
    QCOMPARE(result.errorText.isEmpty(), kind == HttpResult::Kind::Ok);
    QCOMPARE(server.requests().value(0).query, QByteArray("q=1"));
}

// Listening on port 0 and closing again yields a port number that was free a moment ago, so the
// connection is refused. No answer was received, hence status 0.
void TestHttpTransport::refusedPortIsATransportError()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    const HttpResult result = executeBlocking(get(QUrl(u"http://127.0.0.1:"_qs + QString::number(port) + u"/"_qs)));
    QCOMPARE(result.kind, HttpResult::Kind::Transport);
    QCOMPARE(result.status, 0);
    QVERIFY(!result.errorText.isEmpty());
}

// The request blocks this thread, so a second thread has to cancel it, after 200 ms in which it
// can reach the hanging route.
void TestHttpTransport::cancelEndsAHangingRequest()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpResponse hang = FakeHttpResponse::text(200, "late");
    hang.hang = true;
    server.route("GET", "/hang", hang);

    CancelToken token;
    std::thread canceller([&token] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        token.cancel();
    });
    QElapsedTimer clock;
    clock.start();
    const HttpResult result = executeBlocking(get(server.url(u"/hang"_qs)), &token);
    // Read before the join, so that the figure covers the request alone. The join and the release
    // come before the first check because a failing QCOMPARE returns from the function, and
    // destroying a thread that is still joinable ends the program.
    const qint64 elapsed = clock.elapsed();
    canceller.join();
    server.releaseHanging();

    QCOMPARE(result.kind, HttpResult::Kind::Cancelled);
    // The hang only ends when released; returning soon after the cancel is what matters.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

void TestHttpTransport::timeouts_data()
{
    QTest::addColumn<bool>("stuckConnect");
    QTest::addColumn<QString>("text");
    QTest::newRow("read") << false << u"Read timed out"_qs;
    QTest::newRow("connect") << true << u"Connection timed out"_qs;
}

// Both limits are set to the same 300 ms, so the duration cannot tell which one fired; only the
// error text does. The read row connects and then gets no answer, while the connect row never gets
// past the handshake.
void TestHttpTransport::timeouts()
{
    QFETCH(bool, stuckConnect);
    QFETCH(QString, text);
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpResponse hang;
    hang.hang = true;
    server.route("GET", "/hang", hang);
    StuckListener stuck;
    QVERIFY(stuck.port() != 0);

    HttpRequest request = get(stuckConnect ? QUrl(u"http://127.0.0.1:"_qs + QString::number(stuck.port()) + u"/"_qs)
                                           : server.url(u"/hang"_qs));
    request.connectTimeoutMs = 300;
    request.readTimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    const HttpResult result = executeBlocking(request);
    server.releaseHanging();
    QCOMPARE(result.kind, HttpResult::Kind::Timeout);
    QCOMPARE(result.errorText, text);
    // The bound is 50 ms below the limit to allow for coarse timers, and still fails if the
    // request gives up at once.
    QVERIFY(clock.elapsed() >= 250);
}

void TestHttpTransport::proxyReceivesCredentials_data()
{
    QTest::addColumn<ProxyChoice::Mode>("mode");
    QTest::addColumn<int>("expectedRequests");
    QTest::newRow("basic up front") << ProxyChoice::Mode::BasicUpFront << 1;
    QTest::newRow("answer the challenge") << ProxyChoice::Mode::AnswerChallenge << 2;
}

// The .invalid name does not resolve, so an answer can come only through the proxy. The password
// itself contains a colon: in Basic credentials the user name ends at the first colon, and the
// rest must arrive unchanged.
void TestHttpTransport::proxyReceivesCredentials()
{
    QFETCH(ProxyChoice::Mode, mode);
    QFETCH(int, expectedRequests);
    const QByteArray expected = "Basic " + QByteArray("ann:s3cr:t").toBase64();
    FakeHttpServer proxy;
    QVERIFY(proxy.listen());
    proxy.route("GET", "/page", [expected](const FakeHttpRequest& request) {
        if (request.header("Proxy-Authorization") == expected)
            return FakeHttpResponse::text(200, "via proxy");
        FakeHttpResponse challenge = FakeHttpResponse::text(407, "who?");
        challenge.headers.append({QByteArray("Proxy-Authenticate"), QByteArray(R"(Basic realm="qv")")});
        return challenge;
    });

    HttpRequest request = get(QUrl(u"http://origin.invalid/page"_qs));
    request.proxy = {mode, u"127.0.0.1"_qs, proxy.port(), u"ann"_qs, u"s3cr:t"_qs};
    const HttpResult result = executeBlocking(request);
    QCOMPARE(result.kind, HttpResult::Kind::Ok);
    QCOMPARE(result.body, QByteArray("via proxy"));

    // With the credentials sent up front there is one request, so first and last are the same
    // entry. With AnswerChallenge the first request carries none, gets the 407, and the second
    // repeats it with the header. The target is the full address rather than a path, as a proxy
    // needs it.
    const QList<FakeHttpRequest> seen = proxy.requests();
    QCOMPARE(seen.size(), expectedRequests);
    QCOMPARE(seen.first().target, QByteArray("http://origin.invalid/page"));
    QCOMPARE(seen.first().header("Proxy-Authorization").isEmpty(), mode == ProxyChoice::Mode::AnswerChallenge);
    QCOMPARE(seen.last().header("Proxy-Authorization"), expected);
    QCOMPARE(seen.last().header("Pragma"), QByteArray("no-cache"));
}

// With keepBody off the answer reaches only onData, so the body of the result must stay empty. The
// header callback returns true only if the status is 200 and no piece has arrived yet, which ties
// the order of the callbacks to the outcome.
void TestHttpTransport::streamsChunksInOrder()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpResponse stream;
    stream.chunks = {"{\"n\":1}\n", "{\"n\":2}\n", "{\"n\":3}\n"};
    stream.chunkDelayMs = 40;
    server.route("POST", "/pull", stream);

    HttpRequest request = get(server.url(u"/pull"_qs));
    request.method = "POST";
    request.body = "{}";
    request.keepBody = false;
    QList<QByteArray> pieces;
    int headerCalls = 0;
    request.onHeaders = [&](int status, const HttpHeaders&) {
        ++headerCalls;
        return status == 200 && pieces.isEmpty();
    };
    request.onData = [&](const QByteArray& chunk) {
        pieces.append(chunk);
        return true;
    };
    const HttpResult result = executeBlocking(request);
    QCOMPARE(result.kind, HttpResult::Kind::Ok);
    QCOMPARE(headerCalls, 1);
    QVERIFY(result.body.isEmpty());
    // Two pieces are enough because neighbouring chunks may be merged on the way; the joined text
    // then checks that nothing was lost or reordered.
    QVERIFY2(pieces.size() >= 2, "the chunks should arrive one after another");
    QCOMPARE(pieces.join(), QByteArray("{\"n\":1}\n{\"n\":2}\n{\"n\":3}\n"));
}

void TestHttpTransport::callbackAbortsTheTransfer()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpResponse slow;
    for (int i = 0; i < 50; ++i)
        slow.chunks.append(QByteArray(100, 'x'));
    slow.chunkDelayMs = 100;
    server.route("GET", "/slow", slow);

    HttpRequest request = get(server.url(u"/slow"_qs));
    int calls = 0;
    // Returns true for the first piece and false for the second, so a final count of 2 also shows
    // that no further piece was delivered after the refusal. Such an abort is reported as
    // Cancelled, like one made through a token.
    request.onData = [&](const QByteArray&) { return ++calls < 2; };
    QElapsedTimer clock;
    clock.start();
    const HttpResult result = executeBlocking(request);
    QCOMPARE(result.kind, HttpResult::Kind::Cancelled);
    QCOMPARE(calls, 2);
    QVERIFY(clock.elapsed() < 4000); // the whole answer would take five seconds
}

// Location holds only a path, so it has to be resolved against the first address; finalUrl then
// names the page that answered, not the one asked for.
void TestHttpTransport::redirectIsFollowed()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpResponse moved = FakeHttpResponse::text(302, "");
    moved.headers.append({QByteArray("Location"), QByteArray("/final")});
    server.route("GET", "/start", moved);
    server.route("GET", "/final", FakeHttpResponse::text(200, "arrived"));

    const HttpResult result = executeBlocking(get(server.url(u"/start"_qs)));
    QCOMPARE(result.kind, HttpResult::Kind::Ok);
    QCOMPARE(result.body, QByteArray("arrived"));
    QCOMPARE(result.finalUrl.path(), u"/final"_qs);
}

// Sends a DELETE with a raw body and a POST made of parts, both to one route registered for "*",
// then compares what the server parsed.
void TestHttpTransport::bodiesReachTheServer()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("*", "/api", FakeHttpResponse::text(200, "{}"));

    HttpRequest remove = get(server.url(u"/api"_qs));
    remove.method = "DELETE";
    remove.body = R"({"name":"m"})";
    remove.contentType = "application/json";
    remove.headers.append({QByteArray("User-Agent"), QByteArray("QvTest")});
    QCOMPARE(executeBlocking(remove).kind, HttpResult::Kind::Ok);

    HttpRequest upload = get(server.url(u"/api"_qs));
    upload.method = "POST";
    // The length 6 is given explicitly because the data contains a zero byte, at which a plain C
    // string would end. The quotes in the file name would break the quoted header value, so they
    // are expected as %22 on the server's side.
    upload.parts = {{"prompt", {}, {}, "a cat"}, {"image", u"shot \"1\".png"_qs, "image/png", QByteArray("\x89PNG\0\1", 6)}};
    QCOMPARE(executeBlocking(upload).kind, HttpResult::Kind::Ok);

    const QList<FakeHttpRequest> seen = server.requests();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].method, QByteArray("DELETE"));
    QCOMPARE(seen[0].body, QByteArray(R"({"name":"m"})"));
    QCOMPARE(seen[0].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(seen[0].header("User-Agent"), QByteArray("QvTest"));
    QCOMPARE(seen[1].method, QByteArray("POST"));
    QCOMPARE(seen[1].parts.size(), 2);
    QCOMPARE(seen[1].parts[0].name, QByteArray("prompt"));
    QCOMPARE(seen[1].parts[0].data, QByteArray("a cat"));
    QCOMPARE(seen[1].parts[1].fileName, QByteArray("shot %221%22.png"));
    QCOMPARE(seen[1].parts[1].contentType, QByteArray("image/png"));
    QCOMPARE(seen[1].parts[1].data, QByteArray("\x89PNG\0\1", 6));
}

void TestHttpTransport::abruptCloseIsATransportError()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpResponse drop;
    drop.closeAbruptly = true;
    server.route("GET", "/drop", drop);
    const HttpResult result = executeBlocking(get(server.url(u"/drop"_qs)));
    QCOMPARE(result.kind, HttpResult::Kind::Transport);
    QVERIFY(!result.errorText.isEmpty());
}

// The last two rows show that the scheme is not the only condition: an http address without a host
// and an empty address are turned down with the same kind.
void TestHttpTransport::onlyHttpAndHttpsAreSent_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << u"file:///etc/hostname"_qs;
    QTest::newRow("ftp") << u"ftp://127.0.0.1/x"_qs;
    QTest::newRow("data") << u"data:text/plain,hi"_qs;
    QTest::newRow("no host") << u"http:///x"_qs;
    QTest::newRow("empty") << QString();
}

void TestHttpTransport::onlyHttpAndHttpsAreSent()
{
    QFETCH(QString, url);
    const HttpResult result = executeBlocking(get(QUrl(url)));
    QCOMPARE(result.kind, HttpResult::Kind::Unsupported);
    QVERIFY(result.body.isEmpty());
    QVERIFY(!result.errorText.isEmpty());
}

// Skips when the machine has no TLS backend or no certificate could be made, as there is nothing
// to test then.
void TestHttpTransport::selfSignedCertificateIsRefused()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    const std::optional<qv::test::SelfSignedCertificate> selfSigned = qv::test::makeSelfSignedCertificate();
    if (!selfSigned)
        QSKIP("the openssl command is not available");
    QVERIFY(!selfSigned->certificate.isNull() && !selfSigned->key.isNull());

    FakeHttpServer server;
    QVERIFY(server.listenTls(selfSigned->certificate, selfSigned->key));
    server.route("GET", "/", FakeHttpResponse::text(200, "secret"));
    const HttpResult result = executeBlocking(get(server.url(u"/"_qs)));
    QCOMPARE(result.kind, HttpResult::Kind::Tls);
    QVERIFY(result.body.isEmpty());
    // The refusal has to come during the handshake, before the request itself is sent, so the
    // server must not have recorded one.
    QVERIFY(server.requests().isEmpty());
}

// The callback is delivered through the event loop, which QTRY_COMPARE keeps running while it
// waits; a plain comparison here would come too early.
void TestHttpTransport::asyncResultArrivesOnTheMainThread()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", "/models", FakeHttpResponse::text(200, "[]"));

    QObject context;
    QList<QByteArray> bodies;
    bool onMainThread = false;
    executeAsync(get(server.url(u"/models"_qs)), &context, [&](const HttpResult& result) {
        bodies.append(result.body);
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    QTRY_COMPARE(bodies, QList<QByteArray>{"[]"});
    QVERIFY(onMainThread);

    bool called = false;
    {
        // The context dies right after the call, while the request is still to be served. The
        // server must see it as the second request, yet the callback must not run. The flag is
        // declared outside the block so that a late callback would still have a valid target.
        QObject gone;
        executeAsync(get(server.url(u"/models"_qs)), &gone, [&](const HttpResult&) { called = true; });
    }
    QTRY_COMPARE(server.requests().size(), 2);
    // The server records the request before the client has the answer, so this leaves time for a
    // wrongly delivered callback to show itself.
    QTest::qWait(100);
    QVERIFY(!called);
}

void TestHttpTransport::requestsEndWhenTheApplicationGoes_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("on its way as the application goes") << u"running"_qs;
    QTest::newRow("begun once the application is going") << u"going"_qs;
}

/// A request that could never end keeps the program from ending: each one gives up as the application goes,
/// whether it was on its way or only then began.
void TestHttpTransport::requestsEndWhenTheApplicationGoes()
{
    QFETCH(QString, moment);
    QProcess program;
    // Passes the child's error output on to the test log and keeps its standard output apart,
    // since that must hold nothing but the printed kind.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kRequestAsTheApplicationGoes), moment});
    QVERIFY(program.waitForStarted(10000));
    // A program that hangs never ends; one that ends does so within a second or two.
    const bool ended = program.waitForFinished(60000);
    // A hung child is killed and waited for before the check below, because a failing check leaves
    // the function at once.
    if (!ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    QVERIFY2(ended, "the program hung at its end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput().trimmed(), QByteArray("cancelled"));
}

int main(int argc, char** argv)
{
    // Tested before any application object is made, because the helper creates and destroys its
    // own. The count is 3 for the program name, the switch and the moment, so the helper can read
    // argv[2] without a further check.
    if (argc == 3 && qstrcmp(argv[1], kRequestAsTheApplicationGoes) == 0)
        return requestAsTheApplicationGoes(argc, argv);
    QCoreApplication app(argc, argv);
    TestHttpTransport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestHttpTransport.moc"
