// SPDX-License-Identifier: GPL-3.0-or-later
// Engines whose work is done by an external library: `TExternalAIEngine` forwards every operation of TAIEngine,
// and its descendants every operation of their capability interfaces, to an entry point of that library. The
// program itself makes none of them and registers none: the family is reached only by code that makes one.
//
// Loading. The engine loads the library at `LibraryPath` with QLibrary when it is made, resolving all of the
// library's own undefined symbols at once (a broken library fails to load instead of failing in a call), and
// looks up each entry point under the name of its operation as a plain C symbol ("GenerateText"); the system
// loader also searches the libraries the library depends on, so those must not export these names. When the
// library does not load (missing file, wrong architecture, not a library) one log line names the path and the
// loader's reason, and every operation answers its default. An entry point the library lacks is never called:
// its operation answers its default (the table below). Destroying the engine calls DeInit (forwarded as any
// other operation) and then lets go of the library; the library must not call back into the engine after
// DeInit. The engines made on the same path share one QLibrary, which unloads the library when the last of
// them goes. Nothing else in the process may open that path with a QLibrary of its own: a QLibrary made for a
// library that is already loaded unloads it with one unload(), under every other holder.
//
// Calling convention of the entry points (C functions, the platform's C calling convention):
// - a text goes in as a pointer to zero-terminated UTF-16 (`const char16_t*`), valid for the call only;
// - a text result is returned as such a pointer, null meaning an empty text;
// - an out text (`const char16_t**`) goes in pointing at the caller's current text; the library may point it
//   at a text of its own (null: empty). Out texts and text results belong to the library, stay valid until the
//   library's next call on that engine and are copied at once;
// - Booleans pass by value as C `bool`, integers as `int32_t`, the engine type as `uint8_t`;
// - `ClickPositionForPrompt` passes the address of a TExternalPoint and of a byte for `Found` (0 no, else yes),
//   both holding the caller's values on entry;
// - `SetProgressCallback` hands the library a TExternalProgressFn and a context pointer (both null when the
//   engine was given no callback) instead of the engine's callback; calling the function with that context
//   calls the engine's TExternalProgressCallback and returns its answer.
//
// Threads: as any engine (see AIEngine.h). The entry points are bound once, when the engine is made.
#pragma once

#include "ai/AIEngine.h"

#include <QLibrary>
#include <QPoint>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qv {

/// `ClickPositionForPrompt`'s point as the library sees it.
struct TExternalPoint {
    std::int32_t X;
    std::int32_t Y;
};

/// What the library calls to report progress: the context the engine gave, position, end and what is being
/// done. Returns false to ask for a stop.
using TExternalProgressFn = bool (*)(void* AContext, std::int32_t APos, std::int32_t AMax, const char16_t* ATitle);

// Every entry point, once: its name (the operation's, which is also the C symbol), the default its operation
// answers when the library lacks it, and the operation's signature on our side (the C signature follows from it
// by the calling convention above). Defaults: Base, TAIEngine's behaviour, which also runs first when the entry
// point is bound, so the base fields always hold the latest values; None, false, 0, an empty text or nothing;
// Own, a value the class gives.
#define QV_EXTERNAL_AI_ENTRY_POINTS(X)                                                                         \
    X(SetClientName, Base, void(const QString&))                                                               \
    X(SetAPIKey, Base, void(const QString&))                                                                   \
    X(IsLocal, Base, bool())                                                                                   \
    X(IsNeededAppInstalled, Base, bool(int, QString&, QString&))                                               \
    X(ConfigurePython, Base, bool())                                                                           \
    X(Configure, Base, bool())                                                                                 \
    X(CancelConfigurationTask, None, bool())                                                                   \
    X(CancelExecTask, None, bool())                                                                            \
    X(GetOptsUI, Base, QString(int))                                                                           \
    X(SetOptsValues, Base, bool(const QString&))                                                               \
    X(IsConfigured, Base, bool())                                                                              \
    X(NeedsAPIKey, None, bool())                                                                               \
    X(IsConfigurable, Base, bool())                                                                            \
    X(HasExtAuthentication, Base, bool())                                                                      \
    X(SetProgressCallback, None, bool(TExternalProgressFn, void*, int))                                        \
    X(APIKeyLength, None, int())                                                                               \
    X(CheckConnection, None, bool())                                                                           \
    X(EngineProviderHelpURL, None, QString())                                                                  \
    X(EngineProviderWebURL, None, QString())                                                                   \
    X(EngineProviderName, None, QString())                                                                     \
    X(EngineType, None, TAIEngineType())                                                                       \
    X(EngineDescription, None, QString(int))                                                                   \
    X(EngineConfigDescription, None, QString(int))                                                             \
    X(EngineUsageStats, None, QString(int))                                                                    \
    X(GetLastEngineError, None, QString())                                                                     \
    X(GetLastEngineErrorCode, Base, int())                                                                     \
    X(Init, Base, bool())                                                                                      \
    X(DeInit, Base, bool())                                                                                    \
    X(SetConnectionSettings, Base, void(const QString&, int, const QString&, const QString&, const QString&))  \
    /* IAIEngineText */                                                                                        \
    X(SupportsCustomInstructions, None, bool())                                                                \
    X(GenerateText, None, bool(const QString&, const QString&, QString&))                                      \
    X(StartComplexAction, None, void(const QString&))                                                          \
    X(ExecComplexAction, None, bool(QString&))                                                                 \
    X(AddInput, None, void(const QString&, const QString&))                                                    \
    X(AddSystemInput, None, void(const QString&, const QString&))                                              \
    /* IAIEngineTextImage and IAIEngineImage */                                                                \
    X(SupportsVision, None, bool(const QString&))                                                              \
    X(GenerateTextFromImage, None, bool(const QString&, const QString&, const QString&, QString&))             \
    X(SupportedSizes, None, QString())                                                                         \
    X(SupportedImageModelIDs, None, QString())                                                                 \
    X(SupportedImageModelNames, None, QString())                                                               \
    X(GenerateImage, None, bool(const QString&, const QString&, QString&))                                     \
    X(EditImage, None, bool(const QString&, const QString&, const QString&, QString&))                         \
    /* IAIEngineTranslate */                                                                                   \
    X(SupportedLanguageIDs, None, QString())                                                                   \
    X(SupportedLanguageNames, None, QString())                                                                 \
    X(SupportsGlossaries, None, bool())                                                                        \
    X(SupportsIgnoredWords, None, bool())                                                                      \
    X(SupportsTranslationModelSelection, None, bool())                                                         \
    X(TranslateText, None, bool(const QString&, const QString&, const QString&, const QString&, QString&))     \
    X(UpdateGlosaary, None, bool(const QString&, const QString&, const QString&, const QString&))              \
    /* IAIEngineCUA */                                                                                         \
    X(ClickPositionForPrompt, None, bool(const QString&, const QString&, const QString&, QPoint&, bool&))      \
    /* IAIModelSelection */                                                                                    \
    X(SupportedModelIDs, None, QString())                                                                      \
    X(SupportedModelNames, None, QString())                                                                    \
    X(SupportedSettings, Own, QString(const QString&))

namespace external {

enum class TDefault { Base, None, Own };

/// The entry points, in the order of the table.
enum class TEntry : int {
#define QV_EXTERNAL_ENTRY_ENUM(name, def, sig) name,
    QV_EXTERNAL_AI_ENTRY_POINTS(QV_EXTERNAL_ENTRY_ENUM)
#undef QV_EXTERNAL_ENTRY_ENUM
};

inline constexpr std::size_t kEntryCount = 0
#define QV_EXTERNAL_ENTRY_COUNT(name, def, sig) +1
    QV_EXTERNAL_AI_ENTRY_POINTS(QV_EXTERNAL_ENTRY_COUNT)
#undef QV_EXTERNAL_ENTRY_COUNT
    ;

/// The C symbol of each entry point, indexed by TEntry.
inline constexpr std::array<const char*, kEntryCount> kEntryNames = {
#define QV_EXTERNAL_ENTRY_NAME(name, def, sig) #name,
    QV_EXTERNAL_AI_ENTRY_POINTS(QV_EXTERNAL_ENTRY_NAME)
#undef QV_EXTERNAL_ENTRY_NAME
};

template <TEntry E>
struct TEntryInfo;
#define QV_EXTERNAL_ENTRY_INFO(name, def, sig)                                                                 \
    template <>                                                                                                \
    struct TEntryInfo<TEntry::name> {                                                                          \
        using Signature = sig;                                                                                 \
        static constexpr TDefault Default = TDefault::def;                                                     \
    };
QV_EXTERNAL_AI_ENTRY_POINTS(QV_EXTERNAL_ENTRY_INFO)
#undef QV_EXTERNAL_ENTRY_INFO

inline const char16_t* utf16Of(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

inline QString textOf(const char16_t* text)
{
    return text ? QStringView(text).toString() : QString();
}

/// One argument on its way to the library (pass) and back (giveBack, after the call).
template <class T>
struct TArg {
    static_assert(std::is_same_v<T, TExternalProgressFn> || std::is_same_v<T, void*>, "no C form for this type");
    using CType = T;
    explicit TArg(T value) : m_value(value) {}
    CType pass() const { return m_value; }
    void giveBack() {}
    T m_value;
};
template <>
struct TArg<int> {
    static_assert(sizeof(int) == sizeof(std::int32_t));
    using CType = std::int32_t;
    explicit TArg(int value) : m_value(value) {}
    CType pass() const { return m_value; }
    void giveBack() {}
    int m_value;
};
template <>
struct TArg<const QString&> {
    using CType = const char16_t*;
    explicit TArg(const QString& text) : m_text(text) {}
    CType pass() const { return utf16Of(m_text); }
    void giveBack() {}
    const QString& m_text;
};
template <>
struct TArg<QString&> {
    using CType = const char16_t**;
    explicit TArg(QString& text) : m_text(text), m_in(utf16Of(text)), m_out(m_in) {}
    CType pass() { return &m_out; }
    void giveBack()
    {
        if (m_out != m_in)
            m_text = textOf(m_out);
    }
    QString& m_text;
    const char16_t* m_in;
    const char16_t* m_out;
};
template <>
struct TArg<QPoint&> {
    using CType = TExternalPoint*;
    explicit TArg(QPoint& point) : m_point(point), m_c{point.x(), point.y()} {}
    CType pass() { return &m_c; }
    void giveBack() { m_point = QPoint(m_c.X, m_c.Y); }
    QPoint& m_point;
    TExternalPoint m_c;
};
template <>
struct TArg<bool&> {
    using CType = std::uint8_t*;
    explicit TArg(bool& flag) : m_flag(flag), m_c(flag ? 1 : 0) {}
    CType pass() { return &m_c; }
    void giveBack() { m_flag = m_c != 0; }
    bool& m_flag;
    std::uint8_t m_c;
};

/// A result as the library returns it (CType) and as the operation answers it (take).
template <class R>
struct TResult {
    static_assert(std::is_same_v<R, void> || std::is_same_v<R, bool> || std::is_same_v<R, TAIEngineType>,
                  "no C form for this type");
    using CType = R;
};
template <>
struct TResult<int> {
    using CType = std::int32_t;
};
template <>
struct TResult<QString> {
    using CType = const char16_t*;
};

inline QString take(const char16_t* text)
{
    return textOf(text);
}
template <class R>
R take(R value)
{
    return value;
}

template <class Signature>
struct TInvoker;
template <class R, class... A>
struct TInvoker<R(A...)> {
    using CFunction = typename TResult<R>::CType (*)(typename TArg<A>::CType...);

    /// Calls the entry point at `address`, then copies back the out arguments.
    static R call(QFunctionPointer address, A... args)
    {
        const auto fn = reinterpret_cast<CFunction>(address);
        std::tuple<TArg<A>...> cargs{args...};
        const auto giveBack = [&cargs] { std::apply([](auto&... c) { (c.giveBack(), ...); }, cargs); };
        if constexpr (std::is_void_v<R>) {
            std::apply([fn](auto&... c) { fn(c.pass()...); }, cargs);
            giveBack();
        } else {
            R result = take(std::apply([fn](auto&... c) { return fn(c.pass()...); }, cargs));
            giveBack();
            return result;
        }
    }
};

template <class Signature>
struct TSignatureResult;
template <class R, class... A>
struct TSignatureResult<R(A...)> {
    using type = R;
};
template <TEntry E>
using TResultOf = typename TSignatureResult<typename TEntryInfo<E>::Signature>::type;

} // namespace external

/// An engine whose operations are done by the library at LibraryPath (see the file comment). Of itself it
/// implements no capability interface; its descendants below do.
class TExternalAIEngine : public TAIEngine
{
public:
    /// Loads the library at `ALibraryPath` and binds its entry points; on failure one log line and no entry
    /// point bound.
    explicit TExternalAIEngine(const QString& ALibraryPath);
    /// DeInit, then lets go of the library (the last engine on it unloads it).
    ~TExternalAIEngine() override;

    /// Where the library lies; fixed when the engine is made.
    [[nodiscard]] QString LibraryPath() const { return fLibraryPath; }
    [[nodiscard]] bool IsLibraryLoaded() const { return H && H->isLoaded(); }
    /// The bound entry point of `entry`; null when the library lacks it or did not load.
    [[nodiscard]] QFunctionPointer EntryPoint(external::TEntry entry) const
    {
        return m_entries[std::size_t(entry)];
    }

    void SetClientName(const QString& Value) override;
    void SetAPIKey(const QString& Value) override;
    bool IsLocal() override;
    bool IsNeededAppInstalled(int ALang, QString& InstURI, QString& MsgText) override;
    bool ConfigurePython() override;
    bool Configure() override;
    bool CancelConfigurationTask() override;
    bool CancelExecTask() override;
    QString GetOptsUI(int ALang) override;
    bool SetOptsValues(const QString& Value) override;
    bool IsConfigured() override;
    bool NeedsAPIKey() override;
    bool IsConfigurable() override;
    bool HasExtAuthentication() override;
    bool SetProgressCallback(TExternalProgressCallback ACallback, int ALang) override;
    int APIKeyLength() override;
    bool CheckConnection() override;
    QString EngineProviderHelpURL() override;
    QString EngineProviderWebURL() override;
    QString EngineProviderName() override;
    TAIEngineType EngineType() override;
    QString EngineDescription(int ALang) override;
    QString EngineConfigDescription(int ALang) override;
    QString EngineUsageStats(int ALang) override;
    QString GetLastEngineError() override;
    int GetLastEngineErrorCode() override;
    bool Init() override;
    bool DeInit() override;
    void SetConnectionSettings(const QString& AProxyAddr, int AProxyPort, const QString& AProxyUsr,
                               const QString& AProxyPass, const QString& AUserAgent) override;

protected:
    /// The forwarding rule for an operation whose default is None: the entry point's answer, or false, 0, an
    /// empty text (nothing for an operation without a result) when the library lacks it.
    template <external::TEntry E, class... A>
    external::TResultOf<E> ForwardNone(A&&... args)
    {
        static_assert(external::TEntryInfo<E>::Default == external::TDefault::None);
        return callOr<E>([] { return external::TResultOf<E>(); }, std::forward<A>(args)...);
    }
    /// The rule for an operation whose default the class gives (`def`).
    template <external::TEntry E, class... A>
    external::TResultOf<E> ForwardOwn(external::TResultOf<E> def, A&&... args)
    {
        static_assert(external::TEntryInfo<E>::Default == external::TDefault::Own);
        return callOr<E>([&def] { return def; }, std::forward<A>(args)...);
    }
    /// The rule for an operation whose default is TAIEngine's: `base` (that behaviour) runs first, then the
    /// entry point's answer, or the base answer when the library lacks it.
    template <external::TEntry E, class Base, class... A>
    external::TResultOf<E> ForwardBase(Base base, A&&... args)
    {
        static_assert(external::TEntryInfo<E>::Default == external::TDefault::Base);
        if constexpr (std::is_void_v<external::TResultOf<E>>) {
            base();
            callOr<E>([] {}, std::forward<A>(args)...);
        } else {
            auto answer = base();
            return callOr<E>([&answer] { return answer; }, std::forward<A>(args)...);
        }
    }

private:
    template <external::TEntry E, class Default, class... A>
    external::TResultOf<E> callOr(Default fallback, A&&... args)
    {
        if (const QFunctionPointer address = EntryPoint(E))
            return external::TInvoker<typename external::TEntryInfo<E>::Signature>::call(address,
                                                                                        std::forward<A>(args)...);
        return fallback();
    }

    static bool progressThunk(void* AContext, std::int32_t APos, std::int32_t AMax, const char16_t* ATitle) noexcept;

    QLibrary* H = nullptr; // shared by the engines on the same path; null when the library did not load
    QString fLibraryPath;
    std::array<QFunctionPointer, external::kEntryCount> m_entries{};
    std::mutex m_progressMutex;
    TExternalProgressCallback m_progress; // guarded by m_progressMutex: set on the main thread, read by the library
};

namespace external {

// Each capability interface forwarded once, added to an engine class `Base` of the family.

template <class Base>
class TForwardText : public Base, public IAIEngineText
{
public:
    using Base::Base;
    bool SupportsCustomInstructions() override
    {
        return this->template ForwardNone<TEntry::SupportsCustomInstructions>();
    }
    bool GenerateText(const QString& S, const QString& Params, QString& OutStr) override
    {
        return this->template ForwardNone<TEntry::GenerateText>(S, Params, OutStr);
    }
    void StartComplexAction(const QString& Params) override
    {
        this->template ForwardNone<TEntry::StartComplexAction>(Params);
    }
    bool ExecComplexAction(QString& OutStr) override
    {
        return this->template ForwardNone<TEntry::ExecComplexAction>(OutStr);
    }
    void AddInput(const QString& S, const QString& Params) override
    {
        this->template ForwardNone<TEntry::AddInput>(S, Params);
    }
    void AddSystemInput(const QString& S, const QString& Params) override
    {
        this->template ForwardNone<TEntry::AddSystemInput>(S, Params);
    }
};

/// The two operations IAIEngineTextImage and IAIEngineImage share, for `Interface`, one of them. On a base that
/// has the other interface already, the overrides serve both.
template <class Base, class Interface>
class TForwardVision : public Base, public Interface
{
public:
    using Base::Base;
    bool SupportsVision(const QString& AModel) override
    {
        return this->template ForwardNone<TEntry::SupportsVision>(AModel);
    }
    bool GenerateTextFromImage(const QString& S, const QString& Params, const QString& Img, QString& OutStr) override
    {
        return this->template ForwardNone<TEntry::GenerateTextFromImage>(S, Params, Img, OutStr);
    }
};

template <class Base>
using TForwardTextImage = TForwardVision<Base, IAIEngineTextImage>;

template <class Base>
class TForwardImage : public TForwardVision<Base, IAIEngineImage>
{
public:
    using TForwardVision<Base, IAIEngineImage>::TForwardVision;
    QString SupportedSizes() override { return this->template ForwardNone<TEntry::SupportedSizes>(); }
    QString SupportedImageModelIDs() override
    {
        return this->template ForwardNone<TEntry::SupportedImageModelIDs>();
    }
    QString SupportedImageModelNames() override
    {
        return this->template ForwardNone<TEntry::SupportedImageModelNames>();
    }
    bool GenerateImage(const QString& S, const QString& Params, QString& OutImg) override
    {
        return this->template ForwardNone<TEntry::GenerateImage>(S, Params, OutImg);
    }
    bool EditImage(const QString& S, const QString& Params, const QString& OrigImg, QString& OutImg) override
    {
        return this->template ForwardNone<TEntry::EditImage>(S, Params, OrigImg, OutImg);
    }
};

template <class Base>
class TForwardTranslate : public Base, public IAIEngineTranslate
{
public:
    using Base::Base;
    QString SupportedLanguageIDs() override
    {
        return this->template ForwardNone<TEntry::SupportedLanguageIDs>();
    }
    QString SupportedLanguageNames() override
    {
        return this->template ForwardNone<TEntry::SupportedLanguageNames>();
    }
    bool SupportsGlossaries() override { return this->template ForwardNone<TEntry::SupportsGlossaries>(); }
    bool SupportsIgnoredWords() override { return this->template ForwardNone<TEntry::SupportsIgnoredWords>(); }
    bool SupportsTranslationModelSelection() override
    {
        return this->template ForwardNone<TEntry::SupportsTranslationModelSelection>();
    }
    bool TranslateText(const QString& S, const QString& FromLang, const QString& ToLang, const QString& Params,
                       QString& OutStr) override
    {
        return this->template ForwardNone<TEntry::TranslateText>(S, FromLang, ToLang, Params, OutStr);
    }
    bool UpdateGlosaary(const QString& AGlossaryName, const QString& AFromLang, const QString& AToLang,
                        const QString& ADict) override
    {
        return this->template ForwardNone<TEntry::UpdateGlosaary>(AGlossaryName, AFromLang, AToLang, ADict);
    }
};

template <class Base>
class TForwardCUA : public Base, public IAIEngineCUA
{
public:
    using Base::Base;
    bool ClickPositionForPrompt(const QString& S, const QString& Params, const QString& Img, QPoint& Pt,
                                bool& Found) override
    {
        return this->template ForwardNone<TEntry::ClickPositionForPrompt>(S, Params, Img, Pt, Found);
    }
};

/// IAIModelSelection; `SupportedSettings` answers `DefaultSettings` when the library lacks it.
template <class Base, const char16_t* DefaultSettings>
class TForwardModelSelection : public Base, public IAIModelSelection
{
public:
    using Base::Base;
    QString SupportedModelIDs() override { return this->template ForwardNone<TEntry::SupportedModelIDs>(); }
    QString SupportedModelNames() override { return this->template ForwardNone<TEntry::SupportedModelNames>(); }
    QString SupportedSettings(const QString& AModel) override
    {
        return this->template ForwardOwn<TEntry::SupportedSettings>(textOf(DefaultSettings), AModel);
    }
};

inline constexpr char16_t kTextSettings[] = u"Length,Accuracy,Variation,Model";
inline constexpr char16_t kImageSettings[] = u"Size,Detail,Style,Model";

} // namespace external

/// Text generation and model selection.
class TExternalAITextEngine
    : public external::TForwardModelSelection<external::TForwardText<TExternalAIEngine>, external::kTextSettings>
{
public:
    using TForwardModelSelection::TForwardModelSelection;
};

/// Image generation and editing, text about a picture and model selection.
class TExternalAIImageEngine
    : public external::TForwardModelSelection<
          external::TForwardTextImage<external::TForwardImage<TExternalAIEngine>>, external::kImageSettings>
{
public:
    using TForwardModelSelection::TForwardModelSelection;
};

/// Translation only.
class TExternalAITranslateEngine : public external::TForwardTranslate<TExternalAIEngine>
{
public:
    using TForwardTranslate::TForwardTranslate;
};

/// A text engine that also translates.
class TExternalAIGenTextEngine : public external::TForwardTranslate<TExternalAITextEngine>
{
public:
    using TForwardTranslate::TForwardTranslate;
};

/// ... that also answers about a picture.
class TExternalAIGenTextFromTextImageEngine : public external::TForwardTextImage<TExternalAIGenTextEngine>
{
public:
    using TForwardVision::TForwardVision;
};

/// ... that also makes and edits pictures.
class TExternalAIGenTextImageEngine : public external::TForwardImage<TExternalAIGenTextFromTextImageEngine>
{
public:
    using TForwardImage::TForwardImage;
};

/// Locating a described object in a screenshot, and model selection.
class TExternalAICUAEngine
    : public external::TForwardModelSelection<external::TForwardCUA<TExternalAIEngine>, external::kTextSettings>
{
public:
    using TForwardModelSelection::TForwardModelSelection;
};

} // namespace qv
