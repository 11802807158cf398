// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/record/RecorderHost.h"

#include "engine/record/CombineActions.h"
#include "engine/record/DocumentRecorderHost.h"
#include "model/MacroActions.h"

namespace qv {

namespace {

// Implements the default document edits of the recorder's host and the bare-document host's adding
// of actions. A mouse path is one visible move followed by hidden moves, with no stored link
// between them, so visibility and list order alone define it. Adding decides whether a move is
// hidden; deleting and inserting then use the same path end to treat the path as one unit.
constexpr int kMove = 0;

/// The last hidden mouse move directly behind `index`, or `index` itself.
int pathEnd(const MacroActionList& list, int index)
{
    // With a visible move at 4, hidden moves at 5 and 6 and a wheel action at 7, the result for 4
    // is 6.
    int end = index;
    while (end + 1 < list.Count() && list[end + 1]->ActionType() == kMove && !list[end + 1]->Visible())
        ++end;
    return end;
}

bool continuesPath(const TMacroAction* previous, const TMacroAction& action)
{
    // A Param5 of 1 on either move breaks the path, and a move with a group or label keeps its own
    // row.
    return previous != nullptr && previous->ActionType() == kMove && action.ActionType() == kMove
           && previous->Param5() != 1 && action.Param5() != 1 && action.Group().isEmpty()
           && action.LabelName().isEmpty();
}

} // namespace

void IRecorderHost::RemoveActionRow(TMacroAction* action)
{
    // The action stays in the list, so pathEnd now counts a hidden move as part of the path before
    // it.
    if (action != nullptr)
        action->SetVisible(false);
}

void IRecorderHost::DeleteAction(int index)
{
    MacroActionList& list = Document().ActionList();
    if (index < 0 || index >= list.Count())
        return;
    // Runs from the path's end down, so the indexes still to be deleted do not shift.
    const int last = list[index]->ActionType() == kMove ? pathEnd(list, index) : index;
    for (int i = last; i >= index; --i)
        list.Delete(i);
}

void IRecorderHost::DeleteActions(const std::vector<int>& indexesDescending)
{
    // Needs descending order: a deletion moves only the rows behind it, so the lower indexes still
    // to come stay valid.
    for (const int index : indexesDescending)
        DeleteAction(index);
}

int IRecorderHost::CombineActions(int ToIndex, int FromIndex, bool CheckOnly)
{
    return CombineDocumentActions(*this, ToIndex, FromIndex, CheckOnly);
}

bool IRecorderHost::DoNewFile()
{
    Document().Clear();
    return true;
}

bool IRecorderHost::HasRows()
{
    for (const auto& action : Document().ActionList())
        if (action->Visible())
            return true;
    return false;
}

TMacroAction* DocumentRecorderHost::AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction)
{
    // Set before the action is moved into the list, as the pointer is empty afterwards.
    action->SetVisible(!continuesPath(lastAction, *action));
    return m_document.ActionList().Add(std::move(action));
}

TMacroAction* DocumentRecorderHost::InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action)
{
    MacroActionList& list = m_document.ActionList();
    int anchor = list.IndexOf(after);
    if (anchor < 0 || anchor == list.Count() - 1)
        return AppendAction(std::move(action), after);
    if (after->ActionType() == kMove)
        anchor = pathEnd(list, anchor);
    // The path may reach the end of the list; its last point is then the move to continue from.
    if (anchor == list.Count() - 1)
        return AppendAction(std::move(action), list[anchor]);
    action->SetVisible(!(list[anchor]->ActionType() == kMove && action->ActionType() == kMove
                         && m_document.SaveMousePath()));
    return list.Insert(anchor + 1, std::move(action));
}

} // namespace qv
