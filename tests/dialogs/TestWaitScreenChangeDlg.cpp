// SPDX-License-Identifier: GPL-3.0-or-later
// The wait-for-screen-change editor: a new action's defaults, the mouse action word both ways, the position
// variables and the area it stores.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/RegionSelect.h"
#include "dialogs/WaitScreenChangeDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "tests/support/EditorHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {
constexpr int kKind = 41;
} // namespace

class TestWaitScreenChangeDlg : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and data row, so new editors start from the built-in defaults
    // and not from values confirmed earlier.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
    }

    void newActionDefaults()
    {
        EditorHarness harness;
        // The flags and numbers start with the opposite of what is expected or with -1, so a step
        // that did not run cannot pass for correct defaults.
        bool defineShown = true, showShown = true, mouseTicked = false, saveTicked = true;
        QString act, x, y, timeoutTarget, foundTarget;
        int where = -1, seconds = -1;
        // The values are copied out because the checks follow after the dialog call has returned.
        // The step then confirms without a change, so the saved action shows how the defaults are
        // stored.
        harness.script([&](TMacroDlg& editor) {
            where = editor.findChild<QComboBox*>(u"WhereCombo"_qs)->currentIndex();
            defineShown = editor.findChild<QPushButton*>(u"RegionBtn"_qs)->isVisible();
            showShown = editor.findChild<QToolButton*>(u"ShowRectBtn"_qs)->isVisible();
            mouseTicked = editor.findChild<QCheckBox*>(u"MousePosCheck"_qs)->isChecked();
            act = editor.findChild<QComboBox*>(u"ActCombo"_qs)->currentText();
            // The mouse action is chosen in ActCombo, and a widget named MousePosCombo must not
            // exist beside it.
            QVERIFY(!editor.findChild<QComboBox*>(u"MousePosCombo"_qs));
            saveTicked = editor.findChild<QCheckBox*>(u"SaveVarCheck"_qs)->isChecked();
            x = editor.findChild<QComboBox*>(u"XVarCombo"_qs)->currentText();
            y = editor.findChild<QComboBox*>(u"YVarCombo"_qs)->currentText();
            seconds = editor.findChild<QSpinBox*>(u"TimeoutEdit"_qs)->value();
            timeoutTarget = editor.findChild<JumpTargetCombo*>(u"JumpCombo"_qs)->currentText();
            foundTarget = editor.findChild<JumpTargetCombo*>(u"LabelCombo"_qs)->currentText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(kKind, multi, false);
        QVERIFY(action);
        QCOMPARE(where, 0);
        // With the first entry of WhereCombo there is no area to define or show, so both buttons
        // stay out of sight.
        QVERIFY(!defineShown && !showShown);
        QVERIFY(mouseTicked);
        QCOMPARE(act, u"Positioning"_qs);
        QVERIFY(!saveTicked);
        QVERIFY(x.isEmpty() && y.isEmpty());
        QCOMPARE(seconds, 120);
        QCOMPARE(timeoutTarget, u"End"_qs);
        QCOMPARE(foundTarget, u"Next"_qs);
        // The first entry of WhereCombo is saved as 1 in the extra field, not as its index 0. A
        // count of 1 is a ticked mouse box with Positioning, and the delay packs 120 seconds as 4
        // * 65536 + 120 = 262264.
        QCOMPARE(EditorHarness::mismatches(*action, {{u"kind"_qs, kKind}, {u"count"_qs, 1}, {u"extra"_qs, 1},
                                                     {u"delay"_qs, MakeLong(120, 4)}, {u"timeoutLabel"_qs, u"$END"_qs},
                                                     {u"targetLabel"_qs, u"$NEXT"_qs}}),
                 QString());
        // Empty variable fields must not leave empty sub-actions behind.
        QVERIFY(action->TrueSubActions().Count() == 0);
    }

    // The low word of the count is 1 and the high word holds the mouse action: 65537 is 1 * 65536
    // + 1, Right-Click is 257 * 65536 + 1, Middle-Click is 513 * 65536 + 1 and Double-Click is 2 *
    // 65536 + 1.
    void mouseActionSaved_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("count");
        QTest::newRow("Positioning") << true << 0 << 1;
        QTest::newRow("Left-Click") << true << 1 << 65537;
        QTest::newRow("Right-Click") << true << 2 << 16842753;
        QTest::newRow("Middle-Click") << true << 3 << 33619969;
        QTest::newRow("Double-Click") << true << 4 << 131073;
        // An entry is selected as well, yet the unticked box wins and the count is saved as 0.
        QTest::newRow("unticked") << false << 2 << 0;
    }

    void mouseActionSaved()
    {
        QFETCH(bool, ticked);
        QFETCH(int, item);
        QFETCH(int, count);
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action =
            harness.runNew(kKind, {{u"MousePosCheck"_qs, ticked}, {u"ActCombo"_qs, item}});
        QVERIFY(action);
        QCOMPARE(action->fCount, count);
    }

    // Reading accepts more values than saving produces. A count of 0 or less leaves the box
    // unticked. Otherwise the high word decides: 0 is a plain move, its ranges up to 256, 512 and
    // 768 pick the button, and its low byte counts the clicks.
    void mouseActionRead_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("item");
        QTest::newRow("none") << 0 << false << 0;
        QTest::newRow("negative") << -5 << false << 0;
        QTest::newRow("move only") << MakeLong(1, 0) << true << 0;
        QTest::newRow("one click below 256") << MakeLong(1, 1) << true << 1;
        QTest::newRow("below 512") << MakeLong(1, 257) << true << 2;
        QTest::newRow("below 768") << MakeLong(1, 513) << true << 3;
        // 769 is 3 * 256 + 1, past the last known button range, and falls back to Left-Click.
        QTest::newRow("above: left") << MakeLong(1, 769) << true << 1;
        QTest::newRow("two clicks") << MakeLong(1, 2) << true << 4;
        // 259 is 256 + 3. Its range alone would mean Right-Click, but two or more clicks show as
        // Double-Click whatever the button.
        QTest::newRow("three clicks") << MakeLong(1, 259) << true << 4;
    }

    void mouseActionRead()
    {
        QFETCH(int, count);
        QFETCH(bool, ticked);
        QFETCH(int, item);
        TMacroAction action;
        action.SetActionType(kKind);
        action.fCount = count;
        EditorHarness harness;
        // Starts as the opposite of the expected state, so the comparison fails if the step did
        // not read the box.
        bool shownTicked = !ticked;
        int shownItem = -1;
        harness.script([&](TMacroDlg& editor) {
            shownTicked = editor.findChild<QCheckBox*>(u"MousePosCheck"_qs)->isChecked();
            shownItem = editor.findChild<QComboBox*>(u"ActCombo"_qs)->currentIndex();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shownTicked, ticked);
        // With the box unticked the selected entry has no meaning, so it is left unchecked.
        if (ticked)
            QCOMPARE(shownItem, item);
    }

    // The name is entered with key events, and the box is read before OK. It must be ticked by the
    // typing itself, not as part of saving.
    void typedNameTicksTheBox()
    {
        EditorHarness harness;
        bool ticked = false;
        harness.script([&](TMacroDlg& editor) {
            auto* x = editor.findChild<QComboBox*>(u"XVarCombo"_qs);
            x->setFocus();
            QTest::keyClicks(x, u"chgX"_qs);
            ticked = editor.findChild<QCheckBox*>(u"SaveVarCheck"_qs)->isChecked();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(kKind, multi, false);
        QVERIFY(action);
        QVERIFY(ticked);
        // With false the call just looks the variable up and gives null if there is none; with
        // true, as in the next test, it supplies one to fill.
        const TMacroAction* sub = action->SetVarSubActionForSource(vsLastFoundX, false);
        QVERIFY(sub);
        QCOMPARE(sub->Text(), u"chgX"_qs);
    }

    /// Unticking the box removes both stored position variables on OK.
    void untickedBoxRemovesTheVariables()
    {
        TMacroAction action;
        action.SetActionType(kKind);
        action.SetVarSubActionForSource(vsLastFoundX, true)->SetText(u"px"_qs);
        action.SetVarSubActionForSource(vsLastFoundY, true)->SetText(u"py"_qs);
        EditorHarness harness;
        bool shownTicked = false;
        harness.script([&](TMacroDlg& editor) {
            auto* check = editor.findChild<QCheckBox*>(u"SaveVarCheck"_qs);
            // The stored variables must tick the box on opening. Otherwise unticking it below
            // would change nothing and the test would not exercise the removal.
            shownTicked = check->isChecked();
            check->setChecked(false);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QVERIFY(shownTicked);
        // Looked up with false, so the check does not create the variable whose absence it tests.
        QVERIFY(!action.SetVarSubActionForSource(vsLastFoundX, false));
        QVERIFY(!action.SetVarSubActionForSource(vsLastFoundY, false));
    }

    void drawnDesktopAreaIsStored()
    {
        EditorHarness harness;
        bool showShown = false;
        harness.script([&](TMacroDlg& editor) {
            // The cast is unchecked and relies on kKind opening this dialog class. It is needed to
            // reach Region(), which the base class reference is not used for elsewhere.
            auto& dlg = static_cast<TWaitScreenChangeDlg&>(editor);
            editor.findChild<QComboBox*>(u"WhereCombo"_qs)->setCurrentIndex(int(TWhereItem::AreaOfDesktop));
            // Applies a selection directly, without drawing on the screen. QRect includes both
            // corner points, so x from 100 to 399 is 300 wide and y from 120 to 319 is 200 high.
            dlg.Region().ApplySelection(QRect(QPoint(100, 120), QPoint(399, 319)));
            // Once an area is chosen the button that shows it must be visible, unlike in a new
            // action.
            showShown = editor.findChild<QToolButton*>(u"ShowRectBtn"_qs)->isVisible();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(kKind, multi, false);
        QVERIFY(action);
        QVERIFY(showShown);
        // The area is stored as left, top, width and height, not as two corners. The extra field
        // is 3 for a desktop area, against 1 for the default choice.
        QCOMPARE(EditorHarness::mismatches(*action, {{u"extra"_qs, 3}, {u"params"_qs, ints({100, 120, 300, 200, 0, 0})}}),
                 QString());
    }
};

QTEST_MAIN(TestWaitScreenChangeDlg)
#include "TestWaitScreenChangeDlg.moc"
