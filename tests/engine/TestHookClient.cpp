// SPDX-License-Identifier: GPL-3.0-or-later
// The hook client on the fake platform: classification of raw input into hook events, the modifier sequence,
// the single-client install rules and the blocking flags.
#include "engine/input/HookClient.h"
#include "platform/fake/FakePlatform.h"

#include <QTest>

// Needed for using the event as a test data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(qv::platform::RawInputEvent)

using namespace qv;
namespace ModifierFlag = qv::platform::ModifierFlag;
using platform::RawEventType;
using platform::RawInputEvent;

namespace {

/// "kind,p1,p2,p3,p4" plus ",i" when injected.
QString format(THookActionType action, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4, bool injected)
{
    QString s = QStringLiteral("%1,%2,%3,%4,%5").arg(int(action)).arg(p1).arg(p2).arg(p3).arg(p4);
    return injected ? s + QStringLiteral(",i") : s;
}

RawInputEvent raw(RawEventType type)
{
    // Everything but the type keeps its default, so tests set just the fields they are about.
    RawInputEvent e;
    e.type = type;
    return e;
}

RawInputEvent flagsEvent(uint64_t flags)
{
    // The flags are the whole modifier state after the change, not the key that changed. The
    // client has to compare them with the previous state to find what was pressed or released.
    RawInputEvent e = raw(RawEventType::FlagsChanged);
    e.flags = flags;
    return e;
}

} // namespace

// Each test feeds raw events to the fake hook and then turns the fake main loop, where the
// installed client calls its callback and the recorder writes a line to a log. The client is
// reached through free functions and so is shared by all tests; init and cleanup keep one test's
// client from reaching the next.
class TestHookClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::FakePlatform> m_fake;
    QStringList m_log;

    THookCallback recorder(QStringList& log)
    {
        // The callback holds the list by reference, so the list must outlive the installed hook. A
        // test that records into a local list has to remove the hook before it returns.
        return [&log](THookActionType a, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4, bool injected) {
            log.append(format(a, p1, p2, p3, p4, injected));
        };
    }
    void feed(const RawInputEvent& event) { m_fake->fakeHook().feed(event); }
    // Fed events wait until this runs; a test that leaves it out finds an empty log.
    void deliver() { m_fake->fakeRunLoop().processEvents(0); }

private slots:
    void init()
    {
        m_fake = platform::createFakePlatform();
        m_log.clear();
    }
    void cleanup()
    {
        // The client works on the platform object it was installed with, so it goes first and the
        // platform after it. This also clears up after a test that stopped halfway.
        RemoveInputHook();
        m_fake.reset();
    }

    void classification_data()
    {
        QTest::addColumn<RawInputEvent>("event");
        QTest::addColumn<QString>("expected");

        RawInputEvent move = raw(RawEventType::MouseMoved);
        // Both are ties and go to the even neighbour: 10.5 becomes 10 and 11.5 becomes 12.
        // Rounding halves upwards would give 11 for the first.
        move.pos = QPointF(10.5, 11.5);
        QTest::newRow("move rounds halves to even") << move << u"0,10,12,0,0"_qs;
        move.type = RawEventType::OtherDragged;
        // The tie rule holds below zero too: -2.5 becomes -2.
        move.pos = QPointF(-2.5, 3.4);
        QTest::newRow("drag is a move") << move << u"0,-2,3,0,0"_qs;
        QTest::newRow("left press") << raw(RawEventType::LeftDown) << u"1,0,0,0,1"_qs;
        QTest::newRow("left release") << raw(RawEventType::LeftUp) << u"1,0,0,0,0"_qs;
        QTest::newRow("right press") << raw(RawEventType::RightDown) << u"1,1,0,0,1"_qs;
        RawInputEvent press = raw(RawEventType::LeftDown);
        press.pos = QPointF(40.5, 21.5);
        QTest::newRow("a press says where it came") << press << u"1,0,40,22,1"_qs;
        QTest::newRow("other release") << raw(RawEventType::OtherUp) << u"1,2,0,0,0"_qs;
        RawInputEvent wheel = raw(RawEventType::ScrollWheel);
        // Both axes are set, but one event gives one report, and the vertical axis takes it. The
        // horizontal amount is reported only when the vertical one is 0.
        wheel.wheelVertical = -3;
        wheel.wheelHorizontal = 5;
        QTest::newRow("vertical wheel wins") << wheel << u"2,2048,-3,0,0"_qs;
        wheel.wheelVertical = 0;
        QTest::newRow("horizontal wheel") << wheel << u"2,4096,5,0,0"_qs;
        wheel.wheelHorizontal = 0;
        QTest::newRow("wheel without axis") << wheel << u"2,0,0,0,0"_qs;
        RawInputEvent key = raw(RawEventType::KeyDown);
        // Key code 0 is an ordinary key here and must not be taken for "no key". The character
        // arrives as its code, 97 for 'a', and the injected mark is passed through.
        key.keyCode = 0;
        key.character = u'a';
        key.injected = true;
        QTest::newRow("own key press") << key << u"3,0,0,97,1,i"_qs;
        key.type = RawEventType::KeyUp;
        key.keyCode = 122;
        key.character = 0;
        key.injected = false;
        QTest::newRow("key without character") << key << u"3,122,0,0,0"_qs;
        // One change of flags gives a key event for each modifier that changed, followed by one
        // event of kind 4 with the resulting state. Shift counts 2 in that state.
        QTest::newRow("Shift down") << flagsEvent(ModifierFlag::Shift) << u"3,56,0,0,1;4,2,0,0,0"_qs;
        QTest::newRow("Command and Option in one change")
            << flagsEvent(ModifierFlag::Command | ModifierFlag::Option) << u"3,55,0,0,1;3,58,0,0,1;4,24,0,0,0"_qs;
        // The order of the key events is fixed: 56, 55, 59, 58. The closing state 30 is Shift's 2,
        // Control's 4 and the 24 of Command with Option.
        QTest::newRow("all four, in report order") << flagsEvent(ModifierFlag::All)
                                                   << u"3,56,0,0,1;3,55,0,0,1;3,59,0,0,1;3,58,0,0,1;4,30,0,0,0"_qs;
        // The bit is none of the four modifiers, so there is no key event and it doesn't appear in
        // the state, but the closing event still comes.
        QTest::newRow("no change among the four (Caps Lock)") << flagsEvent(0x10000) << u"4,0,0,0,0"_qs;
    }
    void classification()
    {
        QFETCH(RawInputEvent, event);
        QFETCH(QString, expected);
        QVERIFY(InstallInputHook(*m_fake, recorder(m_log)));
        feed(event);
        QVERIFY(m_log.isEmpty()); // delivered on the main thread's next turn, never inside feed
        deliver();
        QCOMPARE(m_log.join(u';'), expected);
    }

    void shiftPressAndRelease()
    {
        InstallInputHook(*m_fake, recorder(m_log));
        feed(flagsEvent(ModifierFlag::Shift));
        // Flags of 0 release whatever was held: key 56 again, now with 0 in its last field, then
        // an empty state.
        feed(flagsEvent(0));
        deliver();
        QCOMPARE(m_log, QStringList({u"3,56,0,0,1"_qs, u"4,2,0,0,0"_qs, u"3,56,0,0,0"_qs, u"4,0,0,0,0"_qs}));
    }

    void modifiersHeldAtInstall()
    {
        // Control is held before the hook starts: its release is a change, pressing Shift is not one of Control.
        m_fake->fakeSynth().setUserModifierFlags(ModifierFlag::Control);
        InstallInputHook(*m_fake, recorder(m_log));
        // The state at installation is the baseline for the first comparison. If it started at 0,
        // the next event would report Control as newly pressed.
        QCOMPARE(InstalledHookClient()->LastFlags(), ModifierFlag::Control);
        // Only Shift is new against the baseline, while the state holds both: 2 + 4 = 6.
        feed(flagsEvent(ModifierFlag::Control | ModifierFlag::Shift));
        feed(flagsEvent(ModifierFlag::Shift));
        deliver();
        QCOMPARE(m_log, QStringList({u"3,56,0,0,1"_qs, u"4,6,0,0,0"_qs, u"3,59,0,0,0"_qs, u"4,2,0,0,0"_qs}));
    }

    void reinstallDropsPendingEvents()
    {
        InstallInputHook(*m_fake, recorder(m_log));
        // These are queued but not yet delivered when the second client takes over, so neither log
        // may ever show them.
        for (int i = 0; i < 100; ++i)
            feed(raw(RawEventType::LeftDown));
        QStringList second;
        InstallInputHook(*m_fake, recorder(second));
        feed(raw(RawEventType::RightDown));
        deliver();
        QVERIFY(m_log.isEmpty());
        QCOMPARE(second, QStringList({u"1,1,0,0,1"_qs}));

        RemoveInputHook();
        RemoveInputHook(); // twice: nothing the second time
        QVERIFY(InstalledHookClient() == nullptr);
        QVERIFY(!m_fake->inputHook->installed());
        feed(raw(RawEventType::LeftUp));
        deliver();
        // The release fed after removal reached nobody; the one entry is still the right press.
        QCOMPARE(second.size(), 1);
    }

    void callbackThatRemovesTheHook()
    {
        // Removing inside the callback stops the rest of the modifier sequence and every later event.
        int calls = 0;
        // The client must cope with being removed while its own callback is running. Left alone,
        // the events below would make four calls: two modifier keys, the state and the button
        // press.
        InstallInputHook(*m_fake, [&calls](THookActionType, intptr_t, intptr_t, intptr_t, intptr_t, bool) {
            ++calls;
            RemoveInputHook();
        });
        feed(flagsEvent(ModifierFlag::Shift | ModifierFlag::Command));
        feed(raw(RawEventType::LeftDown));
        deliver();
        QCOMPARE(calls, 1);
        QVERIFY(InstalledHookClient() == nullptr);

        // Replacing inside the callback: the new client gets only what arrives after it.
        InstallInputHook(*m_fake, [this](THookActionType, intptr_t, intptr_t, intptr_t, intptr_t, bool) {
            // Runs for the Shift key event. The state event that would follow it and the left
            // press already queued belong to the replaced client and are dropped.
            InstallInputHook(*m_fake, recorder(m_log));
        });
        feed(flagsEvent(ModifierFlag::Shift));
        feed(raw(RawEventType::LeftDown));
        deliver();
        QVERIFY(m_log.isEmpty());
        feed(raw(RawEventType::LeftUp));
        deliver();
        QCOMPARE(m_log, QStringList({u"1,0,0,0,0"_qs}));
    }

    void blockingFlags()
    {
        SetHookBlockKeys(true); // without a client: nothing
        SetHookBlockMouseKeys(true);
        SetHookBlockMouseWheel(true);
        // A reference into the fake hook, so the checks below see each later change without asking
        // again.
        const platform::HookBlocking& blocking = m_fake->fakeHook().blocking();
        QVERIFY(!blocking.keys && !blocking.buttons && !blocking.wheel && !blocking.moves);

        InstallInputHook(*m_fake, recorder(m_log));
        SetHookBlockKeys(true);
        SetHookBlockMouseWheel(true);
        InstalledHookClient()->SetBlockMouseMove(true);
        // Each flag is set on its own: buttons were not asked for and stay unblocked.
        QVERIFY(blocking.keys && !blocking.buttons && blocking.wheel && blocking.moves);
        QVERIFY(InstalledHookClient()->BlockKeys() && InstalledHookClient()->BlockMouseMove());
        SetHookBlockMouseKeys(true);
        QVERIFY(blocking.buttons);

        // Blocked input is still reported; the program's own input is never blocked.
        RawInputEvent key = raw(RawEventType::KeyDown);
        QVERIFY(m_fake->fakeHook().wouldBlock(key));
        key.injected = true;
        QVERIFY(!m_fake->fakeHook().wouldBlock(key));
        feed(raw(RawEventType::KeyDown));
        deliver();
        QCOMPARE(m_log, QStringList({u"3,0,0,0,1"_qs}));

        // A new client starts without blocking, and removing the hook lifts it.
        InstallInputHook(*m_fake, recorder(m_log));
        // The replaced client had keys, buttons, wheel and moves all blocked, so this shows that
        // installing resets every one.
        QVERIFY(!blocking.keys && !blocking.buttons && !blocking.wheel && !blocking.moves);
        QVERIFY(!InstalledHookClient()->BlockKeys());
        SetHookBlockKeys(true);
        RemoveInputHook();
        QVERIFY(!blocking.keys);
    }

    void takenKeys()
    {
        // Words become the platform's combinations; a taken press is still reported, only its combination is
        // taken, and a new client takes nothing.
        const platform::HookBlocking& blocking = m_fake->fakeHook().blocking();
        InstallInputHook(*m_fake, recorder(m_log));
        // The 0 in the middle stands for no shortcut and is left out, so two entries remain in
        // both lists below.
        SetHookTakenKeys({MakeShortcut(53, 0), 0, MakeShortcut(111, LxbShift::Control | LxbShift::Command)});
        QCOMPARE(InstalledHookClient()->TakenKeys(),
                 (std::vector<TExShortcut>{MakeShortcut(53, 0), MakeShortcut(111, LxbShift::Control | LxbShift::Command)}));
        // The key code stays as it is, while the modifier bits are translated from LxbShift to the
        // platform's flags.
        QCOMPARE(blocking.keysTaken,
                 (std::vector<platform::KeyCombination>{{53, 0}, {111, ModifierFlag::Control | ModifierFlag::Command}}));
        RawInputEvent escape = raw(RawEventType::KeyDown);
        escape.keyCode = 53;
        QVERIFY(m_fake->fakeHook().wouldBlock(escape));
        // Modifiers must match exactly: 53 was taken without any, so with Shift held the press
        // goes through.
        escape.flags = ModifierFlag::Shift;
        QVERIFY(!m_fake->fakeHook().wouldBlock(escape));
        escape.flags = 0;
        feed(escape);
        deliver();
        QCOMPARE(m_log, QStringList({u"3,53,0,0,1"_qs}));
        InstallInputHook(*m_fake, recorder(m_log));
        QVERIFY(blocking.keysTaken.empty());
    }

    void platformWithoutObservation()
    {
        m_fake->fakeHook().setInstallable(false);
        QVERIFY(!InstallInputHook(*m_fake, recorder(m_log)));
        // A refused installation still leaves a client in place. Its existence therefore doesn't
        // mean that input is observed; the return value and Observing() tell that.
        QVERIFY(InstalledHookClient() != nullptr);
        QVERIFY(!InstalledHookClient()->Observing());
        feed(raw(RawEventType::LeftDown));
        deliver();
        QVERIFY(m_log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHookClient)
#include "TestHookClient.moc"
