// SPDX-License-Identifier: GPL-3.0-or-later
// Secrets the keyring has not given yet: a worker thread's wait ends when the main thread's reader delivers,
// the read starts once however many ask, a main-thread wait lets the reader's answer in, Stop and the time-out
// end a wait, and the proxy's first use takes the password that arrived.
#include "model/net/Internet.h"
#include "model/settings/PendingSecrets.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>
#include <thread>

using namespace qv;

class TestPendingSecrets : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { PendingSecrets().Reset({}, {}); }
    void workerWaitsForTheMainThreadsReader();
    void mainThreadWaitLetsTheAnswerIn();
    void stopAndTimeOutEndTheWait();
    void proxyTakesThePasswordThatArrived();
};

void TestPendingSecrets::workerWaitsForTheMainThreadsReader()
{
    const QString entry = APIKeySecretEntry(u"Anthropic (Claude)"_qs);
    QCOMPARE(entry, u"AI/AnthropicClaudeAPIKey"_qs);
    QList<QThread*> readOn;
    PendingSecrets().Reset({entry}, [&](const QString& asked) {
        readOn.append(QThread::currentThread());
        QTimer::singleShot(30, [asked] { PendingSecrets().Arrived(asked); });
    });
    std::atomic_int done{0};
    std::atomic_bool ok{true};
    std::thread first([&] { ok = PendingSecrets().Await(entry, 10000) && ok; ++done; });
    std::thread second([&] { ok = PendingSecrets().Await(entry, 10000) && ok; ++done; });
    QTRY_COMPARE(done.load(), 2);
    first.join();
    second.join();
    QVERIFY(ok);
    QCOMPARE(readOn, QList<QThread*>{QCoreApplication::instance()->thread()});
    QVERIFY(!PendingSecrets().IsPending(entry));
}

void TestPendingSecrets::mainThreadWaitLetsTheAnswerIn()
{
    PendingSecrets().Reset({kProxyPasswordEntry}, [](const QString& asked) {
        QTimer::singleShot(20, [asked] { PendingSecrets().Arrived(asked); });
    });
    QVERIFY(PendingSecrets().Await(kProxyPasswordEntry, 10000));
    // One that is not pending is there at once.
    QVERIFY(PendingSecrets().Await(u"AI/OpenAIAPIKey"_qs, 0));
}

void TestPendingSecrets::stopAndTimeOutEndTheWait()
{
    int reads = 0;
    PendingSecrets().Reset({kProxyPasswordEntry}, [&](const QString&) { ++reads; });
    QVERIFY(!PendingSecrets().Await(kProxyPasswordEntry, 50));
    int asked = 0;
    QVERIFY(!PendingSecrets().Await(kProxyPasswordEntry, 60000, [&] { return ++asked == 3; }));
    QCOMPARE(reads, 1);
    QVERIFY(PendingSecrets().IsPending(kProxyPasswordEntry));
    // A reset (the reader ends) lets every waiter go on.
    std::atomic_bool ended{false};
    std::thread waiter([&] { ended = PendingSecrets().Await(kProxyPasswordEntry, 60000); });
    QTest::qWait(30);
    PendingSecrets().Reset({}, {});
    waiter.join();
    QVERIFY(ended);
}

void TestPendingSecrets::proxyTakesThePasswordThatArrived()
{
    const TInternetSettings before = InternetSettings();
    const auto restore = qScopeGuard([before] { SetInternetSettings(before); });
    TInternetSettings proxied = before;
    proxied.Mode = TProxyMode::Manual;
    proxied.Host = u"proxy.example"_qs;
    proxied.User = u"me"_qs;
    proxied.Password.clear();
    SetInternetSettings(proxied);
    PendingSecrets().Reset({kProxyPasswordEntry}, [](const QString& asked) {
        QTimer::singleShot(20, [asked] {
            TInternetSettings arrived = InternetSettings();
            arrived.Password = u"pw"_qs;
            SetInternetSettings(arrived);
            PendingSecrets().Arrived(asked);
        });
    });
    std::optional<net::ProxyChoice> proxy;
    std::thread worker([&] { proxy = ProxyForSettings(PrepareInternetSettings()); });
    QTRY_VERIFY(!PendingSecrets().IsPending(kProxyPasswordEntry));
    worker.join();
    QCOMPARE(proxy->password, u"pw"_qs);
    QCOMPARE(proxy->mode, net::ProxyChoice::Mode::AnswerChallenge);
}

QTEST_GUILESS_MAIN(TestPendingSecrets)
#include "TestPendingSecrets.moc"
