// SPDX-License-Identifier: GPL-3.0-or-later
// The action list without widgets: which actions of the current document own a row, the binding between rows
// and actions, the ordered row selection, and every routine that adds, rewrites or removes rows as the
// document changes (appending and inserting actions, group expansion, the view filter, going to a line).
//
// The controller never owns an action: the document does. A row refers to its action by pointer; the rows
// always equal the document's actions for which ShowInList() holds, in document order (the row invariant).
// Views observe the rows through IActionRowObserver (ActionListModel) and the selection through the signals.
// The window's state (recording, playing, modified flag, undo history, hint panel) is reached through the
// hooks in ActionListHooks, each of which may be left empty. Main thread only.
#pragma once

#include "app/list/ActionRows.h"
#include "model/ExShortcuts.h"

#include <algorithm>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <span>
#include <vector>

namespace qv {

class TMacroAction;
class TMacroFile;
class TUndoEngine;

/// Receives the row changes of the controller, each change announced before and after it is made. Inside
/// a list update (BeginListUpdate/EndListUpdate) the controller reports the whole bracket as one reset.
class IActionRowObserver
{
public:
    virtual ~IActionRowObserver() = default;
    virtual void RowsAboutToBeInserted(int first, int last) = 0;
    virtual void RowsInserted() = 0;
    virtual void RowsAboutToBeRemoved(int first, int last) = 0;
    virtual void RowsRemoved() = 0;
    /// The texts of rows first..last changed (line numbers of every row may have moved too).
    virtual void RowsChanged(int first, int last) = 0;
    virtual void RowsAboutToBeReset() = 0;
    virtual void RowsReset() = 0;
};

/// A selection after the row `Row` was deleted: Row leaves it, rows behind it move up one; the current row
/// moves up one when it lay behind Row, and becomes the first selected row, the lowest (or -1), when it was Row.
struct TSelectionAfterDelete {
    std::vector<int> Selected;
    int GridRow = -1;
};
[[nodiscard]] TSelectionAfterDelete SelectionAfterDelete(const std::vector<int>& Selected, int GridRow, int Row);

/// What the controller needs of the window. Empty hooks read as false / do nothing.
struct ActionListHooks {
    std::function<bool()> CanRecord;
    std::function<bool()> Recording;
    std::function<bool()> Playing;
    /// While recording: the recorder appends to a selection (true) or starts a new recording (false).
    std::function<bool()> RecorderAppending;
    /// The window's Modified setter (refreshes the window when the value is true and recording is allowed).
    std::function<void(bool)> SetModified;
    /// Sets the modified flag directly, without the setter's window refresh.
    std::function<void()> MarkModifiedDirect;
    /// Caption, status bar, command states, tray icon and tool buttons.
    std::function<void()> UpdateUI;
    /// The command states only (after a selection change).
    std::function<void()> UpdateActions;
    /// The status bar (after a speed or path-mode change).
    std::function<void()> UpdateStatus;
    /// Runs a set-variable action at once, so that its variable exists for later editors.
    std::function<void(TMacroAction*)> ExecuteSetVariable;
    /// An inserted group leader takes the following actions as members.
    std::function<void(TMacroAction* leader)> AdoptFollowingMembers;
    /// Changes an action's label through the window's label setter (label index and drop-down); empty: the
    /// action's own setter.
    std::function<void(TMacroAction*, const QString&)> SetActionLabel;
    /// Whether a label name is already in use (the label drop-down); empty: any other action of the document
    /// carries it. `except` is the action being renamed.
    std::function<bool(const QString& name, const TMacroAction* except)> LabelInUse;
    /// The recorder's moves-only flag is cleared by any appended or inserted action but a mouse move.
    std::function<void()> ClearMovesOnly;
    /// Milliseconds of a monotonic clock; empty: QDateTime's current time.
    std::function<std::int64_t()> Now;
};

/// The rows and the ordered selection of the action list.
class ActionListController : public QObject
{
    Q_OBJECT

public:
    /// Grid columns (stored in no file; the header text of column c is UI text 389 + c).
    enum Column : int { LNCol = 0, IconCol = 1, ActCol = 2, ValCol = 3, LabelCol = 4, ComCol = 5, DataCol = 6 };
    static constexpr int kColumnCount = 7;
    static constexpr int kHeaderTextBase = 389;

    /// `document` (not owned) must outlive the controller.
    explicit ActionListController(TMacroFile* document, TUndoEngine* undo = nullptr, QObject* parent = nullptr);
    ~ActionListController() override;

    void SetHooks(ActionListHooks hooks) { m_hooks = std::move(hooks); }
    [[nodiscard]] ActionListHooks& Hooks() noexcept { return m_hooks; }
    void SetUndoEngine(TUndoEngine* undo) noexcept { m_undo = undo; }
    /// Not owned; null detaches. The observer must outlive the controller or detach first.
    void SetRowObserver(IActionRowObserver* observer) noexcept { m_observer = observer; }
    [[nodiscard]] TMacroFile* Document() const noexcept { return m_doc; }

    // ---- Row binding ----

    [[nodiscard]] int RowCount() const noexcept { return m_rows.size(); }
    /// The first row of the action, -1 when it has none. Constant time on average.
    [[nodiscard]] int RowOfAction(const TMacroAction* action) const;
    /// The action of a row; null outside 0..RowCount()-1.
    [[nodiscard]] TMacroAction* ActionOfRow(int row) const;
    /// The document index of an action of the document, -1 otherwise. Constant time on average.
    [[nodiscard]] int IndexOfAction(const TMacroAction* action) const;
    /// The action's line number (1 + the visible actions before it), -1 when the row does not exist.
    [[nodiscard]] int LineNumberOfRow(int row) const;
    /// The window change whose palette colour the row takes: the row's own action when it is one, else the
    /// nearest enabled window change before it; null for none.
    [[nodiscard]] const TMacroAction* WindowForRow(int row) const;
    /// ActionValueText of the row's action, kept until the row is rewritten; empty without a row.
    [[nodiscard]] QString RowValueText(int row) const;
    /// The text of the row's description column: the one SetRowDescription gave it, else the action's
    /// Description; empty without a row.
    [[nodiscard]] QString RowDescription(int row) const;
    /// Shows Text in the row's description column in place of its action's Description (a running wait's
    /// countdown) until the row is rewritten or given its Description again. Nothing without a row.
    void SetRowDescription(int row, const QString& Text);
    /// The leader leads a group that has members: it is collapsed, or the row after its own belongs to its
    /// group. Without a row: the model's own test.
    [[nodiscard]] bool GroupHasMembers(const TMacroAction* leader) const;
    /// GroupHasMembers of the row's action, for a caller that has the row (a painted cell): no look-up of
    /// the action's row.
    [[nodiscard]] bool RowHasGroupMembers(int row) const;
    /// Kind -1, or a kind in the document's set of shown kinds.
    [[nodiscard]] static bool IsKindShown(const TMacroAction* action);

    // ---- Row maintenance ----

    /// Rebuilds every row of a freshly loaded document by the loader's row rule: a mouse move that continues
    /// the move before it is a hidden point of that path, every other action of a shown kind is visible, and
    /// the visible actions outside collapsed groups get rows. One reset of the observer.
    void LoadRows();
    /// Drops every row and the selection (before the document is cleared).
    void ClearRows();
    /// The loader's per-action event: gives a just-loaded action its row flags and (at the end) its row.
    void DoActionLoaded(TMacroAction* action);

    /// Announces the row's texts as changed. A null action is read from the row, a negative row found with
    /// RowOfAction; nothing when neither resolves. Never removes the row.
    void WriteRowCells(TMacroAction* action, int row);
    /// WriteRowCells for every row, announced as one change.
    void WriteAllRowCells();
    /// Rewrites the row of a shown action, else removes it (clearing fVisible only when the kind is hidden).
    void RefreshRow(TMacroAction* action, int row);
    void RefreshLastRow();
    /// Removes the action's row (a negative row is looked up); with ClearVisible its fVisible is cleared.
    void RemoveActionRow(TMacroAction* action, int row, bool ClearVisible);
    /// Gives the action a row behind the row of the nearest listed action at or before AfterIndex (row 0
    /// when there is none) and keeps the selection on its actions; returns the new row.
    int InsertActionRow(TMacroAction* action, int AfterIndex);
    /// The row of the nearest listed action before `index`; -1 when there is none.
    [[nodiscard]] int RowBeforeIndex(int index) const;

    /// Brackets a rebuild of rows: the current row is remembered and cleared, the observer sees one reset;
    /// the outermost end restores the current row (clamped to the rows) and scrolls to it.
    /// Aliases BeginRowsUpdate / EndRowsUpdate.
    /// Inside the bracket the window's side work waits for its end and then runs once, however many rows
    /// changed: the selection and scroll signals, the modified flag with the window refresh (SetModified,
    /// UpdateUI) and the command states (UpdateActions).
    void BeginListUpdate();
    void EndListUpdate();
    [[nodiscard]] bool InListUpdate() const noexcept { return m_updateDepth > 0; }
    /// The command states changed: UpdateActions now, or once at the end of the list update; nothing while
    /// they are held.
    void CommandStatesChanged();
    /// Between HoldCommandStates and ReleaseCommandStates (nested) CommandStatesChanged does nothing: for a
    /// command that refreshes the whole window once it is through, which covers the command states. A
    /// refresh of them reads the whole document; the steps in between would each ask for one.
    void HoldCommandStates() noexcept { ++m_statesHeld; }
    void ReleaseCommandStates() noexcept { m_statesHeld = std::max(m_statesHeld - 1, 0); }

    // ---- Paths (a path: a listed mouse move and the hidden mouse moves that directly follow it) ----

    /// The last hidden mouse move directly following the action, else the action; null outside a document.
    /// Alias MousePathLast / LastPathPointOf.
    [[nodiscard]] TMacroAction* PathEndAction(TMacroAction* action) const;
    /// The listed mouse move whose path holds the action; the action itself when it is not a mouse move or
    /// no listed move starts its path.
    [[nodiscard]] TMacroAction* PathStartAction(TMacroAction* action) const;
    /// The index of PathEndAction; -1 outside a document.
    [[nodiscard]] int MousePathEndIndex(const TMacroAction* action) const;

    // ---- Actions (ActionListActions.cpp, with the paths) ----

    /// Appends the action to the document (which takes it) and to the rows; returns it.
    TMacroAction* AppendAction(std::unique_ptr<TMacroAction> action, bool SetModified, bool ShowInList,
                               bool ExpandGroup);
    /// Inserts the action behind `after` (null: at the start of the document); a mouse-move anchor stands for
    /// its path's last point, an anchor in a collapsed group for the group's last member. Returns it.
    TMacroAction* InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action, bool ShowInList,
                                    bool ExpandGroup);
    /// The key actions that type the shortcut, in order: a key down for each modifier held (Command 55,
    /// Control 59, Option 58, Shift 56), a key press of the key code unless it is above 254 (a shortcut of
    /// modifiers only), and the key ups in the reverse order. Owned by `owner`, in no list yet.
    [[nodiscard]] static std::vector<std::unique_ptr<TMacroAction>> HotKeyActions(TMacroFile* owner,
                                                                                  TExShortcut Shortcut);
    /// Appends the key actions that type the shortcut; returns the last one. Alias AppendHotKeyActions.
    TMacroAction* AppendKeyPress(TExShortcut Shortcut, bool ShowInList);
    /// The value column's text: Param1String; a run action's program followed by a blank and its parameters
    /// (when it has any); a mouse move's start and end, or its path's end, joined by " » ".
    [[nodiscard]] QString ActionValueText(const TMacroAction* action) const;
    /// The leader of the group an action at this position belongs to, null for none. Alias GroupOfPosition.
    [[nodiscard]] TMacroAction* GroupLeaderBefore(const TMacroAction* action, bool Inclusive) const;
    /// While it lives, each GroupLeaderBefore walk that reaches the start of the previous one takes that
    /// one's answer instead of walking on: a paste that inserts N actions one behind the other into a list
    /// without groups then costs N + M, not N * M. Only the group data of actions behind the previous start
    /// may change meanwhile (the pasted ones); a freed action ends the shortcut.
    class GroupWalkMemo
    {
    public:
        explicit GroupWalkMemo(ActionListController& list) : m_list(list) { m_list.m_groupWalk = {true}; }
        ~GroupWalkMemo() { m_list.m_groupWalk = {}; }
        GroupWalkMemo(const GroupWalkMemo&) = delete;
        GroupWalkMemo& operator=(const GroupWalkMemo&) = delete;

    private:
        ActionListController& m_list;
    };
    /// The action an insertion behind `after` lands behind: the end of a mouse move's path, the last member
    /// of a collapsed group (its leader included); else `after` itself (null for none).
    [[nodiscard]] TMacroAction* InsertAnchor(TMacroAction* after) const;
    /// The last member of a collapsed leader's group; any other action itself.
    [[nodiscard]] TMacroAction* GroupLastMember(TMacroAction* action) const;
    /// Makes the rows follow the leader's fExpanded flag; with AddUndo records the step (6 expanded, 5
    /// collapsed) first. Alias ShowGroupMembers.
    void ApplyGroupExpansion(TMacroAction* Leader, bool AddUndo);
    /// The trimmed text, with "_2", "_3", … appended while the name is already used by another action.
    [[nodiscard]] QString UniqueLabelName(const QString& Text, const TMacroAction* except = nullptr) const;
    /// A finished cell edit: column 4 the label (made unique), column 5 the comment.
    void ActListEditingDone(int Col, int Row, const QString& Text);

    // ---- Groups and the selection (ActionListGroups.cpp) ----

    /// Releases the former members of Action's group after Action stopped leading it: Action and the actions
    /// that followed it as members join the group of the position before Action (none when that position lies
    /// in no group); an ungrouped action behind them joins that group too, or ends the walk without one. The
    /// walk stops at the next leader and after an action that still closes a group.
    void DetachGroupFollowers(TMacroAction* Action);
    /// Every selected row whose action exists lies in one group: each such action has a leader (or leads)
    /// and all leaders are the same. True when no selected row has an action.
    [[nodiscard]] bool SelectionInOneGroup() const;
    /// Some selected row's action carries a breakpoint.
    [[nodiscard]] bool SelectionHasBreakpoint() const;
    /// The current action is enabled; true without a current row.
    [[nodiscard]] bool CurrentRowEnabled() const;
    /// The current action belongs to a group or leads one.
    [[nodiscard]] bool CurrentRowInGroup() const;
    /// Some selected row holds a mouse move with a recorded path (hidden points behind it).
    [[nodiscard]] bool SelectionHasMousePath() const;

    // ---- Forming and dissolving groups, enabling, breakpoints and colours (ActionListGrouping.cpp) ----
    // Each edit here repaints the rows and marks the document modified; grouping and ungrouping record one
    // compound undo step, the others none.

    /// The last action of the action's group: forward over the actions of the same group up to the first end
    /// mark, else the last of them (the document's last action at its end). The action itself when it lies in
    /// no group; null without an action of the document.
    [[nodiscard]] TMacroAction* GroupEndAction(TMacroAction* action) const;
    /// Makes the actions behind Leader its members, up to and including the first end mark, stopping before
    /// an action with a group id of its own; nothing when Leader closes its own group. The insertion of a
    /// leader runs it unless the hooks name another routine. Alias AdoptFollowingMembers.
    void AttachGroupFollowers(TMacroAction* Leader);
    /// Forms one group from the selected rows (nothing with fewer than two), in one compound step "Group":
    /// the first row's action leads it under a new id; the last row stands for its whole path or, as a
    /// collapsed leader, for its whole group; groups inside are absorbed; the old group's actions behind the
    /// selection become ungrouped. With Collapse the new group is collapsed.
    void GroupSelection(bool Collapse);
    /// Dissolves the group of every selected row (each group once, in row order) in one compound step
    /// "Ungroup": its actions join the group around its leader's position, or none. Nothing without a
    /// current row.
    void UngroupSelection();
    /// The handler of the model's OnLabelChanged: an action that led a group (its id just cleared, Label
    /// empty) is about to go; its members are shown and released (DetachGroupFollowers).
    void DoLabelChanged(TMacroAction* Action, const QString& Label);
    /// Installs DoLabelChanged as the process-wide OnLabelChanged; the controller removes it when it goes.
    void AttachLabelChangedHandler();
    /// Switches the selected actions to the opposite of the current row's enabled state (nothing without a
    /// current row). A collapsed leader's row, or any grouped row in GroupMode, switches its whole group.
    void ToggleSelectionEnabled(bool GroupMode);
    /// The leader and every directly following action of its group take the flag.
    void SetGroupEnabled(TMacroAction* Leader, bool Enabled);
    /// Flips the breakpoint of the current row's action.
    void ToggleCurrentBreakpoint();
    /// Clears the breakpoint of every selected action (nothing without a current row).
    void RemoveSelectedBreakpoints();
    /// The leader of each selected row's group takes the ARGB colour (0: none); ungrouped rows are skipped.
    void DoGroupColorClick(std::uint32_t Color);
    /// Each selected window change takes the palette index (-1: none) as its fifth parameter.
    void DoWindowColorClick(int PaletteIndex);

    // ---- View filter and navigation ----

    /// Brings every action's row in line with the document's shown kinds. A mouse move directly preceded by
    /// a mouse move belongs to that move's path and is left alone.
    void ApplyViewFilter();
    /// After a view-filter property changed the document's kinds. Alias ApplyListFilterChange.
    void DoViewFilterChanged();
    /// Selects the row of the action with that line number (expanding its collapsed group first); false
    /// when there is none.
    bool GoToLine(int Line);
    /// The document index of the `line`-th visible action (from 1); -1 when there is none.
    [[nodiscard]] int FindActionAtLineNumber(int line) const;
    /// The Variable Explorer's request to show an action: selects its row; nothing when it has none.
    void DoJumpToAction(TMacroAction* action);

    // ---- Selection (ActionListSelection.cpp) ----

    [[nodiscard]] const std::vector<int>& SelectedRows() const noexcept { return m_selected; }
    [[nodiscard]] bool IsRowSelected(int row) const { return m_selectedSet.contains(row); }
    [[nodiscard]] int SelFirst() const noexcept { return m_selFirst; }
    [[nodiscard]] int SelLast() const noexcept { return m_selLast; }
    /// The grid's current row, -1 when none.
    [[nodiscard]] int GridRow() const noexcept { return m_gridRow; }
    /// Sets the current row (the view's own keyboard focus), without touching the selection; a row that is
    /// not selected cannot become current.
    void SetGridRow(int row);
    /// The action of the current row, null when none.
    [[nodiscard]] TMacroAction* CurrentAction() const { return ActionOfRow(m_gridRow); }

    /// With Select: the only selected row becomes Row (the current row, else the last row, when Row is not a
    /// row); without: nothing selected and no current row. Nothing while the selection is locked.
    void SelectRow(int Row, bool Select);
    void AddRowToSelection(int Row);
    /// Adds each valid row in turn (the last one becomes the current row), with one notification and one
    /// scroll for all of them.
    void AddRowsToSelection(std::span<const int> Rows);
    /// SelectRow(-1, false) followed by AddRowsToSelection(Rows), with one notification and without asking
    /// for the command states: for a caller that refreshes the window itself right after. Nothing while the
    /// selection is locked.
    void ReplaceSelection(std::span<const int> Rows);
    void SelectRange(int First, int Last);
    void ToggleRowSelection(int Row);
    void SelectAndShowRow(int Row);
    void UpdateSelectionRange();
    /// Sets SelFirst and SelLast apart from the list's ends (Shift ranges keep their anchor in SelFirst).
    void SetSelFirstLast(int first, int last);
    /// Drops Row from the selection and moves the selected rows behind it up by one; a current row behind it
    /// moves up one, a current row equal to it becomes the first selected row (none when none stays).
    void UpdateSelectionAfterDelete(int Row);
    /// Moves the selected rows (and the current row) at or behind Row down by one.
    void ShiftSelectionForInsert(int Row);
    /// Smallest selected row, 2147483647 when none; largest, -1 when none. Aliases MinSelectedRow/MaxSelectedRow.
    [[nodiscard]] int FirstSelectedRow() const;
    [[nodiscard]] int LastSelectedRow() const;
    [[nodiscard]] bool IsSelectionLocked() const noexcept { return m_lockCount > 0; }
    /// Aliases LockSelection / UnlockSelection.
    void LockSelectedRows() noexcept { ++m_lockCount; }
    void UnlockSelectedRows() noexcept { --m_lockCount; }

    /// Row that a press or a navigation key made current; -2 when none.
    int CurSelRow = -2;
    /// Row pressed inside a multi-row selection: the selection collapses to it on release; -1 when none.
    int ClearOnUp = -1;
    /// The last action appended or inserted, and when (milliseconds of Hooks().Now).
    TMacroAction* LastAction = nullptr;
    std::int64_t LastTime = 0;

signals:
    /// SelectedRows, SelFirst, SelLast or the current row changed.
    void SelectionChanged();
    /// The view should scroll the row into view.
    void ScrollToRow(int row);
    /// The playback panel should show the document's settings again.
    void PlaybackControlsChanged();

private:
    /// IndexOfAction of the row's action, from the row pass's table while it holds; -1 without a row.
    [[nodiscard]] int indexOfRow(int row) const;
    /// The last hidden mouse move directly following the document's action at `index` (0..Count()-1), else
    /// that action.
    [[nodiscard]] TMacroAction* pathEndAt(int index) const;
    /// ActionValueText, given the action's document index when the caller has it (-1: looked up).
    [[nodiscard]] QString valueText(const TMacroAction* action, int index) const;
    void beginInsert(int first, int count);
    void endInsert();
    void beginRemove(int first, int count);
    void endRemove();
    void notifyChanged(int first, int last);
    /// A whole rebuild: one reset of the observer (inside a list update, the update's own).
    void beginReset();
    void endReset();
    /// Inside a list update the first few changes reach the observer one by one; beyond that one reset
    /// covers the rest of the update.
    [[nodiscard]] bool reportSingly();
    void appendRow(TMacroAction* action);
    void invalidateLines() const noexcept { m_linesValid = false; }
    /// Observers may read rows between the two reports of a change: the size check catches a table built
    /// in between.
    [[nodiscard]] bool linesValid() const noexcept
    {
        return m_linesValid && m_lines.size() == std::size_t(m_rows.size());
    }
    void rebuildLines() const;
    /// Gives every action of the document its index as its hint.
    void rebuildIndexHints() const;
    /// Replaces the rows by `rows` (the row invariant's result), keeping the selection on its actions and
    /// reporting only the changed window of rows.
    void syncRows(std::vector<TMacroAction*> rows);
    [[nodiscard]] std::vector<TMacroAction*> shownActions() const;
    void joinGroupBefore(TMacroAction* action, TMacroAction* leader, bool ExpandGroup);
    void noteLastAction(TMacroAction* action);
    /// A new listed action becomes visible; unless its group is collapsed, `addRow` gives it its row and
    /// returns it, and while recording that row joins the selection (appending) or becomes the selection.
    void showNewAction(TMacroAction* action, const std::function<int()>& addRow);
    void afterChange(bool setModified);
    void selectionChanged(bool updateActions);
    /// SelectionChanged and ScrollToRow, held back inside a list update (its end sends them once).
    void notifySelection();
    void scrollToRow(int row);
    void actionDestroyed(const TMacroAction* action);
    [[nodiscard]] bool hook(const std::function<bool()>& f) const { return f && f(); }
    /// The selected rows in ascending order, each once, rows without an action left out.
    [[nodiscard]] std::vector<int> sortedSelection() const;
    /// Every row's texts and icon are drawn again.
    void repaintRows();
    /// After an edit of the enabled, breakpoint or colour state: repaint, and with `changed` the modified
    /// mark and the window state.
    void finishFlagEdit(bool changed);
    /// The end of a grouping or ungrouping: rows in line, repaint, modified, the compound step and the list
    /// update closed, the window state.
    void finishGroupEdit();

    TMacroFile* m_doc = nullptr;
    TUndoEngine* m_undo = nullptr;
    IActionRowObserver* m_observer = nullptr;
    ActionListHooks m_hooks;
    int m_destroyedHandler = -1;
    /// OnLabelChanged is this controller's DoLabelChanged.
    bool m_labelHandler = false;

    ActionRows m_rows;
    /// Line number of every row, and the count of visible actions; rebuilt after a change when asked for.
    mutable std::vector<int> m_lines;
    mutable std::vector<const TMacroAction*> m_rowWindows;
    /// Document index of every row's action, from the same pass.
    mutable std::vector<int> m_rowIndexes;
    mutable int m_lineCount = 0;
    mutable bool m_linesValid = false;
    /// Value texts of rows drawn since their last rewrite.
    mutable std::unordered_map<const TMacroAction*, QString> m_valueTexts;
    /// Description-column texts set in place of an action's Description.
    std::unordered_map<const TMacroAction*, QString> m_descriptionTexts;
    /// The rows of the last row pass, kept for its memory (see LoadRows).
    std::vector<TMacroAction*> m_loadedRows;
    /// Fills the line, window and index tables for `rows` in one walk of the document.
    void buildLineTables(const std::vector<TMacroAction*>& rows) const;

    std::vector<int> m_selected;
    RowSet m_selectedSet;
    int m_selFirst = -1;
    int m_selLast = -1;
    int m_gridRow = -1;
    int m_lockCount = 0;
    int m_updateDepth = 0;
    struct GroupWalk {
        bool on = false;
        const TMacroAction* from = nullptr;
        TMacroAction* leader = nullptr;
    };
    mutable GroupWalk m_groupWalk;
    // Side work asked for inside a list update, run at its end.
    bool m_pendingModified = false;
    bool m_pendingStates = false;
    int m_statesHeld = 0;
    int m_updateChanges = 0;
    bool m_resetOpen = false;
    bool m_lastReportSingly = false;
    int UpdateTmpSel = -1;
};

} // namespace qv
