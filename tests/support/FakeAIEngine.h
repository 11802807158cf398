// SPDX-License-Identifier: GPL-3.0-or-later
// A recording fake AI engine for tests of the registry, the AI executors and the AI editors.
//
// FakeAIEngine<Interfaces...> implements TAIEngine and exactly the capability interfaces named. Every operation
// is recorded (name and arguments, in call order); requests answer with the scripted result. Set the scripted
// fields before requests start; the record may be read from any thread (it is guarded). onRequest runs on the
// requesting thread inside every request, before the answer, so a test can hold a request (to cancel it, or to
// see that a second request waits).
//
// Header-only; a test using it links qv_ai.
#pragma once

#include "ai/AIEngine.h"
#include "tests/support/ScopedAIEngines.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qv::test {

/// One recorded operation.
struct FakeAICall {
    QString op;
    QStringList args;
    /// "Op(arg1; arg2)".
    [[nodiscard]] QString text() const { return op + QLatin1Char('(') + args.join(u"; ") + QLatin1Char(')'); }
};

class RecordingAIEngine : public TAIEngine
{
public:
    explicit RecordingAIEngine(QString providerName, TAIEngineType type = 0)
        : m_providerName(std::move(providerName)), m_type(type)
    {
    }

    // ---- Script (set before requests run) ----
    bool result = true;                    ///< result of every request
    QString answer = QStringLiteral("answer"); ///< text (or Base64 picture) a successful request returns
    QString errorText = QStringLiteral("fake failure"); ///< last error after a failed request
    int errorCode = 0;                     ///< last error code after a failed request
    bool connectionOk = true;              ///< CheckConnection
    bool supportsCustomInstructions = true;
    bool supportsVision = true;
    QPoint point;                          ///< ClickPositionForPrompt
    bool found = true;
    QString modelIDs = QStringLiteral("m1,m2");
    QString modelNames = QStringLiteral("Model 1,Model 2");
    QString supportedSettings = QStringLiteral("Length,Accuracy,Variation,Model");
    QString sizes = QStringLiteral("1024x1024");
    QString imageModelIDs = QStringLiteral("i1");
    QString imageModelNames = QStringLiteral("Image 1");
    QString languageIDs = QStringLiteral("en,de");
    QString languageNames = QStringLiteral("English,German");
    std::function<void(const FakeAICall& call)> onRequest;

    /// Set by CancelExecTask (any thread may read it).
    std::atomic_bool cancelRequested{false};

    // ---- Record ----
    [[nodiscard]] std::vector<FakeAICall> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    /// The recorded calls as FakeAICall::text().
    [[nodiscard]] QStringList callTexts() const
    {
        QStringList out;
        for (const auto& c : calls())
            out << c.text();
        return out;
    }
    void clearCalls()
    {
        const std::lock_guard lock(m_mutex);
        m_calls.clear();
    }
    void record(const QString& op, const QStringList& args = {})
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back({op, args});
    }
    /// Records a request, runs onRequest, then answers it from the script.
    bool request(const QString& op, const QStringList& args, QString* out = nullptr)
    {
        record(op, args);
        if (onRequest)
            onRequest(FakeAICall{op, args});
        const std::lock_guard lock(m_mutex);
        if (!result) {
            m_lastError = errorText;
            m_lastErrorCode = errorCode;
        }
        if (out)
            *out = result ? answer : QString();
        return result;
    }

    // ---- TAIEngine ----
    bool CheckConnection() override
    {
        record(QStringLiteral("CheckConnection"));
        return connectionOk;
    }
    QString EngineProviderHelpURL() override { return QStringLiteral("https://help.invalid/") + m_providerName; }
    QString EngineProviderWebURL() override { return QStringLiteral("https://web.invalid/") + m_providerName; }
    QString EngineProviderName() override { return m_providerName; }
    TAIEngineType EngineType() override { return m_type; }
    QString EngineUsageStats(int /*ALang*/) override { return {}; }
    QString GetLastEngineError() override
    {
        const std::lock_guard lock(m_mutex);
        return m_lastError;
    }
    int GetLastEngineErrorCode() override
    {
        const std::lock_guard lock(m_mutex);
        return m_lastErrorCode;
    }
    bool CancelExecTask() override
    {
        cancelRequested = true;
        record(QStringLiteral("CancelExecTask"));
        return true;
    }

private:
    QString m_providerName;
    TAIEngineType m_type;
    mutable std::mutex m_mutex;
    std::vector<FakeAICall> m_calls;
    QString m_lastError;
    int m_lastErrorCode = 0;
};

/// The recording implementation of one capability interface; mixed into FakeAIEngine.
template <class I>
class FakeCapability;

namespace detail {
/// The engine a mixin belongs to (a cross-cast: the mixin and the engine are siblings in FakeAIEngine).
inline RecordingAIEngine& fakeEngineOf(IAIInterface* mixin)
{
    return dynamic_cast<RecordingAIEngine&>(*mixin);
}
} // namespace detail

template <>
class FakeCapability<IAIEngineText> : public IAIEngineText
{
public:
    bool SupportsCustomInstructions() override { return self().supportsCustomInstructions; }
    bool GenerateText(const QString& S, const QString& Params, QString& OutStr) override
    {
        return self().request(QStringLiteral("GenerateText"), {S, Params}, &OutStr);
    }
    void StartComplexAction(const QString& Params) override
    {
        self().record(QStringLiteral("StartComplexAction"), {Params});
    }
    bool ExecComplexAction(QString& OutStr) override
    {
        return self().request(QStringLiteral("ExecComplexAction"), {}, &OutStr);
    }
    void AddInput(const QString& S, const QString& Params) override
    {
        self().record(QStringLiteral("AddInput"), {S, Params});
    }
    void AddSystemInput(const QString& S, const QString& Params) override
    {
        self().record(QStringLiteral("AddSystemInput"), {S, Params});
    }

private:
    RecordingAIEngine& self() { return detail::fakeEngineOf(this); }
};

template <>
class FakeCapability<IAIEngineTextImage> : public IAIEngineTextImage
{
public:
    bool SupportsVision(const QString& /*AModel*/) override { return self().supportsVision; }
    bool GenerateTextFromImage(const QString& S, const QString& Params, const QString& Img, QString& OutStr) override
    {
        return self().request(QStringLiteral("GenerateTextFromImage"), {S, Params, Img}, &OutStr);
    }

private:
    RecordingAIEngine& self() { return detail::fakeEngineOf(this); }
};

template <>
class FakeCapability<IAIEngineImage> : public IAIEngineImage
{
public:
    QString SupportedSizes() override { return self().sizes; }
    bool SupportsVision(const QString& /*AModel*/) override { return self().supportsVision; }
    QString SupportedImageModelIDs() override { return self().imageModelIDs; }
    QString SupportedImageModelNames() override { return self().imageModelNames; }
    bool GenerateTextFromImage(const QString& S, const QString& Params, const QString& Img, QString& OutStr) override
    {
        return self().request(QStringLiteral("GenerateTextFromImage"), {S, Params, Img}, &OutStr);
    }
    bool GenerateImage(const QString& S, const QString& Params, QString& OutImg) override
    {
        return self().request(QStringLiteral("GenerateImage"), {S, Params}, &OutImg);
    }
    bool EditImage(const QString& S, const QString& Params, const QString& OrigImg, QString& OutImg) override
    {
        return self().request(QStringLiteral("EditImage"), {S, Params, OrigImg}, &OutImg);
    }

private:
    RecordingAIEngine& self() { return detail::fakeEngineOf(this); }
};

template <>
class FakeCapability<IAIEngineTranslate> : public IAIEngineTranslate
{
public:
    QString SupportedLanguageIDs() override { return self().languageIDs; }
    QString SupportedLanguageNames() override { return self().languageNames; }
    bool SupportsGlossaries() override { return true; }
    bool SupportsIgnoredWords() override { return true; }
    bool SupportsTranslationModelSelection() override { return true; }
    bool TranslateText(const QString& S, const QString& FromLang, const QString& ToLang, const QString& Params,
                       QString& OutStr) override
    {
        return self().request(QStringLiteral("TranslateText"), {S, FromLang, ToLang, Params}, &OutStr);
    }
    bool UpdateGlosaary(const QString& AGlossaryName, const QString& AFromLang, const QString& AToLang,
                        const QString& ADict) override
    {
        return self().request(QStringLiteral("UpdateGlosaary"), {AGlossaryName, AFromLang, AToLang, ADict});
    }

private:
    RecordingAIEngine& self() { return detail::fakeEngineOf(this); }
};

template <>
class FakeCapability<IAIEngineCUA> : public IAIEngineCUA
{
public:
    bool ClickPositionForPrompt(const QString& S, const QString& Params, const QString& Img, QPoint& Pt,
                                bool& Found) override
    {
        RecordingAIEngine& e = self();
        const bool ok = e.request(QStringLiteral("ClickPositionForPrompt"), {S, Params, Img});
        Found = ok && e.found;
        Pt = Found ? e.point : QPoint();
        return ok;
    }

private:
    RecordingAIEngine& self() { return detail::fakeEngineOf(this); }
};

template <>
class FakeCapability<IAIModelSelection> : public IAIModelSelection
{
public:
    QString SupportedModelIDs() override { return self().modelIDs; }
    QString SupportedModelNames() override { return self().modelNames; }
    QString SupportedSettings(const QString& /*AModel*/) override { return self().supportedSettings; }

private:
    RecordingAIEngine& self() { return detail::fakeEngineOf(this); }
};

/// A recording engine with exactly the capability interfaces `Interfaces`.
template <class... Interfaces>
class FakeAIEngine final : public RecordingAIEngine, public FakeCapability<Interfaces>...
{
public:
    using RecordingAIEngine::RecordingAIEngine;
};

/// Engines with the provider names, interface sets, kind numbers and order of the program's five engines.
struct FakeProviders {
    std::shared_ptr<RecordingAIEngine> openAI, ollama, anthropic, screenGrasp, openRouter;
    [[nodiscard]] std::vector<std::shared_ptr<RecordingAIEngine>> all() const
    {
        return {openAI, ollama, anthropic, screenGrasp, openRouter};
    }
};

[[nodiscard]] inline FakeProviders makeFakeProviders()
{
    using ChatEngine = FakeAIEngine<IAIEngineText, IAIEngineTextImage, IAIEngineTranslate, IAIModelSelection>;
    FakeProviders p;
    p.openAI = std::make_shared<
        FakeAIEngine<IAIEngineText, IAIEngineTextImage, IAIEngineImage, IAIEngineTranslate, IAIModelSelection>>(
        QStringLiteral("OpenAI"), 0);
    p.ollama = std::make_shared<ChatEngine>(QStringLiteral("Ollama"), 8);
    p.anthropic = std::make_shared<ChatEngine>(QStringLiteral("Anthropic (Claude)"), 8);
    p.screenGrasp = std::make_shared<FakeAIEngine<IAIEngineCUA, IAIModelSelection>>(QStringLiteral("ScreenGrasp"), 0);
    p.openRouter = std::make_shared<ChatEngine>(QStringLiteral("OpenRouter"), 8);
    return p;
}

} // namespace qv::test
