// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/ActionMoves.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListEditor.h"
#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"
#include "model/UndoEngine.h"

#include <algorithm>

namespace qv {

namespace {

/// A copy of the action's group data (and its leader), to record what a change replaced.
struct GroupSnapshot {
    // Build it before the first setter touches the action; one taken later would record the new
    // state as the old one.
    explicit GroupSnapshot(const TMacroAction& a) : copy(nullptr)
    {
        copy.AssignGroupData(a);
        copy.SetGroupAction(a.ChildOfGroup());
    }
    TMacroAction copy;
};

/// Index of the last action of the group whose leader stands at leaderIndex.
int groupEndIndex(const MacroActionList& list, int leaderIndex)
{
    // Members are recognised by their ChildOfGroup() pointer, so leaders must be linked and
    // leaderIndex must be valid. A leader at 4 with members 5 and 6 gives 6, whether 6 carries the
    // end mark or 7 merely has another leader. A leader that carries the end mark itself gives 4.
    const TMacroAction* leader = list[leaderIndex];
    int last = leaderIndex;
    if (leader->EndOfGroup())
        return last;
    for (int i = leaderIndex + 1; i < list.Count(); ++i) {
        if (list[i]->ChildOfGroup() != leader)
            break;
        last = i;
        if (list[i]->EndOfGroup())
            break;
    }
    return last;
}

} // namespace

void RelinkGroupsFromPositions(TMacroFile& doc)
{
    TMacroAction* leader = nullptr;
    int index = 0;
    for (const auto& owned : doc.ActionList()) {
        TMacroAction* act = owned.get();
        act->SetIndexHint(index++);
        // A group id opens a group anywhere. With GroupByLabels a label opens one too, but not
        // inside a group whose leader has an id: in label A, x, label B, y the leader of x is A
        // and that of y is B, while between a leader with an id and its end mark B is a plain
        // member.
        if (!act->Group().isEmpty()
            || (GroupByLabels && !act->LabelName().isEmpty() && (!leader || leader->Group().isEmpty()))) {
            act->SetGroupAction(nullptr);
            leader = act;
        } else {
            act->SetGroupAction(leader);
        }
        // Tested after the leader is set, so the closing action still belongs to its group and
        // only the next one falls outside.
        if (act->EndOfGroup())
            leader = nullptr;
    }
}

ActionMover::ActionMover(ActionListController& list, ActionListEditor& editor, TUndoEngine& undo)
    : m_list(list), m_editor(editor), m_undo(undo)
{
}

// The action keeps its place, so the one index is given as both ends of the step.
void ActionMover::recordGroupChange(int index, const TMacroAction& before, const TMacroAction* after)
{
    m_undo.AddUserAction(UserAction::GroupChanged, index, index, &before, after);
}

void ActionMover::disableJoined(int index, TMacroAction& action)
{
    if (!action.Enabled())
        return;
    // Carries nothing but the enabled state; the early return above guarantees that true is the
    // state the action had.
    TMacroAction before(nullptr);
    before.SetEnabled(true);
    action.SetEnabled(false);
    m_undo.AddUserAction(UserAction::EnabledChanged, index, index, &before, &action);
}

void ActionMover::finish()
{
    m_list.ApplyViewFilter();
    if (m_list.Hooks().SetModified)
        m_list.Hooks().SetModified(true);
    if (m_list.Hooks().UpdateUI)
        m_list.Hooks().UpdateUI();
}

// Works on document indexes: it settles the target, finds the block that travels with Source,
// moves that block action by action with the group marks adjusted before each move, then relinks
// all leaders and disables what joined a disabled group. MoveSelectionTo calls it once per
// selected action.
void ActionMover::MoveActionAfter(TMacroAction* Target, TMacroAction* Source)
{
    TMacroFile* doc = m_list.Document();
    if (!doc || !Source || m_list.RowCount() < 2)
        return;
    MacroActionList& list = doc->ActionList();
    if (Target && Target->ActionType() == ak::MouseMove)
        Target = m_list.PathEndAction(Target);
    // A collapsed group hides its members, so "behind" any of them means behind the last one;
    // otherwise the block would land inside the group.
    if (Target) {
        TMacroAction* leader = Target->GroupAction();
        if (leader && !leader->Expanded())
            Target = list[groupEndIndex(list, m_list.IndexOfAction(leader))];
    }
    int To = Target ? m_list.IndexOfAction(Target) : -1;
    int From = m_list.IndexOfAction(Source);
    if (From < 0)
        return;
    // To is the index the action has after the move. Moving up, from 7 behind 2, it must be 3.
    // Moving down, from 2 behind 7, it stays 7, because taking the action out first slides the
    // target to 6. Without a target, -1 becomes 0, the start.
    const bool up = To < From;
    if (up)
        ++To;
    // Reached when Source already stands directly behind Target, and when both are the same
    // action.
    if (From == To)
        return;

    // The block: a collapsed group with its members, a mouse move with its path, else the action alone.
    int blockEnd = From;
    if (Source->GetIsGroupAction(true) && !Source->Expanded())
        blockEnd = groupEndIndex(list, From);
    else if (Source->ActionType() == ak::MouseMove && doc->SaveMousePath())
        blockEnd = m_list.MousePathEndIndex(Source);
    // A target inside the block moves nothing.
    if (To > From && To <= blockEnd)
        return;
    // Kept as pointers, since the indexes shift with every move in the loop below.
    std::vector<TMacroAction*> block;
    // The group each action of the block belongs to before the move.
    std::vector<const TMacroAction*> groupBefore;
    for (int i = From; i <= blockEnd; ++i) {
        block.push_back(list[i]);
        groupBefore.push_back(list[i]->GroupAction());
    }

    m_list.BeginListUpdate();
    m_undo.StartComlexAction(UndoName::Move);
    for (TMacroAction* moving : block) {
        // Leaving the end of a group: the action before it closes the group instead.
        if (moving->EndOfGroup() && From > 0 && list[From - 1]->GroupAction() == moving->GroupAction()
            && moving->ChildOfGroup()) {
            TMacroAction* before = list[From - 1];
            // Without this mark RelinkGroupsFromPositions would carry the group on into the
            // actions behind it.
            if (!before->EndOfGroup()) {
                const GroupSnapshot old(*before);
                before->SetEndOfGroup(true);
                recordGroupChange(From - 1, old.copy, before);
            }
        }
        // The action now at To tells which group the block meets: the target itself when moving
        // down, the action that will be pushed back when moving up.
        if (To >= 0 && To < list.Count() && list[To]->GroupAction()) {
            TMacroAction* leader = list[To]->GroupAction();
            const int endIndex = groupEndIndex(list, m_list.IndexOfAction(leader));
            const TMacroAction* end = list[endIndex];
            const GroupSnapshot old(*moving);
            bool changed = false;
            // The group already has a closing action, so a second end mark would cut it short.
            if (end->EndOfGroup() && moving->EndOfGroup() && moving != end) {
                moving->SetEndOfGroup(false);
                changed = true;
            }
            // Before the group's last action the moved one becomes a member. Its own group id has
            // to go, or relinking would let it open a new group there, and so does its end mark.
            if (To < endIndex && moving->GroupAction() != leader) {
                if (!moving->Group().isEmpty())
                    moving->SetGroup(QString());
                moving->SetEndOfGroup(false);
                moving->SetGroupAction(leader);
                changed = true;
            }
            if (changed)
                recordGroupChange(From, old.copy, moving);
        }
        // Recorded after the group change, which was noted at From while the action still stood
        // there.
        m_undo.AddUserAction(UserAction::Moved, From, To, moving, nullptr);
        list.Move(From, To);
        // Moving up, the rest of the block stays where it was, so both indexes advance. Moving
        // down, the next action slides into From and the ones already moved slide forward from To,
        // so both stay and the order is kept.
        if (up) {
            ++From;
            ++To;
        }
    }
    // Needed before the check below, which compares the new leaders with groupBefore and looks
    // actions up by index.
    RelinkGroupsFromPositions(*doc);
    // An action that joined a disabled group is disabled too.
    for (std::size_t k = 0; k < block.size(); ++k) {
        const TMacroAction* leader = block[k]->GroupAction();
        if (leader && leader != groupBefore[k] && leader != block[k] && !leader->Enabled())
            disableJoined(m_list.IndexOfAction(block[k]), *block[k]);
    }
    m_list.ApplyViewFilter();
    // Called before the complex action ends, so that steps it records belong to the same Move.
    m_editor.JoinMouseMovePaths(true);
    m_undo.EndComlexAction();
    m_list.EndListUpdate();
    finish();
}

// Stop is not a hard limit: an action with a wrong leader is corrected even behind it, and the
// walk goes on until it meets one that is already right. Actions up to Start are taken as correct,
// since the first leader comes from them.
void ActionMover::RegroupRange(int Start, int Stop)
{
    TMacroFile* doc = m_list.Document();
    if (!doc)
        return;
    MacroActionList& list = doc->ActionList();
    if (Start < 0 || Start >= list.Count())
        return;
    TMacroAction* current = m_list.GroupLeaderBefore(list[Start], false);
    TMacroAction* lastJoined = nullptr;
    for (int i = Start; i < list.Count(); ++i) {
        TMacroAction* a = list[i];
        if (!a->Group().isEmpty()) {
            if (a->GetIsGroupAction(false) && i > Stop)
                break;
            a->SetGroupAction(nullptr);
            current = a->EndOfGroup() ? nullptr : a;
        } else if (a->GroupAction() != current) {
            const GroupSnapshot old(*a);
            // Opened while it still has its old leader, so that it does not stay collapsed inside
            // another group.
            if (!a->Expanded()) {
                a->SetExpanded(true);
                m_list.ApplyGroupExpansion(a, true);
            }
            a->SetGroupAction(current);
            a->SetEndOfGroup(false);
            if (current && !current->Enabled())
                disableJoined(i, *a);
            // The group id is empty in this branch and the leader is derived from positions, so a
            // lost end mark is the only stored group data to record.
            if (old.copy.EndOfGroup())
                recordGroupChange(i, old.copy, a);
            if (current)
                lastJoined = a;
            m_list.RefreshRow(a, -1);
        } else {
            if (a->EndOfGroup()) {
                if (i > Stop)
                    break;
                current = nullptr;
            }
            // Hidden actions do not end the walk, so it runs on over them to the next visible one.
            if (a->Visible() && i > Stop)
                break;
        }
    }
    // The last action that joined becomes the closing one if the group does not continue behind
    // it; otherwise a later relink would pull the following actions in.
    if (lastJoined && !lastJoined->EndOfGroup()) {
        const int index = m_list.IndexOfAction(lastJoined);
        const bool closes = index + 1 >= list.Count() || list[index + 1]->GroupAction() != lastJoined->GroupAction();
        if (closes) {
            const GroupSnapshot old(*lastJoined);
            lastJoined->SetEndOfGroup(true);
            recordGroupChange(index, old.copy, lastJoined);
        }
    }
}

void ActionMover::MoveSelectionTo(int Row)
{
    TMacroFile* doc = m_list.Document();
    if (!doc || Row < 0 || Row >= m_list.RowCount() || m_list.IsRowSelected(Row))
        return;
    if (int(m_list.SelectedRows().size()) >= m_list.RowCount())
        return;
    std::vector<int> rows = m_list.SelectedRows();
    // Row order matters, as each action is placed behind the one before it.
    std::sort(rows.begin(), rows.end());
    std::vector<TMacroAction*> moving;
    for (int r : rows)
        if (TMacroAction* a = m_list.ActionOfRow(r))
            moving.push_back(a);
    if (moving.empty())
        return;
    // Target and neighbour are held as pointers, because rows and indexes change with the first
    // move.
    TMacroAction* target = m_list.ActionOfRow(Row);
    const MacroActionList& list = doc->ActionList();
    // The neighbour of the block: the action before it, or behind it when the block starts the document.
    const int first = m_list.IndexOfAction(moving.front());
    TMacroAction* neighbour = first > 0 ? list[first - 1] : nullptr;
    if (!neighbour) {
        const int last = m_list.IndexOfAction(m_list.GroupLastMember(m_list.PathEndAction(moving.back())));
        neighbour = last + 1 < list.Count() ? list[last + 1] : nullptr;
    }

    m_list.BeginListUpdate();
    m_list.SelectRow(-1, false);
    m_undo.StartComlexAction(UndoName::Move);
    // Chaining the target keeps the order: A and C dropped on T give T, A, C. The undo brackets
    // inside MoveActionAfter nest in the one opened here.
    for (TMacroAction* a : moving) {
        MoveActionAfter(target, a);
        target = a;
    }
    const TMacroAction* lastMoved = m_list.GroupLastMember(moving.back());
    // Two places need new groups: where the block landed, through its last hidden member, and the
    // gap it left, which is walked from the neighbour.
    RegroupRange(m_list.IndexOfAction(moving.front()), m_list.IndexOfAction(lastMoved));
    if (neighbour) {
        const int at = m_list.IndexOfAction(neighbour);
        RegroupRange(at, at);
    }
    m_undo.EndComlexAction();
    m_list.ApplyViewFilter();
    // Rows are looked up only after the filter has run; an action without a row is left out.
    for (TMacroAction* a : moving)
        if (const int r = m_list.RowOfAction(a); r >= 0)
            m_list.AddRowToSelection(r);
    m_list.EndListUpdate();
    m_list.CurSelRow = -2;
    m_list.ClearOnUp = -1;
    finish();
}

void ActionMover::MoveActionTo(int FromIndex, int ToIndex)
{
    TMacroFile* doc = m_list.Document();
    if (!doc)
        return;
    MacroActionList& list = doc->ActionList();
    if (FromIndex < 0 || FromIndex >= list.Count() || ToIndex < 0 || ToIndex >= list.Count())
        return;
    // This method itself neither relinks groups nor refreshes rows, so leaders can be stale until
    // RelinkGroupsFromPositions runs.
    list.Move(FromIndex, ToIndex);
}

} // namespace qv
