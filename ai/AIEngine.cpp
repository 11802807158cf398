// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIEngine.h"

#include <exception>

namespace qv {

// Supplies the default behaviour of an engine without optional features, and the process-wide list
// from which callers pick engines by capability and provider name. Registration appends to one
// function-local vector; the pickers walk it in order, test each engine's capability by dynamic
// cast and hand out an interface pointer that shares ownership of the engine. The list has no
// lock, so registering, picking and clearing must not overlap between threads. GuardEngineCall
// stands apart from the list and turns exceptions from an engine call into a false result.
void TAIEngine::SetClientName(const QString& Value)
{
    fClientName = Value;
}

void TAIEngine::SetAPIKey(const QString& Value)
{
    fAPIKey = Value;
}

bool TAIEngine::IsLocal()
{
    return false;
}

QString TAIEngine::ServerAddress()
{
    return {};
}

bool TAIEngine::ServerSilent()
{
    return false;
}

bool TAIEngine::IsNeededAppInstalled(int /*ALang*/, QString& /*InstURI*/, QString& /*MsgText*/)
{
    return true;
}

bool TAIEngine::ConfigurePython()
{
    return true;
}

bool TAIEngine::Configure()
{
    return false;
}

bool TAIEngine::CancelConfigurationTask()
{
    return true;
}

bool TAIEngine::CancelExecTask()
{
    return true;
}

QString TAIEngine::GetOptsUI(int /*ALang*/)
{
    return {};
}

bool TAIEngine::SetOptsValues(const QString& /*Value*/)
{
    return true;
}

bool TAIEngine::IsConfigured()
{
    // Looks at the key alone, not at NeedsAPIKey(); an engine that works without a key has to
    // override this too, or it counts as not configured while the key is empty.
    return !fAPIKey.isEmpty();
}

bool TAIEngine::NeedsAPIKey()
{
    return true;
}

bool TAIEngine::IsConfigurable()
{
    return false;
}

bool TAIEngine::HasExtAuthentication()
{
    return false;
}

bool TAIEngine::SetProgressCallback(TExternalProgressCallback /*ACallback*/, int /*ALang*/)
{
    // The callback is dropped, not stored, so the base never calls it.
    return false;
}

int TAIEngine::APIKeyLength()
{
    return 0;
}

QString TAIEngine::EngineDescription(int /*ALang*/)
{
    return {};
}

QString TAIEngine::EngineConfigDescription(int /*ALang*/)
{
    return {};
}

int TAIEngine::GetLastEngineErrorCode()
{
    return 0;
}

bool TAIEngine::Init()
{
    return true;
}

bool TAIEngine::DeInit()
{
    return true;
}

void TAIEngine::SetConnectionSettings(const QString& AProxyAddr, int AProxyPort, const QString& AProxyUsr,
                                      const QString& AProxyPass, const QString& AUserAgent)
{
    // All five values are replaced together and unchecked: an empty address or user name
    // overwrites the former one.
    fProxyAddr = AProxyAddr;
    fProxyPort = AProxyPort;
    fProxyUsr = AProxyUsr;
    fProxyPass = AProxyPass;
    fUserAgent = AUserAgent;
}

// The capability interfaces are not bases of TAIEngine, so each test is a cross-cast that depends
// on the run-time type of the concrete engine. A new capability needs its own case here, matching
// the interface's kCapability.
bool EngineImplements(const TAIEngine* engine, TAICapability capability)
{
    if (!engine)
        return false;
    switch (capability) {
    case TAICapability::Text:
        return dynamic_cast<const IAIEngineText*>(engine) != nullptr;
    case TAICapability::TextImage:
        return dynamic_cast<const IAIEngineTextImage*>(engine) != nullptr;
    case TAICapability::Image:
        return dynamic_cast<const IAIEngineImage*>(engine) != nullptr;
    case TAICapability::Translate:
        return dynamic_cast<const IAIEngineTranslate*>(engine) != nullptr;
    case TAICapability::CUA:
        return dynamic_cast<const IAIEngineCUA*>(engine) != nullptr;
    case TAICapability::ModelSelection:
        return dynamic_cast<const IAIModelSelection*>(engine) != nullptr;
    }
    // Reached only by a value that matches no enumerator; the switch has no default, which lets
    // compilers warn about a forgotten one.
    return false;
}

// `lastError` is written only when something is thrown; after a plain false it still holds
// whatever the call left there. An empty `call` throws std::bad_function_call and so ends in the
// first handler.
bool GuardEngineCall(const std::function<bool()>& call, QString& lastError) noexcept
{
    try {
        return call();
    } catch (const std::exception& e) {
        lastError = QString::fromUtf8(e.what());
    } catch (...) {
        lastError = QStringLiteral("Unknown error");
    }
    return false;
}

// ---- Registry ----

namespace {

std::vector<std::shared_ptr<TAIEngine>>& registry()
{
    // Built on the first call, so the list exists however early an engine is registered.
    static std::vector<std::shared_ptr<TAIEngine>> engines;
    return engines;
}

/// The common walk of the pickers: the engines that pass `qualifies`, stopping at the first one for an empty
/// name or at the first that bears the name, else the last that qualified.
template <class Qualifies>
std::shared_ptr<TAIEngine> pickEngine(const QString& providerName, Qualifies qualifies)
{
    std::shared_ptr<TAIEngine> result;
    for (const auto& engine : registry()) {
        if (!qualifies(engine.get()))
            continue;
        // Taken before the name is compared, which is what makes the last qualifying engine the
        // fallback. With A, B and C qualifying, an empty name gives A, "B" gives B and an unknown
        // name gives C.
        result = engine;
        if (providerName.isEmpty() || engine->EngineProviderName() == providerName)
            break;
    }
    return result;
}

template <class I>
std::shared_ptr<I> pickInterface(const QString& providerName)
{
    // The filter and the cast test the same interface, so the cast yields null only when no engine
    // qualified.
    return EngineAs<I>(pickEngine(providerName, [](const TAIEngine* e) {
        return EngineImplements(e, I::kCapability);
    }));
}

} // namespace

const std::vector<std::shared_ptr<TAIEngine>>& AIEngines()
{
    return registry();
}

bool RegisterAIEngine(std::shared_ptr<TAIEngine> AEngine)
{
    if (!AEngine)
        return false;
    // May reallocate the vector, so nobody may be iterating over AIEngines() meanwhile.
    registry().push_back(std::move(AEngine));
    return true;
}

void ClearAIEngines()
{
    // Released one by one from a moved-out list, so an engine's destructor sees a consistent (empty) registry.
    auto engines = std::move(registry());
    // A moved-from vector is only guaranteed to be valid, not empty; this makes it empty before
    // the first engine is released.
    registry().clear();
    // Drops the list's references only; an engine that a caller still holds through an interface
    // pointer lives on.
    engines.clear();
}

std::shared_ptr<IAIEngineText> TextEngine(const QString& ProviderName)
{
    return pickInterface<IAIEngineText>(ProviderName);
}

std::shared_ptr<IAIEngineImage> ImageEngine(const QString& ProviderName)
{
    return pickInterface<IAIEngineImage>(ProviderName);
}

std::shared_ptr<IAIEngineTextImage> VisionEngine(const QString& ProviderName)
{
    return pickInterface<IAIEngineTextImage>(ProviderName);
}

std::shared_ptr<IAIEngineCUA> CUAEngine(const QString& ProviderName)
{
    return pickInterface<IAIEngineCUA>(ProviderName);
}

std::shared_ptr<IAIModelSelection> ModelSelectionEngine(TAICapability Capability, const QString& ProviderName)
{
    return EngineAs<IAIModelSelection>(pickEngine(ProviderName, [Capability](const TAIEngine* e) {
        // Both tests apply to the same engine, so the models offered belong to an engine that can
        // also do the requested work.
        return EngineImplements(e, TAICapability::ModelSelection) && EngineImplements(e, Capability);
    }));
}

} // namespace qv
