// SPDX-License-Identifier: GPL-3.0-or-later
// Result reports, the notification and message-box actions and the end of a playback: the after-playback
// countdown with its power action and the signal to the sibling application. Notifications go to a
// notification server of the test's own on a private D-Bus (or to the fake notifier), power requests only
// ever to the fake.
#include "engine/input/HookClient.h"
#include "engine/play/ActionKindIds.h"
#include "engine/record/DocumentRecorderHost.h"
#include "engine/record/Recorder.h"
#include "model/ActionFields.h"
#include "model/i18n/Translator.h"
#include "platform/dbus/FreedesktopNotifier.h"
#include "tests/engine/PlayerFixture.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/LogCapture.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace qv;
using namespace qv::test;
using platform::RawEventType;
using platform::RawInputEvent;
using R = TWaitCheckResult;

namespace {

/// The recorder's host of the test: a cancelled countdown goes to the dialog service.
class CountdownRecorderHost : public DocumentRecorderHost
{
public:
    CountdownRecorderHost(TMacroFile& doc, FakeDialogService& dialogs) : DocumentRecorderHost(doc), m_dialogs(dialogs) {}
    // Real input during a countdown travels from the fake hook through the recorder to this
    // override. The window's own CancelCountDown ends in the same scripted service, so both ways
    // of cancelling show up alike in its countdown records.
    void CancelCountdown() override { m_dialogs.CancelCountDown(); }

private:
    // Held by reference: the dialog service belongs to MessagesHost and has to outlive this
    // object.
    FakeDialogService& m_dialogs;
};

/// The recording host with the countdown of a scripted dialog service on the fixture's virtual time, and the
/// window's input hook: the recorder's hook handlers, as the main window installs them.
class MessagesHost : public RecordingHost
{
public:
    FakeDialogService dialogs;
    // These three pointers are not owned and stay null until the constructor of MessagesFixture
    // fills them in. StartInputHook dereferences them, so a host used outside that fixture has to
    // be wired up first.
    platform::PlatformServices* services = nullptr;
    Player* player = nullptr;
    TMacroFile* doc = nullptr;

    // Only mrOk counts as a countdown that ran out; any other dialog result gives false, which the
    // player takes as a cancelled countdown and so leaves out the power action.
    bool ShowCountdownDlg(const QString& text, int seconds) override
    {
        return dialogs.ShowCountdownDlg({text, seconds}) == mrOk;
    }
    void CancelCountDown() override { dialogs.CancelCountDown(); }
    // Builds a new recorder for each start. The recorder host comes first because the recorder is
    // constructed with it, and the player is attached before the hook starts, so no event can
    // reach a recorder without a player.
    void StartInputHook() override
    {
        m_recorderHost = std::make_unique<CountdownRecorderHost>(*doc, dialogs);
        m_recorder = std::make_unique<Recorder>(*services, player->Input(), *m_recorderHost);
        m_recorder->AttachPlayer(player);
        m_recorder->StartInputHook();
    }
    // Takes out only the hook. The recorder and its host stay alive until the next start replaces
    // them or this host is destroyed.
    void StopInputHook() override { RemoveInputHook(); }

private:
    // The declaration order matters: members are destroyed in reverse, so the recorder goes before
    // the recorder host it was constructed with.
    std::unique_ptr<CountdownRecorderHost> m_recorderHost;
    std::unique_ptr<Recorder> m_recorder;
};

/// The player fixture with a host that runs countdowns; play() plays through that host.
struct MessagesFixture : PlayerFixture {
    // Declared before messagesPlayer, which is constructed with it. The fake platform comes from
    // the base class, so it already exists when both are made.
    MessagesHost messagesHost;
    Player messagesPlayer{*fake, messagesHost};

    // The scripted dialogs get the clock and run loop of the fake platform, so a countdown of 60
    // seconds passes in virtual time and the test does not really wait a minute.
    MessagesFixture()
    {
        messagesHost.dialogs.setTime(fake->clock.get(), fake->runLoop.get());
        messagesHost.services = fake.get();
        messagesHost.player = &messagesPlayer;
        messagesHost.doc = &doc;
    }
    // Hides play() of the base fixture, which would use the base's own player and host. Playing is
    // switched on before PlayMacro, and the range covers the whole document for one pass.
    void play()
    {
        messagesPlayer.SetPlaying(true);
        messagesPlayer.PlayMacro(0, count() - 1, 1, &doc, false, false, true);
    }
    // The indexes of the played rows in order, as the host recorded them. Jump tests compare this
    // list: a skipped action leaves a gap, and a stop cuts the list short.
    [[nodiscard]] QStringList selected() const
    {
        QStringList out;
        for (const QString& line : messagesHost.lines)
            if (line.startsWith(u"select "))
                out.append(line);
        return out;
    }
    // Reads the fake notifier, so it is of use only in tests that have not replaced that notifier
    // through useBus or otherwise.
    [[nodiscard]] QStringList bodies() const
    {
        QStringList out;
        for (const auto& posted : fake->fakeNotifier().posted())
            out.append(posted.body);
        return out;
    }
};

/// Forwards to a real notifier and notes when a click has reached the player's handler (on the notifier's
/// thread), so that a test on virtual time can wait for it.
class ObservedNotifier final : public platform::INotifier
{
public:
    // Takes ownership of the real notifier; the calls below pass straight through to it, results
    // included, except for the handler, which is wrapped.
    explicit ObservedNotifier(std::unique_ptr<platform::INotifier> inner) : m_inner(std::move(inner)) {}
    bool authorize() override { return m_inner->authorize(); }
    bool post(const QString& id, const QString& title, const QString& body, const QString& action) override
    {
        return m_inner->post(id, title, body, action);
    }
    void withdraw(const QString& id) override { m_inner->withdraw(id); }
    void setResponseHandler(std::function<void(const QString&)> handler) override
    {
        // An empty handler is passed on as an empty one. Wrapped, it would look like a set handler
        // to the inner notifier, and a late click would then call an empty std::function, which
        // throws.
        if (!handler) {
            m_inner->setResponseHandler({});
            return;
        }
        // The handler is copied into the wrapper and runs before the flag is set, so whoever sees
        // delivered as true knows that the player's handler has already returned.
        m_inner->setResponseHandler([this, handler](const QString& id) {
            handler(id);
            delivered = true;
        });
    }
    // Atomic because the notifier's thread writes it while the test's thread polls it. Nothing
    // sets it back to false, so one object can observe only the first click.
    std::atomic<bool> delivered = false;

private:
    std::unique_ptr<platform::INotifier> m_inner;
};

/// Waits in real time (at most 10 s) for flag; the notifier's thread sets it.
bool waitFor(const std::atomic<bool>& flag)
{
    // Polls once per millisecond and stops as soon as the flag is set. The return value is the
    // flag's last state, so false means the tries ran out.
    for (int i = 0; i < 10000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

// Looks up a program text by its number, so the expectations follow the text table and do not
// repeat its wording.
QString text(int id)
{
    return Translator().TranslateStr(id);
}

// An event as the system hook would deliver it. With injected set it stands for input the program
// synthesised itself, which must not end a countdown. The key code and position are filled in for
// every type, whether the type uses them or not.
RawInputEvent realEvent(RawEventType type, bool injected = false)
{
    RawInputEvent event;
    event.type = type;
    event.keyCode = 12;
    event.pos = QPointF(300, 300);
    event.injected = injected;
    return event;
}

} // namespace

// The tests that go over D-Bus share one notification server, whose call list keeps growing. They
// therefore note its size before they act and compare with that, while the other tests use the
// fresh fake notifier of their own fixture.
class TestPlayerMessages : public QObject
{
    Q_OBJECT

private:
    /// Plays the macro with the real notifier on a notification server of the test's own.
    std::unique_ptr<NotificationBus> m_bus;

    // Swaps the notifier of the fake platform for a real one on the test bus; call it before
    // anything is played or reported. The returned pointer is not owned: it is valid as long as
    // the fixture keeps this notifier. After this call bodies() and fakeNotifier() must not be
    // used.
    ObservedNotifier* useBus(MessagesFixture& f)
    {
        // The player reads the notifier through the services; the fake one goes (the test never asks for it).
        auto observed = std::make_unique<ObservedNotifier>(platform::makeFreedesktopNotifier(m_bus->client()));
        // Taken before the move, which leaves observed empty.
        ObservedNotifier* raw = observed.get();
        f.fake->notifier = std::move(observed);
        return raw;
    }

private slots:
    // Qt Test runs this once before the first test, and if a check in here fails it runs none of
    // the tests, so they can rely on a working bus.
    void initTestCase()
    {
        m_bus = std::make_unique<NotificationBus>();
        QVERIFY(m_bus->isValid());
        m_bus->server().setCapabilities({u"body"_qs, u"actions"_qs}); // bodies arrive as plain text
    }
    void cleanupTestCase() { m_bus.reset(); }

    // The main window asks once when it is made: true when the notification service answers.
    void notificationPermission()
    {
        QVERIFY(CheckNotificationPermission(platform::makeFreedesktopNotifier(m_bus->client()).get()));
        auto fake = platform::createFakePlatform();
        QVERIFY(CheckNotificationPermission(fake->notifier.get()));
        // The fake grants permission until told otherwise. A refusal and a missing notifier both
        // have to come out as false.
        fake->fakeNotifier().setAuthorized(false);
        QVERIFY(!CheckNotificationPermission(fake->notifier.get()));
        QVERIFY(!CheckNotificationPermission(nullptr));
    }

    void failedActionPostsItsText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("actionText");
        QTest::addColumn<QString>("body"); // empty: nothing posted
        // The rows are streamed into int columns, and Qt Test wants the exact column type, so the
        // enumerators are converted to int here and below.
        const int window = ak::WindowChange;
        const QString size = u"Target window size \"%1\" is wrong!\nPlayback aborted."_qs;
        QTest::newRow("bad size: the title") << int(R::wcrBadSize) << window << u"Notes|Untitled - Notes|"_qs
                                             << size.arg(u"Untitled - Notes");
        QTest::newRow("bad size: the third part") << int(R::wcrBadSize) << window << u"Notes||Main"_qs
                                                  << size.arg(u"Main");
        QTest::newRow("bad size: any title") << int(R::wcrBadSize) << window << u"Notes|????|"_qs
                                             << size.arg(u"Notes");
        // With only two parts the text is incomplete, and the title in the message stays empty
        // even though both parts hold something.
        QTest::newRow("bad size: two parts") << int(R::wcrBadSize) << window << u"Notes|Untitled"_qs
                                             << size.arg(QString());
        QTest::newRow("window check failed") << int(R::wcrInternalError) << window << u"a|b|c"_qs
                                             << u"Target window check failed!"_qs;
        // The same code as in the row above it, but on an action that is not a window check: the
        // kind of action decides whether an internal error is told.
        QTest::newRow("internal error elsewhere") << int(R::wcrInternalError) << int(ak::Wait) << QString()
                                                  << QString();
        QTest::newRow("wrong target") << int(R::wcrWrongTarget) << int(ak::GotoLabel) << QString() << text(97);
        QTest::newRow("own window") << int(R::wcrOwnWindow) << int(ak::Wait) << QString() << text(100);
        QTest::newRow("window access") << int(R::wcrWndError) << int(ak::Wait) << QString() << text(101);
        QTest::newRow("time-out") << int(R::wcrTimeout) << int(ak::Wait) << QString() << QString();
        QTest::newRow("restart") << int(R::wcrRestart) << int(ak::Wait) << QString() << QString();
        QTest::newRow("ok") << int(R::wcrOK) << int(ak::Wait) << QString() << QString();
    }
    // No playback here: the failed action is put into BubbleAction by hand and ReportPlayResult is
    // called directly, so each result code can be tried without a macro that provokes it.
    void failedActionPostsItsText()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(QString, actionText);
        QFETCH(QString, body);
        MessagesFixture f;
        useBus(f);
        TMacroAction* act = f.add(kind, [&](TMacroAction& a) { a.SetText(actionText); });
        const qsizetype before = m_bus->server().calls().size();
        f.messagesPlayer.SetPlaying(true);
        f.messagesPlayer.BubbleAction = act;
        f.messagesPlayer.ReportPlayResult(R(code));
        const auto calls = m_bus->server().calls();
        // For a silent code the server must have received no call at all, so the count is compared
        // and the checks on the last call are skipped.
        if (body.isEmpty()) {
            QCOMPARE(calls.size(), before);
            return;
        }
        QCOMPARE(calls.size(), before + 1);
        QCOMPARE(calls.last().body, body);
        QCOMPARE(calls.last().summary, QString());
        // Every code that posts something ends with this bubble type, also those that have nothing
        // to do with a window.
        QCOMPARE(f.messagesPlayer.BubbleType, TBubbleType::btBadWnd);
        // Only the own-window failure also puts a hint into the window, in addition to the
        // notification. The comparison works both ways: the other codes that post must not leave
        // this hint.
        const bool hint = f.messagesHost.lines.contains(u"hint 9 %1 | %2"_qs.arg(text(2034), text(198)));
        QCOMPARE(hint, code == int(R::wcrOwnWindow));
    }

    // Whatever the desktop offers, a failure reaches the user: as a notification where one shows, else in the
    // window's hint panel; always in the log.
    void failureWithoutANotificationGoesToTheWindow_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("notified");
        QTest::newRow("notifications show") << u"notifications"_qs << true;
        QTest::newRow("no notification service") << u"no service"_qs << false;
        QTest::newRow("the service refuses it") << u"refused"_qs << false;
        QTest::newRow("notifications switched off") << u"setting off"_qs << false;
        // A long-wait notification holds its place against other ones, so the failure cannot be
        // posted and has to take the way through the window, though the service itself works.
        QTest::newRow("a long-wait notification shows") << u"long wait"_qs << false;
    }
    void failureWithoutANotificationGoesToTheWindow()
    {
        QFETCH(QString, desktop);
        QFETCH(bool, notified);
        MessagesFixture f;
        Player& p = f.messagesPlayer;
        // Each value of desktop spoils one thing; "notifications" matches none of the branches and
        // leaves the fixture as it is.
        if (desktop == u"no service")
            f.fake->fakeNotifier().setAuthorized(false);
        if (desktop == u"refused")
            f.fake->fakeNotifier().setPostResult(false);
        if (desktop == u"setting off")
            p.fDoBubbleHints = false;
        if (desktop == u"long wait")
            p.ShowNotification(u"waiting long"_qs, TBubbleType::btWaitLong, {});
        // Counted after the long-wait notification was posted, so that one is not mistaken for the
        // failure's.
        const qsizetype before = qsizetype(f.fake->fakeNotifier().posted().size());
        LogCapture log;
        p.SetPlaying(true);
        p.BubbleAction = f.add(ak::GotoLabel);
        p.ReportPlayResult(R::wcrWrongTarget);
        // The count is compared first, so last() is reached only when something was posted and the
        // list cannot be empty.
        const bool posted = qsizetype(f.fake->fakeNotifier().posted().size()) > before
                            && f.bodies().last() == text(97);
        QCOMPARE(posted, notified);
        // The window's hint is a replacement, not an addition: it must be there exactly when no
        // notification was posted.
        QCOMPARE(f.messagesHost.lines.contains(u"hint 14 %1 | "_qs.arg(text(97))), !notified);
        QVERIFY(log.copy().contains(u"Playback failure: "_qs + text(97)));
    }

    // A desktop whose notification server starts after the program: the first notification finds none, the
    // next one reaches the server.
    void notificationServerThatStartsLater()
    {
        NotificationBus later(NotificationBus::Start::Later);
        QVERIFY(later.isValid());
        MessagesFixture f;
        // One notifier object serves both playbacks, so the test proves that a failed first
        // attempt does not put it out of use for the rest of its life.
        f.fake->notifier = platform::makeFreedesktopNotifier(later.client(u"later"_qs));
        f.add(ak::Notification, [](TMacroAction& a) { a.SetText(u"shown once the server runs"_qs); });
        f.play();
        QVERIFY(later.startServer());
        f.play();
        const auto calls = later.server().calls();
        // Exactly one call: the notification of the first playback is lost, not kept and sent once
        // the server is there.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].body, u"shown once the server runs"_qs);
    }

    void bubbleSettingAndLongWaitDecideWhatShows()
    {
        MessagesFixture f;
        Player& p = f.messagesPlayer;
        p.fDoBubbleHints = false;
        p.SetPlaying(true);
        p.BubbleAction = f.add(ak::GotoLabel);
        p.ReportPlayResult(R::wcrWrongTarget); // an error: not with the setting off
        f.add(ak::Notification, [](TMacroAction& a) { a.SetText(u"kind 30 shows"_qs); });
        // The action is executed directly. The index goes in by reference and comes back as 2, the
        // action after it, and the notification shows although the setting for bubble hints is
        // still off.
        int index = 1;
        p.ExecuteNotification(f.doc.ActionList().Items(1), index);
        QCOMPARE(index, 2);
        QCOMPARE(f.bodies(), QStringList{u"kind 30 shows"_qs});

        p.fDoBubbleHints = true;
        p.ShowNotification(u"long wait"_qs, TBubbleType::btWaitLong, {});
        // Dropped while the long-wait notification stands: both the last body and BubbleType still
        // belong to "long wait".
        p.ShowNotification(u"other"_qs, TBubbleType::btBadPixel, {});
        QCOMPARE(f.bodies().last(), u"long wait"_qs);
        QCOMPARE(p.BubbleType, TBubbleType::btWaitLong);
        // Cancelling with the matching type sets BubbleType back to btNone, and only then does the
        // next ShowNotification get through.
        p.CancelNotification(TBubbleType::btWaitLong, u"QuorvelNotification"_qs);
        QCOMPARE(p.BubbleType, TBubbleType::btNone);
        p.ShowNotification(u"other"_qs, TBubbleType::btBadPixel, {});
        QCOMPARE(f.bodies().last(), u"other"_qs);
        QCOMPARE(f.fake->fakeNotifier().posted().back().id, u"QuorvelNotification"_qs);

        // Without permission nothing is posted, and the action still goes on after its wait.
        MessagesFixture g;
        g.fake->fakeNotifier().setAuthorized(false);
        g.add(ak::Notification, [](TMacroAction& a) {
            a.SetText(u"hidden"_qs);
            a.SetTargetLabel(u"L"_qs);
        });
        // The label exists, so the playback could jump there on a click. Nobody can click what was
        // not posted, yet the action has to keep its full 3000 ms.
        g.addLabelled(ak::Wait, u"L"_qs);
        const int64_t start = g.now();
        g.play();
        QVERIFY(g.fake->fakeNotifier().posted().empty());
        QCOMPARE(g.now() - start >= 3000, true);
    }

    // Action 0 posts the notification with the target "Done" at index 2. A click after 500 ms
    // jumps there and leaves out index 1; without one, the playback goes on with index 1 after the
    // wait.
    void notificationClickJumps_data()
    {
        QTest::addColumn<bool>("overDBus");
        QTest::addColumn<int>("clickAtMs"); // -1: never
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("fake: clicked") << false << 500 << QStringList{u"select 0"_qs, u"select 2"_qs};
        QTest::newRow("fake: not clicked") << false << -1
                                           << QStringList{u"select 0"_qs, u"select 1"_qs, u"select 2"_qs};
        QTest::newRow("D-Bus: clicked") << true << 500 << QStringList{u"select 0"_qs, u"select 2"_qs};
        QTest::newRow("D-Bus: not clicked") << true << -1
                                            << QStringList{u"select 0"_qs, u"select 1"_qs, u"select 2"_qs};
    }
    // Runs the same macro with the fake notifier and with a real one over D-Bus. Virtual and real
    // time meet here: the click is triggered at a virtual time, but crosses the bus and the
    // notifier's thread in real time.
    void notificationClickJumps()
    {
        QFETCH(bool, overDBus);
        QFETCH(int, clickAtMs);
        QFETCH(QStringList, selected);
        MessagesFixture f;
        ObservedNotifier* observed = overDBus ? useBus(f) : nullptr;
        const qsizetype callsBefore = overDBus ? m_bus->server().calls().size() : 0;
        const qsizetype closedBefore = overDBus ? m_bus->server().closed().size() : 0;
        f.add(ak::Notification, [](TMacroAction& a) {
            a.SetText(u"Click me"_qs);
            a.SetTargetLabel(u"Done"_qs);
        });
        f.add(ak::Wait);
        f.addLabelled(ak::Wait, u"Done"_qs);
        if (clickAtMs >= 0) {
            // The callback captures locals by reference, which holds because play() runs the clock
            // before this method returns.
            f.fake->fakeClock().callAfter(clickAtMs, [&] {
                if (!overDBus) {
                    f.fake->fakeNotifier().respond(u"QuorvelNotification"_qs, true);
                    return;
                }
                const auto calls = m_bus->server().calls();
                // A failing QVERIFY in here returns from the lambda only. The test is marked as
                // failed, but the playback goes on to its end.
                QVERIFY(calls.size() > callsBefore);
                QVERIFY(m_bus->emitActionInvoked(calls.last().id));
                // Blocks the virtual clock until the click has really arrived. Without it the 3000
                // virtual ms could be over before the signal has crossed the bus, and the result
                // would depend on the machine's speed.
                QVERIFY(waitFor(observed->delivered));
            });
        }
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.selected(), selected);
        // Both flags belong to the wait and have to be cleared however it ended; a flag left set
        // would carry over into the next action.
        QVERIFY(!f.messagesPlayer.WaitActionRunning);
        QVERIFY(!f.messagesPlayer.WaitNotifClick);
        if (clickAtMs >= 0) {
            QVERIFY(f.now() - start < 3000);
        } else {
            QVERIFY(f.now() - start >= 3000);
            if (overDBus)
                QCOMPARE(m_bus->server().closed().size(), closedBefore + 1); // withdrawn after the wait
            else
                QCOMPARE(f.fake->fakeNotifier().withdrawn(), QStringList{u"QuorvelNotification"_qs});
        }
        if (overDBus)
            QCOMPARE(m_bus->server().calls().last().body, u"Click me"_qs);
    }

    void stopEndsTheNotificationClickWait()
    {
        // The wait for a click on the notification processes messages: Stop reaches it at once.
        MessagesFixture f;
        f.add(ak::Notification, [](TMacroAction& a) {
            a.SetText(u"Click me"_qs);
            a.SetTargetLabel(u"Done"_qs);
        });
        f.add(ak::Wait);
        f.addLabelled(ak::Wait, u"Done"_qs);
        // The stop comes at 200 ms and the limit below is 250 ms, so the wait has 50 ms to notice
        // it. The full wait would take 3000 ms.
        f.postAt(200, [&f] { f.messagesPlayer.SetPlaying(false); });
        const int64_t start = f.now();
        f.play();
        QVERIFY2(f.now() - start < 250, qPrintable(QString::number(f.now() - start)));
        // Neither the target "Done" nor the next action is played: a stop is not treated as a
        // click, nor as a wait that has run out.
        QCOMPARE(f.selected(), QStringList{u"select 0"_qs});
        QVERIFY(!f.messagesPlayer.WaitNotifClick);
    }

    // Button set 4 takes its captions from ownButtons; 0 to 3 are the standard sets. The targets
    // are split at the bars and matched to the buttons by position: with "L1||L3", button 2 jumps
    // to L3 at index 4, while button 1 meets an empty target.
    void messageBoxFollowsTheButtonsTarget_data()
    {
        QTest::addColumn<int>("buttonSet");
        QTest::addColumn<QString>("ownButtons");
        QTest::addColumn<QString>("targets");
        QTest::addColumn<int>("press"); // button index, -1: closed without a button
        QTest::addColumn<QString>("captions");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("notFound");
        // A jump continues from its label to the end of the document: from L1 at index 2 the
        // actions 3 and 4 follow, and only index 1 is left out.
        const QStringList toL1{u"select 0"_qs, u"select 2"_qs, u"select 3"_qs, u"select 4"_qs};
        const QStringList toL3{u"select 0"_qs, u"select 4"_qs};
        const QStringList next{u"select 0"_qs, u"select 1"_qs, u"select 2"_qs, u"select 3"_qs, u"select 4"_qs};
        QTest::newRow("own A jumps to L1") << 4 << u"A|B|C"_qs << u"L1||L3"_qs << 0 << u"A,B,C"_qs << toL1 << false;
        // An empty target is no "next" here: it is not found and stops.
        QTest::newRow("own B: empty target stops") << 4 << u"A|B|C"_qs << u"L1||L3"_qs << 1 << u"A,B,C"_qs
                                                    << QStringList{u"select 0"_qs} << true;
        QTest::newRow("unknown label stops") << 4 << u"A|B"_qs << u"L1|Nowhere"_qs << 1 << u"A,B"_qs
                                             << QStringList{u"select 0"_qs} << true;
        QTest::newRow("own C jumps to L3") << 4 << u"A|B|C"_qs << u"L1||L3"_qs << 2 << u"A,B,C"_qs << toL3 << false;
        // Own buttons include no Cancel, so closing the box chooses nothing and the next action
        // follows. In a standard set with Cancel, closing picks the target of that button.
        QTest::newRow("own: closed goes on") << 4 << u"A|B|C"_qs << u"L1||L3"_qs << -1 << u"A,B,C"_qs << next
                                             << false;
        QTest::newRow("Yes jumps") << 2 << QString() << u"L1"_qs << 0 << u"&Yes,&No"_qs << toL1 << false;
        // The list has one target, for Yes. No has no entry at all, and the playback goes on; that
        // differs from the empty entry between two bars in the own set, which stops it.
        QTest::newRow("No goes on") << 2 << QString() << u"L1"_qs << 1 << u"&Yes,&No"_qs << next << false;
        QTest::newRow("Cancel of three") << 3 << QString() << u"L1|L1|L3"_qs << 2 << u"&Yes,&No,&Cancel"_qs
                                         << toL3 << false;
        QTest::newRow("closed counts as Cancel") << 1 << QString() << u"L1|L3"_qs << -1 << u"&OK,&Cancel"_qs
                                                 << toL3 << false;
        QTest::newRow("OK only") << 0 << QString() << u"L3"_qs << 0 << u"&OK"_qs << toL3 << false;
        // Without captions there is nothing to press: no dialog opens, the queued answer is not
        // used, and the playback goes on as if the action were not there.
        QTest::newRow("no own buttons: nothing shown") << 4 << QString() << u"L1"_qs << 0 << QString() << next
                                                       << false;
    }
    void messageBoxFollowsTheButtonsTarget()
    {
        QFETCH(int, buttonSet);
        QFETCH(QString, ownButtons);
        QFETCH(QString, targets);
        QFETCH(int, press);
        QFETCH(QString, captions);
        QFETCH(QStringList, selected);
        QFETCH(bool, notFound);
        MessagesFixture f;
        // Longer than the 1024 characters that the dialog is expected to show, so each row that
        // opens a dialog also checks the cut.
        const QString longText = QString(1100, u'x');
        f.add(ak::MessageBox, [&](TMacroAction& a) {
            a.SetText(longText);
            a.SetParam1(buttonSet);
            // The captions of the own buttons travel in the action's time-out label.
            a.SetTimeoutLabel(ownButtons);
            a.SetTargetLabel(targets);
        });
        f.add(ak::Wait);
        f.addLabelled(ak::Wait, u"L1"_qs);
        f.add(ak::Wait);
        f.addLabelled(ak::Wait, u"L3"_qs);
        // The answer has to be queued before the playback starts, since the dialog is answered
        // while play() is still running.
        f.messagesHost.QueueDialogAnswer(press);
        f.play();
        QCOMPARE(f.selected(), selected);
        QStringList dialogs;
        for (const QString& line : f.messagesHost.lines)
            if (line.startsWith(u"dialog "))
                dialogs.append(line);
        if (captions.isEmpty()) {
            QVERIFY(dialogs.isEmpty());
        } else {
            QCOMPARE(dialogs.size(), 1);
            // The two-argument arg() fills %1 and %2 in one go and leaves %3 for the button index.
            QCOMPARE(dialogs[0], u"dialog Quorvel | %1 | %2 -> %3"_qs.arg(longText.left(1024), captions).arg(press));
        }
        // An empty or unknown target is reported with the same text as any other wrong target; in
        // all other rows that text must be missing.
        QCOMPARE(f.bodies().contains(text(97)), notFound);
        QVERIFY(!f.messagesPlayer.IsDlgShowing);
    }

    // The word holds one bit per action: 10 shutdown, 11 restart, 12 lock, 13 logout, 14 sleep.
    // Bit 9 alone asks for no action. With 1 << 11 | 1 << 14, which is 18432, only the restart is
    // requested, so one action wins and the rest are dropped.
    void afterPlayActionRunsOnceAfterTheCountdown_data()
    {
        QTest::addColumn<int>("documentWord");
        QTest::addColumn<int>("startupWord");
        QTest::addColumn<QStringList>("power");
        QTest::addColumn<int>("message"); // text number of the countdown, 0: none
        QTest::newRow("restart and sleep: restart") << (1 << 11 | 1 << 14) << 0 << QStringList{u"restart"_qs} << 1301;
        QTest::newRow("sleep without the countdown bit") << (1 << 14) << 0 << QStringList{u"sleep"_qs} << 1304;
        QTest::newRow("sleep with the countdown bit") << (1 << 14 | 1 << 9) << 0 << QStringList{u"sleep"_qs}
                                                      << 1304;
        QTest::newRow("from the command line") << 0 << (1 << 10) << QStringList{u"shutdown"_qs} << 1300;
        // The document's word goes before the one from the command line: logout runs, and the
        // shutdown is not made up for afterwards.
        QTest::newRow("document first") << (1 << 13) << (1 << 10) << QStringList{u"logout"_qs} << 1303;
        QTest::newRow("lock") << (1 << 12) << 0 << QStringList{u"lock"_qs} << 1302;
        QTest::newRow("none") << (1 << 9) << 0 << QStringList{} << 0;
    }
    void afterPlayActionRunsOnceAfterTheCountdown()
    {
        QFETCH(int, documentWord);
        QFETCH(int, startupWord);
        QFETCH(QStringList, power);
        QFETCH(int, message);
        MessagesFixture f;
        f.doc.SetCmdExtraData(uint16_t(documentWord));
        f.messagesPlayer.CmdExtraData = uint16_t(startupWord);
        f.add(ak::Wait);
        const int64_t start = f.now();
        f.play();
        QCOMPARE(f.fake->fakePower().calls(), power);
        const auto& countdowns = f.messagesHost.dialogs.countdowns();
        // Without an action there is no countdown either, and the checks on its message and length
        // do not apply.
        if (message == 0) {
            QVERIFY(countdowns.empty());
            return;
        }
        QCOMPARE(countdowns.size(), size_t(1));
        QCOMPARE(countdowns[0].Message, text(message));
        QCOMPARE(countdowns[0].WaitDelay, 60);
        QCOMPARE(f.messagesHost.dialogs.countdownSeconds(), 60);
        // Measured on the virtual clock: the request may only follow the full countdown of 60
        // seconds.
        QVERIFY(f.now() - start >= 60000);
        QVERIFY(!f.fake->fakeHook().installed()); // no setting asked for the hook
    }

    // A power request the system refuses is told: which action and why.
    void refusedPowerActionIsReported_data()
    {
        QTest::addColumn<bool>("notifications");
        QTest::newRow("as a notification") << true;
        QTest::newRow("in the window") << false;
    }
    void refusedPowerActionIsReported()
    {
        QFETCH(bool, notifications);
        MessagesFixture f;
        f.fake->fakeNotifier().setAuthorized(notifications);
        // The fake still records the request, but answers it with a failure and this reason, which
        // must appear word for word in the report.
        f.fake->fakePower().setResult(false, u"no login manager on this machine"_qs);
        f.doc.SetCmdExtraData(uint16_t(1 << 12));
        f.add(ak::Wait);
        LogCapture log;
        f.play();
        QCOMPARE(f.fake->fakePower().calls(), QStringList{u"lock"_qs});
        const QString report = u"The after-playback action \"%1\" failed: no login manager on this machine"_qs.arg(text(530));
        // Pins the wording once, because the report above is built from the same lookup and would
        // match even if the number led to a different text.
        QCOMPARE(text(530), u"Lock computer"_qs);
        if (notifications)
            QCOMPARE(f.bodies(), QStringList{report});
        else
            QVERIFY(f.messagesHost.lines.contains(u"hint 14 "_qs + report + u" | "_qs));
        QVERIFY(log.copy().contains(u"Playback failure: "_qs + report));
    }

    // The hook is installed only when one of the two pause settings is on, and each setting
    // listens to its own kind of input. Mouse movement needs more than 25 events to count as
    // intended: 25 let the shutdown run, the 26th stops it.
    void countdownStopsOnRealInputOrCancel_data()
    {
        QTest::addColumn<QString>("setting"); // which setting installs the hook
        QTest::addColumn<QString>("input");   // "key", "button", "moves <n>", "injected key", "cancel", "none"
        QTest::addColumn<bool>("runs");
        QTest::newRow("key press") << u"keys"_qs << u"key"_qs << false;
        QTest::newRow("button press") << u"keys"_qs << u"button"_qs << false;
        QTest::newRow("own synthesised key") << u"keys"_qs << u"injected key"_qs << true;
        QTest::newRow("26 moves") << u"mouse"_qs << u"moves 26"_qs << false;
        QTest::newRow("25 moves") << u"mouse"_qs << u"moves 25"_qs << true;
        QTest::newRow("a key with only mouse pausing") << u"mouse"_qs << u"key"_qs << true;
        QTest::newRow("Cancel button") << QString() << u"cancel"_qs << false;
        QTest::newRow("nothing") << u"keys"_qs << u"none"_qs << true;
    }
    void countdownStopsOnRealInputOrCancel()
    {
        QFETCH(QString, setting);
        QFETCH(QString, input);
        QFETCH(bool, runs);
        MessagesFixture f;
        Player& p = f.messagesPlayer;
        p.fPauseOnKeys = setting == u"keys";
        p.fPauseOnMouse = setting == u"mouse";
        f.doc.SetCmdExtraData(1 << 10);
        f.add(ak::Wait);
        platform::FakeInputHook& hook = f.fake->fakeHook();
        bool hookDuringCountdown = false;
        // Runs 10 virtual seconds after the start. The single wait has no delay set, so by then
        // the countdown of 60 seconds is under way and still has time left to be cancelled.
        f.fake->fakeClock().callAfter(10'000, [&] {
            hookDuringCountdown = hook.installed();
            if (input == u"key" || input == u"injected key") {
                hook.feed(realEvent(RawEventType::KeyDown, input == u"injected key"));
            } else if (input == u"button") {
                hook.feed(realEvent(RawEventType::LeftDown));
            } else if (input.startsWith(u"moves ")) {
                // Skips the six characters of "moves " and reads the number: "moves 26" gives 26.
                const int moves = input.mid(6).toInt();
                for (int i = 0; i < moves; ++i) {
                    RawInputEvent move = realEvent(RawEventType::MouseMoved);
                    // Each event lies one pixel further on, so all but the first are real changes
                    // of position.
                    move.pos = QPointF(300 + i, 300);
                    hook.feed(move);
                }
            }
        });
        if (input == u"cancel")
            f.messagesHost.dialogs.cancelCountdownAfter(12);
        f.play();
        QCOMPARE(f.fake->fakePower().calls(), runs ? QStringList{u"shutdown"_qs} : QStringList{});
        // The flag starts as false and is set only in the callback, so rows with a setting also
        // prove that the callback ran at all.
        QCOMPARE(hookDuringCountdown, !setting.isEmpty());
        QVERIFY(!hook.installed()); // removed after the countdown
        // Checks that the countdown itself ended early, not merely that the power action was left
        // out.
        if (!runs)
            QVERIFY(f.messagesHost.dialogs.countdownSeconds() < 60);
    }

    // Each case gets a new fixture, so requests of the first cannot leak into the second. The
    // signal is sent only when the sibling runs; otherwise the end of the playback makes no
    // request.
    void endOfPlaybackSignalsTheSibling()
    {
        for (const bool running : {true, false}) {
            MessagesFixture f;
            if (running)
                f.fake->fakeSiblingLink().running = true;
            f.add(ak::Wait);
            f.play();
            const auto& requests = f.fake->fakeSiblingLink().requests;
            QCOMPARE(requests.size(), running ? 1 : 0);
            if (running) {
                QCOMPARE(requests[0].first, u"com.drovane.LexiburstOSX"_qs);
                QCOMPARE(requests[0].second, u"execendsignal"_qs);
            }
        }
    }
};

// The test class is defined in this source file, so the output of moc has to be included below it.
// The main function made here creates no GUI application, and the tests need no display.
QTEST_GUILESS_MAIN(TestPlayerMessages)
#include "TestPlayerMessages.moc"
