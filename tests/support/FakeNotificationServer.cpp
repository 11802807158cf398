// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FakeNotificationServer.h"

#include <QDBusMessage>

namespace qv::test {

namespace {
// Records the notification calls that arrive over D-Bus and lets a test send signals as the server
// would. One mutex guards the recorded lists and the capabilities, and readers get copies.
// NotificationBus owns the recording object and the service thread it is registered on; each start
// replaces both.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

QList<FakeNotificationServer::Call> FakeNotificationServer::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QList<uint> FakeNotificationServer::closed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}

void FakeNotificationServer::setCapabilities(const QStringList& capabilities)
{
    QMutexLocker lock(&m_mutex);
    m_capabilities = capabilities;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    QMutexLocker lock(&m_mutex);
    return m_capabilities;
}

uint FakeNotificationServer::Notify(const QString& appName, uint replaces, const QString&, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap&, int)
{
    QMutexLocker lock(&m_mutex);
    // With the counter at 4, replaces 0 gives id 5, while replaces 3 gives 3 and leaves the
    // counter alone.
    const uint id = replaces != 0 ? replaces : ++m_nextId;
    m_calls.append({appName, replaces, summary, body, actions, id});
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    QMutexLocker lock(&m_mutex);
    m_closed.append(id);
}

NotificationBus::NotificationBus(Start start) : m_server(std::make_unique<FakeNotificationServer>())
{
    if (m_bus.address().isEmpty())
        return;
    // Valid here means only that a bus exists; nothing is registered until startServer() is
    // called.
    if (start == Start::Later) {
        m_valid = true;
        return;
    }
    startServer();
}

// The old thread goes before its object is replaced, and the records start empty again.
bool NotificationBus::startServer()
{
    stopServer();
    m_server = std::make_unique<FakeNotificationServer>();
    m_thread = std::make_unique<ServiceThread>(m_bus, kService);
    m_valid = m_thread->add(kPath, m_server.get());
    m_thread->start();
    return m_valid;
}

void NotificationBus::stopServer()
{
    // The server object lives on the service thread: stop it before the object goes (it stays for its
    // records).
    m_thread.reset();
}

NotificationBus::~NotificationBus()
{
    stopServer();
}

QDBusConnection NotificationBus::client(const QString& name) const
{
    return m_bus.connect(name);
}

// Returns false while no service thread exists, before a start or after stopServer(). The service
// name doubles as the interface name.
bool NotificationBus::emitSignal(const QString& name, const QList<QVariant>& arguments)
{
    if (!m_thread)
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
    signal.setArguments(arguments);
    return m_thread->connection().send(signal);
}

bool NotificationBus::emitActionInvoked(uint id, const QString& actionKey)
{
    return emitSignal(QStringLiteral("ActionInvoked"), {id, actionKey});
}

} // namespace qv::test
