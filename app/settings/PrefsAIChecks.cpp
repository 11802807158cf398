// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/PrefsAIChecks.h"

#include "ai/AIEngine.h"
#include "ai/ScreenGraspEngine.h"
#include "model/net/Internet.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <utility>

namespace qv {

namespace {

/// Runs `fn` on the main thread, queued. The application object outlives every pool task.
template <class Fn>
void postToMain(Fn fn)
{
    // The application object is the context, so fn runs in the event loop of its thread and not
    // inside this call. That is why the slots and m_session need no lock: pool tasks only post,
    // and the main thread does the changes.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

} // namespace

TAIConnectionChecks::TAIConnectionChecks(QObject* parent) : QObject(parent) {}

TAIConnectionChecks::~TAIConnectionChecks() = default;

// Finds the engine's slot or appends one. Slots are not removed, so each engine stays alive as
// long as this object. Appending can move the vector's elements: a returned reference holds only
// until the next call that adds an engine.
TAIConnectionChecks::Slot& TAIConnectionChecks::slotOf(const std::shared_ptr<TAIEngine>& Engine)
{
    for (Slot& slot : m_slots)
        if (slot.engine == Engine)
            return slot;
    Slot slot;
    slot.engine = Engine;
    m_slots.push_back(std::move(slot));
    return m_slots.back();
}

void TAIConnectionChecks::Check(const std::shared_ptr<TAIEngine>& Engine, const QString& Key, TDone Done)
{
    if (Engine == nullptr)
        return;
    Slot& slot = slotOf(Engine);
    // A slot waits only while it runs; finished() clears both flags before it starts anything new.
    if (slot.running) {
        slot.waiting = true;
        slot.waitingCheck = true;
        slot.waitingKey = Key;
        slot.waitingDone = std::move(Done);
        return;
    }
    start(slot, Key, std::move(Done));
}

void TAIConnectionChecks::SetKey(const std::shared_ptr<TAIEngine>& Engine, const QString& Key)
{
    if (Engine == nullptr)
        return;
    Slot& slot = slotOf(Engine);
    if (!slot.running) {
        Engine->SetAPIKey(Key);
        return;
    }
    // Takes the place of a waiting check, whose Done is dropped. The running check's result goes
    // unreported too, as it tested an older key.
    slot.waiting = true;
    slot.waitingCheck = false;
    slot.waitingKey = Key;
    slot.waitingDone = nullptr;
}

void TAIConnectionChecks::start(Slot& slot, const QString& Key, TDone Done)
{
    // No check of ours runs on the engine now, so the key changes between checks only.
    std::shared_ptr<TAIEngine> engine = slot.engine;
    engine->SetAPIKey(Key);
    // Read here on the main thread, right after the key was set, so the task works with the state
    // that belongs to this key.
    const bool configured = engine->IsConfigured();
    slot.running = true;
    const quint64 session = m_session;
    QPointer<TAIConnectionChecks> self(this);
    // The lambda is mutable so that Done can be moved on into the posted one. The task holds the
    // engine by shared_ptr, and self is tested only back on the main thread, where this object may
    // be gone by then.
    QThreadPool::globalInstance()->start([engine, configured, session, self, Done = std::move(Done)]() mutable {
        bool ok = false;
        // An engine that is not configured sends no request but still reports false through the
        // queue, so Done never runs inside Check.
        if (configured) {
            const auto lock = engine->AcquireRequest();
            ok = engine->CheckConnection();
        }
        postToMain([engine, session, self, ok, Done = std::move(Done)] {
            if (self)
                self->finished(engine.get(), session, ok, Done);
        });
    });
}

void TAIConnectionChecks::finished(TAIEngine* Engine, quint64 Session, bool Ok, const TDone& Done)
{
    for (Slot& slot : m_slots) {
        if (slot.engine.get() != Engine)
            continue;
        slot.running = false;
        if (slot.waiting) {
            // A newer key came in meanwhile: this result would be stale.
            slot.waiting = false;
            // The key is moved out into a local, because start() works on the same slot.
            const QString key = std::exchange(slot.waitingKey, QString());
            if (slot.waitingCheck)
                start(slot, key, std::move(slot.waitingDone));
            else
                slot.engine->SetAPIKey(key);
            slot.waitingDone = nullptr;
            return;
        }
        // A check started in session 0 that ends after Stop raised m_session to 1 is not reported,
        // yet running was cleared above, so the engine can be checked again. Nothing touches the
        // slot after Done, which may call Check and make m_slots grow.
        if (Session == m_session && Done)
            Done(Ok);
        return;
    }
}

void TAIConnectionChecks::Stop()
{
    // Running tasks are not interrupted. Their slots stay marked as running until finished()
    // comes, so a check asked for before that still waits its turn.
    ++m_session;
    for (Slot& slot : m_slots) {
        if (!slot.waiting || !slot.waitingCheck)
            continue;
        slot.waiting = false;
        slot.waitingKey.clear();
        slot.waitingDone = nullptr;
    }
}

bool TAIConnectionChecks::Running(const TAIEngine* Engine) const
{
    for (const Slot& slot : m_slots)
        if (slot.engine.get() == Engine)
            return slot.running;
    return false;
}

void TApiKeyPoll::Start(const QString& Url, int IntervalMs, TFound Found)
{
    // After Stop this makes a fresh token; tasks of the earlier poll keep the old one, whose
    // stopped flag stays true.
    if (m_shared == nullptr)
        m_shared = std::make_shared<Shared>();
    std::shared_ptr<Shared> shared = m_shared;
    QThreadPool::globalInstance()->start([shared, Url, IntervalMs, Found = std::move(Found)]() mutable {
        while (!shared->stopped) {
            const QString key = ApiKeyFromResponse(HttpGetText(Url, &shared->cancel));
            if (shared->stopped)
                return;
            if (!key.isEmpty()) {
                postToMain([shared, key, Found = std::move(Found)] {
                    // Stop runs on this thread too: a poll stopped meanwhile never reaches its owner.
                    if (!shared->stopped)
                        Found(key);
                });
                return;
            }
            // The condition is tested under the mutex before sleeping, so a stop that came just
            // before is noticed at once. The task occupies its pool thread during the pause as
            // well.
            std::unique_lock lock(shared->mutex);
            shared->wake.wait_for(lock, std::chrono::milliseconds(IntervalMs), [&] { return shared->stopped.load(); });
        }
    });
}

void TApiKeyPoll::Stop()
{
    if (m_shared == nullptr)
        return;
    {
        // Without the lock the flag could change between a task's test and its sleep; the wake-up
        // would be missed and the task would sleep out its whole interval.
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopped = true;
    }
    m_shared->cancel.cancel();
    m_shared->wake.notify_all();
    m_shared.reset();
}

} // namespace qv
