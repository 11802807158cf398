// SPDX-License-Identifier: GPL-3.0-or-later
// The chat engine of a local Ollama server: text, image analysis, translation and the list of the models
// installed on the server. Plain HTTP to this machine (the Ollama row of the address table, below "/api"), no
// proxy, no key, a read time-out of one hour for slow local models.
//
// The installed models are one process-wide list (OllamaModels()), rewritten by the model reads of the engine
// (and the wizard's installs and removals) and read by the editors and the requests: it is guarded, readers
// take a copy.
//
// Threads: as the frame (ChatAIEngine.h). The engine is created on the main thread; its asynchronous model
// reads (FillModelsAsync) answer there and are dropped when the engine is gone first. CheckConnection(),
// LoadModels() and IsConfigured() may run on any thread and never take the request lock.
#pragma once

#include "ai/ChatAIEngine.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <span>
#include <vector>

namespace qv {

/// An installed model.
struct TOllamaModel {
    QString ID;   ///< as the server names it ("llama3.2:latest")
    QString Name; ///< its display name
};

/// A copy of the installed-model list. Any thread.
[[nodiscard]] std::vector<TOllamaModel> OllamaModels();
/// Replaces the installed-model list. Any thread.
void SetOllamaModels(std::vector<TOllamaModel> models);

/// A row of the model catalogue: an id and its display name.
struct TOllamaCatalogueRow {
    const char16_t* id;
    const char16_t* name;
};
/// The 31 rows of the catalogue, in order.
[[nodiscard]] std::span<const TOllamaCatalogueRow> OllamaCatalogue();

/// The codes and English names of the 56 languages the local models are asked to translate, comma-joined in
/// table order (the OpenRouter engine offers the same table).
[[nodiscard]] QString OllamaLanguageIDs();
[[nodiscard]] QString OllamaLanguageNames();

// ---- The readers of the server's answers (pure; never raise) ----

/// The answer text of a generate answer ("response", trimmed) or of a chat answer ("message"."content");
/// empty when the answer holds none.
[[nodiscard]] QString OllamaAnswerText(const QByteArray& body, bool generate);
/// The answer's "error" without "<ctrl99>" and surrounding blanks; else `fallback`; else the whole answer.
[[nodiscard]] QString OllamaErrorText(const QByteArray& body, const QString& fallback);
/// The "name" of every element of "models", in order, into `ids`; false when an element could not be read
/// (the names before it stay).
bool ParseOllamaTags(const QByteArray& body, QStringList& ids);

class TOllamaAIEngine final : public TChatAIEngine
{
public:
    /// Queues the first read of the installed models until the event loop runs.
    TOllamaAIEngine();
    /// Aborts the engine's requests; a model read still on its way is dropped.
    ~TOllamaAIEngine() override;

    // ---- TAIEngine ----
    [[nodiscard]] bool IsLocal() override;
    [[nodiscard]] bool NeedsAPIKey() override;
    [[nodiscard]] int APIKeyLength() override;
    [[nodiscard]] bool HasExtAuthentication() override;
    /// With the server answering, the installed models (read once); otherwise false with the list emptied.
    [[nodiscard]] bool CheckConnection() override;
    bool Configure() override;
    /// Two connection checks; true when the second succeeds and a model is installed.
    [[nodiscard]] bool IsConfigured() override;
    [[nodiscard]] QString EngineProviderHelpURL() override;
    [[nodiscard]] QString EngineProviderWebURL() override;
    [[nodiscard]] QString EngineProviderName() override;
    [[nodiscard]] QString EngineDescription(int ALang) override;
    [[nodiscard]] QString EngineUsageStats(int ALang) override;
    /// Starts FillModelsAsync(); true.
    bool Init() override;

    // ---- Models ----
    [[nodiscard]] QString SupportedModelIDs() override;
    [[nodiscard]] QString SupportedModelNames() override;
    /// "Accuracy,Variation,Model" for every model.
    [[nodiscard]] QString SupportedSettings(const QString& AModel) override;
    /// The name without its ":latest" begins with "llava" or is one of the vision models (ASCII case ignored).
    [[nodiscard]] bool SupportsVision(const QString& AModel) override;
    [[nodiscard]] QString SupportedLanguageIDs() override;
    [[nodiscard]] QString SupportedLanguageNames() override;

    /// Whether the server answers its model list with any text.
    [[nodiscard]] bool ServerRunning();
    /// Reads the installed models unless they were read and `Force` is false; true when they were read.
    bool LoadModels(bool Force);
    /// The same read on the thread pool; the list is replaced on the main thread when the answer is in. Main
    /// thread.
    void FillModelsAsync();
    [[nodiscard]] bool ModelsLoaded() const { return m_modelsLoaded.load(); }
    /// The catalogue's name of `ID` (or of `ID` without ":latest"), an installed model's name, or `ID` with a
    /// capital first letter and blanks for ":".
    [[nodiscard]] QString DisplayName(const QString& ID);
    /// An installed id equals `Name` or contains `Name` followed by ":latest".
    [[nodiscard]] bool IsModelInstalled(const QString& Name);
    /// The installed model a text request for `Model` takes.
    [[nodiscard]] QString TextModel(const QString& Model);
    /// The installed model an image request for `Model` takes.
    [[nodiscard]] QString VisionModel(const QString& Model);

protected:
    TChatRequest TextRequest(const QString& prompt, const OptionList& options) override;
    TChatRequest ImageRequest(const QString& prompt, const OptionList& options, const QString& img) override;
    TChatRequest ConversationRequest(const std::vector<TChatInput>& inputs, const OptionList& options) override;
    QString ReadAnswer(TChatRequestKind kind, const QByteArray& body) override;
    /// The answer's "error" (cleaned), else `cycleError`, else the whole answer.
    QString ErrorText(const QByteArray& body, const QString& cycleError) override;
    QString TranslationParams(int maxLength, const OptionList& params) override;
    QString BaseURL() override;
    /// Direct: a local server.
    net::ProxyChoice Proxy() override;

private:
    /// Replaces the list from a non-empty tags answer; false when an element could not be read (the ones
    /// before it stay).
    bool takeModels(const QByteArray& body);

    std::atomic_bool m_modelsLoaded{false};
    // Declared after the frame's client, so it goes first: a late answer finds no context and is dropped.
    std::unique_ptr<QObject> m_context;
};

} // namespace qv
