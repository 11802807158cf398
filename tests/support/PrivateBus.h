// SPDX-License-Identifier: GPL-3.0-or-later
// A D-Bus daemon of the test's own, stopped with the object, and a fake service answering on its own thread
// (clients' calls block, so the service cannot share their thread).
//
// The daemon's configuration names one service folder, serviceFolder(), which stays empty unless the test
// puts service files there: nothing the machine or the user has installed (a notification daemon, a keyring,
// an accessibility bus) is started on demand on this bus.
#pragma once

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class PrivateBus
{
public:
    PrivateBus()
    {
        const QString services = serviceFolder();
        if (!m_folder.isValid() || !QDir().mkpath(services))
            return;
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                   "<servicedir>" + services.toHtmlEscaped().toUtf8() + "</servicedir>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    /// Empty when the daemon did not start.
    [[nodiscard]] const QString& address() const { return m_address; }
    /// The only folder of service files the daemon reads.
    [[nodiscard]] QString serviceFolder() const { return m_folder.filePath(QStringLiteral("services")); }
    /// The connection called name on this bus (the same one for the same name; names of other buses of the
    /// process do not clash).
    [[nodiscard]] QDBusConnection connect(const QString& name) const
    {
        return QDBusConnection::connectToBus(m_address, m_address + u'/' + name);
    }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};

/// Registers objects under service on the bus and serves them from a thread until stop(); read what the
/// objects recorded only after stop().
class ServiceThread
{
public:
    ServiceThread(const PrivateBus& bus, const QString& service)
        : m_connection(bus.connect(QStringLiteral("service ") + service))
        , m_service(service)
    {
        m_ok = m_connection.registerService(service);
    }
    /// The service leaves the bus with its connection: a service started again is a new client of the bus.
    ~ServiceThread()
    {
        stop();
        for (const QString& path : std::as_const(m_paths))
            m_connection.unregisterObject(path);
        m_connection.unregisterService(m_service);
        const QString name = m_connection.name();
        m_connection = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
    }
    bool add(const QString& path, QObject* object)
    {
        m_paths.append(path);
        object->moveToThread(&m_thread);
        return m_ok && m_connection.registerObject(path, object, QDBusConnection::ExportAllSlots);
    }
    void start() { m_thread.start(); }
    void stop()
    {
        m_thread.quit();
        m_thread.wait();
    }
    [[nodiscard]] QDBusConnection& connection() { return m_connection; }

private:
    QDBusConnection m_connection;
    QString m_service;
    QThread m_thread;
    QStringList m_paths;
    bool m_ok = false;
};
