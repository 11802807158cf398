// SPDX-License-Identifier: GPL-3.0-or-later
// The list editor's side of merging recorded actions: removing the merged-away actions with their rows in
// one pass, the recorder host that runs the merge rules over a list without a window (tools, tests,
// benchmarks), and the two combine commands on the two lowest selected rows.
//
// None of this records undo steps; whoever runs it clears the undo history when it changed anything, as
// the history's indexes no longer hold. Main thread only.
#pragma once

#include "app/list/ActionListEditor.h"
#include "engine/record/RecorderHost.h"

#include <vector>

namespace qv {

class ActionListController;
class TUndoEngine;

/// Removes and frees the document's actions at `indexes` (any order) without undo steps: each leaves the
/// cut list and the player's pause (hooks) and its row, then all leave the document in one pass. The
/// selection keeps the rows of the selected actions that stay. Linear in the document and the indexes.
/// Returns whether anything was removed.
bool DeleteActionsWithoutUndo(ActionListController& list, const ActionListEditorHooks& hooks,
                              const std::vector<int>& indexes);

/// The merge rules' host over an action list: rows are refreshed and removed by the controller, removed
/// actions go through DeleteActionsWithoutUndo, and any removal clears the undo history.
class ListRecorderHost : public IRecorderHost
{
public:
    /// The list, its document and the undo engine must outlive the host.
    ListRecorderHost(ActionListController& list, TUndoEngine& undo, ActionListEditorHooks hooks = {});

    TMacroFile& Document() override;
    TMacroAction* AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction) override;
    TMacroAction* InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action) override;
    void RefreshRow(TMacroAction* action) override;
    void RemoveActionRow(TMacroAction* action) override;
    void DeleteAction(int index) override { DeleteActions({index}); }
    void DeleteActions(const std::vector<int>& indexesDescending) override;
    bool CharsAsText() const override { return m_charsAsText; }
    bool CountSameActions() const override { return m_countSameActions; }

    void SetCountSameActions(bool on) { m_countSameActions = on; }

private:
    ActionListController& m_list;
    TUndoEngine& m_undo;
    ActionListEditorHooks m_hooks;
    bool m_charsAsText = true;
    bool m_countSameActions = false;
};

/// Combine to click (1 → 3) or combine to press (4 → 5): with at least two selected rows, when the action
/// of the lowest selected row has kind `fromKind`, it takes kind `toKind` and the action of the
/// second-lowest selected row is deleted (with its collapsed members or path points, no undo step). True
/// when something changed; the caller marks the document modified and clears the undo history.
bool CombineLowestRows(ActionListController& list, ActionListEditor& editor, int fromKind, int toKind);

} // namespace qv
