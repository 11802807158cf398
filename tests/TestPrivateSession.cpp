// SPDX-License-Identifier: GPL-3.0-or-later
// What every test runs in (scripts/with-private-session, set for all tests by qv_register_test): home and XDG
// folders of its own, a runtime folder only its user can enter, and a session bus that starts nothing but
// the services the test itself puts into its data folder, so no notification daemon, keyring or accessibility
// bus of the machine or the user answers a test.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

/// The home folder the account has outside the tests.
QString accountHome()
{
    const passwd* account = getpwuid(getuid());
    return account != nullptr ? QFile::decodeName(account->pw_dir) : QString();
}

QStringList activatableNames(const QDBusConnection& bus)
{
    const QDBusReply<QStringList> reply = bus.interface()->call(u"ListActivatableNames"_s);
    return reply.isValid() ? reply.value() : QStringList{u"(no answer)"_s};
}

} // namespace

class TestPrivateSession : public QObject
{
    Q_OBJECT

private slots:
    void foldersAreTheTestsOwn_data()
    {
        QTest::addColumn<QString>("variable");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    /// Each folder exists, is absolute and lies beside the test's home, in the one folder made for this test.
    void foldersAreTheTestsOwn()
    {
        QFETCH(QString, variable);
        const QString home = qEnvironmentVariable("HOME");
        QVERIFY(QDir::isAbsolutePath(home) && QFileInfo(home).isDir());
        QVERIFY2(home != accountHome(), qPrintable(home));
        const QString root = QFileInfo(home).absolutePath();
        QVERIFY(!root.isEmpty() && root != u"/"_s);
        const QString folder = qEnvironmentVariable(qPrintable(variable));
        QVERIFY2(QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir(), qPrintable(folder));
        QVERIFY2(QDir::cleanPath(folder).startsWith(root + u'/'), qPrintable(folder));
    }

    /// The runtime folder holds the start-up channel and the bus: only its user may enter it.
    void runtimeFolderIsPrivate()
    {
        const QFileInfo runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QVERIFY(runtime.isDir());
        QCOMPARE(runtime.ownerId(), uint(getuid()));
        QCOMPARE(runtime.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    /// The session bus listens in the runtime folder and knows no service of the machine or of the user.
    void sessionBusIsTheTestsOwn()
    {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(address.startsWith(u"unix:path="_s + qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/'),
                 qPrintable(address));
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QCOMPARE(activatableNames(bus), QStringList{u"org.freedesktop.DBus"_s});
        for (const QString& name : {u"org.freedesktop.Notifications"_s, u"org.freedesktop.secrets"_s,
                                    u"org.a11y.Bus"_s, u"org.freedesktop.portal.Desktop"_s})
            QVERIFY2(!bus.interface()->isServiceRegistered(name).value(), qPrintable(name));
        for (const char* name : {"GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"})
            QVERIFY2(!qEnvironmentVariableIsSet(name), name);
    }

    /// A test that needs a service on demand puts its service file into its data folder: the bus starts it.
    void testsOwnServiceFilesAreRead()
    {
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + u"/dbus-1/services"_s;
        QVERIFY(QDir().mkpath(folder));
        QFile service(folder + u"/org.quorvel.Probe.service"_s);
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=org.quorvel.Probe\nExec=/bin/false\n");
        service.close();
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.interface()->call(u"ReloadConfig"_s).type() != QDBusMessage::ErrorMessage);
        QTRY_VERIFY(activatableNames(bus).contains(u"org.quorvel.Probe"_s));
        QVERIFY(service.remove());
    }
};

QTEST_GUILESS_MAIN(TestPrivateSession)
#include "TestPrivateSession.moc"
