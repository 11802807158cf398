// SPDX-License-Identifier: GPL-3.0-or-later
// The chat engine of a local Ollama server: text, image analysis, translation and the list of the models
// installed on the server. Plain HTTP to this machine (the Ollama row of the address table, below "/api"), no
// proxy, no key, the AI connect time-out and a read time-out of one hour for slow local models (the settings
// offer no read time-out for a local engine). The availability checks (the model-list reads of ServerRunning,
// LoadModels and FillModelsAsync, and with them CheckConnection and IsConfigured) wait kOllamaProbeTimeoutMs for
// the answer, so a server that accepts and never answers holds no caller for long.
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
#include <functional>
#include <memory>
#include <mutex>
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

/// The engine's texts of the configuration dialogue: kind 1 "Deleting…", 2 the download title (with "%1"), 5 the
/// message about the missing server, 6 "More Models…", 7 the page's tip, 8 the empty choice, 9 the address of the
/// documentation page. German for language 7, English otherwise; empty for other kinds.
[[nodiscard]] QString OllamaText(int ALang, int kind);

/// Reads the pull answer's stream: one JSON object per line, the lines possibly split across the pieces that
/// arrive. A line is read only when its line feed is in (or at finish()), so a split line is never parsed in
/// halves. Pure; never raises.
class TOllamaPullReader
{
public:
    /// Progress of a "downloading"/"pulling" line with a total other than 0: percent (0..100).
    std::function<void(int percent)> onProgress;

    /// Takes the next piece of the answer.
    void feed(const QByteArray& chunk);
    /// Reads what is left after the last line feed (the answer ended without one).
    void finish();
    /// Whether a line carried an "error" (without a "status"), and its text.
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] QString error() const { return m_error; }

private:
    void readLine(const QByteArray& line);

    QByteArray m_pending; // the unfinished line
    bool m_failed = false;
    QString m_error;
};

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

/// The longest silence the availability checks of the local server wait for (milliseconds).
inline constexpr int kOllamaProbeTimeoutMs = 5000;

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
    /// Two connection checks; true when the second succeeds and a model is installed. A server that did not
    /// answer the first is not asked again.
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

    /// The base address the requests go to (the "AI" setting of the server's address).
    [[nodiscard]] QString ServerAddress() override;
    /// The last ServerRunning() got no answer.
    [[nodiscard]] bool ServerSilent() override;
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
    /// The installed model `ID` counts as `Name`: it equals it or contains it followed by ":latest".
    [[nodiscard]] static bool IsInstalledAs(const QString& ID, const QString& Name);
    /// The installed model a text request for `Model` takes.
    [[nodiscard]] QString TextModel(const QString& Model);
    /// The installed model an image request for `Model` takes.
    [[nodiscard]] QString VisionModel(const QString& Model);

    // ---- Configuration (the plug-in wizard's dialogue; see OllamaConfig.cpp) ----
    /// `InstURI` the server's download page, `MsgText` text 5; whether the server answers its model list
    /// (within seconds; CancelConfigurationTask() aborts the check).
    [[nodiscard]] bool IsNeededAppInstalled(int ALang, QString& InstURI, QString& MsgText) override;
    /// Fewer than all catalogue rows are installed.
    [[nodiscard]] bool IsConfigurable() override;
    /// Keeps the callback and its language for ConfigurePython(); an empty callback withdraws it. Main thread.
    bool SetProgressCallback(TExternalProgressCallback ACallback, int ALang) override;
    /// The check-list of the catalogue and the other installed models (names escaped for XML), the tip and the
    /// link to the documentation. Every installed model is checked: in the catalogue row it counts as
    /// (IsInstalledAs), else in a row of its own after the catalogue.
    [[nodiscard]] QString GetOptsUI(int ALang) override;
    /// Takes the ids checked in the answer's list (id 1), and the installed models of the last page whose
    /// rows are all unchecked; true.
    bool SetOptsValues(const QString& Value) override;
    /// Deletes the installed models the user unchecked on the page, then downloads the chosen ones that are
    /// missing; false (text 8 as the last error) when nothing was chosen. A model the page did not show is
    /// never deleted. Runs on the wizard's task.
    bool ConfigurePython() override;
    /// Asks the running configuration to stop and aborts its transfer at once. Any thread.
    bool CancelConfigurationTask() override;

    /// The chosen ids of the last answer, in list order.
    [[nodiscard]] QStringList SelectedModels() const;
    /// The installed models the last answer unchecked, in installed order.
    [[nodiscard]] QStringList UncheckedModels() const;
    /// The id of an installed model of that name, else of the catalogue row of that name, else `Name`.
    [[nodiscard]] QString ModelIdFromName(const QString& Name);
    /// Downloads `ID`; it is appended to the installed models only when the transfer ended with a status below
    /// 400, no error line and no cancel.
    void Pull(const QString& ID);
    /// Removes the installed model at `Index` on the server; the list drops it when the server answered with
    /// a status below 500.
    void DeleteModel(int Index);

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
    /// The model-list read of the availability checks: GET "tags" with the short read limit.
    [[nodiscard]] AIHttpCall probeCall();
    /// Replaces the list from a non-empty tags answer; false when an element could not be read (the ones
    /// before it stay).
    bool takeModels(const QByteArray& body);

    /// Calls the progress callback when one is set; its answer is not used.
    void progress(int APos, int AMax, const QString& ATitle);

    std::atomic_bool m_modelsLoaded{false};
    std::atomic_bool m_serverAnswered{false}; ///< the last ServerRunning() got an answer
    std::atomic_bool m_configCanceled{false};
    mutable std::mutex m_configMutex;
    TExternalProgressCallback m_progressCallback; // guarded by m_configMutex
    int m_progressLang = 0;                       // guarded by m_configMutex
    QStringList m_selectedModels;                 // guarded by m_configMutex
    /// Every row of the last page that showed installed models: its name and the ids it showed.
    std::vector<std::pair<QString, QStringList>> m_pageModels; // guarded by m_configMutex
    QStringList m_uncheckedModels;                // guarded by m_configMutex
    QString m_progressTitle;                      // the configuration task's only
    // The configuration's own requests, so that a cancel aborts them and nothing else of the engine.
    AIHttpClient m_configHttp{QByteArrayLiteral("DrovaneAIClient")};
    // Declared after the frame's client, so it goes first: a late answer finds no context and is dropped.
    std::unique_ptr<QObject> m_context;
};

} // namespace qv
