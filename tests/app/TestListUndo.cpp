// SPDX-License-Identifier: GPL-3.0-or-later
// Moving dragged rows, and Undo and Redo of the list's edits: every edit undone gives the document back byte
// for byte, redone the edited one; a history that no longer fits the document is dropped, never applied.
#include "EditFixture.h"

#include "engine/play/ActionKindIds.h"
#include "model/ClipboardStream.h"

#include <QRandomGenerator>
#include <QTest>

using namespace qv;
using namespace qv::test;

// Every test builds its own fixture from a short text spec, drives the list through the editor,
// mover or clipboard commands, and then replays the history. The serialized action bytes are the
// yardstick: a snapshot taken before and after an edit must come back on Undo and on Redo. Most
// edits are followed by a row check too, because the visible list and the document are separate
// and can drift apart. Tests with a matching _data method run once per data row, and nothing is
// shared between runs.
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
    void staleStepClearsHistory_data();
    void staleStepClearsHistory();
    void randomEdits_data();
    void randomEdits();
};

// The expected order prints kind and first parameter of each action, with groups in brackets and a
// dash on a collapsed leader. In these specs the parameter is 100 plus the action's index, so "c"
// at index 1 reads 3:101 wherever it lands; mouse moves count 10, 20, 30 instead.
void TestListUndo::moves_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<QString>("order"); // empty: not checked
    QTest::newRow("drop on a selected row") << "w c k p" << QList<int>{1, 2} << 2 << "7:100 3:101 4:102 5:103";
    QTest::newRow("every row selected") << "w c k" << QList<int>{0, 1, 2} << 1 << "7:100 3:101 4:102";
    // A drop lands behind the drop row. Rows 3 and 4 dropped on row 0 therefore follow 7:100 and
    // stay in their own order, 5:103 before 10:104.
    QTest::newRow("block up keeps its order") << "w c k p t" << QList<int>{3, 4} << 0
                                              << "7:100 5:103 10:104 3:101 4:102";
    QTest::newRow("block down keeps its order") << "w c k p t" << QList<int>{0, 1} << 3
                                                << "4:102 5:103 7:100 3:101 10:104";
    QTest::newRow("into a group joins it") << "w gc k* p*$ t" << QList<int>{4} << 2
                                           << "7:100 (3:101 4:102 10:104 5:103)";
    // Selected and drop values are list rows, not action indexes. The collapsed group fills one
    // row, so row 3 is the "t" at index 4, and dragging row 1 takes the hidden 4:102 along.
    QTest::newRow("a collapsed group moves whole") << "w Gc k*$ p t" << QList<int>{1} << 3
                                                   << "7:100 5:103 10:104 (3:101- 4:102)";
    QTest::newRow("a path moves whole") << "w m m m c" << QList<int>{1} << 2 << "7:100 3:104 0:10 0:20 0:30";
    QTest::newRow("the end leaves its group") << "gw c k*$ p" << QList<int>{2} << 3 << "";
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
    // Row -1 clears the selection first, so that only the rows of the data set are dragged.
    f.list.SelectRow(-1, false);
    for (int r : selected)
        f.list.AddRowToSelection(r);
    f.mover.MoveSelectionTo(dropRow);
    if (!order.isEmpty())
        QCOMPARE(orderText(f.doc), order);
    CHECK_ROWS(f.list);
    const QByteArray after = actionBytes(f.doc);
    // Dropping a block on itself must leave no empty step behind, or the user's next Undo would
    // appear to do nothing.
    if (after == before) {
        QCOMPARE(f.undo.Count(), steps); // nothing moved, nothing recorded
        return;
    }
    // The moved rows are still selected after the drop, as many as were dragged.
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
    // Three rows that do not touch each other, so Undo has to put each action back at its own
    // index: 0, 2 and 4. One Undo must restore all three and leave the history empty.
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
    // Kind 0 is a mouse move. The document grows to five actions but the list stays at three rows,
    // so the insertion shows only in the path row's value text.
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
    // The flag on the action changes first and the list then applies it. The member's row
    // disappears, taking the list from four rows to three, and the change is recorded as a step of
    // its own.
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
    // A new edit after an Undo cuts off the redo branch. The undone delete can no longer be
    // redone, and the caption now names the paste.
    f.select({0});
    f.clip->EditCopyActExecute();
    f.select({1});
    QVERIFY(f.clip->EditPasteActExecute());
    QVERIFY(!f.undo.CanRedo());
    QCOMPARE(f.undo.UndoActionName(), UndoName::Paste);
}

void TestListUndo::staleStepClearsHistory_data()
{
    // An edit that recorded nothing then makes the recorded positions wrong.
    QTest::addColumn<QString>("change");
    QTest::newRow("an action removed") << "remove";
    QTest::newRow("the document emptied") << "clear";
    QTest::newRow("an action changed in place") << "change";
}

// The changes below go straight to the action list and so bypass the history. Undo must notice
// that its step no longer fits, return false, empty the history and leave the document bytes
// alone.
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
        // The hardest case to detect: the document still has five actions and the pasted one is
        // still at index 1, so only comparing its contents reveals the difference.
        f.at(1)->SetParam1(999);
    }
    // The direct changes did not tell the list, so its rows are built anew before Undo is tried.
    f.list.LoadRows();
    const QByteArray before = actionBytes(f.doc);
    QVERIFY(!f.replay.UndoActExecute());
    QCOMPARE(f.undo.Count(), 0);
    QCOMPARE(actionBytes(f.doc), before);
    CHECK_ROWS(f.list);
}

void TestListUndo::randomEdits_data()
{
    QTest::addColumn<quint32>("seed");
    // The seed is part of the row's name, so a failing sequence can be run again on its own.
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestListUndo::randomEdits()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    EditFixture f(QStringLiteral("w m m c gk p* t*$ Gw c*$ x m"));
    // Holds the document after each recorded step, with the starting document at index 0. It grows
    // only when the history position moves, which ties index k to k undoable steps.
    std::vector<QByteArray> states{actionBytes(f.doc)};
    QStringList log;
    for (int step = 0; step < 12; ++step) {
        const int before = f.undo.Position();
        const int op = int(rng.bounded(7));
        log << QString::number(op);
        switch (op) {
        case 0: { // insert behind a row
            f.list.SelectRow(f.randomRow(rng), true);
            const int kinds[] = {0, 3, 4, 7};
            auto a = makeAction(f.doc, kinds[rng.bounded(4)], int(rng.bounded(1000)), 1);
            f.editor.InsertActionEx(std::move(a), false, true, true);
            break;
        }
        case 1:
            f.selectRandom(rng, 3);
            f.editor.DeleteSelectedActions();
            break;
        case 2:
            f.selectRandom(rng, 3);
            f.mover.MoveSelectionTo(f.randomRow(rng));
            break;
        case 3:
        case 4:
            f.selectRandom(rng, 3);
            f.pasteRandom(rng, op == 4);
            break;
        default: // collapse or expand a leader
            f.toggleRandomLeader(rng);
            break;
        }
        CHECK_ROWS(f.list);
        // An operation may turn out to change nothing, such as a drop on the selection itself.
        // Then the bytes must equal the last state, which catches a change that was made but not
        // recorded.
        if (f.undo.Position() != before)
            states.push_back(actionBytes(f.doc));
        else
            QCOMPARE(actionBytes(f.doc), states.back());
    }
    const QString ops = log.join(QLatin1Char(' '));
    // Walks back from the newest state to the start, one Undo per state. An operation that had
    // recorded two steps would miss its state here or leave something to undo at the end.
    for (std::size_t k = states.size() - 1; k > 0; --k) {
        QVERIFY2(f.replay.UndoActExecute(), qPrintable(ops));
        QVERIFY2(actionBytes(f.doc) == states[k - 1], qPrintable(QStringLiteral("undo to %1 after %2").arg(k - 1).arg(ops)));
        CHECK_ROWS(f.list);
    }
    QVERIFY(!f.undo.CanUndo());
    for (std::size_t k = 1; k < states.size(); ++k) {
        QVERIFY2(f.replay.RedoActExecute(), qPrintable(ops));
        QVERIFY2(actionBytes(f.doc) == states[k], qPrintable(QStringLiteral("redo to %1 after %2").arg(k).arg(ops)));
        CHECK_ROWS(f.list);
    }
}

// The list and the history are tested without widgets, so a core application is enough and no
// display is needed.
QTEST_GUILESS_MAIN(TestListUndo)
#include "TestListUndo.moc"
