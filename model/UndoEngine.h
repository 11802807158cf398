// SPDX-License-Identifier: GPL-3.0-or-later
// The undo and redo history of the edits made to the current macro's action list. The engine records steps and
// hands them back one at a time; it never touches the action list itself: the list editor reverts or re-applies
// what Undo and Redo return. Main thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

class TMacroAction;

/// Kind of one step. Types below 3 keep whole copies of their actions, types 3 and above only group data.
using TUserActionType = std::uint8_t;
namespace UserAction {
inline constexpr TUserActionType Inserted = 0;      ///< OldPosition -1, NewPosition the new index
inline constexpr TUserActionType Deleted = 1;       ///< OldPosition the index, NewPosition -1
inline constexpr TUserActionType EnabledChanged = 2; ///< OldPosition the index; Data enabled state before, Data2 after
inline constexpr TUserActionType GroupChanged = 3;  ///< Data group data before, Data2 after
inline constexpr TUserActionType LeaderLost = 4;    ///< an action behind a re-grouped range lost its leader
inline constexpr TUserActionType Collapsed = 5;     ///< OldPosition the header's index
inline constexpr TUserActionType Expanded = 6;
inline constexpr TUserActionType Moved = 7;         ///< OldPosition before, NewPosition after
inline constexpr TUserActionType FoldedMove = 8;    ///< a mouse move folded into the preceding path
inline constexpr TUserActionType BracketStart = 9;  ///< steps up to the matching end are undone as one
inline constexpr TUserActionType BracketEnd = 10;
} // namespace UserAction

/// One step as the engine hands it out. `Data` and `Data2` belong to the engine: read them, copy them, never
/// free or keep them (they live until the step is dropped or the history cleared).
struct TUndoAction
{
    TUserActionType UserActionType = 0;
    int OldPosition = 0;
    int NewPosition = 0;
    QString OldGroup;
    QString NewGroup;
    TMacroAction* Data = nullptr;
    TMacroAction* Data2 = nullptr;
    int ActionName = 0; ///< text number naming the step (the bracket's name for steps 9 and 10)
};

class TUndoEngine
{
public:
    using ChangeCallback = std::function<void(TUndoEngine* sender)>;

    TUndoEngine();
    /// Clears the history first, which fires OnChange once more.
    ~TUndoEngine();
    TUndoEngine(const TUndoEngine&) = delete;
    TUndoEngine& operator=(const TUndoEngine&) = delete;

    /// Records one step after dropping the redo tail. `AData` / `AData2` (may be null) are copied: whole for
    /// types below 3, group data only otherwise; the engine keeps nothing the caller passes in. OldGroup is
    /// `OldGroupID` when given, else the group name of AData's group leader; NewGroup that of AData2's leader.
    void AddUserAction(TUserActionType AUserActionType, int AOldPosition, int ANewPosition, const TMacroAction* AData,
                       const TMacroAction* AData2, const QString& OldGroupID = {}, int AName = 0);
    /// Opens a bracket; only the outermost one records a start step (named `AName`). Fires no OnChange.
    void StartComlexAction(int AName);
    /// Closes a bracket; the outermost one records an end step with the outermost name. Nothing without an
    /// open bracket.
    void EndComlexAction();

    /// The step before the position; the position moves back. Caller error without CanUndo():
    /// std::out_of_range, position unchanged.
    TUndoAction Undo();
    /// The step at the position; the position moves on. Caller error without CanRedo(): std::out_of_range.
    TUndoAction Redo();
    /// Moves the position to `position` (0..Count()) as that many calls of Undo() or Redo() would, and fires
    /// OnChange once: a replay that takes a bracket of thousands of steps reports once, not once a step.
    /// Caller error for a position out of range: std::out_of_range, position unchanged.
    void MoveTo(int position);
    /// Frees every copy, empties the history, closes every bracket and fires OnChange.
    void Clear();

    [[nodiscard]] bool CanUndo() const { return fPosition > 0; }
    [[nodiscard]] bool CanRedo() const { return fPosition < int(fList.size()); }
    /// ActionName of the step Undo / Redo would return; 0 when there is none.
    [[nodiscard]] int UndoActionName() const;
    [[nodiscard]] int RedoActionName() const;

    [[nodiscard]] const ChangeCallback& OnChange() const { return fOnChange; }
    void SetOnChange(ChangeCallback callback) { fOnChange = std::move(callback); }

    /// The number of recorded steps, the number currently applied, and step `index` (oldest first). The
    /// step is the engine's own: it stays valid until the history changes (a step recorded or dropped, Clear).
    /// Caller error for an index out of range: std::out_of_range.
    [[nodiscard]] int Count() const { return int(fList.size()); }
    [[nodiscard]] int Position() const { return fPosition; }
    [[nodiscard]] const TUndoAction& Step(int index) const;
    /// Takes the stored values of `current` into the copy of step `index` when that step is an insertion or a
    /// deletion; the copy keeps its own group data and listed state. Undo and Redo call it for the action a
    /// step is about to remove, so that the copy brings the action back with the edits made to it in place
    /// (which record no steps). Caller error for an index out of range: std::out_of_range.
    void TakeCurrentValues(int index, const TMacroAction& current);

private:
    /// Frees an engine copy without any announcement: the copy was never part of a document.
    struct SilentDelete
    {
        void operator()(TMacroAction* action) const;
    };
    using Copy = std::unique_ptr<TMacroAction, SilentDelete>;
    struct Entry
    {
        TUndoAction record;
        Copy data;
        Copy data2;
    };

    static Copy copyOf(const TMacroAction* source, TUserActionType type);
    void dropRedoTail();
    void append(Entry entry);
    void changed();

    std::vector<Entry> fList;
    int fPosition = 0;
    int fInComplexAction = 0;
    ChangeCallback fOnChange;
    int CurrentComplexActionName = 0;
};

} // namespace qv
