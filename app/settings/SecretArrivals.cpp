// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/SecretArrivals.h"

#include "app/settings/AppSettings.h"
#include "app/settings/SecretStore.h"
#include "model/settings/PendingSecrets.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>

namespace qv {

// Connects the process-wide pending secrets to a store: Start registers read() as their reader,
// read() asks the store, and arrived() settles the answer in the settings and then reports the
// entry. Hold makes arrived() queue answers instead, and Release sends the queue through it again.
TSecretArrivals::TSecretArrivals(TAppSettings& settings, ISecretStore* store) : m_settings(settings), m_store(store) {}

TSecretArrivals::~TSecretArrivals()
{
    PendingSecrets().Reset({}, {});
}

void TSecretArrivals::Start()
{
    PendingSecrets().Reset(m_settings.PendingSecrets, [this](const QString& entry) { read(entry); });
}

void TSecretArrivals::read(const QString& entry)
{
    // m_alive dies with this object and so clears the QPointer; a late answer then never touches
    // the dangling this.
    auto done = [alive = QPointer<QObject>(&m_alive), this, entry](std::optional<QString> value) {
        if (alive != nullptr)
            arrived(entry, std::move(value));
    };
    if (m_store == nullptr) {
        done(std::nullopt);
        return;
    }
    m_store->readLater(entry, std::move(done));
}

void TSecretArrivals::arrived(const QString& entry, std::optional<QString> value)
{
    if (m_held) {
        m_waiting.emplace_back(entry, std::move(value));
        return;
    }
    // The settings are dealt with before the entry is reported, so whoever waits for it finds them
    // up to date.
    if (QString replaced; TakeSecret(m_settings, entry, value, &replaced))
        ApplySecret(m_settings, entry, replaced);
    PendingSecrets().Arrived(entry);
}

void TSecretArrivals::AwaitAll(int timeoutMs)
{
    TPendingSecrets& pending = PendingSecrets();
    const QSet<QString> entries = pending.Pending();
    if (entries.isEmpty())
        return;
    for (const QString& entry : entries)
        pending.Need(entry);
    const bool cursor = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const QDeadlineTimer deadline(timeoutMs);
    // The waits share one deadline: of 5000 ms, a first wait of 3000 leaves 2000 for the rest.
    for (const QString& entry : entries)
        if (!pending.Await(entry, int(qMax<qint64>(0, deadline.remainingTime()))))
            break;
    if (cursor)
        QApplication::restoreOverrideCursor();
}

void TSecretArrivals::Hold()
{
    m_held = true;
}

void TSecretArrivals::Release()
{
    // Cleared first, or arrived() would queue the entries again. The exchange empties the queue,
    // so the loop runs over a list of its own.
    m_held = false;
    for (auto& [entry, value] : std::exchange(m_waiting, {}))
        arrived(entry, std::move(value));
}

} // namespace qv
