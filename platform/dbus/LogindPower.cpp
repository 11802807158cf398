// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dbus/LogindPower.h"

#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace qv::platform {

namespace {

// Turns each power or session request into a blocking D-Bus call to logind and reports whether a
// proper reply came back. Requests about the machine go straight to the manager object; those
// about the session first ask the manager which session holds this process and then call that
// session's object. Both routes pass the same test guard first and the same reply check
// afterwards, which leaves the reason for a failure in the shared error text.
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
    // Lock and Terminate are methods of the session object, so these two take the longer route
    // through callSession.
    bool lock() override { return callSession(QStringLiteral("Lock")); }
    bool logout() override { return callSession(QStringLiteral("Terminate")); }
    // m_error is written on failure only, so read it after a call has returned false.
    QString lastError() const override { return m_error; }

private:
    // Tests run with QV_TEST set: then nothing reaches the machine's own logind, whatever a test wires up.
    [[nodiscard]] bool refused()
    {
        // Both conditions must hold: with QV_TEST set, a connection under another name, such as
        // one to a private bus, still gets through.
        if (!qEnvironmentVariableIsSet("QV_TEST") || m_connection.name() != QLatin1String("qt_default_system_bus"))
            return false;
        m_error = QStringLiteral("The machine's logind is not asked in tests.");
        return true;
    }

    /// Whether reply answers the call; otherwise m_error takes the reason.
    bool answered(const QDBusMessage& reply)
    {
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        // The reason is the error's message, else its name, else the connection's own last error,
        // whichever is the first with text.
        QString reason = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        if (reason.isEmpty())
            reason = m_connection.lastError().message();
        m_error = QStringLiteral("systemd-logind: ") + reason;
        return false;
    }

    bool callManager(const QString& method)
    {
        if (refused())
            return false;
        QDBusInterface manager(Service, ManagerPath, ManagerInterface, m_connection);
        return answered(manager.call(method, true));
    }

    bool callSession(const QString& method)
    {
        if (refused())
            return false;
        QDBusInterface manager(Service, ManagerPath, ManagerInterface, m_connection);
        // The cast to uint matters: D-Bus matches arguments by type and this method takes an
        // unsigned 32-bit process id.
        const QDBusMessage session =
            manager.call(QStringLiteral("GetSessionByPID"), uint(QCoreApplication::applicationPid()));
        if (!answered(session) || session.arguments().isEmpty())
            return false;
        // The reply carries an object path, not a string, hence the cast before its text can
        // address the session.
        const QString path = qdbus_cast<QDBusObjectPath>(session.arguments().constFirst()).path();
        QDBusInterface object(Service, path, SessionInterface, m_connection);
        return answered(object.call(method));
    }

    QDBusConnection m_connection;
    QString m_error;
};

} // namespace

std::unique_ptr<IPower> makeLogindPower(const QDBusConnection& connection)
{
    return std::make_unique<LogindPower>(connection);
}

} // namespace qv::platform
