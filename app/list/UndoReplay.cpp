// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/UndoReplay.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListEditor.h"
#include "app/list/ActionMoves.h"
#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"
#include "model/UndoEngine.h"

#include <algorithm>
#include <optional>

namespace qv {

namespace {

/// The action standing at a position can be the one a step recorded there: a step matches by position and
/// kind, so the edits made in place (values, label and comment cells, find and replace), which record no
/// steps, leave the history usable.
bool sameAction(const TMacroAction* at, const TMacroAction* recorded)
{
    return at && recorded && at->ActionType() == recorded->ActionType();
}

} // namespace

UndoReplay::UndoReplay(ActionListController& list, ActionListEditor& editor, ActionMover& mover,
                       TUndoEngine& undo)
    : m_list(list), m_editor(editor), m_mover(mover), m_undo(undo)
{
}

UndoReplay::~UndoReplay() = default;

UndoReplay::Bracket UndoReplay::take(bool undo)
{
    Bracket steps;
    steps.stride = undo ? -1 : 1;
    if (undo ? !m_undo.CanUndo() : !m_undo.CanRedo())
        return steps;
    // The steps are found by reading the history, and the position moves over all of them at once: the
    // engine then reports the move once, where a bracket taken a step at a time through Undo() or Redo()
    // would report (and copy) every one of its thousands of steps.
    const int count = m_undo.Count();
    const int at = undo ? m_undo.Position() - 1 : m_undo.Position();
    const TUserActionType opens = undo ? UserAction::BracketEnd : UserAction::BracketStart;
    const TUserActionType closes = undo ? UserAction::BracketStart : UserAction::BracketEnd;
    if (m_undo.Step(at).UserActionType != opens) {
        m_undo.MoveTo(undo ? at : at + 1);
        return {at, 1, steps.stride};
    }
    steps.first = at + steps.stride;
    int k = steps.first;
    for (; k >= 0 && k < count && m_undo.Step(k).UserActionType != closes; k += steps.stride)
        ++steps.count;
    // Behind the closing step, or at the end of the history when the bracket was never closed.
    if (k < 0)
        m_undo.MoveTo(0);
    else if (k >= count)
        m_undo.MoveTo(count);
    else
        m_undo.MoveTo(undo ? k : k + 1);
    return steps;
}

const TUndoAction& UndoReplay::step(const Bracket& steps, int k) const
{
    return m_undo.Step(steps.first + k * steps.stride);
}

bool UndoReplay::fits(const Bracket& steps, bool undo) const
{
    const TMacroFile* doc = m_list.Document();
    if (!doc)
        return false;
    // The document's order, with the copies that earlier steps of the bracket insert standing in for the
    // actions they will become, and the group name each place will have when the step is applied (group
    // steps change it on the way). A place's name is read from its action only when a step asks for it, so
    // that the check of a long bracket does not visit every action of a long document.
    struct Place {
        const TMacroAction* action;
        const QString* group; ///< null: the action's own
    };
    // No step reaches before its lowest position, and inserting or removing at or behind it moves nothing
    // before it: the shadow starts there. Undoing a paste at the end of a long list copies the pasted part,
    // not the whole order.
    int lowest = doc->ActionList().Count();
    for (int k = 0; k < steps.count; ++k) {
        const TUndoAction& s = step(steps, k);
        switch (s.UserActionType) {
        case UserAction::BracketStart:
        case UserAction::BracketEnd:
            break;
        case UserAction::Inserted:
            lowest = std::min(lowest, s.NewPosition);
            break;
        case UserAction::Moved:
            lowest = std::min({lowest, s.OldPosition, s.NewPosition});
            break;
        default:
            lowest = std::min(lowest, s.OldPosition);
            break;
        }
    }
    const int base = std::max(lowest, 0);
    std::vector<Place> shadow;
    shadow.reserve(std::size_t(doc->ActionList().Count() - base) + std::size_t(steps.count));
    for (auto it = doc->ActionList().begin() + base; it != doc->ActionList().end(); ++it)
        shadow.push_back({it->get(), nullptr});
    // Positions are the document's; the shadow holds those from `base` on.
    const auto inRange = [&](int i) { return i >= base && i - base < int(shadow.size()); };
    const auto place = [&](int i) -> Place& { return shadow[std::size_t(i - base)]; };
    const auto groupAt = [&](int i) -> const QString& {
        const Place& p = place(i);
        return p.group ? *p.group : p.action->Group();
    };
    for (int k = 0; k < steps.count; ++k) {
        const TUndoAction& s = step(steps, k);
        const bool inserts = (s.UserActionType == UserAction::Inserted) != undo;
        switch (s.UserActionType) {
        case UserAction::Inserted:
        case UserAction::Deleted: {
            const int at = s.UserActionType == UserAction::Inserted ? s.NewPosition : s.OldPosition;
            if (!s.Data)
                return false;
            if (inserts) {
                if (at < base || at - base > int(shadow.size()))
                    return false;
                shadow.insert(shadow.begin() + (at - base), {s.Data, &s.Data->Group()});
            } else {
                if (!inRange(at) || !sameAction(place(at).action, s.Data) || groupAt(at) != s.Data->Group())
                    return false;
                shadow.erase(shadow.begin() + (at - base));
            }
            break;
        }
        case UserAction::GroupChanged:
        case UserAction::LeaderLost:
            if (!inRange(s.OldPosition) || !(undo ? s.Data : s.Data2))
                return false;
            place(s.OldPosition).group = &(undo ? s.Data : s.Data2)->Group();
            break;
        case UserAction::Collapsed:
        case UserAction::Expanded:
        case UserAction::FoldedMove:
            if (!inRange(s.OldPosition))
                return false;
            break;
        case UserAction::EnabledChanged:
            if (!inRange(s.OldPosition) || !(undo ? s.Data : s.Data2))
                return false;
            break;
        case UserAction::Moved: {
            const int from = undo ? s.NewPosition : s.OldPosition;
            const int to = undo ? s.OldPosition : s.NewPosition;
            // A move step keeps the action's group data only.
            if (!inRange(from) || !inRange(to) || !s.Data || groupAt(from) != s.Data->Group())
                return false;
            const Place moving = place(from);
            shadow.erase(shadow.begin() + (from - base));
            shadow.insert(shadow.begin() + (to - base), moving);
            break;
        }
        case UserAction::BracketStart:
        case UserAction::BracketEnd:
            break;
        default:
            return false;
        }
    }
    return true;
}

void UndoReplay::apply(int index, bool undo)
{
    const TUndoAction& s = m_undo.Step(index);
    MacroActionList& list = m_list.Document()->ActionList();
    const auto touch = [&](int at) { m_touched.push_back(list[at]); };
    switch (s.UserActionType) {
    case UserAction::Inserted:
    case UserAction::Deleted: {
        const int at = s.UserActionType == UserAction::Inserted ? s.NewPosition : s.OldPosition;
        const bool inserts = (s.UserActionType == UserAction::Inserted) != undo;
        if (!inserts) {
            // The copy takes the action as it leaves, so the opposite command brings back its later edits.
            m_undo.TakeCurrentValues(index, *list[at]);
            TMacroAction* gone = list[at];
            std::erase(m_touched, gone);
            m_removed.push_back(m_editor.RemoveActionOnly(at));
            m_removedAt = at;
            break;
        }
        auto copy = std::make_unique<TMacroAction>(m_list.Document());
        copy->Assign(s.Data);
        copy->SetVisible(s.Data->Visible());
        // The links are brought in line only after the bracket.
        list.Insert(at, std::move(copy));
        touch(at);
        break;
    }
    case UserAction::EnabledChanged:
        list[s.OldPosition]->SetEnabled((undo ? s.Data : s.Data2)->Enabled());
        touch(s.OldPosition);
        break;
    case UserAction::GroupChanged:
    case UserAction::LeaderLost:
        list[s.OldPosition]->AssignGroupData(*(undo ? s.Data : s.Data2));
        touch(s.OldPosition);
        break;
    case UserAction::Collapsed:
        list[s.OldPosition]->SetExpanded(undo);
        touch(s.OldPosition);
        break;
    case UserAction::Expanded:
        list[s.OldPosition]->SetExpanded(!undo);
        touch(s.OldPosition);
        break;
    case UserAction::Moved:
        if (undo)
            m_mover.MoveActionTo(s.NewPosition, s.OldPosition);
        else
            m_mover.MoveActionTo(s.OldPosition, s.NewPosition);
        touch(undo ? s.OldPosition : s.NewPosition);
        break;
    case UserAction::FoldedMove:
        list[s.OldPosition]->SetVisible(undo);
        break;
    default:
        break;
    }
}

void UndoReplay::selectTouched()
{
    const MacroActionList& list = m_list.Document()->ActionList();
    std::vector<int> rows;
    // An action without a row of its own (a member of a collapsed group, a point of a path) shows through
    // the nearest row before it.
    for (const TMacroAction* a : m_touched) {
        int row = m_list.RowOfAction(a);
        for (int i = row < 0 ? m_list.IndexOfAction(a) - 1 : -1; i >= 0 && row < 0; --i)
            row = m_list.RowOfAction(list[i]);
        if (row >= 0)
            rows.push_back(row);
    }
    if (rows.empty() && m_removedAt >= 0 && m_list.RowCount() > 0) {
        // Only removals: the row now standing where the last one was, as after the Delete command.
        int row = -1;
        for (int i = m_removedAt; i < list.Count() && row < 0; ++i)
            row = m_list.RowOfAction(list[i]);
        rows.push_back(row >= 0 ? row : m_list.RowCount() - 1);
    }
    // A bracket that changed nothing keeps the selection the replay started with.
    if (rows.empty())
        return;
    // The last one added is the current row. The window is refreshed once the replay is through (run), so
    // the selection asks for no command states of its own.
    m_list.ReplaceSelection(rows);
}

bool UndoReplay::run(bool undo)
{
    TMacroFile* doc = m_list.Document();
    if (!doc || (undo ? !m_undo.CanUndo() : !m_undo.CanRedo()))
        return false;
    // The replay ends with a refresh of the whole window (below, or by the caller when it fails): the
    // selection made here and each step taken from the history (reported to the window) ask for no command
    // states of their own, each of which would read the whole document once more.
    struct StatesHeld {
        ActionListController& list;
        explicit StatesHeld(ActionListController& l) : list(l) { list.HoldCommandStates(); }
        ~StatesHeld() { list.ReleaseCommandStates(); }
        StatesHeld(const StatesHeld&) = delete;
        StatesHeld& operator=(const StatesHeld&) = delete;
    };
    std::optional<StatesHeld> held(std::in_place, m_list);
    m_list.SelectRow(m_list.GridRow(), true);
    m_list.BeginListUpdate();
    const Bracket steps = take(undo);
    // The steps stay valid until the history changes: check and apply before clearing anything.
    if (!fits(steps, undo)) {
        m_undo.Clear();
        m_list.EndListUpdate();
        return false;
    }
    m_touched.clear();
    m_removedAt = -1;
    // Undo takes the steps newest first, Redo oldest first: either way the order taken is the order applied.
    for (int k = 0; k < steps.count; ++k)
        apply(steps.first + k * steps.stride, undo);
    RelinkGroupsFromPositions(*doc);
    // No action links to a removed one any more.
    m_removed.clear();
    m_list.ApplyViewFilter();
    // Path rows show their last point: every row's texts are written again.
    m_list.WriteAllRowCells();
    m_list.EndListUpdate();
    selectTouched();
    m_touched.clear();
    // The window's Modified setter refreshes the window when recording is allowed: then once, not twice (a
    // refresh reads the whole document).
    held.reset();
    const ActionListHooks& hooks = m_list.Hooks();
    const bool refreshed = hooks.SetModified && hooks.CanRecord && hooks.CanRecord();
    if (hooks.SetModified)
        hooks.SetModified(true);
    if (!refreshed) {
        if (hooks.UpdateUI)
            hooks.UpdateUI();
        else
            m_list.CommandStatesChanged();
    }
    return true;
}

bool UndoReplay::UndoActExecute() { return run(true); }
bool UndoReplay::RedoActExecute() { return run(false); }

} // namespace qv
