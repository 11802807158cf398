// SPDX-License-Identifier: GPL-3.0-or-later
// The notifier against a notification server of the test's own, on a private D-Bus session bus.
#include "platform/dbus/FreedesktopNotifier.h"
#include "tests/support/FakeNotificationServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace qv::platform;
using qv::test::NotificationBus;

class TestFreedesktopNotifier : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;

private slots:
    void initTestCase() { QVERIFY(!m_bus.address().isEmpty()); }

    void unreachableServerIsNotAuthorised()
    {
        auto notifier = makeFreedesktopNotifier(m_bus.connect(QStringLiteral("empty")));
        QVERIFY(!notifier->authorize());
        QVERIFY(!notifier->post(QStringLiteral("n"), {}, QStringLiteral("body"), {}));
    }

    // A desktop whose notification server starts after the program, stops, or is replaced: every
    // notification asks the server that is there then; a server that went takes its numbers with it.
    void followsAServerThatComesGoesAndComesBack()
    {
        NotificationBus bus(NotificationBus::Start::Later);
        QVERIFY(bus.isValid());
        auto notifier = makeFreedesktopNotifier(bus.client());
        const QString id = QStringLiteral("QuorvelNotification");
        QVERIFY(!notifier->authorize());
        QVERIFY(!notifier->post(id, {}, QStringLiteral("before"), {}));

        QVERIFY(bus.startServer());
        QVERIFY(notifier->post(id, {}, QStringLiteral("first server"), {}));
        QCOMPARE(bus.server().calls().size(), 1);

        bus.stopServer();
        QTRY_VERIFY(!notifier->authorize());
        QVERIFY(!notifier->post(id, {}, QStringLiteral("no server"), {}));

        // Another server: the first one's number for the notification means nothing to it.
        QVERIFY(bus.startServer());
        QVERIFY(notifier->post(id, {}, QStringLiteral("second server"), {}));
        const auto calls = bus.server().calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].body, QStringLiteral("second server"));
        QCOMPARE(calls[0].replaces, 0u);
    }

    void postsReplacesWithdrawsAndHearsClicksOnItsOwnThread()
    {
        NotificationBus bus;
        QVERIFY(bus.isValid());
        auto notifier = makeFreedesktopNotifier(bus.client());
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

        QVERIFY(bus.emitActionInvoked(41u));
        QVERIFY(bus.emitActionInvoked(7u)); // not ours
        QTRY_COMPARE(clicks.load(), 1);
        QCOMPARE(clickedId, QStringLiteral("QuorvelNotification"));
        QVERIFY(!onMainThread);

        const auto calls = bus.server().calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].replaces, 0u);
        QCOMPARE(calls[0].body, QStringLiteral("a &lt; b &amp; c"));
        QVERIFY(calls[0].actions.contains(QStringLiteral("Show")));
        QCOMPARE(calls[1].replaces, 41u);
        QCOMPARE(calls[2].replaces, 0u);
        QCOMPARE(bus.server().closed(), QList<uint>{42u});
    }
};

QTEST_GUILESS_MAIN(TestFreedesktopNotifier)
#include "TestFreedesktopNotifier.moc"
