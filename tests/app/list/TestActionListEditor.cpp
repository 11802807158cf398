// SPDX-License-Identifier: GPL-3.0-or-later
// The list editor's structural edits: where inserted actions go, the filter they switch on, the key actions
// a hot-key press becomes, what one deletion takes with it, the undo steps each edit records, the group
// release when a leader goes, the Undo and Redo captions and the selection queries. Every test ends with the
// row invariant.
#include "tests/app/ActionListFixture.h"

#include "app/list/ActionListEditor.h"
#include "engine/play/ActionKindIds.h"
#include "model/ExShortcuts.h"
#include "model/UndoEngine.h"

#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

using IntList = QList<int>;

// Each test builds one of these from a spec string and gets a document, its history, the row
// controller and the editor wired together. The members' order matters: the controller takes the
// addresses of the document and the history, and the editor takes the controller and the history,
// so each must be declared after what it uses and is destroyed before it. The constructor body
// runs once all four exist, makes the document the current macro before filling it, and only then
// loads the rows.
struct Fixture {
    explicit Fixture(const QString& spec)
    {
        SetCurrentMacro(&doc);
        buildDocument(doc, spec);
        list.LoadRows();
    }
    // Runs before the members are destroyed, so the global current macro does not point at this
    // document while it is torn down.
    ~Fixture() { SetCurrentMacro(nullptr); }
    TMacroAction* at(int index) const { return doc.ActionList()[index]; }
    [[nodiscard]] int count() const { return doc.ActionList().Count(); }
    /// The steps of the history as "type@old/new", brackets as "[name" and "]".
    [[nodiscard]] QStringList steps() const
    {
        // An insertion at index 3 inside its bracket reads "[1310", "0@-1/3", "]". A position of
        // -1 stands for the side on which the action does not exist: the old one for an insertion,
        // the new one for a deletion.
        QStringList out;
        for (int i = 0; i < undo.Count(); ++i) {
            const TUndoAction s = undo.Step(i);
            if (s.UserActionType == UserAction::BracketStart)
                out << QStringLiteral("[%1").arg(s.ActionName);
            else if (s.UserActionType == UserAction::BracketEnd)
                out << QStringLiteral("]");
            else
                out << QStringLiteral("%1@%2/%3").arg(s.UserActionType).arg(s.OldPosition).arg(s.NewPosition);
        }
        return out;
    }
    TMacroFile doc;
    TUndoEngine undo;
    ActionListController list{&doc, &undo};
    ActionListEditor editor{list, undo};
};

/// Kind, first and third parameter of every action from `from` on: "4:55:1 5:0:0 ...".
QString keySequence(const TMacroFile& doc, int from)
{
    // Starting at `from` lets a test skip the actions its spec created and look only at what the
    // editor appended. The join leaves no trailing blank, so the result can be split at blanks
    // again to get one entry per action.
    QStringList out;
    for (int i = from; i < doc.ActionList().Count(); ++i) {
        const TMacroAction* a = doc.ActionList()[i];
        out << QStringLiteral("%1:%2:%3").arg(a->ActionType()).arg(a->Param1()).arg(a->Param3());
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each slot creates its own Fixture, so no history, selection or filter carries over between tests
// or between data rows. Qt Test calls a slot once for each row its _data partner adds.
class TestActionListEditor : public QObject
{
    Q_OBJECT

private slots:
    void insertionPlacement_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<bool>("addUndo");
        QTest::addColumn<bool>("insertFirst");
        QTest::addColumn<int>("index");
        // Three actions fill the indexes 0 to 2, so the appended one lands at 3.
        QTest::newRow("no current row: appended") << u"w c w"_s << -1 << true << false << 3;
        QTest::newRow("hint link at the start") << u"w c w"_s << -1 << true << true << 0;
        QTest::newRow("behind the current row") << u"w c w"_s << 0 << true << false << 1;
        // Differs from the first row only in addUndo. Without a recorded step and without a
        // current row the action goes to index 0 instead of the end.
        QTest::newRow("a replay without current row: at the start") << u"w c w"_s << -1 << false << false << 0;
        // The leader at 0 is collapsed over its members at 1 and 2. Going directly behind the
        // leader would give index 1 and split the group, so the new action goes to 3, before the
        // click.
        QTest::newRow("behind a collapsed group's last member") << u"Gw w* w*$ c"_s << 0 << true << false << 3;
        QTest::newRow("empty document") << u""_s << -1 << true << false << 0;
    }
    void insertionPlacement()
    {
        QFETCH(QString, spec);
        QFETCH(int, currentRow);
        QFETCH(bool, addUndo);
        QFETCH(bool, insertFirst);
        QFETCH(int, index);
        Fixture f(spec);
        // A data row with -1 leaves the freshly loaded list as it is, with no current row.
        if (currentRow >= 0)
            f.list.SelectRow(currentRow, true);
        f.editor.InsertFirst = insertFirst;
        TMacroAction* added = f.editor.InsertActionEx(makeAction(f.doc, ak::Wait), false, addUndo, true);
        // Returns from the slot on failure, so the lines below can use the pointer.
        QVERIFY(added != nullptr);
        QCOMPARE(f.doc.ActionList().IndexOf(added), index);
        // The new row replaces the earlier selection rather than joining it.
        QCOMPARE(f.list.SelectedRows(), std::vector<int>{f.list.RowOfAction(added)});
        QVERIFY(f.list.LastAction == nullptr);
        // A recorded insertion is one step inside a Create bracket, with -1 as the old position.
        // Without addUndo even the empty bracket must be missing.
        QCOMPARE(f.steps(), addUndo ? QStringList({QStringLiteral("[1310"), QStringLiteral("0@-1/%1").arg(index),
                                                   QStringLiteral("]")})
                                    : QStringList());
        checkRowInvariant(f.list);
    }

    void insertingAHiddenKindSwitchesItsFilterOn()
    {
        Fixture f(u"w c"_s);
        // Changing the flag alone does not touch the rows; the controller has to be told, so that
        // the key filter is really in force before the insertion.
        f.doc.SetShowKeys(false);
        f.list.DoViewFilterChanged();
        TMacroAction* added = f.editor.InsertActionEx(makeAction(f.doc, ak::KeyPress, 12), false, true, true);
        // The editor turns the document's own flag back on. Otherwise the user would insert an
        // action and see nothing appear, and the row lookup below would give -1.
        QVERIFY(f.doc.ShowKeys());
        QVERIFY(f.list.RowOfAction(added) >= 0);
        checkRowInvariant(f.list);
    }

    void aCancelledEditorInsertsNothing()
    {
        Fixture f(u"w c"_s);
        // A null action stands for an editor closed without a result. It must leave no trace, not
        // even an empty bracket in the history.
        QVERIFY(f.editor.InsertActionEx(nullptr, false, true, true) == nullptr);
        QCOMPARE(f.count(), 2);
        QCOMPARE(f.undo.Count(), 0);
    }

    void hotKeyPressBecomesKeyActions_data()
    {
        QTest::addColumn<int>("shortcut");
        QTest::addColumn<QString>("keys");
        // Key code 0 is the A key.
        QTest::newRow("Shift+Command+A") << int(ExShortcut::Shift | ExShortcut::Command | 0)
                                         << u"4:55:1 4:56:1 5:0:0 4:56:0 4:55:0"_s;
        // With code 255 no kind 5 action appears: the modifiers go down in the order 59, 58 and
        // come up in the reverse order 58, 59.
        QTest::newRow("modifiers only (code 255)") << int(ExShortcut::Control | ExShortcut::Option | 0xFF)
                                                   << u"4:59:1 4:58:1 4:58:0 4:59:0"_s;
        // Without modifier bits the shortcut is just its key code, and one kind 5 action is
        // enough.
        QTest::newRow("a key alone") << 36 << u"5:36:0"_s;
    }
    void hotKeyPressBecomesKeyActions()
    {
        QFETCH(int, shortcut);
        QFETCH(QString, keys);
        Fixture f(u"w"_s);
        auto hotkey = makeAction(f.doc, ak::HotkeyPress, shortcut);
        // One hot-key action goes in and up to five key actions come out. The caller gets the last
        // of them, and the hot-key action itself does not stay in the document.
        TMacroAction* last = f.editor.InsertActionEx(std::move(hotkey), false, true, true);
        // Index 0 holds the wait from the spec, so the key actions begin at 1.
        QCOMPARE(keySequence(f.doc, 1), keys);
        QCOMPARE(last, f.at(f.count() - 1));
        // One insertion step for every key action, each naming its own index, in one bracket: Undo takes them
        // all away and leaves no key held down.
        QStringList expected{QStringLiteral("[1310")};
        for (int i = 1; i < f.count(); ++i)
            expected << QStringLiteral("0@-1/%1").arg(i);
        expected << QStringLiteral("]");
        QCOMPARE(f.steps(), expected);
        // Step 0 is the opening bracket and action 0 is the wait, so step i and action i belong
        // together. For Shift+Command+A these are 1 to 5, with the closing bracket as step 6.
        for (int i = 1; i < f.count(); ++i)
            QCOMPARE(f.undo.Step(i).Data->ActionType(), f.at(i)->ActionType());
        checkRowInvariant(f.list);
    }

    void replayedMouseMoveJoinsThePathBefore()
    {
        Fixture f(u"c m"_s);
        // Makes the existing move the current row, so that the new move lands directly behind it
        // at index 2.
        f.list.SelectRow(1, true);
        auto move = makeAction(f.doc, ak::MouseMove, 500, 501);
        TMacroAction* added = f.editor.InsertActionEx(std::move(move), false, false, true);
        // The move is in the document but has no row: it becomes a hidden point of the path that
        // the move at index 1 starts, and that path now ends at 2.
        QCOMPARE(f.list.RowOfAction(added), -1);
        QVERIFY(!added->Visible());
        QCOMPARE(f.list.MousePathEndIndex(f.at(1)), 2);
        // addUndo is false, so the replay leaves the history as it was.
        QCOMPARE(f.undo.Count(), 0);
        checkRowInvariant(f.list);
    }

    void joinMouseMovePaths_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<int>("rows");
        // The second move loses its row to the first; the other data rows each have something that
        // keeps every move listed.
        QTest::newRow("two moves fold into one") << u"m m"_s << 1;
        // The labelled move keeps its own row, so a jump to the label still has a visible target.
        QTest::newRow("a label starts a path") << u"m ml"_s << 2;
        QTest::newRow("a relative move ends the run") << u"m mr m"_s << 3;
        QTest::newRow("a click between") << u"m c m"_s << 3;
    }
    void joinMouseMovePaths()
    {
        QFETCH(QString, spec);
        QFETCH(int, rows);
        // The click at index 0 is there only to give the list a loaded row; the spec's actions are
        // added behind it.
        Fixture f(QStringLiteral("c"));
        // Rows as the recorder leaves them: each move listed.
        buildDocument(f.doc, spec);
        // Gives every added action a row of its own, placed by the row of the action before it. As
        // nothing is folded yet, row and index are the same number.
        for (int i = 1; i < f.count(); ++i) {
            f.at(i)->SetVisible(true);
            f.list.InsertActionRow(f.at(i), i - 1);
        }
        f.editor.JoinMouseMovePaths(true);
        // The extra row is the leading click.
        QCOMPARE(f.list.RowCount(), rows + 1);
        // One step for each row that disappears and no bracket around them. For "m m" that is 3 -
        // 1 - 1 = 1, for "m mr m" it is 4 - 1 - 3 = 0.
        QCOMPARE(f.undo.Count(), f.count() - 1 - rows);
        for (int i = 0; i < f.undo.Count(); ++i)
            QCOMPARE(f.undo.Step(i).UserActionType, UserAction::FoldedMove);
    }

    // ---- Deleting ----

    void deleteActionTakesWhatItStandsFor_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<bool>("keepPaths");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("left"); // kinds of the actions left
        QTest::addColumn<int>("steps");    // type-1 steps, all at `index`
        // One visible row stands for the actions 1 to 3, so deleting it removes all three and
        // leaves the wait and the key.
        QTest::newRow("collapsed leader takes its group") << u"w Gc w* w*$ k"_s << true << 1 << u"7 4"_s << 3;
        QTest::newRow("path points when paths are kept") << u"w m m m c"_s << true << 1 << u"7 3"_s << 3;
        // The same document as above with path keeping off: only the move at index 1 goes, and the
        // two moves behind it stay.
        QTest::newRow("no path points when not kept") << u"w m m m c"_s << false << 1 << u"7 0 0 3"_s << 1;
        QTest::newRow("a plain action alone") << u"w c k"_s << true << 1 << u"7 4"_s << 1;
    }
    void deleteActionTakesWhatItStandsFor()
    {
        QFETCH(QString, spec);
        QFETCH(bool, keepPaths);
        QFETCH(int, index);
        QFETCH(QString, left);
        QFETCH(int, steps);
        Fixture f(spec);
        f.doc.SetSaveMousePath(keepPaths);
        // Taken before the deletion, as the reference for the copies kept in the history.
        const QString before = keySequence(f.doc, 0);
        // With a null action the index alone names the target.
        QVERIFY(f.editor.DeleteAction(nullptr, index, -1, true, false));
        QStringList kinds;
        for (const auto& a : f.doc.ActionList())
            kinds << QString::number(a->ActionType());
        QCOMPARE(kinds.join(QLatin1Char(' ')), left);
        // DeleteAction called directly adds no bracket; the bracket seen in other tests comes from
        // DeleteSelectedActions.
        QCOMPARE(f.undo.Count(), steps);
        // Each removal recorded its own copy at the index, in document order: replaying them backwards
        // restores the document.
        QStringList sequence = before.split(QLatin1Char(' '));
        // After each removal the next action moves up into the same index. Deleting three actions
        // from index 1 therefore records position 1 three times, with copies of the original
        // actions 1, 2 and 3.
        for (int i = 0; i < steps; ++i) {
            const TUndoAction s = f.undo.Step(i);
            QCOMPARE(s.UserActionType, UserAction::Deleted);
            QCOMPARE(s.OldPosition, index);
            QCOMPARE(QStringLiteral("%1:%2:%3").arg(s.Data->ActionType()).arg(s.Data->Param1()).arg(s.Data->Param3()),
                     sequence[index + i]);
        }
        checkRowInvariant(f.list);
    }

    void deleteOutsideTheDocumentDoesNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("negative without action") << -1;
        // The three actions have the indexes 0 to 2, so 3 is the first invalid one.
        QTest::newRow("past the end") << 3;
    }
    void deleteOutsideTheDocumentDoesNothing()
    {
        QFETCH(int, index);
        Fixture f(u"w c k"_s);
        QVERIFY(!f.editor.DeleteAction(nullptr, index, -1, true, false));
        QCOMPARE(f.count(), 3);
        QCOMPARE(f.undo.Count(), 0);
    }

    void deletingTheLastMemberMovesTheEndMarkBack()
    {
        Fixture f(u"gw c* k*$ p"_s);
        // Here the action is given and the index is -1, the opposite of the calls above: either
        // one is enough to name the target.
        QVERIFY(f.editor.DeleteAction(f.at(2), -1, -1, true, false));
        // The mark moves to the click, the last member left. The action now at index 2 is the one
        // that followed the group and must not take the mark over.
        QVERIFY(f.at(1)->EndOfGroup());
        QCOMPARE(f.at(1)->ChildOfGroup(), f.at(0));
        QVERIFY(!f.at(2)->EndOfGroup());
        checkRowInvariant(f.list);
    }

    void anExpandedLeaderDeletedAloneReleasesItsMembers()
    {
        Fixture f(u"w gc k* p*$ t"_s);
        f.list.SelectRow(1, true);
        QCOMPARE(f.editor.DeleteSelectedActions(), 1);
        QCOMPARE(f.count(), 4);
        // The members no longer name the freed leader (AddressSanitizer would catch a read through it).
        for (int i = 0; i < f.count(); ++i) {
            // All three links are checked on every action left, because a member keeping just one
            // of them would still count as grouped.
            QVERIFY(f.at(i)->ChildOfGroup() == nullptr);
            QVERIFY(f.at(i)->GroupAction() == nullptr);
            QVERIFY(!f.at(i)->EndOfGroup());
        }
        // The end mark the last member gave up is a step of its own, so that Undo gives it back.
        QCOMPARE(f.steps(), QStringList({u"[1311"_s, u"1@1/-1"_s, u"3@2/2"_s, u"]"_s}));
        checkRowInvariant(f.list);
    }

    void aLeaderInsideAGroupHandsItsMembersToThatGroup()
    {
        Fixture f(u"gw c* k*$ t"_s);
        // An inner leader at index 1 (as a paste or an undo may leave it): its members join the outer group.
        f.at(1)->SetGroupAction(nullptr);
        // Together with the cleared link above this turns a plain member into a leader, and the
        // next line puts the action at 2 under it.
        f.at(1)->SetGroup(QStringLiteral("inner"));
        f.at(2)->SetGroupAction(f.at(1));
        // The links were changed behind the controller's back, so the rows have to be rebuilt
        // before the editor works on them.
        f.list.LoadRows();
        QVERIFY(f.editor.DeleteAction(f.at(1), -1, -1, false, false));
        // Index 1 now holds the former action 2. It belongs to the outer leader instead of
        // pointing at the deleted inner one or dropping out of the group.
        QCOMPARE(f.at(1)->ChildOfGroup(), f.at(0));
        checkRowInvariant(f.list);
    }

    void deleteSelectedActionsInOneStep()
    {
        Fixture f(u"w c k p t"_s);
        // The rows are selected in the order 3, 1, 2 on purpose, so that the selection order
        // differs from the document order.
        f.list.SelectRow(3, true);
        f.list.AddRowToSelection(1);
        f.list.AddRowToSelection(2);
        // Three actions go and the result is 1, so it is no count of the deleted actions.
        QCOMPARE(f.editor.DeleteSelectedActions(), 1);
        QCOMPARE(keySequence(f.doc, 0), QStringLiteral("7:0:0 10:0:0"));
        // The deletions run from the highest index down whatever the selection order, so removing
        // one action does not shift the positions still to be handled.
        QCOMPARE(f.steps(), QStringList({u"[1311"_s, u"1@3/-1"_s, u"1@2/-1"_s, u"1@1/-1"_s, u"]"_s}));
        QCOMPARE(f.undo.UndoActionName(), UndoName::Delete);
        QVERIFY(f.list.SelectedRows().empty());
        // The deletion marks actions while it works. A mark left on a survivor could make a later
        // deletion take it too.
        for (const auto& a : f.doc.ActionList())
            QVERIFY(!a->MarkedForDelete());
        checkRowInvariant(f.list);
    }

    void undoCaptions_data()
    {
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("name");
        QTest::addColumn<QString>("caption");
        // Text 475 gives the Undo caption and 476 the Redo one. A step name of zero or less adds
        // no quoted part.
        QTest::newRow("no step name") << 475 << 0 << u"Undo"_s;
        QTest::newRow("negative name") << 476 << -1 << u"Redo"_s;
        QTest::newRow("delete") << 475 << 1311 << u"Undo \"Delete\""_s;
        QTest::newRow("create") << 476 << 1310 << u"Redo \"Create action\""_s;
    }
    void undoCaptions()
    {
        QFETCH(int, text);
        QFETCH(int, name);
        QFETCH(QString, caption);
        QCOMPARE(UndoCaption(text, name), caption);
    }

    // ---- Selection queries ----

    void selectionQueries_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<IntList>("rows"); // selected, the last one current
        QTest::addColumn<bool>("oneGroup");
        QTest::addColumn<bool>("breakpoint");
        QTest::addColumn<bool>("currentEnabled");
        QTest::addColumn<bool>("currentInGroup");
        // With nothing selected the answers are fixed defaults: one group and enabled are true,
        // the other two are false.
        QTest::newRow("no current row") << u"w c"_s << IntList{} << true << false << true << false;
        // The current row is 0, the leader, which counts as part of its own group.
        QTest::newRow("a leader and its member") << u"gw c*$ k"_s << IntList{1, 0} << true << false << true << true;
        QTest::newRow("a member") << u"gw cd*$ k"_s << IntList{1} << true << false << false << true;
        // Row 1 is a member of the first group and row 2 leads the second. Each is grouped, but
        // not in the same group.
        QTest::newRow("rows of two groups") << u"gw c*$ gk p*$"_s << IntList{1, 2} << false << false << true << true;
        QTest::newRow("an ungrouped row") << u"gw c*$ k"_s << IntList{1, 2} << false << false << true << false;
        // The breakpoint sits at row 1 between the selected rows 0 and 2, so the query must look
        // at the selected rows and not at the range they span.
        QTest::newRow("breakpoint outside the selection") << u"w cB k"_s << IntList{0, 2} << false << false << true
                                                          << false;
        QTest::newRow("breakpoint inside") << u"w cB k"_s << IntList{0, 1} << false << true << true << false;
    }
    void selectionQueries()
    {
        QFETCH(QString, spec);
        QFETCH(IntList, rows);
        QFETCH(bool, oneGroup);
        QFETCH(bool, breakpoint);
        QFETCH(bool, currentEnabled);
        QFETCH(bool, currentInGroup);
        Fixture f(spec);
        for (int r : rows)
            f.list.AddRowToSelection(r);
        // An empty list has no last element, and that data row needs the list to stay without a
        // current row.
        if (!rows.isEmpty())
            f.list.SetGridRow(rows.last());
        QCOMPARE(f.list.SelectionInOneGroup(), oneGroup);
        QCOMPARE(f.list.SelectionHasBreakpoint(), breakpoint);
        QCOMPARE(f.list.CurrentRowEnabled(), currentEnabled);
        QCOMPARE(f.list.CurrentRowInGroup(), currentInGroup);
    }

    void selectionHasMousePath()
    {
        Fixture f(u"m m m c m"_s);
        // The three leading moves fold into row 0, so row 1 is the click.
        f.list.SelectRow(1, true);
        QVERIFY(!f.list.SelectionHasMousePath());
        f.list.AddRowToSelection(0);
        QVERIFY(f.list.SelectionHasMousePath());
    }
};

// Nothing here creates a widget, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestActionListEditor)
#include "TestActionListEditor.moc"
