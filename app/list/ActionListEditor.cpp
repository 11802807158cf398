// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/ActionListEditor.h"

#include "app/list/ActionListController.h"
#include "dialogs/EditorContext.h"
#include "engine/play/ActionKindIds.h"
#include "model/ExShortcuts.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/UndoEngine.h"

#include <algorithm>

namespace qv {

QString UndoCaption(int textId, int stepName)
{
    const QString text = UiText(textId);
    if (stepName < 1)
        return text;
    return text + QStringLiteral(" \"") + UiText(stepName) + QLatin1Char('"');
}

ActionListEditor::ActionListEditor(ActionListController& list, TUndoEngine& undo, ActionListEditorHooks hooks)
    : m_list(list), m_undo(undo), m_hooks(std::move(hooks))
{
}

void ActionListEditor::switchFilterOn(int kind)
{
    TMacroFile* doc = m_list.Document();
    switch (kind) {
    case ak::MouseMove: doc->SetShowMouseMoves(true); break;
    case 1: case 2: case ak::MouseClick: case 18: doc->SetShowMouseClicks(true); break;
    case ak::Key: case ak::KeyPress: case 6: case 10: case ak::HotkeyPress: doc->SetShowKeys(true); break;
    case ak::Wait: case 14: case 15: case 19: case 45: doc->SetShowSleeps(true); break;
    case 8: case 16: doc->SetShowFocus(true); break;
    case 30: case 31: doc->SetShowNotifs(true); break;
    default: return;
    }
    m_list.DoViewFilterChanged();
}

TMacroAction* ActionListEditor::InsertActionEx(std::unique_ptr<TMacroAction> Action, bool Multi, bool AddUndo,
                                               bool ShowInList)
{
    m_list.LastAction = nullptr;
    TMacroFile* doc = m_list.Document();
    if (!Action || doc == nullptr)
        return nullptr;
    const int firstKind = Action->ActionType();
    if (firstKind != -1 && !doc->IsKindActive(firstKind))
        switchFilterOn(firstKind);
    if (AddUndo)
        m_undo.StartComlexAction(UndoName::CreateAction);

    std::vector<std::unique_ptr<TMacroAction>> actions;
    actions.push_back(std::move(Action));
    if (Multi) {
        auto& extra = EditorContext().MultiActions;
        for (auto& a : extra)
            if (a)
                actions.push_back(std::move(a));
        extra.clear();
    }

    const bool append = m_list.GridRow() < 0 && AddUndo && !InsertFirst;
    TMacroAction* prev = m_list.CurrentAction();
    TMacroAction* last = nullptr;
    const auto place = [&](std::unique_ptr<TMacroAction> a) {
        TMacroAction* placed = append ? m_list.AppendAction(std::move(a), true, ShowInList, true)
                                      : m_list.InsertActionAfter(prev, std::move(a), ShowInList, true);
        if (placed == nullptr)
            return;
        prev = last = placed;
        if (AddUndo)
            m_undo.AddUserAction(UserAction::Inserted, -1, m_list.IndexOfAction(placed), placed, nullptr);
    };
    for (auto& a : actions) {
        if (a->ActionType() == ak::HotkeyPress) {
            // Never stored itself: the key actions that type its shortcut take its place, each one an undo step
            // of its own so that Undo takes all of them away.
            for (auto& key : ActionListController::HotKeyActions(doc, TExShortcut(a->Param1())))
                place(std::move(key));
            a.reset();
        } else {
            place(std::move(a));
        }
    }

    if (firstKind == ak::MouseMove && !AddUndo)
        JoinMouseMovePaths(false);
    if (AddUndo)
        m_undo.EndComlexAction();
    m_list.LastAction = nullptr;
    if (last != nullptr && last->Visible()) {
        const int row = m_list.RowOfAction(last);
        if (row >= 0)
            m_list.SelectAndShowRow(row);
    }
    if (m_list.Hooks().UpdateUI)
        m_list.Hooks().UpdateUI();
    return last;
}

void ActionListEditor::JoinMouseMovePaths(bool AddUndo)
{
    int runStart = -1;
    for (int row = 0; row < m_list.RowCount();) {
        TMacroAction* a = m_list.ActionOfRow(row);
        if (a->ActionType() != ak::MouseMove || a->Param5() > 0) {
            runStart = -1;
            ++row;
            continue;
        }
        // A path is a run of document neighbours: a move whose row follows the run's last row but which does not
        // directly follow the run's last point in the document starts a path of its own.
        const TMacroAction* above = row > 0 ? m_list.ActionOfRow(row - 1) : nullptr;
        const bool adjacent = above != nullptr && m_list.IndexOfAction(a) == m_list.MousePathEndIndex(above) + 1;
        if (runStart < 0 || !adjacent || !a->LabelName().isEmpty() || !a->Group().isEmpty()) {
            runStart = row;
            ++row;
            continue;
        }
        m_list.RemoveActionRow(a, row, true);
        m_list.WriteRowCells(m_list.ActionOfRow(runStart), runStart);
        if (AddUndo) {
            const int index = m_list.IndexOfAction(a);
            m_undo.AddUserAction(UserAction::FoldedMove, index, index, a, nullptr);
        }
    }
}

namespace {

/// No action behind the leader at `index` keeps a link to it (it is about to be freed). A link never reaches
/// past the next action that starts a group of its own, so the walk ends there.
void releaseLinksTo(const MacroActionList& list, int index)
{
    const TMacroAction* leader = list[index];
    if (leader->Group().isEmpty() && leader->LabelName().isEmpty())
        return;
    for (int i = index + 1; i < list.Count(); ++i) {
        TMacroAction* a = list[i];
        if (!a->Group().isEmpty() || (GroupByLabels && !a->LabelName().isEmpty()))
            break;
        if (a->ChildOfGroup() == leader)
            a->SetGroupAction(nullptr);
    }
}

} // namespace

std::unique_ptr<TMacroAction> ActionListEditor::removeFollower(int index, int stepIndex, bool AddUndo)
{
    MacroActionList& list = m_list.Document()->ActionList();
    TMacroAction* follower = list[index];
    if (AddUndo)
        m_undo.AddUserAction(UserAction::Deleted, stepIndex, -1, follower, nullptr);
    if (m_hooks.RemoveFromCutList)
        m_hooks.RemoveFromCutList(follower);
    if (m_hooks.ForgetPausedAction)
        m_hooks.ForgetPausedAction(follower);
    if (m_list.LastAction == follower)
        m_list.LastAction = nullptr;
    m_list.RemoveActionRow(follower, -1, true);
    follower->PrepareForDestruction();
    return list.Extract(index);
}

bool ActionListEditor::DeleteAction(TMacroAction* Action, int Index, int Row, bool AddUndo, bool KeepMembers)
{
    TMacroFile* doc = m_list.Document();
    if (doc == nullptr || (Action == nullptr && Index < 0))
        return false;
    MacroActionList& list = doc->ActionList();
    if (Action != nullptr) {
        if (Index < 0 || Index >= list.Count() || list[Index] != Action)
            Index = m_list.IndexOfAction(Action);
    } else if (Index < list.Count()) {
        Action = list[Index];
    }
    if (Action == nullptr || Index < 0 || Index >= list.Count())
        return false;

    if (AddUndo)
        m_undo.AddUserAction(UserAction::Deleted, Index, -1, Action, nullptr);
    if (m_hooks.RemoveFromCutList)
        m_hooks.RemoveFromCutList(Action);

    // The end of an expanded group moves back to the action before, when that one stays in the group; a
    // step of its own gives the mark back on Undo.
    if (Index > 0) {
        TMacroAction* leader = Action->ChildOfGroup();
        if (leader != nullptr && leader->Expanded() && !leader->MarkedForDelete()) {
            const TMacroAction* end = Action->ActionType() == ak::MouseMove ? m_list.PathEndAction(Action) : Action;
            TMacroAction* before = list[Index - 1];
            if (end != nullptr && end->EndOfGroup() && before->GroupAction() == leader && !before->EndOfGroup()) {
                TMacroAction old(nullptr);
                old.AssignGroupData(*before);
                before->SetEndOfGroup(true);
                if (AddUndo)
                    m_undo.AddUserAction(UserAction::GroupChanged, Index - 1, Index - 1, &old, before);
            }
        }
    }

    if (!KeepMembers) {
        TMacroAction* leader = Action->GroupAction();
        if (leader != nullptr && !leader->Expanded()) {
            while (Index + 1 < list.Count() && list[Index + 1]->GroupAction() == leader) {
                const bool closes = list[Index + 1]->EndOfGroup();
                removeFollower(Index + 1, Index, AddUndo);
                if (closes)
                    break;
            }
        } else if (Action->ActionType() == ak::MouseMove && doc->SaveMousePath()) {
            while (Index + 1 < list.Count() && list[Index + 1]->ActionType() == ak::MouseMove
                   && !list[Index + 1]->Visible())
                removeFollower(Index + 1, Index, AddUndo);
        }
    }

    if (m_hooks.ForgetPausedAction)
        m_hooks.ForgetPausedAction(Action);
    if (Row >= 0 && m_list.ActionOfRow(Row) != Action)
        Row = -1;
    m_list.RemoveActionRow(Action, Row, true);
    if (m_list.LastAction == Action)
        m_list.LastAction = nullptr;

    // Members that stay must not keep pointing at their freed leader, whether or not a group-release handler
    // is attached: they join the group around the leader's position (or none) and get rows of their own.
    bool membersHidden = false;
    // End marks the release takes from the members, recorded (behind the deletion, at the members' places
    // after it) so that Undo gives them back.
    std::vector<std::pair<int, bool>> endMarks;
    const QString groupName = Action->Group();
    if (Action->GetIsGroupAction(false) && Index + 1 < list.Count() && list[Index + 1]->ChildOfGroup() == Action) {
        membersHidden = !Action->Expanded();
        Action->SetExpanded(true);
        if (AddUndo)
            for (int i = Index + 1; i < list.Count() && list[i]->ChildOfGroup() == Action; ++i)
                endMarks.emplace_back(i, list[i]->EndOfGroup());
        m_list.DetachGroupFollowers(Action);
    }
    // An action the walk above did not reach (behind a member that lost its link) must not keep one either.
    releaseLinksTo(list, Index);
    Action->PrepareForDestruction();
    list.Delete(Index);
    for (const auto& [i, wasEnd] : endMarks) {
        TMacroAction* member = list[i - 1];
        if (member->EndOfGroup() == wasEnd)
            continue;
        TMacroAction before(nullptr);
        before.AssignGroupData(*member);
        before.SetEndOfGroup(wasEnd);
        m_undo.AddUserAction(UserAction::GroupChanged, i - 1, i - 1, &before, member, groupName);
    }
    if (membersHidden)
        m_list.ApplyViewFilter();
    return true;
}

std::unique_ptr<TMacroAction> ActionListEditor::RemoveActionOnly(int Index)
{
    TMacroFile* doc = m_list.Document();
    if (doc == nullptr || Index < 0 || Index >= doc->ActionList().Count())
        return nullptr;
    // Without the group-release handler: it would change the members' group data.
    TMacroLabelChangedCallback handler = std::move(OnLabelChanged);
    OnLabelChanged = nullptr;
    std::unique_ptr<TMacroAction> removed = removeFollower(Index, Index, false);
    OnLabelChanged = std::move(handler);
    return removed;
}

void ActionListEditor::AssignEdited(TMacroAction& Action, const TMacroAction& Edited)
{
    const TActionType kind = Action.ActionType();
    Action.Assign(&Edited);
    if (Action.ActionType() != kind)
        m_undo.Clear();
}

int ActionListEditor::DeleteSelectedActions()
{
    std::vector<int> rows = m_list.SelectedRows();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= m_list.RowCount(); }),
               rows.end());
    if (rows.empty())
        return -1;

    m_list.BeginListUpdate();
    // The selection goes at the end anyway; dropped first, it is not renumbered after every deleted row.
    m_list.SelectRow(-1, false);
    m_list.LockSelectedRows();
    // Without the group-release handler: members of a deleted leader are released by DeleteAction itself.
    TMacroLabelChangedCallback handler = std::move(OnLabelChanged);
    OnLabelChanged = nullptr;
    for (int row : rows)
        m_list.ActionOfRow(row)->SetMarkedForDelete(true);

    m_undo.StartComlexAction(UndoName::Delete);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (TMacroAction* action = m_list.ActionOfRow(*it))
            DeleteAction(action, -1, *it, true, false);
    m_undo.EndComlexAction();

    OnLabelChanged = std::move(handler);
    m_list.UnlockSelectedRows();
    m_list.SelectRow(-1, false);
    m_list.EndListUpdate();
    return rows.front();
}

} // namespace qv
