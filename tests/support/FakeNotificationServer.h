// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop notification server of the test's own: org.freedesktop.Notifications on a private D-Bus daemon,
// served from a thread of its own. It records what clients ask of it and emits the click signal on request.
#pragma once

#include "tests/support/PrivateBus.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <memory>

namespace qv::test {

/// The D-Bus object; its slots run on the server thread. The records may be read from any thread.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        uint replaces = 0;
        QString summary, body;
        QStringList actions;
        uint id = 0; ///< the id the server answered
    };

    [[nodiscard]] QList<Call> calls() const;
    [[nodiscard]] QList<uint> closed() const;
    /// What GetCapabilities answers (body, actions and body-markup until set).
    void setCapabilities(const QStringList& capabilities);

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    QList<uint> m_closed;
    QStringList m_capabilities{QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("body-markup")};
    uint m_nextId = 40;
};

/// A private bus with the fake server running on it. Clients connect with client(); the test makes the
/// server report clicks with emitActionInvoked (any thread). The server may start after the bus (a desktop
/// whose notification server comes later) and stop and start again: each start is a new server.
class NotificationBus
{
public:
    enum class Start { Now, Later };
    explicit NotificationBus(Start start = Start::Now);
    ~NotificationBus();
    /// Whether the bus and the server are up.
    [[nodiscard]] bool isValid() const { return m_valid; }
    /// Starts a new server (its records empty) on the bus; false when it could not take the name.
    bool startServer();
    /// Ends the server: its name leaves the bus.
    void stopServer();
    [[nodiscard]] QDBusConnection client(const QString& name = QStringLiteral("client")) const;
    [[nodiscard]] FakeNotificationServer& server() { return *m_server; }
    /// Emits ActionInvoked(id, actionKey) from the server's connection.
    bool emitActionInvoked(uint id, const QString& actionKey = QStringLiteral("default"));
    /// Emits a signal of the notification interface with arguments.
    bool emitSignal(const QString& name, const QList<QVariant>& arguments);

private:
    PrivateBus m_bus;
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<ServiceThread> m_thread;
    bool m_valid = false;
};

} // namespace qv::test
