// SPDX-License-Identifier: GPL-3.0-or-later
// The table model over the controller's rows: Qt's model checker watches every row change the controller
// reports (single inserts and removals, windows of a group toggle or a filter, resets of list updates and of
// freed actions), and the cells show the action's texts.
#include "tests/app/ActionListFixture.h"

#include "app/list/ActionListModel.h"
#include "engine/play/ActionKindIds.h"
#include "model/ActionListTexts.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {
using C = ActionListController;
} // namespace

// Every test sets up the same chain: a document made the current macro, a controller over it, and
// a model over the controller. The tests change the document or the controller and then read the
// result through the model only. The current macro is reset at the end, because the document is a
// local variable.
class TestActionListModel : public QObject
{
    Q_OBJECT

private slots:
    void rowChangesKeepTheModelConsistent();
    void cellsAndHeaders();
    void runRowShowsProgramAndParameters_data();
    void runRowShowsProgramAndParameters();
};

void TestActionListModel::rowChangesKeepTheModelConsistent()
{
    TMacroFile doc;
    SetCurrentMacro(&doc);
    ActionListController list(&doc);
    ActionListModel model(list);
    // Attached before the first row exists, so it follows all later row signals and turns an
    // inconsistent one into a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // A failing comparison inside the lambda leaves only the lambda. The test is marked as failed
    // and carries on.
    auto sameRows = [&] { QCOMPARE(model.rowCount(), list.RowCount()); };

    // A load inside a list update: one reset for the whole bracket.
    buildDocument(doc, QStringLiteral("c m m m k gc c* c*$ w t p k c w"));
    // Actions loaded between Begin and End are announced together at the end. Without the bracket
    // each could reach the model as a change of its own.
    list.BeginListUpdate();
    for (const auto& a : doc.ActionList())
        list.DoActionLoaded(a.get());
    list.EndListUpdate();
    // Counted only at this point; later steps may reset the model again.
    QCOMPARE(resets.count(), 1);
    sameRows();
    CHECK_ROWS(list);

    list.SelectRow(3, true);
    list.InsertActionAfter(doc.ActionList()[0], makeAction(doc, 7), true, true);
    list.AppendAction(makeAction(doc, 0, 1, 2), true, true, true);
    list.AppendAction(makeAction(doc, 0, 3, 4), true, true, true);
    sameRows();
    // The leader was the sixth action, index 5, and the wait inserted behind action 0 moved it to
    // 6.
    TMacroAction* leader = doc.ActionList()[6];
    leader->SetExpanded(false);
    // The flag on the leader does not change rows by itself. This call removes or adds the
    // members' rows to match it, so the flag has to be set first.
    list.ApplyGroupExpansion(leader, false);
    sameRows();
    leader->SetExpanded(true);
    list.ApplyGroupExpansion(leader, false);
    doc.SetShowMouseClicks(false);
    // The same pattern as for the group: change the document's flag, then let the controller take
    // out the rows that no longer pass.
    list.ApplyViewFilter();
    sameRows();
    doc.SetShowMouseClicks(true);
    list.ApplyViewFilter();
    list.RemoveActionRow(list.ActionOfRow(2), -1, true);
    sameRows();
    CHECK_ROWS(list);
    // Deletes from the document itself and not through the controller, whose rows must still end
    // up matching.
    doc.ActionList().Delete(4);
    sameRows();
    CHECK_ROWS(list);
    doc.Clear();
    // Checked before LoadRows: clearing the document alone must already empty the model, or rows
    // would refer to freed actions.
    QCOMPARE(model.rowCount(), 0);
    list.LoadRows();
    CHECK_ROWS(list);
    SetCurrentMacro(nullptr);
}

void TestActionListModel::cellsAndHeaders()
{
    TMacroFile doc;
    SetCurrentMacro(&doc);
    buildDocument(doc, QStringLiteral("k m m"));
    TMacroAction* key = doc.ActionList()[0];
    key->SetLabelName(QStringLiteral("start"));
    key->SetComment(QStringLiteral("note"));
    ActionListController list(&doc);
    list.LoadRows();
    ActionListModel model(list);
    const auto cell = [&](int row, int column) { return model.index(row, column).data().toString(); };
    // Row numbers are shown counting from 1, while model rows count from 0.
    QCOMPARE(cell(0, C::LNCol), QStringLiteral("1"));
    QCOMPARE(cell(0, C::IconCol), QStringLiteral("-1"));
    QCOMPARE(cell(0, C::ActCol), ActionDescription(*key));
    QCOMPARE(cell(0, C::LabelCol), QStringLiteral("start"));
    QCOMPARE(cell(0, C::ComCol), QStringLiteral("note"));
    // Row 1 stands for both moves, and its value text joins two parts with the separator checked
    // below.
    QCOMPARE(cell(1, C::ValCol), list.ActionValueText(doc.ActionList()[1]));
    QVERIFY(cell(1, C::ValCol).contains(QStringLiteral(" \u00BB ")));
    QCOMPARE(cell(0, C::DataCol), QString());
    QCOMPARE(model.headerData(C::ActCol, Qt::Horizontal).toString(), QStringLiteral("Action"));
    QCOMPARE(model.headerData(C::ComCol, Qt::Horizontal).toString(), QStringLiteral("Comment"));
    // Of these two columns only the label can be edited in place.
    QVERIFY(model.flags(model.index(0, C::LabelCol)) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(model.index(0, C::ValCol)) & Qt::ItemIsEditable));
    // A rewritten row shows the new value text.
    doc.ActionList()[2]->SetParam1(777);
    // The changed action is the second move, which has no row of its own. Its new value has to
    // show up in row 1, the row of the path it belongs to.
    list.WriteRowCells(nullptr, 1);
    QVERIFY(cell(1, C::ValCol).contains(QStringLiteral("777")));
    SetCurrentMacro(nullptr);
    CHECK_ROWS(list);
}

void TestActionListModel::runRowShowsProgramAndParameters_data()
{
    QTest::addColumn<QString>("text"); // fText of the run action as stored
    QTest::addColumn<QString>("value");
    QTest::newRow("program and parameters") << u"/usr/bin/xterm|-title qvterm -geometry 80x20+100+600"_qs
                                            << u"/usr/bin/xterm -title qvterm -geometry 80x20+100+600"_qs;
    // The first bar ends the program and a doubled bar after it stands for a single one, so "a||b"
    // is shown as "a|b".
    QTest::newRow("a bar inside the parameters") << u"/bin/tool|a||b"_qs << u"/bin/tool a|b"_qs;
    QTest::newRow("no parameters") << u"xterm"_qs << u"xterm"_qs;
    // An empty parameter part must not leave a blank at the end.
    QTest::newRow("empty parameters") << u"/usr/bin/env|"_qs << u"/usr/bin/env"_qs;
    // The question marks stand in for a program not chosen yet and are left out, along with the
    // blank that would follow.
    QTest::newRow("no program yet") << u"????|-v x"_qs << u"-v x"_qs;
}

void TestActionListModel::runRowShowsProgramAndParameters()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    TMacroFile doc;
    SetCurrentMacro(&doc);
    auto run = std::make_unique<TMacroAction>();
    run->SetActionType(ak::Run);
    run->SetText(text);
    // The list takes ownership, so `run` is empty from here on.
    doc.ActionList().Add(std::move(run));
    ActionListController list(&doc);
    list.LoadRows();
    ActionListModel model(list);
    QCOMPARE(model.index(0, C::ValCol).data().toString(), value);
    SetCurrentMacro(nullptr);
}

QTEST_GUILESS_MAIN(TestActionListModel)
#include "TestActionListModel.moc"
