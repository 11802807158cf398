// SPDX-License-Identifier: GPL-3.0-or-later
// The settings' secrets (the proxy password, the AI services' API keys) that the keyring holds and that this
// run has not read yet. The start never waits for the keyring: the settings loader only names the entries the
// keyring holds, and each is read when something first needs it. A user of a secret asks for it (Need: its
// read starts on the main thread) and, where it cannot go on without it, waits until it has arrived (Await):
// the reader has put the value where it is used, or has given up. A secret that never arrives leaves its user
// without it; nothing waits longer than kSecretWaitMs.
//
// Entries are named "<section>/<key>" as the settings file names the secret (blanks removed).
//
// Threads: any thread. The reader runs on the main thread; an Await on the main thread lets its events run
// (user input excluded) while it waits, elsewhere it blocks.
#pragma once

#include <QLatin1String>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace qv {

/// The longest wait for a secret the keyring has not given yet; the keyring's reader gives up after it too.
inline constexpr int kSecretWaitMs = 30000;

/// The proxy password's entry.
inline constexpr QLatin1String kProxyPasswordEntry("Proxy/Password");
/// "<section>/<key>" with the blanks removed, as the settings file names the secret.
[[nodiscard]] QString SecretEntryName(const QString& section, const QString& key);
/// The settings key of an engine's API key: its provider name made a valid XML name, then "APIKey".
[[nodiscard]] QString APIKeySettingName(const QString& provider);
/// The entry of an engine's API key ("AI/" + APIKeySettingName).
[[nodiscard]] QString APIKeySecretEntry(const QString& provider);

class TPendingSecrets
{
public:
    /// Starts reading one entry; runs on the main thread, at most once an entry per Reset. It must end in
    /// Arrived(entry), later or at once.
    using Reader = std::function<void(const QString& entry)>;

    /// The entries the keyring holds that have not been read; forgets the earlier ones (their waiters go on).
    /// Main thread.
    void Reset(const QSet<QString>& entries, Reader read);
    [[nodiscard]] bool IsPending(const QString& entry) const;
    [[nodiscard]] QSet<QString> Pending() const;
    /// Starts the read of a pending entry (from another thread: posted to the main thread); nothing for one
    /// that is not pending or whose read has started.
    void Need(const QString& entry);
    /// The reader is done with entry: its value is in place, or there is none. Wakes the waiters.
    void Arrived(const QString& entry);
    /// Need, then waits until entry has arrived, timeoutMs have passed or stop returns true (asked every few
    /// milliseconds). True when it is no longer pending.
    bool Await(const QString& entry, int timeoutMs = kSecretWaitMs, const std::function<bool()>& stop = {});

private:
    void startRead(const QString& entry);

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    QSet<QString> m_pending;
    QSet<QString> m_started;
    Reader m_read;
};

/// The process-wide pending secrets.
[[nodiscard]] TPendingSecrets& PendingSecrets();

} // namespace qv
