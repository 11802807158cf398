// SPDX-License-Identifier: GPL-3.0-or-later
// The AI page of the preferences with fake engines: which controls show for which engine, the connection
// check and its result, keys typed faster than the checks run, the choice of the text engine, the keys stored
// on OK, and the poll for a new screen-grounding key against a stand-in server, which ends with the dialog.
#include "tests/app/PrefsFixture.h"

#include "ai/AIPresets.h"
#include "app/settings/PrefsAIChecks.h"
#include "tests/support/FakeAIEngine.h"
#include "tests/support/FakeHttpServer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <thread>

using namespace qv;
using namespace qv::test;

namespace {

/// An engine whose answers the test sets. A check takes `checkMs`, succeeds for keys starting with "good" and
/// notes the key it saw and whether another check of it ran at the same time.
template <class... Interfaces>
class ScriptedEngine final : public RecordingAIEngine, public FakeCapability<Interfaces>...
{
public:
    using RecordingAIEngine::RecordingAIEngine;

    bool local = false;
    bool needsKey = true;
    bool configurable = false;
    bool extAuth = false;
    int keyLength = 0;
    int checkMs = 50;
    QString webUrl = QStringLiteral("https://web.invalid/engine");

    bool IsLocal() override { return local; }
    bool NeedsAPIKey() override { return needsKey; }
    bool IsConfigurable() override { return configurable; }
    bool HasExtAuthentication() override { return extAuth; }
    int APIKeyLength() override { return keyLength; }
    QString EngineProviderWebURL() override { return webUrl; }
    bool CheckConnection() override
    {
        if (m_inFlight.fetch_add(1) > 0)
            overlapped = true;
        const QString key = APIKey();
        record(QStringLiteral("CheckConnection"), {key});
        std::this_thread::sleep_for(std::chrono::milliseconds(checkMs));
        m_inFlight.fetch_sub(1);
        return key.startsWith(u"good");
    }

    /// The keys the checks ran with, in order.
    [[nodiscard]] QStringList checkedKeys() const
    {
        QStringList keys;
        for (const FakeAICall& call : calls())
            if (call.op == u"CheckConnection")
                keys << call.args.value(0);
        return keys;
    }
    std::atomic_bool overlapped{false};

private:
    std::atomic<int> m_inFlight{0};
};

using TextEngineFake = ScriptedEngine<IAIEngineText, IAIModelSelection>;
using CUAEngineFake = ScriptedEngine<IAIEngineCUA, IAIModelSelection>;

/// The AI page over fake engines: a text engine "TextA" (key of 8 characters, models "a,b"), a local one
/// "Local" and the screen-grounding engine; the default engines and the client id are restored afterwards.
struct AIFixture : PrefsFixture {
    std::shared_ptr<TextEngineFake> text = std::make_shared<TextEngineFake>(QStringLiteral("TextA"));
    std::shared_ptr<TextEngineFake> local = std::make_shared<TextEngineFake>(QStringLiteral("Local"));
    std::shared_ptr<CUAEngineFake> cua = std::make_shared<CUAEngineFake>(QStringLiteral("ScreenGrasp"));
    ScopedAIEngines engines{text, local, cua};
    QString savedText = DefAITextEngine(), savedCUA = DefAICUAEngine(), savedClient = AIClientID();

    AIFixture()
    {
        text->keyLength = 8;
        text->modelNames = QStringLiteral("a,b");
        local->local = true;
        local->needsKey = false;
        SetDefAITextEngine({});
        SetDefAICUAEngine({});
    }
    ~AIFixture()
    {
        dlg.reset();
        SetDefAITextEngine(savedText);
        SetDefAICUAEngine(savedCUA);
        SetAIClientID(savedClient);
    }
    /// Waits until no check of the dialog runs.
    [[nodiscard]] bool settled() const
    {
        return QTest::qWaitFor([this] {
            return !dlg->Checks().Running(text.get()) && !dlg->Checks().Running(cua.get());
        }, 5000);
    }
};

} // namespace

class TestPrefsAI : public QObject
{
    Q_OBJECT

private slots:
    /// What shows for which text engine: the key for one that needs it, the time-out for a remote one, the
    /// Configure button for a local one that is not configured (or configurable, or has its own log-in).
    void textEngineControls_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("keyShown");
        QTest::addColumn<bool>("timeoutShown");
        QTest::addColumn<bool>("configureShown");
        QTest::newRow("remote with key") << u"TextA"_qs << false << true << true << false;
        QTest::newRow("local, not configured") << u"Local"_qs << false << false << false << true;
        QTest::newRow("local, configured") << u"Local"_qs << true << false << false << false;
    }
    void textEngineControls()
    {
        QFETCH(QString, engine);
        QFETCH(bool, configured);
        QFETCH(bool, keyShown);
        QFETCH(bool, timeoutShown);
        QFETCH(bool, configureShown);
        AIFixture f;
        if (configured)
            f.local->SetAPIKey(QStringLiteral("any"));
        SetDefAITextEngine(engine);
        TPrefsDlg& dlg = f.show(-1, TPrefsDlg::pgAI);
        QCOMPARE(dlg.TextEngineCombo->currentText(), engine);
        QCOMPARE(dlg.TextEngineCombo->count(), 2); // the engines with text generation
        QCOMPARE(!dlg.TextAPIKeyEdit->isHidden(), keyShown);
        QCOMPARE(!dlg.TimeoutEdit->parentWidget()->isHidden(), timeoutShown);
        QCOMPARE(!dlg.AITextConfigBtn->isHidden(), configureShown);
        QCOMPARE(dlg.VisitTextAIBtn->text(), u"Visit "_qs + engine);
        dlg.VisitTextAIBtn->click();
        QCOMPARE(f.target.urls, QStringList{u"https://web.invalid/engine"_qs});
        if (configureShown) {
            dlg.AITextConfigBtn->click();
            QCOMPARE(f.target.configured.size(), std::size_t(1));
            QCOMPARE(f.target.configured.front().get(), f.local.get());
        }
        QVERIFY(f.settled());
    }

    /// A key shorter than the engine's key length starts no check; a good one shows OK and the models, a bad
    /// one the warning.
    void connectionCheck_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("ok");
        QTest::newRow("one character short") << u"good123"_qs << false << false;
        QTest::newRow("good") << u" good1234 "_qs << true << true;
        QTest::newRow("refused") << u"bad12345"_qs << true << false;
    }
    void connectionCheck()
    {
        QFETCH(QString, key);
        QFETCH(bool, checked);
        QFETCH(bool, ok);
        AIFixture f;
        TPrefsDlg& dlg = f.show(-1, TPrefsDlg::pgAI);
        QVERIFY(f.text->checkedKeys().isEmpty()); // loading the key checks nothing
        dlg.TextAPIKeyEdit->setText(key);
        QVERIFY(f.settled());
        QTest::qWait(50);
        QCOMPARE(f.text->checkedKeys(), checked ? QStringList{key.trimmed()} : QStringList());
        QCOMPARE(!dlg.TextOKImg->isHidden(), checked && ok);
        QCOMPARE(!dlg.TextWarnImg->isHidden(), checked && !ok);
        QCOMPARE(!dlg.AIStateLbl->isHidden(), checked && ok);
        if (checked && ok)
            QCOMPARE(dlg.AIStateLbl->text(), u"Models: a, b"_qs);
    }

    /// Keys typed while a check runs: the checks never overlap, the last key is checked last and only its
    /// result shows.
    void fastKeystrokes()
    {
        AIFixture f;
        f.text->checkMs = 300;
        TPrefsDlg& dlg = f.show(-1, TPrefsDlg::pgAI);
        dlg.TextAPIKeyEdit->setText(u"bad12345"_qs);
        QTRY_VERIFY(dlg.Checks().Running(f.text.get()));
        dlg.TextAPIKeyEdit->setText(u"bad123456"_qs);
        dlg.TextAPIKeyEdit->setText(u"good1234567"_qs);
        QVERIFY(f.settled());
        QCOMPARE(f.text->checkedKeys(), (QStringList{u"bad12345"_qs, u"good1234567"_qs}));
        QVERIFY(!f.text->overlapped);
        QVERIFY(!dlg.TextOKImg->isHidden());
        QVERIFY(dlg.TextWarnImg->isHidden());
        QCOMPARE(f.text->APIKey(), u"good1234567"_qs);
    }

    /// A result that arrives after the dialog closed changes nothing; the key typed last is still set on OK
    /// once the running check let go of it.
    void closedDialogTakesNoResult()
    {
        AIFixture f;
        f.text->checkMs = 300;
        TPrefsDlg& dlg = f.show(-1, TPrefsDlg::pgAI);
        dlg.TextAPIKeyEdit->setText(u"good1234"_qs);
        QTRY_VERIFY(dlg.Checks().Running(f.text.get()));
        dlg.TextAPIKeyEdit->setText(u" good9999 "_qs); // waits behind the running check
        f.ok();
        QVERIFY(f.settled());
        QTest::qWait(50);
        QCOMPARE(f.text->checkedKeys(), QStringList{u"good1234"_qs});
        QVERIFY(dlg.TextOKImg->isHidden());
        QCOMPARE(f.text->APIKey(), u"good9999"_qs);
    }

    /// Choosing another text engine makes it the default at once and shows its controls.
    void engineChoice()
    {
        AIFixture f;
        TPrefsDlg& dlg = f.show(-1, TPrefsDlg::pgAI);
        QCOMPARE(dlg.TextEngineCombo->currentText(), u"TextA"_qs);
        dlg.TextEngineCombo->setCurrentIndex(1);
        QCOMPARE(DefAITextEngine(), u"Local"_qs);
        QCOMPARE(f.target.settings.DefAITextEngine, u"Local"_qs);
        QVERIFY(dlg.TextAPIKeyEdit->isHidden());
        QVERIFY(f.settled());
    }

    /// Visit opens the provider's page and, for the screen-grounding engine without a key, polls the service;
    /// the key it serves fills the field and is checked.
    void keyPollFillsTheKey()
    {
        AIFixture f;
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("GET", "/api/getNewUserApiKey",
                     FakeHttpResponse::text(200, R"({"apiKey":"goodSGkey"})", "application/json"));
        const ScopedAIServiceBase base(QStringLiteral("ScreenGrasp"), server.url({}).toString());
        SetAIClientID(QStringLiteral("client-1"));
        TPrefsDlg& dlg = f.show(-1, TPrefsDlg::pgAI);
        dlg.VisitCUAAIBtn->click();
        QCOMPARE(f.target.urls, QStringList{u"https://web.invalid/engine"_qs});
        QTRY_COMPARE_WITH_TIMEOUT(dlg.CUAAPIKeyEdit->text(), u"goodSGkey"_qs, 5000);
        QCOMPARE(server.requests().front().query, QByteArray("user_id=client-1"));
        QTRY_VERIFY(!dlg.CUAOKImg->isHidden());
        QCOMPARE(f.cua->checkedKeys(), QStringList{u"goodSGkey"_qs});
    }

    /// Closing the dialog ends the poll: the request in flight is cancelled and none follows.
    void keyPollEndsWithTheDialog()
    {
        AIFixture f;
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeHttpResponse held = FakeHttpResponse::text(200, R"({"apiKey":"goodSGkey"})", "application/json");
        held.hang = true;
        server.route("GET", "/api/getNewUserApiKey", held);
        const ScopedAIServiceBase base(QStringLiteral("ScreenGrasp"), server.url({}).toString());
        SetAIClientID(QStringLiteral("client-1"));
        TPrefsDlg& dlg = f.show(-1, TPrefsDlg::pgAI);
        dlg.KeyPollIntervalMs = 100;
        dlg.VisitCUAAIBtn->click();
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 5000);
        dlg.FormClose();
        server.releaseHanging();
        QTest::qWait(600);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(dlg.CUAAPIKeyEdit->text().isEmpty());
        QVERIFY(f.cua->checkedKeys().isEmpty());
    }

    /// No poll for an engine that has a key already.
    void noPollWhenConfigured()
    {
        AIFixture f;
        FakeHttpServer server;
        QVERIFY(server.listen());
        const ScopedAIServiceBase base(QStringLiteral("ScreenGrasp"), server.url({}).toString());
        SetAIClientID(QStringLiteral("client-1"));
        f.cua->SetAPIKey(QStringLiteral("goodOld"));
        TPrefsDlg& dlg = f.show(-1, TPrefsDlg::pgAI);
        QCOMPARE(dlg.CUAAPIKeyEdit->text(), u"goodOld"_qs);
        dlg.VisitCUAAIBtn->click();
        QTest::qWait(300);
        QCOMPARE(server.requests().size(), 0);
    }
};

QTEST_MAIN(TestPrefsAI)
#include "TestPrefsAI.moc"
