// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dbus/LogindPower.h"

#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace qv::platform {

namespace {

const QString Service = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");

class LogindPower final : public IPower
{
public:
    explicit LogindPower(const QDBusConnection& connection) : m_connection(connection) {}

    // interactive = true: logind may ask the user for authorisation where its policy wants it.
    bool shutdown() override { return callManager(QStringLiteral("PowerOff")); }
    bool restart() override { return callManager(QStringLiteral("Reboot")); }
    bool sleep() override { return callManager(QStringLiteral("Suspend")); }
    bool lock() override { return callSession(QStringLiteral("Lock")); }
    bool logout() override { return callSession(QStringLiteral("Terminate")); }

private:
    // Tests run with QV_TEST set: then nothing reaches the machine's own logind, whatever a test wires up.
    [[nodiscard]] bool refused() const
    {
        return qEnvironmentVariableIsSet("QV_TEST")
            && m_connection.name() == QLatin1String("qt_default_system_bus");
    }

    bool callManager(const QString& method)
    {
        if (refused())
            return false;
        QDBusInterface manager(Service, ManagerPath, ManagerInterface, m_connection);
        return manager.call(method, true).type() == QDBusMessage::ReplyMessage;
    }

    bool callSession(const QString& method)
    {
        if (refused())
            return false;
        QDBusInterface manager(Service, ManagerPath, ManagerInterface, m_connection);
        const QDBusReply<QDBusObjectPath> session =
            manager.call(QStringLiteral("GetSessionByPID"), uint(QCoreApplication::applicationPid()));
        if (!session.isValid())
            return false;
        QDBusInterface object(Service, session.value().path(), SessionInterface, m_connection);
        return object.call(method).type() == QDBusMessage::ReplyMessage;
    }

    QDBusConnection m_connection;
};

} // namespace

std::unique_ptr<IPower> makeLogindPower(const QDBusConnection& connection)
{
    return std::make_unique<LogindPower>(connection);
}

} // namespace qv::platform
