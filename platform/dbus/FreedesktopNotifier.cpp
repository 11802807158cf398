// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dbus/FreedesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QMutex>
#include <QThread>

#include <map>

namespace qv::platform {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");
const QString ButtonAction = QStringLiteral("button");

/// What the server's numbers stand for, shared by the main thread and the listener thread.
struct NotificationIds {
    QMutex mutex;
    std::map<QString, uint> serverIdOf;           // our id -> the server's
    std::function<void(const QString&)> handler;

    QString ourId(uint serverId)
    {
        for (const auto& [ours, theirs] : serverIdOf)
            if (theirs == serverId)
                return ours;
        return {};
    }
};

} // namespace

/// Lives on the listener thread and receives the server's signals there.
class NotificationListener : public QObject
{
    Q_OBJECT

public:
    explicit NotificationListener(std::shared_ptr<NotificationIds> ids) : m_ids(std::move(ids)) {}

public slots:
    void onActionInvoked(uint serverId, const QString& actionKey)
    {
        Q_UNUSED(actionKey)
        std::function<void(const QString&)> handler;
        QString id;
        {
            QMutexLocker lock(&m_ids->mutex);
            id = m_ids->ourId(serverId);
            handler = m_ids->handler;
        }
        if (!id.isEmpty() && handler)
            handler(id);
    }
    void onClosed(uint serverId, uint reason)
    {
        Q_UNUSED(reason)
        QMutexLocker lock(&m_ids->mutex);
        std::erase_if(m_ids->serverIdOf, [serverId](const auto& entry) { return entry.second == serverId; });
    }

private:
    std::shared_ptr<NotificationIds> m_ids;
};

namespace {

class FreedesktopNotifier final : public INotifier
{
public:
    explicit FreedesktopNotifier(const QDBusConnection& connection)
        : m_connection(connection)
        , m_ids(std::make_shared<NotificationIds>())
        , m_watcher(Service, m_connection,
                    QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
    {
        // A server that comes or goes takes its notifications and numbers with it; the next notification
        // asks the one that is there then.
        QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, &m_watcher,
                         [this](const QString&, const QString&, const QString&) { forgetServer(); });
        m_thread.setObjectName(QStringLiteral("notifications"));
        m_listener = new NotificationListener(m_ids);
        m_listener->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
        m_thread.start();
        m_connection.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), m_listener,
                             SLOT(onActionInvoked(uint, QString)));
        m_connection.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), m_listener,
                             SLOT(onClosed(uint, uint)));
    }

    ~FreedesktopNotifier() override
    {
        m_connection.disconnect(Service, Path, Interface, QStringLiteral("ActionInvoked"), m_listener,
                                SLOT(onActionInvoked(uint, QString)));
        m_connection.disconnect(Service, Path, Interface, QStringLiteral("NotificationClosed"), m_listener,
                                SLOT(onClosed(uint, uint)));
        m_thread.quit();
        m_thread.wait();
    }

    bool authorize() override
    {
        if (m_authorized)
            return true;
        if (!m_connection.isConnected())
            return false;
        // The bus itself answers at once whether a server runs; a running server answers its capabilities at
        // once. A server that is not running may be started by the bus: that is asked without waiting, and
        // a later call finds it running.
        QDBusConnectionInterface* bus = m_connection.interface();
        if (bus == nullptr || !bus->isServiceRegistered(Service).value()) {
            startServer();
            return false;
        }
        QDBusInterface server(Service, Path, Interface, m_connection);
        server.setTimeout(kCallTimeoutMs);
        const QDBusReply<QStringList> capabilities = server.call(QStringLiteral("GetCapabilities"));
        if (!capabilities.isValid())
            return false;
        m_markup = capabilities.value().contains(QStringLiteral("body-markup"));
        m_authorized = true;
        return true;
    }

    void prepare() override
    {
        if (m_authorized || !m_connection.isConnected() || (m_prepare != nullptr && !m_prepare->isFinished()))
            return;
        // The bus starts a server that is not running, as authorize() asks it to; the answer comes when the
        // server has started.
        const QDBusMessage ask = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                                QStringLiteral("GetCapabilities"));
        m_prepare = std::make_unique<QDBusPendingCallWatcher>(m_connection.asyncCall(ask, kCallTimeoutMs));
        QObject::connect(m_prepare.get(), &QDBusPendingCallWatcher::finished, m_prepare.get(),
                         [this](QDBusPendingCallWatcher* call) {
                             const QDBusPendingReply<QStringList> capabilities = *call;
                             if (!capabilities.isValid() || m_authorized)
                                 return;
                             m_markup = capabilities.value().contains(QStringLiteral("body-markup"));
                             m_authorized = true;
                         });
    }

    bool post(const QString& id, const QString& title, const QString& body, const QString& action) override
    {
        if (!m_authorized && !authorize())
            return false;
        uint replaces = 0;
        {
            QMutexLocker lock(&m_ids->mutex);
            if (auto it = m_ids->serverIdOf.find(id); it != m_ids->serverIdOf.end())
                replaces = it->second;
        }
        // A click on the notification counts like a click on its button.
        QStringList actions{DefaultAction, action.isEmpty() ? title : action};
        if (!action.isEmpty())
            actions << ButtonAction << action;
        QDBusInterface server(Service, Path, Interface, m_connection);
        server.setTimeout(kCallTimeoutMs);
        const QDBusReply<uint> reply = server.call(QStringLiteral("Notify"), QStringLiteral("Quorvel"), replaces,
                                                   QString(), title, m_markup ? body.toHtmlEscaped() : body,
                                                   actions, QVariantMap(), int(-1));
        if (!reply.isValid()) {
            // Asked again with the next notification.
            forgetServer();
            return false;
        }
        QMutexLocker lock(&m_ids->mutex);
        m_ids->serverIdOf[id] = reply.value();
        return true;
    }

    void withdraw(const QString& id) override
    {
        uint serverId = 0;
        {
            QMutexLocker lock(&m_ids->mutex);
            auto it = m_ids->serverIdOf.find(id);
            if (it == m_ids->serverIdOf.end())
                return;
            serverId = it->second;
            m_ids->serverIdOf.erase(it);
        }
        QDBusInterface server(Service, Path, Interface, m_connection);
        server.setTimeout(kCallTimeoutMs);
        server.call(QStringLiteral("CloseNotification"), serverId);
    }

    void setResponseHandler(std::function<void(const QString&)> handler) override
    {
        QMutexLocker lock(&m_ids->mutex);
        m_ids->handler = std::move(handler);
    }

private:
    /// Known nothing more about the server: its notifications went with it, the next one asks again.
    void forgetServer()
    {
        m_authorized = false;
        QMutexLocker lock(&m_ids->mutex);
        m_ids->serverIdOf.clear();
    }

    /// Asks the bus to start the notification server (where one is installed to be started that way),
    /// without waiting for the answer; one request at a time.
    void startServer()
    {
        if (m_start != nullptr && !m_start->isFinished())
            return;
        QDBusMessage start = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
        start << Service << 0u;
        m_start = std::make_unique<QDBusPendingCall>(m_connection.asyncCall(start));
    }

    /// A server that takes longer than this for a call is taken as not there (the call is repeated with the
    /// next notification).
    static constexpr int kCallTimeoutMs = 5000;

    QDBusConnection m_connection;
    std::shared_ptr<NotificationIds> m_ids;
    QDBusServiceWatcher m_watcher;
    std::unique_ptr<QDBusPendingCall> m_start; ///< the last request to start the server
    std::unique_ptr<QDBusPendingCallWatcher> m_prepare; ///< the last question of prepare()
    QThread m_thread;
    NotificationListener* m_listener = nullptr;
    bool m_authorized = false;
    bool m_markup = false;
};

} // namespace

std::unique_ptr<INotifier> makeFreedesktopNotifier(const QDBusConnection& connection)
{
    return std::make_unique<FreedesktopNotifier>(connection);
}

} // namespace qv::platform

#include "FreedesktopNotifier.moc"
