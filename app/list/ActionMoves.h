// SPDX-License-Identifier: GPL-3.0-or-later
// Moving actions within the list: a dragged selection dropped behind a row, one action (with its path or
// its collapsed group) moved behind another, group membership derived again over a range, and the replay
// of a recorded move. Every change a move makes to stored group data (end marks, group ids) is recorded as
// an undo step next to the move itself, so Undo gives back the document byte for byte.
//
// Main thread only. The controller, the editor and the undo engine must outlive the mover.
#pragma once

#include <vector>

namespace qv {

class ActionListController;
class ActionListEditor;
class TMacroAction;
class TMacroFile;
class TUndoEngine;

/// Derives every action's group leader from the stored group data, as the file loader does: a group
/// leader starts a group, the actions behind it belong to it up to the one that closes it. On the way each
/// action's index hint is set to its index, so that the look-ups after a change need no walk of their own.
void RelinkGroupsFromPositions(TMacroFile& doc);

class ActionMover
{
public:
    ActionMover(ActionListController& list, ActionListEditor& editor, TUndoEngine& undo);

    /// The drop of dragged rows on Row: the selected actions, in row order, move behind Row's action, the
    /// groups around the moved block are derived again and the moved rows are selected. Nothing when Row is
    /// selected, is not a row, or every row is selected. The whole drop is one undo step "Move".
    void MoveSelectionTo(int Row);
    /// Moves Source (with its path when the document keeps paths, with its members when it leads a
    /// collapsed group) directly behind Target (to the start without one), in one undo step "Move".
    void MoveActionAfter(TMacroAction* Target, TMacroAction* Source);
    /// Re-derives group membership from the position of each action from document index Start on; the walk
    /// ends behind Stop at the next group boundary.
    void RegroupRange(int Start, int Stop);
    /// Replays a recorded move: the action at FromIndex moves to ToIndex (no undo step).
    void MoveActionTo(int FromIndex, int ToIndex);

private:
    /// Records a group-data change of the action at `index` (before: `before`, after: its present state).
    void recordGroupChange(int index, const TMacroAction& before, const TMacroAction* after);
    /// Disables an enabled action that joined a disabled group at document `index`, with a step of its own
    /// (the group-data steps do not carry the enabled state).
    void disableJoined(int index, TMacroAction& action);
    void finish();

    ActionListController& m_list;
    ActionListEditor& m_editor;
    TUndoEngine& m_undo;
};

} // namespace qv
