// SPDX-License-Identifier: GPL-3.0-or-later
// The AI engine base (`TAIEngine`), the capability interfaces an engine implements and the process-wide engine
// registry with its pickers.
//
// Ownership: engines are held by std::shared_ptr. The registry keeps one reference to each registered engine
// until ClearAIEngines(); the pickers hand out interface pointers that share ownership of the whole engine
// (aliasing shared_ptr), so an interface pointer keeps its engine alive.
//
// Threads: engines are created and registered on the main thread after the application object exists (their
// HTTP clients need it) and released before it is destroyed. The pickers, `CancelExecTask`, `IsConfigured` and
// the list getters run on the main thread; requests through the capability interfaces run on a worker task.
// An engine serves one request (or one conversation) at a time: whoever runs requests holds the engine's
// request lock (AcquireRequest) for the whole request or conversation; a second caller waits.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qv {

/// Kind number of an engine, 0..10. Nothing branches on it; the OpenAI and screen-grounding engines are 0, the
/// local and chat-style engines 8.
using TAIEngineType = std::uint8_t;

/// Progress of a running configuration task: position, end and what is being done. Called on the engine's
/// worker thread; the supplier may block until it has shown the progress. Returns false to ask for a stop.
using TExternalProgressCallback = std::function<bool(int APos, int AMax, const QString& ATitle)>;

/// The capabilities an engine may offer, one per interface below; the registry's ModelSelectionEngine takes
/// one to name the capability an engine must offer besides model selection.
enum class TAICapability : std::uint8_t {
    Text,
    TextImage,
    Image,
    Translate,
    CUA,
    ModelSelection,
};

/// The common root of the capability interfaces; engines are reached only through interface pointers.
class IAIInterface
{
public:
    virtual ~IAIInterface() = default;

protected:
    IAIInterface() = default;
    IAIInterface(const IAIInterface&) = default;
    IAIInterface& operator=(const IAIInterface&) = default;
};

/// Base of every AI provider engine. The base behaviour of each operation is that of an engine without the
/// feature; the pure operations are what each engine must give.
///
/// Failure protocol of every operation of the capability interfaces: a false result, an empty answer for text
/// and image requests counting as failure, with GetLastEngineError() giving a text for the user and
/// GetLastEngineErrorCode() a number (the HTTP status for HTTP services).
class TAIEngine : public virtual IAIInterface, public std::enable_shared_from_this<TAIEngine>
{
public:
    /// Every string empty, proxy port 80.
    TAIEngine() = default;
    ~TAIEngine() override = default;
    TAIEngine(const TAIEngine&) = delete;
    TAIEngine& operator=(const TAIEngine&) = delete;

    /// Name of the client application, sent where a service asks for a user or client name.
    [[nodiscard]] QString ClientName() const { return fClientName; }
    virtual void SetClientName(const QString& Value);
    /// The user's key for the provider's service; empty when none is set.
    [[nodiscard]] QString APIKey() const { return fAPIKey; }
    virtual void SetAPIKey(const QString& Value);

    /// True when the service runs on this machine.
    [[nodiscard]] virtual bool IsLocal();
    /// False when a local application the engine needs is missing; then `InstURI` says where to get it and
    /// `MsgText` holds a message in UI language `ALang`.
    [[nodiscard]] virtual bool IsNeededAppInstalled(int ALang, QString& InstURI, QString& MsgText);
    virtual bool ConfigurePython();
    /// Runs the engine's configuration task (on the wizard's worker); false when there is none or it failed.
    virtual bool Configure();
    virtual bool CancelConfigurationTask();
    /// Main thread, possibly while a request runs on a worker: an engine that can abort its running request
    /// does so here. True when there was nothing to cancel or the cancel was passed on.
    virtual bool CancelExecTask();
    /// Description of the engine's option pages in UI language `ALang` (the plug-in wizard's format); empty:
    /// none.
    [[nodiscard]] virtual QString GetOptsUI(int ALang);
    virtual bool SetOptsValues(const QString& Value);
    /// True when the engine has what it needs to run requests; the base: a key is set.
    [[nodiscard]] virtual bool IsConfigured();
    [[nodiscard]] virtual bool NeedsAPIKey();
    [[nodiscard]] virtual bool IsConfigurable();
    [[nodiscard]] virtual bool HasExtAuthentication();
    /// Gives the engine the wizard's progress callback; false when the engine reports no progress.
    virtual bool SetProgressCallback(TExternalProgressCallback ACallback, int ALang);
    /// Expected key length; 0: none.
    [[nodiscard]] virtual int APIKeyLength();
    /// True when the service answers with the current key and settings. May take long: call on a worker.
    [[nodiscard]] virtual bool CheckConnection() = 0;
    [[nodiscard]] virtual QString EngineProviderHelpURL() = 0;
    [[nodiscard]] virtual QString EngineProviderWebURL() = 0;
    /// The provider name; the registry compares it exactly (case-sensitive).
    [[nodiscard]] virtual QString EngineProviderName() = 0;
    [[nodiscard]] virtual TAIEngineType EngineType() = 0;
    [[nodiscard]] virtual QString EngineDescription(int ALang);
    [[nodiscard]] virtual QString EngineConfigDescription(int ALang);
    /// Usage or credit information in UI language `ALang`.
    [[nodiscard]] virtual QString EngineUsageStats(int ALang) = 0;
    /// For an engine whose requests go to a server the user runs (a local model server): that server's base
    /// address; empty for a hosted service.
    [[nodiscard]] virtual QString ServerAddress();
    /// Whether the last check of that server got no answer at all (GetLastEngineError() says why); false for
    /// a hosted service.
    [[nodiscard]] virtual bool ServerSilent();
    /// Text of the last failure.
    [[nodiscard]] virtual QString GetLastEngineError() = 0;
    [[nodiscard]] virtual int GetLastEngineErrorCode();
    /// Once after the settings are loaded.
    virtual bool Init();
    virtual bool DeInit();
    /// Stores the proxy and user agent the engine's requests use (a port of 0 is stored as 0).
    virtual void SetConnectionSettings(const QString& AProxyAddr, int AProxyPort, const QString& AProxyUsr,
                                       const QString& AProxyPass, const QString& AUserAgent);

    /// Holds the engine for one request or conversation; a second caller (any thread) waits until the lock is
    /// released. The same thread may take it again (an executor holding it may call a routine that takes it).
    /// CancelExecTask never takes it.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> AcquireRequest() const
    {
        return std::unique_lock<std::recursive_mutex>(m_requestMutex);
    }

protected:
    QString fAPIKey;
    QString fProxyAddr;
    std::int32_t fProxyPort = 80;
    QString fProxyUsr;
    QString fProxyPass;
    QString fUserAgent;
    QString fClientName;

private:
    mutable std::recursive_mutex m_requestMutex;
};

/// Text generation and conversations. `Params` is an option text (see AIOptions.h).
class IAIEngineText : public virtual IAIInterface
{
public:
    static constexpr TAICapability kCapability = TAICapability::Text;

    /// Whether the engine takes custom instructions (the standing instructions, sent as system input).
    [[nodiscard]] virtual bool SupportsCustomInstructions() = 0;
    /// One request with the user's text `S`; the answer in `OutStr`.
    virtual bool GenerateText(const QString& S, const QString& Params, QString& OutStr) = 0;
    /// Begins a conversation: drops the messages of an earlier one and applies the options.
    virtual void StartComplexAction(const QString& Params) = 0;
    /// Sends the conversation built since StartComplexAction; the answer in `OutStr`.
    virtual bool ExecComplexAction(QString& OutStr) = 0;
    /// Appends a message; the options "role" (default "user") and "type" (default "text") give its role and
    /// content type.
    virtual void AddInput(const QString& S, const QString& Params) = 0;
    /// Appends a message with role "system"; the option "type" (default "text") gives its content type.
    virtual void AddSystemInput(const QString& S, const QString& Params) = 0;
};

/// Text about a picture.
class IAIEngineTextImage : public virtual IAIInterface
{
public:
    static constexpr TAICapability kCapability = TAICapability::TextImage;

    /// Whether model `AModel` accepts images.
    [[nodiscard]] virtual bool SupportsVision(const QString& AModel) = 0;
    /// One request about the picture `Img` (Base64 text of a JPEG file) with question `S`.
    virtual bool GenerateTextFromImage(const QString& S, const QString& Params, const QString& Img,
                                       QString& OutStr) = 0;
};

/// Image generation and editing. Lists are comma-joined without blanks; ids and names have equal length.
class IAIEngineImage : public virtual IAIInterface
{
public:
    static constexpr TAICapability kCapability = TAICapability::Image;

    /// Sizes offered, each as width "x" height in pixels.
    [[nodiscard]] virtual QString SupportedSizes() = 0;
    [[nodiscard]] virtual bool SupportsVision(const QString& AModel) = 0;
    [[nodiscard]] virtual QString SupportedImageModelIDs() = 0;
    [[nodiscard]] virtual QString SupportedImageModelNames() = 0;
    virtual bool GenerateTextFromImage(const QString& S, const QString& Params, const QString& Img,
                                       QString& OutStr) = 0;
    /// One picture of `S`; `OutImg` gets the Base64 text of the generated image file.
    virtual bool GenerateImage(const QString& S, const QString& Params, QString& OutImg) = 0;
    /// `OrigImg` (Base64 text of a PNG file) changed as `S` says; `OutImg` as in GenerateImage.
    virtual bool EditImage(const QString& S, const QString& Params, const QString& OrigImg, QString& OutImg) = 0;
};

/// Translation with glossaries. The registry offers no picker for it: query the engine itself.
class IAIEngineTranslate : public virtual IAIInterface
{
public:
    static constexpr TAICapability kCapability = TAICapability::Translate;

    [[nodiscard]] virtual QString SupportedLanguageIDs() = 0;
    [[nodiscard]] virtual QString SupportedLanguageNames() = 0;
    [[nodiscard]] virtual bool SupportsGlossaries() = 0;
    [[nodiscard]] virtual bool SupportsIgnoredWords() = 0;
    [[nodiscard]] virtual bool SupportsTranslationModelSelection() = 0;
    /// `FromLang` may be empty (not given); both are two-letter codes.
    virtual bool TranslateText(const QString& S, const QString& FromLang, const QString& ToLang,
                               const QString& Params, QString& OutStr) = 0;
    /// Stores a glossary on the service side.
    virtual bool UpdateGlosaary(const QString& AGlossaryName, const QString& AFromLang, const QString& AToLang,
                                const QString& ADict) = 0;
};

/// Locating a described object in a screenshot.
class IAIEngineCUA : public virtual IAIInterface
{
public:
    static constexpr TAICapability kCapability = TAICapability::CUA;

    /// True when the request succeeded; `Found` tells whether the object was located, `Pt` is then its
    /// position in the pixel coordinates of the screenshot `Img` (Base64 text of a PNG file).
    virtual bool ClickPositionForPrompt(const QString& S, const QString& Params, const QString& Img, QPoint& Pt,
                                        bool& Found) = 0;
};

/// The models and settings an engine offers to the AI editors.
class IAIModelSelection : public virtual IAIInterface
{
public:
    static constexpr TAICapability kCapability = TAICapability::ModelSelection;

    [[nodiscard]] virtual QString SupportedModelIDs() = 0;
    /// In the order of the ids, as many as there are ids.
    [[nodiscard]] virtual QString SupportedModelNames() = 0;
    /// Comma-joined settings the editors offer for `AModel`, from "Length", "Accuracy", "Variation", "Model",
    /// "Size", "Detail" and "Style".
    [[nodiscard]] virtual QString SupportedSettings(const QString& AModel) = 0;
};

/// Whether `engine` implements the interface of `capability` (false for null).
[[nodiscard]] bool EngineImplements(const TAIEngine* engine, TAICapability capability);

/// The engine object behind an interface pointer, sharing its ownership; null for null.
template <class I>
[[nodiscard]] std::shared_ptr<TAIEngine> EngineOf(const std::shared_ptr<I>& ref)
{
    return std::dynamic_pointer_cast<TAIEngine>(ref);
}

/// `engine` as interface I, sharing its ownership; null when it does not implement I (or is null).
template <class I>
[[nodiscard]] std::shared_ptr<I> EngineAs(const std::shared_ptr<TAIEngine>& engine)
{
    return std::dynamic_pointer_cast<I>(engine);
}

/// Runs one engine call at the engine boundary: any exception (JSON lookups, transport) becomes a false
/// result with its message in `lastError`.
bool GuardEngineCall(const std::function<bool()>& call, QString& lastError) noexcept;

// ---- The registry (main thread; filled at start-up, read-only afterwards) ----

/// The registered engines in registration order.
[[nodiscard]] const std::vector<std::shared_ptr<TAIEngine>>& AIEngines();
/// Appends `AEngine` (duplicates are kept); false, with nothing changed, for null.
bool RegisterAIEngine(std::shared_ptr<TAIEngine> AEngine);
/// Releases every registered engine (before the application object goes).
void ClearAIEngines();

/// The pickers: walking the engines in registration order, the first engine with the interface when
/// `ProviderName` is empty, else the first whose EngineProviderName() equals it exactly; when none bears the
/// name, the last engine with the interface. Null when no engine has the interface.
[[nodiscard]] std::shared_ptr<IAIEngineText> TextEngine(const QString& ProviderName);
[[nodiscard]] std::shared_ptr<IAIEngineImage> ImageEngine(const QString& ProviderName);
[[nodiscard]] std::shared_ptr<IAIEngineTextImage> VisionEngine(const QString& ProviderName);
[[nodiscard]] std::shared_ptr<IAIEngineCUA> CUAEngine(const QString& ProviderName);
/// The same rule over the engines that offer model selection and also `Capability`.
[[nodiscard]] std::shared_ptr<IAIModelSelection> ModelSelectionEngine(TAICapability Capability,
                                                                      const QString& ProviderName);

} // namespace qv
