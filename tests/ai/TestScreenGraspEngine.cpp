// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-grounding engine against the stand-in service.
#include "ai/AIPresets.h"
#include "ai/ScreenGraspEngine.h"
#include "model/net/Internet.h"
#include "platform/Clock.h"
#include "tests/support/AIStandIns.h"

#include <QBuffer>
#include <QTest>
#include <QUrlQuery>

#include <atomic>
#include <future>

using namespace qv;
using qv::test::FakeHttpResponse;
using qv::test::kScreenGraspTestKey;
using qv::test::ScreenGraspStandIn;

namespace {

struct Fixture {
    ScreenGraspStandIn standIn;
    TScreenGraspAIEngine engine;
    Fixture() { engine.SetAPIKey(kScreenGraspTestKey); }
    bool ground(QPoint& pt, bool& found, const QString& params = u"Model=screengrasp2\rAccuracy=80"_qs)
    {
        return engine.ClickPositionForPrompt(u"the OK button"_qs, params, u"UE5H"_qs, pt, found);
    }
};

/// A clock whose every sleep moves time on by a minute and a half, and that keeps what was asked.
class LeapingClock final : public platform::IClock
{
public:
    int64_t monoMs() override { return m_now; }
    QDateTime now() override { return QDateTime::fromMSecsSinceEpoch(m_now); }
    double unixSeconds() override { return double(m_now) / 1000; }
    void sleepMs(int64_t ms) override
    {
        // The requested pause is recorded for the test but does not decide the step. Four sleeps
        // make 360 seconds, enough to pass a five-minute limit without any real waiting.
        asked << ms;
        m_now += 90000;
    }
    QList<int64_t> asked;

private:
    int64_t m_now = 1'000'000;
};


} // namespace

class TestScreenGraspEngine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Tests here shorten the time-outs and set a client id; without this reset, those would
        // carry over into the next data row or test.
        SetInternetSettings({});
        SetAITimeouts({});
        SetAIClientID({});
    }
    void requestBodies_data();
    void requestBodies();
    void answers_data();
    void answers();
    void headers();
    void cancelFromAnotherThreadEndsFalse();
    void credits_data();
    void credits();
    void newUserKey_data();
    void newUserKey();
    void clientIdIsEncodedInTheAddresses();
    void taskApi_data();
    void taskApi();
    void selfSignedServiceIsRefused();
};

void TestScreenGraspEngine::requestBodies_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QByteArray>("tail"); // after "imageBase64" and "taskDescription"
    // A missing Model line and an empty one differ: the first sends the default mechanism, the
    // second sends no mechanism field at all.
    QTest::newRow("no Model line") << u"Accuracy=0"_qs << QByteArray(R"(,"mechanism":"screengrasp2"})");
    QTest::newRow("empty Model") << u"Model=\rAccuracy=0"_qs << QByteArray("}");
    // No Accuracy gives the same body as Accuracy 0 or an unreadable one: the parameters object is
    // left out, not sent empty.
    QTest::newRow("no Accuracy") << u"Model=llabs"_qs << QByteArray(R"(,"mechanism":"llabs"})");
    QTest::newRow("Accuracy 1") << u"Model=llabs\rAccuracy=1"_qs
                                << QByteArray(R"(,"mechanism":"llabs","parameters":{"reasoningEffort":"medium"}})");
    // 50 is the last value that gives medium; 51 in the next row is the first that gives high.
    QTest::newRow("Accuracy 50") << u"Accuracy=50"_qs
                                 << QByteArray(R"(,"mechanism":"screengrasp2","parameters":{"reasoningEffort":"medium"}})");
    QTest::newRow("Accuracy 51") << u"Accuracy=51"_qs
                                 << QByteArray(R"(,"mechanism":"screengrasp2","parameters":{"reasoningEffort":"high"}})");
    // Accuracy 90 alone would give high, but an explicit Effort line takes its place.
    QTest::newRow("Effort wins") << u"Accuracy=90\rEffort=low"_qs
                                 << QByteArray(R"(,"mechanism":"screengrasp2","parameters":{"reasoningEffort":"low"}})");
    QTest::newRow("Accuracy not a number") << u"Accuracy=much"_qs << QByteArray(R"(,"mechanism":"screengrasp2"})");
}

void TestScreenGraspEngine::requestBodies()
{
    QFETCH(QString, params);
    QFETCH(QByteArray, tail);
    Fixture f;
    QVERIFY(f.standIn.ok());
    QPoint pt;
    bool found = false;
    QVERIFY2(f.engine.ClickPositionForPrompt(u"the \u00c4 button"_qs, params, u"UE5H"_qs, pt, found),
             qPrintable(f.engine.GetLastEngineError()));
    QCOMPARE(f.standIn.last().path, QByteArray("/api/getCoordinateFromDescription"));
    QCOMPARE(f.standIn.last().body,
             QByteArray(R"({"imageBase64":"UE5H","taskDescription":"the \u00c4 button")") + tail);
}

void TestScreenGraspEngine::answers_data()
{
    QTest::addColumn<QString>("route"); // "status body", "refused" or "timeout"
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("error"); // "*": some text
    QTest::addColumn<int>("code");
    QTest::newRow("success") << u"200 {\"status\":\"success\",\"x\":120,\"y\":45}"_qs << true << true << QPoint(120, 45)
                             << QString() << 200;
    // Finding nothing is a valid outcome: the call succeeds with found false, and the service's
    // message is still kept as the error text.
    QTest::newRow("no point found") << u"200 {\"status\":\"no_point_found\",\"message\":\"nothing like it\"}"_qs
                                    << true << false << QPoint() << u"nothing like it"_qs << 200;
    QTest::newRow("error") << u"200 {\"status\":\"error\",\"message\":\"bad image\"}"_qs << false << false << QPoint()
                           << u"bad image"_qs << 200;
    QTest::newRow("missing status") << u"200 {\"x\":1,\"y\":2}"_qs << false << false << QPoint() << u"*"_qs << 200;
    QTest::newRow("success without y") << u"200 {\"status\":\"success\",\"x\":1}"_qs << false << false << QPoint()
                                       << u"*"_qs << 200;
    // Text that is not JSON ends as a success without a point or an error, while valid JSON of the
    // wrong shape, in the next row, is a failure.
    QTest::newRow("not JSON") << u"200 <html>hello</html>"_qs << true << false << QPoint() << QString() << 200;
    QTest::newRow("not an object") << u"200 [1,2]"_qs << false << false << QPoint() << u"*"_qs << 200;
    QTest::newRow("401 with a JSON error") << u"401 {\"status\":\"error\",\"message\":\"Invalid API key\"}"_qs << false
                                           << false << QPoint() << u"Invalid API key"_qs << 401;
    QTest::newRow("429 with a JSON error") << u"429 {\"status\":\"error\",\"message\":\"No credits left\"}"_qs << false
                                           << false << QPoint() << u"No credits left"_qs << 429;
    QTest::newRow("401 without a verdict") << u"401 Unauthorized"_qs << false << false << QPoint() << u"*"_qs << 401;
    // The body claims success with a point, but the HTTP status outranks it.
    QTest::newRow("500") << u"500 {\"status\":\"success\",\"x\":1,\"y\":2}"_qs << false << false << QPoint() << u"*"_qs
                         << 500;
    // No HTTP answer arrives, so the error code is 0 here and for the time-out.
    QTest::newRow("refused") << u"refused"_qs << false << false << QPoint() << u"*"_qs << 0;
    QTest::newRow("read time-out") << u"timeout"_qs << false << false << QPoint() << u"Read timed out"_qs << 0;
}

void TestScreenGraspEngine::answers()
{
    QFETCH(QString, route);
    QFETCH(bool, result);
    QFETCH(bool, found);
    QFETCH(QPoint, point);
    QFETCH(QString, error);
    QFETCH(int, code);
    Fixture f;
    QVERIFY(f.standIn.ok());
    // Outlives the branch that fills it, so the redirection still holds when the engine is called
    // further down.
    std::unique_ptr<qv::test::ScopedAIServiceBase> elsewhere;
    if (route == u"refused") {
        elsewhere = std::make_unique<qv::test::ScopedAIServiceBase>(u"ScreenGrasp"_qs,
                                                                    u"http://127.0.0.1:%1"_qs.arg(qv::test::closedLoopbackPort()));
    } else if (route == u"timeout") {
        f.standIn.server.route("POST", "/api/getCoordinateFromDescription", ScreenGraspStandIn::hanging());
        TAITimeouts quick; // the engine takes the AI read time-out of the settings
        quick.ReadTimeout = 300;
        SetAITimeouts(quick);
    } else {
        // Splits at the first space: "401 Unauthorized" gives status 401 and body "Unauthorized".
        // Later spaces stay in the body.
        f.standIn.server.route("POST", "/api/getCoordinateFromDescription",
                               ScreenGraspStandIn::json(route.section(u' ', 0, 0).toInt(),
                                                        route.section(u' ', 1).toUtf8()));
    }
    // Both start with values that no failing row expects, so a pass shows that the engine resets
    // the point to (0, 0) and found to false instead of leaving them untouched.
    QPoint pt(-1, -1);
    bool wasFound = true;
    QCOMPARE(f.ground(pt, wasFound), result);
    QCOMPARE(wasFound, found);
    QCOMPARE(pt, point);
    QCOMPARE(f.engine.GetLastEngineErrorCode(), code);
    const QString shown = f.engine.GetLastEngineError();
    if (error == u"*")
        QVERIFY2(!shown.isEmpty(), qPrintable(shown));
    else
        QCOMPARE(shown, error);
    QVERIFY(!shown.contains(kScreenGraspTestKey));
    // Lets go of the answer that the time-out row left hanging on the server.
    f.standIn.server.releaseHanging();
}

void TestScreenGraspEngine::headers()
{
    Fixture f;
    QVERIFY(f.standIn.ok());
    QPoint pt;
    bool found = false;
    QVERIFY(f.ground(pt, found));
    QVERIFY(f.engine.GetRemainingCredits());
    const auto requests = f.standIn.server.requests();
    QCOMPARE(requests.size(), 2);
    for (const auto& request : requests) {
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ") + kScreenGraspTestKey.toLatin1());
        QCOMPARE(request.header("User-Agent"), QByteArray("DrovaneAIClient"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }
    // Checked for the POST alone, since the credits query is a GET.
    QCOMPARE(requests.at(0).header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(requests.at(1).method, QByteArray("GET"));
    QCOMPARE(requests.at(1).path, QByteArray("/api/getRemainingCredits"));
}

void TestScreenGraspEngine::cancelFromAnotherThreadEndsFalse()
{
    Fixture f;
    QVERIFY(f.standIn.ok());
    f.standIn.server.route("POST", "/api/getCoordinateFromDescription", ScreenGraspStandIn::hanging());
    auto call = std::async(std::launch::async, [&f] {
        QPoint pt;
        bool found = true;
        const bool ok = f.ground(pt, found);
        // Folds both results into one value: the test expects neither a success nor a found point,
        // although found started as true.
        return ok || found;
    });
    // Waits until the server has the request, so the cancel meets a call in flight and not one yet
    // to begin.
    QTRY_VERIFY_WITH_TIMEOUT(!f.standIn.server.requests().isEmpty(), 10000);
    QVERIFY(f.engine.CancelExecTask());
    // The outcome is stored and the server released before anything is checked. A failed QVERIFY
    // returns at once, and the future's destructor would otherwise wait for a call that is still
    // hanging.
    const bool ended = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    f.standIn.server.releaseHanging();
    QVERIFY(ended);
    QVERIFY(!call.get());
    QVERIFY(!f.engine.GetLastEngineError().isEmpty());
}

void TestScreenGraspEngine::credits_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("usage");
    QTest::newRow("42") << QByteArray(R"({"success":true,"remainingCredits":42})") << true << u"Balance left: 42"_qs;
    // The number 42 is present but does not count, because the answer itself reports no success.
    QTest::newRow("success false") << QByteArray(R"({"success":false,"remainingCredits":42})") << false
                                   << u"Balance left: 0"_qs;
    // A valid answer with an empty balance still counts as not connected: CheckConnection needs
    // credits, not just a reply.
    QTest::newRow("0") << QByteArray(R"({"success":true,"remainingCredits":0})") << false << u"Balance left: 0"_qs;
    QTest::newRow("not JSON") << QByteArray("credits: many") << false << u"Balance left: 0"_qs;
}

void TestScreenGraspEngine::credits()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, connected);
    QFETCH(QString, usage);
    Fixture f;
    QVERIFY(f.standIn.ok());
    // The statistics come from the last stored balance: asking for them sends no request, as the
    // next line confirms.
    QCOMPARE(f.engine.EngineUsageStats(0), u"Balance left: 0"_qs); // before any query, and without one
    QVERIFY(f.standIn.server.requests().isEmpty());
    f.standIn.server.route("GET", "/api/getRemainingCredits", ScreenGraspStandIn::json(200, answer));
    // True for each row, even the unreadable one: it tells that the exchange took place, while the
    // content shows up in the two checks below.
    QVERIFY(f.engine.GetRemainingCredits());
    QCOMPARE(f.engine.CheckConnection(), connected);
    QCOMPARE(f.engine.EngineUsageStats(0), usage);
    // The argument picks the language of the text; the number must be the same in both.
    QCOMPARE(f.engine.EngineUsageStats(7), QString(usage).replace(u"Balance left"_qs, u"Verbliebener Balance"_qs));
}

void TestScreenGraspEngine::newUserKey_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("key");
    QTest::newRow("a key") << u"{\"apiKey\":\"sg-new\"}"_qs << u"sg-new"_qs;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("not JSON") << u"apiKey=sg-new"_qs << QString();
    QTest::newRow("not an object") << u"[\"sg-new\"]"_qs << QString();
    QTest::newRow("no apiKey") << u"{\"key\":\"sg-new\"}"_qs << QString();
    // A number is not converted to text; a key has to be a JSON string.
    QTest::newRow("apiKey a number") << u"{\"apiKey\":12}"_qs << QString();
}

void TestScreenGraspEngine::newUserKey()
{
    QFETCH(QString, answer);
    QFETCH(QString, key);
    QCOMPARE(ApiKeyFromResponse(answer), key);
}

void TestScreenGraspEngine::clientIdIsEncodedInTheAddresses()
{
    Fixture f;
    QVERIFY(f.standIn.ok());
    // Without a client id there is no address to ask for a key, and the provider's page is used as
    // it stands.
    QCOMPARE(NewUserApiKeyUrl(), QString());
    QCOMPARE(f.engine.EngineProviderWebURL(), AIServiceAddressOf(u"ScreenGrasp"_qs).webURL);

    // The id comes from the user-editable settings: whatever it holds stays inside the one query value.
    SetAIClientID(u"ab c&admin=1#x"_qs);
    // Space, ampersand, equals sign and hash become %20, %26, %3D and %23. Left plain, the
    // ampersand would start a second parameter and the hash would cut the query off.
    QCOMPARE(NewUserApiKeyUrl(), f.standIn.baseURL() + u"/api/getNewUserApiKey?user_id=ab%20c%26admin%3D1%23x"_qs);
    const QUrl web(f.engine.EngineProviderWebURL());
    QCOMPARE(web.path(), u"/quorvel.html"_qs);
    QCOMPARE(QUrlQuery(web).queryItemValue(u"user_id"_qs, QUrl::FullyDecoded), u"ab c&admin=1#x"_qs);
    // A single item shows that "admin=1" did not become a parameter of its own.
    QCOMPARE(QUrlQuery(web).queryItems().size(), 1);
}

void TestScreenGraspEngine::taskApi_data()
{
    QTest::addColumn<QByteArray>("createAnswer");
    QTest::addColumn<QByteArray>("statusAnswer"); // empty: "RUNNING" for ever
    QTest::addColumn<bool>("result");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("error");
    QTest::newRow("completed") << QByteArray(R"({"taskId":"t/1"})")
                               << QByteArray(R"({"status":"COMPLETED","predictedClickPosition":{"x":10,"y":20}})")
                               << true << QPoint(10, 20) << QString();
    QTest::newRow("failed with an error") << QByteArray(R"({"taskId":"t/1"})")
                                          << QByteArray(R"({"status":"FAILED","error":"no such button"})") << false
                                          << QPoint() << u"no such button"_qs;
    // Without a message from the service, a fixed text fills in, so a failure does not end with an
    // empty error.
    QTest::newRow("failed without one") << QByteArray(R"({"taskId":"t/1"})") << QByteArray(R"({"status":"FAILED"})")
                                        << false << QPoint() << u"Unknown error"_qs;
    QTest::newRow("completed without a point") << QByteArray(R"({"taskId":"t/1"})")
                                               << QByteArray(R"({"status":"COMPLETED"})") << false << QPoint()
                                               << u"The finished task holds no predicted point."_qs;
    QTest::newRow("never ends") << QByteArray(R"({"taskId":"t/1"})") << QByteArray() << false << QPoint()
                                << u"Task polling exceeded 5 minutes"_qs;
    // Creating the task fails, so the service's error is reported and no status is ever asked for.
    QTest::newRow("no task") << QByteArray(R"({"error":"image too large"})") << QByteArray() << false << QPoint()
                             << u"image too large"_qs;
    QTest::newRow("status not JSON") << QByteArray(R"({"taskId":"t/1"})") << QByteArray("busy") << false << QPoint()
                                     << u"The service's answer is not a JSON object."_qs;
}

void TestScreenGraspEngine::taskApi()
{
    QFETCH(QByteArray, createAnswer);
    QFETCH(QByteArray, statusAnswer);
    QFETCH(bool, result);
    QFETCH(QPoint, point);
    QFETCH(QString, error);
    Fixture f;
    QVERIFY(f.standIn.ok());
    LeapingClock clock;
    // Set before the call, as the engine's pauses between polls go through this clock.
    f.engine.SetClock(&clock);
    f.standIn.server.route("POST", "/api/createAnalysisTask", ScreenGraspStandIn::json(200, createAnswer));
    const QByteArray running = R"({"status":"RUNNING"})";
    std::atomic<int> polls{0};
    // The task id "t/1" contains a slash, so it has to be escaped to stay one segment of the path;
    // unescaped, the request would miss this route.
    f.standIn.server.route("GET", "/api/getTaskStatus/t%2F1", [&](const qv::test::FakeHttpRequest&) {
        // Two polls before the final status, unless it never comes.
        const int poll = ++polls;
        // Polls 1 and 2 answer RUNNING and the third gives the final status. With an empty
        // statusAnswer, RUNNING is repeated without end.
        return ScreenGraspStandIn::json(200, statusAnswer.isEmpty() || poll < 3 ? running : statusAnswer);
    });
    QBuffer image;
    image.setData("PNGDATA");
    image.open(QIODevice::ReadOnly);
    image.seek(4); // read from the start whatever the position
    // Starts off (0, 0), so the rows that fail also check that the point is reset.
    QPoint pt(-1, -1);
    QCOMPARE(f.engine.GetUIPositionFromImageOld(u"the OK button"_qs, image, pt, u"llabs"_qs), result);
    QCOMPARE(pt, point);
    QCOMPARE(f.engine.GetLastEngineError(), error);

    const auto requests = f.standIn.server.requests();
    // Guards the first() below, which must not be called on an empty list.
    QVERIFY(!requests.isEmpty());
    const auto& parts = requests.first().parts;
    QCOMPARE(parts.size(), 3);
    // Name, value and type are joined into one string, so a mismatch shows the complete part; the
    // order of the three parts is checked too.
    QCOMPARE(parts.at(0).name + '=' + parts.at(0).data + ' ' + parts.at(0).contentType,
             QByteArray("taskDescription=the OK button text/plain"));
    QCOMPARE(parts.at(1).name + '=' + parts.at(1).data + ' ' + parts.at(1).contentType,
             QByteArray("mechanism=llabs text/plain"));
    QCOMPARE(parts.at(2).name + ' ' + parts.at(2).fileName + ' ' + parts.at(2).contentType + ' ' + parts.at(2).data,
             QByteArray("image screenshot.png image/png PNGDATA"));
    for (const auto& r : requests)
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer ") + kScreenGraspTestKey.toLatin1());
    // What the engine asked for, half a second each time, is independent of the minute and a half
    // that the clock really moves.
    for (const int64_t asked : clock.asked)
        QCOMPARE(asked, int64_t(500));
    // The "no task" row has an empty status as well, but its creation answer holds no taskId, so
    // it sends no polls and must be left out here.
    if (statusAnswer.isEmpty() && createAnswer.contains("taskId")) {
        // Polls at 0, 1.5, 3 and 4.5 minutes; at 6 minutes more than five whole minutes have passed.
        QCOMPARE(requests.size(), 1 + 4);
        QCOMPARE(clock.asked.size(), 4);
    }
}

void TestScreenGraspEngine::selfSignedServiceIsRefused()
{
    const std::optional<qv::test::SelfSignedCertificate> selfSigned = qv::test::makeSelfSignedCertificate();
    // The certificate is made by an external command; where that is missing, the test is skipped
    // and not failed.
    if (!selfSigned)
        QSKIP("the openssl command is not available");
    qv::test::FakeHttpServer server;
    QVERIFY(server.listenTls(selfSigned->certificate, selfSigned->key));
    // Both routes would give perfectly good answers, so a failure below can come only from the
    // refused connection.
    server.route("POST", "/api/getCoordinateFromDescription", ScreenGraspStandIn::json(200, R"({"status":"success","x":1,"y":2})"));
    server.route("GET", "/api/getNewUserApiKey", ScreenGraspStandIn::json(200, R"({"apiKey":"sg-secret"})"));
    const qv::test::ScopedAIServiceBase base(u"ScreenGrasp"_qs, server.url({}).toString());

    TScreenGraspAIEngine engine;
    engine.SetAPIKey(kScreenGraspTestKey);
    QPoint pt;
    // Starts as true, so the check below shows that the engine cleared it.
    bool found = true;
    QVERIFY(!engine.ClickPositionForPrompt(u"x"_qs, {}, u"UE5H"_qs, pt, found));
    QVERIFY(!found);
    QVERIFY(!engine.GetLastEngineError().isEmpty());
    // The key request of a new user goes through the same verified transport.
    SetAIClientID(u"client"_qs);
    // The client id set above matters: without one the address is empty, and the empty result
    // would prove nothing about the certificate.
    QCOMPARE(HttpGetText(NewUserApiKeyUrl()), QString());
    // Nothing got as far as an HTTP request, so neither the API key nor the client id reached the
    // server.
    QVERIFY(server.requests().isEmpty());
}

QTEST_GUILESS_MAIN(TestScreenGraspEngine)
#include "TestScreenGraspEngine.moc"
