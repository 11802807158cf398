// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings' secrets (the proxy password, the AI services' API keys) are kept. With a Secret Service
// on the session bus they live in the user's keyring and config.xml holds them empty; without one they stay
// in config.xml in the scrambled form, which only obfuscates them (the file's mode 0600 protects them).
// Entries are named "<section>/<key>" as the settings file names them. No secret is ever logged.
// Main thread only.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class ISecretStore
{
public:
    virtual ~ISecretStore() = default;
    /// The stored value; the empty text when there is no entry; nothing when the store could not be read.
    [[nodiscard]] virtual std::optional<QString> read(const QString& entry) = 0;
    /// Stores value (an empty value removes the entry). False when the store did not take it.
    virtual bool write(const QString& entry, const QString& value) = 0;
    /// Whether the store turned a call down in this run and takes no more: the settings file keeps the
    /// secrets until the program starts again.
    [[nodiscard]] virtual bool refused() const { return false; }
};

/// Wraps inner so that the user is asked at most once a run: after inner's first failed read or write (a
/// keyring prompt cancelled or refused, a call that timed out) no further call reaches it, every read gives
/// nothing and every write fails, and refused() is true. The first refusal is logged.
[[nodiscard]] std::unique_ptr<ISecretStore> AskAtMostOnce(std::unique_ptr<ISecretStore> inner);

/// Service name of the program's keyring entries.
inline constexpr QLatin1String kSecretServiceName("Quorvel");

/// Whether a Secret Service runs on the session bus (org.freedesktop.secrets owned or activatable).
[[nodiscard]] bool SecretServiceAvailable(const QDBusConnection& bus = QDBusConnection::sessionBus());
/// The keyring store, each job awaited on the calling thread for at most timeoutMs.
[[nodiscard]] std::unique_ptr<ISecretStore> CreateKeyringStore(int timeoutMs = 5000);
/// The keyring store (asked at most once a run, AskAtMostOnce) when a Secret Service runs, else null (the
/// settings file keeps the secrets); logs which.
[[nodiscard]] std::unique_ptr<ISecretStore> CreateSettingsSecretStore();

} // namespace qv
