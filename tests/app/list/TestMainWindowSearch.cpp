// SPDX-License-Identifier: GPL-3.0-or-later
// The window's optimise and combine commands, the label drop-down as the user edits, pastes, deletes,
// undoes and loads, the editors' label and action-walk hooks, and the find-and-replace command.
#include "tests/app/MainWindowFixture.h"

#include "app/list/ActionListController.h"
#include "app/document/FileCommands.h"
#include "app/list/FindRepDlg.h"
#include "app/list/FindReplace.h"
#include "app/list/ListCommands.h"
#include "app/shell/HintPanel.h"
#include "app/list/ListHeaderSearch.h"
#include "dialogs/EditorContext.h"
#include "model/UndoEngine.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// The controller is fetched through the window at each call, so no reference is kept across a
// point where a test destroys and rebuilds the window, as dropDownFollowsEditing() does.
ActionListController& controller(WindowFixture& f)
{
    return f.window->actionList().Controller();
}

/// Kind and first parameter of each action, "k:p".
QString kinds(const TMacroFile& doc)
{
    // Rows are joined with single spaces in document order, so one string comparison checks count,
    // order, kind and first parameter together. A kind 5 action with parameter 40 followed by a
    // 500 ms wait gives "5:40 7:500".
    QStringList out;
    for (const auto& a : doc.ActionList())
        out << QStringLiteral("%1:%2").arg(a->ActionType()).arg(a->Param1());
    return out.join(QLatin1Char(' '));
}

// Reads the items the combo box holds right now, without asking for the label index first. A
// comparison with it therefore shows whether the box was already refreshed by the step before.
QStringList dropDown(WindowFixture& f)
{
    QStringList out;
    const QComboBox* box = f.window->listCommands().headerSearch().LabelDropDown;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Appends two kind 4 actions with the same code, the first with Param3 set to 1 and the second
// with it left alone. Optimising turns such a neighbouring pair into one kind 5 action with that
// code.
void addKeyDownUp(WindowFixture& f, int code)
{
    f.add(4, [code](TMacroAction& a) {
        a.SetParam1(code);
        a.SetParam3(1);
    });
    f.add(4, [code](TMacroAction& a) { a.SetParam1(code); });
}

// Writes the time to both the delay and Param1. kinds() prints only Param1, so this is what makes
// a merged sum such as 7:500 visible in the comparisons.
void addWait(WindowFixture& f, int ms)
{
    f.add(7, [ms](TMacroAction& a) {
        a.SetDelay(ms);
        a.SetParam1(ms);
    });
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a matching _data slot once per table
// row. Every test builds its own WindowFixture, so documents, queued dialog answers and undo
// history don't carry over from one run to the next.
class TestMainWindowSearch : public QObject
{
    Q_OBJECT

private slots:
    void optimize_data()
    {
        // An answer of mrNone marks the rows where no question is expected. The mergeable flag
        // picks which document optimize() builds, and an empty hint means that none may be shown.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("mergeable");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("hint");

        // The key pair with code 40 becomes one kind 5 action and the waits add up, 300 + 200 =
        // 500. Four actions shrink to two, hence the "2 actions" in the hint; with only rows 2 and
        // 3 selected just the waits merge and the hint says 1.
        const QString all = QStringLiteral("5:40 7:500");
        const QString none = QStringLiteral("4:40 4:40 7:300 7:200");
        QTest::newRow("selection") << QList<int>{0, 1, 2, 3} << int(mrNone) << true << all
                                   << "Successfully optimized 2 actions.";
        QTest::newRow("part of the document") << QList<int>{2, 3} << int(mrNone) << true << "4:40 4:40 7:500"
                                              << "Successfully optimized 1 actions.";
        // One selected row counts as no selection: the command asks about the whole document and,
        // after Yes, merges rows outside the selected one too.
        QTest::newRow("whole document, Yes") << QList<int>{1} << int(mrYes) << true << all
                                             << "Successfully optimized 2 actions.";
        QTest::newRow("whole document, No") << QList<int>{} << int(mrNo) << true << none << QString();
        QTest::newRow("nothing to optimize") << QList<int>{} << int(mrYes) << false << "3:0 7:300 3:1"
                                             << "Nothing to optimize!";
    }
    void optimize()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, answer);
        QFETCH(bool, mergeable);
        QFETCH(QString, expected);
        QFETCH(QString, hint);
        WindowFixture f({QStringLiteral("-hidden")});
        if (mergeable) {
            addKeyDownUp(f, 40);
            addWait(f, 300);
            addWait(f, 200);
        } else {
            // The wait stands between two kind 3 actions that also differ in Param1, so no
            // neighbours can merge even though the user answers Yes.
            f.add(3);
            addWait(f, 300);
            f.add(3, [](TMacroAction& a) { a.SetParam1(1); });
        }
        for (int row : selected)
            controller(f).AddRowToSelection(row);
        f.window->SetModified(false);
        // Puts one entry into the undo history beforehand. Without it CanUndo() would be false in
        // every case and the check below couldn't tell a merge, which empties the history, from a
        // run that leaves it alone.
        f.window->listCommands().UndoEngine().AddUserAction(UserAction::Inserted, -1, 0, f.doc().ActionList()[0],
                                                            nullptr);
        f.dialogs.answerButtons({TModalResult(answer)});
        // Dialogs are counted from here, so only a question asked by the command itself makes a
        // difference.
        const std::size_t asked = f.dialogs.buttonsDialogs().size();

        f.window->listCommands().OptimizeActExecute();
        QCOMPARE(kinds(f.doc()), expected);
        // Two or more selected rows are optimised without a question; with none or one, exactly
        // one more dialog must appear.
        const bool wholeDocument = selected.size() < 2;
        QCOMPARE(f.dialogs.buttonsDialogs().size(), asked + (wholeDocument ? 1 : 0));
        if (wholeDocument) {
            const ButtonsDlgRequest& q = f.dialogs.buttonsDialogs().back();
            QVERIFY(q.Text.startsWith(QLatin1String("Do you really want to optimize all actions?")));
            QCOMPARE(q.DefaultResult, mrNo);
        }
        // The hint's wording tells whether anything was merged. "Nothing to optimize!" and a
        // refused question must both leave the document unmodified and its undo history intact.
        const bool merged = hint.startsWith(QLatin1String("Successfully"));
        QCOMPARE(f.window->Modified(), merged);
        QCOMPARE(f.window->listCommands().UndoEngine().CanUndo(), !merged);
        QCOMPARE(f.window->run().HintTag(), hint.isEmpty() ? -1 : 7);
        if (!hint.isEmpty())
            QCOMPARE(f.window->hintPanel().HintLbl->text(), hint);
        // The grid must have dropped the rows of the merged actions along with the document.
        QCOMPARE(controller(f).RowCount(), f.doc().ActionList().Count());
    }

    void optimizeCommandState()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        addWait(f, 1);
        f.add(3);
        f.window->listCommands().UpdateCommandStates();
        QVERIFY(!f.window->listCommands().EditCommand(QStringLiteral("OptimizeAct"))->isVisible());
        // The document now reads wait 1, kind 3, wait 2, wait 3. Only the last two waits are
        // neighbours that can merge, so the range 0 to 1 chosen further down holds nothing to
        // optimise.
        addWait(f, 2);
        addWait(f, 3);
        f.window->listCommands().UpdateCommandStates();
        QVERIFY(f.window->listCommands().EditCommand(QStringLiteral("OptimizeAct"))->isVisible());
        // A selection without anything to merge hides it although the document has something.
        controller(f).SelectRange(0, 1);
        f.window->listCommands().UpdateCommandStates();
        QVERIFY(!f.window->listCommands().EditCommand(QStringLiteral("OptimizeAct"))->isVisible());
    }

    void combine_data()
    {
        QTest::addColumn<bool>("press");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("changed");
        QTest::newRow("to click") << false << "3:0 7:5" << true;
        QTest::newRow("to press on buttons") << true << "1:0 1:0 7:5" << false;
    }
    void combine()
    {
        QFETCH(bool, press);
        QFETCH(QString, expected);
        QFETCH(bool, changed);
        WindowFixture f({QStringLiteral("-hidden")});
        // Param2 sets the two kind 1 actions apart. kinds() doesn't print it, so both read 1:0 in
        // the expected text.
        f.add(1, [](TMacroAction& a) { a.SetParam2(1); });
        f.add(1);
        addWait(f, 5);
        // The two lowest selected rows, whatever order they were selected in.
        for (int row : {2, 1, 0})
            controller(f).AddRowToSelection(row);
        // Clears the flag left by building the document, so that Modified() afterwards reports the
        // combine command alone.
        f.window->SetModified(false);
        ListCommands& commands = f.window->listCommands();
        press ? commands.CombinePressActExecute() : commands.CombineClickActExecute();
        QCOMPARE(kinds(f.doc()), expected);
        QCOMPARE(f.window->Modified(), changed);
    }

    void dropDownFollowsEditing()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        // The setting is written first and the window then rebuilt with it, because
        // DelActExecute() below runs with no dialog answer queued.
        f.settings([](TAppSettings& s) { s.ShowDelDlg = false; });
        f.window.reset();
        f.make();
        f.add(7, [](TMacroAction& a) { a.SetLabelName(QStringLiteral("Loop")); });
        f.add(3);
        // Retries while the event loop runs, since the box need not be filled the moment the
        // actions are added. The later comparisons are immediate on purpose.
        QTRY_COMPARE(dropDown(f), QStringList{QStringLiteral("Loop")});
        // A rename in the cell.
        controller(f).ActListEditingDone(4, 1, QStringLiteral("Next"));
        QCOMPARE(dropDown(f), (QStringList{QStringLiteral("Loop"), QStringLiteral("Next")}));
        // Deleting the row takes its label away at once, Undo brings it back.
        controller(f).SelectAndShowRow(0);
        f.window->listCommands().DelActExecute();
        QCOMPARE(dropDown(f), QStringList{QStringLiteral("Next")});
        // A disabled QAction ignores trigger(), so the command states are refreshed after the
        // deletion before Undo is triggered.
        f.window->UpdateUI();
        f.window->Command(TCommand::Undo)->trigger();
        // The label box lists what Undo put back once it opens, and while it shows at once.
        TListHeaderSearch& search = f.window->listCommands().headerSearch();
        search.ShowLabelSearch(true);
        QCOMPARE(dropDown(f), (QStringList{QStringLiteral("Loop"), QStringLiteral("Next")}));
        f.window->Command(TCommand::Redo)->trigger();
        QCOMPARE(dropDown(f), QStringList{QStringLiteral("Next")});
        f.window->Command(TCommand::Undo)->trigger();
        QCOMPARE(dropDown(f), (QStringList{QStringLiteral("Loop"), QStringLiteral("Next")}));
        search.ShowLabelSearch(false);
        // With the box closed the index is read again when it is next asked for.
        f.window->Command(TCommand::Redo)->trigger();
        f.window->Command(TCommand::Undo)->trigger();
        // LoadLabels() has to come before the drop-down is read: it is the request that rebuilds
        // the index. The entry must point at the action now in row 0, not at one from before the
        // Redo.
        QCOMPARE(search.LoadLabels().value(QStringLiteral("Loop")), f.doc().ActionList()[0]);
        QCOMPARE(dropDown(f), (QStringList{QStringLiteral("Loop"), QStringLiteral("Next")}));
        // A pasted labelled action enters the drop-down.
        controller(f).SelectAndShowRow(1);
        f.window->listCommands().EditCopyActExecute();
        f.window->listCommands().EditPasteActExecute();
        // The pasted copy keeps its label; the index has one action per name, the pasted one now.
        QCOMPARE(f.doc().ActionList().Count(), 3);
        QCOMPARE(f.doc().ActionList()[2]->LabelName(), QStringLiteral("Next"));
        QCOMPARE(f.window->listCommands().headerSearch().LoadLabels().value(QStringLiteral("Next")),
                 f.doc().ActionList()[2]);
        QCOMPARE(dropDown(f), (QStringList{QStringLiteral("Loop"), QStringLiteral("Next")}));
        // A saved and loaded document fills it from the file.
        const QString file = f.home.path() + QStringLiteral("/labels.qvf");
        QVERIFY(f.window->files().SaveMacroFile(file, false));
        f.window->ClearDocument();
        QCOMPARE(dropDown(f), QStringList{});
        f.window->files().LoadFromFile(file);
        QCOMPARE(dropDown(f), (QStringList{QStringLiteral("Loop"), QStringLiteral("Next")}));
        // Editing goes on through the normal handler after the load.
        f.doc().ActionList()[0]->SetLabelName(QString());
        // Both rows named "Next" still give a single entry, and clearing the label directly on the
        // action is enough to remove "Loop".
        QCOMPARE(dropDown(f), QStringList{QStringLiteral("Next")});
    }

    void editorHooks()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        f.add(7, [](TMacroAction& a) { a.SetLabelName(QStringLiteral("A")); });
        f.add(3);
        QStringList names;
        QVERIFY(EditorContext().OnGetLabelNames);
        EditorContext().OnGetLabelNames(names);
        QCOMPARE(names, QStringList{QStringLiteral("A")});
        QList<int> kindsSeen;
        // With false the walk runs from the last action to the first, so kind 3 is seen before
        // kind 7.
        EditorContext().OnIterateActions(false, [&](TMacroAction& a) {
            kindsSeen << a.ActionType();
            return true;
        });
        QCOMPARE(kindsSeen, (QList<int>{3, 7}));
        // Destroying the window must clear both hooks, or an editor could call into a window that
        // no longer exists.
        f.window.reset();
        QVERIFY(!EditorContext().OnGetLabelNames);
        QVERIFY(!EditorContext().OnIterateActions);
    }

    void findCommand()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        f.add(10, [](TMacroAction& a) { a.SetText(QStringLiteral("hello")); });
        QAction* find = f.window->Command(TCommand::Find);
        QCOMPARE(find->shortcuts().size(), 2);
        QCOMPARE(find->shortcuts().at(1), QKeySequence(Qt::CTRL | Qt::Key_H));
        QCOMPARE(find->text(), UiText(467)); // "Search && replace", translated with the window
        TFindRepDlg* dlg = f.window->listCommands().findRepDlg();
        QVERIFY(dlg != nullptr);
        QCOMPARE(dlg->parentWidget(), f.window.get());
        find->trigger();
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->isModal());
        QVERIFY(!dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        dlg->CloseBtnClick();
        QVERIFY(!dlg->isVisible());
        find->trigger();
        // Closing only hides the dialog; the second trigger has to show the same object again.
        QCOMPARE(f.window->listCommands().findRepDlg(), dlg);
        // The text is stored as "hello", so a hit on "HELLO" shows that this search ignores case.
        // The hit also moves the grid to its row.
        QVERIFY(f.window->listCommands().findReplace().FindText(QStringLiteral("HELLO"), 0, true));
        QCOMPARE(controller(f).GridRow(), 0);
    }

    void pictures()
    {
        // For looking at: the window with the label box open and a merge reported, and the find dialog.
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("QV_SCREENSHOT_DIR not set");
        WindowFixture f({QStringLiteral("-hidden")});
        f.add(7, [](TMacroAction& a) { a.SetLabelName(QStringLiteral("Start")); });
        addKeyDownUp(f, 40);
        addWait(f, 300);
        addWait(f, 200);
        f.add(3, [](TMacroAction& a) { a.SetLabelName(QStringLiteral("Stop")); });
        QTRY_COMPARE(dropDown(f).size(), 2);
        f.window->resize(900, 480);
        f.window->show();
        // Four selected rows are enough to avoid the whole-document question, for which no answer
        // is queued here.
        controller(f).SelectRange(1, 4);
        f.window->listCommands().OptimizeActExecute();
        f.window->listCommands().headerSearch().HeaderClicked(ActionListController::LabelCol);
        f.window->listCommands().headerSearch().LabelDropDown->setEditText(QStringLiteral("St"));
        f.window->listCommands().headerSearch().SearchLabel(TListHeaderSearch::Next);
        // Lets pending layout and paint events run before the window is grabbed.
        QTest::qWait(100);
        QVERIFY(f.window->grab().save(dir + QStringLiteral("/window-label-box.png")));
        f.window->listCommands().FindRepActExecute();
        f.window->listCommands().findRepDlg()->FindMemo->setPlainText(QStringLiteral("*st*"));
        QTest::qWait(100);
        QVERIFY(f.window->listCommands().findRepDlg()->grab().save(dir + QStringLiteral("/find-dialog.png")));
    }
};

// Supplies main() with an application object and runs the slots. The moc file has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowSearch)
#include "TestMainWindowSearch.moc"
