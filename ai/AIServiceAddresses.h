// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of the AI services' addresses: per provider the base address of its interface, the page of its
// documentation and its web page. The base addresses default to the providers' public HTTPS hosts (a local
// Ollama on this machine); a setting or a test may point a provider at another base address.
//
// Threads: any thread; the table is guarded and readers take a copy.
#pragma once

#include <QString>

namespace qv {

/// The provider name of the local model server, whose address is a setting of its own.
inline constexpr char16_t kOllamaProvider[] = u"Ollama";

/// Where a provider's service lives.
struct AIServiceAddress {
    QString provider; ///< the engine's provider name, exactly as EngineProviderName() gives it
    QString baseURL;  ///< scheme, host and optional port, no final "/"
    QString helpURL;  ///< the provider's documentation
    QString webURL;   ///< the provider's web page (keys, billing)
};

/// The row of `provider` (compared exactly); an unknown provider gives a row with only its name.
[[nodiscard]] AIServiceAddress AIServiceAddressOf(const QString& provider);
/// The provider's base address when no setting changed it; empty for a provider the table does not hold.
[[nodiscard]] QString DefaultAIServiceBaseURL(const QString& provider);
/// Why `baseURL` cannot be a service's base address, in words for the user; empty when it can: an "http" or
/// "https" address with a host and at most a port and a path, no user, query or fragment.
[[nodiscard]] QString AIServiceBaseURLProblem(const QString& baseURL);
/// Points `provider` at another base address (blanks around it and final "/" dropped); an empty one restores
/// the default. False, with nothing changed, for a provider the table does not hold or an address that
/// AIServiceBaseURLProblem refuses.
bool SetAIServiceBaseURL(const QString& provider, const QString& baseURL);

} // namespace qv
