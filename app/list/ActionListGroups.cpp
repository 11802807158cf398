// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's group release and the selection queries the command states read.
#include "app/list/ActionListController.h"

#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"

namespace qv {

// Hands the members of Action to the group around it, or to none. Action joins that group itself,
// so the caller has to be done with its own group data; UngroupSelection clears the group id
// first. Rows are not synced here, which is left to the caller.
void ActionListController::DetachGroupFollowers(TMacroAction* Action)
{
    const int index = IndexOfAction(Action);
    if (index < 0)
        return;
    TMacroAction* enclosing = GroupLeaderBefore(Action, false);
    Action->SetGroupAction(enclosing);
    Action->SetEndOfGroup(false);
    MacroActionList& list = m_doc->ActionList();
    // The old end mark is cleared as members are relinked, so the walk runs past the old group's
    // end. With an enclosing leader, ungrouped actions behind it are adopted too, until a next
    // leader or a remaining end mark; without one, the first ungrouped action stops it.
    for (int i = index + 1; i < list.Count(); ++i) {
        TMacroAction* a = list[i];
        if (a->GetIsGroupAction(false))
            break;
        if (a->ChildOfGroup() == Action) {
            a->SetGroupAction(enclosing);
            a->SetEndOfGroup(false);
        } else if (a->ChildOfGroup() == nullptr) {
            if (enclosing == nullptr)
                break;
            a->SetGroupAction(enclosing);
        }
        if (a->EndOfGroup())
            break;
    }
    invalidateLines();
}

// True also for an empty selection, so callers must check for selected rows themselves.
bool ActionListController::SelectionInOneGroup() const
{
    const TMacroAction* group = nullptr;
    for (int row : m_selected) {
        const TMacroAction* action = ActionOfRow(row);
        if (action == nullptr)
            continue;
        const TMacroAction* leader = action->GroupAction();
        if (leader == nullptr || (group != nullptr && leader != group))
            return false;
        group = leader;
    }
    return true;
}

bool ActionListController::SelectionHasBreakpoint() const
{
    for (int row : m_selected)
        if (const TMacroAction* action = ActionOfRow(row); action != nullptr && action->IsBreakpoint())
            return true;
    return false;
}

bool ActionListController::CurrentRowEnabled() const
{
    const TMacroAction* action = CurrentAction();
    // No current action counts as enabled.
    return action == nullptr || action->Enabled();
}

bool ActionListController::CurrentRowInGroup() const
{
    const TMacroAction* action = CurrentAction();
    return action != nullptr && action->GroupAction() != nullptr;
}

bool ActionListController::SelectionHasMousePath() const
{
    for (int row : m_selected) {
        const TMacroAction* action = ActionOfRow(row);
        if (action == nullptr || action->ActionType() != ak::MouseMove)
            continue;
        const int end = MousePathEndIndex(action);
        // A move whose path ends at its own index stands alone: at index 4, end 4 is no path, end
        // 7 is.
        if (end != -1 && end != IndexOfAction(action))
            return true;
    }
    return false;
}

} // namespace qv
