// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/ActionOptimizer.h"

#include "app/list/ActionListController.h"
#include "model/MacroActions.h"
#include "model/UndoEngine.h"

#include <algorithm>
#include <unordered_set>

namespace qv {

// Deletes and merges actions of the list without undo steps, and lets merge rules drive the list
// through a host object. A deletion first takes away the rows and every outside reference, and
// only then the document entries, so indexes and pointers hold while they are in use. The host
// passes row work on to the controller and clears the undo history itself once a deletion has
// removed something. The free functions leave that clearing to their callers.
bool DeleteActionsWithoutUndo(ActionListController& list, const ActionListEditorHooks& hooks,
                              const std::vector<int>& indexes)
{
    TMacroFile* doc = list.Document();
    if (doc == nullptr)
        return false;
    MacroActionList& actions = doc->ActionList();
    std::vector<int> doomed;
    doomed.reserve(indexes.size());
    for (const int i : indexes)
        if (i >= 0 && i < actions.Count())
            doomed.push_back(i);
    // Duplicates must go, or one action would be taken apart twice. With ten actions, {7, 3, 3,
    // -1} becomes {3, 7}.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    if (doomed.empty())
        return false;

    // The selection is taken down and put back on its surviving actions: removing rows one by one from a
    // long selection would renumber it at every row.
    std::vector<TMacroAction*> selected;
    for (const int row : list.SelectedRows())
        if (TMacroAction* a = list.ActionOfRow(row))
            selected.push_back(a);
    // Read before the selection is cleared, so that the grid row can be put back on it.
    TMacroAction* current = list.CurrentAction();
    // Used for address comparison only: after DeleteIndexes these actions are freed and must not
    // be dereferenced.
    std::unordered_set<const TMacroAction*> gone;
    list.BeginListUpdate();
    list.SelectRow(-1, false);
    // Only rows disappear in this loop; the document keeps its length, so the remaining indexes
    // still fit.
    for (const int i : doomed) {
        TMacroAction* a = actions[i];
        gone.insert(a);
        if (hooks.RemoveFromCutList)
            hooks.RemoveFromCutList(a);
        if (hooks.ForgetPausedAction)
            hooks.ForgetPausedAction(a);
        if (list.LastAction == a)
            list.LastAction = nullptr;
        list.RemoveActionRow(a, -1, true);
        a->PrepareForDestruction();
    }
    actions.DeleteIndexes(std::move(doomed));
    list.EndListUpdate();

    // Looked up anew, since the removed rows have shifted the ones behind them.
    std::vector<int> rows;
    for (TMacroAction* a : selected)
        if (!gone.count(a))
            if (const int row = list.RowOfAction(a); row >= 0)
                rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    if (!rows.empty()) {
        // Sorted, distinct rows form one run exactly when their span equals their number: 4, 5, 6
        // gives 6 - 4 + 1 = 3, while 4, 6 gives 3 for two rows.
        if (rows.back() - rows.front() + 1 == int(rows.size())) {
            list.SelectRange(rows.front(), rows.back());
        } else {
            list.AddRowsToSelection(rows);
        }
        if (current != nullptr && !gone.count(current))
            list.SetGridRow(list.RowOfAction(current));
    }
    return true;
}

ListRecorderHost::ListRecorderHost(ActionListController& list, TUndoEngine& undo, ActionListEditorHooks hooks)
    : m_list(list), m_undo(undo), m_hooks(std::move(hooks))
{
}

// The list must have a document by the time this is called.
TMacroFile& ListRecorderHost::Document()
{
    return *m_list.Document();
}

TMacroAction* ListRecorderHost::AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* /*lastAction*/)
{
    return m_list.AppendAction(std::move(action), false, true, false);
}

TMacroAction* ListRecorderHost::InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action)
{
    return m_list.InsertActionAfter(after, std::move(action), true, false);
}

void ListRecorderHost::RefreshRow(TMacroAction* action)
{
    m_list.RefreshRow(action, -1);
}

// Takes away the row only; removing the action from the document is the work of DeleteActions.
void ListRecorderHost::RemoveActionRow(TMacroAction* action)
{
    m_list.RemoveActionRow(action, -1, true);
}

void ListRecorderHost::DeleteActions(const std::vector<int>& indexesDescending)
{
    // The order of the indexes does not matter here, as they are sorted on the way. The history
    // survives a call that removed nothing.
    if (DeleteActionsWithoutUndo(m_list, m_hooks, indexesDescending))
        m_undo.Clear();
}

bool CombineLowestRows(ActionListController& list, ActionListEditor& editor, int fromKind, int toKind)
{
    std::vector<int> rows = list.SelectedRows();
    if (rows.size() < 2)
        return false;
    // For selected rows 9, 4 and 6 the pair is 4 and 6, and 9 is left alone.
    std::sort(rows.begin(), rows.end());
    TMacroAction* first = list.ActionOfRow(rows[0]);
    TMacroAction* second = list.ActionOfRow(rows[1]);
    // All checks come before the first change, so a false result leaves the list untouched.
    if (first == nullptr || second == nullptr || first->ActionType() != fromKind)
        return false;
    first->SetActionType(TActionType(toKind));
    editor.DeleteAction(second, -1, rows[1], false, false);
    list.RefreshRow(first, -1);
    return true;
}

} // namespace qv
