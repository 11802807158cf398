// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/MacroActions.h"
#include "model/UndoEngine.h"

#include <QTest>

#include <memory>
#include <stdexcept>

using namespace qv;

namespace {

/// A list editor in miniature: a list of one-letter actions, edited with undo steps and reverted from what the
/// engine hands back, as the main window does.
class ListEditor
{
public:
    explicit ListEditor(TUndoEngine& engine)
        : m_engine(engine)
    {
    }

    // The list is changed first and the step recorded after it. The action is a local that dies on
    // return, so a later redo relies on the engine holding its own copy. An insertion has no old
    // position, hence -1.
    void insert(int pos, QChar letter)
    {
        TMacroAction action(nullptr);
        action.SetText(QString(letter));
        m_list.insert(pos, letter);
        m_engine.AddUserAction(UserAction::Inserted, -1, pos, &action, nullptr);
    }
    // The letter has to be read before it leaves the list, because undoing the deletion puts it
    // back from the recorded action's text.
    void remove(int pos)
    {
        TMacroAction action(nullptr);
        action.SetText(QString(m_list.at(pos)));
        m_list.remove(pos, 1);
        m_engine.AddUserAction(UserAction::Deleted, pos, -1, &action, nullptr);
    }
    // Going backwards, a bracket is met at its end, so BracketEnd starts the loop and BracketStart
    // stops it. Both markers are consumed without touching the list, and the steps between them
    // are reverted newest first.
    void undo()
    {
        TUndoAction step = m_engine.Undo();
        if (step.UserActionType == UserAction::BracketEnd) {
            while ((step = m_engine.Undo()).UserActionType != UserAction::BracketStart)
                revert(step);
        } else {
            revert(step);
        }
    }
    // The mirror image of undo(): going forwards, the opening marker comes first, and the steps up
    // to the closing one are applied in the order they were recorded.
    void redo()
    {
        TUndoAction step = m_engine.Redo();
        if (step.UserActionType == UserAction::BracketStart) {
            while ((step = m_engine.Redo()).UserActionType != UserAction::BracketEnd)
                apply(step);
        } else {
            apply(step);
        }
    }
    [[nodiscard]] const QString& list() const { return m_list; }

private:
    // Positions refer to the list as it was right after the step, so they fit only when later
    // steps have been reverted already. Undoing an insertion needs just the position; undoing a
    // deletion also needs the stored text.
    void revert(const TUndoAction& step)
    {
        if (step.UserActionType == UserAction::Inserted)
            m_list.remove(step.NewPosition, 1);
        else if (step.UserActionType == UserAction::Deleted)
            m_list.insert(step.OldPosition, step.Data->Text());
    }
    void apply(const TUndoAction& step)
    {
        if (step.UserActionType == UserAction::Inserted)
            m_list.insert(step.NewPosition, step.Data->Text());
        else if (step.UserActionType == UserAction::Deleted)
            m_list.remove(step.OldPosition, 1);
    }

    // Held by reference, so the engine has to outlive the editor.
    TUndoEngine& m_engine;
    QString m_list;
};

} // namespace

// Qt Test runs the private slots as tests and feeds editSequences() from the slot of the same name
// ending in _data. Each test builds its own engine, so no history carries over between them.
class TestUndoEngine : public QObject
{
    Q_OBJECT

private slots:
    void editSequences_data();
    void editSequences();
    void notificationsAndNames();
    void copiesAreTheEnginesOwn();
};

void TestUndoEngine::editSequences_data()
{
    // Operations, blank-separated: "i<pos><letter>" insert, "d<pos>" delete, "[" / "]" open / close a bracket,
    // "u" undo, "r" redo, "u!" / "r!" a caller error (nothing to undo / redo). After each operation the list,
    // the number of recorded steps and whether undo / redo are possible: "<list>/<steps><U|-><R|->".
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("states");
    QTest::newRow("undo and redo single steps")
        << "ia i1b u u r r"
        << "a/1U- ab/2U- a/2UR /2-R a/2UR ab/2U-";
    // After two undos the position is 1 of 3 steps. Inserting x discards the two steps ahead and
    // adds one, which leaves 2 steps and nothing to redo.
    QTest::newRow("a new step drops the redo tail")
        << "ia i1b i2c u u i1x r!"
        << "a/1U- ab/2U- abc/3U- ab/3UR a/3UR ax/2U- ax/2U-";
    QTest::newRow("limits of the history")
        << "u! r! ia r! u u!"
        << "/0-- /0-- a/1U- a/1U- /1-R /1-R";
    // The bracket holds five steps: the opening marker, one deletion, two insertions and the
    // closing marker. With the first insertion that makes 6. One undo goes back over all five,
    // from bc to a, and the count stays 6 because undoing moves only the position.
    QTest::newRow("a bracket is undone as one")
        << "ia [ d0 ib i1c ] u r u u"
        << "a/1U- a/2U- /3U- b/4U- bc/5U- bc/6U- a/6UR bc/6U- a/6UR /6-R";
    QTest::newRow("an empty bracket records its two steps")
        << "[ ] u r"
        << "/1U- /2U- /2-R /2U-";
    // Inner markers are not recorded: three insertions plus the outer pair give 5 steps, and a
    // single undo empties the list.
    QTest::newRow("nested brackets collapse into the outer one")
        << "[ ia [ i1b ] i2c ] u"
        << "/1U- a/2U- a/2U- ab/3U- ab/3U- abc/4U- abc/5U- /5-R";
    QTest::newRow("a closing bracket without an opening one")
        << "] ia ] u"
        << "/0-- a/1U- a/1U- /1-R";
    // Opening a bracket already drops the redo tail: the undone b goes and the marker takes its
    // place, so the count stays 2 while redo becomes impossible.
    QTest::newRow("new bracket after undo drops the tail")
        << "ia i1b u [ i1c ] u"
        << "a/1U- ab/2U- a/2UR a/2U- ac/3U- ac/4U- a/4UR";
}

void TestUndoEngine::editSequences()
{
    QFETCH(QString, ops);
    QFETCH(QString, states);
    TUndoEngine engine;
    ListEditor editor(engine);
    const QStringList opList = ops.split(u' ');
    const QStringList expected = states.split(u' ');
    // Both strings are indexed together below, so a row with a missing or extra state has to stop
    // here.
    QCOMPARE(opList.size(), expected.size());
    for (qsizetype i = 0; i < opList.size(); ++i) {
        const QString& op = opList.at(i);
        if (op == u"u!" || op == u"r!") {
            const int before = engine.Position();
            // The casts to void give both branches one type and discard the returned step. A
            // refused call must also leave the position where it was.
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, op == u"u!" ? (void)engine.Undo() : (void)engine.Redo());
            QCOMPARE(engine.Position(), before);
        } else if (op == u"u") {
            editor.undo();
        } else if (op == u"r") {
            editor.redo();
        } else if (op == u"[") {
            engine.StartComlexAction(1311);
        } else if (op == u"]") {
            engine.EndComlexAction();
        } else if (op.startsWith(u'i')) {
            // "i1b" has three characters and inserts b at 1; "ia" has two and inserts a at 0.
            // Positions are single digits.
            editor.insert(op.size() > 2 ? op.at(1).digitValue() : 0, op.back());
        } else if (op.startsWith(u'd')) {
            editor.remove(op.at(1).digitValue());
        }
        const QString state = editor.list() + u'/' + QString::number(engine.Count())
                              + (engine.CanUndo() ? u'U' : u'-') + (engine.CanRedo() ? u'R' : u'-');
        QVERIFY2(state == expected.at(i), qPrintable(u"after "_qs + op + u": "_qs + state));
    }
}

void TestUndoEngine::notificationsAndNames()
{
    // The counter lives outside the inner block so that it can still be read after the engine is
    // destroyed.
    int changes = 0;
    {
        TUndoEngine engine;
        engine.SetOnChange([&](TUndoEngine* sender) {
            QVERIFY(sender == &engine);
            ++changes;
        });
        TMacroAction action(nullptr);
        engine.AddUserAction(UserAction::Inserted, -1, 0, &action, nullptr);
        QCOMPARE(changes, 1);
        QCOMPARE(engine.UndoActionName(), 0); // a single step has no name
        engine.StartComlexAction(1313);
        QCOMPARE(changes, 1); // opening a bracket fires nothing
        engine.EndComlexAction();
        QCOMPARE(changes, 2);
        engine.EndComlexAction(); // no open bracket: nothing
        QCOMPARE(changes, 2);
        QCOMPARE(engine.UndoActionName(), 1313);
        QCOMPARE(engine.RedoActionName(), 0);
        // The history is now one insertion and a bracket pair, 3 steps. This undo takes back just
        // the closing marker, which then supplies the redo name.
        QCOMPARE(engine.Undo().UserActionType, UserAction::BracketEnd);
        QCOMPARE(engine.RedoActionName(), 1313);
        QCOMPARE(changes, 3);
        // A move over any number of steps fires once; a position outside the history is refused.
        engine.MoveTo(0);
        QCOMPARE(engine.Position(), 0);
        QCOMPARE(engine.RedoActionName(), 0);
        QCOMPARE(changes, 4);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, engine.MoveTo(engine.Count() + 1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, engine.MoveTo(-1));
        QCOMPARE(engine.Position(), 0);
        QCOMPARE(changes, 4);
        engine.MoveTo(engine.Count());
        QCOMPARE(engine.UndoActionName(), 1313);
        QCOMPARE(changes, 5);
        engine.Clear();
        QCOMPARE(changes, 6);
        QCOMPARE(engine.Count(), 0);
        QVERIFY(!engine.CanUndo());
        // A bracket left open by Clear does not swallow later steps.
        engine.StartComlexAction(1310);
        // This raises the count to 7, and the closing call after it must add neither a step nor a
        // notification.
        engine.Clear();
        engine.EndComlexAction();
        QCOMPARE(engine.Count(), 0);
    }
    QCOMPARE(changes, 8); // the destructor clears once more
}

void TestUndoEngine::copiesAreTheEnginesOwn()
{
    TUndoEngine engine;
    // Heap objects, so that they can be destroyed halfway through while the engine still holds the
    // steps.
    auto leader = std::make_unique<TMacroAction>(nullptr);
    leader->SetGroup(u"G1"_qs);
    auto member = std::make_unique<TMacroAction>(nullptr);
    member->SetActionType(10);
    member->SetText(u"typed text"_qs);
    member->SetGroupAction(leader.get());
    member->SetEndOfGroup(true);
    member->SetVisible(true);

    engine.AddUserAction(UserAction::Inserted, -1, 3, member.get(), nullptr);
    // No group name is given here, so the step takes it from the leader; the move below passes
    // one, which wins over the leader's G1.
    engine.AddUserAction(UserAction::GroupChanged, 3, 0, member.get(), leader.get(), QString());
    engine.AddUserAction(UserAction::Moved, 3, 5, member.get(), nullptr, u"explicit"_qs);
    member->SetText(u"edited"_qs);
    member.reset(); // the originals may go away: the steps keep their own copies
    leader.reset();

    // Steps come back newest first: the move, the group change, then the insertion.
    const TUndoAction moved = engine.Undo();
    QCOMPARE(moved.OldGroup, u"explicit"_qs);
    const TUndoAction grouped = engine.Undo();
    QCOMPARE(grouped.OldGroup, u"G1"_qs); // the group name of the action's leader
    QCOMPARE(grouped.NewGroup, u"G1"_qs);
    QVERIFY(grouped.Data->EndOfGroup());
    QVERIFY(grouped.Data->Visible());
    // The member had type 10 and a text, but a group change stores neither. The insertion step,
    // checked below, keeps both, with the text as it was before the later edit.
    QCOMPARE(grouped.Data->ActionType(), kActionTypeNone); // group data only
    QCOMPARE(grouped.Data->Text(), QString());
    QCOMPARE(grouped.Data2->Group(), u"G1"_qs);
    const TUndoAction inserted = engine.Undo();
    QCOMPARE(inserted.Data->ActionType(), TActionType(10));
    QCOMPARE(inserted.Data->Text(), u"typed text"_qs);
    QVERIFY(inserted.Data->Visible());
    QCOMPARE(inserted.Data->ParentFile(), CurrentMacro());

    // Freeing a copy of a labelled action does not tell the document that the label went away.
    int labelEvents = 0;
    TMacroAction labelled(nullptr);
    labelled.SetLabelName(u"Loop"_qs);
    // Installed after the label is set, so that naming the action is not counted.
    OnLabelChange = [&](TMacroAction*, const QString&, const QString&) { ++labelEvents; };
    // Three undos left the position at 0, so this step replaces the whole history and becomes step
    // 0.
    engine.AddUserAction(UserAction::Deleted, 0, -1, &labelled, nullptr);
    QCOMPARE(engine.Step(engine.Count() - 1).Data->LabelName(), u"Loop"_qs);
    engine.Clear();
    QCOMPARE(labelEvents, 0);
    // The hook is global and its lambda refers to a local counter, so it must not stay installed
    // after this function returns.
    OnLabelChange = nullptr;
}

QTEST_GUILESS_MAIN(TestUndoEngine)
#include "TestUndoEngine.moc"
