// SPDX-License-Identifier: GPL-3.0-or-later
// Guards of the process-wide AI state for tests: the engine registry and the service address table.
// Header-only; a test using them links qv_ai.
#pragma once

#include "ai/AIEngine.h"
#include "ai/AIServiceAddresses.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

namespace qv::test {

/// Registers the engines (of any kind) in order for the lifetime of the guard; the registry is emptied on
/// both ends.
class ScopedAIEngines
{
public:
    ScopedAIEngines(std::initializer_list<std::shared_ptr<TAIEngine>> engines)
    {
        ClearAIEngines();
        for (const auto& e : engines)
            RegisterAIEngine(e);
    }
    template <class Engine>
    explicit ScopedAIEngines(const std::vector<std::shared_ptr<Engine>>& engines)
    {
        ClearAIEngines();
        for (const auto& e : engines)
            RegisterAIEngine(e);
    }
    ~ScopedAIEngines() { ClearAIEngines(); }
    ScopedAIEngines(const ScopedAIEngines&) = delete;
    ScopedAIEngines& operator=(const ScopedAIEngines&) = delete;
};

/// Points a provider's service at `baseURL` (a stand-in server) for the lifetime of the guard.
class ScopedAIServiceBase
{
public:
    ScopedAIServiceBase(QString provider, const QString& baseURL) : m_provider(std::move(provider))
    {
        SetAIServiceBaseURL(m_provider, baseURL);
    }
    ~ScopedAIServiceBase() { SetAIServiceBaseURL(m_provider, {}); }
    ScopedAIServiceBase(const ScopedAIServiceBase&) = delete;
    ScopedAIServiceBase& operator=(const ScopedAIServiceBase&) = delete;

private:
    QString m_provider;
};

} // namespace qv::test
