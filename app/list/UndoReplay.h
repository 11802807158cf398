// SPDX-License-Identifier: GPL-3.0-or-later
// The Undo and Redo commands of the action list: they take steps back from the TUndoEngine (a bracket as a
// whole) and revert or re-apply them on the document, then bring the group links and the rows in line.
//
// Every position a step names is checked against the document before anything is applied: the bracket is
// first replayed on a shadow of the document's order, and a step whose position is out of range or whose
// action is not of the kind (or in the group) recorded there means the history no longer fits the document.
// Then the history is cleared and the document left as it is. Steps match by position and kind, so edits
// made in place keep the history; an action a step takes out leaves its current values in the step's copy,
// so the opposite command brings it back as it was. Afterwards the rows of the actions the steps inserted,
// moved or regrouped are selected (after removals only: the row now at the place of the last one).
//
// Main thread only. The controller, the editor, the mover and the undo engine must outlive the replay.
#pragma once

#include <memory>
#include <vector>

namespace qv {

class ActionListController;
class ActionListEditor;
class ActionMover;
class TMacroAction;
class TUndoEngine;
struct TUndoAction;

class UndoReplay
{
public:
    UndoReplay(ActionListController& list, ActionListEditor& editor, ActionMover& mover, TUndoEngine& undo);
    ~UndoReplay();
    UndoReplay(const UndoReplay&) = delete;
    UndoReplay& operator=(const UndoReplay&) = delete;

    /// Reverts the newest step (a whole bracket). False when there was nothing to undo or the history did not
    /// fit the document (it is cleared then).
    bool UndoActExecute();
    /// Re-applies the step Undo took back last. False as for Undo.
    bool RedoActExecute();

private:
    /// The steps of one bracket where they stand in the engine's history, in the order they are applied:
    /// `count` steps from index `first` on, going back (stride -1) for Undo and forward (+1) for Redo. They
    /// are read in place, so a long bracket costs no copy of its steps; nothing records or drops a step
    /// while a bracket is checked and applied.
    struct Bracket
    {
        int first = 0;
        int count = 0;
        int stride = 1;
    };
    /// Takes one bracket (or one plain step) from the engine, moving its position over it.
    Bracket take(bool undo);
    /// Step `k` (0 <= k < count) of the bracket.
    [[nodiscard]] const TUndoAction& step(const Bracket& steps, int k) const;
    /// Whether every step fits the document when applied in order.
    [[nodiscard]] bool fits(const Bracket& steps, bool undo) const;
    /// Applies the engine's step `index`.
    void apply(int index, bool undo);
    /// Selects the rows the bracket touched.
    void selectTouched();
    bool run(bool undo);

    ActionListController& m_list;
    ActionListEditor& m_editor;
    ActionMover& m_mover;
    TUndoEngine& m_undo;
    /// The actions the bracket being applied took out, freed once the groups are derived again.
    std::vector<std::unique_ptr<TMacroAction>> m_removed;
    /// The actions the bracket being applied inserted, moved or changed, in the order applied.
    std::vector<const TMacroAction*> m_touched;
    /// The document index of the bracket's last removal; -1 when it removed nothing.
    int m_removedAt = -1;
};

} // namespace qv
