// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's routines on the actions themselves: the mouse paths and the group walks that place an
// action, the group expansion, appending and inserting actions (and the key actions that type a shortcut),
// the value-column text, unique label names and the finished cell edits.
#include "app/list/ActionListController.h"

#include "engine/play/ActionKindIds.h"
#include "engine/play/Player.h"
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"
#include "model/UndoEngine.h"

#include <QDateTime>

#include <algorithm>
#include <iterator>

namespace qv {

namespace {

/// Key codes of the modifier keys, in the order their key-down actions are typed.
struct ModifierOrder {
    TExShortcut bit;
    int keyCode;
};
constexpr ModifierOrder kModifierOrder[] = {
    {ExShortcut::Command, 55},
    {ExShortcut::Control, 59},
    {ExShortcut::Option, 58},
    {ExShortcut::Shift, 56},
};

} // namespace

// ---- Paths ----

TMacroAction* ActionListController::PathEndAction(TMacroAction* action) const
{
    // IndexOfAction gives -1 for null and for an action of another document, so the result is null
    // then, not the action itself.
    const int index = IndexOfAction(action);
    return index < 0 ? nullptr : pathEndAt(index);
}

// The index must be valid; it is not checked here. Hidden moves directly behind it belong to the
// path, while a visible move starts the next one: with a visible move at 4, hidden ones at 5 and 6
// and a visible one at 7, the end is the action at 6. An action with no points behind it is its
// own end.
TMacroAction* ActionListController::pathEndAt(int index) const
{
    const MacroActionList& list = m_doc->ActionList();
    TMacroAction* end = list[index];
    for (int i = index + 1; i < list.Count(); ++i) {
        TMacroAction* next = list[i];
        if (next->ActionType() != ak::MouseMove || next->Visible())
            break;
        end = next;
    }
    return end;
}

TMacroAction* ActionListController::PathStartAction(TMacroAction* action) const
{
    if (!action || action->ActionType() != ak::MouseMove || action->Visible())
        return action;
    const int index = IndexOfAction(action);
    const MacroActionList& list = m_doc->ActionList();
    // Hidden moves are skipped backwards until the visible one that carries the row. When another
    // kind comes first, the path has no visible start and the action itself is returned.
    for (int i = index - 1; i >= 0; --i) {
        TMacroAction* prev = list[i];
        if (prev->ActionType() != ak::MouseMove)
            break;
        if (prev->Visible())
            return prev;
    }
    return action;
}

int ActionListController::MousePathEndIndex(const TMacroAction* action) const
{
    // An action outside the document gives -1, as PathEndAction then returns null. The cast only
    // fits the parameter type; nothing is written through it.
    return IndexOfAction(PathEndAction(const_cast<TMacroAction*>(action)));
}

// ---- Actions ----

TMacroAction* ActionListController::GroupLeaderBefore(const TMacroAction* action, bool Inclusive) const
{
    // Walks back from the action (or from the one before it) to the nearest group mark, which
    // decides alone. Null means that an action placed there belongs to no group.
    int index = IndexOfAction(action);
    if (index < 0)
        return nullptr;
    if (!Inclusive)
        --index;
    const MacroActionList& list = m_doc->ActionList();
    TMacroAction* leader = nullptr;
    for (int i = index; i >= 0; --i) {
        TMacroAction* a = list[i];
        // While the group walk is on, the last start and its answer are kept. After a walk from
        // 100 that found its leader at 3, a walk from 101 looks at 101 and stops at 100. This
        // holds only as long as the group marks up to the remembered action stay as they were.
        if (m_groupWalk.on && a == m_groupWalk.from) {
            leader = m_groupWalk.leader;
            break;
        }
        // Must come before the member test: the closing member also names its leader, but what
        // follows it is already outside the group.
        if (a->EndOfGroup())
            break;
        if (a->ChildOfGroup()) {
            leader = a->ChildOfGroup();
            break;
        }
        if (a->GetIsGroupAction(false)) {
            leader = a;
            break;
        }
    }
    // An exclusive walk from the first action has index -1 and no start to remember.
    if (m_groupWalk.on && index >= 0)
        m_groupWalk = {true, list[index], leader};
    return leader;
}

TMacroAction* ActionListController::GroupLastMember(TMacroAction* action) const
{
    // Only a collapsed leader is followed to its last member; null, a member, a plain action or an
    // open group comes back unchanged.
    if (!action || action->ChildOfGroup() || !action->GetIsGroupAction(true) || action->Expanded())
        return action;
    const int index = IndexOfAction(action);
    if (index < 0)
        return action;
    const MacroActionList& list = m_doc->ActionList();
    TMacroAction* last = action;
    for (int i = index + 1; i < list.Count(); ++i) {
        TMacroAction* next = list[i];
        // Members lie directly behind their leader, so the first action with another leader or
        // none ends the group even where no member carries the end mark.
        if (next->ChildOfGroup() != action)
            break;
        last = next;
        if (next->EndOfGroup())
            break;
    }
    return last;
}

// The caller sets the leader's expanded flag first: the undo step takes its kind from the new
// state, and the rows are worked out afresh from the flags.
void ActionListController::ApplyGroupExpansion(TMacroAction* Leader, bool AddUndo)
{
    if (!Leader)
        return;
    if (AddUndo && m_undo) {
        const int index = IndexOfAction(Leader);
        m_undo->AddUserAction(Leader->Expanded() ? UserAction::Expanded : UserAction::Collapsed, index, index,
                              Leader, nullptr);
    }
    BeginListUpdate();
    syncRows(shownActions());
    EndListUpdate();
}

void ActionListController::joinGroupBefore(TMacroAction* action, TMacroAction* leader, bool ExpandGroup)
{
    // A group action never becomes a member of the group before it, and does not open it either.
    if (action->GetIsGroupAction(false))
        return;
    // Both callers do this before the new action enters the list, so the undo step and the row
    // pass see the group without it. The new action then gets its own row from showNewAction.
    if (leader && !leader->Expanded() && ExpandGroup) {
        leader->SetExpanded(true);
        ApplyGroupExpansion(leader, true);
    }
    action->SetGroupAction(leader);
}

void ActionListController::noteLastAction(TMacroAction* action)
{
    LastAction = action;
    // Waits leave LastTime alone, so it keeps the time of the last action that was not a wait.
    if (action->ActionType() != ak::Wait)
        LastTime = m_hooks.Now ? m_hooks.Now() : QDateTime::currentMSecsSinceEpoch();
    if (action->ActionType() != ak::MouseMove && m_hooks.ClearMovesOnly)
        m_hooks.ClearMovesOnly();
}

void ActionListController::showNewAction(TMacroAction* action, const std::function<int()>& addRow)
{
    // Set even when a collapsed group leaves the action without a row, because line numbers count
    // visible actions, listed or not.
    action->SetVisible(true);
    if (const TMacroAction* leader = action->ChildOfGroup(); leader != nullptr && !leader->Expanded())
        return;
    const int row = addRow();
    if (!hook(m_hooks.Recording))
        return;
    if (hook(m_hooks.RecorderAppending))
        AddRowToSelection(row);
    else
        SelectAndShowRow(row);
}

void ActionListController::afterChange(bool setModified)
{
    if (!setModified)
        return;
    // Inside a list update only a flag is kept, and the outermost EndListUpdate calls this again:
    // 300 insertions in one bracket mark the document and refresh the window once.
    if (m_updateDepth > 0) {
        m_pendingModified = true;
        return;
    }
    if (m_hooks.SetModified)
        m_hooks.SetModified(true);
    if (m_hooks.UpdateUI)
        m_hooks.UpdateUI();
}

TMacroAction* ActionListController::AppendAction(std::unique_ptr<TMacroAction> action, bool SetModified,
                                                 bool ShowInList, bool ExpandGroup)
{
    if (!action || !m_doc)
        return nullptr;
    MacroActionList& list = m_doc->ActionList();
    // Taken before the action is added, since both the group walk and the path test need the old
    // last action.
    TMacroAction* prev = list.isEmpty() ? nullptr : list[list.Count() - 1];
    TMacroAction* act = action.get();
    joinGroupBefore(act, prev ? GroupLeaderBefore(prev, true) : nullptr, ExpandGroup);
    list.Add(std::move(action));
    // The hint lets the next IndexOfAction find the action at once, without a search or a rebuild.
    act->SetIndexHint(list.Count() - 1);
    invalidateLines();

    if (ShowInList && IsKindShown(act)) {
        if (ContinuesMousePath(prev, act)) {
            // A further point of the path the last row shows.
            RefreshLastRow();
        } else {
            showNewAction(act, [this, act] {
                appendRow(act);
                return int(m_rows.size() - 1);
            });
        }
    }
    noteLastAction(act);
    afterChange(SetModified);
    return act;
}

TMacroAction* ActionListController::InsertAnchor(TMacroAction* after) const
{
    // Moves the insertion point so that a path or a collapsed group is not split. For a visible
    // move at 4 with hidden points at 5 and 6 the anchor is 6. The path comes first, as its end is
    // what the group test must look at.
    TMacroAction* anchor = after;
    if (anchor && anchor->ActionType() == ak::MouseMove)
        anchor = PathEndAction(anchor);
    if (anchor) {
        TMacroAction* leader = anchor->GroupAction();
        if (leader && !leader->Expanded())
            anchor = GroupLastMember(leader);
    }
    return anchor;
}

TMacroAction* ActionListController::InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action,
                                                      bool ShowInList, bool ExpandGroup)
{
    if (!action || !m_doc)
        return nullptr;
    MacroActionList& list = m_doc->ActionList();
    TMacroAction* anchor = InsertAnchor(after);
    // Without an anchor this stays -1, so in a list that is not empty the action goes to index 0
    // and its row to row 0.
    const int anchorIndex = anchor ? IndexOfAction(anchor) : -1;
    // The last action, an empty document, or an anchor that is not in the document: append.
    if (list.isEmpty() || (anchor && (anchorIndex < 0 || anchorIndex == list.Count() - 1)))
        return AppendAction(std::move(action), true, ShowInList, ExpandGroup);

    TMacroAction* act = action.get();
    joinGroupBefore(act, anchor ? GroupLeaderBefore(anchor, true) : nullptr, ExpandGroup);
    if (act->ActionType() == ak::SetVariable && m_hooks.ExecuteSetVariable)
        m_hooks.ExecuteSetVariable(act);
    list.Insert(anchorIndex + 1, std::move(action));
    act->SetIndexHint(anchorIndex + 1);
    invalidateLines();
    if (ExpandGroup && act->GetIsGroupAction(false)) {
        if (m_hooks.AdoptFollowingMembers)
            m_hooks.AdoptFollowingMembers(act);
        else
            AttachGroupFollowers(act);
    }

    if (ShowInList && IsKindShown(act)) {
        if (anchor && m_doc->SaveMousePath() && ContinuesMousePath(anchor, act)) {
            // The move becomes the last point of the anchor's path.
            WriteRowCells(PathStartAction(anchor), -1);
        } else {
            showNewAction(act, [this, act, anchorIndex] { return InsertActionRow(act, anchorIndex); });
        }
    }
    noteLastAction(act);
    afterChange(true);
    return act;
}

std::vector<std::unique_ptr<TMacroAction>> ActionListController::HotKeyActions(TMacroFile* owner,
                                                                               TExShortcut Shortcut)
{
    // Modifiers go down in table order and up in reverse, around the key: Command and Shift with
    // key code 8 give 55 down, 56 down, press 8, 56 up, 55 up.
    std::vector<std::unique_ptr<TMacroAction>> actions;
    auto add = [&](int kind, int keyCode, int down) {
        auto a = std::make_unique<TMacroAction>(owner);
        a->SetActionType(TActionType(kind));
        a->SetParam1(keyCode);
        if (kind == ak::Key)
            a->SetParam3(down);
        a->SetCount(1);
        actions.push_back(std::move(a));
    };
    for (const ModifierOrder& m : kModifierOrder)
        if (Shortcut & m.bit)
            add(ak::Key, m.keyCode, 1);
    const int keyCode = Shortcut & ExShortcut::KeyMask;
    // A code above 254 adds no key press, leaving only the modifiers; without modifiers the result
    // is empty.
    if (keyCode <= 254)
        add(ak::KeyPress, keyCode, 0);
    for (auto it = std::rbegin(kModifierOrder); it != std::rend(kModifierOrder); ++it)
        if (Shortcut & it->bit)
            add(ak::Key, it->keyCode, 0);
    return actions;
}

TMacroAction* ActionListController::AppendKeyPress(TExShortcut Shortcut, bool ShowInList)
{
    TMacroAction* last = nullptr;
    // Each action is appended as a change of its own, so outside a list update the window is
    // refreshed once per action. Null when the shortcut yields no actions.
    for (auto& a : HotKeyActions(m_doc, Shortcut))
        last = AppendAction(std::move(a), true, ShowInList, true);
    return last;
}

QString ActionListController::ActionValueText(const TMacroAction* action) const
{
    return valueText(action, -1);
}

QString ActionListController::valueText(const TMacroAction* action, int index) const
{
    // A caller that knows the document index passes it to save the look-up; -1 has it searched,
    // and only for a move in a document that saves paths.
    if (!action)
        return {};
    const QString p1 = Param1String(*action);
    if (action->ActionType() == ak::Run) {
        // The program and, after a blank, its parameters, as the command line reads.
        const QString p2 = Param2String(*action);
        if (p2.trimmed().isEmpty())
            return p1;
        return p1.isEmpty() ? p2 : QString(p1 + u' ' + p2);
    }
    if (action->ActionType() != ak::MouseMove)
        return p1;
    const QString arrow = QStringLiteral(" \u00BB ");
    const TMacroFile* doc = action->ParentFile();
    if (doc && doc->SaveMousePath()) {
        if (index < 0)
            index = IndexOfAction(action);
        // A path with further points reads from its start to the first parameter of its end. A
        // move without them falls back to its own second parameter, unless Param5 is 1 or both
        // texts are equal.
        TMacroAction* end = index < 0 ? nullptr : pathEndAt(index);
        if (end && end != action)
            return p1 + arrow + Param1String(*end);
        if (action->Param5() != 1) {
            const QString p2 = Param2String(*action);
            if (p2 != p1)
                return p1 + arrow + p2;
        }
        return p1;
    }
    const QString p2 = Param2String(*action);
    return p2 != p1 ? p1 + arrow + p2 : p1;
}

QString ActionListController::UniqueLabelName(const QString& Text, const TMacroAction* except) const
{
    const QString name = Text.trimmed();
    // An empty name is returned unchecked, so any number of actions can go without a label.
    if (name.isEmpty())
        return name;
    auto used = [&](const QString& candidate) {
        if (m_hooks.LabelInUse)
            return m_hooks.LabelInUse(candidate, except);
        if (!m_doc)
            return false;
        const MacroActionList& list = m_doc->ActionList();
        return std::any_of(list.begin(), list.end(), [&](const auto& a) {
            return a.get() != except && a->LabelName() == candidate;
        });
    };
    if (!used(name))
        return name;
    // Counting starts at 2 and takes the first free name: with "Loop" and "Loop_2" in use the
    // result is "Loop_3". The action passed as `except` does not block its own name.
    for (int n = 2;; ++n) {
        const QString candidate = name + QLatin1Char('_') + QString::number(n);
        if (!used(candidate))
            return candidate;
    }
}

void ActionListController::ActListEditingDone(int Col, int Row, const QString& Text)
{
    TMacroAction* a = ActionOfRow(Row);
    if (!a)
        return;
    // An edit that leaves the text as it was writes nothing and does not mark the document
    // modified; UpdateUI still runs.
    if (Col == LabelCol && Text != a->LabelName()) {
        const QString name = UniqueLabelName(Text, a);
        if (m_hooks.SetActionLabel)
            m_hooks.SetActionLabel(a, name);
        else
            a->SetLabelName(name);
        WriteRowCells(a, Row);
        // Called directly and not through afterChange, so an open list update does not delay it.
        if (m_hooks.SetModified)
            m_hooks.SetModified(true);
    } else if (Col == ComCol && Text != a->Comment()) {
        a->SetComment(Text);
        WriteRowCells(a, Row);
        if (m_hooks.SetModified)
            m_hooks.SetModified(true);
    }
    if (m_hooks.UpdateUI)
        m_hooks.UpdateUI();
}

} // namespace qv
