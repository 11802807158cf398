// SPDX-License-Identifier: GPL-3.0-or-later
// The sub-action list ("Programming") and the editors' button that opens it: the placeholder row, the add
// popup by owning kind, insertion order, deferred removal, copies that Cancel throws away, sub-action editors
// run as sub-actions, and the variable combos that follow the list after its OK.
#include "dialogs/DevActionsDlg.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/RowList.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "tests/dialogs/TestEditors.h"
#include "tests/support/EditorHarness.h"

#include <QBuffer>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

// Drives the sub-action list as a user would, first on its own and then through the DevBtn of an
// editor. Editors run modally inside the call that opens them, so a test queues its scripts on the
// EditorHarness before the click that needs them, and the harness plays them in the windows as
// they open. Results are compared as lists of kinds or as streamed bytes. The editor context, the
// variable store and the factory table are global, so init and cleanup reset them around the
// tests.
constexpr int kGoto = 11;
// One of the owner kinds for which the popup offers SetVarItem, which the result variable test
// relies on.
constexpr int kFindPicture = 17;

// Comparing the stream catches a change in anything SaveToStream writes, without naming the fields
// one by one.
QByteArray bytes(const TMacroAction& action)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    action.SaveToStream(buffer);
    return buffer.data();
}

std::unique_ptr<TMacroAction> actionOf(int kind, const QString& text = {})
{
    auto action = std::make_unique<TMacroAction>();
    action->SetActionType(kind);
    action->SetText(text);
    return action;
}

// Reduces a list to its kinds in order, so one comparison checks count, content and position
// together.
QList<int> kinds(const MacroActionList& list)
{
    QList<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out << list[i]->ActionType();
    return out;
}

// Searches only below the given row, so the same object name in other rows does not get in the
// way. Tests look the button up at each click instead of keeping a pointer across changes of the
// list.
QToolButton* button(const TDevActionsDlg& dialog, int row, const char* name)
{
    return dialog.ActionList()->Row(row)->findChild<QToolButton*>(QLatin1String(name));
}

/// Chooses the popup entry, which makes the sub-action in its editor.
void choose(const TDevActionsDlg& dialog, const char* entry)
{
    // Polls while events are processed, because the popup need not be up when the click returns. A
    // failed check here leaves only this helper; the calling test goes on to its own checks.
    QTRY_VERIFY(dialog.InsertPopup()->isVisible());
    // The editor opens and closes inside this trigger, so its script must already be queued, and
    // callers can read Actions() straight afterwards.
    dialog.InsertPopup()->findChild<QAction*>(QLatin1String(entry))->trigger();
}

/// Kind 24's stand-in editor: stores the last found X in the variable "found".
class TFoundXDlg : public TMacroDlg
{
public:
    void UpdateUI() override {}
    void SaveMacroAction() override
    {
        // The source and the name form the pair that resultAddedThroughListSurvivesOk looks up in
        // the finished action: vsLastFoundX leads to "found".
        MacroAction()->SetParam1(vsLastFoundX);
        MacroAction()->SetText(u"found"_qs);
    }
};

} // namespace

class TestDevActionsDlg : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well as before each plain test, so no row sees variables or
    // context hooks left by the one before.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
    }
    void cleanup()
    {
        // Cleanup also runs when a check ends a test early, so a factory set in the test body
        // cannot stay registered for the next one.
        SetEditorFactory(0, nullptr);
        SetEditorFactory(24, nullptr);
        SetEditorFactory(kFindPicture, nullptr);
    }

    /// The empty list shows "Add programming", which adds at the top; the last removal brings it back once
    /// the click has been handled.
    void placeholderRow()
    {
        EditorHarness harness;
        TDevActionsDlg dialog;
        dialog.SetActions(MacroActionList());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TRowList* list = dialog.ActionList();
        // The placeholder counts as a row: an empty list and a list with one action both report 1.
        // The EditBtn check further down is what tells the two apart.
        QCOMPARE(list->Count(), 1);
        auto* placeholder = qobject_cast<QAbstractButton*>(list->Row(0));
        QVERIFY(placeholder);
        QCOMPARE(placeholder->text(), u"Add programming"_qs);
        QVERIFY(placeholder->font().italic());

        harness.script(EditorHarness::fillAndClose({}));
        QTest::mouseClick(placeholder, Qt::LeftButton);
        QCOMPARE(dialog.AddIndex(), 0);
        choose(dialog, "GetVarItem");
        QCOMPARE(kinds(dialog.Actions()), QList<int>{25});
        QCOMPARE(list->Count(), 1);
        QVERIFY(button(dialog, 0, "EditBtn"));

        QTest::mouseClick(button(dialog, 0, "RemoveBtn"), Qt::LeftButton);
        // Removal is put off until the click is over, because the clicked button sits in the very
        // row that goes away. An immediate comparison could still find the action in the list.
        QTRY_VERIFY(dialog.Actions().isEmpty());
        QCOMPARE(list->Count(), 1);
        QCOMPARE(qobject_cast<QAbstractButton*>(list->Row(0))->text(), u"Add programming"_qs);
    }

    void setVariableOnSuccessByOwner_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("offered");
        for (const int kind : {8, 9, 14, 15, 17, 18, 19, 20})
            QTest::addRow("kind %d", kind) << kind << true;
        // Several of these border the offered kinds: 7 and 10 enclose 8 to 9, 13 and 16 enclose 14
        // to 15, and 16 and 21 enclose 17 to 20, so a range that is one too wide fails.
        for (const int kind : {0, 7, 10, 13, 16, 21, 24, 27, 31, 45})
            QTest::addRow("kind %d", kind) << kind << false;
    }

    void setVariableOnSuccessByOwner()
    {
        QFETCH(int, kind);
        QFETCH(bool, offered);
        TDevActionsDlg dialog;
        dialog.SetActionType(kind);
        // QAction::isVisible reports the entry's own flag, so the popup does not have to be open
        // for this check.
        QCOMPARE(dialog.InsertPopup()->findChild<QAction*>(u"SetVarItem"_qs)->isVisible(), offered);
        for (const char* entry : {"GetVarItem", "RndItem", "IncItem", "SetFromListItem"})
            QVERIFY(dialog.InsertPopup()->findChild<QAction*>(QLatin1String(entry))->isVisible());
    }

    void insertBelowClickedRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("order");
        // The seed is 22, 25, 24 and RndItem makes kind 21. A click on row 0 inserts at index 1,
        // which gives 22, 21, 25, 24.
        QTest::newRow("below first") << 0 << QList<int>{22, 21, 25, 24};
        QTest::newRow("below middle") << 1 << QList<int>{22, 25, 21, 24};
        QTest::newRow("below last") << 2 << QList<int>{22, 25, 24, 21};
    }

    void insertBelowClickedRow()
    {
        QFETCH(int, row);
        QFETCH(QList<int>, order);
        MacroActionList seed;
        for (const int kind : {22, 25, 24})
            seed.Add(actionOf(kind));
        EditorHarness harness;
        TDevActionsDlg dialog;
        dialog.SetActionType(kFindPicture);
        dialog.SetActions(seed);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        harness.script(EditorHarness::fillAndClose({}));
        QTest::mouseClick(button(dialog, row, "AddBtn"), Qt::LeftButton);
        QCOMPARE(dialog.AddIndex(), row + 1);
        choose(dialog, "RndItem");
        QCOMPARE(kinds(dialog.Actions()), order);
        QCOMPARE(dialog.ActionList()->Count(), 4);
        // every row's buttons act on their own row after the renumbering
        harness.script(EditorHarness::fillAndClose({}, false));
        // Row 3 exists only since the insertion. The script cancels this editor, so the order is
        // unchanged when the same row is removed next.
        QTest::mouseClick(button(dialog, 3, "EditBtn"), Qt::LeftButton);
        QCOMPARE(harness.lastTitle(), u"Edit selected action"_qs);
        QTest::mouseClick(button(dialog, 3, "RemoveBtn"), Qt::LeftButton);
        QTRY_COMPARE(dialog.Actions().Count(), 3);
        // For "below first", removing row 3 from 22, 21, 25, 24 must leave 22, 21, 25. A row still
        // carrying its old number would take out a different action.
        QCOMPARE(kinds(dialog.Actions()), order.mid(0, 3));
        QCOMPARE(seed.Count(), 3); // the dialog's own copies
    }

    /// New and edited sub-actions open in their editors as sub-actions: a randomize modifier hides its label
    /// row and applies to its owner ("$THIS").
    void subActionEditorsRunAsSubActions()
    {
        EditorHarness harness;
        TDevActionsDlg dialog;
        dialog.SetActionType(kFindPicture);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QList<bool> labelRowShown;
        // Visibility has to be read while the editor is open, since a child of a closed window
        // reports false in any case. Each run appends one entry, so the final comparison with two
        // entries also proves that both editors were opened.
        const auto look = [&labelRowShown](TMacroDlg& editor) {
            QVERIFY(editor.IsDevAction());
            labelRowShown << editor.findChild<QWidget*>(u"LabelCombo"_qs)->isVisible();
            EditorHarness::click(editor, u"OKBtn"_qs);
        };
        harness.script(look);
        QTest::mouseClick(dialog.ActionList()->Row(0), Qt::LeftButton);
        choose(dialog, "RndItem");
        QCOMPARE(kinds(dialog.Actions()), QList<int>{21});
        harness.script(look);
        QTest::mouseClick(button(dialog, 0, "EditBtn"), Qt::LeftButton);
        QCOMPARE(harness.lastTitle(), u"Edit selected action"_qs);
        QCOMPARE(labelRowShown, (QList<bool>{false, false}));
        QCOMPARE(dialog.Actions()[0]->TargetLabel(), u"$THIS"_qs);
    }

    void programmingButton_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("isDev");
        QTest::addColumn<bool>("shown");
        QTest::newRow("go-to") << kGoto << false << true;
        QTest::newRow("message box") << 31 << false << true;
        QTest::newRow("placeholder editor") << kFindPicture << false << true;
        // Same kind as the first row with only isDev changed, so the hidden button can come from
        // the flag alone. The hot key row shows the opposite case, where the kind alone hides it.
        QTest::newRow("sub-action editor") << kGoto << true << false;
        QTest::newRow("hot key") << 13 << false << false;
    }

    void programmingButton()
    {
        QFETCH(int, kind);
        QFETCH(bool, isDev);
        QFETCH(bool, shown);
        EditorHarness harness;
        // Starts as the wrong answer, so the test fails if the script never runs.
        bool visible = !shown;
        harness.script([&visible](TMacroDlg& editor) {
            visible = editor.DevBtn()->isVisible();
            QCOMPARE(editor.DevBtn()->text(), u"Programming"_qs);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(TActionType(kind), multi, isDev));
        QCOMPARE(visible, shown);
    }

    void listOkOrCancel_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel keeps the owner's bytes") << false;
        QTest::newRow("ok takes the list") << true;
    }

    /// The list edits copies: Cancel leaves the owner as it was even after an edit and a removal.
    void listOkOrCancel()
    {
        QFETCH(bool, ok);
        auto owner = actionOf(kGoto, u"$END"_qs);
        owner->TrueSubActions().Add(actionOf(21, u"$THIS"_qs));
        owner->TrueSubActions().Add(actionOf(22, u"$THIS"_qs));
        // Taken once both sub-actions are in place, so that the comparison after Cancel covers the
        // owner together with its list.
        const QByteArray before = bytes(*owner);

        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            QTest::mouseClick(editor.DevBtn(), Qt::LeftButton);
            // The click on DevBtn returns only after the list has closed. The editor itself is
            // confirmed in both rows, so in the Cancel row the unchanged bytes show that even the
            // editor's OK does not bring in the discarded list.
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        harness.scriptDialog([ok](QDialog& dialog) {
            auto& list = static_cast<TDevActionsDlg&>(dialog);
            QCOMPARE(kinds(list.Actions()), (QList<int>{21, 22}));
            QTest::mouseClick(button(list, 1, "RemoveBtn"), Qt::LeftButton);
            // The button must not be pressed before the deferred removal has happened, or OK could
            // hand over both sub-actions.
            QTRY_COMPARE(list.Actions().Count(), 1);
            QTest::mouseClick(list.findChild<QPushButton*>(ok ? u"OKBtn"_qs : u"CancelBtn"_qs), Qt::LeftButton);
        });
        QVERIFY(ExecuteEditActionDialog(*owner, QString(), false));
        if (ok)
            QCOMPARE(kinds(owner->TrueSubActions()), QList<int>{21});
        else
            QCOMPARE(bytes(*owner), before);
    }

    /// A result variable added through the list shows in the editor's empty result combo, so the editor's
    /// OK keeps it; the input hook is off while the list is open.
    void resultAddedThroughListSurvivesOk()
    {
        // TTestDlg takes the place of the find picture editor because the test reads its resultVar
        // combo. The sub-action of kind 24 gets TFoundXDlg, which needs no input to save a
        // complete variable.
        SetEditorFactory(kFindPicture, [] { return std::unique_ptr<TMacroDlg>(new TTestDlg); });
        SetEditorFactory(24, [] { return std::unique_ptr<TMacroDlg>(new TFoundXDlg); });
        int installs = 0;
        int removals = 0;
        // Counts the call and reports success, as the counter is above 0 after the increment.
        EditorContext().InstallInputHook = [&installs](THookCallback) { return ++installs > 0; };
        EditorContext().RemoveInputHook = [&removals] { ++removals; };

        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            QCOMPARE(static_cast<TTestDlg&>(editor).resultVar->currentText(), QString());
            editor.SetRecording(true);
            QTest::mouseClick(editor.DevBtn(), Qt::LeftButton);
            QVERIFY(editor.Recording());
            QCOMPARE(static_cast<TTestDlg&>(editor).resultVar->currentText(), u"found"_qs);
            editor.SetRecording(false);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool recordingInList = true;
        // Starts as true and is overwritten from inside the list, so a list that never opened
        // fails the later check. The list's parent is the editor that opened it, which is how its
        // recording state can be reached.
        harness.scriptDialog([&recordingInList](QDialog& dialog) {
            auto& list = static_cast<TDevActionsDlg&>(dialog);
            recordingInList = qobject_cast<TMacroDlg*>(list.parentWidget())->Recording();
            QTest::mouseClick(list.ActionList()->Row(0), Qt::LeftButton);
            choose(list, "SetVarItem");
            QTest::mouseClick(list.findChild<QPushButton*>(u"OKBtn"_qs), Qt::LeftButton);
        });
        // Second editor script in the queue: the first goes to the outer editor, this one to the
        // kind 24 editor that SetVarItem opens. It fills nothing and presses OK, which makes
        // TFoundXDlg save its variable.
        harness.script(EditorHarness::fillAndClose({}));
        bool multi = false;
        const auto action = ExecuteNewActionDialog(TActionType(kFindPicture), multi, false);
        QVERIFY(action);
        QVERIFY(!recordingInList);
        // SetRecording(true) installs the hook, opening the list removes it, closing the list
        // installs it again and SetRecording(false) removes it: two of each.
        QCOMPARE(installs, 2);
        QCOMPARE(removals, 2);
        const TMacroAction* result = action->SetVarSubActionForSource(vsLastFoundX, false);
        QVERIFY(result);
        QCOMPARE(result->Text(), u"found"_qs);
    }
};

// Supplies a main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDevActionsDlg)
#include "TestDevActionsDlg.moc"
