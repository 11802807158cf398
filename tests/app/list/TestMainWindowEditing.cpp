// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's editing commands on the fake platform with scripted dialogs and driven editors: the
// insert commands (placement, presets, the AI gate, the target window), Delete with its confirmation, Edit
// and Edit all selected, Go to line, the loading guard and the command states as the window applies them.
#include "tests/app/MainWindowFixture.h"

#include "ai/AIEngine.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListEditor.h"
#include "app/list/ActionListModel.h"
#include "app/list/ActionListView.h"
#include "app/list/ListCommands.h"
#include "app/list/CommandStates.h"
#include "app/shell/HintPanel.h"
#include "dialogs/EditorContext.h"
#include "dialogs/MacroDlg.h"
#include "engine/record/Recorder.h"
#include "model/UndoEngine.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/ScopedAIEngines.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

// The reference belongs to the window, so it stays valid only while the fixture's window lives.
ActionListController& controller(WindowFixture& f)
{
    return f.window->actionList().Controller();
}

// Looks the action up by its object name among the window's edit commands. The callers use the
// result without testing it, so the warning is what puts an unknown name in the log.
QAction* command(WindowFixture& f, const char* name)
{
    QAction* a = f.window->listCommands().EditCommand(QLatin1String(name));
    if (a == nullptr)
        qWarning("no command %s", name);
    return a;
}

/// A step that sets the key editor's count and presses OK.
EditorHarness::Step setCount(int count)
{
    // The count is captured by value because the step runs later, when an editor opens, and by
    // then this function has returned.
    return [count](TMacroDlg& editor) {
        EditorHarness::apply(editor, {u"CountEdit"_s, count});
        EditorHarness::click(editor, u"OKBtn"_s);
    };
}

EditorHarness::Step pressOk()
{
    return [](TMacroDlg& editor) { EditorHarness::click(editor, u"OKBtn"_s); };
}

// Lists the action types in document order. It reads the document and not the rows of the list, so
// actions that the list hides are included too.
QList<int> kinds(const TMacroFile& doc)
{
    QList<int> out;
    for (const auto& a : doc.ActionList())
        out << a->ActionType();
    return out;
}

} // namespace

// Every test builds its own WindowFixture, so document, history, settings and scripted answers
// start fresh each time. The commands run synchronously: a test scripts the editors and dialogs
// first, triggers the command, and checks the result right after the call returns.
class TestMainWindowEditing : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The editor context is
    // reached through a free function and not through the fixture, so a preset or target window
    // set by one test would otherwise still be there in the next.
    void init() { ResetEditorContext(); }

    // ---- Inserting ----

    void insertCommandAddsBehindTheCurrentRow()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        f.add(ak::Wait);
        f.add(ak::Wait);
        EditorHarness editors;
        // Beep has no editor: the action is inserted at once. Without a current row it is appended.
        command(f, "InsertSoundAct")->trigger();
        // Type 7 is the wait and 34 the beep: two waits were there, and the beep went to the end.
        QCOMPARE(kinds(f.doc()), (QList<int>{7, 7, 34}));
        // With row 0 current the next beep goes to index 1, between the two waits, and 7, 7, 34
        // becomes 7, 34, 7, 34.
        controller(f).SelectRow(0, true);
        command(f, "InsertSoundAct")->trigger();
        QCOMPARE(kinds(f.doc()), (QList<int>{7, 34, 7, 34}));
        // The inserted row becomes the current one, so a further insert would follow it.
        QCOMPARE(controller(f).GridRow(), 1);
        QVERIFY(f.window->Modified());
        // The history holds the name as a code; the caption checked next is the text made from
        // that code.
        QCOMPARE(f.window->listCommands().UndoEngine().UndoActionName(), UndoName::CreateAction);
        QCOMPARE(f.window->Command(TCommand::Undo)->text(), u"Undo \"Create action\""_s);
    }

    void anInsertedActionBringsTheWindowToFront()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        EditorHarness editors;
        command(f, "InsertSoundAct")->trigger();
        // Checks that the insert took place before the window call is judged, since an insert that
        // did nothing would have no reason to raise the window.
        QCOMPARE(f.doc().ActionList().Count(), 1);
        // Through the platform, by the window's native id (the editors leave it behind other programs).
        QCOMPARE(f.fake->fakeWindows().calls(), QStringList{u"front %1"_s.arg(f.window->winId())});
    }

    void aCancelledEditorInsertsNothing()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        EditorHarness editors;
        editors.script([](TMacroDlg& editor) { EditorHarness::click(editor, u"CancelBtn"_s); });
        command(f, "InsertKeyAct")->trigger();
        // One run shows that the editor did open; without this check a command that did nothing at
        // all would pass the two checks below.
        QCOMPARE(editors.runs(), 1);
        QCOMPARE(f.doc().ActionList().Count(), 0);
        // A cancelled insert must leave no entry in the history either, or Undo would offer a step
        // with nothing behind it.
        QCOMPARE(f.window->listCommands().UndoEngine().Count(), 0);
    }

    void typedLettersAndTheCreateLinkPresetTheEditor_data()
    {
        // An empty letter stands for the create link. A count of -1 means that the row checks the
        // action's text and not its count.
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("param1");
        QTest::addColumn<int>("count");
        // The three letters give the same type 3 and differ in one value each: d has count 2 where
        // c has 1, and r has Param1 1 where c has 0.
        QTest::newRow("c") << u"c"_s << 3 << 0 << 1;
        QTest::newRow("d") << u"d"_s << 3 << 0 << 2;
        QTest::newRow("r") << u"r"_s << 3 << 1 << 1;
        QTest::newRow("create link") << QString() << 12 << 1 << -1;
    }
    void typedLettersAndTheCreateLinkPresetTheEditor()
    {
        QFETCH(QString, letter);
        QFETCH(int, kind);
        QFETCH(int, param1);
        QFETCH(int, count);
        WindowFixture f(QStringList{u"-hidden"_s});
        EditorHarness editors;
        bool activeWhileOpen = false;
        // The preset is switched off again by the time the command returns, so the flag can only
        // be sampled from inside the open editor.
        editors.script([&activeWhileOpen](TMacroDlg& editor) {
            activeWhileOpen = EditorContext().NewActionPreset.Active;
            EditorHarness::click(editor, u"OKBtn"_s);
        });
        // The link's handler is called directly, after a hint panel has been shown; a letter
        // arrives as the signal that the list view sends when one is typed.
        if (letter.isEmpty()) {
            f.window->run().ShowHintPanel(UiText(2032), UiText(198), 8);
            f.window->listCommands().CreateLblClick();
        }
        else
            emit f.window->actionList().ListView().LetterTyped(letter);
        QCOMPARE(editors.runs(), 1);
        // The preset has to be active while the editor is open and cleared afterwards. If it
        // stayed active, the next ordinary insert would start from it too.
        QVERIFY(activeWhileOpen);
        QVERIFY(!EditorContext().NewActionPreset.Active);
        QCOMPARE(f.doc().ActionList().Count(), 1);
        const TMacroAction* a = f.doc().ActionList()[0];
        QCOMPARE(int(a->ActionType()), kind);
        QCOMPARE(a->Param1(), param1);
        // The two letter-specific values are covered by Param1 and the count; the link's action is
        // recognised by its text, $START.
        if (count >= 0)
            QCOMPARE(a->Count(), count);
        else
            QCOMPARE(a->Text(), u"$START"_s);
    }

    void theListCountsDoubleClicksWithTheSystemsInterval_data()
    {
        // The interval that the fake system reports, in milliseconds; the clicks themselves are
        // spaced the same in both rows.
        QTest::addColumn<int>("systemMs");
        QTest::addColumn<bool>("doubleClick");
        // The second click comes 700 ms after the first, longer than the toolkit's own 400 ms.
        QTest::newRow("within a long interval") << 1500 << true;
        // 700 ms is past the system's 300 ms, so these are two single clicks and the action stays
        // enabled.
        QTest::newRow("after a short one") << 300 << false;
    }
    void theListCountsDoubleClicksWithTheSystemsInterval()
    {
        QFETCH(int, systemMs);
        QFETCH(bool, doubleClick);
        // The fixture is declared without arguments so that the fake system's interval can be set
        // before make() builds the window.
        WindowFixture f;
        f.fake->fakeSynth().setDoubleClickIntervalMs(systemMs);
        f.make();
        f.add(ak::Wait);
        f.window->resize(700, 500);
        f.window->show();
        // The click position comes from the view's layout and the clicks go to its viewport, so
        // the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        ActionListView& view = f.window->actionList().ListView();
        // The centre of the icon cell in row 0. Both clicks use this same point, so only the time
        // between them decides whether they form a double-click.
        const QPoint icon = view.visualRect(view.Model()->index(0, ActionListController::IconCol)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, icon);
        // qWait keeps the event loop turning, so timers started by the first click can run out as
        // they would for a user.
        QTest::qWait(700);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, icon);
        // A double-click on the icon disables the action.
        QCOMPARE(f.doc().ActionList()[0]->Enabled(), !doubleClick);
        f.window->SetModified(false);
    }

    void aDoubleClickThatDisablesSaysHowToUndoIt()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        f.add(ak::Wait);
        f.add(ak::Wait);
        // Row 1 is made current and the window refreshed first, so the double-click meets the
        // state it would have in use.
        controller(f).SelectRow(1, true);
        f.window->UpdateUI();
        ActionListView& view = f.window->actionList().ListView();
        // The view's signal is sent directly, which leaves mouse positions and click timing out of
        // this test.
        emit view.ActionDoubleClicked(1, 1);
        QVERIFY(!f.doc().ActionList()[1]->Enabled());
        // The tag tells which hint is showing: 11 is the one about the disabled action, and -1,
        // checked further down, means that none is.
        QCOMPARE(f.window->run().HintTag(), 11);
        QCOMPARE(f.window->hintPanel().HintLbl->text(), UiText(2046));
        // The first hint is put away here; otherwise its tag 11 would still be set at the last
        // check and hide whether the second double-click showed a hint of its own.
        f.window->run().HideHintPanel();
        // Enabling it again by the same double-click says nothing.
        emit view.ActionDoubleClicked(1, 1);
        QVERIFY(f.doc().ActionList()[1]->Enabled());
        QCOMPARE(f.window->run().HintTag(), -1);
        f.window->SetModified(false);
    }

    void altReleasePlaysTheSelectionWithAltIgnored()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        for (int code = 0; code < 3; ++code)
            f.addKeyPress(code);
        // Only the middle one of the key codes 0, 1 and 2 is selected, so a playback of the whole
        // list or from the row onwards would show up as extra keys.
        controller(f).SelectRow(1, true);
        f.window->UpdateUI();
        f.pressedKeys();
        // Starts at a value the recorder is not expected to have, so a playback that never reached
        // the callback fails the comparison below.
        int seenIgnoreState = -1;
        // The recorder's ignore state is set only for the length of the playback, so it is read
        // from a turn of the fake run loop while the window reports that it is playing.
        f.fake->fakeRunLoop().setOnTurn([&] {
            if (f.window->run().Playing())
                seenIgnoreState = f.window->recorder().IgnoreState;
        });
        emit f.window->actionList().ListView().PlaySelectionRequested();
        // The callback refers to local variables that are destroyed before the fixture, so it must
        // not stay installed until the fixture goes.
        f.fake->fakeRunLoop().setOnTurn({});
        QCOMPARE(f.pressedKeys(), QList<int>{1});
        // Alt is ignored during the playback, and the state is back at 0 afterwards, so later key
        // handling sees Alt again.
        QCOMPARE(seenIgnoreState, int(ssAlt));
        QCOMPARE(int(f.window->recorder().IgnoreState), 0);
    }

    void aiKindsWithoutConfiguredEngineOpenNoEditor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("AI text") << u"InsertOAITextAct"_s;
        QTest::newRow("AI image") << u"InsertOAIPicAct"_s;
        QTest::newRow("AI object search") << u"InsertAIFindPosAct"_s;
    }
    void aiKindsWithoutConfiguredEngineOpenNoEditor()
    {
        QFETCH(QString, name);
        WindowFixture f(QStringList{u"-hidden"_s});
        // Holds the list of engines empty until the end of the test, whatever the surrounding
        // set-up has.
        ScopedAIEngines none({});
        EditorHarness editors;
        // The command asks a question in place of opening the editor; No is queued as the answer,
        // so nothing is set up and nothing is inserted.
        f.dialogs.answerButtons({mrNo});
        f.window->listCommands().EditCommand(name)->trigger();
        // No editor run and no new action, but exactly one question: the command was refused with
        // a message and not silently dropped.
        QCOMPARE(editors.runs(), 0);
        QCOMPARE(f.doc().ActionList().Count(), 0);
        QCOMPARE(f.dialogs.buttonsDialogs().size(), std::size_t(1));
        QCOMPARE(f.dialogs.buttonsDialogs().back().Text, UiText(110));
    }

    void commandsAreSwallowedWhileLoading()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        f.add(ak::Wait);
        // The flag is set by hand, so the commands meet the loading state without a file being
        // read.
        f.window->busy().IsLoading = true;
        command(f, "InsertSoundAct")->trigger();
        // A row is selected and the states refreshed, so that Delete has something it could
        // remove. The single wait surviving shows the guard at work.
        controller(f).SelectRow(0, true);
        f.window->UpdateUI();
        command(f, "DelAct")->trigger();
        f.window->listCommands().CreateLblClick();
        // Neither the beep, the deletion nor the link's action got through: the wait added at the
        // start is alone.
        QCOMPARE(kinds(f.doc()), (QList<int>{7}));
        f.window->busy().IsLoading = false;
        // The same command works as soon as the flag is cleared, which shows that loading alone
        // held it back.
        command(f, "InsertSoundAct")->trigger();
        QCOMPARE(f.doc().ActionList().Count(), 2);
    }

    void targetWindowOfTheEditors_data()
    {
        // The title is joined to the program name in the window action's text, while owner and
        // chosen describe the window that the editors should get.
        QTest::addColumn<QString>("title");   // of the window action
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("owner");   // of the window chosen
        QTest::addColumn<QString>("chosen");  // its title; empty: any
        QTest::newRow("the named window") << u"Editor"_s << true << u"gedit"_s << u"Editor"_s;
        // No window is titled Gone, so the search falls back to the program: either gedit window
        // will do, and the empty last column skips the title check.
        QTest::newRow("another window of the program") << u"Gone"_s << true << u"gedit"_s << QString();
        QTest::newRow("disabled window action: the front window") << u"Editor"_s << false << u"front"_s
                                                                  << u"Front"_s;
    }
    void targetWindowOfTheEditors()
    {
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        QFETCH(QString, owner);
        QFETCH(QString, chosen);
        WindowFixture f(QStringList{u"-hidden"_s});
        // Makes a window entry from process id, program and title; the rectangle is the same for
        // all and plays no part in the choice.
        const auto window = [](int64_t pid, const QString& app, const QString& name) {
            platform::FakeWindow w;
            w.entry = platform::WindowEntry{pid, 0, app, name, QRect(0, 0, 100, 100), 0};
            return w;
        };
        // Two windows share process 100 and the program gedit, so the program alone can't tell
        // them apart. The window added last is the one expected as the front window when the
        // window action is disabled.
        f.fake->desktop.addWindow(window(100, u"gedit"_s, u"Other"_s));
        f.fake->desktop.addWindow(window(100, u"gedit"_s, u"Editor"_s));
        f.fake->desktop.addWindow(window(200, u"front"_s, u"Front"_s));
        // Type 8 is the window action. Its text is program and title with a bar between them, for
        // instance gedit|Editor.
        f.add(8, [&](TMacroAction& a) {
            a.SetText(u"gedit|"_s + title);
            a.SetEnabled(enabled);
        });
        f.add(ak::Wait);
        // The current row is the wait behind the window action, so the target has to be taken from
        // an action above it.
        controller(f).SelectRow(1, true);
        f.window->listCommands().SetEditorTargetWindow();
        QCOMPARE(EditorContext().TargetWindow.AppName, owner);
        if (!chosen.isEmpty())
            QCOMPARE(EditorContext().TargetWindow.WndName, chosen);
    }

    // ---- Deleting ----

    void deleteAsksAsSetUp_data()
    {
        // The columns are the setting before, the button pressed, the tick for not asking again,
        // whether the action goes, and the setting afterwards.
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("askAfter");
        QTest::newRow("no question") << false << 0 << false << true << false;
        QTest::newRow("yes") << true << int(mrYes) << false << true << true;
        QTest::newRow("yes, do not ask again") << true << int(mrYes) << true << true << false;
        QTest::newRow("no") << true << int(mrNo) << false << false << true;
        // The tick counts only together with Yes. After No the question stays switched on, or the
        // next Delete would remove actions unasked following a refusal.
        QTest::newRow("no with the tick") << true << int(mrNo) << true << false << true;
    }
    void deleteAsksAsSetUp()
    {
        QFETCH(bool, ask);
        QFETCH(int, answer);
        QFETCH(bool, tick);
        QFETCH(bool, deleted);
        QFETCH(bool, askAfter);
        WindowFixture f(QStringList{u"-hidden"_s});
        f.window->settings().ShowDelDlg = ask;
        f.add(ak::Wait);
        f.add(ak::KeyPress);
        controller(f).SelectRow(0, true);
        f.window->UpdateUI();
        // The answer is queued in the row without a question too; the count of dialogs below then
        // shows that none was opened.
        f.dialogs.answerCheckBox({{TModalResult(answer), tick}});
        command(f, "DelAct")->trigger();
        QCOMPARE(f.doc().ActionList().Count(), deleted ? 1 : 2);
        QCOMPARE(f.window->settings().ShowDelDlg, askAfter);
        QCOMPARE(f.dialogs.checkBoxDialogs().size(), std::size_t(ask ? 1 : 0));
        if (ask) {
            QCOMPARE(f.dialogs.checkBoxDialogs()[0].Text, UiText(34));
            QCOMPARE(f.dialogs.checkBoxDialogs()[0].CheckText, UiText(18));
        }
        if (deleted) {
            // Row 0 was deleted, and the key press that moved up into its place is now the current
            // row.
            QCOMPARE(controller(f).GridRow(), 0);
            QCOMPARE(f.window->Command(TCommand::Undo)->text(), u"Undo \"Delete\""_s);
        }
    }

    void undoAndRedoLeaveTheCommandsAsTheHistoryHasThem()
    {
        // The replay refreshes the window once, at its end: no turn of the event loop is needed for the
        // commands to follow the history and the selection.
        WindowFixture f(QStringList{u"-hidden"_s});
        // With the question switched off, Delete runs straight through and no dialog answer has to
        // be scripted.
        f.window->settings().ShowDelDlg = false;
        f.add(ak::Wait);
        f.add(ak::KeyPress);
        controller(f).SelectRow(1, true);
        f.window->UpdateUI();
        command(f, "DelAct")->trigger();
        QAction* undo = f.window->Command(TCommand::Undo);
        QAction* redo = f.window->Command(TCommand::Redo);
        // What the window should show after one step; the texts are compared along with the
        // enabled states because both follow the history.
        struct State {
            int rows;
            bool undo;
            bool redo;
            QString redoText;
        };
        // A failed comparison inside the lambda leaves only the lambda, so the steps after it may
        // still run; the test is reported as failed all the same.
        const auto check = [&](const State& want) {
            QCOMPARE(f.doc().ActionList().Count(), want.rows);
            QCOMPARE(undo->isEnabled(), want.undo);
            QCOMPARE(redo->isEnabled(), want.redo);
            QCOMPARE(redo->text(), want.redoText);
            // Delete is enabled only with something to delete, so this shows that the selection
            // was restored and reached the commands as well.
            QVERIFY(command(f, "DelAct")->isEnabled());
        };
        // The actions added by the fixture are not in the history, so the deletion is its single
        // step: one row left, Undo available, nothing to redo.
        check({1, true, false, u"Redo"_s});
        undo->trigger();
        // Undo brings the second row back and uses up the history, so Undo goes dark and Redo
        // takes over the name of the step. No events are processed between the trigger and this
        // check.
        check({2, false, true, u"Redo \"Delete\""_s});
        redo->trigger();
        check({1, true, false, u"Redo"_s});
    }

    // ---- Editing ----

    void editOfAnUnchangedActionChangesNothing()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        f.add(ak::KeyPress, [](TMacroAction& a) { a.SetCount(3); });
        // Adding the action is not the change under test, so the flag is cleared to make it show
        // the edit alone.
        f.window->SetModified(false);
        controller(f).SelectRow(0, true);
        EditorHarness editors;
        editors.script([](TMacroDlg& editor) { EditorHarness::click(editor, u"CancelBtn"_s); });
        f.window->listCommands().EditDlgActExecute();
        QCOMPARE(f.doc().ActionList()[0]->Count(), 3);
        QVERIFY(!f.window->Modified());
        // The counterpart of the cancelled run: the same command with count 5 and OK does change
        // the action and marks the document.
        editors.script(setCount(5));
        f.window->listCommands().EditDlgActExecute();
        QCOMPARE(f.doc().ActionList()[0]->Count(), 5);
        QVERIFY(f.window->Modified());
    }

    void editOfARecordedPath_data()
    {
        // The document starts with four actions: the wait, the listed move and two hidden points.
        // Yes leaves the wait and one move, which is 2.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("no keeps the path") << int(mrNo) << 4;
        QTest::newRow("yes removes its points") << int(mrYes) << 2;
    }
    void editOfARecordedPath()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        WindowFixture f(QStringList{u"-hidden"_s});
        f.add(ak::Wait);
        // A listed move and the two hidden points of its path.
        for (int i = 0; i < 3; ++i)
            f.add(ak::MouseMove, [i](TMacroAction& a) {
                // The three points are (0, 1), (10, 11) and (20, 21), so each can be told from the
                // others by its x value.
                a.SetParam1(10 * i);
                a.SetParam2(10 * i + 1);
                a.SetDelay(20);
            });
        // Four actions but two rows: the points after the first move belong to its path and get no
        // row of their own.
        QCOMPARE(f.window->run().RowCount(), 2);
        f.window->SetModified(false);
        // An entry is put into the history by hand, so that the last check can tell a history that
        // was cleared from one that was empty all along.
        f.window->listCommands().UndoEngine().AddUserAction(UserAction::Inserted, -1, 0, f.doc().ActionList()[0],
                                                            nullptr);
        controller(f).SelectRow(1, true);
        EditorHarness editors;
        int shownX = -1;
        editors.script([&shownX](TMacroDlg& editor) {
            // Param3 holds the x of the path's end here. 20 is the x of the last point, while the
            // listed move itself has 0.
            shownX = editor.MacroAction()->Param3();
            EditorHarness::click(editor, u"OKBtn"_s);
        });
        f.dialogs.answerButtons({TModalResult(answer)});
        f.window->listCommands().EditDlgActExecute();
        QCOMPARE(shownX, 20); // the editor saw the path as one move to its last point
        QCOMPARE(f.dialogs.buttonsDialogs().back().Text, UiText(36));
        QCOMPARE(f.doc().ActionList().Count(), left);
        // The document counts as modified after either answer, though the script presses OK
        // without changing a field.
        QVERIFY(f.window->Modified());
        // Removing the points shifted the indexes under the history: it is gone.
        QCOMPARE(f.window->listCommands().UndoEngine().Count(), answer == mrYes ? 0 : 1);
    }

    void editAllSelectedCarriesCompatibleChanges()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        for (int i = 0; i < 3; ++i)
            f.add(ak::KeyPress, [](TMacroAction& a) { a.SetCount(1); });
        f.add(ak::Wait);
        f.window->SetModified(false);
        // Rows 1, 0 and 3 are selected and row 2 is left out, so the selection holds a gap and one
        // action of another type.
        controller(f).SelectRow(1, true);
        controller(f).AddRowToSelection(0);
        controller(f).AddRowToSelection(3);
        // The current row supplies the action shown in the editor. It is set last, so that
        // extending the selection can't leave another row in that place.
        controller(f).SetGridRow(1);
        EditorHarness editors;
        // Unchanged: nothing happens.
        editors.script(pressOk());
        f.window->listCommands().EditSelDlgActExecute();
        QVERIFY(!f.window->Modified());
        QCOMPARE(editors.lastTitle(), UiText(721));
        // Only the count is changed. It goes to the selected key presses, rows 0 and 1, and passes
        // over row 2, which is not selected.
        editors.script(setCount(4));
        f.window->listCommands().EditSelDlgActExecute();
        const MacroActionList& list = f.doc().ActionList();
        QCOMPARE(list[0]->Count(), 4);
        QCOMPARE(list[1]->Count(), 4); // the template
        QCOMPARE(list[2]->Count(), 1); // not selected
        // The wait in row 3 is selected but is no key press, so it must not be turned into a copy
        // of the template.
        QCOMPARE(int(list[3]->ActionType()), int(ak::Wait));
        QVERIFY(f.window->Modified());
    }

    void editAllSelectedChangesWhatTheUserChanged_data()
    {
        QTest::addColumn<QString>("actions"); // w752 a wait, w100-200 a random one, kp4 a key press of H
        QTest::addColumn<int>("templ");       // the current row: the editor shows its action
        QTest::addColumn<QStringList>("fills");
        QTest::addColumn<QString>("rows");    // the list's value column, row by row

        // The recorded times 1015, 629 and 752 all differ, yet each selected wait takes the new
        // one.
        QTest::newRow("a new time of fixed waits")
            << u"w1015 w629 w752"_s << 2 << QStringList{u"ValCombo=250"_s} << u"250 ms | 250 ms | 250 ms"_s;
        // Ticking the box adds an upper limit to waits that had none, so both limits are carried
        // to all three rows.
        QTest::newRow("randomize ticked") << u"w1015 w629 w752"_s << 2
                                          << QStringList{u"RndCheck=1"_s, u"ValCombo=250"_s, u"ValComboMax=500"_s}
                                          << u"250 - 500 ms | 250 - 500 ms | 250 - 500 ms"_s;
        // Only the tick was changed, so each wait drops its own upper limit and keeps its own
        // lower one: 100, 300 and 500.
        QTest::newRow("randomize unticked") << u"w100-200 w300-400 w500-600"_s << 2
                                            << QStringList{u"RndCheck=0"_s} << u"100 ms | 300 ms | 500 ms"_s;
        // The upper limits 200, 400 and 600 were not touched in the editor, so each row keeps its
        // own beside the new 150.
        QTest::newRow("a new lower limit leaves the upper ones")
            << u"w100-200 w300-400 w500-600"_s << 2 << QStringList{u"ValCombo=150"_s}
            << u"150 - 200 ms | 150 - 400 ms | 150 - 600 ms"_s;
        // Row 1 goes from 300-400 to 300-600. Row 0 would become 1000-600, and its limits are
        // swapped to give 600-1000.
        QTest::newRow("an upper limit below a minimum keeps them in order")
            << u"w1000-1200 w300-400"_s << 1 << QStringList{u"ValComboMax=600"_s}
            << u"600 - 1000 ms | 300 - 600 ms"_s;
        // The key press is part of the selection but has no time to take over, so its row still
        // shows the key.
        QTest::newRow("a wait's time leaves a key press") << u"w1015 kp4 w752"_s << 2
                                                           << QStringList{u"ValCombo=250"_s}
                                                           << u"250 ms | H | 250 ms"_s;
    }
    void editAllSelectedChangesWhatTheUserChanged()
    {
        QFETCH(QString, actions);
        QFETCH(int, templ);
        QFETCH(QStringList, fills);
        QFETCH(QString, rows);
        WindowFixture f(QStringList{u"-hidden"_s});
        for (const QString& token : actions.split(u' ')) {
            // Tested first, because the code below takes everything after a single letter for the
            // limits of a wait.
            if (token.startsWith(u"kp")) {
                f.addKeyPress(token.mid(2).toInt());
                continue;
            }
            // w100-200 gives the two limits 100 and 200. w752 gives one, and Param2 then becomes
            // 0, which stands for a wait without an upper limit.
            const QStringList limits = token.mid(1).split(u'-');
            f.add(ak::Wait, [&](TMacroAction& a) {
                a.SetParam1(limits[0].toInt());
                a.SetDelay(a.Param1()); // the recorded time
                a.SetParam2(limits.size() > 1 ? limits[1].toInt() : 0);
            });
        }
        ActionListController& list = controller(f);
        // Every row is selected, including those whose type differs from the template's.
        list.SelectRow(0, true);
        for (int row = 1; row < list.RowCount(); ++row)
            list.AddRowToSelection(row);
        list.SetGridRow(templ);
        Fills steps;
        for (const QString& fill : fills) {
            // RndCheck=1 becomes the field RndCheck with the value true; the combo fields take
            // their text as it stands. The steps keep the order of the data row, so the tick comes
            // before the limits.
            const QString name = fill.section(u'=', 0, 0), value = fill.section(u'=', 1);
            steps.push_back({name, name.endsWith(u"Check") ? QVariant(value == u"1") : QVariant(value)});
        }
        EditorHarness editors;
        editors.script(EditorHarness::fillAndClose(steps));
        f.window->listCommands().EditSelDlgActExecute();

        QStringList shown;
        // Reads the text of the list's value column for each row, so the comparison covers what a
        // user would see and not just the stored numbers.
        for (int row = 0; row < list.RowCount(); ++row)
            shown << list.ActionValueText(list.ActionOfRow(row));
        QCOMPARE(shown.join(u" | "_s), rows);
        for (const auto& a : f.doc().ActionList()) {
            if (a->ActionType() != ak::Wait)
                continue;
            // What merging adds up is the time the list shows; the limits stay in order.
            QCOMPARE(a->Delay(), a->Param1());
            // A Param2 of 0 means no upper limit and is exempt from the order; otherwise it must
            // not lie below Param1, as the swapped 600-1000 shows.
            QVERIFY(a->Param2() == 0 || a->Param2() >= a->Param1());
        }
    }

    void mergeOfEditedWaitsAddsWhatTheListShows()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        for (int ms : {1015, 629, 752})
            f.add(ak::Wait, [ms](TMacroAction& a) {
                // Shown time and recorded time start out equal, as in a recording, so a difference
                // after the edit could only come from the edit.
                a.SetParam1(ms);
                a.SetDelay(ms);
            });
        ActionListController& list = controller(f);
        list.SelectRow(0, true);
        list.AddRowToSelection(1);
        list.AddRowToSelection(2);
        list.SetGridRow(2);
        EditorHarness editors;
        // All three waits are set to 250 ms through the editor, with row 2 as the template.
        editors.script(EditorHarness::fillAndClose({{u"ValCombo"_s, u"250"_s}}));
        f.window->listCommands().EditSelDlgActExecute();
        // A new selection of the first two rows only, so the third wait must come through the
        // merge untouched.
        list.SelectRow(0, true);
        list.AddRowToSelection(1);
        f.window->listCommands().OptimizeActExecute();
        QCOMPARE(list.RowCount(), 2);
        // 250 + 250 = 500. Had the edit left the recorded times behind, the merge would have added
        // 1015 + 629 = 1644.
        QCOMPARE(list.ActionValueText(list.ActionOfRow(0)), u"500 ms"_s);
        QCOMPARE(list.ActionValueText(list.ActionOfRow(1)), u"250 ms"_s);
    }

    void goToLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row"); // selected afterwards, -1 unchanged (row 0 stays)
        QTest::newRow("0") << u"0"_s << -1;
        QTest::newRow("-3") << u"-3"_s << -1;
        QTest::newRow("abc") << u"abc"_s << -1;
        QTest::newRow("past the end") << u"9"_s << -1;
        QTest::newRow("line 2") << u"2"_s << 1;
        QTest::newRow("inside a collapsed group") << u"4"_s << 3;
    }
    void goToLine()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        WindowFixture f(QStringList{u"-hidden"_s});
        f.add(ak::Wait);
        f.add(ak::Wait);
        // The third action leads a group whose only other member is the key press, which is
        // therefore also marked as the group's end.
        TMacroAction* leader = f.add(ak::Wait);
        TMacroAction* member = f.add(ak::KeyPress);
        leader->SetGroup(u"g"_s);
        member->SetGroupAction(leader);
        member->SetEndOfGroup(true);
        leader->SetExpanded(false);
        // The calls above set only the actions' own data; this brings the rows of the list in line
        // with the collapsed group.
        controller(f).ApplyGroupExpansion(leader, false);
        QCOMPARE(f.window->run().RowCount(), 3);
        controller(f).SelectRow(0, true);
        f.dialogs.answerInputBox({typed});
        f.window->listCommands().GoToLineActExecute();
        QCOMPARE(f.dialogs.inputBoxes().back().Caption, UiText(1873));
        QCOMPARE(controller(f).GridRow(), row < 0 ? 0 : row);
    }

    // ---- Command states ----

    void statesReachTheCommands()
    {
        // The second argument takes the editing commands away, while playing remains available.
        WindowFixture f({u"-hidden"_s, u"-norec"_s});
        f.add(ak::Wait);
        f.add(ak::Wait);
        controller(f).SelectRow(0, true);
        f.window->UpdateUI();
        // A row is selected, so a missing selection can't be what disables Delete here.
        QVERIFY(!command(f, "DelAct")->isEnabled());
        QVERIFY(!command(f, "InsertSoundAct")->isEnabled());
        QVERIFY(f.window->Command(TCommand::Play)->isEnabled());
        // New is hidden altogether, unlike Delete, which is checked for being disabled.
        QVERIFY(!f.window->Command(TCommand::New)->isVisible());
    }

    // Every target the rules name is an object of the window, or on the list of targets not built (and then
    // it really is not there).
    void everyTargetOfTheRulesIsBuilt()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        for (const TTargetState& s : ComputeCommandStates(TCommandStateInput{})) {
            // A target may be an action or a tool button, so the name is looked up as both.
            const bool there = f.window->findChild<QAction*>(s.Name) || f.window->findChild<QToolButton*>(s.Name);
            // Being there and being listed as not built must exclude each other: this fails for a
            // target that is neither, and also for one that was built but is still listed.
            QVERIFY2(there != IsTargetNotBuilt(s.Name), qPrintable(s.Name));
        }
        // The opposite direction: each entry of the list must still be named by the rules, so an
        // entry for a target they have dropped fails.
        for (const TTargetNotBuilt& t : TargetsNotBuilt())
            QVERIFY2(FindTargetState(ComputeCommandStates(TCommandStateInput{}), QLatin1String(t.Name)), t.Name);
    }

    // The list's menu as the selection leaves it: the items shown, a "-" before those shown disabled.
    void listMenuFollowsTheSelection_data()
    {
        // The rows to select before the menu is read. The value {0} also makes the test build a
        // collapsed group first.
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("items");
        // Edit, Delete and the play items stay in the menu but are disabled without a row, while
        // the enabling item is left out completely.
        QTest::newRow("no row") << QList<int>{} << false
                                << "-EditItem -DelAct InsertActItem RecInsertItem RecSmartInsertItem -EditPasteItem -ToggleBreakpointAct "
                                   "SelectAllAct GoToLineAct -PlayPosItem -PlaySelAct -PlayToPosItem OptimizeAct";
        // Paste is shown disabled because nothing has been copied; the next case differs from this
        // one in that item alone.
        QTest::newRow("one row") << QList<int>{1} << false
                                 << "EditItem DelAct InsertActItem RecInsertItem RecSmartInsertItem -EditPasteItem EnDisAct "
                                    "ToggleBreakpointAct SelectAllAct GoToLineAct PlayPosItem PlaySelAct PlayToPosItem "
                                    "OptimizeAct";
        QTest::newRow("one row, actions copied")
            << QList<int>{1} << true
            << "EditItem DelAct InsertActItem RecInsertItem RecSmartInsertItem EditPasteItem EnDisAct ToggleBreakpointAct SelectAllAct "
               "GoToLineAct PlayPosItem PlaySelAct PlayToPosItem OptimizeAct";
        // Several rows: no Edit, insert, paste or play-from/to items, and Edit all selected instead.
        QTest::newRow("several rows") << QList<int>{1, 2} << true
                                      << "EditSelDlgAct DelAct EnDisAct GroupAct SelectAllAct GoToLineAct PlaySelAct "
                                         "OptimizeAct";
        // A collapsed leader: the group's enabling, ungrouping and colour instead of the action's enabling.
        QTest::newRow("collapsed leader") << QList<int>{0} << false
                                          << "EditItem DelAct InsertActItem RecInsertItem RecSmartInsertItem -EditPasteItem EnDisGroupAct "
                                             "ToggleBreakpointAct UngroupAct GroupColorItem SelectAllAct GoToLineAct "
                                             "PlayPosItem PlaySelAct PlayToPosItem OptimizeAct";
    }
    void listMenuFollowsTheSelection()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, copied);
        QFETCH(QString, items);
        WindowFixture f(QStringList{u"-hidden"_s});
        for (int i = 0; i < 5; ++i)
            f.add(ak::Wait, [i](TMacroAction& a) { a.SetDelay(i); });
        if (rows == QList<int>{0}) {
            // Rows 0 and 1 become a collapsed group: its leader is row 0.
            controller(f).SelectRow(0, true);
            controller(f).AddRowToSelection(1);
            // Groups the two selected rows and collapses them, so row 0 then stands for both
            // actions.
            controller(f).GroupSelection(true);
        }
        if (copied) {
            // Copying needs a selection of its own. Row 3 lies outside the rows under test and is
            // deselected again below.
            controller(f).SelectRow(3, true);
            command(f, "EditCopyAct")->trigger();
        }
        // Drops whatever the set-up selected, so that the selection consists of exactly the rows
        // of the data row, or of none.
        controller(f).SelectRow(-1, false);
        for (int r : rows)
            controller(f).AddRowToSelection(r);
        // The menu's items get their states from this refresh; without it they could still show
        // those of an earlier selection.
        f.window->UpdateUI();
        QMenu* menu = f.window->listCommands().listPopup();
        QStringList shown;
        // Separators and hidden items are skipped; the rest are listed by object name in menu
        // order, so a moved item fails the comparison too.
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                shown << (a->isEnabled() ? QString() : u"-"_s) + a->objectName();
        QCOMPARE(shown.join(u' '), items);
        // An item runs its command.
        if (rows == QList<int>{1} && copied) {
            // One action was copied, so running the menu's Paste item must add exactly one.
            const int before = f.doc().ActionList().Count();
            menu->findChild<QAction*>(u"EditPasteItem"_s)->trigger();
            QCOMPARE(f.doc().ActionList().Count(), before + 1);
        }
    }

    // The record button runs the plain recording on an empty list and the insert recording on one with rows;
    // whichever it runs, it offers no menu of the commands it ran before, and its caption says what it does
    // (it used to read "Record a new macro" while it appended to the open one).
    void theRecordButtonRunsOneCommand()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        QToolButton* button = f.window->RecBtn();
        f.window->UpdateUI();
        // The list is empty, so the button stands for the plain recording.
        QCOMPARE(button->defaultAction(), f.window->Command(TCommand::Rec));
        QCOMPARE(button->text(), UiText(710));
        f.add(ak::Wait);
        f.add(ak::Wait);
        // Rows exist but none is selected, which is the case that gives the button caption 441.
        controller(f).SelectRow(-1, false);
        f.window->UpdateUI();
        QCOMPARE(button->defaultAction(), f.window->Command(TCommand::RecInsert));
        // A tool button keeps each action that was once its default and offers them as a menu, so
        // the plain recording has to be removed when the insert recording takes over.
        QCOMPARE(button->actions().size(), 1);
        QCOMPARE(button->text(), UiText(441));
        // Selecting a row changes only what the caption says: 442 in place of 441.
        controller(f).SelectRow(0, true);
        f.window->UpdateUI();
        QCOMPARE(button->text(), UiText(442));
    }
};

QTEST_MAIN(TestMainWindowEditing)
#include "TestMainWindowEditing.moc"
