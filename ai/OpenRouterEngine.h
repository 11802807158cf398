// SPDX-License-Identifier: GPL-3.0-or-later
// The chat engine of OpenRouter, which routes chat requests to many providers' models under one key: text,
// image analysis, translation, the models with the settings each accepts, and the credit left on the key.
// Bearer key; the OpenRouter row of the address table below "/api/v1"; the AI time-outs of the settings. The
// connection check takes the user agent and proxy of the internet settings (ChatAIEngine.h).
//
// Threads: as the frame. The model list is process-wide (OpenRouterModels()), guarded; readers take a copy.
// The asynchronous model read answers on the main thread and is dropped when the engine is gone first.
#pragma once

#include "ai/ChatAIEngine.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace qv {

struct TOpenRouterModel {
    QString ID;
    QString Name;
    QString Description;
    QString Settings;         ///< the editor settings the model accepts, comma-joined in alphabetical order
    QString InputModalities;  ///< comma-joined
    QString OutputModalities; ///< comma-joined
};

/// A copy of the model list. Any thread.
[[nodiscard]] std::vector<TOpenRouterModel> OpenRouterModels();
void SetOpenRouterModels(std::vector<TOpenRouterModel> models);

/// The records of a models answer, in order, into `models`: "Model" and, from "supported_parameters",
/// "Variation" for "temperature", "Length" for "max_tokens" and "Accuracy" for "presence_penalty", sorted
/// ignoring ASCII case without duplicates ("Model" without that array). False when an element could not be
/// read (the records before it stay). Pure; never raises.
bool ParseOpenRouterModels(const QByteArray& body, std::vector<TOpenRouterModel>& models);

class TOpenRouterAIEngine final : public TChatAIEngine
{
public:
    TOpenRouterAIEngine();
    /// Aborts the engine's requests; a model read still on its way is dropped.
    ~TOpenRouterAIEngine() override;

    // ---- TAIEngine ----
    [[nodiscard]] int APIKeyLength() override;
    /// True; the callback is never called.
    bool SetProgressCallback(TExternalProgressCallback ACallback, int ALang) override;
    /// Takes the internet settings' user agent and proxy, then the credits (and, when they are there, the
    /// models).
    [[nodiscard]] bool CheckConnection() override;
    [[nodiscard]] QString EngineProviderHelpURL() override;
    [[nodiscard]] QString EngineProviderWebURL() override;
    [[nodiscard]] QString EngineProviderName() override;
    [[nodiscard]] QString EngineDescription(int ALang) override;
    /// Asks for the credits (a request: may take long); "Balance left: %.2f %s", empty when that failed.
    [[nodiscard]] QString EngineUsageStats(int ALang) override;
    /// Starts FillModelsAsync(); true.
    bool Init() override;

    // ---- Models ----
    [[nodiscard]] QString SupportedModelIDs() override;
    [[nodiscard]] QString SupportedModelNames() override;
    /// The record's settings (id compared ignoring ASCII case); "Model" for an unknown model or none.
    [[nodiscard]] QString SupportedSettings(const QString& AModel) override;
    /// The record's input modalities hold "image" (ASCII case ignored); false for an unknown model.
    [[nodiscard]] bool SupportsVision(const QString& AModel) override;
    [[nodiscard]] QString SupportedLanguageIDs() override;
    [[nodiscard]] QString SupportedLanguageNames() override;

    /// GET "credits"; true when the key has bought credits (total not 0).
    bool GetCredits();
    [[nodiscard]] double CreditsBalance() const { return m_totalCredits.load() - m_usedCredits.load(); }
    /// GET "models" unless they were read and `Force` is false; true when an answer came.
    bool LoadModels(bool Force);
    /// The same read on the thread pool when the models are not read yet. Main thread.
    void FillModelsAsync();
    [[nodiscard]] bool ModelsLoaded() const { return m_modelsLoaded.load(); }
    /// `Model` when the list holds it (exactly), else the default model.
    [[nodiscard]] QString TextModel(const QString& Model);
    /// Always the default model.
    [[nodiscard]] QString VisionModel(const QString& Model);

protected:
    TChatRequest TextRequest(const QString& prompt, const OptionList& options) override;
    TChatRequest ImageRequest(const QString& prompt, const OptionList& options, const QString& img) override;
    TChatRequest ConversationRequest(const std::vector<TChatInput>& inputs, const OptionList& options) override;
    QString ReadAnswer(TChatRequestKind kind, const QByteArray& body) override;
    /// `cycleError` when the cycle left one, else the answer's error message, else the whole answer.
    QString TranslationParams(int maxLength, const OptionList& params) override;
    QString BaseURL() override;
    /// The bearer key.
    void SetHeaders(AIHttpCall& call) override;

private:
    std::atomic<double> m_totalCredits{0};
    std::atomic<double> m_usedCredits{0};
    std::atomic_bool m_modelsLoaded{false};
    // Declared after the frame's client, so it goes first: a late answer finds no context and is dropped.
    std::unique_ptr<QObject> m_context;
};

} // namespace qv
