// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings' secrets (the proxy password, the AI services' API keys) are kept. With a Secret Service
// on the session bus they live in the user's keyring and config.xml holds them empty (and lists which the
// keyring holds); without one they stay in config.xml in the scrambled form, which only obfuscates them (the
// file's mode 0600 protects them). Entries are named "<section>/<key>" as the settings file names them. No
// secret is ever logged.
// Main thread only.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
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
    /// Reads entry without waiting for the store: `done` runs later on this thread, once, with what read()
    /// would give. The base reads at once (read()) and answers at the next turn of the event loop.
    virtual void readLater(const QString& entry, std::function<void(std::optional<QString> value)> done);
    /// Whether a store runs at all (false: the settings file keeps the secrets). May ask the session bus.
    [[nodiscard]] virtual bool available() { return true; }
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
/// The keyring store: read and write await their job on the calling thread for at most timeoutMs; readLater
/// gives up after kSecretWaitMs (a keyring that asks for its password waits for the user).
[[nodiscard]] std::unique_ptr<ISecretStore> CreateKeyringStore(int timeoutMs = 5000);
/// The settings' store: the keyring (asked at most once a run, AskAtMostOnce), looked for on the session bus
/// only at its first use, so a run that stores and reads no secret never asks the bus; without a Secret
/// Service it is not available() (the settings file keeps the secrets). Logs which at that first use.
[[nodiscard]] std::unique_ptr<ISecretStore> CreateSettingsSecretStore();

} // namespace qv
