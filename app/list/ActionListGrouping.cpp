// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's group edits (forming, dissolving, releasing the members of a leader that goes), enabling
// and disabling, breakpoints and the group and window colours.
//
// Group links are kept as a reading of the stored group data would derive them: a leader starts a group and
// the actions behind it belong to it up to the end mark or the next leader. The undo steps record the stored
// group data only; Undo derives the links again from it.
#include "app/list/ActionListController.h"

#include "app/list/ActionListEditor.h"
#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/UndoEngine.h"

#include <algorithm>

namespace qv {

namespace {

/// The id of the group an action belongs to; empty when none.
QString groupIdOf(const TMacroAction* action)
{
    const TMacroAction* leader = action->GroupAction();
    return leader ? leader->Group() : QString();
}

/// The stored group data of an action and its leader, taken before a change.
struct GroupState {
    TMacroAction* action;
    TMacroAction* leader;
    QString group;
    bool end;
    bool expanded;
    std::uint32_t color;

    explicit GroupState(TMacroAction* a)
        : action(a), leader(a->ChildOfGroup()), group(a->Group()), end(a->EndOfGroup()), expanded(a->Expanded()),
          color(a->GroupColor())
    {
    }
    [[nodiscard]] bool same() const
    {
        return leader == action->ChildOfGroup() && group == action->Group() && end == action->EndOfGroup()
               && expanded == action->Expanded() && color == action->GroupColor();
    }
    /// An action without owner holding the old data, as the undo engine copies it.
    void fill(TMacroAction& scratch) const
    {
        scratch.SetGroup(group);
        scratch.SetEndOfGroup(end);
        scratch.SetExpanded(expanded);
        scratch.SetGroupColor(color);
    }
};

} // namespace

// ---- Helpers ----

std::vector<int> ActionListController::sortedSelection() const
{
    std::vector<int> rows;
    rows.reserve(m_selected.size());
    for (int r : m_selected)
        if (ActionOfRow(r) != nullptr)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ActionListController::repaintRows()
{
    m_valueTexts.clear();
    invalidateLines();
    if (m_rows.size() > 0)
        notifyChanged(0, m_rows.size() - 1);
}

void ActionListController::finishFlagEdit(bool changed)
{
    repaintRows();
    if (!changed)
        return;
    if (m_hooks.SetModified)
        m_hooks.SetModified(true);
    if (m_hooks.UpdateUI)
        m_hooks.UpdateUI();
}

void ActionListController::finishGroupEdit()
{
    invalidateLines();
    syncRows(shownActions());
    repaintRows();
    if (m_hooks.SetModified)
        m_hooks.SetModified(true);
    if (m_undo)
        m_undo->EndComlexAction();
    EndListUpdate();
    if (m_hooks.UpdateUI)
        m_hooks.UpdateUI();
}

// ---- Group structure ----

TMacroAction* ActionListController::GroupEndAction(TMacroAction* action) const
{
    const int index = IndexOfAction(action);
    if (index < 0)
        return nullptr;
    const TMacroAction* group = action->GroupAction();
    if (group == nullptr)
        return action;
    const MacroActionList& list = m_doc->ActionList();
    TMacroAction* end = action;
    for (int i = index; i < list.Count(); ++i) {
        TMacroAction* a = list[i];
        if (a->GroupAction() != group)
            break;
        end = a;
        if (a->EndOfGroup())
            break;
    }
    return end;
}

void ActionListController::AttachGroupFollowers(TMacroAction* Leader)
{
    const int index = IndexOfAction(Leader);
    // A leader that carries the end mark closes its own group: nothing behind it belongs to it.
    if (index < 0 || Leader->EndOfGroup())
        return;
    const MacroActionList& list = m_doc->ActionList();
    for (int i = index + 1; i < list.Count(); ++i) {
        TMacroAction* a = list[i];
        if (!a->Group().isEmpty())
            break;
        a->SetGroupAction(Leader);
        if (a->EndOfGroup())
            break;
    }
    invalidateLines();
    if (!Leader->Expanded())
        syncRows(shownActions());
}

void ActionListController::GroupSelection(bool Collapse)
{
    if (!m_doc)
        return;
    const std::vector<int> rows = sortedSelection();
    if (rows.size() < 2)
        return;
    TMacroAction* First = ActionOfRow(rows.front());
    TMacroAction* Last = ActionOfRow(rows.back());
    if (Last->GetIsGroupAction(false) && !Last->Expanded())
        Last = GroupEndAction(Last);
    else if (Last->ActionType() == ak::MouseMove)
        Last = PathEndAction(Last);
    const int firstIndex = IndexOfAction(First);
    const int lastIndex = IndexOfAction(Last);
    if (firstIndex < 0 || lastIndex <= firstIndex)
        return;

    BeginListUpdate();
    if (m_undo)
        m_undo->StartComlexAction(UndoName::Group);
    TMacroAction scratch(nullptr);
    const auto record = [&](TUserActionType type, int index, const GroupState& old, const QString& oldGroup) {
        if (!m_undo)
            return;
        old.fill(scratch);
        m_undo->AddUserAction(type, index, index, &scratch, old.action, oldGroup);
    };
    MacroActionList& list = m_doc->ActionList();

    // Collapsed groups inside the range open first, so that their members keep rows in the new group.
    for (int i = firstIndex; i <= lastIndex; ++i) {
        TMacroAction* a = list[i];
        if (a->GetIsGroupAction(false) && !a->Expanded()) {
            a->SetExpanded(true);
            ApplyGroupExpansion(a, true);
        }
    }

    {
        const GroupState old(First);
        const QString oldGroup = groupIdOf(First);
        First->SetGroup(NewGuidText());
        First->SetEndOfGroup(false);
        First->SetGroupAction(nullptr);
        record(UserAction::GroupChanged, firstIndex, old, oldGroup);
    }
    for (int i = firstIndex + 1; i <= lastIndex; ++i) {
        TMacroAction* a = list[i];
        const GroupState old(a);
        const QString oldGroup = groupIdOf(a);
        a->SetGroup(QString());
        a->SetGroupAction(First);
        a->SetEndOfGroup(i == lastIndex);
        record(UserAction::GroupChanged, i, old, oldGroup);
    }
    // The rest of a group the selection cut into stays without a group.
    for (int i = lastIndex + 1; i < list.Count(); ++i) {
        TMacroAction* a = list[i];
        if (a->ChildOfGroup() == nullptr || a->GetIsGroupAction(false))
            break;
        const GroupState old(a);
        const QString oldGroup = groupIdOf(a);
        a->SetGroupAction(nullptr);
        record(UserAction::LeaderLost, i, old, oldGroup);
        if (a->EndOfGroup())
            break;
    }
    // An action that was no leader may carry a stale collapsed state: the new group shows as asked.
    if (Collapse == First->Expanded()) {
        First->SetExpanded(!Collapse);
        ApplyGroupExpansion(First, true);
    }
    finishGroupEdit();
}

void ActionListController::UngroupSelection()
{
    if (!m_doc || CurrentAction() == nullptr)
        return;
    std::vector<TMacroAction*> leaders;
    for (int r : sortedSelection()) {
        TMacroAction* leader = ActionOfRow(r)->GroupAction();
        if (leader != nullptr && std::find(leaders.begin(), leaders.end(), leader) == leaders.end())
            leaders.push_back(leader);
    }
    if (leaders.empty())
        return;

    BeginListUpdate();
    if (m_undo)
        m_undo->StartComlexAction(UndoName::Ungroup);
    TMacroAction scratch(nullptr);
    MacroActionList& list = m_doc->ActionList();
    for (TMacroAction* leader : leaders) {
        int index = IndexOfAction(leader);
        if (index < 0 || !leader->GetIsGroupAction(false))
            continue;
        if (!leader->Expanded()) {
            leader->SetExpanded(true);
            ApplyGroupExpansion(leader, true);
        }
        // The release walks at most up to the next leader: remember what it may change.
        std::vector<GroupState> old;
        const QString oldGroup = leader->Group();
        for (int i = index; i < list.Count(); ++i) {
            if (i > index && list[i]->GetIsGroupAction(false))
                break;
            old.emplace_back(list[i]);
        }
        leader->SetGroup(QString());
        DetachGroupFollowers(leader);
        for (std::size_t k = 0; k < old.size(); ++k) {
            const GroupState& s = old[k];
            if (s.same() || !m_undo)
                continue;
            // Members of the dissolved group (and its leader) lost their group, others joined the one around.
            const bool member = k == 0 || s.leader == leader;
            s.fill(scratch);
            m_undo->AddUserAction(member ? UserAction::LeaderLost : UserAction::GroupChanged, index + int(k),
                                  index + int(k), &scratch, s.action, member ? oldGroup : groupIdOf(&scratch));
        }
    }
    finishGroupEdit();
}

void ActionListController::DoLabelChanged(TMacroAction* Action, const QString& Label)
{
    const int index = IndexOfAction(Action);
    if (!Label.isEmpty() || index < 0)
        return;
    BeginListUpdate();
    const MacroActionList& list = m_doc->ActionList();
    // Shown before the release, with an undo step, only when members still follow it.
    if (!Action->Expanded() && index + 1 < list.Count() && list[index + 1]->ChildOfGroup() == Action) {
        Action->SetExpanded(true);
        ApplyGroupExpansion(Action, true);
    }
    DetachGroupFollowers(Action);
    syncRows(shownActions());
    repaintRows();
    EndListUpdate();
}

void ActionListController::AttachLabelChangedHandler()
{
    OnLabelChanged = [this](TMacroAction* action, const QString& label) { DoLabelChanged(action, label); };
    m_labelHandler = true;
}

// ---- Enabling and breakpoints ----

void ActionListController::SetGroupEnabled(TMacroAction* Leader, bool Enabled)
{
    const int index = IndexOfAction(Leader);
    if (index < 0)
        return;
    const MacroActionList& list = m_doc->ActionList();
    for (int i = index; i < list.Count(); ++i) {
        TMacroAction* a = list[i];
        if (a->GroupAction() != Leader)
            break;
        a->SetEnabled(Enabled);
    }
}

void ActionListController::ToggleSelectionEnabled(bool GroupMode)
{
    if (CurrentAction() == nullptr)
        return;
    // The current row decides the direction for the whole selection.
    const bool NewState = !CurrentRowEnabled();
    TMacroAction* LastLeader = nullptr;
    for (auto it = m_selected.rbegin(); it != m_selected.rend(); ++it) {
        TMacroAction* a = ActionOfRow(*it);
        if (a == nullptr)
            continue;
        TMacroAction* leader = a->GroupAction();
        if (leader == nullptr || (!GroupMode && leader->Expanded())) {
            a->SetEnabled(NewState);
        } else if (leader != LastLeader) {
            LastLeader = leader;
            SetGroupEnabled(leader, NewState);
        }
    }
    finishFlagEdit(true);
}

void ActionListController::ToggleCurrentBreakpoint()
{
    TMacroAction* a = CurrentAction();
    if (a == nullptr)
        return;
    a->SetIsBreakpoint(!a->IsBreakpoint());
    finishFlagEdit(true);
}

void ActionListController::RemoveSelectedBreakpoints()
{
    if (CurrentAction() == nullptr)
        return;
    for (int r : m_selected)
        if (TMacroAction* a = ActionOfRow(r))
            a->SetIsBreakpoint(false);
    finishFlagEdit(true);
}

// ---- Colours ----

void ActionListController::DoGroupColorClick(std::uint32_t Color)
{
    bool changed = false;
    for (int r : m_selected) {
        const TMacroAction* a = ActionOfRow(r);
        TMacroAction* leader = a ? a->GroupAction() : nullptr;
        if (leader == nullptr || leader->GroupColor() == Color)
            continue;
        leader->SetGroupColor(Color);
        changed = true;
    }
    finishFlagEdit(changed);
}

void ActionListController::DoWindowColorClick(int PaletteIndex)
{
    bool changed = false;
    for (int r : m_selected) {
        TMacroAction* a = ActionOfRow(r);
        if (a == nullptr || a->ActionType() != ak::WindowChange || a->Param5() == PaletteIndex)
            continue;
        a->SetParam5(PaletteIndex);
        changed = true;
    }
    finishFlagEdit(changed);
}

} // namespace qv
