// SPDX-License-Identifier: GPL-3.0-or-later
// The reader behind PendingSecrets: reads a secret that the keyring holds when something first needs it and
// puts it where it is used (the settings, the proxy record, the engine's key). While held (the preferences
// show their own copies of the secrets, which their OK writes back), what arrives waits and is put in place
// at Release, where nothing new was set meanwhile.
//
// Main thread only. The settings and the store must outlive it.
#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qv {

class ISecretStore;
struct TAppSettings;

class TSecretArrivals
{
public:
    /// `store` null: nothing can be read, every pending secret arrives as unknown.
    TSecretArrivals(TAppSettings& settings, ISecretStore* store);
    /// The pending secrets forget their reader; whoever waits goes on.
    ~TSecretArrivals();
    TSecretArrivals(const TSecretArrivals&) = delete;
    TSecretArrivals& operator=(const TSecretArrivals&) = delete;

    /// After the settings were loaded: their pending secrets become the process-wide ones, read through this.
    void Start();
    /// Asks for every pending secret and waits for them, at most timeoutMs, with the wait cursor; events run
    /// meanwhile (user input excluded).
    void AwaitAll(int timeoutMs);
    void Hold();
    void Release();

private:
    void read(const QString& entry);
    void arrived(const QString& entry, std::optional<QString> value);

    TAppSettings& m_settings;
    ISecretStore* m_store;
    bool m_held = false;
    std::vector<std::pair<QString, std::optional<QString>>> m_waiting; ///< arrived while held
    QObject m_alive; ///< tells an answer that comes after the end that nobody takes it
};

} // namespace qv
