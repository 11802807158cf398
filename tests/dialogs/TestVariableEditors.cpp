// SPDX-License-Identifier: GPL-3.0-or-later
// The editors that set and test variables: set variable, condition and calculation.
#include "dialogs/CalcDlg.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/SetVarDlg.h"
#include "dialogs/VarCondDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

/// The names an editor's VarCombo offers.
QStringList offered(TMacroDlg& editor)
{
    QStringList out;
    // An editor without a VarCombo, such as set variable with its VarEdit, makes findChild return
    // null, so the result is an empty list rather than a crash.
    if (auto* combo = editor.findChild<QComboBox*>(u"VarCombo"_qs))
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
    return out;
}

} // namespace

// Each test queues a script with its harness, then runs an editor through ExecuteNewActionDialog
// or ExecuteEditActionDialog. The script drives the open dialog and copies what it sees into
// locals captured by reference. The checks on those locals, on the returned action and on
// m_dialogs follow once the dialog has closed. Scripts must therefore be queued before the call
// that opens their editor. The names stored as they are typed, the escaping of bars and the
// refusal of bad entries are covered for action kinds 24, 26 and 35.
class TestVariableEditors : public QObject
{
    Q_OBJECT

private:
    // Records the message and file dialogs an editor asks for and plays back prepared answers.
    // EditorContext holds a pointer to this member, so it has to outlive every editor a test
    // opens.
    FakeDialogService m_dialogs;

private slots:
    // Qt Test runs this before each test function and again before each data row, so names,
    // remembered targets and recorded dialogs from one row can't reach the next. The resets come
    // first so that the service and the label callback land on a fresh context.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        // Assigning a new value empties the recorded dialogs while the object keeps its address.
        m_dialogs = FakeDialogService();
        EditorContext().DialogService = &m_dialogs;
        // L1 is the one label on offer; conditionTargetMemory picks it as a jump target.
        EditorContext().OnGetLabelNames = [](QStringList& names) { names << QStringLiteral("L1"); };
    }

    // ---- set variable ----

    void setVarRows_data()
    {
        // The values streamed into a row must follow the order and types of these columns, and
        // QFETCH finds them by the same names.
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("file");
        QTest::addColumn<QString>("label"); // empty: hidden
        QTest::newRow("manual input") << 0 << true << false << "Value:";
        QTest::newRow("clipboard") << 1 << false << false << "";
        QTest::newRow("file") << 2 << false << true << "File:";
        QTest::newRow("last found y") << 8 << false << false << "";
    }

    void setVarRows()
    {
        QFETCH(int, entry);
        QFETCH(bool, value);
        QFETCH(bool, file);
        QFETCH(QString, label);
        EditorHarness harness;
        bool valueShown = false, fileShown = false, browseShown = false, newIsManual = false;
        QString labelShown;
        // Visibility is read inside the script because isVisible is true only while the dialog
        // itself is on screen.
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TSetVarDlg&>(editor);
            // Checked before the row's entry is selected: a new action has to start on manual
            // input with its value field showing.
            newIsManual = dlg.SourceCombo->currentText() == u"Manual input" && dlg.ValEdit->isVisible();
            dlg.SourceCombo->setCurrentIndex(entry);
            valueShown = dlg.ValEdit->isVisible();
            fileShown = dlg.FileEdit->isVisible();
            browseShown = dlg.BrowseBtn->isVisible();
            // A hidden label is reported as an empty string, whatever text it still carries, to
            // match the empty label in the data rows.
            labelShown = dlg.FileLbl->isVisible() ? dlg.FileLbl->text() : QString();
            dlg.VarEdit->setText(QStringLiteral("v"));
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(24, multi, false);
        QVERIFY(action);
        QVERIFY(newIsManual);
        QCOMPARE(valueShown, value);
        QCOMPARE(fileShown, file);
        QCOMPARE(browseShown, file);
        QCOMPARE(labelShown, label);
        // The stored parameter is the combo index less one: manual input gives -1, clipboard 0,
        // file 1 and last found y 7.
        QCOMPARE(action->Param1(), entry - 1);
    }

    void setVarRoundTrip_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("second"); // the value or the path
        QTest::addColumn<QString>("stored");
        // Name and value are joined by a single bar, and bars inside either one are doubled. The
        // next row shows both: a|b becomes a||b, c||d| becomes c||||d||, and one bar goes between
        // them.
        QTest::newRow("value") << 0 << "v" << "42" << "v|42";
        QTest::newRow("bars in both") << 0 << "a|b" << "c||d|" << "a||b|c||||d||";
        // Three bars in a row are read from the left: the first two are one literal bar closing
        // the name, the third is the separator, which leaves x as the value.
        QTest::newRow("name ends with a bar") << 0 << "a|" << "x" << "a|||x";
        QTest::newRow("empty value") << 0 << "v" << "" << "v|";
        QTest::newRow("value with a label") << 0 << "v" << "n={#get x}" << "v|n={#get x}";
        QTest::newRow("file path with bars") << 2 << "f" << "/tmp/a|b.txt" << "f|/tmp/a||b.txt";
        // With no second part there is no separator either, so d|1 is stored as d||1 and its
        // doubled bar still reads as part of the name.
        QTest::newRow("date keeps the name only") << 4 << "d|1" << "" << "d||1";
    }

    /// Saved as the readers of kind 24 split it, and shown again as typed.
    void setVarRoundTrip()
    {
        QFETCH(int, entry);
        QFETCH(QString, name);
        QFETCH(QString, second);
        QFETCH(QString, stored);
        // Entry 2 takes its second part from the path field; the other rows use the value field.
        const QString secondField = entry == 2 ? u"FileEdit"_qs : u"ValEdit"_qs;
        EditorHarness harness;
        std::unique_ptr<TMacroAction> action =
            harness.runNew(24, {{u"SourceCombo"_qs, entry}, {u"VarEdit"_qs, name}, {secondField, second}});
        QVERIFY(action);
        QCOMPARE(action->Text(), stored);
        // The field value is the name alone with its bars undoubled, so a||b|c||||d|| gives a|b.
        QCOMPARE(action->GetFieldValueText(Field::Text), name);
        QCOMPARE(action->Count(), 1);
        QString shownName, shownSecond;
        int labels = 0;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TSetVarDlg&>(editor);
            shownName = dlg.VarEdit->text();
            // GetText returns labels in their written form, such as {#get x}, so it can be
            // compared with what was typed.
            shownSecond = entry == 2 ? dlg.FileEdit->text() : dlg.ValEdit->GetText();
            // An embedded label takes up one object replacement character in the plain text.
            // Counting them proves that {#get x} came back as a label and not as loose characters.
            labels = dlg.ValEdit->toPlainText().count(QChar::ObjectReplacementCharacter);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shownName, name);
        // Entry 4 stores no value, so its value field must open empty.
        QCOMPARE(shownSecond, entry == 4 ? QString() : second);
        QCOMPARE(labels, int(second.count(u"{#get ")));
        // Confirming without a change must not double the bars a second time.
        QCOMPARE(action->Text(), stored);
    }

    /// The name is known after OK and offered by the next editor.
    void setVarNameOfferedNext()
    {
        EditorHarness harness;
        QVERIFY(harness.runNew(24, {{u"VarEdit"_qs, u"total"_qs}, {u"ValEdit"_qs, u"1"_qs}}));
        QStringList next;
        // The next editor is a condition, whose VarCombo lists the known names; set variable has
        // only a plain name field.
        harness.script([&](TMacroDlg& editor) {
            next = offered(editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        // Cancelling yields a null action.
        QVERIFY(!ExecuteNewActionDialog(26, multi, false));
        // The comparison is exact because init emptied the store, so the name just confirmed is
        // the only one.
        QCOMPARE(next, QStringList{u"total"_qs});
    }

    void setVarRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        // Names are used inside labels such as {#get x}, where the closing brace ends the label.
        QTest::newRow("closing brace in the name") << "a}b" << "1" << "must not contain \"}\"";
        QTest::newRow("backslash at the end of the name") << "a\\" << "1" << "nor end in \"\\\"";
        // Doubling the bar would store a|||b, which reads back as the name a| with the value b.
        // The split can't tell the two apart, so the editor has to refuse the value.
        QTest::newRow("value begins with a bar") << "a" << "|b" << "must not begin with \"|\"";
    }

    /// OK is refused with the reason; the editor stays open, and confirms once the entry is mended.
    void setVarRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        EditorHarness harness;
        bool stayedOpen = false;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"VarEdit"_qs, name});
            EditorHarness::apply(editor, {u"ValEdit"_qs, value});
            EditorHarness::click(editor, u"OKBtn"_qs);
            // Gives the event loop time to close the dialog, so that still being visible
            // afterwards means OK was really refused.
            QTest::qWait(300);
            stayedOpen = editor.isVisible();
            EditorHarness::apply(editor, {u"VarEdit"_qs, u"fixed"_qs});
            EditorHarness::apply(editor, {u"ValEdit"_qs, u"1"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(24, multi, false);
        QVERIFY(stayedOpen);
        // Exactly one message: the refused OK raises it, and the mended one raises none. The size
        // is checked first because QCOMPARE leaves the test on failure, so front() is never called
        // on an empty list.
        QCOMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
        QVERIFY2(m_dialogs.buttonsDialogs().front().Text.contains(reason),
                 qPrintable(m_dialogs.buttonsDialogs().front().Text));
        QVERIFY(action);
        QCOMPARE(action->Text(), QStringLiteral("fixed|1"));
        // A refused entry leaves no name behind, even in the last row, where the name is fine and
        // only the value is at fault.
        QCOMPARE(VariableStore().VarNames().count(name), std::size_t(0));
    }

    void setVarBrowse()
    {
        // The answers are used in order: the empty one stands for a cancelled dialog, the path for
        // a chosen file.
        m_dialogs.answerOpenDlg({std::nullopt, QStringLiteral("/tmp/data.txt")});
        EditorHarness harness;
        std::unique_ptr<TMacroAction> action;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TSetVarDlg&>(editor);
            dlg.SourceCombo->setCurrentIndex(2);
            dlg.VarEdit->setText(QStringLiteral("f"));
            dlg.FileEdit->setText(QStringLiteral("/var/old.txt"));
            dlg.BrowseBtn->click(); // cancelled: the path stays
            dlg.BrowseBtn->click();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        action = ExecuteNewActionDialog(24, multi, false);
        QVERIFY(action);
        QCOMPARE(action->Text(), QStringLiteral("f|/tmp/data.txt"));
        QCOMPARE(m_dialogs.openDialogs().size(), std::size_t(2));
        // The dialog opens in the folder of the path already entered, so /var/old.txt gives /var.
        QCOMPARE(m_dialogs.openDialogs().front().StartFolder, QStringLiteral("/var"));
    }

    // ---- condition ----

    /// The targets of the last confirmed condition are proposed for the next new one; an existing one shows
    /// its own.
    void conditionTargetMemory()
    {
        EditorHarness harness;
        QStringList proposed;
        // Each opened editor adds one entry, the LabelCombo target and the JumpCombo target joined
        // by a slash. The final check reads these entries in opening order.
        const auto look = [&](TMacroDlg& editor) {
            auto& dlg = static_cast<TVarCondDlg&>(editor);
            proposed << dlg.LabelCombo->currentText() + u'/' + dlg.JumpCombo->currentText();
        };
        harness.script([&](TMacroDlg& editor) {
            look(editor);
            EditorHarness::apply(editor, {u"VarCombo"_qs, u"v"_qs});
            EditorHarness::apply(editor, {u"LabelCombo"_qs, u"L1"_qs});
            EditorHarness::apply(editor, {u"JumpCombo"_qs, u"Start"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> first = ExecuteNewActionDialog(26, multi, false);
        QVERIFY(first);
        QCOMPARE(first->TargetLabel(), QStringLiteral("L1"));
        // The combo shows Start while the action stores $START. LabelCombo feeds the target label
        // and JumpCombo the timeout label.
        QCOMPARE(first->TimeoutLabel(), QStringLiteral("$START"));
        harness.script([&](TMacroDlg& editor) {
            look(editor);
            // Cancelled, so this look at the proposals leaves the remembered targets as they were.
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteNewActionDialog(26, multi, false));
        TMacroAction existing;
        existing.SetActionType(26);
        existing.SetText(QStringLiteral("v|"));
        // The targets are the reverse of the defaults and differ from the remembered L1 and Start,
        // so the look below shows which source the editor used.
        existing.SetTargetLabel(QStringLiteral("$END"));
        existing.SetTimeoutLabel(QStringLiteral("$NEXT"));
        harness.script([&](TMacroDlg& editor) {
            look(editor);
            // An emptied combo falls back to its default on OK: $NEXT for the first target and
            // $END for the second.
            EditorHarness::apply(editor, {u"LabelCombo"_qs, u""_qs});
            EditorHarness::apply(editor, {u"JumpCombo"_qs, u""_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(existing, QString(), false));
        QCOMPARE(existing.TargetLabel(), QStringLiteral("$NEXT"));
        QCOMPARE(existing.TimeoutLabel(), QStringLiteral("$END"));
        harness.script([&](TMacroDlg& editor) {
            look(editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteNewActionDialog(26, multi, false));
        // The third entry shows the existing action's own targets in place of L1/Start. The fourth
        // shows that confirming an edit also updates the memory, since L1/Start would otherwise
        // still be proposed.
        QCOMPARE(proposed, (QStringList{u"Next/End"_qs, u"L1/Start"_qs, u"End/Next"_qs, u"Next/End"_qs}));
    }

    void conditionValue_data()
    {
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("valueEnabled");
        QTest::newRow("equals") << 0 << "v" << "abc" << "v|abc" << true;
        QTest::newRow("bars") << 3 << "a|b" << "x|y||z" << "a||b|x||y||||z" << true;
        QTest::newRow("regex with a label") << 14 << "v" << "^{#get p}$" << "v|^{#get p}$" << true;
        // Condition 15 needs no value: the field is disabled, but its text is still saved and
        // shown again.
        QTest::newRow("defined keeps the value") << 15 << "v" << "kept" << "v|kept" << false;
    }

    void conditionValue()
    {
        QFETCH(int, condition);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QFETCH(bool, valueEnabled);
        EditorHarness harness;
        // Starts as the opposite of the expected result, so a script that never ran can't pass the
        // check.
        bool enabled = !valueEnabled;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TVarCondDlg&>(editor);
            EditorHarness::apply(editor, {u"VarCombo"_qs, name});
            EditorHarness::apply(editor, {u"ValEdit"_qs, value});
            // Chosen after the value is typed, because condition 15 disables the value field.
            dlg.CondCombo->setCurrentIndex(condition);
            enabled = dlg.ValEdit->isEnabled() && dlg.ValLbl->isEnabled();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(26, multi, false);
        QVERIFY(action);
        QCOMPARE(enabled, valueEnabled);
        // An empty string means that every listed field matched. The condition index is stored as
        // it is, without the offset that set variable uses, and the other five parameters stay 0.
        QCOMPARE(harness.mismatches(*action, {{u"text"_qs, stored},
                                              {u"params"_qs, ints({condition, 0, 0, 0, 0, 0})},
                                              {u"count"_qs, 1}}),
                 QString());
        QString shownName, shownValue;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TVarCondDlg&>(editor);
            shownName = dlg.VarCombo->currentText();
            shownValue = dlg.ValEdit->GetText();
            enabled = dlg.ValEdit->isEnabled();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shownName, name);
        QCOMPARE(shownValue, value);
        QCOMPARE(enabled, valueEnabled);
        QCOMPARE(action->Text(), stored);
    }

    void conditionEnterInValueConfirms()
    {
        EditorHarness harness;
        bool closed = false;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TVarCondDlg&>(editor);
            EditorHarness::apply(editor, {u"VarCombo"_qs, u"v"_qs});
            dlg.ValEdit->setFocus();
            QTest::keyClicks(dlg.ValEdit, QStringLiteral("7"));
            // Return must confirm the dialog rather than add a line break to the value; the stored
            // text v|7 proves that none got in.
            QTest::keyClick(dlg.ValEdit, Qt::Key_Return);
            // Polls until the dialog has closed. On failure the macro returns from this lambda
            // only, not from the test, so closed stays false and the check after the dialog
            // reports it.
            QTRY_VERIFY(!dlg.isVisible());
            closed = true;
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(26, multi, false);
        QVERIFY(closed);
        QVERIFY(action);
        QCOMPARE(action->Text(), QStringLiteral("v|7"));
    }

    void conditionValueBeginningWithBarRefused()
    {
        EditorHarness harness;
        bool stayedOpen = false;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"VarCombo"_qs, u"v"_qs});
            // The same ambiguity as in set variable: v|||x would read back as the name v| with the
            // value x.
            EditorHarness::apply(editor, {u"ValEdit"_qs, u"|x"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
            QTest::qWait(300);
            stayedOpen = editor.isVisible();
            // The refused dialog is still open, so it has to be cancelled for the call that runs
            // it to return.
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(26, multi, false));
        QVERIFY(stayedOpen);
        QCOMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
    }

    // ---- calculation ----

    void calculation()
    {
        // Added before the editor opens, so that its list has a name to offer.
        VariableStore().AddVarName(QStringLiteral("a"));
        EditorHarness harness;
        QStringList first;
        harness.script([&](TMacroDlg& editor) {
            first = offered(editor);
            EditorHarness::apply(editor, {u"InputEdit"_qs, u"({#get a} + 2) * 3"_qs});
            EditorHarness::apply(editor, {u"VarCombo"_qs, u"result"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(35, multi, false);
        QVERIFY(action);
        QCOMPARE(first, QStringList{u"a"_qs});
        // The expression is kept as the text and the result variable's name as the target label,
        // so neither needs a separator or doubled bars.
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, 35},
                                              {u"text"_qs, u"({#get a} + 2) * 3"_qs},
                                              {u"targetLabel"_qs, u"result"_qs},
                                              {u"count"_qs, 1}}),
                 QString());
        int labels = 0;
        QStringList next;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TCalcDlg&>(editor);
            labels = dlg.InputEdit->toPlainText().count(QChar::ObjectReplacementCharacter);
            // By now the list holds the seeded name and also result, which the confirmed
            // calculation added.
            next = offered(editor);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(labels, 1);
        QCOMPARE(next, (QStringList{u"a"_qs, u"result"_qs}));
        QCOMPARE(action->Text(), QStringLiteral("({#get a} + 2) * 3"));
    }

    void calculationResultWithBraceRefused()
    {
        EditorHarness harness;
        bool stayedOpen = false;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"VarCombo"_qs, u"r}"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
            QTest::qWait(300);
            stayedOpen = editor.isVisible();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(35, multi, false));
        QVERIFY(stayedOpen);
        // Nothing was seeded here, so an empty store proves that the refused name was not
        // remembered.
        QVERIFY(VariableStore().VarNames().empty());
    }
};

// Supplies main with an application object and runs the private slots as tests. The moc include
// after it is needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestVariableEditors)
#include "TestVariableEditors.moc"
