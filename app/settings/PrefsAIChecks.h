// SPDX-License-Identifier: GPL-3.0-or-later
// The background work of the preferences' AI page: connection checks of the engines and the poll for a new
// screen-grounding key. Both run as tasks of the global thread pool and report on the main thread; neither
// task ever reaches the dialog after it was stopped.
//
// Checks: an engine is checked by one task at a time, holding its request lock (AcquireRequest) for the whole
// check. The key under test is set on the engine on the main thread, only while none of this object's checks
// of that engine runs. A check asked for while one runs waits; a newer one replaces it, so only the newest key
// is checked after the running one, and only the result of a check that nothing replaced is reported.
//
// Main thread only, except where a member says otherwise.
#pragma once

#include "model/net/HttpTransport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qv {

class TAIEngine;

class TAIConnectionChecks : public QObject
{
public:
    /// Called on the main thread with the check's result: the engine is configured and answered.
    using TDone = std::function<void(bool Ok)>;

    explicit TAIConnectionChecks(QObject* parent = nullptr);
    ~TAIConnectionChecks() override;

    /// Checks Engine with Key: sets the key and starts the task now when no check of the engine runs, else
    /// keeps Key (and Done) as the next check, replacing one that waited. Done is not called for a check that
    /// was replaced or stopped.
    void Check(const std::shared_ptr<TAIEngine>& Engine, const QString& Key, TDone Done);
    /// Sets Key on the engine now when no check of it runs, else as soon as the running one ends (also after
    /// Stop); replaces a check that waited.
    void SetKey(const std::shared_ptr<TAIEngine>& Engine, const QString& Key);
    /// Forgets the waiting checks; the results of the running ones are dropped (the dialog closed). A key
    /// waiting through SetKey is still set.
    void Stop();
    /// Whether a check of the engine runs.
    [[nodiscard]] bool Running(const TAIEngine* Engine) const;

private:
    struct Slot {
        std::shared_ptr<TAIEngine> engine;
        bool running = false;
        bool waiting = false;
        bool waitingCheck = false; ///< false: the waiting key is only set, not checked
        QString waitingKey;
        TDone waitingDone;
    };

    Slot& slotOf(const std::shared_ptr<TAIEngine>& Engine);
    void start(Slot& slot, const QString& Key, TDone Done);
    void finished(TAIEngine* Engine, quint64 Session, bool Ok, const TDone& Done);

    std::vector<Slot> m_slots;
    quint64 m_session = 0;
};

/// Asks a service for a new key until it gives one or the poll is stopped.
class TApiKeyPoll
{
public:
    /// Called on the main thread with a non-empty key, never after Stop.
    using TFound = std::function<void(const QString& Key)>;

    TApiKeyPoll() = default;
    ~TApiKeyPoll() { Stop(); }
    TApiKeyPoll(const TApiKeyPoll&) = delete;
    TApiKeyPoll& operator=(const TApiKeyPoll&) = delete;

    /// Starts a task that fetches Url (HttpGetText), reads the key of the answer (ApiKeyFromResponse) and,
    /// while there is none, asks again IntervalMs later; a failed request counts as no key. Every task started
    /// before the next Stop shares one stop token.
    void Start(const QString& Url, int IntervalMs, TFound Found);
    /// Ends every task: a waiting one at once, a request in flight is cancelled. Nothing is reported afterwards.
    void Stop();
    /// A poll was started and not stopped since.
    [[nodiscard]] bool Active() const { return m_shared != nullptr; }

private:
    /// What the tasks share with the dialog. `stopped` is set on the main thread only.
    struct Shared {
        std::atomic_bool stopped{false};
        net::CancelToken cancel;
        std::mutex mutex;
        std::condition_variable wake;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace qv
