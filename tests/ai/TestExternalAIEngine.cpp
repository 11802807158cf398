// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/ExternalAIEngine.h"

#include "model/Log.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <functional>
#include <memory>

using namespace qv;
using external::TEntry;

namespace {

// Checks the engines that pass their calls on to a shared library, using two libraries whose paths
// the build supplies. With a file that cannot be loaded, or a library without entry points, each
// kind of engine must answer with fixed defaults. With the full test library the calls must arrive
// there and the answers come back unchanged. The library reports its calls to recordCall(), which
// gathers them in g_calls, while init() sends log lines to m_log. Both are cleared for each test,
// so their exact contents can be compared.
const QString kLibrary = QStringLiteral(QV_EXTERNAL_AI_TEST_LIBRARY);
// Loads without trouble but offers none of the entry points. It is also the raw material for the
// file with the wrong machine type.
const QString kBareLibrary = QStringLiteral(QV_EXTERNAL_AI_BARE_LIBRARY);
// Holds umlauts, quotes and a character that takes two UTF-16 units, so a conversion to a narrower
// encoding or a wrong length would show.
const QString kGreeting = QStringLiteral("Grüße 𝄞 \"quoted\"");

// What the test library reports, in call order: "Op(arg; arg)".
QStringList g_calls;

// Handed to the library as a plain function pointer, which is why it writes to a global list. With
// a count of 0 the entry is just "DeInit()".
void recordCall(const char* op, const char16_t* const* args, int count)
{
    QStringList list;
    // Copies each zero-terminated text at once, so the list does not depend on how long the
    // library keeps its buffers.
    for (int i = 0; i < count; ++i)
        list << QStringView(args[i]).toString();
    g_calls << QString::fromLatin1(op) + u'(' + list.join(u"; ") + u')';
}

using SetRecorder = void (*)(void (*)(const char*, const char16_t* const*, int));

/// An engine on the test library, whose calls go to g_calls from now on. The recorder is set through the
/// system loader, not through a QLibrary of the test's own, which would unload the library under the engine.
template <class Engine>
std::unique_ptr<Engine> boundEngine()
{
    // Must come first, since creating the engine loads the library that the next step looks for.
    auto engine = std::make_unique<Engine>(kLibrary);
    // RTLD_NOLOAD yields a handle only if the library is already in memory, so this finds the
    // engine's own copy and loads none itself.
    if (void* handle = dlopen(QFile::encodeName(kLibrary).constData(), RTLD_NOW | RTLD_NOLOAD)) {
        if (const auto set = reinterpret_cast<SetRecorder>(dlsym(handle, "QvTestSetRecorder")))
            set(&recordCall);
        // Gives back the reference that dlopen() took. Otherwise the library would stay loaded
        // after its last engine, and no "Unload()" would be recorded.
        dlclose(handle);
    }
    // Drops whatever was recorded up to here, so a test sees its own calls alone.
    g_calls.clear();
    return engine;
}

/// Exposes the base fields.
class ProbeEngine : public TExternalAITextEngine
{
public:
    using TExternalAITextEngine::TExternalAITextEngine;
    // The getters read the fields directly and call nothing in the library, so they leave no trace
    // in g_calls.
    int proxyPort() const { return fProxyPort; }
    QString proxyAddr() const { return fProxyAddr; }
    QString userAgent() const { return fUserAgent; }
};

// One kind of engine and what it should look like from outside when the library contributes
// nothing.
struct EngineKind {
    const char* name;
    // Returns the base type, so one test body can handle all kinds and ask for the further
    // interfaces by dynamic_cast.
    std::function<std::unique_ptr<TExternalAIEngine>(const QString&)> make;
    // Complete in both directions: a capability not listed here must be reported as absent.
    QList<TAICapability> interfaces;
    QString settings; // SupportedSettings when the library lacks it
};

// Makes a factory for one engine type. The engine is later deleted through the base pointer, which
// relies on the base having a virtual destructor.
template <class Engine>
std::function<std::unique_ptr<TExternalAIEngine>(const QString&)> maker()
{
    return [](const QString& path) { return std::make_unique<Engine>(path); };
}

using C = TAICapability;
// Stands before kKinds, which copies it. Globals of one source file are initialised in the order
// of their definition.
const QString kTextSettings = QStringLiteral("Length,Accuracy,Variation,Model");

// The rows are addressed by index from defaults_data(). Kinds without ModelSelection leave the
// settings empty, as that check is skipped for them.
const EngineKind kKinds[] = {
    {"TExternalAIEngine", maker<TExternalAIEngine>(), {}, {}},
    {"TExternalAITextEngine", maker<TExternalAITextEngine>(), {C::Text, C::ModelSelection}, kTextSettings},
    {"TExternalAIImageEngine", maker<TExternalAIImageEngine>(), {C::Image, C::TextImage, C::ModelSelection},
     QStringLiteral("Size,Detail,Style,Model")},
    {"TExternalAITranslateEngine", maker<TExternalAITranslateEngine>(), {C::Translate}, {}},
    {"TExternalAIGenTextEngine", maker<TExternalAIGenTextEngine>(), {C::Text, C::ModelSelection, C::Translate},
     kTextSettings},
    {"TExternalAIGenTextFromTextImageEngine", maker<TExternalAIGenTextFromTextImageEngine>(),
     {C::Text, C::ModelSelection, C::Translate, C::TextImage}, kTextSettings},
    {"TExternalAIGenTextImageEngine", maker<TExternalAIGenTextImageEngine>(),
     {C::Text, C::ModelSelection, C::Translate, C::TextImage, C::Image}, kTextSettings},
    {"TExternalAICUAEngine", maker<TExternalAICUAEngine>(), {C::CUA, C::ModelSelection}, kTextSettings},
};

} // namespace

class TestExternalAIEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaults_data();
    void defaults();
    void textsArriveAndComeBackIntact();
    void valuesAreForwarded();
    void clickPosition_data();
    void clickPosition();
    void missingEntryPointsGiveDefaults();
    void destroyingCallsDeInitBeforeUnloading();
    void enginesOnOneLibraryShareIt();
    void progressCallback_data();
    void progressCallback();

private:
    // Removed with its contents when the test object is destroyed, so the files made in
    // initTestCase() last for all tests.
    QTemporaryDir m_dir;
    QString m_notALibrary;
    QString m_otherMachine;
    // The lines logged during the current test or data row.
    QStringList m_log;
    TLogSink m_previousSink;
};

// Runs once, before any data function, so the paths set here are ready when defaults_data() puts
// them in its rows.
void TestExternalAIEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_notALibrary = m_dir.filePath(QStringLiteral("notalibrary.so"));
    QFile file(m_notALibrary);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is text, not a shared library\n");
    file.close();

    // The bare library as built for another machine: the ELF header's e_machine (16 bits at offset 18) changed.
    QFile bare(kBareLibrary);
    QVERIFY(bare.open(QIODevice::ReadOnly));
    QByteArray elf = bare.readAll();
    // The size check covers the bytes changed below. The literal is in two parts because E is a
    // hex digit and would otherwise be read as part of the \x escape.
    QVERIFY(elf.size() > 20 && elf.startsWith("\x7f" "ELF"));
    // The machine numbers of the ELF format for the two architectures.
    const char aarch64 = char(183), x86_64 = char(62);
    // Whatever the tests were built for, the result is a different machine: an aarch64 file
    // becomes x86_64, anything else becomes aarch64.
    elf[18] = elf[18] == aarch64 ? x86_64 : aarch64;
    // The upper byte of the 16-bit field in little-endian order; both numbers fit in the lower
    // one.
    elf[19] = 0;
    m_otherMachine = m_dir.filePath(QStringLiteral("libothermachine.so"));
    QFile other(m_otherMachine);
    QVERIFY(other.open(QIODevice::WriteOnly));
    // Compares the count written, as a shortened file might fail to load for another reason. The
    // file is closed when the function ends.
    QCOMPARE(other.write(elf), elf.size());
}

void TestExternalAIEngine::init()
{
    m_log.clear();
    // The sink holds a pointer to this object, so cleanup() has to put the previous one back.
    m_previousSink = SetLogSink([this](const QString& line) { m_log << line; });
}

// Runs after every row, failed ones included. The engines local to a test are gone by then, so
// what they log on destruction still reaches m_log.
void TestExternalAIEngine::cleanup()
{
    SetLogSink(m_previousSink);
    g_calls.clear();
}

void TestExternalAIEngine::defaults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loads");
    const struct {
        const char* name;
        QString path;
        bool loads;
    } libraries[] = {
        {"missing file", m_dir.filePath(QStringLiteral("missing/libnothere.so")), false},
        {"not a library", m_notALibrary, false},
        {"other machine", m_otherMachine, false},
        {"no entry points", kBareLibrary, true},
    };
    // Each kind meets each library: 8 kinds and 4 libraries give 32 rows. The kind is stored as
    // its index into kKinds.
    for (int k = 0; k < int(std::size(kKinds)); ++k)
        for (const auto& library : libraries)
            QTest::addRow("%s, %s", kKinds[k].name, library.name) << k << library.path << library.loads;
}

// Goes through the whole interface without a single entry point. The same answers are expected
// whether the library failed to load or merely has nothing to offer.
void TestExternalAIEngine::defaults()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(bool, loads);
    const EngineKind& k = kKinds[kind];
    auto engine = k.make(path);
    TExternalAIEngine& e = *engine;

    QCOMPARE(e.LibraryPath(), path);
    QCOMPARE(e.IsLibraryLoaded(), loads);
    // A failed load is logged once, with the path. Missing entry points are normal and are not
    // logged.
    if (loads) {
        QVERIFY(m_log.isEmpty());
    } else {
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.front().contains(path), qPrintable(m_log.front()));
    }
    // Relies on the entries being numbered from 0 without gaps and on kEntryNames having the same
    // order.
    for (std::size_t i = 0; i < external::kEntryCount; ++i)
        QVERIFY2(!e.EntryPoint(TEntry(i)), external::kEntryNames[i]);
    for (const C cap : {C::Text, C::TextImage, C::Image, C::Translate, C::CUA, C::ModelSelection})
        QCOMPARE(EngineImplements(&e, cap), k.interfaces.contains(cap));

    // TAIEngine's behaviour where that is the default.
    QVERIFY(!e.IsConfigured());
    // IsConfigured() is false just above and true below: by default, having a key is what makes an
    // engine configured.
    e.SetAPIKey(QStringLiteral("key"));
    QCOMPARE(e.APIKey(), QStringLiteral("key"));
    QVERIFY(e.IsConfigured());
    e.SetClientName(QStringLiteral("client"));
    QCOMPARE(e.ClientName(), QStringLiteral("client"));
    e.SetConnectionSettings(QStringLiteral("proxy"), 0, QString(), QString(), QString());
    QVERIFY(!e.IsLocal());
    // Filled beforehand, so the comparisons below show that the default leaves both texts alone.
    QString uri = QStringLiteral("uri"), msg = QStringLiteral("msg");
    QVERIFY(e.IsNeededAppInstalled(7, uri, msg));
    QCOMPARE(uri, QStringLiteral("uri"));
    QCOMPARE(msg, QStringLiteral("msg"));
    QVERIFY(e.ConfigurePython());
    QVERIFY(!e.Configure());
    QCOMPARE(e.GetOptsUI(0), QString());
    QVERIFY(e.SetOptsValues(QStringLiteral("a=1")));
    QVERIFY(!e.IsConfigurable());
    QVERIFY(!e.HasExtAuthentication());
    QCOMPARE(e.GetLastEngineErrorCode(), 0);
    QVERIFY(e.Init());
    QVERIFY(e.DeInit());
    // False, 0 and empty elsewhere.
    QVERIFY(!e.CancelConfigurationTask());
    QVERIFY(!e.CancelExecTask());
    QVERIFY(!e.NeedsAPIKey());
    // Stays false to the end: the callback is refused here and must not be called by anything that
    // follows.
    bool called = false;
    QVERIFY(!e.SetProgressCallback([&called](int, int, const QString&) { return called = true; }, 0));
    QCOMPARE(e.APIKeyLength(), 0);
    QVERIFY(!e.CheckConnection());
    QCOMPARE(e.EngineProviderHelpURL(), QString());
    QCOMPARE(e.EngineProviderWebURL(), QString());
    QCOMPARE(e.EngineProviderName(), QString());
    QCOMPARE(e.EngineType(), TAIEngineType(0));
    QCOMPARE(e.EngineDescription(0), QString());
    QCOMPARE(e.EngineConfigDescription(0), QString());
    QCOMPARE(e.EngineUsageStats(0), QString());
    QCOMPARE(e.GetLastEngineError(), QString());

    const QString s = QStringLiteral("s"), p = QStringLiteral("Model=m");
    // Passed to every call below that has an output text and compared once at the end, so a
    // default that clears it would be noticed.
    QString out = QStringLiteral("untouched");
    // This block and the ones after it run for the kinds that have the interface. Which kinds
    // those are was checked above with EngineImplements().
    if (auto* t = dynamic_cast<IAIEngineText*>(&e)) {
        QVERIFY(!t->SupportsCustomInstructions());
        QVERIFY(!t->GenerateText(s, p, out));
        t->StartComplexAction(p);
        t->AddSystemInput(s, p);
        t->AddInput(s, p);
        QVERIFY(!t->ExecComplexAction(out));
    }
    if (auto* v = dynamic_cast<IAIEngineTextImage*>(&e)) {
        QVERIFY(!v->SupportsVision(s));
        QVERIFY(!v->GenerateTextFromImage(s, p, s, out));
    }
    if (auto* i = dynamic_cast<IAIEngineImage*>(&e)) {
        QCOMPARE(i->SupportedSizes(), QString());
        QVERIFY(!i->SupportsVision(s));
        QCOMPARE(i->SupportedImageModelIDs(), QString());
        QCOMPARE(i->SupportedImageModelNames(), QString());
        QVERIFY(!i->GenerateTextFromImage(s, p, s, out));
        QVERIFY(!i->GenerateImage(s, p, out));
        QVERIFY(!i->EditImage(s, p, s, out));
    }
    if (auto* tr = dynamic_cast<IAIEngineTranslate*>(&e)) {
        QCOMPARE(tr->SupportedLanguageIDs(), QString());
        QCOMPARE(tr->SupportedLanguageNames(), QString());
        QVERIFY(!tr->SupportsGlossaries());
        QVERIFY(!tr->SupportsIgnoredWords());
        QVERIFY(!tr->SupportsTranslationModelSelection());
        QVERIFY(!tr->TranslateText(s, QString(), QStringLiteral("de"), p, out));
        QVERIFY(!tr->UpdateGlosaary(s, QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("a,b")));
    }
    if (auto* cua = dynamic_cast<IAIEngineCUA*>(&e)) {
        // Both outputs start with values of their own, as a call that fails must change neither
        // the point nor the flag.
        QPoint pt(5, 6);
        bool found = true;
        QVERIFY(!cua->ClickPositionForPrompt(s, p, s, pt, found));
        QCOMPARE(pt, QPoint(5, 6));
        QVERIFY(found);
    }
    if (auto* m = dynamic_cast<IAIModelSelection*>(&e)) {
        QCOMPARE(m->SupportedModelIDs(), QString());
        QCOMPARE(m->SupportedModelNames(), QString());
        QCOMPARE(m->SupportedSettings(QStringLiteral("m")), k.settings);
    }
    QCOMPARE(out, QStringLiteral("untouched"));
    QVERIFY(!called);
    // Destroyed before the last check so that a line logged on destruction is counted too. The
    // reference e is invalid from here on.
    engine.reset();
    QCOMPARE(m_log.size(), loads ? 0 : 1);
}

void TestExternalAIEngine::textsArriveAndComeBackIntact()
{
    auto e = boundEngine<TExternalAITextEngine>();
    QVERIFY(e->IsLibraryLoaded());
    const QString params = QStringLiteral("Model=ö\rLength=5");
    QString out = QStringLiteral("before");
    QVERIFY(e->GenerateText(kGreeting, params, out));
    QCOMPARE(out, QStringLiteral("echo:") + kGreeting + u'|' + params);
    // The third argument is the output text as it was before the call, which shows that the
    // library receives its old value as well.
    QCOMPARE(g_calls, QStringList{u"GenerateText(" + kGreeting + u"; " + params + u"; before)"});

    // The library's next call reuses the buffer its last answer lay in; the answer taken stays as it was.
    QCOMPARE(e->EngineProviderName(), QStringLiteral("Grüße 𝄞 Engine"));
    QCOMPARE(out, QStringLiteral("echo:") + kGreeting + u'|' + params);

    // In and out texts: each goes in with its current text; the one the library leaves keeps it.
    QString uri = QStringLiteral("in-uri"), msg = QStringLiteral("kept 𝄞");
    // The default answer is true, so false proves that the library was asked.
    QVERIFY(!e->IsNeededAppInstalled(7, uri, msg));
    QCOMPARE(uri, QStringLiteral("https://example.invalid/Grüße"));
    QCOMPARE(msg, QStringLiteral("kept 𝄞"));
    QCOMPARE(g_calls.last(), QStringLiteral("IsNeededAppInstalled(7; in-uri; kept 𝄞)"));
}

void TestExternalAIEngine::valuesAreForwarded()
{
    auto e = boundEngine<ProbeEngine>();
    // Booleans and integers coming back: each differs from TAIEngine's answer.
    QVERIFY(e->IsLocal());
    QVERIFY(!e->Init());
    QCOMPARE(e->APIKeyLength(), 32);
    QCOMPARE(e->EngineType(), TAIEngineType(7));
    QCOMPARE(e->GetLastEngineErrorCode(), -5);
    // Integers going in.
    QCOMPARE(e->EngineDescription(7), QStringLiteral("Beschreibung"));
    QCOMPARE(e->EngineDescription(0), QStringLiteral("Description"));
    // Two calls with different ports, the second one negative, so a lost sign or a value left over
    // from the first call would show.
    e->SetConnectionSettings(QStringLiteral("proxy"), 8080, QStringLiteral("u"), QStringLiteral("p"),
                             QStringLiteral("agent"));
    e->SetConnectionSettings(QStringLiteral("other"), -1, QString(), QString(), QString());
    // The base fields hold the latest values although the entry points are bound.
    e->SetAPIKey(QStringLiteral("sk-Grüße"));
    QCOMPARE(e->APIKey(), QStringLiteral("sk-Grüße"));
    QVERIFY(e->IsConfigured()); // the library lacks IsConfigured: the base's answer
    QCOMPARE(e->proxyAddr(), QStringLiteral("other"));
    QCOMPARE(e->proxyPort(), -1);
    QCOMPARE(e->userAgent(), QString());
    // Holds the calls the library reports. APIKeyLength, EngineType, GetLastEngineErrorCode and
    // EngineDescription were answered by it too but leave no entry.
    QCOMPARE(g_calls, (QStringList{QStringLiteral("IsLocal()"), QStringLiteral("Init()"),
                                   QStringLiteral("SetConnectionSettings(proxy; 8080; u; p; agent)"),
                                   QStringLiteral("SetConnectionSettings(other; -1; ; ; )"),
                                   QStringLiteral("SetAPIKey(sk-Grüße)")}));
}

void TestExternalAIEngine::clickPosition_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QPoint>("pointIn");
    QTest::addColumn<bool>("foundIn");
    QTest::addColumn<QPoint>("pointOut");
    QTest::addColumn<bool>("foundOut");
    QTest::addColumn<QString>("call");
    // The flag changes from false to true and the point gets a negative and a large coordinate, so
    // both must come back in full width.
    QTest::newRow("found") << QStringLiteral("the OK button") << QPoint(5, 6) << false << QPoint(-12, 345678) << true
                           << QStringLiteral("ClickPositionForPrompt(the OK button; p; img; 5; 6; 0)");
    // The point keeps its incoming value while the flag changes from true to false. Booleans are
    // recorded as 0 and 1.
    QTest::newRow("not found") << QStringLiteral("none") << QPoint(-7, 8) << true << QPoint(-7, 8) << false
                               << QStringLiteral("ClickPositionForPrompt(none; p; img; -7; 8; 1)");
}

void TestExternalAIEngine::clickPosition()
{
    QFETCH(QString, prompt);
    QFETCH(QPoint, pointIn);
    QFETCH(bool, foundIn);
    QFETCH(QPoint, pointOut);
    QFETCH(bool, foundOut);
    QFETCH(QString, call);
    auto e = boundEngine<TExternalAICUAEngine>();
    QPoint pt = pointIn;
    bool found = foundIn;
    // The call succeeds in both rows: finding nothing is a valid answer, told by the flag and not
    // by the return value.
    QVERIFY(e->ClickPositionForPrompt(prompt, QStringLiteral("p"), QStringLiteral("img"), pt, found));
    QCOMPARE(pt, pointOut);
    QCOMPARE(found, foundOut);
    QCOMPARE(g_calls, QStringList{call});
}

// Here the library is loaded and offers some entry points but not others, so each call has to
// decide for itself whether to pass on or use the default.
void TestExternalAIEngine::missingEntryPointsGiveDefaults()
{
    auto e = boundEngine<TExternalAIGenTextImageEngine>();
    QVERIFY(e->EntryPoint(TEntry::GenerateText));
    QVERIFY(!e->EntryPoint(TEntry::CheckConnection));
    QVERIFY(!e->CheckConnection());
    QVERIFY(!e->NeedsAPIKey());
    QVERIFY(!e->CancelExecTask());
    QVERIFY(!e->IsConfigured());
    QCOMPARE(e->GetOptsUI(0), QString());
    QCOMPARE(e->SupportedSettings(QStringLiteral("m")), QStringLiteral("Length,Accuracy,Variation,Model"));
    QVERIFY(!e->SupportsVision(QStringLiteral("m")));
    QString out = QStringLiteral("untouched");
    QVERIFY(!e->TranslateText(kGreeting, QString(), QStringLiteral("de"), QString(), out));
    QVERIFY(!e->GenerateImage(kGreeting, QString(), out));
    QCOMPARE(out, QStringLiteral("untouched"));
    // None of the calls above may have reached the library.
    QCOMPARE(g_calls, QStringList());
}

void TestExternalAIEngine::destroyingCallsDeInitBeforeUnloading()
{
    auto e = boundEngine<TExternalAIImageEngine>();
    QVERIFY(e->IsLibraryLoaded());
    // Destroying the engine is the step under test. The record is a global and outlives it, so
    // both entries can still be read.
    e.reset();
    QCOMPARE(g_calls, (QStringList{QStringLiteral("DeInit()"), QStringLiteral("Unload()")}));
}

void TestExternalAIEngine::enginesOnOneLibraryShareIt()
{
    auto first = boundEngine<TExternalAITextEngine>();
    // Made directly, as the library is already in memory and the recorder set through the first
    // engine still applies.
    auto second = std::make_unique<TExternalAICUAEngine>(kLibrary);
    first.reset();
    QVERIFY(second->IsLibraryLoaded());
    QCOMPARE(second->EngineProviderName(), QStringLiteral("Grüße 𝄞 Engine"));
    // Each engine calls DeInit() for itself, but the library is unloaded only with the last one,
    // so "Unload()" stands once, at the end.
    second.reset();
    QCOMPARE(g_calls, (QStringList{QStringLiteral("DeInit()"), QStringLiteral("DeInit()"), QStringLiteral("Unload()")}));
}

void TestExternalAIEngine::progressCallback_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<bool>("answer");
    QTest::newRow("goes on") << true << true;
    QTest::newRow("asks to stop") << true << false;
    // Without a callback Configure() is expected to return false, hence the answer in this row.
    QTest::newRow("no callback") << false << false;
}

void TestExternalAIEngine::progressCallback()
{
    QFETCH(bool, given);
    QFETCH(bool, answer);
    auto e = boundEngine<TExternalAIEngine>();
    QStringList reports;
    // Stays empty in the row without a callback. Setting an empty one succeeds as well, and the
    // library then receives a null pointer.
    TExternalProgressCallback callback;
    if (given)
        callback = [&reports, answer](int APos, int AMax, const QString& ATitle) {
            // Turns one report into a text: position 3 of 10 with its title gives "3/10 Grüße 𝄞".
            reports << QStringLiteral("%1/%2 %3").arg(APos).arg(AMax).arg(ATitle);
            return answer;
        };
    QVERIFY(e->SetProgressCallback(callback, 7));
    // What the callback returns travels back through the library and becomes the result of
    // Configure().
    QCOMPARE(e->Configure(), answer);
    QCOMPARE(reports, given ? QStringList{QStringLiteral("3/10 Grüße 𝄞")} : QStringList());
    QCOMPARE(g_calls, (QStringList{u"SetProgressCallback(" + QString::fromLatin1(given ? "fn" : "null") + u"; 7)",
                                   QStringLiteral("Configure()")}));
}

// Supplies main() without a GUI; the .moc file is needed here because the test class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestExternalAIEngine)
#include "TestExternalAIEngine.moc"
