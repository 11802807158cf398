// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIEngine.h"

#include "tests/support/FakeAIEngine.h"

#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

/// An engine that gives only what every engine must give.
class MinimalEngine final : public TAIEngine
{
public:
    bool CheckConnection() override { return false; }
    QString EngineProviderHelpURL() override { return {}; }
    QString EngineProviderWebURL() override { return {}; }
    QString EngineProviderName() override { return QStringLiteral("Minimal"); }
    TAIEngineType EngineType() override { return 0; }
    QString EngineUsageStats(int) override { return {}; }
    QString GetLastEngineError() override { return {}; }
    // Reads the inherited fProxyPort, so that baseBehaviour can see which port the base class
    // holds before and after SetConnectionSettings.
    int proxyPort() const { return fProxyPort; }
};

// Gives a null engine the same text as the `nothing` value of pickers_data, so one comparison in
// pickers() covers both a found engine and an empty result.
QString providerOf(const std::shared_ptr<TAIEngine>& engine)
{
    return engine ? engine->EngineProviderName() : QStringLiteral("<none>");
}

} // namespace

// Tests the defaults of the engine base class, the global engine registry and the functions that
// pick an engine from it by name and interface.
class TestAIEngine : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this after each test function and each data row, also when a check has failed and
    // left the function early. The registry is global, so engines left in it would change what the
    // next test finds.
    void cleanup() { ClearAIEngines(); }
    void baseBehaviour();
    void registration();
    void pickers_data();
    void pickers();
    void interfaceKeepsEngineAlive();
};

// Uses a bare engine, so the answers below come from the base class, except for the few methods
// that MinimalEngine overrides itself.
void TestAIEngine::baseBehaviour()
{
    MinimalEngine e;
    QVERIFY(!e.IsConfigured());
    // Being configured follows the key: "k" makes the engine configured, and a null string takes
    // that back.
    e.SetAPIKey(QStringLiteral("k"));
    QVERIFY(e.IsConfigured());
    QCOMPARE(e.APIKey(), QStringLiteral("k"));
    e.SetAPIKey(QString());
    QVERIFY(!e.IsConfigured());

    // The port is 80 until settings arrive. A port of 0 is then stored as given and is not
    // replaced by the default.
    QCOMPARE(e.proxyPort(), 80);
    e.SetConnectionSettings(QStringLiteral("proxy"), 0, QString(), QString(), QString());
    QCOMPARE(e.proxyPort(), 0);

    // An engine without a feature: no configuration task, nothing to cancel, no progress.
    QVERIFY(!e.Configure());
    // Cancelling answers true even with no task running, unlike Configure and SetProgressCallback,
    // which answer false when the feature is absent.
    QVERIFY(e.CancelExecTask());
    QVERIFY(!e.SetProgressCallback({}, 0));
    QVERIFY(e.NeedsAPIKey());
    QVERIFY(!e.IsLocal());
    QString uri, msg;
    // True means that no further program is needed; an engine without such a need must not hold up
    // its caller.
    QVERIFY(e.IsNeededAppInstalled(0, uri, msg));
    // MinimalEngine derives from TAIEngine alone and adds no feature interface, so no capability
    // in this list may be reported.
    for (auto cap : {TAICapability::Text, TAICapability::TextImage, TAICapability::Image, TAICapability::Translate,
                     TAICapability::CUA, TAICapability::ModelSelection})
        QVERIFY(!EngineImplements(&e, cap));
}

void TestAIEngine::registration()
{
    // A null engine is refused and leaves no entry behind, which the size check that follows
    // confirms.
    QVERIFY(!RegisterAIEngine(nullptr));
    QCOMPARE(AIEngines().size(), 0u);
    QVERIFY(!TextEngine(QString()));

    const auto e = std::make_shared<MinimalEngine>();
    QVERIFY(RegisterAIEngine(e));
    QVERIFY(RegisterAIEngine(e)); // no duplicate check: held twice
    QCOMPARE(AIEngines().size(), 2u);
    // Three owners: the local `e` and the two registry entries. Clearing the registry drops both
    // entries, which leaves the count at 1.
    QCOMPARE(e.use_count(), 3);
    ClearAIEngines();
    QCOMPARE(e.use_count(), 1);
}

// Says which picker function a data row calls. It travels through the table as an int, and
// pickers() casts it back for its switch.
enum class Picker { Text, Image, Vision, CUA, Models };

void TestAIEngine::pickers_data()
{
    QTest::addColumn<QString>("engines");
    QTest::addColumn<int>("picker");
    QTest::addColumn<int>("capability");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Fills one table row in column order and turns the enums into ints, so that the rows below
    // stay short and typed.
    const auto row = [](const char* tag, const char* engines, Picker p, TAICapability cap, const QString& name,
                        const QString& expected) {
        QTest::newRow(tag) << QString::fromLatin1(engines) << int(p) << int(cap) << name << expected;
    };
    // Fills the capability column where the picker takes no capability. Only the Picker::Models
    // case reads that column, so the value has no effect in the other rows.
    const auto none = TAICapability::Text;
    const QString openAI = QStringLiteral("OpenAI");
    const QString ollama = QStringLiteral("Ollama");
    const QString anthropic = QStringLiteral("Anthropic (Claude)");
    const QString grasp = QStringLiteral("ScreenGrasp");
    const QString router = QStringLiteral("OpenRouter");
    const QString nothing = QStringLiteral("<none>");

    // Empty name or exact name: the first engine with the interface, or the named one.
    row("text empty", "all", Picker::Text, none, {}, openAI);
    row("text OpenAI", "all", Picker::Text, none, openAI, openAI);
    row("text Ollama", "all", Picker::Text, none, ollama, ollama);
    row("text Anthropic", "all", Picker::Text, none, anthropic, anthropic);
    // A name no qualifying engine bears (other case, unknown, or an engine without the interface) falls back to
    // the last engine with the interface, not to none.
    row("text other case", "all", Picker::Text, none, QStringLiteral("openai"), router);
    row("text unknown", "all", Picker::Text, none, QStringLiteral("Gemini"), router);
    row("vision of CUA engine", "all", Picker::Vision, none, grasp, router);
    // OpenAI is expected both here, as the last image engine (the fallback for a name that does
    // not match), and in the next row, as the first one (the empty name).
    row("image any", "all", Picker::Image, none, ollama, openAI);
    row("image empty", "all", Picker::Image, none, {}, openAI);
    row("cua any", "all", Picker::CUA, none, openAI, grasp);
    row("models cua", "all", Picker::Models, TAICapability::CUA, {}, grasp);
    row("models image Ollama", "all", Picker::Models, TAICapability::Image, ollama, openAI);
    row("models text named", "all", Picker::Models, TAICapability::Text, anthropic, anthropic);
    row("models translate unknown", "all", Picker::Models, TAICapability::Translate, QStringLiteral("x"), router);
    // Nothing qualifies: none, whatever the name.
    row("models image chat only", "chat", Picker::Models, TAICapability::Image, openAI, nothing);
    // The "chat" list holds Ollama, Anthropic and OpenRouter. Without a CUA engine there is no
    // last one to fall back to, so the result is null.
    row("cua chat only", "chat", Picker::CUA, none, grasp, nothing);
    // "none" matches neither list name in pickers(), so the list stays empty and the registry
    // holds no engine.
    row("empty text", "none", Picker::Text, none, {}, nothing);
    row("empty image", "none", Picker::Image, none, openAI, nothing);
    row("empty vision", "none", Picker::Vision, none, {}, nothing);
    row("empty cua", "none", Picker::CUA, none, {}, nothing);
    row("empty models", "none", Picker::Models, TAICapability::ModelSelection, {}, nothing);
}

void TestAIEngine::pickers()
{
    QFETCH(QString, engines);
    QFETCH(int, picker);
    QFETCH(int, capability);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const FakeProviders p = makeFakeProviders();
    std::vector<std::shared_ptr<RecordingAIEngine>> list;
    if (engines == u"all")
        list = p.all();
    else if (engines == u"chat")
        list = {p.ollama, p.anthropic, p.openRouter};
    // Puts the list into the global registry for the rest of this function; the pickers below
    // search that registry and take no list themselves.
    const ScopedAIEngines scope(list);

    std::shared_ptr<TAIEngine> got;
    switch (Picker(picker)) {
    case Picker::Text:
        got = EngineOf(TextEngine(name));
        break;
    case Picker::Image:
        got = EngineOf(ImageEngine(name));
        break;
    case Picker::Vision:
        got = EngineOf(VisionEngine(name));
        break;
    case Picker::CUA:
        got = EngineOf(CUAEngine(name));
        break;
    case Picker::Models:
        got = EngineOf(ModelSelectionEngine(TAICapability(capability), name));
        break;
    }
    QCOMPARE(providerOf(got), expected);
}

// A caller may hold an interface pointer while the engines are being replaced. The pointer must
// share ownership of the whole engine, not merely point into it.
void TestAIEngine::interfaceKeepsEngineAlive()
{
    // Declared outside the block so that it outlives both the fake providers and the registry
    // scope.
    std::shared_ptr<IAIEngineText> text;
    {
        const FakeProviders p = makeFakeProviders();
        const ScopedAIEngines scope(p.all());
        text = TextEngine(QStringLiteral("Ollama"));
    }
    // The registry is empty and `p` is gone, so `text` is what keeps the engine alive for the
    // calls below.
    QCOMPARE(AIEngines().size(), 0u);
    QVERIFY(text);
    QString answer;
    QVERIFY(text->GenerateText(QStringLiteral("hi"), QString(), answer));
    QCOMPARE(answer, QStringLiteral("answer"));
    // The way back from interface to engine must also work for an engine that is no longer
    // registered.
    const auto engine = EngineOf(text);
    QCOMPARE(engine->EngineProviderName(), QStringLiteral("Ollama"));
    QCOMPARE(engine->EngineType(), TAIEngineType(8));
}

// Runs the tests without creating an application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestAIEngine)
#include "TestAIEngine.moc"
