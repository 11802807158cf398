// SPDX-License-Identifier: GPL-3.0-or-later
// Groups in the action list: forming one from the selection, dissolving groups, releasing the members of a
// leader that goes, enabling and disabling, breakpoints and the group colours; and a seeded run of random
// edits after which the groups are still well formed and Undo gives the first document back byte for byte.
#include "tests/app/EditFixture.h"

#include "engine/play/ActionKindIds.h"

#include <QRandomGenerator>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

/// Per action: "-" without a stored leader, else the index of the leader it points to.
QString linkText(const TMacroFile& doc)
{
    // A leader prints "-" like an ungrouped action, since it has no leader of its own: "w gc k*$"
    // gives "- - 1". Indexes count actions and not rows, so collapsed members are listed too.
    QStringList parts;
    const MacroActionList& list = doc.ActionList();
    for (const auto& a : list)
        parts << (a->ChildOfGroup() ? QString::number(list.IndexOf(a->ChildOfGroup())) : QStringLiteral("-"));
    return parts.join(QLatin1Char(' '));
}

/// Per action: 1 enabled, 0 disabled.
QString enabledText(const TMacroFile& doc)
{
    // One character per action in document order, hidden members included, so a collapsed group
    // shows whether its members were switched as well.
    QString s;
    for (const auto& a : doc.ActionList())
        s += a->Enabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

/// The groups are well formed: a member's leader stands before it with only actions of the same group in
/// between and no end mark before the member; a leader lies in no other group; a group has at most one end
/// mark, on its last action; and the links are the ones the stored group data gives (what Undo and a reload
/// derive).
void checkGroups(TMacroFile& doc)
{
    // The QVERIFY macros here return from this helper alone. A test has to call it through
    // CHECK_GROUPS, or look at currentTestFailed() itself, to stop on a failure.
    const MacroActionList& list = doc.ActionList();
    for (int i = 0; i < list.Count(); ++i) {
        const TMacroAction* a = list[i];
        // A non-empty group id is what makes an action a leader.
        if (!a->Group().isEmpty())
            QVERIFY2(a->ChildOfGroup() == nullptr, qPrintable(QStringLiteral("leader %1 inside a group").arg(i)));
        const TMacroAction* leader = a->ChildOfGroup();
        if (!leader)
            continue;
        const int l = list.IndexOf(leader);
        QVERIFY2(l >= 0 && l < i, qPrintable(QStringLiteral("member %1: leader not before it").arg(i)));
        QVERIFY2(!leader->Group().isEmpty(), qPrintable(QStringLiteral("member %1: leader without id").arg(i)));
        // The walk starts at the leader itself, so a leader that carries an end mark can have no
        // members. For leader 1 and member 3 it looks at actions 1 and 2; the member's own end
        // mark is allowed, as it may be the last one.
        for (int k = l; k < i; ++k) {
            QVERIFY2(list[k]->GroupAction() == leader, qPrintable(QStringLiteral("member %1: run broken at %2").arg(i).arg(k)));
            QVERIFY2(!list[k]->EndOfGroup(), qPrintable(QStringLiteral("member %1: end mark at %2").arg(i).arg(k)));
        }
    }
    // The relinking writes the links anew, so their text has to be taken first. If both texts
    // agree, the check has left the links as it found them.
    const QString links = linkText(doc);
    RelinkGroupsFromPositions(doc);
    QCOMPARE(linkText(doc), links);
}

// A macro, because the return has to leave the calling test and not just a helper. The do/while
// makes it a single statement that is safe to use after an if.
#define CHECK_GROUPS(doc)                                                                                     \
    do {                                                                                                      \
        checkGroups(doc);                                                                                     \
        if (QTest::currentTestFailed())                                                                       \
            return;                                                                                           \
    } while (false)

/// A random document of `count` actions: runs of plain actions and closed groups of two to four.
QString randomSpec(QRandomGenerator& rng, int count)
{
    // The m stands twice, so it is drawn two times in nine. The size less one keeps the
    // terminating zero out of the draw.
    const char kinds[] = "wckptmmxf";
    QStringList tokens;
    while (tokens.size() < count) {
        // A run has one to four actions but never more than are still wanted: with four of five
        // tokens made, the last run is a single action.
        const int run = std::min(count - int(tokens.size()), 1 + int(rng.bounded(4)));
        // A run of two or more becomes a group one time in three. For a single action the second
        // draw is skipped, which still gives the same document for the same seed.
        const bool group = run >= 2 && rng.bounded(3) == 0;
        for (int i = 0; i < run; ++i) {
            QString t = QString(QLatin1Char(kinds[rng.bounded(quint32(sizeof kinds - 1))]));
            // G makes a collapsed leader and g an expanded one; the others in the run get the
            // member mark. A run of three may come out as "Gk p* t*$".
            if (group && i == 0)
                t.prepend(rng.bounded(2) ? QLatin1Char('G') : QLatin1Char('g'));
            else if (group)
                t += QLatin1Char('*');
            if (group && i == run - 1)
                t += QLatin1Char('$');
            tokens << t;
        }
    }
    return tokens.join(QLatin1Char(' '));
}

} // namespace

// The tests build their document from a short text, one token per action: the letter is the kind,
// g or G in front marks an expanded or collapsed leader, * a member, $ the end of a group, d a
// disabled action and B a breakpoint. So "w Gc k*$ p" has four actions but three rows. Each
// function with a _data partner runs once per row of that table.
class TestListGroups : public QObject
{
    Q_OBJECT

private slots:
    void groupSelection_data();
    void groupSelection();
    void ungroup_data();
    void ungroup();
    void leaderRemoved_data();
    void leaderRemoved();
    void attachFollowers_data();
    void attachFollowers();
    void enable_data();
    void enable();
    void breakpoints();
    void colours();
    void pastedLeaderClosesItsGroup();
    void randomEdits_data();
    void randomEdits();
};

void TestListGroups::groupSelection_data()
{
    // The selected column holds rows, while order and links count actions. In the order text
    // parentheses enclose a group and a minus follows a collapsed leader.
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("collapse");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("links");
    QTest::addColumn<int>("rows");
    // The three moves share row 2, so selecting rows 0 and 2 takes five actions, the unselected
    // row 1 between them included. Afterwards w, c, the path and k make four rows.
    QTest::newRow("a mouse move last takes its whole path")
        << "w c m m m k" << QList<int>{0, 2} << false << "(7:100 3:101 0:20 0:30 0:40) 4:105" << "- 0 0 0 0 -" << 4;
    QTest::newRow("a collapsed leader last takes its group")
        << "w c Gk p* t*$ x" << QList<int>{0, 2} << false << "(7:100 3:101 4:102 5:103 10:104) 9:105"
        << "- 0 0 0 0 -" << 6;
    // The selection is given from the bottom up, and its order must not matter. The outer
    // parentheses stay in the order text although p and t have lost their leader, so the links
    // column is what shows the split.
    QTest::newRow("inside a group it splits")
        << "gw c* k* p* t*$ x" << QList<int>{2, 1} << false << "(7:100 (3:101 4:102) 5:103 10:104) 9:105"
        << "- - 1 - - -" << 6;
    QTest::newRow("collapsed with Collapse") << "w c k p" << QList<int>{1, 2} << true << "7:100 (3:101- 4:102) 5:103"
                                              << "- - 1 -" << 3;
    // Row 2 is p, because k is hidden under its collapsed leader. The old leader c becomes a plain
    // member of w, and all five actions have a row of their own.
    QTest::newRow("over a group it absorbs it")
        << "w Gc k*$ p t" << QList<int>{0, 2} << false << "(7:100 3:101 4:102 5:103) 10:104" << "- 0 0 0 -" << 5;
    QTest::newRow("one row does nothing") << "w c k" << QList<int>{1} << false << "7:100 3:101 4:102" << "- - -" << 3;
}

void TestListGroups::groupSelection()
{
    QFETCH(QString, spec);
    QFETCH(QList<int>, selected);
    QFETCH(bool, collapse);
    QFETCH(QString, order);
    QFETCH(QString, links);
    QFETCH(int, rows);
    EditFixture f(spec);
    // The stored bytes are kept to compare with after Undo; they catch changes that the order and
    // link texts do not show.
    const QByteArray before = actionBytes(f.doc);
    for (int r : selected)
        f.list.AddRowToSelection(r);
    f.list.GroupSelection(collapse);
    CHECK_ROWS(f.list);
    CHECK_GROUPS(f.doc);
    QCOMPARE(orderText(f.doc), order);
    QCOMPARE(linkText(f.doc), links);
    QCOMPARE(f.list.RowCount(), rows);
    // With fewer than two rows selected the command must leave no undo step, so there is nothing
    // to take back.
    if (selected.size() < 2) {
        QVERIFY(!f.undo.CanUndo());
        return;
    }
    // One step gives back every action's group data.
    QCOMPARE(f.undo.UndoActionName(), UndoName::Group);
    QVERIFY(f.replay.UndoActExecute());
    // Nothing may be left to undo after one step: grouping, absorbing an old group and collapsing
    // all belong to the same step.
    QVERIFY(!f.undo.CanUndo());
    QCOMPARE(actionBytes(f.doc), before);
    CHECK_ROWS(f.list);
    CHECK_GROUPS(f.doc);
}

void TestListGroups::ungroup_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("links");
    // Selecting the member in row 2 is enough to dissolve its whole group, the leader included.
    QTest::newRow("a group") << "w gc k* p*$ t" << QList<int>{2} << "7:100 3:101 4:102 5:103 10:104" << "- - - - -";
    // The group of w has no end mark and ran only up to the next leader. Once gk is dissolved, w
    // takes k and p and also t, which the end mark on p had kept out; hence "- 0 0 0 0" and no
    // closing parenthesis.
    QTest::newRow("behind an open group it joins it")
        << "gw c* gk p*$ t" << QList<int>{3} << "(7:100 3:101 4:102 5:103 10:104" << "- 0 0 0 0";
    QTest::newRow("a collapsed group opens first") << "w Gc k*$ p" << QList<int>{1} << "7:100 3:101 4:102 5:103"
                                                     << "- - - -";
    // One selected row in each group dissolves both: row 0 is a leader, row 3 a member.
    QTest::newRow("two groups") << "gw c*$ gk p*$ t" << QList<int>{0, 3} << "7:100 3:101 4:102 5:103 10:104"
                                << "- - - - -";
    QTest::newRow("a row without a group") << "w gc k*$" << QList<int>{0} << "7:100 (3:101 4:102)" << "- - 1";
}

void TestListGroups::ungroup()
{
    QFETCH(QString, spec);
    QFETCH(QList<int>, selected);
    QFETCH(QString, order);
    QFETCH(QString, links);
    EditFixture f(spec);
    const QByteArray before = actionBytes(f.doc);
    for (int r : selected)
        f.list.AddRowToSelection(r);
    f.list.UngroupSelection();
    CHECK_ROWS(f.list);
    CHECK_GROUPS(f.doc);
    QCOMPARE(orderText(f.doc), order);
    QCOMPARE(linkText(f.doc), links);
    // None of these cases has mouse moves or leaves a group collapsed, so each action must have
    // its own row afterwards.
    QCOMPARE(f.list.RowCount(), f.doc.ActionList().Count());
    // Unchanged bytes mean there was no group to dissolve, and then no undo step may have been
    // recorded.
    if (actionBytes(f.doc) == before) {
        QVERIFY(!f.undo.CanUndo());
        return;
    }
    QCOMPARE(f.undo.UndoActionName(), UndoName::Ungroup);
    QVERIFY(f.replay.UndoActExecute());
    QCOMPARE(actionBytes(f.doc), before);
    CHECK_ROWS(f.list);
    CHECK_GROUPS(f.doc);
}

void TestListGroups::leaderRemoved_data()
{
    // The leader column is an index into the actions; links and rows describe the list after the
    // leader has gone. The how column picks the way of removal that the test function branches on.
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("leader");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("links");
    QTest::addColumn<int>("rows");
    QTest::newRow("deleted alone") << "w gc k* p*$ t" << 1 << "delete" << "- - - -" << 4;
    // The members p and t pass to the open group of w. The action x joins as well, as the end mark
    // that kept it out does not survive.
    QTest::newRow("deleted alone behind an open group")
        << "gw c* gk p* t*$ x" << 2 << "delete" << "- 0 0 0 0" << 5;
    QTest::newRow("undo removes it again") << "w gc k* p*$ t" << 1 << "redo" << "- - - -" << 4;
    QTest::newRow("collapsed, its members kept") << "w Gc k* p*$ t" << 1 << "keep" << "- - - -" << 4;
    QTest::newRow("collapsed, the handler releases them") << "w Gc k* p*$ t" << 1 << "handler" << "- - - -" << 4;
    QTest::newRow("collapsed, prepared for removal first") << "w Gc k* p*$ t" << 1 << "prepare" << "- - - -" << 4;
    QTest::newRow("collapsed in an open group, the handler")
        << "gw c* Gk p* t*$ x" << 2 << "handler" << "- 0 0 0 0" << 5;
}

void TestListGroups::leaderRemoved()
{
    QFETCH(QString, spec);
    QFETCH(int, leader);
    QFETCH(QString, how);
    QFETCH(QString, links);
    QFETCH(int, rows);
    EditFixture f(spec);
    TMacroAction* l = f.at(leader);
    // Taken before the removal, since the action can no longer be asked for its row once it is
    // gone.
    const int row = f.list.RowOfAction(l);
    if (how == QLatin1String("delete") || how == QLatin1String("redo")) {
        f.select({row});
        f.list.AttachLabelChangedHandler();
        f.editor.DeleteSelectedActions();
        if (how == QLatin1String("redo")) {
            // Undo puts the leader back over its members; Redo removes it again while they stay.
            QVERIFY(f.replay.UndoActExecute());
            CHECK_ROWS(f.list);
            CHECK_GROUPS(f.doc);
            // The leader is looked up by its position again, so the check does not depend on l
            // still pointing to the action that Undo put back.
            QCOMPARE(f.at(leader + 1)->ChildOfGroup(), f.at(leader));
            QVERIFY(f.replay.RedoActExecute());
        }
    } else {
        // In the "keep" case no handler is attached, so the deletion itself has to release the
        // members and show them.
        if (how != QLatin1String("keep"))
            f.list.AttachLabelChangedHandler();
        // The handler shows the members (an undo step) and releases them as the group id goes.
        if (how == QLatin1String("prepare")) {
            l->PrepareForDestruction();
            CHECK_GROUPS(f.doc);
            // The leader is still in the list at this point, so there is one row more than at the
            // end: five here and four after the deletion.
            QCOMPARE(f.list.RowCount(), rows + 1);
            QCOMPARE(f.undo.Count(), 1);
        }
        // Undo's removal: members are kept.
        QVERIFY(f.editor.DeleteAction(l, -1, -1, false, true));
    }
    CHECK_ROWS(f.list);
    CHECK_GROUPS(f.doc);
    QCOMPARE(linkText(f.doc), links);
    QCOMPARE(f.list.RowCount(), rows);
    // Removed directly through DeleteAction, neither case may leave an undo step. The "prepare"
    // case is left out because its preparation has already recorded one.
    if (how == QLatin1String("handler") || how == QLatin1String("keep"))
        QVERIFY(!f.undo.CanUndo());
}

void TestListGroups::attachFollowers_data()
{
    // The new leader goes in at index 1 and moves the later actions up by one. From "w c k$ p" it
    // takes c and k, now actions 2 and 3, and stops at the end mark: "- - 1 1 -".
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("leaderCloses");
    QTest::addColumn<QString>("links");
    QTest::newRow("up to the end mark") << "w c k$ p" << false << "- - 1 1 -";
    QTest::newRow("up to the next leader") << "w c gk p*$" << false << "- - 1 - 3";
    QTest::newRow("a leader that closes its group takes none") << "w c k" << true << "- - - -";
}

void TestListGroups::attachFollowers()
{
    QFETCH(QString, spec);
    QFETCH(bool, leaderCloses);
    QFETCH(QString, links);
    EditFixture f(spec);
    // A leader inserted behind the first action takes the actions behind it (the insertion's own call).
    auto leader = makeAction(f.doc, ak::Wait, 7);
    // The id is what makes the new action a leader. With the end mark set as well, its group ends
    // with itself and the actions behind must stay free.
    leader->SetGroup(QStringLiteral("new"));
    leader->SetEndOfGroup(leaderCloses);
    f.list.InsertActionAfter(f.at(0), std::move(leader), true, true);
    CHECK_ROWS(f.list);
    CHECK_GROUPS(f.doc);
    QCOMPARE(linkText(f.doc), links);
}

void TestListGroups::enable_data()
{
    // Rows are selected in the order listed, so the last one becomes the current row. Its state
    // decides the direction for the whole selection.
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QList<int>>("selected"); // the last one is the current row
    QTest::addColumn<bool>("groupMode");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("a disabled current row enables a mixed selection")
        << "w cd k pd" << QList<int>{0, 2, 3, 1} << false << "1111";
    // The current row 2 is enabled, so rows 1 and 2 are both disabled. Row 1 was disabled before
    // and stays so; the command does not flip each row by itself.
    QTest::newRow("an enabled current row disables") << "w cd k pd" << QList<int>{1, 2} << false << "1000";
    // The members have no rows of their own here, so the leader's row stands for all three actions
    // and only w and t stay enabled.
    QTest::newRow("a collapsed leader's row switches its group")
        << "w Gc k* p*$ t" << QList<int>{1} << false << "10001";
    QTest::newRow("in an expanded group only the selected members")
        << "w gc k* p*$ t" << QList<int>{2} << false << "11011";
    // Both selected rows belong to one group. Switching it once per row would turn it off and on
    // again and give "11111".
    QTest::newRow("group mode switches the group once") << "w gc k* p*$ t" << QList<int>{2, 3} << true << "10001";
    QTest::newRow("group mode over two groups") << "gw c*$ gk p*$ t" << QList<int>{1, 2} << true << "00001";
    // Without a group to switch, group mode falls back to the selected action alone.
    QTest::newRow("group mode on an ungrouped row") << "w gc k*$ t" << QList<int>{3} << true << "1110";
}

void TestListGroups::enable()
{
    QFETCH(QString, spec);
    QFETCH(QList<int>, selected);
    QFETCH(bool, groupMode);
    QFETCH(QString, enabled);
    EditFixture f(spec);
    // Counts the calls of the hook: a command has to report one change however many actions it
    // switches. Enabling is no undo step, which is checked below.
    int modified = 0;
    f.list.Hooks().SetModified = [&](bool) { ++modified; };
    for (int r : selected)
        f.list.AddRowToSelection(r);
    f.list.ToggleSelectionEnabled(groupMode);
    QCOMPARE(enabledText(f.doc), enabled);
    QCOMPARE(modified, 1);
    QVERIFY(!f.undo.CanUndo());
    CHECK_ROWS(f.list);
}

void TestListGroups::breakpoints()
{
    EditFixture f(QStringLiteral("w cB k pB"));
    f.select({2});
    f.list.ToggleCurrentBreakpoint();
    QVERIFY(f.at(2)->IsBreakpoint());
    f.list.ToggleCurrentBreakpoint();
    QVERIFY(!f.at(2)->IsBreakpoint());
    // Row 0 has no breakpoint, so this also covers a selection where only some rows have one.
    f.select({0, 1, 3});
    QVERIFY(f.list.SelectionHasBreakpoint());
    f.list.RemoveSelectedBreakpoints();
    QVERIFY(!f.doc.HasBreakpoints());
    QVERIFY(!f.undo.CanUndo());
    // Without a current row nothing happens.
    f.at(1)->SetIsBreakpoint(true);
    // Row -1 clears the current row. Action 1 has just got a breakpoint, so a command that ran all
    // the same would show.
    f.list.SelectRow(-1, false);
    f.list.RemoveSelectedBreakpoints();
    f.list.ToggleCurrentBreakpoint();
    QVERIFY(f.at(1)->IsBreakpoint());
}

void TestListGroups::colours()
{
    EditFixture f(QStringLiteral("gf c*$ f w"));
    int modified = 0;
    f.list.Hooks().SetModified = [&](bool) { ++modified; };
    // A member's row colours its leader; an ungrouped row is skipped.
    f.select({1, 3});
    f.list.DoGroupColorClick(0xFFE9FFC1u);
    QCOMPARE(f.at(0)->GroupColor(), 0xFFE9FFC1u);
    QCOMPARE(f.at(3)->GroupColor(), 0u);
    QCOMPARE(modified, 1);
    // Setting the colour the group already has changes nothing, so the count stays at 1.
    f.list.DoGroupColorClick(0xFFE9FFC1u);
    QCOMPARE(modified, 1);
    f.list.DoGroupColorClick(0);
    QCOMPARE(f.at(0)->GroupColor(), 0u);
    // Every selected window change takes the index; other kinds are skipped.
    f.select({0, 2, 3});
    f.list.DoWindowColorClick(3);
    QCOMPARE(f.at(0)->Param5(), 3);
    QCOMPARE(f.at(2)->Param5(), 3);
    QCOMPARE(f.at(3)->Param5(), 0);
    f.list.DoWindowColorClick(-1);
    QCOMPARE(f.at(0)->Param5(), -1);
    QCOMPARE(f.at(2)->Param5(), -1);
    // Four calls in all: colour set, colour cleared, index 3 and index -1. The repeated colour was
    // not counted.
    QCOMPARE(modified, 4);
    QVERIFY(!f.undo.CanUndo());
}

void TestListGroups::pastedLeaderClosesItsGroup()
{
    // An expanded leader copied alone and pasted in front of ungrouped actions: its group ends with it, so
    // the actions behind stay ungrouped when the links are derived from the stored data again.
    EditFixture f(QStringLiteral("w gc k*$ t p"));
    // In an expanded group the leader's row stands for the leader alone, so the copy comes without
    // the member k.
    f.select({1});
    f.clip->EditCopyActExecute();
    f.select({3});
    QVERIFY(f.clip->EditPasteActExecute());
    CHECK_ROWS(f.list);
    CHECK_GROUPS(f.doc);
    // Six actions now, and the only link is still the one from k to the first c. CHECK_GROUPS has
    // relinked from the stored data, so a copy without an end mark would have taken the actions
    // behind it.
    QCOMPARE(linkText(f.doc), QStringLiteral("- - 1 - - -"));
}

void TestListGroups::randomEdits_data()
{
    QTest::addColumn<quint32>("seed");
    // The seed is part of the row's name, so a single failing run can be repeated by passing that
    // name to the test program.
    for (quint32 seed = 1; seed <= 300; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestListGroups::randomEdits()
{
    QFETCH(quint32, seed);
    // One generator supplies the document and all the edits. An added or reordered draw therefore
    // changes what every seed stands for from that point on.
    QRandomGenerator rng(seed);
    // Between 5 and 20 actions.
    const QString spec = randomSpec(rng, 5 + int(rng.bounded(16)));
    EditFixture f(spec);
    f.list.AttachLabelChangedHandler();
    CHECK_GROUPS(f.doc);
    // Taken after the start document has passed the group check; this is the state that the undo
    // loop at the end has to reach.
    const QByteArray start = actionBytes(f.doc);
    QStringList log;
    for (int step = 0; step < 10; ++step) {
        // Values 6 and 7 both fall to the default case, so deleting a lone leader comes up twice
        // as often as any other edit.
        const int op = int(rng.bounded(8));
        log << QString::number(op);
        switch (op) {
        case 0:
            f.selectRandom(rng, 4);
            f.list.GroupSelection(rng.bounded(2) == 0);
            break;
        case 1:
            f.selectRandom(rng, 4);
            f.list.UngroupSelection();
            break;
        case 2:
            f.toggleRandomLeader(rng);
            break;
        case 3:
            f.selectRandom(rng, 4);
            f.mover.MoveSelectionTo(f.randomRow(rng));
            break;
        case 4:
            f.selectRandom(rng, 4);
            f.pasteRandom(rng, true);
            break;
        case 5:
            f.selectRandom(rng, 4);
            f.editor.DeleteSelectedActions();
            break;
        default: { // an expanded leader deleted alone, its members staying
            std::vector<int> rows;
            // Collapsed leaders are left out, as their row stands for the whole group and the
            // members would not stay.
            for (int r = 0; r < f.list.RowCount(); ++r)
                if (TMacroAction* a = f.list.ActionOfRow(r); a->GetIsGroupAction(false) && a->Expanded())
                    rows.push_back(r);
            // No expanded leader is left in the list, so this step makes no edit, though its
            // number still goes into the log.
            if (rows.empty())
                break;
            f.select({rows[rng.bounded(quint32(rows.size()))]});
            f.editor.DeleteSelectedActions();
            break;
        }
        }
        const QString where = QStringLiteral("%1 after %2").arg(spec, log.join(QLatin1Char(' ')));
        // The helpers are called directly here: CHECK_GROUPS would return before the failing
        // document and its list of edits could be printed.
        checkRowInvariant(f.list);
        checkGroups(f.doc);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(where));
    }
    const QString ops = spec + QStringLiteral(" / ") + log.join(QLatin1Char(' '));
    // Some steps may have recorded nothing, so the loop runs until the history is empty and does
    // not count to ten.
    while (f.undo.CanUndo())
        QVERIFY2(f.replay.UndoActExecute(), qPrintable(ops));
    QVERIFY2(actionBytes(f.doc) == start, qPrintable(ops));
    CHECK_ROWS(f.list);
    CHECK_GROUPS(f.doc);
}

// The list logic is tested without a view, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestListGroups)
#include "TestListGroups.moc"
