// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/UndoEngine.h"

#include "model/MacroActions.h"

#include <stdexcept>

namespace qv {

// Keeps the recorded steps in one list divided by fPosition: entries before it are applied,
// entries from it on can be redone. Recording cuts off the redo part, appends an entry that owns
// its action copies and advances the position. Undo and Redo move the position and hand out the
// record, whose pointers still belong to the entry. Nested brackets are counted, so only the
// outermost pair leaves marker steps.
void TUndoEngine::SilentDelete::operator()(TMacroAction* action) const
{
    if (!action)
        return;
    // Reset withdraws the label without an event, so freeing the copy does not tell the document that a
    // label of its own actions went away.
    action->Reset();
    delete action;
}

TUndoEngine::TUndoEngine() = default;

TUndoEngine::~TUndoEngine()
{
    // The callback runs here while the members still exist, so whatever it captures must outlive
    // the engine.
    Clear();
}

TUndoEngine::Copy TUndoEngine::copyOf(const TMacroAction* source, TUserActionType type)
{
    if (!source)
        return {};
    Copy copy(new TMacroAction());
    // EnabledChanged (2) still takes a whole copy, while Collapsed (5) takes group data only.
    if (type < UserAction::GroupChanged)
        copy->Assign(source);
    else
        copy->AssignGroupData(*source);
    copy->SetVisible(source->Visible());
    return copy;
}

void TUndoEngine::dropRedoTail()
{
    // With five entries and position 3, this frees the entries at indexes 3 and 4 together with
    // their copies.
    if (fPosition < int(fList.size()))
        fList.erase(fList.begin() + fPosition, fList.end());
}

// Expects fPosition to equal the list size, so that the increment lands just behind the new entry.
// The raw pointers stay valid when the vector reallocates, because moving an entry moves only the
// ownership of its copies.
void TUndoEngine::append(Entry entry)
{
    entry.record.Data = entry.data.get();
    entry.record.Data2 = entry.data2.get();
    fList.push_back(std::move(entry));
    ++fPosition;
}

void TUndoEngine::changed()
{
    if (fOnChange)
        fOnChange(this);
}

void TUndoEngine::AddUserAction(TUserActionType AUserActionType, int AOldPosition, int ANewPosition,
                                const TMacroAction* AData, const TMacroAction* AData2, const QString& OldGroupID,
                                int AName)
{
    dropRedoTail();
    Entry entry;
    entry.record.UserActionType = AUserActionType;
    entry.record.OldPosition = AOldPosition;
    entry.record.NewPosition = ANewPosition;
    entry.record.ActionName = AName;
    auto leaderGroup = [](const TMacroAction* action) {
        const TMacroAction* leader = action->GroupAction();
        return leader ? leader->Group() : QString();
    };
    if (AData) {
        entry.data = copyOf(AData, AUserActionType);
        entry.record.OldGroup = OldGroupID.isEmpty() ? leaderGroup(AData) : OldGroupID;
    }
    if (AData2) {
        entry.data2 = copyOf(AData2, AUserActionType);
        entry.record.NewGroup = leaderGroup(AData2);
    }
    append(std::move(entry));
    changed();
}

void TUndoEngine::StartComlexAction(int AName)
{
    if (++fInComplexAction != 1)
        return;
    // Kept for the end marker, so names passed by nested calls are ignored.
    CurrentComplexActionName = AName;
    dropRedoTail();
    Entry entry;
    entry.record.UserActionType = UserAction::BracketStart;
    entry.record.ActionName = AName;
    append(std::move(entry));
}

void TUndoEngine::EndComlexAction()
{
    if (fInComplexAction == 0)
        return;
    if (--fInComplexAction != 0)
        return;
    Entry entry;
    entry.record.UserActionType = UserAction::BracketEnd;
    entry.record.ActionName = CurrentComplexActionName;
    append(std::move(entry));
    changed();
}

TUndoAction TUndoEngine::Undo()
{
    if (!CanUndo())
        throw std::out_of_range("TUndoEngine::Undo: nothing to undo");
    --fPosition;
    // Copied before changed(), since the callback may alter the list. From position 3 this returns
    // index 2, and a following Redo returns index 2 again.
    const TUndoAction step = fList[size_t(fPosition)].record;
    changed();
    return step;
}

TUndoAction TUndoEngine::Redo()
{
    if (!CanRedo())
        throw std::out_of_range("TUndoEngine::Redo: nothing to redo");
    const TUndoAction step = fList[size_t(fPosition)].record;
    ++fPosition;
    changed();
    return step;
}

void TUndoEngine::MoveTo(int position)
{
    if (position < 0 || position > int(fList.size()))
        throw std::out_of_range("TUndoEngine::MoveTo: no such position");
    fPosition = position;
    changed();
}

void TUndoEngine::Clear()
{
    fList.clear();
    fPosition = 0;
    // An EndComlexAction still pending from before the clear now finds no bracket and records
    // nothing.
    fInComplexAction = 0;
    changed();
}

int TUndoEngine::UndoActionName() const
{
    return CanUndo() ? fList[size_t(fPosition - 1)].record.ActionName : 0;
}

int TUndoEngine::RedoActionName() const
{
    return CanRedo() ? fList[size_t(fPosition)].record.ActionName : 0;
}

const TUndoAction& TUndoEngine::Step(int index) const
{
    // A negative index converts to a huge unsigned one, so at() throws for it too.
    return fList.at(size_t(index)).record;
}

void TUndoEngine::TakeCurrentValues(int index, const TMacroAction& current)
{
    Entry& entry = fList.at(size_t(index));
    const TUserActionType type = entry.record.UserActionType;
    // Other types hold states from before and after a change, which current values must not
    // overwrite.
    if ((type != UserAction::Inserted && type != UserAction::Deleted) || !entry.data)
        return;
    // The copy takes the values in place: a replay of a long bracket calls this for every action it takes
    // out, and a fresh copy each time would allocate and free one action per step.
    TMacroAction& copy = *entry.data;
    // Read before Assign and put back after it, so the copy keeps the group data and visibility it
    // was recorded with.
    const QString group = copy.Group();
    const bool endOfGroup = copy.EndOfGroup();
    const bool expanded = copy.Expanded();
    const std::uint32_t groupColor = copy.GroupColor();
    const bool visible = copy.Visible();
    copy.Assign(&current);
    copy.SetGroup(group);
    copy.SetEndOfGroup(endOfGroup);
    copy.SetExpanded(expanded);
    copy.SetGroupColor(groupColor);
    copy.SetVisible(visible);
}

} // namespace qv
