// SPDX-License-Identifier: GPL-3.0-or-later
// Moving dragged rows, and Undo and Redo of the list's edits: every edit undone gives the document back byte
// for byte, redone the edited one, with the edits made in place since kept; the rows a step touched are
// selected afterwards; a history that no longer fits the document is dropped, never applied.
#include "tests/app/EditFixture.h"

#include "app/list/ActionListModel.h"
#include "app/list/FindReplace.h"
#include "engine/play/ActionKindIds.h"
#include "model/ActionFields.h"
#include "model/ClipboardStream.h"

#include <set>

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace qv;
using namespace qv::test;

class TestListUndo : public QObject
{
    Q_OBJECT

private slots:
    void moves_data();
    void moves();
    void deleteThreeUndoRedo();
    void foldedMoveUndo();
    void groupIconUndo();
    void captionsFollowHistory();
    void replayTakesABracketWhole();
    void staleStepClearsHistory_data();
    void staleStepClearsHistory();
    void inPlaceEditKeepsHistory_data();
    void inPlaceEditKeepsHistory();
    void kindChangeClearsAtTheEdit();
    void selectionAfterUndo();
    void editHistories_data();
    void editHistories();
    void randomEdits_data();
    void randomEdits();
};

void TestListUndo::moves_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<QString>("order"); // empty: not checked
    QTest::newRow("drop on a selected row") << "w c k p" << QList<int>{1, 2} << 2 << "7:100 3:101 4:102 5:103";
    QTest::newRow("every row selected") << "w c k" << QList<int>{0, 1, 2} << 1 << "7:100 3:101 4:102";
    QTest::newRow("block up keeps its order") << "w c k p t" << QList<int>{3, 4} << 0
                                              << "7:100 5:103 10:104 3:101 4:102";
    QTest::newRow("block down keeps its order") << "w c k p t" << QList<int>{0, 1} << 3
                                                << "4:102 5:103 7:100 3:101 10:104";
    QTest::newRow("into a group joins it") << "w gc k* p*$ t" << QList<int>{4} << 2
                                           << "7:100 (3:101 4:102 10:104 5:103)";
    QTest::newRow("a collapsed group moves whole") << "w Gc k*$ p t" << QList<int>{1} << 3
                                                   << "7:100 5:103 10:104 (3:101- 4:102)";
    QTest::newRow("a path moves whole") << "w m m m c" << QList<int>{1} << 2 << "7:100 3:104 0:10 0:20 0:30";
    QTest::newRow("the end leaves its group") << "gw c k*$ p" << QList<int>{2} << 3 << "";
    // An action that joins a disabled group is disabled with it; Undo enables it again.
    QTest::newRow("into a disabled group") << "w gcd kd* pd*$ t" << QList<int>{4} << 2
                                           << "7:100 (3:101d 4:102d 10:104d 5:103d)";
    QTest::newRow("onto a collapsed leader") << "w Gc k*$ p t" << QList<int>{3} << 1
                                             << "7:100 (3:101- 4:102) 10:104 5:103";
}

void TestListUndo::moves()
{
    QFETCH(QString, spec);
    QFETCH(QList<int>, selected);
    QFETCH(int, dropRow);
    QFETCH(QString, order);
    EditFixture f(spec);
    const QByteArray before = actionBytes(f.doc);
    const int steps = f.undo.Count();
    f.list.SelectRow(-1, false);
    for (int r : selected)
        f.list.AddRowToSelection(r);
    f.mover.MoveSelectionTo(dropRow);
    if (!order.isEmpty())
        QCOMPARE(orderText(f.doc), order);
    CHECK_ROWS(f.list);
    const QByteArray after = actionBytes(f.doc);
    if (after == before) {
        QCOMPARE(f.undo.Count(), steps); // nothing moved, nothing recorded
        return;
    }
    QCOMPARE(int(f.list.SelectedRows().size()), selected.size());
    QVERIFY(f.replay.UndoActExecute());
    QCOMPARE(actionBytes(f.doc), before);
    QVERIFY(!f.undo.CanUndo()); // the whole drop was one step
    CHECK_ROWS(f.list);
    QVERIFY(f.replay.RedoActExecute());
    QCOMPARE(actionBytes(f.doc), after);
    CHECK_ROWS(f.list);
}

void TestListUndo::deleteThreeUndoRedo()
{
    EditFixture f(QStringLiteral("w c k p t"));
    const QByteArray before = actionBytes(f.doc);
    f.select({0, 2, 4});
    f.editor.DeleteSelectedActions();
    QCOMPARE(orderText(f.doc), QStringLiteral("3:101 5:103"));
    const QByteArray after = actionBytes(f.doc);
    QVERIFY(f.replay.UndoActExecute());
    QCOMPARE(actionBytes(f.doc), before);
    QVERIFY(!f.undo.CanUndo());
    CHECK_ROWS(f.list);
    QVERIFY(f.replay.RedoActExecute());
    QCOMPARE(actionBytes(f.doc), after);
    QVERIFY(!f.undo.CanRedo());
    CHECK_ROWS(f.list);
}

void TestListUndo::foldedMoveUndo()
{
    // A move inserted behind a path's last point extends the path; undone, the path's row ends where it did.
    EditFixture f(QStringLiteral("w m m c"));
    const QString value = f.list.RowValueText(1);
    f.list.SelectRow(1, true);
    auto move = makeAction(f.doc, 0, 500, 501);
    f.editor.InsertActionEx(std::move(move), false, true, true);
    QCOMPARE(f.list.RowCount(), 3);
    QVERIFY(f.list.RowValueText(1) != value);
    QVERIFY(f.replay.UndoActExecute());
    QCOMPARE(f.doc.ActionList().Count(), 4);
    QCOMPARE(f.list.RowValueText(1), value);
    CHECK_ROWS(f.list);
}

void TestListUndo::groupIconUndo()
{
    EditFixture f(QStringLiteral("w gc k*$ p"));
    TMacroAction* leader = f.at(1);
    leader->SetExpanded(false);
    f.list.ApplyGroupExpansion(leader, true);
    QCOMPARE(f.list.RowCount(), 3);
    QVERIFY(f.replay.UndoActExecute());
    QVERIFY(f.at(1)->Expanded());
    QCOMPARE(f.list.RowCount(), 4);
    CHECK_ROWS(f.list);
    QVERIFY(f.replay.RedoActExecute());
    QVERIFY(!f.at(1)->Expanded());
    QCOMPARE(f.list.RowCount(), 3);
    CHECK_ROWS(f.list);
}

void TestListUndo::captionsFollowHistory()
{
    EditFixture f(QStringLiteral("w c k"));
    f.select({1});
    f.editor.DeleteSelectedActions();
    QCOMPARE(f.undo.UndoActionName(), UndoName::Delete);
    QVERIFY(f.replay.UndoActExecute());
    QCOMPARE(f.undo.RedoActionName(), UndoName::Delete);
    f.select({0});
    f.clip->EditCopyActExecute();
    f.select({1});
    QVERIFY(f.clip->EditPasteActExecute());
    QVERIFY(!f.undo.CanRedo());
    QCOMPARE(f.undo.UndoActionName(), UndoName::Paste);
}

void TestListUndo::replayTakesABracketWhole()
{
    // A paste of three actions is one bracket of five steps: Undo and Redo each pass over all of it, and the
    // history reports each move once.
    EditFixture f(QStringLiteral("w c k"));
    f.select({0, 1, 2});
    f.clip->EditCopyActExecute();
    f.select({2});
    QVERIFY(f.clip->EditPasteActExecute());
    QCOMPARE(f.undo.Count(), 5);
    const QByteArray pasted = actionBytes(f.doc);
    int changes = 0;
    f.undo.SetOnChange([&](TUndoEngine*) { ++changes; });
    QVERIFY(f.replay.UndoActExecute());
    QCOMPARE(f.undo.Position(), 0);
    QCOMPARE(changes, 1);
    QCOMPARE(f.doc.ActionList().Count(), 3);
    QVERIFY(f.replay.RedoActExecute());
    QCOMPARE(f.undo.Position(), 5);
    QCOMPARE(changes, 2);
    QCOMPARE(actionBytes(f.doc), pasted);
    QVERIFY(!f.replay.RedoActExecute());
    QCOMPARE(changes, 2);
}

void TestListUndo::staleStepClearsHistory_data()
{
    // An edit that recorded nothing then makes the recorded positions wrong.
    QTest::addColumn<QString>("change");
    QTest::newRow("an action removed") << "remove";
    QTest::newRow("the document emptied") << "clear";
    QTest::newRow("another kind at the place") << "kind";
}

void TestListUndo::staleStepClearsHistory()
{
    QFETCH(QString, change);
    EditFixture f(QStringLiteral("w c k p"));
    f.select({3});
    f.clip->EditCopyActExecute();
    f.select({0});
    QVERIFY(f.clip->EditPasteActExecute()); // inserted at index 1
    if (change == QLatin1String("remove")) {
        f.doc.ActionList().Delete(1);
    } else if (change == QLatin1String("clear")) {
        f.list.ClearRows();
        f.doc.ActionList().Clear();
    } else {
        f.at(1)->SetActionType(TActionType(ak::Wait));
    }
    f.list.LoadRows();
    const QByteArray before = actionBytes(f.doc);
    QVERIFY(!f.replay.UndoActExecute());
    QCOMPARE(f.undo.Count(), 0);
    QCOMPARE(actionBytes(f.doc), before);
    CHECK_ROWS(f.list);
}

namespace {

/// An edit made in place: the row's action, changed as the named command changes it.
void editInPlace(EditFixture& f, int row, const QString& how, int value)
{
    TMacroAction* a = f.list.ActionOfRow(row);
    QVERIFY(a);
    if (how == QLatin1String("value")) {
        TMacroAction edited(&f.doc);
        edited.Assign(a);
        edited.SetParam2(value);
        f.editor.AssignEdited(*a, edited);
        f.list.RefreshRow(a, -1);
    } else if (how == QLatin1String("label")) {
        f.list.ActListEditingDone(ActionListController::LabelCol, row, QStringLiteral("L%1").arg(value));
    } else if (how == QLatin1String("comment")) {
        f.list.ActListEditingDone(ActionListController::ComCol, row, QStringLiteral("note %1").arg(value));
    } else {
        TFindReplace replace(f.list);
        replace.ReplaceText(a, QString::number(a->Delay()), QString::number(value), Field::Delay);
    }
}

} // namespace

void TestListUndo::inPlaceEditKeepsHistory_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("value by the editor") << "value";
    QTest::newRow("label cell") << "label";
    QTest::newRow("comment cell") << "comment";
    QTest::newRow("find and replace") << "replace";
}

void TestListUndo::inPlaceEditKeepsHistory()
{
    // Paste an action, change it in place, Undo: the paste goes; Redo brings the changed action back.
    QFETCH(QString, how);
    EditFixture f(QStringLiteral("w c k p"));
    const QByteArray start = actionBytes(f.doc);
    f.select({3});
    f.clip->EditCopyActExecute();
    f.select({0});
    QVERIFY(f.clip->EditPasteActExecute()); // at index 1
    editInPlace(f, 1, how, 77);
    const QByteArray edited = actionBytes(f.doc);
    QVERIFY(f.undo.CanUndo());
    QVERIFY(f.replay.UndoActExecute());
    QCOMPARE(actionBytes(f.doc), start);
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{1}); // the row now at the pasted one's place
    QVERIFY(f.replay.RedoActExecute());
    QCOMPARE(actionBytes(f.doc), edited);
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{1}); // the pasted row again
    QCOMPARE(f.list.GridRow(), 1);
    CHECK_ROWS(f.list);
}

void TestListUndo::kindChangeClearsAtTheEdit()
{
    // An edit that gives the action another kind leaves no step that could no longer apply: the history goes
    // at the edit, so Undo is disabled at once instead of doing nothing later.
    EditFixture f(QStringLiteral("w c k p"));
    f.select({0});
    f.editor.InsertActionEx(makeAction(f.doc, ak::Wait, 5), false, true, true);
    QVERIFY(f.undo.CanUndo());
    TMacroAction* a = f.at(1);
    TMacroAction edited(&f.doc);
    edited.Assign(a);
    edited.SetParam2(3);
    f.editor.AssignEdited(*a, edited); // same kind: kept
    QVERIFY(f.undo.CanUndo());
    edited.SetActionType(TActionType(ak::KeyPress));
    f.editor.AssignEdited(*a, edited);
    QCOMPARE(f.undo.Count(), 0);
    QCOMPARE(a->ActionType(), TActionType(ak::KeyPress));
}

void TestListUndo::selectionAfterUndo()
{
    // Undo of a deletion selects the restored rows; Redo of it the row now at their place; a move's rows
    // are selected where Undo puts them back.
    EditFixture f(QStringLiteral("w c k p t"));
    f.select({1, 3});
    f.editor.DeleteSelectedActions();
    f.select({0});
    QVERIFY(f.replay.UndoActExecute());
    std::vector<int> rows = f.list.SelectedRows();
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, (std::vector<int>{1, 3}));
    QVERIFY(f.replay.RedoActExecute());
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{1});
    QVERIFY(f.replay.UndoActExecute());
    f.select({4});
    f.mover.MoveSelectionTo(0);
    QCOMPARE(orderText(f.doc), QStringLiteral("7:100 10:104 3:101 4:102 5:103"));
    f.select({3});
    QVERIFY(f.replay.UndoActExecute());
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{4});
    QVERIFY(f.replay.RedoActExecute());
    QCOMPARE(f.list.SelectedRows(), std::vector<int>{1});
    CHECK_ROWS(f.list);

    // However many rows a step gives back, the view hears of the new selection and of the rewritten rows a
    // few times, not once a row (it mirrors the whole selection each time it hears).
    EditFixture many(QStringLiteral("c ").repeated(60).trimmed());
    ActionListModel model(many.list);
    many.list.SelectRange(0, 59);
    many.editor.DeleteSelectedActions();
    QCOMPARE(many.list.RowCount(), 0);
    QSignalSpy heard(&many.list, &ActionListController::SelectionChanged);
    QSignalSpy rewritten(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(many.replay.UndoActExecute());
    QCOMPARE(int(many.list.SelectedRows().size()), 60);
    QCOMPARE(many.list.GridRow(), 59);
    QCOMPARE(model.rowCount(), 60);
    QVERIFY2(heard.count() <= 5, qPrintable(QString::number(heard.count())));
    QVERIFY2(rewritten.count() <= 2, qPrintable(QString::number(rewritten.count())));
    rewritten.clear();
    QVERIFY(many.replay.RedoActExecute());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(many.replay.UndoActExecute());
    QVERIFY2(rewritten.count() <= 4, qPrintable(QString::number(rewritten.count())));
}

namespace {

/// One edit of the random history as a line of words, so that a failing history can be kept as a table row:
/// "i R K P" inserts an action of kind K (first parameter P) behind row R; "d R…" deletes the rows; "m R… > D"
/// drops the rows on row D; "c R… > T" copies the rows and pastes behind row T, "x R… > T" cuts them;
/// "f L" collapses or expands the L-th group leader that has members; "g R…" groups the rows, "u R" ungroups
/// the row's group; in place: "v R P" sets the second parameter by the editor, "l R P" types the label cell,
/// "r R P" replaces the delay by find and replace. Rows count modulo the row count, so a shortened history
/// stays runnable. Returns the action an in-place edit changed (null for the others).
TMacroAction* runEdit(EditFixture& f, const QString& edit)
{
    const QStringList w = edit.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int rows = f.list.RowCount();
    const auto row = [&](const QString& word) { return rows ? int(word.toInt() % rows) : -1; };
    const int arrow = int(w.indexOf(QStringLiteral(">")));
    const auto selectRows = [&] {
        f.list.SelectRow(-1, false);
        for (int i = 1; i < (arrow < 0 ? int(w.size()) : arrow); ++i)
            f.list.AddRowToSelection(row(w[i]));
    };
    const QChar op = w.at(0).at(0);
    if (op == QLatin1Char('i')) {
        f.list.SelectRow(row(w[1]), true);
        f.editor.InsertActionEx(makeAction(f.doc, w[2].toInt(), w[3].toInt(), 1), false, true, true);
    } else if (op == QLatin1Char('d')) {
        selectRows();
        f.editor.DeleteSelectedActions();
    } else if (op == QLatin1Char('m')) {
        selectRows();
        f.mover.MoveSelectionTo(row(w[arrow + 1]));
    } else if (op == QLatin1Char('c') || op == QLatin1Char('x')) {
        selectRows();
        if (op == QLatin1Char('c'))
            f.clip->EditCopyActExecute();
        else
            f.clip->EditCutActExecute();
        f.list.SelectRow(row(w[arrow + 1]), true);
        f.clip->EditPasteActExecute();
    } else if (op == QLatin1Char('f')) {
        std::vector<TMacroAction*> leaders;
        for (const auto& a : f.doc.ActionList())
            if (a->GetIsGroupAction(false) && f.list.GroupHasMembers(a.get()))
                leaders.push_back(a.get());
        if (leaders.empty())
            return nullptr;
        TMacroAction* l = leaders[std::size_t(w[1].toInt()) % leaders.size()];
        l->SetExpanded(!l->Expanded());
        f.list.ApplyGroupExpansion(l, true);
    } else if (op == QLatin1Char('g')) {
        selectRows();
        f.list.GroupSelection(false);
    } else if (op == QLatin1Char('u')) {
        selectRows();
        f.list.UngroupSelection();
    } else if (rows > 0) {
        const int r = row(w[1]);
        TMacroAction* a = f.list.ActionOfRow(r);
        editInPlace(f, r, op == QLatin1Char('v') ? QStringLiteral("value")
                          : op == QLatin1Char('l') ? QStringLiteral("label") : QStringLiteral("replace"),
                    w[2].toInt());
        return a;
    }
    return nullptr;
}

/// A random edit for the present document.
QString randomEdit(QRandomGenerator& rng, const EditFixture& f)
{
    const auto pickRow = [&] { return f.list.RowCount() ? int(rng.bounded(f.list.RowCount())) : -1; };
    const auto pickRows = [&] {
        QStringList r;
        const int n = f.list.RowCount() ? 1 + int(rng.bounded(3)) : 0;
        for (int i = 0; i < n; ++i)
            r << QString::number(pickRow());
        return r.join(QLatin1Char(' '));
    };
    const char* const ops = "idmcxffguvlr";
    const QChar op = QLatin1Char(ops[rng.bounded(12)]);
    if (op == QLatin1Char('i')) {
        const int row = pickRow();
        const int kinds[] = {0, 3, 4, 7};
        const int kind = kinds[rng.bounded(4)];
        return QStringLiteral("i %1 %2 %3").arg(row).arg(kind).arg(rng.bounded(1000));
    }
    if (op == QLatin1Char('d') || op == QLatin1Char('g') || op == QLatin1Char('u'))
        return QString(op) + QLatin1Char(' ') + pickRows();
    if (op == QLatin1Char('v') || op == QLatin1Char('l') || op == QLatin1Char('r'))
        return QStringLiteral("%1 %2 %3").arg(op).arg(pickRow()).arg(1 + rng.bounded(1000));
    if (op == QLatin1Char('f')) {
        int leaders = 0;
        for (const auto& a : f.doc.ActionList())
            leaders += a->GetIsGroupAction(false) && f.list.GroupHasMembers(a.get());
        return QStringLiteral("f %1").arg(leaders ? rng.bounded(leaders) : 0);
    }
    const QString rows = pickRows();
    return QString(op) + QLatin1Char(' ') + rows + QStringLiteral(" > ") + QString::number(pickRow());
}

/// The document the random histories start from: a path, expanded and collapsed groups, a disabled group.
const QString randomStart = QStringLiteral("w m m c gk p* t*$ Gw c*$ x m gcd kd*$ p");

/// Frees a copy without telling anyone of its label or group (it never was in a document).
struct ResetDelete {
    void operator()(TMacroAction* a) const
    {
        a->Reset();
        delete a;
    }
};
/// The document at one point of the history: copies of its actions, each known by its comment.
using Snapshot = std::vector<std::unique_ptr<TMacroAction, ResetDelete>>;

Snapshot snapshotOf(const TMacroFile& doc)
{
    Snapshot s;
    for (const auto& a : doc.ActionList()) {
        s.emplace_back(new TMacroAction(nullptr));
        s.back()->Assign(a.get());
    }
    return s;
}

QByteArray bytesOf(const Snapshot& s)
{
    LeWriter out;
    for (const auto& a : s)
        a->SaveToStream(out);
    return out.data();
}

/// Every action gets a comment of its own: a new action (inserted or pasted) is a new member.
void tagNewActions(EditFixture& f, const std::set<const TMacroAction*>& before, int& nextTag)
{
    for (const auto& a : f.doc.ActionList())
        if (!before.count(a.get()))
            a->SetComment(QStringLiteral("#%1").arg(nextTag++));
}

/// After Undo or Redo went from `from` to `to`: the rows of the listed actions that came back are selected.
void checkSelection(const EditFixture& f, const Snapshot& from, const QString& history)
{
    std::set<QString> before;
    for (const auto& a : from)
        before.insert(a->Comment());
    std::set<int> selected(f.list.SelectedRows().begin(), f.list.SelectedRows().end());
    bool any = false;
    for (const auto& a : f.doc.ActionList()) {
        const int row = f.list.RowOfAction(a.get());
        if (row < 0 || before.count(a->Comment()))
            continue;
        any = true;
        QVERIFY2(selected.count(row), qPrintable(QStringLiteral("row %1 not selected after %2").arg(row).arg(history)));
    }
    if (!any && f.list.RowCount() > 0)
        QVERIFY2(f.list.GridRow() >= 0, qPrintable(QStringLiteral("no current row after %1").arg(history)));
}

/// Runs `edits` (one by one, or `randomSteps` random ones from `seed`), then undoes every step that changed
/// the document, checking each state member for member, and redoes them all. An edit in place is never undone:
/// it is carried into every earlier state that holds its action, so Undo all gives the start document with
/// those edits, and Redo all the end document.
void checkHistory(const QString& spec, QStringList edits, quint32 seed = 0, int randomSteps = 0)
{
    QRandomGenerator rng(seed);
    EditFixture f(spec);
    int nextTag = 0;
    tagNewActions(f, {}, nextTag);
    std::vector<Snapshot> states;
    states.push_back(snapshotOf(f.doc));
    const int steps = randomSteps ? randomSteps : int(edits.size());
    for (int step = 0; step < steps; ++step) {
        if (randomSteps)
            edits << randomEdit(rng, f);
        const int before = f.undo.Position();
        std::set<const TMacroAction*> had;
        for (const auto& a : f.doc.ActionList())
            had.insert(a.get());
        TMacroAction* edited = runEdit(f, edits[step]);
        tagNewActions(f, had, nextTag);
        CHECK_ROWS(f.list);
        if (edited) {
            QCOMPARE(f.undo.Position(), before);
            for (Snapshot& state : states)
                for (auto& a : state)
                    if (a->Comment() == edited->Comment()) {
                        a->SetParam2(edited->Param2());
                        a->SetLabelName(edited->LabelName());
                        a->SetDelay(edited->Delay());
                    }
            continue;
        }
        if (f.undo.Position() != before)
            states.push_back(snapshotOf(f.doc));
        else
            QCOMPARE(actionBytes(f.doc), bytesOf(states.back()));
    }
    const QString history = edits.join(QStringLiteral("; "));
    QCOMPARE(actionBytes(f.doc), bytesOf(states.back()));
    for (std::size_t k = states.size() - 1; k > 0; --k) {
        QVERIFY2(f.replay.UndoActExecute(), qPrintable(history));
        QVERIFY2(actionBytes(f.doc) == bytesOf(states[k - 1]),
                 qPrintable(QStringLiteral("undo to %1 after %2").arg(k - 1).arg(history)));
        CHECK_ROWS(f.list);
        checkSelection(f, states[k], history);
    }
    QVERIFY(!f.undo.CanUndo());
    for (std::size_t k = 1; k < states.size(); ++k) {
        QVERIFY2(f.replay.RedoActExecute(), qPrintable(history));
        QVERIFY2(actionBytes(f.doc) == bytesOf(states[k]),
                 qPrintable(QStringLiteral("redo to %1 after %2").arg(k).arg(history)));
        CHECK_ROWS(f.list);
        checkSelection(f, states[k - 1], history);
    }
}

} // namespace

void TestListUndo::editHistories_data()
{
    // Histories that once went wrong, shortened to the edits that matter.
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QStringList>("edits");
    const auto edits = [](const char* text) { return QString::fromLatin1(text).split(QStringLiteral("; ")); };
    // Undoing the paste of a leader must not take the end mark of the group it then led.
    QTest::newRow("a leader pasted before a loose end mark, then moved")
        << "w m c gk p* t*$" << edits("i 2 4 696; c 6 > 6; x 4 > 0; m 3 > 0");
    QTest::newRow("a copied end pasted twice into other places")
        << "w m c gk p* t*$ Gw c*$ x" << edits("f 0; c 4 5 > 0; d 6 5; f 0; f 0; f 0; m 6 3 > 1; x 4 > 3; x 1 > 1; c 2 > 1");
    QTest::newRow("a group end pasted behind its own group")
        << "w m c gk p* t*$ x m" << edits("f 0; f 0; f 0; f 0; d 0; c 4 > 6; c 2 > 6; d 5");
    QTest::newRow("moves and a paste into a collapsed group")
        << "w m c gk p* t*$ Gw c*$"
        << edits("m 3 > 5; d 4 2; i 2 0 948; i 3 4 744; i 4 4 352; f 0; m 8 > 5; c 7 > 5; m 7 > 1");
    QTest::newRow("cuts pasted around a collapsed group")
        << "w m c gk p* t*$ Gw c*$ x m"
        << edits("i 5 4 648; x 2 > 0; c 4 > 6; f 1; f 0; c 5 1 7 > 9; x 1 > 11; i 9 4 42; x 5 > 12; m 5 > 1");
    // A leader deleted while an action behind a loose member still links to it (freed memory under ASan).
    QTest::newRow("a cut leader pasted, joined and deleted")
        << "w m m c gk p* t*$ Gw c*$ x m"
        << edits("m 4 1 8 > 6; f 0; m 0 8 > 7; f 0; x 1 > 0; x 6 > 1; i 3 3 759; i 0 7 916; d 2; f 1");
}

void TestListUndo::editHistories()
{
    QFETCH(QString, spec);
    QFETCH(QStringList, edits);
    checkHistory(spec, edits);
}

void TestListUndo::randomEdits_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 150; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestListUndo::randomEdits()
{
    QFETCH(quint32, seed);
    checkHistory(randomStart, {}, seed, 16);
}

QTEST_GUILESS_MAIN(TestListUndo)
#include "TestListUndo.moc"
