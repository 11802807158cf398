// SPDX-License-Identifier: GPL-3.0-or-later
// The editors that capture keys through the input hook: the key editor, the hot-key press editor and the wait
// for a hot key, on a fake hook and a fake clock.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/HotkeyDlg.h"
#include "dialogs/KeyDlg.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/WaitEventDlgs.h"
#include "model/ExShortcuts.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/ui/ExHotkeyEdit.h"
#include "tests/support/EditorHarness.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Key codes in the hook's own numbering, not Qt key values. The editors store them unchanged, so
// F5 reaches Param1 as 96 and K forms the low part of a shortcut.
constexpr intptr_t kKeyK = 40;
constexpr intptr_t kKeyF5 = 96;
constexpr intptr_t kKeyEnter = 36;
/// Hook modifier masks.
constexpr intptr_t kHookShift = 2;
constexpr intptr_t kHookCommand = 16;
// Masks combine by addition, so Command with Shift is 16 + 2 = 18.
constexpr intptr_t kHookControl = 4;
// The code of the Control key itself, as opposed to its modifier mask 4. Pressing Control produces
// both events.
constexpr intptr_t kKeyControl = 59;

/// The program's input hook as the editors see it: who listens, and whether keys are blocked.
struct FakeHook {
    // Empty while no editor listens; key() and modifiers() then deliver nothing.
    THookCallback callback;
    bool blocking = false;
    int installs = 0;

    // The lambdas keep a pointer to this object, so it must stay at the same address for as long
    // as the editor context holds them.
    void bind()
    {
        TEditorContext& context = EditorContext();
        // The fake install always succeeds and replaces the previous listener.
        context.InstallInputHook = [this](THookCallback cb) {
            callback = std::move(cb);
            ++installs;
            return true;
        };
        // Removal leaves the blocking flag as it is. A test that then finds it false knows that
        // the editor switched blocking off itself.
        context.RemoveInputHook = [this] { callback = nullptr; };
        context.SetHookBlockKeys = [this](bool value) { blocking = value; };
    }
    // The press state travels as the fifth argument, 1 for down and 0 for up.
    void key(intptr_t code, bool down) const
    {
        if (callback)
            callback(THookActionType::Key, code, 0, 0, down ? 1 : 0, false);
    }
    // The mask is the whole modifier state after the change, not the difference; 0 means that all
    // modifiers are released.
    void modifiers(intptr_t mask) const
    {
        if (callback)
            callback(THookActionType::ModifierChange, mask, 0, 0, 0, false);
    }
};

// Picks an entry by its shown text. A name that is not listed gives index -1, which clears the
// selection, so the spelling must match the list exactly.
void selectKey(TMacroDlg& editor, const QString& name)
{
    auto* combo = editor.findChild<QComboBox*>(u"KeyCombo"_qs);
    combo->setCurrentIndex(combo->findText(name));
}

} // namespace

class TestKeyEditors : public QObject
{
    Q_OBJECT

private:
    FakeHook m_hook;
    // Fake milliseconds. They stand still unless a test adds to them; QTest::qWait passes real
    // time only.
    std::int64_t m_now = 100000;

private slots:
    // Qt Test runs this before each test function and each data row, so no listener, clock value
    // or variable name carries over.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        // Assigning a new value clears the state but keeps the member's address, which the lambdas
        // from bind() rely on.
        m_hook = FakeHook();
        m_hook.bind();
        m_now = 100000;
        // Reads the member on every call, so a later addition to m_now is seen by an editor that
        // is already open.
        EditorContext().TickCount = [this] { return m_now; };
    }

    // The act column is the index in ActCombo. Press and release is saved as kind 5; down and up
    // are both kind 4 and differ in Param3, 1 for down and 0 for up.
    void keyEditorSaves_data()
    {
        QTest::addColumn<int>("act");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("down");
        QTest::addColumn<int>("savedCount");
        QTest::newRow("press and release") << 0 << 3 << "F5" << 5 << 96 << 0 << 3;
        // The key A has code 0, so 0 is a real key and cannot serve as the mark for no choice.
        QTest::newRow("down") << 1 << 2 << "A" << 4 << 0 << 1 << 2;
        // The count typed is 5 but the saved one is 1, because the count field does not apply to a
        // release.
        QTest::newRow("up saves one press") << 2 << 5 << "Esc" << 4 << 53 << 0 << 1;
        QTest::newRow("modifier key") << 0 << 1 << "Shift" << 5 << 56 << 0 << 1;
    }

    // Makes a new action through the dialog, then opens that same action for editing, so both
    // saving and loading are checked for each row.
    void keyEditorSaves()
    {
        QFETCH(int, act);
        QFETCH(int, count);
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(int, keyCode);
        QFETCH(int, down);
        QFETCH(int, savedCount);
        EditorHarness harness;
        bool countEnabled = true;
        // The script is handed over before the dialog call, because that call returns only after
        // the dialog has closed.
        harness.script([&](TMacroDlg& editor) {
            // The count is set before the act, while the field is still enabled. In the release
            // row this leaves 5 in a field that then becomes disabled.
            EditorHarness::apply(editor, {u"CountEdit"_qs, count});
            EditorHarness::apply(editor, {u"ActCombo"_qs, act});
            selectKey(editor, key);
            countEnabled = editor.findChild<QSpinBox*>(u"CountEdit"_qs)->isEnabled();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        // The dialog is asked for kind 5 in every row; the chosen act is what turns the result
        // into kind 4.
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(5, multi, false);
        QVERIFY(action);
        QCOMPARE(countEnabled, act != 2);
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, kind}, {u"count"_qs, savedCount}}), QString());
        QCOMPARE(action->Param1(), keyCode);
        QCOMPARE(action->Param3(), down);

        QString shownAct, shownKey;
        harness.script([&](TMacroDlg& editor) {
            shownAct = editor.findChild<QComboBox*>(u"ActCombo"_qs)->currentText();
            shownKey = editor.findChild<QComboBox*>(u"KeyCombo"_qs)->currentText();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        // Cancel makes the edit call return false. For the release row, kind 4 with Param3 0 must
        // come back as "Up".
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shownAct, (QStringList{u"Press & release"_qs, u"Down"_qs, u"Up"_qs}.at(act)));
        QCOMPARE(shownKey, key);
    }

    void keyListHasEveryNameOnce()
    {
        TKeyDlg dlg;
        QComboBox* keys = dlg.KeyCombo();
        QCOMPARE(keys->itemText(0), u"Select key…"_qs);
        // The prompt entry carries -1, which no key uses, since 0 belongs to A.
        QCOMPARE(keys->itemData(0).toInt(), -1);
        QStringList names;
        for (int i = 1; i < keys->count(); ++i)
            names << keys->itemText(i);
        // removeDuplicates returns how many entries it dropped, so 0 proves that the names are
        // unique. Lookups by name depend on that.
        QCOMPARE(names.removeDuplicates(), 0);
        QCOMPARE(names.first(), u"Bksp"_qs);
        QCOMPARE(keys->itemData(keys->findText(u"F5"_qs)).toInt(), 96);
        QCOMPARE(dlg.KeyEntryOf(200), 0); // a code the table does not list
    }

    /// OK follows the key choice at once: at show, and on every change.
    void keyEditorOkFollowsTheChoice()
    {
        TMacroAction action;
        action.SetActionType(5);
        action.SetParam1(200); // no such key: "Select key…"
        EditorHarness harness;
        // In order: OK at show, dialog still open after Return, OK with F5 chosen, OK back on the
        // prompt.
        QList<bool> enabled;
        harness.script([&](TMacroDlg& editor) {
            enabled << editor.OKBtn()->isEnabled();
            // focusWidget may be null, in which case the key goes to the dialog itself. With OK
            // disabled, Return must not accept.
            QTest::keyClick(editor.focusWidget() ? editor.focusWidget() : &editor, Qt::Key_Return);
            enabled << editor.isVisible();
            selectKey(editor, u"F5"_qs);
            enabled << editor.OKBtn()->isEnabled();
            selectKey(editor, u"Select key…"_qs);
            enabled << editor.OKBtn()->isEnabled();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(enabled, (QList<bool>{false, true, true, false}));
    }

    // Capture follows the focus of the key list: gaining it installs the hook and blocks keys,
    // losing it undoes both.
    void keyEditorCapturesWhileTheListHasTheFocus()
    {
        EditorHarness harness;
        QStringList seen;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TKeyDlg&>(editor);
            // Focus arrives through the event loop, so it is polled. A failure here leaves only
            // the lambda, not the test function.
            QTRY_VERIFY(dlg.KeyCombo()->hasFocus());
            seen << (m_hook.blocking && dlg.Recording() ? u"blocking"_qs : u"open"_qs);
            // The press selects the entry and the release must leave it selected.
            m_hook.key(kKeyF5, true);
            m_hook.key(kKeyF5, false);
            seen << dlg.KeyCombo()->currentText();
            dlg.CountEdit()->setFocus();
            // "open" needs both conditions: blocking is off and no callback is left.
            seen << (m_hook.blocking || m_hook.callback ? u"blocking"_qs : u"open"_qs);
            dlg.KeyCombo()->setFocus();
            seen << (m_hook.blocking ? u"blocking"_qs : u"open"_qs);
            m_hook.modifiers(kHookShift); // modifier changes select nothing
            seen << dlg.KeyCombo()->currentText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(5, multi, false);
        QVERIFY(action);
        QCOMPARE(seen, (QStringList{u"blocking"_qs, u"F5"_qs, u"open"_qs, u"blocking"_qs, u"F5"_qs}));
        QCOMPARE(action->Param1(), int(kKeyF5));
        // The list had regained the focus before OK, so closing has to release the hook as well.
        QVERIFY(!m_hook.blocking);
        QVERIFY(!m_hook.callback);
    }

    void hotkeyCombination_data()
    {
        QTest::addColumn<QList<int>>("events"); // key code (pressed; negative: released) or 1000 + modifier mask
        QTest::addColumn<int>("shortcut");
        // Traced: key 55 down, mask 16, key 56 down, mask 16 + 2 = 18, then K. The modifier keys'
        // own codes must not end up as the key; only K does, with both flags.
        QTest::newRow("Command+Shift+K") << QList<int>{55, 1000 + 16, 56, 1000 + 18, int(kKeyK)}
                                         << int(ExShortcut::Command | ExShortcut::Shift | kKeyK);
        // With no ordinary key pressed, the low byte is 0xFF as a filler beside the Shift flag.
        QTest::newRow("Shift alone") << QList<int>{56, 1000 + 2} << int(ExShortcut::Shift | 0xFF);
        // The last event is mask 0, so everything is released and the captured combination must
        // still stand.
        QTest::newRow("release keeps it") << QList<int>{1000 + 16, int(kKeyK), -int(kKeyK), 1000}
                                          << int(ExShortcut::Command | kKeyK);
        // Enter arrives through the hook as a key to record, not as a request to accept.
        QTest::newRow("Enter in a combination") << QList<int>{1000 + 16, int(kKeyEnter)}
                                                << int(ExShortcut::Command | kKeyEnter);
    }

    void hotkeyCombination()
    {
        QFETCH(QList<int>, events);
        QFETCH(int, shortcut);
        EditorHarness harness;
        QString shown;
        bool stayedOpen = false;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<THotkeyDlg&>(editor);
            QTRY_VERIFY(dlg.KeyEdit()->hasFocus());
            QVERIFY(m_hook.blocking);
            for (const int e : events) {
                // Values from 1000 up are masks. Because the sign marks a release, the release of
                // key code 0 cannot be written in this form.
                if (e >= 1000)
                    m_hook.modifiers(e - 1000);
                else
                    m_hook.key(std::abs(e), e >= 0);
            }
            // The Enter and Escape of a combination never reach the dialog's rules.
            QTest::keyClick(dlg.KeyEdit(), Qt::Key_Return);
            QTest::keyClick(&dlg, Qt::Key_Return);
            QTest::keyClick(&dlg, Qt::Key_Escape);
            // Long enough in real time for a deferred close to have happened, had one of the keys
            // above asked for it.
            QTest::qWait(250);
            stayedOpen = dlg.isVisible();
            shown = dlg.KeyEdit()->text();
            // Moves the clock well past the quiet time, so the click on OK can close the dialog.
            m_now += 1000;
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(13, multi, false);
        QVERIFY(stayedOpen);
        QVERIFY(action);
        QCOMPARE(shown, ShortcutToText(TExShortcut(shortcut)));
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, 13}, {u"count"_qs, 1}}), QString());
        // The whole shortcut is stored in Param1, flags and key code together.
        QCOMPARE(action->Param1(), shortcut);
        QVERIFY(!m_hook.blocking);
    }

    /// A close within 400 ms of the last key is refused; the base's retry 100 ms later takes it once the
    /// keys are quiet.
    void hotkeyCloseWaitsForQuiet()
    {
        EditorHarness harness;
        QList<bool> open;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<THotkeyDlg&>(editor);
            QTRY_VERIFY(dlg.KeyEdit()->hasFocus());
            m_hook.modifiers(kHookCommand);
            m_hook.key(kKeyK, true);
            // 350 is still below the 400 needed, and the clock then stands there during the real
            // wait.
            m_now += 350;
            EditorHarness::click(editor, u"OKBtn"_qs); // retried while the keys are still too recent
            // Leaves room for more than one retry, each of which must be refused at the same fake
            // time.
            QTest::qWait(300);
            open << dlg.isVisible() << dlg.KeyEdit()->hasFocus();
            EditorHarness::click(editor, u"OKBtn"_qs);
            // The click was refused at 350; the retry then reads 450 and closes.
            m_now += 100; // quiet by the retry
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(13, multi, false);
        QCOMPARE(open, (QList<bool>{true, true}));
        QVERIFY(!harness.lastTimedOut());
        QVERIFY(action);
        QCOMPARE(action->Param1(), int(ExShortcut::Command | kKeyK));
    }

    void hotkeyEscapeCancelsOnlyWhileEmpty()
    {
        EditorHarness harness;
        bool openAfterEscape = false;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<THotkeyDlg&>(editor);
            QTRY_VERIFY(dlg.KeyEdit()->hasFocus());
            m_hook.key(kKeyK, true);
            // Takes the quiet time out of play, so that only the recorded key can keep the dialog
            // open.
            m_now += 1000;
            // Escape goes to the button, outside the field that captures keys, so the dialog's own
            // Escape handling is tested.
            dlg.OKBtn()->setFocus();
            QTest::keyClick(dlg.OKBtn(), Qt::Key_Escape);
            QTest::qWait(250);
            openAfterEscape = dlg.isVisible();
            // 0 is the empty hot key; from here on Escape cancels, and the call returns no action.
            dlg.KeyEdit()->SetHotkey(0);
            dlg.OKBtn()->setFocus();
            QTest::keyClick(dlg.OKBtn(), Qt::Key_Escape);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(13, multi, false));
        QVERIFY(openAfterEscape);
        QVERIFY(!harness.lastTimedOut());
    }

    // Unlike the hot-key press editor, this one takes no modifier alone: Control by itself leaves
    // the hot key at 0 and OK disabled.
    void waitForHotkeyCapture()
    {
        EditorHarness harness;
        QList<bool> okEnabled;
        QList<int> shortcuts;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TWaitKeyDlg&>(editor);
            okEnabled << dlg.OKBtn()->isEnabled(); // at once, not after a poll
            QTRY_VERIFY(dlg.KeyEdit()->hasFocus());
            QVERIFY(m_hook.blocking);
            // Control down and up alone, as the hook reports it: the key, then the mask.
            m_hook.key(kKeyControl, true);
            m_hook.modifiers(kHookControl);
            shortcuts << dlg.KeyEdit()->Hotkey();
            okEnabled << dlg.OKBtn()->isEnabled();
            m_hook.key(kKeyControl, false);
            m_hook.modifiers(0);
            shortcuts << dlg.KeyEdit()->Hotkey();
            okEnabled << dlg.OKBtn()->isEnabled();
            m_hook.modifiers(kHookCommand);
            m_hook.key(kKeyK, true);
            shortcuts << dlg.KeyEdit()->Hotkey();
            okEnabled << dlg.OKBtn()->isEnabled();
            m_hook.key(kKeyK, false);
            m_hook.modifiers(0);
            // Releasing both K and Command keeps the captured combination.
            shortcuts << dlg.KeyEdit()->Hotkey();
            // A copy is needed because losing the focus clears the member. It plays an event that
            // was already on its way.
            const THookCallback stale = m_hook.callback;
            dlg.findChild<QWidget*>(u"TimeoutEdit"_qs)->setFocus();
            QVERIFY(!m_hook.blocking);
            QVERIFY(!m_hook.callback);
            stale(THookActionType::Key, kKeyF5, 0, 0, 1, false); // a late event after the focus left
            shortcuts << dlg.KeyEdit()->Hotkey();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(14, multi, false);
        QVERIFY(action);
        const int commandK = int(ExShortcut::Command | kKeyK);
        QCOMPARE(okEnabled, (QList<bool>{false, false, false, true}));
        // The two zeros are Control down and up. The last three are the capture, the release and
        // the late F5, which must change nothing.
        QCOMPARE(shortcuts, (QList<int>{0, 0, commandK, commandK, commandK}));
        // The delay packs two numbers, 120 in the low half and 4 in the high half: 4 * 65536 + 120
        // = 262264.
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, 14}, {u"count"_qs, 1}, {u"delay"_qs, MakeLong(120, 4)},
                                              {u"targetLabel"_qs, u"$NEXT"_qs}, {u"timeoutLabel"_qs, u"$END"_qs}}),
                 QString());
        QCOMPARE(action->Param1(), commandK);

        int loaded = 0;
        bool okAtShow = false;
        harness.script([&](TMacroDlg& editor) {
            loaded = static_cast<TWaitKeyDlg&>(editor).KeyEdit()->Hotkey();
            okAtShow = editor.OKBtn()->isEnabled();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        // The 7 in the high half must be ignored on loading, or the shown hot key would differ
        // from the captured one.
        action->SetParam1(MakeLong(std::uint16_t(commandK), 7)); // read back from the low half
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(loaded, commandK);
        QVERIFY(okAtShow);
    }

    /// A stored hot key is what the reopened editor shows, though its field has the focus from the start;
    /// the field shows the prompt only while it holds none.
    void waitForHotkeyShowsStoredKey()
    {
        const TExShortcut ctrlAltH = ExShortcut::Control | ExShortcut::Option | 4; // key code 4: "H"
        TMacroAction action;
        action.SetActionType(14);
        action.SetParam1(ctrlAltH);
        EditorHarness harness;
        QString shown;
        QString shownEmpty;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TWaitKeyDlg&>(editor);
            // Waiting for the focus matters: capture has begun by then, and its start must not
            // wipe the stored key from the field.
            QTRY_VERIFY(dlg.KeyEdit()->hasFocus());
            shown = dlg.KeyEdit()->text();
            dlg.KeyEdit()->SetHotkey(0);
            shownEmpty = dlg.KeyEdit()->text();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shown, ShortcutToText(ctrlAltH));
        QCOMPARE(shownEmpty, HotkeyEditPromptText());
    }
};

QTEST_MAIN(TestKeyEditors)
#include "TestKeyEditors.moc"
