// SPDX-License-Identifier: GPL-3.0-or-later
// AI actions played end to end with the OpenAI engine registered against the stand-in service.
#include "ai/AIPresets.h"
#include "ai/OpenAIEngine.h"
#include "model/DesktopUtils.h"
#include "model/Translate.h"
#include "model/net/Internet.h"
#include "tests/engine/PlayerFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/AIStandIns.h"

#include <QImage>
#include <QTest>

#include <chrono>
#include <future>

using namespace qv;
using qv::test::FakeHttpResponse;
using qv::test::kOpenAITestKey;
using qv::test::LogCapture;
using qv::test::OpenAIStandIn;
using qv::test::PlayerFixture;

namespace {

const QString kQuota = u"Error 429: You exceeded your current quota, please check your plan and billing details."_qs;
const QString kSupport = u"\n\nPlease contact the provider of the online service for support."_qs;

QString englishText(int id)
{
    // Ids outside the table give a null string. The %s in text 124 is where the engine's message
    // lands, which is why the dialogs are expected as prefix, message, then kSupport.
    switch (id) {
    case 14: return u"&OK"_qs;
    case 22: return u"Quorvel - Error"_qs;
    case 124: return u"External error: %s"_qs + kSupport;
    case 132: return kQuota;
    default: return {};
    }
}

/// The stand-in, the engine registered against it and a player whose message loop lets the hand-backs in.
struct Playback {
    LogCapture log;
    OpenAIStandIn standIn;
    std::shared_ptr<TOpenAIEngine> engine = std::make_shared<TOpenAIEngine>();
    // Needs the engine, so it must stay declared after it; members are built in declaration order.
    qv::test::ScopedAIEngines registry{engine};
    PlayerFixture f;

    Playback()
    {
        engine->SetAPIKey(kOpenAITestKey);
        f.fake->fakeRunLoop().setProcessQtEvents(true);
    }
    void addText(const QString& prompt)
    {
        f.add(ak::AIText, [prompt](TMacroAction& a) {
            a.SetText(prompt + u"|D||10|80|80||0"_qs);
            a.SetTargetLabel(u"res"_qs);
        });
    }
    /// Nothing the user saw, nothing logged and no error text holds the key.
    [[nodiscard]] bool keyNowhere() const
    {
        // filter() matches substrings, so the key is found even in the middle of a longer line or
        // dialog text.
        const QStringList seen = f.host.lines + log.copy() + QStringList{engine->GetLastEngineError()};
        return seen.filter(kOpenAITestKey).isEmpty();
    }
};

} // namespace

class TestOpenAIPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUiTextProvider(englishText); }
    void cleanupTestCase() { SetUiTextProvider(nullptr); }
    void init()
    {
        // These settings are global to the process, so a test would otherwise inherit whatever an
        // earlier one left.
        SetInternetSettings({});
        SetDefAITextEngine({});
    }
    void textActionStoresTheAnswer();
    void quotaErrorIsShownAndStopsPlayback_data();
    void quotaErrorIsShownAndStopsPlayback();
    void imageEditStoresTheFetchedPicture();
    void stopDuringAHangingRequestEndsAtOnce();
};

void TestOpenAIPlayback::textActionStoresTheAnswer()
{
    Playback p;
    QVERIFY(p.standIn.ok());
    p.addText(u"Say hello"_qs);
    p.f.add(ak::Beep);
    p.f.play();
    QCOMPARE(VariableStore().GetVariable(u"res"_qs), u"Hello"_qs);
    // The second selection shows that playback went on to the Beep once the answer was stored.
    QCOMPARE(p.f.linesStarting(u"select"_qs), QStringList({u"select 0"_qs, u"select 1"_qs}));
    QCOMPARE(p.standIn.server.requests().value(0).path, QByteArray("/v1/chat/completions"));
}

void TestOpenAIPlayback::quotaErrorIsShownAndStopsPlayback_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    // The service's message carries the key, but the dialog must show the fixed quota text: status
    // 429 picks the wording here, not the body.
    QTest::newRow("429") << 429 << QByteArray(R"({"error":{"message":"quota of )") + kOpenAITestKey.toLatin1() + "\"}}"
                         << kQuota;
    // Here the service's own message is shown, with the key inside it replaced by three asterisks.
    QTest::newRow("401 echoing the key")
        << 401 << QByteArray(R"({"error":{"message":"Incorrect API key provided: )") + kOpenAITestKey.toLatin1() + "\"}}"
        << u"Incorrect API key provided: ***"_qs;
    // An empty expectation means that the wording is left open and just the dialog's beginning is
    // compared.
    QTest::newRow("500") << 500 << QByteArray("{}") << QString();
}

void TestOpenAIPlayback::quotaErrorIsShownAndStopsPlayback()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    Playback p;
    QVERIFY(p.standIn.ok());
    p.standIn.server.route("POST", "/v1/chat/completions", OpenAIStandIn::json(status, body));
    p.addText(u"Say hello"_qs);
    p.f.add(ak::Beep);
    // Queued before play() because the error dialog opens during it; the 0 comes back as the "->
    // 0" at the end of the dialog line.
    p.f.host.QueueDialogAnswer(0);
    p.f.play();

    const QStringList dialogs = p.f.linesStarting(u"dialog"_qs);
    QCOMPARE(dialogs.size(), 1);
    const QString head = u"dialog Quorvel Quorvel - Error | External error: "_qs;
    if (!shown.isEmpty())
        QCOMPARE(dialogs.first(), head + shown + kSupport + u" | &OK -> 0"_qs);
    else
        QVERIFY(dialogs.first().startsWith(head));
    QCOMPARE(p.f.linesStarting(u"select"_qs), QStringList{u"select 0"_qs}); // playback stopped
    QVERIFY(!p.f.player.Playing());
    // Counts the entry instead of reading its value, so a variable created but left empty would
    // fail too.
    QCOMPARE(VariableStore().VarValues().count(u"res"_qs), size_t(0));
    QVERIFY(p.keyNowhere());
}

void TestOpenAIPlayback::imageEditStoresTheFetchedPicture()
{
    Playback p;
    QVERIFY(p.standIn.ok());
    QImage original(64, 48, QImage::Format_RGB32);
    original.fill(qRgb(10, 200, 30));
    p.f.add(ak::AIEditImage, [&](TMacroAction& a) {
        a.SetText(BitmapToPngText(original, false));
        a.SetTimeoutLabel(u"Make it red|"_qs);
        a.SetTargetLabel(u"res"_qs);
        a.SetParam2(1);
    });
    p.f.play();
    const QImage stored = QImage::fromData(VariableStore().GetVariableBytes(u"res"_qs));
    QVERIFY(!stored.isNull());
    // Both sides are decoded first, so the comparison is about pixels and not about how the PNG
    // was encoded.
    QCOMPARE(stored, QImage::fromData(p.standIn.png));
    QCOMPARE(p.standIn.server.requests().size(), 2); // the edit, then the picture
}

void TestOpenAIPlayback::stopDuringAHangingRequestEndsAtOnce()
{
    Playback p;
    QVERIFY(p.standIn.ok());
    FakeHttpResponse hanging = OpenAIStandIn::json(200, "{}");
    hanging.hang = true;
    p.standIn.server.route("POST", "/v1/chat/completions", hanging);
    p.addText(u"Say hello"_qs);
    p.f.add(ak::Beep);
    int64_t stoppedAt = -1;
    // Runs on the turns of the fake loop while play() is waiting. It holds back until the server
    // has the request, so the Stop hits a live one, and the -1 in stoppedAt makes it act once.
    p.f.fake->fakeRunLoop().setOnTurn([&] {
        if (stoppedAt < 0 && !p.standIn.server.requests().isEmpty()) {
            stoppedAt = p.f.now();
            p.f.player.SetPlaying(false);
        }
    });
    p.f.play();
    const int64_t returnedAt = p.f.now();
    // The hook refers to local variables, so it is taken out as soon as playback has returned.
    p.f.fake->fakeRunLoop().setOnTurn({});

    QVERIFY(stoppedAt >= 0);
    QVERIFY(returnedAt - stoppedAt <= 10); // virtual time: the wait step that saw the Stop
    QCOMPARE(p.f.linesStarting(u"select"_qs), QStringList{u"select 0"_qs});
    // The request was aborted, not left running: the engine is free for the next playback at once, while the
    // stand-in still holds its answer.
    auto next = std::async(std::launch::async, [&p] { return p.engine->AcquireRequest().owns_lock(); });
    // The limit keeps a request that was never aborted from blocking the test. The result is kept
    // and checked after the release below, because a failed QVERIFY returns at once and the
    // future's destructor would then wait for the thread.
    const bool freed = next.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    p.standIn.server.releaseHanging(); // lets a still-running request end, so the wait above can end too
    QVERIFY(freed);
    QVERIFY(next.get());
    QCOMPARE(p.f.linesStarting(u"dialog"_qs), QStringList());
    QVERIFY(p.keyNowhere());
}

// No GUI application is created; QImage works without one.
QTEST_GUILESS_MAIN(TestOpenAIPlayback)
#include "TestOpenAIPlayback.moc"
