// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of the AI services' addresses: per provider the base address of its interface, the page of its
// documentation and its web page. The base addresses default to the providers' public HTTPS hosts (a local
// Ollama on this machine); a setting or a test may point a provider at another base address.
//
// Threads: any thread; the table is guarded and readers take a copy.
#pragma once

#include <QString>

namespace qv {

/// Where a provider's service lives.
struct AIServiceAddress {
    QString provider; ///< the engine's provider name, exactly as EngineProviderName() gives it
    QString baseURL;  ///< scheme, host and optional port, no final "/"
    QString helpURL;  ///< the provider's documentation
    QString webURL;   ///< the provider's web page (keys, billing)
};

/// The row of `provider` (compared exactly); an unknown provider gives a row with only its name.
[[nodiscard]] AIServiceAddress AIServiceAddressOf(const QString& provider);
/// Points `provider` at another base address; an empty one restores the default. False, with nothing
/// changed, for a provider the table does not hold.
bool SetAIServiceBaseURL(const QString& provider, const QString& baseURL);

} // namespace qv
