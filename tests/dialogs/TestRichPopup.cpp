// SPDX-License-Identifier: GPL-3.0-or-later
// The editors' rich-text fields: their context menu (variables, new variable, edit commands on the platform
// clipboard) and their keys.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/RichPopup.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Shortens the expected lists in the test tables; the items are read as UTF-8 and keep their
// order.
QStringList names(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

// The last argument of rich() makes the field single-line. The first is also the name under which
// keys() finds the field with findChild().
class TRichDlg : public TMacroDlg
{
public:
    TRichDlg()
    {
        FormBuilder form(*this);
        memo = form.rich("Memo", false);
        single = form.rich("Single", true);
    }
    void UpdateUI() override {}
    VarRichEdit* memo;
    VarRichEdit* single;
};

/// The visible items of the Variables submenu: an entry's name, "-" for a separator.
QStringList visibleVariableItems(const TRichPopup& popup)
{
    // Hidden items are skipped, so a separator with no variables above it does not appear. An
    // entry with data is reported by that data, the raw variable name, because its text may
    // differ: "a&c" is displayed as "a&&c". Items without data, such as "New variable", are
    // reported by their text.
    QStringList out;
    for (QAction* item : popup.VarsMenu()->actions())
        if (item->isVisible())
            out << (item->isSeparator() ? QStringLiteral("-") : item->data().isValid() ? item->data().toString() : item->text());
    return out;
}

QAction* variableEntry(const TRichPopup& popup, const QString& name)
{
    // Compares the raw name in the item's data, not the text, so a name containing "&" can be
    // looked up as it is. Gives null when the menu has no such entry.
    for (QAction* item : popup.VarsMenu()->actions())
        if (item->data().toString() == name)
            return item;
    return nullptr;
}

} // namespace

// Opens a dialog with a multi-line and a single-line field and works the shared popup through
// RichPopupPopup(field), which binds it to that field and refreshes its items before a command is
// triggered. Input boxes and messages are answered by a fake dialog service and the clipboard is a
// fake as well, so no test needs a user or touches the system clipboard. Two other cases go
// through the real event paths, a context menu event and key presses.
class TestRichPopup : public QObject
{
    Q_OBJECT

private:
    FakeDialogService m_dialogs;
    std::unique_ptr<platform::PlatformServices> m_platform;
    // Borrowed from m_platform, which owns the clipboard. It is valid only until that member is
    // reset or replaced, so the row without a clipboard service must not use it.
    platform::FakeClipboard* m_clipboard = nullptr;

    // FormCreate() is called by hand because the dialog is not opened through the usual editor
    // entry point. The window is shown and activated since focus and key handling depend on it; a
    // platform that does not activate it gives a warning and the test goes on. The caller owns the
    // dialog.
    std::unique_ptr<TRichDlg> openDialog()
    {
        auto dlg = std::make_unique<TRichDlg>();
        dlg->FormCreate();
        dlg->show();
        dlg->activateWindow();
        if (!QTest::qWaitForWindowActive(dlg.get()))
            qWarning("dialog not active");
        return dlg;
    }

private slots:
    void init()
    {
        // The context is reset before the old services are replaced, and receives the new pointers
        // only at the end, when everything they point to exists.
        ResetEditorContext();
        ResetVariableStore();
        // A fresh service drops the scripted answers and recorded dialogs of the previous test, so
        // the counts below start at zero.
        m_dialogs = FakeDialogService();
        m_platform = std::make_unique<platform::PlatformServices>();
        auto clipboard = std::make_unique<platform::FakeClipboard>();
        // Taken before the move, after which the local pointer is empty.
        m_clipboard = clipboard.get();
        m_platform->clipboard = std::move(clipboard);
        EditorContext().DialogService = &m_dialogs;
        EditorContext().Platform = m_platform.get();
    }

    void variablesSubmenu_data()
    {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("items");
        // With no variable known there is no entry and no visible separator either.
        QTest::newRow("none: only New variable") << QStringList{} << names({"New variable"});
        QTest::newRow("names in the store's order")
            << names({"b", "a&c"}) << names({"a&c", "b", "-", "New variable"});
    }

    void variablesSubmenu()
    {
        QFETCH(QStringList, known);
        QFETCH(QStringList, items);
        for (const QString& name : known)
            VariableStore().AddVarName(name);
        // The names are registered before the dialog opens; the one added further down covers a
        // change while it is open.
        auto dlg = openDialog();
        TRichPopup& popup = *dlg->RichPopup();
        popup.RichPopupPopup(dlg->memo);
        QCOMPARE(visibleVariableItems(popup), items);
        QVERIFY(popup.VarsItem->isVisible());
        // Applies to the row with "a&c" alone; the lookup gives null in the other. Qt reads a
        // single "&" in a menu text as a shortcut mark, so it has to be doubled to be displayed.
        if (QAction* amp = variableEntry(popup, QStringLiteral("a&c")))
            QCOMPARE(amp->text(), QStringLiteral("a&&c")); // no accelerator made of the name
        // Rebuilt at every opening: a name added since shows, none twice.
        VariableStore().AddVarName(QStringLiteral("z"));
        popup.RichPopupPopup(dlg->memo);
        QCOMPARE(visibleVariableItems(popup).count(QStringLiteral("z")), 1);
        // Into an empty list "z" brings the separator along, so the menu grows from 1 item to 3.
        // With names already present the separator is there and it grows from 4 to 5.
        QCOMPARE(visibleVariableItems(popup).size(), items.size() + (known.isEmpty() ? 2 : 1));
    }

    void entryInsertsLabelAtCaret()
    {
        VariableStore().AddVarName(QStringLiteral("x"));
        auto dlg = openDialog();
        dlg->memo->SetTextWithVariables(QStringLiteral("ab"));
        QTextCursor caret = dlg->memo->textCursor();
        // Position 1 lies between "a" and "b", so inserting at the start or the end would give a
        // different text.
        caret.setPosition(1);
        dlg->memo->setTextCursor(caret);
        TRichPopup& popup = *dlg->RichPopup();
        // Opening the popup on the field makes it the target of the entry triggered next.
        popup.RichPopupPopup(dlg->memo);
        variableEntry(popup, QStringLiteral("x"))->trigger();
        QCOMPARE(dlg->memo->GetText(), QStringLiteral("a{#get x}b"));
        QCOMPARE(dlg->memo->document()->characterCount(), 4); // a, the label, b and the final paragraph mark
    }

    void newVariable_data()
    {
        QTest::addColumn<QStringList>("answers"); // in order; a null entry: cancelled
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("refusals");
        // A null QString stands for Cancel and an empty one for OK on an empty box. Both end
        // without a variable or a message, as does a name of blanks.
        QTest::newRow("cancelled") << QStringList{QString()} << "" << "" << 0;
        QTest::newRow("empty") << QStringList{u""_qs} << "" << "" << 0;
        QTest::newRow("blank") << QStringList{u"   "_qs} << "" << "" << 0;
        QTest::newRow("closing brace refused, then cancelled") << QStringList{u"a}b"_qs, QString()} << "" << "" << 1;
        QTest::newRow("closing brace refused, then mended") << QStringList{u"a}b"_qs, u"ab"_qs} << "ab" << "{#get ab}" << 1;
        // A backslash at the end would stand directly before the closing brace of the placeholder,
        // as in "{#get dir\}", so such a name is refused too.
        QTest::newRow("closing backslash refused, then mended")
            << QStringList{u"dir\\"_qs, u"dir"_qs} << "dir" << "{#get dir}" << 1;
        QTest::newRow("name") << QStringList{u"total"_qs} << "total" << "{#get total}" << 0;
        // Names are not trimmed. The placeholder has two blanks after "get", one as separator and
        // one belonging to the name.
        QTest::newRow("as typed") << QStringList{u" my var "_qs} << " my var " << "{#get  my var }" << 0;
    }

    void newVariable()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, registered);
        QFETCH(QString, text);
        QFETCH(int, refusals);
        std::vector<std::optional<QString>> script;
        // Turns the table's null strings into nullopt, the form in which the fake service takes a
        // cancelled box; empty strings stay real answers.
        for (const QString& answer : answers)
            script.push_back(answer.isNull() ? std::nullopt : std::optional<QString>(answer));
        // The answers must be in place before the item is triggered, because the input boxes are
        // run through within that call and take them in order.
        m_dialogs.answerInputBox(script);
        auto dlg = openDialog();
        TRichPopup& popup = *dlg->RichPopup();
        popup.RichPopupPopup(dlg->single);
        popup.VarsNewItem->trigger();
        // A refused name is asked for again, with the refused text to mend.
        QCOMPARE(m_dialogs.inputBoxes().size(), std::size_t(answers.size()));
        for (qsizetype i = 0; i < answers.size(); ++i) {
            QCOMPARE(m_dialogs.inputBoxes()[std::size_t(i)].Caption, QStringLiteral("New variable"));
            QCOMPARE(m_dialogs.inputBoxes()[std::size_t(i)].Prompt, QStringLiteral("Variable name:"));
            // The first box opens empty and each later one with the answer just refused. For "a}b"
            // followed by "ab" the defaults are "" and "a}b".
            QCOMPARE(m_dialogs.inputBoxes()[std::size_t(i)].Default, i == 0 ? QString() : answers[i - 1]);
        }
        const auto& names = VariableStore().VarNames();
        // Counts the whole store, so a refused name that had been registered on the way would be
        // noticed even when the mended one is there.
        QCOMPARE(names.size(), std::size_t(registered.isEmpty() ? 0 : 1));
        if (!registered.isEmpty())
            QVERIFY(names.count(registered));
        QCOMPARE(dlg->single->GetText(), text);
        // One message per refused name. The same wording is expected for the brace and for the
        // closing backslash.
        QCOMPARE(int(m_dialogs.buttonsDialogs().size()), refusals);
        if (refusals)
            QVERIFY(m_dialogs.buttonsDialogs().front().Text.contains(QStringLiteral("must not contain \"}\"")));
    }

    /// The name is known at once: cancelling the editor keeps it, and the next editor offers it.
    void newVariableStaysKnownAfterCancel()
    {
        m_dialogs.answerInputBox({QStringLiteral("fresh")});
        EditorHarness harness;
        // The script is handed over before the dialog is run, since ExecuteNewActionDialog()
        // returns only after the editor has closed. The script closes it with CancelBtn, hence the
        // false result.
        harness.script([](TMacroDlg& editor) {
            auto* field = editor.findChild<VarRichEdit*>(QStringLiteral("InputEdit"));
            editor.RichPopup()->RichPopupPopup(field);
            editor.RichPopup()->VarsNewItem->trigger();
            EditorHarness::click(editor, QStringLiteral("CancelBtn"));
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(35, multi, false));
        // The variable outlives the cancelled editor because it goes into the global store at the
        // moment it is named, not when the action is saved.
        QVERIFY(VariableStore().VarNames().count(QStringLiteral("fresh")));
        QStringList comboItems, menuItems;
        // The local lists are captured by reference and filled while the second dialog runs, so
        // they can be compared once it has returned.
        harness.script([&](TMacroDlg& editor) {
            auto* combo = editor.findChild<QComboBox*>(QStringLiteral("VarCombo"));
            for (int i = 0; i < combo->count(); ++i)
                comboItems << combo->itemText(i);
            editor.RichPopup()->RichPopupPopup(editor.findChild<VarRichEdit*>(QStringLiteral("InputEdit")));
            menuItems = visibleVariableItems(*editor.RichPopup());
            EditorHarness::click(editor, QStringLiteral("CancelBtn"));
        });
        QVERIFY(!ExecuteNewActionDialog(35, multi, false));
        // The combo and the menu are both filled from the store; the menu adds its separator and
        // "New variable" after the names.
        QCOMPARE(comboItems, names({"fresh"}));
        QCOMPARE(menuItems, (names({"fresh", "-", "New variable"})));
    }

    void editCommandsEnabled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("select");
        QTest::addColumn<int>("clipboard"); // 0 no service, 1 no text, 2 text
        QTest::addColumn<QString>("enabled"); // of Cut, Copy, Paste, Delete, Select All
        // The five places stand for Cut, Copy, Paste, Delete and Select All, with a dash for a
        // disabled item. A missing clipboard service and a clipboard without text look the same to
        // the user: Paste is disabled.
        QTest::newRow("empty, no service") << "" << false << 0 << "-----";
        QTest::newRow("empty, clipboard without text") << "" << false << 1 << "-----";
        // Paste depends on the clipboard alone, so it is available in an empty field where nothing
        // can be selected.
        QTest::newRow("empty, clipboard with text") << "" << false << 2 << "--P--";
        QTest::newRow("text, no selection") << "ab" << false << 1 << "----A";
        // A field holding just a label is not empty: the label can be selected, cut, copied and
        // deleted like text.
        QTest::newRow("label only, selected") << "{#get v}" << true << 2 << "XCPDA";
    }

    void editCommandsEnabled()
    {
        QFETCH(QString, text);
        QFETCH(bool, select);
        QFETCH(int, clipboard);
        QFETCH(QString, enabled);
        // The clipboard is prepared before the popup opens, because the items are enabled or
        // disabled at that moment.
        if (clipboard == 0)
            m_platform->clipboard.reset();
        else if (clipboard == 2)
            m_clipboard->setText(QStringLiteral("pasted"));
        auto dlg = openDialog();
        dlg->memo->SetTextWithVariables(text);
        if (select)
            dlg->memo->selectAll();
        TRichPopup& popup = *dlg->RichPopup();
        popup.RichPopupPopup(dlg->memo);
        QString got;
        const QString marks = QStringLiteral("XCPDA");
        const QList<QAction*> items{popup.CutItem, popup.CopyItem, popup.PasteItem, popup.DelItem, popup.SelAllItem};
        // Builds the same five-letter form as the table, so a mismatch shows at a glance which
        // command is wrong.
        for (int i = 0; i < items.size(); ++i)
            got += items[i]->isEnabled() ? marks[i] : u'-';
        QCOMPARE(got, enabled);
    }

    /// Copy and Cut write the labels as placeholders to the platform clipboard; Paste makes labels of them.
    void cutCopyPasteThroughTheClipboard()
    {
        auto dlg = openDialog();
        TRichPopup& popup = *dlg->RichPopup();
        dlg->memo->SetTextWithVariables(QStringLiteral("x {#get v}"));
        dlg->memo->selectAll();
        popup.RichPopupPopup(dlg->memo);
        popup.CutItem->trigger();
        // The clipboard holds plain text with "{#get v}" in it, which is what allows a label to be
        // moved to another field and rebuilt there.
        QCOMPARE(m_clipboard->text(), std::optional<QString>(QStringLiteral("x {#get v}")));
        QCOMPARE(dlg->memo->GetText(), QString());
        // Text set by the program keeps its line break even in the single-line field; dropping
        // breaks is a matter of pasting, as the "a\nb" step shows.
        dlg->single->SetTextWithVariables(QStringLiteral("line\r\nbreak "));
        // The caret decides where Paste inserts; at the end, the pasted text is appended to "break
        // ".
        dlg->single->moveCursor(QTextCursor::End);
        popup.RichPopupPopup(dlg->single);
        popup.PasteItem->trigger();
        QCOMPARE(dlg->single->GetText(), QStringLiteral("line\r\nbreak x {#get v}"));
        m_clipboard->setText(QStringLiteral("a\nb"));
        popup.RichPopupPopup(dlg->single);
        popup.PasteItem->trigger();
        QVERIFY(dlg->single->GetText().endsWith(QStringLiteral("ab"))); // a single-line field drops line breaks
        // The popup is opened again before each command, since the state of its items dates from
        // the last opening. Delete is enabled only after an opening that finds the selection made
        // by Select All.
        popup.RichPopupPopup(dlg->single);
        popup.SelAllItem->trigger();
        popup.RichPopupPopup(dlg->single);
        popup.DelItem->trigger();
        QCOMPARE(dlg->single->GetText(), QString());
    }

    void rightClickOpensTheMenuOnTheField()
    {
        auto dlg = openDialog();
        QWidget* viewport = dlg->single->viewport();
        // The event goes to the viewport, the child widget of a text edit that receives mouse
        // input, and carries the same point in local and in screen coordinates.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &click);
        TRichPopup& popup = *dlg->RichPopup();
        // The menu may open after the event has been delivered, so its appearance is awaited
        // before the target is checked.
        QTRY_VERIFY(popup.isVisible());
        QCOMPARE(popup.Target(), dlg->single);
        QVERIFY(dlg->single->hasFocus() || popup.isVisible());
        popup.hide();
    }

    void keys_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("accepted");
        // The second column tells whether Enter closes the dialog with Accepted or goes into the
        // text as a line break.
        QTest::newRow("multi-line takes Enter") << "Memo" << false;
        QTest::newRow("single-line confirms") << "Single" << true;
    }

    void keys()
    {
        QFETCH(QString, field);
        QFETCH(bool, accepted);
        auto dlg = openDialog();
        auto* rich = dlg->findChild<VarRichEdit*>(field);
        rich->setFocus();
        rich->SetTextWithVariables(QStringLiteral("ab {#get v}"));
        QTest::keyClick(rich, Qt::Key_A, Qt::ControlModifier);
        // "ab {#get v}" counts as four characters: "a", "b", the blank and the label, which is a
        // single character in the document.
        QCOMPARE(rich->textCursor().selectedText().size(), 4);
        // Removes the selection made by Ctrl+A; otherwise Enter in the multi-line field would
        // replace the whole text.
        rich->moveCursor(QTextCursor::End);
        QTest::keyClick(rich, Qt::Key_Return);
        if (accepted) {
            // Confirming closes the dialog with a delay, so its disappearance is awaited before
            // the result is read.
            QTRY_VERIFY(!dlg->isVisible());
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        } else {
            QTest::qWait(300); // past the deferred close
            QVERIFY(dlg->isVisible());
            // The new line is reported as "\r\n" after the placeholder: GetText() gives line
            // breaks in that form.
            QCOMPARE(rich->GetText(), QStringLiteral("ab {#get v}\r\n"));
        }
    }
};

QTEST_MAIN(TestRichPopup)
#include "TestRichPopup.moc"
