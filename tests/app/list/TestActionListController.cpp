// SPDX-License-Identifier: GPL-3.0-or-later
// The action list controller: which actions own rows, the row binding, row maintenance, groups, the view
// filter, going to a line, the selection lock and the routines that add actions. Every test ends with the
// row invariant (the rows are the shown actions, in order).
#include "tests/app/ActionListFixture.h"

#include "model/ActionListTexts.h"
#include "model/ExShortcuts.h"
#include "model/UndoEngine.h"

#include <QCoreApplication>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Builds small macro documents from one-line specs and compares the rows, selection, undo steps
// and document order the controller ends up with. The fixture joins a document, an undo engine and
// a controller, makes the document the current macro before filling it, and then loads the rows.
// Document indexes and grid rows are different numbers throughout: in "c Gc c* c*$ c" the last
// action has index 4 but row 2, because the collapsed members own no row. Tests with a _data twin
// run once per data row on a new fixture, so no state passes from one case to the next.
struct Fixture {
    explicit Fixture(const QString& spec)
    {
        // The current macro is global state, so it is set before the document is filled and
        // cleared in the destructor body, which runs while the document member still exists.
        SetCurrentMacro(&doc);
        buildDocument(doc, spec);
        list.LoadRows();
    }
    ~Fixture() { SetCurrentMacro(nullptr); }
    // The pointer is borrowed: the document's list keeps ownership, and the index counts every
    // action, including those without a row.
    TMacroAction* at(int index) const { return doc.ActionList()[index]; }
    TMacroFile doc;
    TUndoEngine undo;
    // Declared last because it is built from pointers to the two members above. Members are
    // destroyed in reverse order, so the controller goes first and its pointers stay valid for its
    // whole life.
    ActionListController list{&doc, &undo};
};

using IntList = QList<int>;

// Empty parts are skipped, so repeated blanks do no harm, but the result can never contain an
// empty string.
QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test finds the private slots through the meta-object and feeds each slot from the one named
// the same plus _data. The class has no fields, so the tests can run singly or in any order.
class TestActionListController : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfSmallDocuments_data();
    void rowsOfSmallDocuments();
    void unlistedActionsHaveNoRow();
    void indexOfFollowsTheDocument();
    void insertBehindUnlistedPredecessorsGoesToRowZero();
    void removingARowMovesTheCurrentRow_data();
    void removingARowMovesTheCurrentRow();
    void filterOffAndOnRestoresRows_data();
    void filterOffAndOnRestoresRows();
    void goToLine_data();
    void goToLine();
    void lockedSelectionIgnoresRequests();
    void recordedAbsoluteMovesShareOneRow();
    void collapseAndExpandRestoreMembers();
    void insertActionAfterAnchors_data();
    void insertActionAfterAnchors();
    void appendKeyPress_data();
    void appendKeyPress();
    void uniqueLabelName_data();
    void uniqueLabelName();
    void freedActionsLoseTheirRows();
};

// The expected lists hold the document index behind each row, top to bottom. In "m m m c m m"
// indexes 1 and 2 fold into the move at 0 and index 5 into the move at 4, which leaves 0, 3, 4.
void TestActionListController::rowsOfSmallDocuments_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("hiddenFilter"); // 0 none, 1 clicks, 2 mouse moves
    QTest::addColumn<IntList>("rows");
    QTest::newRow("path points fold into their first move") << "m m m c m m" << 0 << IntList{0, 3, 4};
    QTest::newRow("relative moves start rows") << "m mr m" << 0 << IntList{0, 1, 2};
    QTest::newRow("a labelled move starts a row") << "m ml m" << 0 << IntList{0, 1};
    QTest::newRow("collapsed members") << "c Gc c* c*$ c" << 0 << IntList{0, 1, 4};
    QTest::newRow("expanded members") << "c gc c* c*$ c" << 0 << IntList{0, 1, 2, 3, 4};
    QTest::newRow("filtered clicks") << "m c k c" << 1 << IntList{0, 2};
    QTest::newRow("filtered moves with their points") << "m m c m" << 2 << IntList{2};
    QTest::newRow("empty document") << "" << 0 << IntList{};
}

void TestActionListController::rowsOfSmallDocuments()
{
    QFETCH(QString, spec);
    QFETCH(int, hiddenFilter);
    QFETCH(IntList, rows);
    // The fixture starts empty, so the first row load sees nothing. The document is filled and the
    // filter set afterwards, and the second load has to build all the rows with the filter already
    // in force.
    Fixture f(QString{});
    buildDocument(f.doc, spec);
    if (hiddenFilter == 1)
        f.doc.SetShowMouseClicks(false);
    if (hiddenFilter == 2)
        f.doc.SetShowMouseMoves(false);
    f.list.LoadRows();
    QCOMPARE(rowIndexes(f.list), rows);

    // The loader's per-action event gives the same rows as the bulk build.
    ActionListController loaded(&f.doc);
    // The visible flag sits on the action and is therefore shared by both controllers. Clearing it
    // makes the second result depend on the per-action event instead of on what the bulk build
    // left behind.
    for (const auto& a : f.doc.ActionList())
        a->SetVisible(false);
    for (const auto& a : f.doc.ActionList())
        loaded.DoActionLoaded(a.get());
    // Loading one action at a time has to reach the same folding, grouping and filtering as the
    // bulk build, although each call comes as the document is walked from front to back.
    QCOMPARE(rowIndexes(loaded), rows);
    CHECK_ROWS(loaded);
    CHECK_ROWS(f.list);
}

void TestActionListController::unlistedActionsHaveNoRow()
{
    // Index 0 is a move with the path point 1, and index 2 a collapsed leader with the member 3,
    // so only 0 and 2 own rows.
    Fixture f(QStringLiteral("m m Gc c*$"));
    TMacroFile other;
    // This action is made for another document and never added to either list. The other document
    // is declared first so that it outlives the action.
    auto stranger = makeAction(other, 3);
    QCOMPARE(f.list.RowOfAction(f.at(1)), -1); // path point
    QCOMPARE(f.list.RowOfAction(f.at(3)), -1); // collapsed member
    QCOMPARE(f.list.RowOfAction(stranger.get()), -1);
    QCOMPARE(f.list.RowOfAction(nullptr), -1);
    // Valid rows run from 0 to the row count minus 1. Both neighbours of that range must give null
    // instead of reaching outside the rows.
    QCOMPARE(f.list.ActionOfRow(-1), nullptr);
    QCOMPARE(f.list.ActionOfRow(f.list.RowCount()), nullptr);
    // Routines that need the row of an unlisted action do nothing.
    f.list.RemoveActionRow(f.at(3), -1, true);
    // The flag is still set although the action has no row, so a visible action is not necessarily
    // a listed one, and the removal must give up before it changes the flag.
    QVERIFY(f.at(3)->Visible());
    f.list.DoJumpToAction(f.at(3));
    QVERIFY(f.list.SelectedRows().empty());
    CHECK_ROWS(f.list);
}

void TestActionListController::indexOfFollowsTheDocument()
{
    // The document changes behind the controller's back (moves far and near, actions taken out), and two
    // controllers over it ask in turn: each index is the document's, an action taken out has none.
    Fixture f(QStringLiteral("c ").repeated(200).trimmed());
    ActionListController second(&f.doc);
    MacroActionList& list = f.doc.ActionList();
    // Returns the first index at which the controller disagrees with the document, or -1 if they
    // agree throughout. A failed comparison thus names the place where the lookup went wrong.
    const auto check = [&](const ActionListController& c) {
        for (int i = 0; i < list.Count(); ++i)
            if (c.IndexOfAction(list[i]) != i)
                return i;
        return -1;
    };
    QCOMPARE(check(f.list), -1);
    // Moving the last action to the front shifts every other action by one, while the next call
    // only exchanges two neighbours. An index remembered from the first check would be wrong for
    // the whole list.
    list.Move(199, 0);
    list.Move(5, 6);
    QCOMPARE(check(second), -1);
    QCOMPARE(check(f.list), -1);
    // The extracted action is alive but owned by the local pointer, so it can still be asked
    // about. The actions that stood behind index 100 each move up by one.
    std::unique_ptr<TMacroAction> out = list.Extract(100);
    QCOMPARE(f.list.IndexOfAction(out.get()), -1);
    QCOMPARE(check(f.list), -1);
    for (int k = 0; k < 50; ++k)
        list.Move(list.Count() - 1, 0);
    QCOMPARE(check(second), -1);
    QCOMPARE(f.list.IndexOfAction(out.get()), -1);
    // Ownership goes back to the document and the local pointer becomes null. The action must be
    // found again, now at index 0, after it was reported as absent.
    list.Insert(0, std::move(out));
    QCOMPARE(check(f.list), -1);
    TMacroFile other;
    auto stranger = makeAction(other, 3);
    QCOMPARE(f.list.IndexOfAction(stranger.get()), -1);
    QCOMPARE(f.list.IndexOfAction(nullptr), -1);
    // The document was changed without row maintenance, so the rows are rebuilt before the
    // invariant is checked.
    f.list.LoadRows();
    CHECK_ROWS(f.list);
}

void TestActionListController::insertBehindUnlistedPredecessorsGoesToRowZero()
{
    Fixture f(QStringLiteral("c c k"));
    // With clicks hidden only the key at index 2 is listed, in row 0. The anchor at index 0 and
    // the click behind it have no row from which the new row's place could be counted.
    f.doc.SetShowMouseClicks(false);
    f.list.ApplyViewFilter();
    QCOMPARE(rowIndexes(f.list), IntList{2});
    f.list.SelectRow(0, true);
    TMacroAction* key = f.list.InsertActionAfter(f.at(0), makeAction(f.doc, 4), true, true);
    QCOMPARE(f.list.RowOfAction(key), 0);
    // The new action takes index 1, directly behind its anchor, which pushes the old key from
    // index 2 to 3. Both are listed, so the rows show 1 and 3.
    QCOMPARE(rowIndexes(f.list), (IntList{1, 3}));
    // The selection stays on its action, which moved down.
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{1});
    CHECK_ROWS(f.list);
}

// All numbers are rows, and "after" is counted once the removed row is gone. With 3 current and 4
// and 1 also selected, removing 3 leaves 1 as the first selected row; with 0 current and 2 and 4
// selected, the old row 2 becomes row 1.
void TestActionListController::removingARowMovesTheCurrentRow_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<IntList>("alsoSelected");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("after");
    // The removed current row hands over to the first row still selected, or to none.
    QTest::newRow("the current row alone") << 2 << IntList{} << 2 << -1;
    QTest::newRow("the current last row alone") << 4 << IntList{} << 4 << -1;
    QTest::newRow("the current row of a selection") << 3 << IntList{4, 1} << 3 << 1;
    QTest::newRow("the current row before the selected ones") << 0 << IntList{2, 4} << 0 << 1;
    // Another row: the current row stays on its action.
    QTest::newRow("a row above the current one") << 3 << IntList{} << 1 << 2;
    QTest::newRow("a row below the current one") << 1 << IntList{} << 3 << 1;
}

void TestActionListController::removingARowMovesTheCurrentRow()
{
    QFETCH(int, current);
    QFETCH(IntList, alsoSelected);
    QFETCH(int, removed);
    QFETCH(int, after);
    Fixture f(QStringLiteral("c k w t p"));
    // The current row is the one added last.
    std::vector<int> selected(alsoSelected.begin(), alsoSelected.end());
    // The intended current row goes in last, whatever its position, because the last row added
    // becomes the current one.
    selected.push_back(current);
    f.list.AddRowsToSelection(selected);
    QCOMPARE(f.list.GridRow(), current);
    // Kept as a pointer because row numbers shift on removal: with row 3 current and row 1
    // removed, the same action is found in row 2.
    TMacroAction* currentAction = f.list.ActionOfRow(current);
    f.list.RemoveActionRow(f.list.ActionOfRow(removed), -1, true);
    QCOMPARE(f.list.GridRow(), after);
    // When the current row itself goes, the action behind it is no longer current, so only its new
    // row number can be compared.
    if (current != removed)
        QCOMPARE(f.list.CurrentAction(), currentAction);
    CHECK_ROWS(f.list);
}

// The "hidden" column lists the indexes that remain in the list while the filter is off, not those
// that disappear. In "m ml c" the labelled move at index 1 stays although moves are hidden, and
// only the plain move at 0 goes.
void TestActionListController::filterOffAndOnRestoresRows_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("moves"); // the mouse-move filter, else the click filter
    QTest::addColumn<IntList>("hidden");
    QTest::newRow("clicks") << "m m c k c w" << false << IntList{0, 3, 5};
    QTest::newRow("moves with a path") << "m m c m k" << true << IntList{2, 4};
    QTest::newRow("a move after a move keeps its row") << "m ml c" << true << IntList{1, 2};
    QTest::newRow("clicks in a collapsed group") << "k Gk c* c*$ c" << false << IntList{0, 1};
}

void TestActionListController::filterOffAndOnRestoresRows()
{
    QFETCH(QString, spec);
    QFETCH(bool, moves);
    QFETCH(IntList, hidden);
    Fixture f(spec);
    const IntList before = rowIndexes(f.list);
    // Setting the flag on the document alone does not update the rows here; ApplyViewFilter has to
    // follow each change.
    auto setFilter = [&](bool show) {
        if (moves)
            f.doc.SetShowMouseMoves(show);
        else
            f.doc.SetShowMouseClicks(show);
        f.list.ApplyViewFilter();
    };
    setFilter(false);
    QCOMPARE(rowIndexes(f.list), hidden);
    CHECK_ROWS(f.list);
    setFilter(true);
    // Compared with the rows taken before the first switch, so path points and collapsed members
    // must not gain rows when the filter comes back on.
    QCOMPARE(rowIndexes(f.list), before);
    CHECK_ROWS(f.list);
}

void TestActionListController::goToLine_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<int>("undoSteps");
    QTest::newRow("into a collapsed group") << "c Gc c* c*$ k" << 3 << true << 2 << 1;
    QTest::newRow("into an expanded group") << "c gc c* c*$ k" << 3 << true << 2 << 0;
    QTest::newRow("behind a collapsed group") << "c Gc c* c*$ k" << 5 << true << 4 << 0;
    QTest::newRow("behind a path") << "m m m k" << 2 << true << 3 << 0;
    QTest::newRow("line 0") << "c k" << 0 << false << -1 << 0;
    QTest::newRow("negative") << "c k" << -1 << false << -1 << 0;
    QTest::newRow("past the end") << "c k" << 3 << false << -1 << 0;
    QTest::newRow("the last line of 1") << "k" << 1 << true << 0 << 0;
}

void TestActionListController::goToLine()
{
    QFETCH(QString, spec);
    QFETCH(int, line);
    QFETCH(bool, found);
    QFETCH(int, selectedIndex);
    QFETCH(int, undoSteps);
    Fixture f(spec);
    // The call both reports whether the line exists and moves the selection. A line that does not
    // exist must leave the selection and the undo list untouched.
    QCOMPARE(f.list.GoToLine(line), found);
    QCOMPARE(f.undo.Count(), undoSteps);
    // Going to a hidden member has to expand its group first, and that is recorded as a user
    // action so that it can be undone.
    if (undoSteps > 0)
        QCOMPARE(f.undo.Step(0).UserActionType, UserAction::Expanded);
    if (found) {
        QCOMPARE(f.list.SelectedRows().size(), std::size_t(1));
        QCOMPARE(f.list.CurrentAction(), f.at(selectedIndex));
    } else {
        QVERIFY(f.list.SelectedRows().empty());
    }
    CHECK_ROWS(f.list);
}

void TestActionListController::lockedSelectionIgnoresRequests()
{
    Fixture f(QStringLiteral("c k w t"));
    // Selected before the lock, so there is a known selection and current row that every request
    // below would change if it got through.
    f.list.SelectRow(1, true);
    f.list.LockSelectedRows();
    f.list.SelectRow(2, true);
    f.list.AddRowToSelection(3);
    f.list.ToggleRowSelection(1);
    f.list.SelectRange(0, 3);
    f.list.SelectRow(0, false);
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{1});
    QCOMPARE(f.list.GridRow(), 1);
    f.list.UnlockSelectedRows();
    f.list.AddRowToSelection(3);
    // Rows 2 and 0 are absent: requests made under the lock are dropped, not kept and carried out
    // on unlocking.
    QCOMPARE(f.list.SelectedRows(), (std::vector<int>{1, 3}));
    CHECK_ROWS(f.list);
}

void TestActionListController::recordedAbsoluteMovesShareOneRow()
{
    Fixture f(QString{});
    bool recording = true;
    // The hook is asked for the recording state and takes the variable by reference. It is set
    // before the first append, since that already depends on it.
    f.list.Hooks().Recording = [&] { return recording; };
    TMacroAction* first = f.list.AppendAction(makeAction(f.doc, 0, 5, 6), true, true, true);
    f.list.AppendAction(makeAction(f.doc, 0, 7, 8), true, true, true);
    TMacroAction* last = f.list.AppendAction(makeAction(f.doc, 0, 9, 10), true, true, true);
    QCOMPARE(f.list.RowCount(), 1);
    // The single row shows the start and the end of the path. The second move, 7 and 8, is in the
    // document but does not appear in the text.
    QCOMPARE(f.list.RowValueText(0), Param1String(*first) + QStringLiteral(" \u00BB ") + Param1String(*last));
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{0});
    // A relative move starts a row of its own.
    auto relative = makeAction(f.doc, 0, 1, 1);
    // Param5 marks the move as relative. It is set before the append, because that is when the
    // controller decides between a new row and the existing path.
    relative->SetParam5(1);
    f.list.AppendAction(std::move(relative), true, true, true);
    QCOMPARE(f.list.RowCount(), 2);
    CHECK_ROWS(f.list);
}

void TestActionListController::collapseAndExpandRestoreMembers()
{
    // Both groups start expanded, so rows equal indexes: the first group covers 1 to 3 and the
    // second 5 and 6. The second one is there to show that folding the first leaves it alone.
    Fixture f(QStringLiteral("c gc c* c*$ c gk k*$ c"));
    TMacroAction* leader = f.at(1);
    f.list.SelectRow(3, true); // a member
    leader->SetExpanded(false);
    // Setting the flag changes only the action; this call brings the rows into line and records
    // the undo step.
    f.list.ApplyGroupExpansion(leader, true);
    QCOMPARE(rowIndexes(f.list), (IntList{0, 1, 4, 5, 6, 7}));
    // The selected member lost its row, and the selection must not slide on to whatever now stands
    // in row 3.
    QVERIFY(f.list.SelectedRows().empty());
    CHECK_ROWS(f.list);
    leader->SetExpanded(true);
    f.list.ApplyGroupExpansion(leader, true);
    QCOMPARE(rowIndexes(f.list), (IntList{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(f.undo.Count(), 2);
    QCOMPARE(f.undo.Step(0).UserActionType, UserAction::Collapsed);
    QCOMPARE(f.undo.Step(1).UserActionType, UserAction::Expanded);
    // The step stores the leader's position, 1, and not that of a member. Step 0 is the older of
    // the two.
    QCOMPARE(f.undo.Step(1).OldPosition, 1);
    CHECK_ROWS(f.list);
}

// "index" is the place in the document and "row" the place in the grid. Behind the first move of
// "m m m c" the new action gets index 3, so that it does not split the path, but row 1, because
// the path fills only row 0.
void TestActionListController::insertActionAfterAnchors_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("row");
    QTest::newRow("a mouse move stands for its path's end") << "m m m c" << 0 << 3 << 1;
    QTest::newRow("a collapsed group's last member") << "Gc c* c*$ k" << 0 << 3 << 1;
    QTest::newRow("a member of a collapsed group") << "Gc c* c*$ k" << 1 << 3 << 1;
    QTest::newRow("the last action appends") << "c k" << 1 << 2 << 2;
    QTest::newRow("a path ending the document appends") << "c m m" << 1 << 3 << 2;
    QTest::newRow("no anchor: the start") << "c k" << -1 << 0 << 0;
}

void TestActionListController::insertActionAfterAnchors()
{
    QFETCH(QString, spec);
    QFETCH(int, anchor);
    QFETCH(int, index);
    QFETCH(int, row);
    Fixture f(spec);
    TMacroAction* wait =
        f.list.InsertActionAfter(anchor >= 0 ? f.at(anchor) : nullptr, makeAction(f.doc, 7), true, true);
    QCOMPARE(f.doc.ActionList().IndexOf(wait), index);
    QCOMPARE(f.list.RowOfAction(wait), row);
    // The controller remembers the action it inserted most recently, wherever it was placed, not
    // the one at the end of the document.
    QCOMPARE(f.list.LastAction, wait);
    CHECK_ROWS(f.list);
}

// Modifiers are pressed in a fixed order and released in reverse around one whole key press, so
// none stays down. Key code 0 is a real key and yields "5:0", whereas 255 adds no key press and
// leaves only the modifier going down and up.
void TestActionListController::appendKeyPress_data()
{
    QTest::addColumn<int>("shortcut");
    QTest::addColumn<QStringList>("actions"); // kind:key code:down
    QTest::newRow("Shift+Command+A") << int(ExShortcut::Shift | ExShortcut::Command | 0)
                                     << words("4:55:1 4:56:1 5:0 4:56:0 4:55:0");
    QTest::newRow("all modifiers") << int(ExShortcut::Shift | ExShortcut::Control | ExShortcut::Option |
                                          ExShortcut::Command | 36)
                                   << words("4:55:1 4:59:1 4:58:1 4:56:1 5:36 4:56:0 4:58:0 4:59:0 4:55:0");
    QTest::newRow("a modifier with a code above 254") << int(ExShortcut::Control | 255)
                                                      << words("4:59:1 4:59:0");
}

void TestActionListController::appendKeyPress()
{
    QFETCH(int, shortcut);
    QFETCH(QStringList, actions);
    Fixture f(QString{});
    TMacroAction* last = f.list.AppendKeyPress(TExShortcut(shortcut), true);
    QStringList got;
    for (const auto& a : f.doc.ActionList()) {
        QCOMPARE(a->Count(), 1);
        // Kind 4 is half a key press and needs Param3 to tell down from up. Other kinds are
        // written as kind and key code only.
        got << (a->ActionType() == 4 ? QStringLiteral("4:%1:%2").arg(a->Param1()).arg(a->Param3())
                                     : QStringLiteral("%1:%2").arg(int(a->ActionType())).arg(a->Param1()));
    }
    QCOMPARE(got, actions);
    QCOMPARE(last, f.doc.ActionList()[f.doc.ActionList().Count() - 1]);
    // Each generated action must own a row, as key actions do not fold together like moves.
    QCOMPARE(f.list.RowCount(), int(actions.size()));
    CHECK_ROWS(f.list);
}

// Numbering starts at 2 and goes on until a name is free: with "x" and "x_2" taken, " x " is
// trimmed to "x" and becomes "x_3".
void TestActionListController::uniqueLabelName_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unique");
    QTest::newRow("free") << words("y") << "x" << "x";
    QTest::newRow("taken") << words("x") << "x" << "x_2";
    QTest::newRow("trimmed, taken twice") << words("x x_2") << " x " << "x_3";
    // Built directly because words() drops empty parts and would give no label here at all.
    QTest::newRow("empty") << QStringList{QString()} << "  " << "";
}

void TestActionListController::uniqueLabelName()
{
    QFETCH(QStringList, labels);
    QFETCH(QString, text);
    QFETCH(QString, unique);
    Fixture f(QString{});
    for (const QString& label : labels)
        f.list.AppendAction(makeAction(f.doc, 7), false, true, true)->SetLabelName(label);
    QCOMPARE(f.list.UniqueLabelName(text), unique);
    CHECK_ROWS(f.list);
}

void TestActionListController::freedActionsLoseTheirRows()
{
    Fixture f(QStringLiteral("c k w t"));
    f.list.SelectRow(3, true);
    // Whoever frees an action without removing its row first leaves no dangling row behind.
    f.doc.ActionList().Delete(1);
    QCOMPARE(rowIndexes(f.list), (IntList{0, 1, 2}));
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{2});
    CHECK_ROWS(f.list);
    f.doc.Clear();
    QCOMPARE(f.list.RowCount(), 0);
    QVERIFY(f.list.SelectedRows().empty());
    // The remembered action was freed with the rest, so the pointer has to be reset instead of
    // being left dangling.
    QCOMPARE(f.list.LastAction, nullptr);
    CHECK_ROWS(f.list);
}

// The controller is tested without any widget, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestActionListController)
#include "TestActionListController.moc"
