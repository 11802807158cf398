// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/SecretStore.h"

#include "model/Log.h"
#include "model/settings/PendingSecrets.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace qv {

namespace {

// Reads, writes and removes secrets in the desktop keyring through QtKeychain jobs, behind three
// stores that share one interface. The settings' store is a chain: the outer layer stops passing
// calls on once it has noted a refusal, the middle one looks for a Secret Service at first use,
// and the inner one runs a job per call. Blocking calls wait in a nested event loop, while
// readLater hands its answer to a callback. An empty optional means failure throughout, whereas an
// empty text means that there is no entry.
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
    // The loop is the connection's context, so the connection ends when this function returns. A
    // job that finishes after the time-out therefore cannot write to the locals captured by
    // reference.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        result = read(done);
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(). Its quit() would then come before exec() and have no
    // effect, and the loop would run on until the time-out.
    if (!result)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

/// Runs done with value at the next turn of this thread's event loop.
void answerLater(std::function<void(std::optional<QString>)> done, std::optional<QString> value)
{
    QTimer::singleShot(0, [done = std::move(done), value = std::move(value)] { done(value); });
}

/// What a finished read job gives: the text, the empty text for no entry, nothing after a failure.
std::optional<QString> readResult(QKeychain::Job* done)
{
    auto* j = static_cast<QKeychain::ReadPasswordJob*>(done);
    if (j->error() == QKeychain::NoError)
        return j->textData();
    // A missing entry is a valid answer, so it must not look like a failure, which the refusal
    // layer counts against the keyring.
    if (j->error() == QKeychain::EntryNotFound)
        return QString();
    return std::nullopt;
}

// The job deletes itself only after it has finished, so the caller has to start it.
QKeychain::ReadPasswordJob* readJob(const QString& entry)
{
    auto* job = new QKeychain::ReadPasswordJob(kSecretServiceName);
    job->setKey(entry);
    // Without a secure backend the job then fails instead of falling back to plain-text storage.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    return job;
}

void logUnread(const QString& entry)
{
    LogMessage(u"Settings secret not read from the keyring: "_qs + entry);
}

class KeyringStore final : public ISecretStore
{
public:
    explicit KeyringStore(int timeoutMs) : m_timeoutMs(timeoutMs) {}

    std::optional<QString> read(const QString& entry) override
    {
        const auto r = runJob(readJob(entry), m_timeoutMs, readResult);
        // Two optionals are nested here: the outer one is empty after a time-out, the inner one
        // after a failed job. A missing entry passes both tests and returns the empty text.
        if (!r || !*r) {
            logUnread(entry);
            return std::nullopt;
        }
        return **r;
    }

    void readLater(const QString& entry, std::function<void(std::optional<QString>)> done) override
    {
        // The job and the time-out race; whichever comes first answers, the other finds nothing to do.
        auto pending = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(done));
        // The callback sits behind a shared pointer because the finish handler and the timer each
        // hold a copy of this lambda and must see the same "already answered" state.
        auto answer = [pending, entry](std::optional<QString> value) {
            if (!*pending)
                return;
            if (!value)
                logUnread(entry);
            // The shared function is emptied before the call, so a second answer that arrives
            // while the callback is still running returns at the test above.
            std::exchange(*pending, {})(std::move(value));
        };
        QKeychain::ReadPasswordJob* job = readJob(entry);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [answer](QKeychain::Job* finished) { answer(readResult(finished)); });
        // With the job as context, the timer is dropped once the job is deleted. If the timer
        // comes first, the job runs on and its result is ignored.
        QTimer::singleShot(kSecretWaitMs, job, [answer] { answer(std::nullopt); });
        job->start();
    }

    bool write(const QString& entry, const QString& value) override
    {
        QKeychain::Job* job = nullptr;
        // An empty value becomes a delete job, so no entry with an empty text is written.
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
        // Deleting an entry that does not exist counts as success, since the wanted state is
        // already reached. For a non-empty value only NoError will do, and a time-out leaves r
        // empty, which gives false.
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

// m_refused only ever goes from false to true, so a refusal lasts as long as this object.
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
        // A write that fails because no keyring runs is not a refusal: refused() stays false and
        // the user was never asked.
        if (!ok && m_inner->available())
            refuse();
        return ok;
    }
    void readLater(const QString& entry, std::function<void(std::optional<QString>)> done) override
    {
        if (m_refused) {
            // Even with the answer known, the callback waits for the next event loop turn, so the
            // caller never sees it run inside its own call.
            answerLater(std::move(done), std::nullopt);
            return;
        }
        m_inner->readLater(entry, [self = QPointer<QObject>(&m_alive), this, done = std::move(done)](
                                      std::optional<QString> value) {
            // self is tested before any member is read, because the store may be gone by now; the
            // callback runs in either case. Testing m_refused keeps the log to one line: if three
            // reads are under way and all fail, only the first calls refuse().
            if (!value && self != nullptr && !m_refused && m_inner->available())
                refuse();
            done(std::move(value));
        });
    }
    // A refusal does not change this: available() can stay true while refused() is true, so a
    // caller that wants to know whether secrets are still taken has to ask both.
    [[nodiscard]] bool available() override { return m_inner->available(); }
    [[nodiscard]] bool refused() const override { return m_refused; }

private:
    void refuse()
    {
        m_refused = true;
        LogMessage(u"The keyring turned a request down: settings secrets stay in the settings file for this run"_qs);
    }

    std::unique_ptr<ISecretStore> m_inner;
    bool m_refused = false;
    QObject m_alive; ///< tells a late answer whether this store still exists
};

/// The keyring store, made at the first call that needs it when a Secret Service runs.
class LazyKeyringStore final : public ISecretStore
{
public:
    std::optional<QString> read(const QString& entry) override
    {
        return available() ? m_keyring->read(entry) : std::nullopt;
    }
    bool write(const QString& entry, const QString& value) override
    {
        return available() && m_keyring->write(entry, value);
    }
    void readLater(const QString& entry, std::function<void(std::optional<QString>)> done) override
    {
        if (available())
            m_keyring->readLater(entry, std::move(done));
        else
            answerLater(std::move(done), std::nullopt);
    }
    bool available() override
    {
        // The bus is asked once and the result kept, so a service that appears later goes
        // unnoticed by this object. Afterwards the call is only a pointer test, cheap enough to
        // precede each operation.
        if (!m_looked) {
            m_looked = true;
            if (SecretServiceAvailable()) {
                LogStartupMessage(u"settings secrets are kept in the keyring"_qs);
                m_keyring = CreateKeyringStore();
            } else {
                LogStartupMessage(u"settings secrets are kept scrambled in the settings file (no keyring service)"_qs);
            }
        }
        return m_keyring != nullptr;
    }

private:
    bool m_looked = false;
    std::unique_ptr<ISecretStore> m_keyring;
};

} // namespace

void ISecretStore::readLater(const QString& entry, std::function<void(std::optional<QString>)> done)
{
    // Read now, answered later: a store whose read does not wait.
    answerLater(std::move(done), read(entry));
}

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
    // A service that is not running yet also counts if the bus can start it on demand. An invalid
    // reply is taken as no service.
    const QDBusReply<QStringList> activatable = bus.interface()->call(u"ListActivatableNames"_qs);
    return activatable.isValid() && activatable.value().contains(kSecretsBusName);
}

std::unique_ptr<ISecretStore> CreateKeyringStore(int timeoutMs)
{
    return std::make_unique<KeyringStore>(timeoutMs);
}

std::unique_ptr<ISecretStore> CreateSettingsSecretStore()
{
    // The refusal layer is outermost, so after a refusal reads and writes end there and do not
    // reach the lazy store.
    return AskAtMostOnce(std::make_unique<LazyKeyringStore>());
}

} // namespace qv
