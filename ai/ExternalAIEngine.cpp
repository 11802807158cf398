// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/ExternalAIEngine.h"

#include "model/Log.h"

#include <map>
#include <memory>

namespace qv {

using external::TEntry;

namespace {

/// The libraries the engines hold: one QLibrary per path, counted by its engines (see the header on why never
/// two QLibrary objects on one path). Any thread.
struct LoadedLibraries {
    struct Entry {
        std::unique_ptr<QLibrary> library;
        // Is 0 only under the lock, between creating an entry and either counting its first engine
        // or erasing it.
        int engines = 0;
    };
    // Held while a library loads or unloads, so a second thread asking for the same path waits and
    // then finds it loaded.
    std::mutex mutex;
    std::map<QString, Entry> byPath;
};

LoadedLibraries& loadedLibraries()
{
    static auto* libraries = new LoadedLibraries; // never destroyed: engines may outlive static destruction
    return *libraries;
}

/// The loaded library at `path` for one more engine; null with the loader's reason in `error`.
QLibrary* acquireLibrary(const QString& path, QString& error)
{
    LoadedLibraries& libraries = loadedLibraries();
    std::lock_guard lock(libraries.mutex);
    LoadedLibraries::Entry& entry = libraries.byPath[path];
    // A count of 0 means that operator[] has just made the entry, since releasing the last engine
    // erases it.
    if (entry.engines == 0) {
        entry.library = std::make_unique<QLibrary>(path);
        // Asks for all symbols at load time, so that, where the platform supports it, an
        // unresolved one shows up as a failed load rather than during a later call.
        entry.library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!entry.library->load()) {
            // Copied before the erase, which destroys the QLibrary and leaves `entry` dangling.
            error = entry.library->errorString();
            libraries.byPath.erase(path);
            return nullptr;
        }
    }
    ++entry.engines;
    return entry.library.get();
}

/// One engine less on the library at `path`; the last one unloads it.
void releaseLibrary(const QString& path)
{
    LoadedLibraries& libraries = loadedLibraries();
    std::lock_guard lock(libraries.mutex);
    const auto it = libraries.byPath.find(path);
    // With two engines on one path, the first release lowers 2 to 1 and returns; the second
    // reaches 0 and goes on to unload.
    if (it == libraries.byPath.end() || --it->second.engines > 0)
        return;
    it->second.library->unload();
    libraries.byPath.erase(it);
}

} // namespace

TExternalAIEngine::TExternalAIEngine(const QString& ALibraryPath) : fLibraryPath(ALibraryPath)
{
    QString error;
    H = acquireLibrary(fLibraryPath, error);
    // A failed load does not throw: the object exists with H null, and its destructor then has no
    // count to give back.
    if (!H) {
        LogMessage(QStringLiteral("External AI engine library \"%1\" not loaded: %2").arg(fLibraryPath, error));
        return;
    }
    // resolve() gives null for a name the library does not export, so an empty slot marks an entry
    // it lacks.
    for (std::size_t i = 0; i < external::kEntryCount; ++i)
        m_entries[i] = H->resolve(external::kEntryNames[i]);
}

TExternalAIEngine::~TExternalAIEngine()
{
    // DeInit() may run library code, so it must come before the release. The addresses are cleared
    // first as well, since they would point into unloaded code. Within a destructor the call
    // reaches this class's DeInit(), not an override in a derived class.
    DeInit();
    m_entries.fill(nullptr);
    if (H)
        releaseLibrary(fLibraryPath);
}

void TExternalAIEngine::SetClientName(const QString& Value)
{
    // The base version is named with TAIEngine:: so that the call does not dispatch back to this
    // override and recurse; the other ForwardBase methods rely on the same.
    ForwardBase<TEntry::SetClientName>([&] { TAIEngine::SetClientName(Value); }, Value);
}

void TExternalAIEngine::SetAPIKey(const QString& Value)
{
    ForwardBase<TEntry::SetAPIKey>([&] { TAIEngine::SetAPIKey(Value); }, Value);
}

bool TExternalAIEngine::IsLocal()
{
    return ForwardBase<TEntry::IsLocal>([this] { return TAIEngine::IsLocal(); });
}

bool TExternalAIEngine::IsNeededAppInstalled(int ALang, QString& InstURI, QString& MsgText)
{
    return ForwardBase<TEntry::IsNeededAppInstalled>(
        [&] { return TAIEngine::IsNeededAppInstalled(ALang, InstURI, MsgText); }, ALang, InstURI, MsgText);
}

bool TExternalAIEngine::ConfigurePython()
{
    return ForwardBase<TEntry::ConfigurePython>([this] { return TAIEngine::ConfigurePython(); });
}

bool TExternalAIEngine::Configure()
{
    return ForwardBase<TEntry::Configure>([this] { return TAIEngine::Configure(); });
}

bool TExternalAIEngine::CancelConfigurationTask()
{
    return ForwardNone<TEntry::CancelConfigurationTask>();
}

bool TExternalAIEngine::CancelExecTask()
{
    return ForwardNone<TEntry::CancelExecTask>();
}

QString TExternalAIEngine::GetOptsUI(int ALang)
{
    return ForwardBase<TEntry::GetOptsUI>([&] { return TAIEngine::GetOptsUI(ALang); }, ALang);
}

bool TExternalAIEngine::SetOptsValues(const QString& Value)
{
    return ForwardBase<TEntry::SetOptsValues>([&] { return TAIEngine::SetOptsValues(Value); }, Value);
}

bool TExternalAIEngine::IsConfigured()
{
    return ForwardBase<TEntry::IsConfigured>([this] { return TAIEngine::IsConfigured(); });
}

bool TExternalAIEngine::NeedsAPIKey()
{
    return ForwardNone<TEntry::NeedsAPIKey>();
}

bool TExternalAIEngine::IsConfigurable()
{
    return ForwardBase<TEntry::IsConfigurable>([this] { return TAIEngine::IsConfigurable(); });
}

bool TExternalAIEngine::HasExtAuthentication()
{
    return ForwardBase<TEntry::HasExtAuthentication>([this] { return TAIEngine::HasExtAuthentication(); });
}

bool TExternalAIEngine::SetProgressCallback(TExternalProgressCallback ACallback, int ALang)
{
    // Noted before the move, after which ACallback can no longer tell whether it was set.
    const bool given = bool(ACallback);
    {
        // Stored before the library learns of the thunk, so its first call finds the callback. The
        // lock ends before forwarding, because a library that reports progress at once would
        // otherwise block on the same mutex.
        std::lock_guard lock(m_progressMutex);
        m_progress = std::move(ACallback);
    }
    // The library gets a plain function pointer with this engine as its context; an empty callback
    // sends null for both.
    return ForwardNone<TEntry::SetProgressCallback>(given ? &TExternalAIEngine::progressThunk : nullptr,
                                                    given ? static_cast<void*>(this) : nullptr, ALang);
}

bool TExternalAIEngine::progressThunk(void* AContext, std::int32_t APos, std::int32_t AMax,
                                      const char16_t* ATitle) noexcept
{
    auto* engine = static_cast<TExternalAIEngine*>(AContext);
    if (!engine)
        return false;
    TExternalProgressCallback callback;
    {
        // Copied under the lock but called without it, so a slow callback does not hold up
        // SetProgressCallback() and may even call it.
        std::lock_guard lock(engine->m_progressMutex);
        callback = engine->m_progress;
    }
    if (!callback)
        return true; // nobody asks for a stop
    // The library's frames lie between here and the engine: nothing may be thrown through them.
    try {
        // The title is converted inside the try as well, so an exception from either step becomes
        // false.
        return callback(APos, AMax, external::textOf(ATitle));
    } catch (...) {
        return false;
    }
}

int TExternalAIEngine::APIKeyLength()
{
    return ForwardNone<TEntry::APIKeyLength>();
}

bool TExternalAIEngine::CheckConnection()
{
    return ForwardNone<TEntry::CheckConnection>();
}

QString TExternalAIEngine::EngineProviderHelpURL()
{
    return ForwardNone<TEntry::EngineProviderHelpURL>();
}

QString TExternalAIEngine::EngineProviderWebURL()
{
    return ForwardNone<TEntry::EngineProviderWebURL>();
}

QString TExternalAIEngine::EngineProviderName()
{
    return ForwardNone<TEntry::EngineProviderName>();
}

TAIEngineType TExternalAIEngine::EngineType()
{
    return ForwardNone<TEntry::EngineType>();
}

QString TExternalAIEngine::EngineDescription(int ALang)
{
    return ForwardNone<TEntry::EngineDescription>(ALang);
}

QString TExternalAIEngine::EngineConfigDescription(int ALang)
{
    return ForwardNone<TEntry::EngineConfigDescription>(ALang);
}

QString TExternalAIEngine::EngineUsageStats(int ALang)
{
    return ForwardNone<TEntry::EngineUsageStats>(ALang);
}

QString TExternalAIEngine::GetLastEngineError()
{
    return ForwardNone<TEntry::GetLastEngineError>();
}

int TExternalAIEngine::GetLastEngineErrorCode()
{
    return ForwardBase<TEntry::GetLastEngineErrorCode>([this] { return TAIEngine::GetLastEngineErrorCode(); });
}

bool TExternalAIEngine::Init()
{
    return ForwardBase<TEntry::Init>([this] { return TAIEngine::Init(); });
}

bool TExternalAIEngine::DeInit()
{
    return ForwardBase<TEntry::DeInit>([this] { return TAIEngine::DeInit(); });
}

void TExternalAIEngine::SetConnectionSettings(const QString& AProxyAddr, int AProxyPort, const QString& AProxyUsr,
                                              const QString& AProxyPass, const QString& AUserAgent)
{
    // Four of the five values are strings, so a swapped pair would still compile; keep the order
    // the same in both lists.
    ForwardBase<TEntry::SetConnectionSettings>(
        [&] { TAIEngine::SetConnectionSettings(AProxyAddr, AProxyPort, AProxyUsr, AProxyPass, AUserAgent); },
        AProxyAddr, AProxyPort, AProxyUsr, AProxyPass, AUserAgent);
}

} // namespace qv
