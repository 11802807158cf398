// SPDX-License-Identifier: GPL-3.0-or-later
// The engine of the OpenAI REST interface: text, image analysis, image generation and editing, translation and
// model selection, each operation one request of its TOpenAI client.
//
// Failure: every operation returns false with GetLastEngineError() (the service's text, the transport's text
// or a refusal; never the key) and GetLastEngineErrorCode() (the HTTP status, 0 without an answer); nothing
// raises out of the engine.
//
// Threads: the operations run on a worker under the engine's request lock (AcquireRequest); CancelExecTask()
// runs on the main thread and aborts the request in flight, so Stop frees the engine at once.
#pragma once

#include "ai/AIEngine.h"
#include "ai/OpenAI.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qv {

class TOpenAIEngine : public TAIEngine,
                      public IAIEngineTextImage,
                      public IAIEngineImage,
                      public IAIEngineText,
                      public IAIEngineTranslate,
                      public IAIModelSelection
{
public:
    /// An empty key; client name "Lexiburst".
    TOpenAIEngine();

    // ---- TAIEngine ----
    void SetAPIKey(const QString& Value) override;
    [[nodiscard]] bool IsConfigured() override;
    [[nodiscard]] int APIKeyLength() override;
    /// Aborts the request in flight, if any; true.
    bool CancelExecTask() override;
    /// The models list of the key's account; true when it answered with success.
    [[nodiscard]] bool CheckConnection() override;
    [[nodiscard]] QString EngineProviderHelpURL() override;
    [[nodiscard]] QString EngineProviderWebURL() override;
    [[nodiscard]] QString EngineProviderName() override;
    [[nodiscard]] TAIEngineType EngineType() override;
    [[nodiscard]] QString EngineUsageStats(int ALang) override;
    [[nodiscard]] QString GetLastEngineError() override;
    [[nodiscard]] int GetLastEngineErrorCode() override;

    // ---- Text ----
    [[nodiscard]] bool SupportsCustomInstructions() override;
    bool GenerateText(const QString& S, const QString& Params, QString& OutStr) override;
    void StartComplexAction(const QString& Params) override;
    bool ExecComplexAction(QString& OutStr) override;
    void AddInput(const QString& S, const QString& Params) override;
    void AddSystemInput(const QString& S, const QString& Params) override;

    // ---- Pictures (serves both picture interfaces) ----
    [[nodiscard]] bool SupportsVision(const QString& AModel) override;
    bool GenerateTextFromImage(const QString& S, const QString& Params, const QString& Img, QString& OutStr) override;
    [[nodiscard]] QString SupportedSizes() override;
    [[nodiscard]] QString SupportedImageModelIDs() override;
    [[nodiscard]] QString SupportedImageModelNames() override;
    bool GenerateImage(const QString& S, const QString& Params, QString& OutImg) override;
    /// The service answers with web addresses; the picture at the first one is fetched (same proxy, time-outs
    /// and cancel, no key) and `OutImg` gets the Base64 text of its bytes. Bytes that are no picture fail.
    bool EditImage(const QString& S, const QString& Params, const QString& OrigImg, QString& OutImg) override;

    // ---- Translation ----
    [[nodiscard]] QString SupportedLanguageIDs() override;
    [[nodiscard]] QString SupportedLanguageNames() override;
    [[nodiscard]] bool SupportsGlossaries() override;
    [[nodiscard]] bool SupportsIgnoredWords() override;
    [[nodiscard]] bool SupportsTranslationModelSelection() override;
    bool TranslateText(const QString& S, const QString& FromLang, const QString& ToLang, const QString& Params,
                       QString& OutStr) override;
    /// Does nothing; false.
    bool UpdateGlosaary(const QString& AGlossaryName, const QString& AFromLang, const QString& AToLang,
                        const QString& ADict) override;

    // ---- Model selection ----
    [[nodiscard]] QString SupportedModelIDs() override;
    [[nodiscard]] QString SupportedModelNames() override;
    [[nodiscard]] QString SupportedSettings(const QString& AModel) override;

    /// The client (tests read its builders and state).
    [[nodiscard]] TOpenAI& Client() { return *fOpenAI; }

private:
    /// Runs `op` at the engine boundary: a raised failure becomes false with its text as the last error.
    bool guarded(const std::function<bool()>& op);
    /// Execute() and the answer of the current type; true when no error and the answer is not empty.
    bool executeForText(QString& OutStr);
    /// An empty prompt: false with a text of its own (not an earlier request's), nothing sent.
    bool nothingToSend();

    std::unique_ptr<TOpenAI> fOpenAI;
    QStringList NewModelsAr;
};

/// A display name made from a model id: "-" as blanks, "gpt" in any case as "GPT", a letter after a blank
/// upper-cased.
[[nodiscard]] QString OpenAIModelNameFromID(const QString& id);

} // namespace qv
