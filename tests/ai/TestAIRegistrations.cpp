// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in engines in the registry: their order, the pickers' names, and their release.
#include "ai/AIRegistrations.h"
#include "ai/AnthropicEngine.h"
#include "ai/OllamaEngine.h"
#include "ai/OpenAIEngine.h"
#include "ai/OpenRouterEngine.h"
#include "ai/ScreenGraspEngine.h"
#include "model/net/Internet.h"
#include "tests/support/AIStandIns.h"

#include <QTest>
#include <QThreadPool>

using namespace qv;

class TestAIRegistrations : public QObject
{
    Q_OBJECT

private slots:
    void init() { SetInternetSettings({}); }
    void orderAndNames();
    void releaseWithTheRegistryHoldingThemRaisesNothing();
    void releaseDoesNotWaitForAHangingModelRead();
};

void TestAIRegistrations::orderAndNames()
{
    const qv::test::ScopedAIServiceBase nowhere(u"Ollama"_qs, u"http://127.0.0.1:%1"_qs.arg(qv::test::closedLoopbackPort()));
    const ScopedBuiltInEngines engines;
    QStringList names;
    for (const auto& e : AIEngines())
        names << e->EngineProviderName();
    QCOMPARE(names, QStringList({u"OpenAI"_qs, u"Ollama"_qs, u"Anthropic (Claude)"_qs, u"ScreenGrasp"_qs, u"OpenRouter"_qs}));

    QVERIFY(dynamic_cast<TOpenAIEngine*>(EngineOf(TextEngine(u"OpenAI"_qs)).get()));
    QVERIFY(dynamic_cast<TOllamaAIEngine*>(EngineOf(TextEngine(u"Ollama"_qs)).get()));
    QVERIFY(dynamic_cast<TAnthropicAIEngine*>(EngineOf(VisionEngine(u"Anthropic (Claude)"_qs)).get()));
    QVERIFY(dynamic_cast<TOpenRouterAIEngine*>(EngineOf(TextEngine(u"OpenRouter"_qs)).get()));
    QVERIFY(dynamic_cast<TScreenGraspAIEngine*>(EngineOf(CUAEngine(u"ScreenGrasp"_qs)).get()));
    QVERIFY(dynamic_cast<TScreenGraspAIEngine*>(EngineOf(CUAEngine(u"OpenAI"_qs)).get())); // the only one
    QVERIFY(dynamic_cast<TOpenAIEngine*>(EngineOf(TextEngine({})).get()));
    const QList<int> types{AIEngines()[0]->EngineType(), AIEngines()[1]->EngineType(), AIEngines()[2]->EngineType(),
                           AIEngines()[3]->EngineType(), AIEngines()[4]->EngineType()};
    QCOMPARE(types, QList<int>({0, 8, 8, 0, 8}));
}

void TestAIRegistrations::releaseWithTheRegistryHoldingThemRaisesNothing()
{
    const qv::test::ScopedAIServiceBase nowhere(u"Ollama"_qs, u"http://127.0.0.1:%1"_qs.arg(qv::test::closedLoopbackPort()));
    RegisterBuiltInEngines();
    const std::weak_ptr<TAIEngine> ollama = AIEngines().at(1);
    auto held = AIEngines(); // references beside the registry's, as the pickers hand out
    ReleaseBuiltInEngines();
    QVERIFY(AIEngines().empty());
    QVERIFY(!ollama.expired()); // still held here
    ReleaseBuiltInEngines();    // a second time does nothing
    held.clear();
    QVERIFY(ollama.expired()); // and gone with the last reference (LeakSanitizer checks the rest)
}

void TestAIRegistrations::releaseDoesNotWaitForAHangingModelRead()
{
    qv::test::OllamaStandIn ollama;
    QVERIFY(ollama.ok());
    ollama.server.route("GET", "/api/tags", qv::test::AIStandIn::hanging());
    RegisterBuiltInEngines();
    QTRY_VERIFY_WITH_TIMEOUT(!ollama.server.requests().isEmpty(), 10000); // the queued first read hangs
    ReleaseBuiltInEngines();
    // The read is aborted: the pool thread that ran it is free long before the server would answer.
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
    ollama.server.releaseHanging();
    QVERIFY(OllamaModels().empty());
}

QTEST_GUILESS_MAIN(TestAIRegistrations)
#include "TestAIRegistrations.moc"
