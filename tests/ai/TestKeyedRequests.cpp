// SPDX-License-Identifier: GPL-3.0-or-later
// Every engine that sends a key: never over plain http to another machine, and never to another address after
// a redirect (another host or port, or from https to http). Each engine's connection check is its keyed call.
#include "ai/AIHttpClient.h"
#include "ai/AnthropicEngine.h"
#include "ai/OpenAIEngine.h"
#include "ai/OpenRouterEngine.h"
#include "ai/ScreenGraspEngine.h"
#include "model/net/Internet.h"
#include "tests/support/AIStandIns.h"
#include "tests/support/TestAuthority.h"

#include <QSslSocket>
#include <QTest>

#include <functional>

using namespace qv;
using qv::test::FakeHttpRequest;
using qv::test::FakeHttpResponse;
using qv::test::FakeHttpServer;

namespace {

// One case of the tests below. The factory gives each test row an engine of its own, so a key or
// error message left in one engine cannot show up in another row's checks.
struct KeyedEngine {
    QString provider; ///< the row of the address table
    // Set on the engine before its connection check, and afterwards searched for in the error
    // text.
    QString key;
    std::function<std::shared_ptr<TAIEngine>()> make;
};

// The test tables carry only an index into this list, not the row itself. The list is built on the
// first call and is constant after that, so an index means the same engine in the data function
// and in the test.
const std::vector<KeyedEngine>& keyedEngines()
{
    static const std::vector<KeyedEngine> engines{
        {u"OpenAI"_qs, qv::test::kOpenAITestKey, [] { return std::make_shared<TOpenAIEngine>(); }},
        {u"Anthropic (Claude)"_qs, qv::test::kAnthropicTestKey, [] { return std::make_shared<TAnthropicAIEngine>(); }},
        {u"OpenRouter"_qs, qv::test::kOpenRouterTestKey, [] { return std::make_shared<TOpenRouterAIEngine>(); }},
        {u"ScreenGrasp"_qs, qv::test::kScreenGraspTestKey, [] { return std::make_shared<TScreenGraspAIEngine>(); }},
    };
    return engines;
}

/// Answers every request with a redirect to the same path and query on `target`.
void redirectEverything(FakeHttpServer& from, const QUrl& target)
{
    // The handler runs long after this function has returned, so it holds its own copy of
    // `target`.
    from.route("*", "*", [target](const FakeHttpRequest& request) {
        FakeHttpResponse moved = FakeHttpResponse::text(302, "");
        moved.headers.append({"Location", target.resolved(QUrl(QString::fromLatin1(request.target))).toEncoded()});
        return moved;
    });
}

} // namespace

class TestKeyedRequests : public QObject
{
    Q_OBJECT

    std::optional<qv::test::TestAuthority> m_authority;

private slots:
    // Runs once, before the first test. The TLS rows need the authority: if its certificates were
    // not accepted, the handshake would fail and the redirect would never be sent.
    void initTestCase()
    {
        m_authority = qv::test::makeTestAuthority();
        QVERIFY2(m_authority.has_value(), "the openssl command (a test dependency) could not make a test CA");
        qv::test::trustAuthority(m_authority->ca);
    }
    // Runs before each data row, so the short connect timeout set by one test does not carry over
    // to the next.
    void init()
    {
        SetInternetSettings({});
        SetAITimeouts({});
    }

    void plainHttpToAnotherHostIsRefused_data();
    void plainHttpToAnotherHostIsRefused();
    void redirectElsewhereIsNotFollowed_data();
    void redirectElsewhereIsNotFollowed();
};

void TestKeyedRequests::plainHttpToAnotherHostIsRefused_data()
{
    QTest::addColumn<int>("engine");
    for (std::size_t i = 0; i < keyedEngines().size(); ++i)
        QTest::newRow(qPrintable(keyedEngines()[i].provider)) << int(i);
}

void TestKeyedRequests::plainHttpToAnotherHostIsRefused()
{
    QFETCH(int, engine);
    const KeyedEngine& row = keyedEngines()[std::size_t(engine)];
    // Must be a named object: a temporary would be destroyed at the end of this statement, before
    // the engine is made.
    const qv::test::ScopedAIServiceBase base(row.provider, u"http://192.0.2.1"_qs);
    TAITimeouts quick;
    quick.ConnectTimeout = 200; // a connection attempt would fail differently, and late
    SetAITimeouts(quick);
    const std::shared_ptr<TAIEngine> e = row.make();
    e->SetAPIKey(row.key);
    QVERIFY(!e->CheckConnection());
    const QString error = e->GetLastEngineError();
    // CheckConnection returns false for a network failure too, so only the message proves that the
    // engine itself refused to send.
    QVERIFY2(error.contains(u"The API key is not sent over the unencrypted connection to 192.0.2.1"_qs),
             qPrintable(error));
}

void TestKeyedRequests::redirectElsewhereIsNotFollowed_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("fromHttps");
    for (std::size_t i = 0; i < keyedEngines().size(); ++i) {
        // addRow formats like printf and takes a char pointer; the named array keeps the bytes
        // alive for both rows.
        const QByteArray name = keyedEngines()[i].provider.toUtf8();
        QTest::addRow("%s: to another port", name.constData()) << int(i) << false;
        QTest::addRow("%s: from https to http", name.constData()) << int(i) << true;
    }
}

// Two local servers play the parts: `service` is the address the engine is given and redirects
// everything, `elsewhere` is the target and must stay untouched. The target speaks plain http in
// both rows, so the first row changes only the port, while the second also drops the encryption.
void TestKeyedRequests::redirectElsewhereIsNotFollowed()
{
    QFETCH(int, engine);
    QFETCH(bool, fromHttps);
    // Skips the https rows only; the port rows need no TLS.
    if (fromHttps && !QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    const KeyedEngine& row = keyedEngines()[std::size_t(engine)];
    FakeHttpServer elsewhere;
    QVERIFY(elsewhere.listen());
    // The target would answer any request with success, so a followed redirect is not hidden by an
    // error on that side.
    elsewhere.route("*", "*", FakeHttpResponse::text(200, "{}", "application/json"));
    FakeHttpServer service;
    QVERIFY(fromHttps ? service.listenTls(m_authority->server, m_authority->serverKey) : service.listen());
    // Both servers are already listening here, because the redirect and the service base below
    // need their real addresses.
    redirectEverything(service, elsewhere.url(u"/"_qs));
    const qv::test::ScopedAIServiceBase base(row.provider, service.url({}).toString());

    const std::shared_ptr<TAIEngine> e = row.make();
    e->SetAPIKey(row.key);
    QVERIFY(!e->CheckConnection());
    QVERIFY(!service.requests().isEmpty()); // the service was asked and answered with the redirect
    // Means something only together with the check above: without a request to the service, zero
    // requests here would prove nothing.
    QCOMPARE(elsewhere.requests().size(), 0);
    QVERIFY(!e->GetLastEngineError().contains(row.key));
}

QTEST_GUILESS_MAIN(TestKeyedRequests)
#include "TestKeyedRequests.moc"
