// SPDX-License-Identifier: GPL-3.0-or-later
// The list editor's structural edits of the current document: inserting the actions an editor produced
// (with the view filter, the placement rule and the expansion of a hot-key press into key actions), deleting
// one action with what it stands for (collapsed group members, hidden path points), deleting the selection,
// folding consecutive mouse moves into one path, and the captions of the Undo and Redo commands.
//
// Every change goes through the ActionListController, so the rows always follow the document; the undo steps
// go to the TUndoEngine given. No widgets. Main thread only. The controller, the document and the engine must
// outlive the editor.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class ActionListController;
class TMacroAction;
class TUndoEngine;

/// What the editor needs of the window. Empty hooks do nothing.
struct ActionListEditorHooks {
    /// Drops the action from the cut list before it is freed.
    std::function<void(TMacroAction*)> RemoveFromCutList;
    /// The action is about to be freed: the player forgets it as the action it paused on or ends a pause at.
    std::function<void(TMacroAction*)> ForgetPausedAction;
};

/// The caption of the Undo (475) or Redo (476) command: the plain text when `stepName` is below 1, else the
/// text, a blank and the step name's text in double quotes (`Undo "Delete"`).
[[nodiscard]] QString UndoCaption(int textId, int stepName);

/// Compound-step names (text numbers) of the list editor's edits.
namespace UndoName {
inline constexpr int CreateAction = 1310;
inline constexpr int Delete = 1311;
inline constexpr int Move = 1312;
inline constexpr int Paste = 1313;
inline constexpr int Group = 1314;
inline constexpr int Ungroup = 1315;
} // namespace UndoName

class ActionListEditor
{
public:
    ActionListEditor(ActionListController& list, TUndoEngine& undo, ActionListEditorHooks hooks = {});

    [[nodiscard]] ActionListController& List() noexcept { return m_list; }
    [[nodiscard]] TUndoEngine& Undo() noexcept { return m_undo; }
    void SetHooks(ActionListEditorHooks hooks) { m_hooks = std::move(hooks); }
    [[nodiscard]] const ActionListEditorHooks& Hooks() const noexcept { return m_hooks; }

    /// Set only while a hint link inserts at the start of the document: placement then starts at index 0
    /// even without a current row.
    bool InsertFirst = false;

    /// Inserts Action (with Multi, followed by the extra actions the editor left in its result list) behind
    /// the current row's action, at the start of the document when there is no current row, or at its end
    /// when there is no current row, AddUndo is set and InsertFirst is not. A hot-key press (kind 13) is
    /// replaced by the key actions that type it. The kind's view filter is switched on first. With AddUndo
    /// everything lies in one compound step "Create action" with a type-0 step for every action added;
    /// without it (Undo and Redo re-inserting) no step is recorded and a mouse move is folded into the path
    /// before it. The last added action, when listed, becomes the only selected row. Returns the last added
    /// action; null when Action is null (nothing happens, no step is opened).
    TMacroAction* InsertActionEx(std::unique_ptr<TMacroAction> Action, bool Multi, bool AddUndo, bool ShowInList);

    /// Folds every listed mouse move that directly follows a listed mouse move into that move's path (a
    /// label, a group id or a relative move starts a new path). With AddUndo each fold records a type-8 step;
    /// callers pass it only inside an open compound step, never while Undo or Redo replays steps.
    void JoinMouseMovePaths(bool AddUndo);

    /// Removes one action, given by object or by document index (a given action with a negative index takes
    /// its own; an index outside the document does nothing), together with the members of its collapsed group
    /// or, when the document keeps paths, the hidden points of its mouse path (unless KeepMembers). `Row` is
    /// its row, -1 to look it up. With AddUndo a type-1 step is recorded for the action and for each follower,
    /// all at Index (so that replaying them in reverse restores the order). Members of an expanded group it
    /// led are released before it is freed. False when nothing was removed.
    bool DeleteAction(TMacroAction* Action, int Index, int Row, bool AddUndo, bool KeepMembers);
    /// Takes the action at document Index out of the document and its row, and nothing else: no other
    /// action's stored data changes, as Undo and Redo replay every such change from a step of its own.
    /// Actions it led still link to it: the caller frees it only after deriving the groups again. Null when
    /// Index is outside the document.
    std::unique_ptr<TMacroAction> RemoveActionOnly(int Index);

    /// Takes an editor's result into Action in place, as the Edit commands do; no step is recorded. The steps
    /// find their actions by position and kind, so an edit that changes the kind clears the history here,
    /// where the user sees Undo go, instead of leaving a step that no longer applies.
    void AssignEdited(TMacroAction& Action, const TMacroAction& Edited);

    /// Removes the actions of every selected row in one compound step "Delete" and clears the selection;
    /// returns the first selected row (-1 when nothing was selected).
    int DeleteSelectedActions();

private:
    void switchFilterOn(int kind);
    /// Takes a follower out (its step recorded with AddUndo); the caller frees it.
    std::unique_ptr<TMacroAction> removeFollower(int index, int stepIndex, bool AddUndo);

    ActionListController& m_list;
    TUndoEngine& m_undo;
    ActionListEditorHooks m_hooks;
};

} // namespace qv
