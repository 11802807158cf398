// SPDX-License-Identifier: GPL-3.0-or-later
// Hot-key helpers on the fake hot-key service: one grab per word, refusals, the newest helper's presses.
#include "engine/input/Hotkey.h"
#include "platform/fake/FakePlatform.h"

#include <QTest>

using namespace qv;
using platform::ModifierFlag::Command;
using platform::ModifierFlag::Control;
using platform::ModifierFlag::Option;
using platform::ModifierFlag::Shift;

// THotkeyHelper turns a shortcut word into a key code and modifiers to grab, and hands the same
// word to its callback on a press. Each test declares the fake service before the helpers, so a
// helper is destroyed while the service it releases its grabs from still exists.
class TestHotkey : public QObject
{
    Q_OBJECT

private slots:
    void registersEachWordOnceWithItsModifiers()
    {
        platform::FakeHotKeys keys;
        QList<TExShortcut> pressed;
        THotkeyHelper helper(keys, [&](TExShortcut w) { pressed.append(w); });
        // The key code sits in the low byte and the modifiers above it: 0x0400 is Control and
        // 0x0800 is Option, so 0x0C00 asks for both.
        const TExShortcut ctrlAltF5 = 0x0C00 | 96;
        QVERIFY(helper.HotKeyRegister(ctrlAltF5));
        QVERIFY(helper.HotKeyRegister(ctrlAltF5));
        // The word 0 is accepted but grabs nothing, and the repeated word adds no second grab, so
        // three successful calls leave one id.
        QVERIFY(helper.HotKeyRegister(0));
        QCOMPARE(keys.grabbedIds(), std::vector<uint32_t>{ctrlAltF5});
        QVERIFY(keys.isGrabbed(96, Control | Option));
        QVERIFY(helper.HotKeyRegister(0x1200 | 1));
        QVERIFY(keys.isGrabbed(1, Shift | Command));

        QVERIFY(keys.press(96, Control | Option));
        QCOMPARE(pressed, QList<TExShortcut>{ctrlAltF5});

        helper.HotKeyUnRegister(0x0400 | 7); // never registered: nothing happens
        QCOMPARE(keys.grabbedIds().size(), size_t(2));
        helper.HotKeyUnRegister(ctrlAltF5);
        QVERIFY(!helper.IsRegistered(ctrlAltF5));
        QVERIFY(!keys.press(96, Control | Option));
        QCOMPARE(pressed.size(), 1);
    }

    void refusedRegistrationStoresNothing()
    {
        platform::FakeHotKeys keys;
        keys.setTakenByOther(96, Control | Option, true);
        THotkeyHelper helper(keys, {});
        QVERIFY(!helper.HotKeyRegister(0x0C00 | 96));
        QVERIFY(!helper.IsRegistered(0x0C00 | 96));
        // With the combination free again, the same helper can take it: the refusal left no state
        // behind that blocks a retry.
        keys.setTakenByOther(96, Control | Option, false);
        QVERIFY(helper.HotKeyRegister(0x0C00 | 96));
    }

    void newestHelperReceivesEveryPress()
    {
        platform::FakeHotKeys keys;
        QStringList calls;
        THotkeyHelper main(keys, [&](TExShortcut w) { calls.append(u"main %1"_qs.arg(w)); });
        QVERIFY(main.HotKeyRegister(0x0400 | 96));
        {
            THotkeyHelper editor(keys, [&](TExShortcut w) { calls.append(u"editor %1"_qs.arg(w)); });
            QVERIFY(editor.HotKeyRegister(0x0400 | 97));
            // The main helper grabbed this word, yet the editor is newer and gets it, as 0x0400 |
            // 96 = 1120.
            keys.press(96, Control);
            keys.press(97, Control);
        }
        // The editor's words went with it; the main window gets its presses back.
        QVERIFY(!keys.isGrabbed(97, Control));
        keys.press(96, Control);
        QCOMPARE(calls, (QStringList{u"editor 1120"_qs, u"editor 1121"_qs, u"main 1120"_qs}));
    }
};

QTEST_GUILESS_MAIN(TestHotkey)
#include "TestHotkey.moc"
