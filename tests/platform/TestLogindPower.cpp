// SPDX-License-Identifier: GPL-3.0-or-later
// The power requests against a logind of the test's own on a private bus (never the machine's).
#include "platform/dbus/LogindPower.h"
#include "tests/support/PrivateBus.h"

#include <QDBusObjectPath>

using namespace qv::platform;

// Checks which D-Bus calls the power requests turn into, using two recording objects in place of
// logind's manager and session. Shutdown, restart and sleep go straight to the manager; lock and
// logout first ask it for the session of this process, then call the object at the path it
// returns. The recorded lists are compared only after the service's block has closed. A second
// test makes requests on a bus where no such service is running.
class FakeManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QStringList calls;

public slots:
    void PowerOff(bool interactive) { calls.append(u"PowerOff %1"_qs.arg(interactive)); }
    void Reboot(bool interactive) { calls.append(u"Reboot %1"_qs.arg(interactive)); }
    void Suspend(bool interactive) { calls.append(u"Suspend %1"_qs.arg(interactive)); }
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        // Records 1 only if the caller asked about this very process; any other pid would record
        // 0.
        calls.append(u"GetSessionByPID %1"_qs.arg(pid == uint(QCoreApplication::applicationPid())));
        // Must equal the path under which the session object is added below, or Lock and Terminate
        // would not reach it.
        return QDBusObjectPath(u"/org/freedesktop/login1/session/_31"_qs);
    }
};

class FakeSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")

public:
    QStringList calls;

public slots:
    void Lock() { calls.append(u"Lock"_qs); }
    void Terminate() { calls.append(u"Terminate"_qs); }
};

class TestLogindPower : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;

private slots:
    void requestsGoToLogindAndTheOwnSession()
    {
        // Declared outside the block so that both objects outlive the service that uses them and
        // can still be read afterwards.
        FakeManager manager;
        FakeSession session;
        {
            ServiceThread logind(m_bus, u"org.freedesktop.login1"_qs);
            QVERIFY(logind.add(u"/org/freedesktop/login1"_qs, &manager));
            QVERIFY(logind.add(u"/org/freedesktop/login1/session/_31"_qs, &session));
            logind.start();
            auto power = makeLogindPower(m_bus.connect(u"client"_qs));
            QVERIFY(power->shutdown());
            QVERIFY(power->restart());
            QVERIFY(power->sleep());
            QVERIFY(power->lock());
            QVERIFY(power->logout());
        }
        // The trailing 1 is the interactive flag, or the matching pid. GetSessionByPID appears
        // twice because lock and logout each look the session up.
        QCOMPARE(manager.calls, (QStringList{u"PowerOff 1"_qs, u"Reboot 1"_qs, u"Suspend 1"_qs,
                                             u"GetSessionByPID 1"_qs, u"GetSessionByPID 1"_qs}));
        QCOMPARE(session.calls, (QStringList{u"Lock"_qs, u"Terminate"_qs}));
    }

    // Without logind (a machine without it, as containers are) every request fails and says why.
    void withoutLogindEveryRequestFailsWithItsReason()
    {
        auto power = makeLogindPower(m_bus.connect(u"lonely"_qs));
        QVERIFY(!power->shutdown());
        QVERIFY2(power->lastError().contains(u"org.freedesktop.login1"_qs), qPrintable(power->lastError()));
        QVERIFY(!power->lock());
        QVERIFY2(power->lastError().contains(u"org.freedesktop.login1"_qs), qPrintable(power->lastError()));
    }
};

QTEST_GUILESS_MAIN(TestLogindPower)
#include "TestLogindPower.moc"
