// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/settings/PendingSecrets.h"

#include "model/settings/XMLConfigFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace qv {

namespace {

// Tracks which secrets are still to be read, starts their reads on the main thread and lets
// callers wait for the result. Need marks an entry as started and runs or posts startRead, whose
// reader ends in Arrived; that removes the entry and wakes Await. Both sets and the reader are
// shared under m_mutex, which is released before a reader runs.
constexpr int kAwaitStepMs = 10;

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

QString SecretEntryName(const QString& section, const QString& key)
{
    return QString(section).remove(u' ') + u'/' + QString(key).remove(u' ');
}

QString APIKeySettingName(const QString& provider)
{
    return MakeValidXMLName(provider) + QStringLiteral("APIKey");
}

QString APIKeySecretEntry(const QString& provider)
{
    return QStringLiteral("AI/") + APIKeySettingName(provider);
}

void TPendingSecrets::Reset(const QSet<QString>& entries, Reader read)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending = entries;
        m_started.clear();
        m_read = std::move(read);
    }
    m_arrived.notify_all();
}

bool TPendingSecrets::IsPending(const QString& entry) const
{
    const std::lock_guard lock(m_mutex);
    return m_pending.contains(entry);
}

QSet<QString> TPendingSecrets::Pending() const
{
    const std::lock_guard lock(m_mutex);
    return m_pending;
}

void TPendingSecrets::Need(const QString& entry)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_pending.contains(entry) || m_started.contains(entry) || !m_read)
            return;
        // Marked under the same lock as the test, so two threads asking at once cannot both start
        // the read.
        m_started.insert(entry);
    }
    if (onMainThread()) {
        startRead(entry);
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [this, entry] { startRead(entry); }, Qt::QueuedConnection);
}

void TPendingSecrets::startRead(const QString& entry)
{
    Reader read;
    {
        const std::lock_guard lock(m_mutex);
        // A posted call may run after the entry has arrived or a Reset has dropped it.
        if (!m_pending.contains(entry))
            return;
        read = m_read;
    }
    // Called without the lock, because a reader may call Arrived at once, and that takes m_mutex
    // again.
    if (read)
        read(entry);
}

void TPendingSecrets::Arrived(const QString& entry)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending.remove(entry);
    }
    m_arrived.notify_all();
}

bool TPendingSecrets::Await(const QString& entry, int timeoutMs, const std::function<bool()>& stop)
{
    Need(entry);
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    const bool mainThread = onMainThread();
    std::unique_lock lock(m_mutex);
    while (m_pending.contains(entry)) {
        // stop is asked with m_mutex held, so it must not call this object. A time-out of 0 or
        // less still tries Need once.
        if (deadline.hasExpired() || (stop && stop()))
            return false;
        if (mainThread) {
            // The keyring's answer arrives through this thread's events.
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(kAwaitStepMs);
            lock.lock();
        } else {
            // The short wait lets the deadline and stop be checked even when nothing is notified.
            m_arrived.wait_for(lock, std::chrono::milliseconds(kAwaitStepMs));
        }
    }
    return true;
}

TPendingSecrets& PendingSecrets()
{
    static TPendingSecrets secrets;
    return secrets;
}

} // namespace qv
