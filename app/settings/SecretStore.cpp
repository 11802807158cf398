// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/SecretStore.h"

#include "model/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace qv {

namespace {

constexpr QLatin1String kSecretsBusName("org.freedesktop.secrets");

/// Starts `job` and waits on this thread's event loop until it finishes or timeoutMs passes. The job deletes
/// itself when it finishes, also after a time-out; the result is read before that.
template<typename Read>
auto runJob(QKeychain::Job* job, int timeoutMs, Read read) -> std::optional<decltype(read(job))>
{
    using Result = decltype(read(job));
    QEventLoop loop;
    std::optional<Result> result;
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        result = read(done);
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!result)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

class KeyringStore final : public ISecretStore
{
public:
    explicit KeyringStore(int timeoutMs) : m_timeoutMs(timeoutMs) {}

    std::optional<QString> read(const QString& entry) override
    {
        auto* job = new QKeychain::ReadPasswordJob(kSecretServiceName);
        job->setKey(entry);
        job->setInsecureFallback(false);
        const auto r = runJob(job, m_timeoutMs, [](QKeychain::Job* done) -> std::optional<QString> {
            auto* j = static_cast<QKeychain::ReadPasswordJob*>(done);
            if (j->error() == QKeychain::NoError)
                return j->textData();
            if (j->error() == QKeychain::EntryNotFound)
                return QString();
            return std::nullopt;
        });
        if (!r || !*r) {
            LogMessage(u"Settings secret not read from the keyring: "_qs + entry);
            return std::nullopt;
        }
        return **r;
    }

    bool write(const QString& entry, const QString& value) override
    {
        QKeychain::Job* job = nullptr;
        if (value.isEmpty()) {
            job = new QKeychain::DeletePasswordJob(kSecretServiceName);
        } else {
            auto* w = new QKeychain::WritePasswordJob(kSecretServiceName);
            w->setTextData(value);
            job = w;
        }
        job->setKey(entry);
        job->setInsecureFallback(false);
        const bool empty = value.isEmpty();
        const auto r = runJob(job, m_timeoutMs, [empty](QKeychain::Job* done) {
            return done->error() == QKeychain::NoError || (empty && done->error() == QKeychain::EntryNotFound);
        });
        const bool ok = r && *r;
        if (!ok)
            LogMessage(u"Settings secret not stored in the keyring, kept in the settings file: "_qs + entry);
        return ok;
    }

private:
    int m_timeoutMs;
};

class OneRefusalStore final : public ISecretStore
{
public:
    explicit OneRefusalStore(std::unique_ptr<ISecretStore> inner) : m_inner(std::move(inner)) {}

    std::optional<QString> read(const QString& entry) override
    {
        if (m_refused)
            return std::nullopt;
        std::optional<QString> value = m_inner->read(entry);
        if (!value)
            refuse();
        return value;
    }
    bool write(const QString& entry, const QString& value) override
    {
        if (m_refused)
            return false;
        const bool ok = m_inner->write(entry, value);
        if (!ok)
            refuse();
        return ok;
    }
    [[nodiscard]] bool refused() const override { return m_refused; }

private:
    void refuse()
    {
        m_refused = true;
        LogMessage(u"The keyring turned a request down: settings secrets stay in the settings file for this run"_qs);
    }

    std::unique_ptr<ISecretStore> m_inner;
    bool m_refused = false;
};

} // namespace

std::unique_ptr<ISecretStore> AskAtMostOnce(std::unique_ptr<ISecretStore> inner)
{
    return std::make_unique<OneRefusalStore>(std::move(inner));
}

bool SecretServiceAvailable(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kSecretsBusName))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(u"ListActivatableNames"_qs);
    return activatable.isValid() && activatable.value().contains(kSecretsBusName);
}

std::unique_ptr<ISecretStore> CreateKeyringStore(int timeoutMs)
{
    return std::make_unique<KeyringStore>(timeoutMs);
}

std::unique_ptr<ISecretStore> CreateSettingsSecretStore()
{
    if (SecretServiceAvailable()) {
        LogStartupMessage(u"settings secrets are kept in the keyring"_qs);
        return AskAtMostOnce(CreateKeyringStore());
    }
    LogStartupMessage(u"settings secrets are kept scrambled in the settings file (no keyring service)"_qs);
    return nullptr;
}

} // namespace qv
