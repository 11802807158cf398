// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel colour editor: the colour field, following the pointer over other programs' windows and the
// capture hot key, on a fake pointer, screen and hook.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/PixelDlg.h"
#include "model/ExShortcuts.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "tests/support/EditorHarness.h"

#include <QFrame>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Runs the editor for action type 9 against a simulated desktop and checks the pixel position and
// colour it saves. init() replaces the pointer, screen, hook and overlay callbacks of the editor
// context with lambdas that work on this class's members, so it must run before an editor opens. A
// test then moves m_pointer or sends events through m_hook while the script has the editor open,
// and reads the outcome from the widgets, the saved action and m_log. Tests that do not want
// pointer following stop the editor's timer first.
constexpr intptr_t kKeyK = 40;
constexpr intptr_t kHookShift = 2;
// These are the modifier bits the hook reports, and they are separate from the ExShortcut flags in
// the hot key. The editor has to translate between the two before it can compare them.
constexpr intptr_t kHookControl = 4;

} // namespace

class TestPixelDlg : public QObject
{
    Q_OBJECT

private:
    // The start position has x below 100, so it counts as the editor's own window and nothing is
    // followed until a test moves the pointer.
    QPoint m_pointer{-5, -5};
    // Pointer moves, pixel reads and overlay calls share one list, so a test can check their order
    // as well as their number.
    QStringList m_log;
    // Holds the editor's callback only while its hook is installed; it is empty before and after.
    THookCallback m_hook;
    int m_overlays = 0;
    std::int32_t m_overlayX = 0;

    // Sends the modifier state first, because the key event carries only the key and the editor
    // must already know what is held. The fifth argument is 1 for the press and 0 for the release.
    void pressWith(intptr_t modifiers, intptr_t key)
    {
        QVERIFY(m_hook);
        m_hook(THookActionType::ModifierChange, modifiers, 0, 0, 0, false);
        m_hook(THookActionType::Key, key, 0, 0, 1, false);
        m_hook(THookActionType::Key, key, 0, 0, 0, false);
    }

private slots:
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        m_pointer = QPoint(-5, -5);
        m_log.clear();
        m_hook = nullptr;
        m_overlays = 0;
        TEditorContext& context = EditorContext();
        context.InstallInputHook = [this](THookCallback cb) {
            m_hook = std::move(cb);
            // True tells the editor that the hook was installed.
            return true;
        };
        context.RemoveInputHook = [this] { m_hook = nullptr; };
        context.GetMousePos = [this] { return m_pointer; };
        // The editor's own windows cover x < 100.
        context.IsOwnWindowAtPoint = [](const QPoint& p) { return p.x() < 100; };
        context.SimulateMouseMove = [this](int x, int y) {
            m_log << QStringLiteral("move %1,%2").arg(x).arg(y);
            // The fake pointer really moves, so the editor reads the new place back from
            // GetMousePos, just as it would after a real move.
            m_pointer = QPoint(x, y);
        };
        context.ScreenPixelColor = [this](int x, int y) {
            m_log << QStringLiteral("read %1,%2").arg(x).arg(y);
            // The colour encodes the place it was read from: full alpha, then x shifted left by 8,
            // then y. Reading at 500, 0x30 gives 0xFF01F430, since 500 is 0x1F4. Keep y below 256
            // in tests, or it runs into the bits of x.
            return std::uint32_t(0xFF000000u | std::uint32_t(x) << 8 | std::uint32_t(y));
        };
        context.OnShowActionOverlay = [this](const TMacroAction& action) {
            m_log << u"overlay"_qs;
            ++m_overlays;
            m_overlayX = action.Param1();
        };
        context.CaptureHotkey = TExShortcut(ExShortcut::Control | kKeyK);
    }

    void colourField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint32>("stored");
        QTest::addColumn<QColor>("swatch");
        // Six hexadecimal digits are stored with alpha FF in front, in either letter case. Text
        // that does not parse is stored as plain 0, without the alpha, and shows a black swatch.
        QTest::newRow("orange") << "FF8000" << quint32(0xFFFF8000u) << QColor(255, 128, 0);
        QTest::newRow("lower case") << "00ff7f" << quint32(0xFF00FF7Fu) << QColor(0, 255, 127);
        QTest::newRow("not hexadecimal") << "zz" << quint32(0) << QColor(0, 0, 0);
    }

    void colourField()
    {
        QFETCH(QString, typed);
        QFETCH(quint32, stored);
        QFETCH(QColor, swatch);
        EditorHarness harness;
        QColor shown;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TPixelDlg&>(editor);
            dlg.RecTimer().stop(); // the pointer stays out of this
            EditorHarness::apply(editor, {u"ColorEdit"_qs, typed});
            // The swatch is read before OK is pressed, while the dialog and its button still
            // exist.
            shown = dlg.ColorBtn()->palette().color(QPalette::Window);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(9, multi, false);
        QVERIFY(action);
        QCOMPARE(quint32(action->Param3()), stored);
        QCOMPARE(shown, swatch);
    }

    void loadedColourGetsItsAlpha()
    {
        TMacroAction action;
        action.SetActionType(9);
        action.SetParam1(300);
        action.SetParam2(200);
        // The stored colour has a zero alpha byte. The field shows only the six colour digits, and
        // saving fills in the alpha, so the word becomes 0xFFFF0000 while position and Param4 stay
        // as loaded.
        action.SetParam3(0x00FF0000);
        action.SetParam4(12);
        EditorHarness harness;
        QString shown;
        harness.script([&](TMacroDlg& editor) {
            // Without this the timer could replace the loaded position and colour with those under
            // the pointer.
            static_cast<TPixelDlg&>(editor).RecTimer().stop();
            shown = editor.findChild<QLineEdit*>(u"ColorEdit"_qs)->text();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shown, u"FF0000"_qs);
        QCOMPARE(harness.mismatches(action, {{u"kind"_qs, 9}, {u"params"_qs, ints({300, 200, int(0xFFFF0000u), 12, 0, 0})}}),
                 QString());
    }

    /// Over another program's window the editor takes position and colour after a tick; over its own,
    /// nothing.
    void followsThePointer()
    {
        EditorHarness harness;
        QList<int> xs;
        QString colour;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TPixelDlg&>(editor);
            auto* x = dlg.findChild<QSpinBox*>(u"xEdit"_qs);
            QVERIFY(dlg.Recording());
            m_pointer = QPoint(500, 0x30);
            // The waiting macros keep the event loop running, which the editor's timer needs in
            // order to tick. Position and colour are awaited separately because the pixel is read
            // after a delay.
            QTRY_COMPARE_WITH_TIMEOUT(x->value(), 500, 3000);
            QTRY_COMPARE(dlg.findChild<QLineEdit*>(u"ColorEdit"_qs)->text(), u"01F430"_qs);
            colour = dlg.findChild<QLineEdit*>(u"ColorEdit"_qs)->text();
            m_pointer = QPoint(50, 60); // over the editor
            // Two timer intervals make sure a tick falls inside the wait, and the read delay
            // leaves time for a read started by that tick to show up in the log.
            QTest::qWait(2 * TPixelDlg::RecIntervalMs + TPixelDlg::ReadDelayMs);
            xs << x->value();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(9, multi, false);
        QVERIFY(action);
        // The list stays empty if the script stopped early, so this also proves that it reached
        // the end.
        QCOMPARE(xs, QList<int>{500});
        QCOMPARE(action->Param1(), 500);
        QCOMPARE(action->Param2(), 0x30);
        QCOMPARE(quint32(action->Param3()), 0xFF01F430u);
        QVERIFY(!m_log.contains(u"read 50,60"_qs));
        QVERIFY(!m_hook); // closing removed the hook
        // Following the pointer shows no marker; only a capture does.
        QCOMPARE(m_overlays, 0);
    }

    /// The hot key, or a click on another program's window (which the hook swallows while the editor follows
    /// the pointer), takes the pixel under the pointer and freezes the editor; clicks pass again afterwards.
    void captureHotkeyFreezes_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("hot key") << false;
        QTest::newRow("click") << true;
    }
    void captureHotkeyFreezes()
    {
        QFETCH(bool, byClick);
        QList<bool> blocks;
        // Must be set before the editor opens, because the editor turns blocking on as soon as it
        // starts to follow the pointer.
        EditorContext().SetHookBlockMouseKeys = [&blocks](bool on) { blocks << on; };
        EditorHarness harness;
        int xAfter = 0;
        bool following = true;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TPixelDlg&>(editor);
            dlg.RecTimer().stop(); // only the hot key takes the pixel here
            m_pointer = QPoint(400, 0x20);
            QCOMPARE(blocks, QList<bool>{true});
            if (byClick)
                m_hook(THookActionType::MouseButton, 0, 400, 0x20, 1, false);
            else
                pressWith(kHookControl, kKeyK);
            // Blocking must end within the hook call itself; no events are processed between the
            // input and this check. The overlay comes later, so the next line has to wait for it.
            QCOMPARE(blocks, (QList<bool>{true, false}));
            QTRY_COMPARE(m_overlays, 1);
            following = dlg.RecordPosition();
            // Restarted by hand so that ticks do arrive over another program's window at x 700.
            // The position must stay at 400 because the editor is frozen, not because its timer is
            // idle.
            dlg.RecTimer().start();
            m_pointer = QPoint(700, 0x10);
            QTest::qWait(2 * TPixelDlg::RecIntervalMs + TPixelDlg::ReadDelayMs);
            xAfter = dlg.findChild<QSpinBox*>(u"xEdit"_qs)->value();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(9, multi, false);
        QVERIFY(action);
        // Out of the way, read, back, then the marker.
        QCOMPARE(m_log, (QStringList{u"move 32767,32767"_qs, u"read 400,32"_qs, u"move 400,32"_qs, u"overlay"_qs}));
        QCOMPARE(m_overlayX, 400);
        QVERIFY(!following);
        QCOMPARE(xAfter, 400);
        // 400 is 0x190 and the y of 0x20 fills the low byte, so the colour belongs to the captured
        // place and not to the one the pointer was moved to.
        QCOMPARE(quint32(action->Param3()), 0xFF019020u);
    }

    void captureNeedsTheExactHotkey_data()
    {
        QTest::addColumn<intptr_t>("modifiers");
        QTest::addColumn<int>("hotkey");
        // The match is exact: Control with Shift reports 4 | 2 = 6 and must not count as Control
        // alone.
        QTest::newRow("extra modifier") << (kHookControl | kHookShift) << int(ExShortcut::Control | kKeyK);
        QTest::newRow("modifier missing") << intptr_t(0) << int(ExShortcut::Control | kKeyK);
        // No capture hot key: the key whose word is 0 ("A" without modifiers) captures nothing.
        QTest::newRow("no hot key") << intptr_t(0) << 0;
    }

    void captureNeedsTheExactHotkey()
    {
        QFETCH(intptr_t, modifiers);
        QFETCH(int, hotkey);
        EditorContext().CaptureHotkey = TExShortcut(hotkey);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            // With the timer running, following the pointer at x 400 would write reads to the log,
            // and the empty log could no longer prove that the keys captured nothing.
            static_cast<TPixelDlg&>(editor).RecTimer().stop();
            m_pointer = QPoint(400, 32);
            // A hot key of 0 is paired with key 0 and no modifiers, so a plain comparison of the
            // two words would match. The editor has to treat 0 as no hot key at all.
            pressWith(modifiers, hotkey == 0 ? 0 : kKeyK);
            // Covers the delays before the read and before the pointer returns, plus 100 ms of
            // margin, so a capture started by mistake would be in the log by now.
            QTest::qWait(TPixelDlg::ReadDelayMs + TPixelDlg::BackDelayMs + 100);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(9, multi, false));
        QVERIFY(m_log.isEmpty());
    }

    void captureOverOwnWindowDoesNothing()
    {
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            static_cast<TPixelDlg&>(editor).RecTimer().stop();
            // The hot key is the right one here, so only the own-window check at x below 100 can
            // stop the capture. The empty log shows that the pointer was not moved away either.
            m_pointer = QPoint(20, 20);
            pressWith(kHookControl, kKeyK);
            QTest::qWait(TPixelDlg::ReadDelayMs + TPixelDlg::BackDelayMs + 100);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(9, multi, false));
        QVERIFY(m_log.isEmpty());
    }
};

QTEST_MAIN(TestPixelDlg)
#include "TestPixelDlg.moc"
