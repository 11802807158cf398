// SPDX-License-Identifier: GPL-3.0-or-later
// The notifier against a notification server of the test's own, on a private D-Bus session bus.
#include "platform/dbus/FreedesktopNotifier.h"
#include "tests/platform/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace qv::platform;

/// Records what clients ask of it; the test makes it report clicks.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        uint replaces;
        QString summary, body;
        QStringList actions;
    };
    QList<Call> calls;
    QList<uint> closed;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions"), QStringLiteral("body-markup")};
    uint nextId = 40;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        calls.append({replaces, summary, body, actions});
        return replaces != 0 ? replaces : ++nextId;
    }
    void CloseNotification(uint id) { closed.append(id); }
};

class TestFreedesktopNotifier : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;

    void emitSignal(QDBusConnection& server, const QString& name, const QList<QVariant>& args)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(args);
        QVERIFY(server.send(signal));
    }

private slots:
    void initTestCase() { QVERIFY(!m_bus.address().isEmpty()); }

    void unreachableServerIsNotAuthorised()
    {
        auto notifier = makeFreedesktopNotifier(m_bus.connect(QStringLiteral("empty")));
        QVERIFY(!notifier->authorize());
        QVERIFY(!notifier->post(QStringLiteral("n"), {}, QStringLiteral("body"), {}));
    }

    void postsReplacesWithdrawsAndHearsClicksOnItsOwnThread()
    {
        FakeNotificationServer fake;
        ServiceThread server(m_bus, QStringLiteral("org.freedesktop.Notifications"));
        QVERIFY(server.add(QStringLiteral("/org/freedesktop/Notifications"), &fake));
        server.start();

        auto notifier = makeFreedesktopNotifier(m_bus.connect(QStringLiteral("client")));
        std::atomic<int> clicks = 0;
        std::atomic<bool> onMainThread = false;
        QString clickedId; // written by the listener thread before it counts the click
        QThread* main = QThread::currentThread();
        notifier->setResponseHandler([&](const QString& id) {
            onMainThread = QThread::currentThread() == main;
            clickedId = id;
            ++clicks;
        });
        QVERIFY(notifier->authorize());
        QVERIFY(notifier->post(QStringLiteral("QuorvelNotification"), QString(), QStringLiteral("a < b & c"),
                               QStringLiteral("Show")));
        QVERIFY(notifier->post(QStringLiteral("QuorvelNotification"), QString(), QStringLiteral("again"), {}));
        QVERIFY(notifier->post(QStringLiteral("other"), QStringLiteral("T"), QStringLiteral("x"), {}));
        notifier->withdraw(QStringLiteral("other"));
        notifier->withdraw(QStringLiteral("never posted"));

        emitSignal(server.connection(), QStringLiteral("ActionInvoked"), {41u, QStringLiteral("default")});
        emitSignal(server.connection(), QStringLiteral("ActionInvoked"), {7u, QStringLiteral("default")}); // not ours
        QTRY_COMPARE(clicks.load(), 1);
        QCOMPARE(clickedId, QStringLiteral("QuorvelNotification"));
        QVERIFY(!onMainThread);

        server.stop(); // the server's records are final now
        QCOMPARE(fake.calls.size(), 3);
        QCOMPARE(fake.calls[0].replaces, 0u);
        QCOMPARE(fake.calls[0].body, QStringLiteral("a &lt; b &amp; c"));
        QVERIFY(fake.calls[0].actions.contains(QStringLiteral("Show")));
        QCOMPARE(fake.calls[1].replaces, 41u);
        QCOMPARE(fake.calls[2].replaces, 0u);
        QCOMPARE(fake.closed, QList<uint>{42u});
    }
};

QTEST_GUILESS_MAIN(TestFreedesktopNotifier)
#include "TestFreedesktopNotifier.moc"
