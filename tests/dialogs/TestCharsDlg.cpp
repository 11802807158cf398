// SPDX-License-Identifier: GPL-3.0-or-later
// The text output editor: method and humanize per kind, the conversion question, the text with variables.
#include "dialogs/CharsDlg.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

using namespace qv;
using namespace qv::test;

// Opens the text output editor through the program's own edit and new routines and checks what its
// controls showed and what the action holds afterwards. A test hands the harness a script before
// it calls the routine; the script works on the open editor, copies widget states into locals and
// ends with OK or Cancel, and the locals are compared once the routine has returned. Questions go
// to the fake dialog service, which takes its answers from a list given beforehand and records
// what was asked. The declaration here lets a list of fills travel through the data table.
Q_DECLARE_METATYPE(qv::test::Fills)

class TestCharsDlg : public QObject
{
    Q_OBJECT

private:
    // The global editor context points at this member, so it has to live as long as the editors
    // that ask through it.
    FakeDialogService m_dialogs;

    // Fills in only what the table varies, plus the text "hello". The other parameters stay as the
    // action was constructed, and save expects them to be 0.
    static void preset(TMacroAction& a, int kind, int param1, int param4)
    {
        a.SetActionType(TActionType(kind));
        a.SetText(QStringLiteral("hello"));
        a.SetParam1(param1);
        a.SetParam4(param4);
    }

private slots:
    // Qt Test calls this before every test function and every data row, so variables, answers and
    // recorded questions do not pass from one row to the next.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        // Assigning a new service drops old answers and records while the object keeps its
        // address, which the context needs.
        m_dialogs = FakeDialogService();
        EditorContext().DialogService = &m_dialogs;
    }

    // Param1 1 means clipboard and 0 key by key; param4 1 means humanize. Kind 6 is the older
    // form: OK asks whether to turn it into kind 10.
    void save_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("param1");
        QTest::addColumn<int>("param4");
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("wantKind");
        QTest::addColumn<int>("wantParam1");
        QTest::addColumn<int>("wantParam4");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("humanShown"); // HumanCheck after the fills
        const QList<int> none;
        QTest::newRow("10 key by key") << 10 << 0 << 0 << Fills{} << none << 10 << 0 << 0 << 0 << false;
        QTest::newRow("10 humanized") << 10 << 0 << 0 << Fills{{u"HumanCheck"_qs, true}} << none << 10 << 0 << 1 << 0
                                      << true;
        // The tick survives the switch to the clipboard, so the box reads true, yet param4 is
        // saved as 0: what counts is the choice that goes with the method.
        QTest::newRow("10 clipboard forces humanize off")
            << 10 << 0 << 1 << Fills{{u"ClbRadio"_qs, true}} << none << 10 << 1 << 0 << 0 << true;
        QTest::newRow("10 loaded clipboard to key by key")
            << 10 << 1 << 0 << Fills{{u"KbkRadio"_qs, true}} << none << 10 << 0 << 0 << 0 << false;
        // Param1 5 and param4 7 load as clipboard and a ticked humanize box. After Yes they are
        // written in kind 10's own values: 1 for the clipboard, 0 because the clipboard rules
        // humanize out.
        QTest::newRow("6 converted on save") << 6 << 5 << 7 << Fills{} << QList<int>{mrYes} << 10 << 1 << 0 << 1
                                             << true;
        // No must leave 5 and 7 exactly as they were, even though another method was chosen in the
        // editor before OK.
        QTest::newRow("6 kept on save keeps its parameters")
            << 6 << 5 << 7 << Fills{{u"KbkRadio"_qs, true}} << QList<int>{mrNo} << 6 << 5 << 7 << 1 << true;
        // One Yes is enough: the question is counted once over both the tick and OK.
        QTest::newRow("6 converted by humanize")
            << 6 << 0 << 0 << Fills{{u"HumanCheck"_qs, true}} << QList<int>{mrYes} << 10 << 0 << 1 << 1 << true;
        // The first No answers the tick and takes it back; OK then asks again, and the second No
        // keeps kind 6. Hence two answers and two questions.
        QTest::newRow("6 humanize refused unticks")
            << 6 << 0 << 0 << Fills{{u"HumanCheck"_qs, true}} << QList<int>{mrNo, mrNo} << 6 << 0 << 0 << 2 << false;
    }

    void save()
    {
        QFETCH(int, kind);
        QFETCH(int, param1);
        QFETCH(int, param4);
        QFETCH(Fills, fills);
        QFETCH(QList<int>, answers);
        QFETCH(int, wantKind);
        QFETCH(int, wantParam1);
        QFETCH(int, wantParam4);
        QFETCH(int, questions);
        QFETCH(bool, humanShown);
        // The answers must be in place before the editor opens, since a fill may already raise the
        // question.
        m_dialogs.answerButtons(std::vector<TModalResult>(answers.begin(), answers.end()));
        TMacroAction action;
        preset(action, kind, param1, param4);
        EditorHarness harness;
        bool human = false;
        harness.script([&](TMacroDlg& editor) {
            for (const Fill& fill : fills)
                EditorHarness::apply(editor, fill);
            // Read after the fills and before OK, because the shown tick and the saved param4 may
            // differ.
            human = editor.findChild<QCheckBox*>(u"HumanCheck"_qs)->isChecked();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(human, humanShown);
        // The harness returns a description of the differences, empty when there are none, so a
        // failure prints what is wrong.
        QCOMPARE(harness.mismatches(action, {{u"kind"_qs, wantKind},
                                             {u"text"_qs, u"hello"_qs},
                                             {u"params"_qs, ints({wantParam1, 0, 0, wantParam4, 0, 0})}}),
                 QString());
        // The count comes first: the loop below would pass without checking anything if no
        // question had been asked.
        QCOMPARE(int(m_dialogs.buttonsDialogs().size()), questions);
        for (const ButtonsDlgRequest& asked : m_dialogs.buttonsDialogs()) {
            QCOMPARE(asked.Text, UiText(102));
            QCOMPARE(asked.ButtonValues, (QList<TModalResult>{mrYes, mrNo}));
            QCOMPARE(asked.DefaultResult, mrYes);
        }
    }

    void newTextOutput()
    {
        EditorHarness harness;
        // The locals start at the opposite of what is expected, so a script that never ran fails
        // the test.
        bool keyByKey = false, humanEnabled = false, humanEnabledOnClipboard = true, textFocused = false;
        harness.script([&](TMacroDlg& editor) {
            // The cast gives access to the editor's controls as members. It holds only because
            // kind 10 opens a TCharsDlg.
            auto& dlg = static_cast<TCharsDlg&>(editor);
            keyByKey = dlg.KbkRadio->isChecked();
            humanEnabled = dlg.HumanCheck->isEnabled();
            textFocused = dlg.CharsEdit->hasFocus();
            dlg.ClbRadio->setChecked(true);
            humanEnabledOnClipboard = dlg.HumanCheck->isEnabled();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        // Cancel gives no action, so the result tests false.
        QVERIFY(!ExecuteNewActionDialog(10, multi, false));
        QVERIFY(keyByKey);
        QVERIFY(humanEnabled);
        QVERIFY(!humanEnabledOnClipboard);
        QVERIFY(textFocused);
    }

    /// A label saves as its placeholder and shows as a label again; Enter starts a new line and the editor
    /// stays open.
    void textWithVariables()
    {
        TMacroAction action;
        preset(action, 10, 0, 0);
        action.SetText(QStringLiteral("Dear {#get name},"));
        EditorHarness harness;
        int characters = 0;
        bool openAfterEnter = false;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TCharsDlg&>(editor);
            // A label counts as one character in the document. Shown as plain text, the
            // placeholder alone would take 11 and the total would be 18.
            characters = dlg.CharsEdit->document()->characterCount();
            dlg.CharsEdit->moveCursor(QTextCursor::End);
            QTest::keyClick(dlg.CharsEdit, Qt::Key_Return);
            QTest::keyClicks(dlg.CharsEdit, QStringLiteral("Bye"));
            QTest::qWait(300); // past the deferred close
            openAfterEnter = dlg.isVisible();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(characters, 8); // "Dear ", the label, "," and the paragraph mark
        QVERIFY(openAfterEnter);
        // The new line made by Enter is stored as a carriage return and a line feed.
        QCOMPARE(action.Text(), QStringLiteral("Dear {#get name},\r\nBye"));
        EditorHarness again;
        // This fill replaces both lines, and a placeholder given as text comes back unchanged.
        QVERIFY(again.runEdit(action, {{u"CharsEdit"_qs, u"to {#get x}"_qs}}));
        QCOMPARE(action.Text(), QStringLiteral("to {#get x}"));
    }

    /// The text is left with Tab, which types nothing; Ctrl+Tab types the tab character a text may need.
    void tabMovesOn()
    {
        TMacroAction action;
        preset(action, 10, 0, 0);
        EditorHarness harness;
        bool leftByTab = false;
        QString afterCtrlTab, afterTab;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TCharsDlg&>(editor);
            dlg.CharsEdit->setFocus();
            dlg.CharsEdit->moveCursor(QTextCursor::End);
            // Ctrl+Tab goes first, while the text still has the focus; the plain Tab after it
            // moves the focus away.
            QTest::keyClick(dlg.CharsEdit, Qt::Key_Tab, Qt::ControlModifier);
            afterCtrlTab = dlg.CharsEdit->toPlainText();
            QTest::keyClick(dlg.CharsEdit, Qt::Key_Tab);
            leftByTab = !dlg.CharsEdit->hasFocus();
            afterTab = dlg.CharsEdit->toPlainText();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(afterCtrlTab, u"hello\t"_qs);
        QVERIFY(leftByTab);
        // Still a single tab character, the one from Ctrl+Tab.
        QCOMPARE(afterTab, u"hello\t"_qs);
    }
};

QTEST_MAIN(TestCharsDlg)
#include "TestCharsDlg.moc"
