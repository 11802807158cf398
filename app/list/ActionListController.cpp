// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's rows: the observer reports, the binding of rows to actions and their line tables, the row
// maintenance as the document changes, the list-update bracket, the view filter and going to a line, and the
// rows of freed actions. The actions' own routines live in ActionListActions.cpp, the selection in
// ActionListSelection.cpp.
#include "app/list/ActionListController.h"

#include "engine/play/ActionKindIds.h"
#include "engine/play/Player.h"
#include "model/ActionKinds.h"
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qv {

namespace {
/// How far from its remembered place an action's document index is searched before the map is rebuilt
/// (single inserts and removals move the actions behind them by one).
constexpr int kNearSearch = 16;
/// Row changes of one list update that reach the observer one by one.
constexpr int kSingleChanges = 8;
/// How many actions ahead the row pass prefetches.
constexpr int kPrefetchActions = 12;
} // namespace

ActionListController::ActionListController(TMacroFile* document, TUndoEngine* undo, QObject* parent)
    : QObject(parent), m_doc(document), m_undo(undo)
{
    m_destroyedHandler = AddActionDestroyedHandler([this](const TMacroAction* a) { actionDestroyed(a); });
}

ActionListController::~ActionListController()
{
    RemoveActionDestroyedHandler(m_destroyedHandler);
    if (m_labelHandler)
        OnLabelChanged = nullptr;
}

// ---- Observer reports ----

bool ActionListController::reportSingly()
{
    invalidateLines();
    if (m_updateDepth == 0)
        return m_observer != nullptr;
    if (m_resetOpen)
        return false;
    if (++m_updateChanges <= kSingleChanges)
        return m_observer != nullptr;
    m_resetOpen = true;
    if (m_observer)
        m_observer->RowsAboutToBeReset();
    return false;
}

void ActionListController::beginInsert(int first, int count)
{
    m_lastReportSingly = reportSingly();
    if (m_lastReportSingly)
        m_observer->RowsAboutToBeInserted(first, first + count - 1);
}

void ActionListController::endInsert()
{
    invalidateLines();
    if (m_lastReportSingly)
        m_observer->RowsInserted();
}

void ActionListController::beginRemove(int first, int count)
{
    m_lastReportSingly = reportSingly();
    if (m_lastReportSingly)
        m_observer->RowsAboutToBeRemoved(first, first + count - 1);
}

void ActionListController::endRemove()
{
    invalidateLines();
    if (m_lastReportSingly)
        m_observer->RowsRemoved();
}

void ActionListController::notifyChanged(int first, int last)
{
    if (m_observer && !m_resetOpen)
        m_observer->RowsChanged(first, last);
}

// ---- Row binding ----

int ActionListController::RowOfAction(const TMacroAction* action) const
{
    return action ? m_rows.rowOf(action) : -1;
}

TMacroAction* ActionListController::ActionOfRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int ActionListController::indexOfRow(int row) const
{
    const TMacroAction* action = ActionOfRow(row);
    if (!action || !m_doc || action->ParentFile() != m_doc)
        return -1;
    if (linesValid()) {
        const MacroActionList& list = m_doc->ActionList();
        const int index = m_rowIndexes[std::size_t(row)];
        if (index >= 0 && index < list.Count() && list[index] == action)
            return index;
    }
    return IndexOfAction(action);
}

void ActionListController::rebuildIndexHints() const
{
    if (!m_doc)
        return;
    const MacroActionList& list = m_doc->ActionList();
    for (int i = 0; i < list.Count(); ++i)
        list[i]->SetIndexHint(i);
}

int ActionListController::IndexOfAction(const TMacroAction* action) const
{
    if (!action || !m_doc || action->ParentFile() != m_doc)
        return -1;
    const MacroActionList& list = m_doc->ActionList();
    const int n = list.Count();
    // The index the action carries from the last time it was found, or near it: single inserts and
    // removals move the actions behind them by one, so a run of edits does not pass over the whole list
    // for each one. Kept in the action, the hint costs no look-up in a table as long as the list.
    const auto near = [&](int guess) {
        for (int d = 0; d <= kNearSearch; ++d) {
            if (guess + d >= 0 && guess + d < n && list[guess + d] == action)
                return guess + d;
            if (d > 0 && guess - d >= 0 && guess - d < n && list[guess - d] == action)
                return guess - d;
        }
        return -1;
    };
    if (const int hint = action->IndexHint(); hint >= 0) {
        if (hint < n && list[hint] == action)
            return hint;
        if (const int found = near(hint); found >= 0) {
            action->SetIndexHint(found);
            return found;
        }
    }
    // A listed action: the index from the row pass, while it is valid.
    if (linesValid()) {
        if (const int row = m_rows.rowOf(action); row >= 0) {
            const int index = m_rowIndexes[std::size_t(row)];
            if (index >= 0 && index < n && list[index] == action) {
                action->SetIndexHint(index);
                return index;
            }
        }
    }
    rebuildIndexHints();
    const int hint = action->IndexHint();
    return hint >= 0 && hint < n && list[hint] == action ? hint : -1;
}

void ActionListController::rebuildLines() const
{
    buildLineTables(m_rows.toVector());
}

void ActionListController::buildLineTables(const std::vector<TMacroAction*>& rows) const
{
    m_lines.assign(rows.size(), 0);
    m_rowWindows.assign(rows.size(), nullptr);
    m_rowIndexes.assign(rows.size(), -1);
    const TMacroAction* window = nullptr;
    int line = 1;
    std::size_t k = 0;
    if (m_doc) {
        const MacroActionList& list = m_doc->ActionList();
        const int n = list.Count();
        for (int i = 0; i < n; ++i) {
            // The walk reads the kind and the shown and enabled flags, on each action's first line: asked for
            // kPrefetchActions ahead, as the row pass does.
            if (i + kPrefetchActions < n)
                __builtin_prefetch(list[i + kPrefetchActions]);
            const TMacroAction* act = list[i];
            if (k < rows.size() && act == rows[k]) {
                m_rowWindows[k] = act->ActionType() == ak::WindowChange ? act : window;
                m_rowIndexes[k] = i;
                m_lines[k++] = line;
            }
            if (act->Visible())
                ++line;
            if (act->ActionType() == ak::WindowChange && act->Enabled())
                window = act;
        }
    }
    m_lineCount = line - 1;
    m_linesValid = true;
}

int ActionListController::LineNumberOfRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return -1;
    if (!linesValid())
        rebuildLines();
    return m_lines[std::size_t(row)];
}

const TMacroAction* ActionListController::WindowForRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    if (!linesValid())
        rebuildLines();
    return m_rowWindows[std::size_t(row)];
}

QString ActionListController::RowValueText(int row) const
{
    const TMacroAction* a = ActionOfRow(row);
    if (!a)
        return {};
    auto it = m_valueTexts.find(a);
    if (it == m_valueTexts.end())
        it = m_valueTexts.emplace(a, valueText(a, indexOfRow(row))).first;
    return it->second;
}

QString ActionListController::RowDescription(int row) const
{
    const TMacroAction* a = ActionOfRow(row);
    if (!a)
        return {};
    const auto it = m_descriptionTexts.find(a);
    return it != m_descriptionTexts.end() ? it->second : ActionDescription(*a);
}

void ActionListController::SetRowDescription(int row, const QString& Text)
{
    const TMacroAction* a = ActionOfRow(row);
    if (!a)
        return;
    if (Text == ActionDescription(*a))
        m_descriptionTexts.erase(a);
    else
        m_descriptionTexts[a] = Text;
    notifyChanged(row, row);
}

bool ActionListController::GroupHasMembers(const TMacroAction* leader) const
{
    if (!leader || !leader->GetIsGroupAction(false))
        return false;
    if (!leader->Expanded())
        return true;
    const int row = RowOfAction(leader);
    if (row < 0)
        return leader->IsGroupActionWithChildren();
    return RowHasGroupMembers(row);
}

bool ActionListController::RowHasGroupMembers(int row) const
{
    const TMacroAction* leader = ActionOfRow(row);
    if (!leader || !leader->GetIsGroupAction(false))
        return false;
    if (!leader->Expanded())
        return true;
    const TMacroAction* next = ActionOfRow(row + 1);
    return next && next->GroupAction() == leader->GroupAction();
}

bool ActionListController::IsKindShown(const TMacroAction* action)
{
    if (!action)
        return false;
    const int kind = action->ActionType();
    return Player::IsKindShown(action->ParentFile(), kind);
}

// ---- Row maintenance ----

std::vector<TMacroAction*> ActionListController::shownActions() const
{
    std::vector<TMacroAction*> shown;
    if (!m_doc)
        return shown;
    shown.reserve(std::size_t(m_doc->ActionList().Count()));
    for (const auto& act : m_doc->ActionList())
        if (act->ShowInList())
            shown.push_back(act.get());
    return shown;
}

void ActionListController::syncRows(std::vector<TMacroAction*> rows)
{
    invalidateLines();
    const std::vector<TMacroAction*> old = m_rows.toVector();
    if (old == rows)
        return;
    // The selection stays on its actions.
    std::vector<TMacroAction*> selected;
    selected.reserve(m_selected.size());
    for (int r : m_selected)
        selected.push_back(old[std::size_t(r)]);
    TMacroAction* current = m_gridRow >= 0 && m_gridRow < int(old.size()) ? old[std::size_t(m_gridRow)] : nullptr;

    // Only the window between the common head and the common tail changes.
    const std::size_t common = std::min(old.size(), rows.size());
    std::size_t head = 0;
    while (head < common && old[head] == rows[head])
        ++head;
    std::size_t tail = 0;
    while (tail < common - head && old[old.size() - 1 - tail] == rows[rows.size() - 1 - tail])
        ++tail;
    const int removed = int(old.size() - head - tail);
    const int inserted = int(rows.size() - head - tail);
    if (removed > 0) {
        beginRemove(int(head), removed);
        m_rows.erase(int(head), removed);
        endRemove();
    }
    if (inserted > 0) {
        beginInsert(int(head), inserted);
        m_rows.insert(int(head), rows.data() + head, inserted);
        endInsert();
    }

    m_selected.clear();
    m_selectedSet.clear();
    for (TMacroAction* a : selected) {
        const int r = m_rows.rowOf(a);
        if (r >= 0 && m_selectedSet.insert(r))
            m_selected.push_back(r);
    }
    if (m_gridRow >= 0) {
        const int r = m_rows.rowOf(current);
        m_gridRow = r >= 0 ? r : std::min(m_gridRow, m_rows.size() - 1);
    }
    UpdateSelectionRange();
    selectionChanged(false);
}

void ActionListController::beginReset()
{
    invalidateLines();
    if (m_resetOpen)
        return;
    if (m_updateDepth > 0)
        m_resetOpen = true; // the outermost EndListUpdate ends it
    if (m_observer)
        m_observer->RowsAboutToBeReset();
}

void ActionListController::endReset()
{
    if (m_updateDepth == 0 && m_observer)
        m_observer->RowsReset();
}

void ActionListController::LoadRows()
{
    beginReset();
    m_selected.clear();
    m_selectedSet.clear();
    m_gridRow = -1;
    UpdateTmpSel = -1;
    m_valueTexts.clear();
    m_descriptionTexts.clear();
    // The row pass fills the scratch list it kept from the last pass: a list as long as the document, made
    // afresh, is new memory to fault in on every reload.
    std::vector<TMacroAction*>& rows = m_loadedRows;
    rows.clear();
    m_lines.clear();
    m_rowWindows.clear();
    m_rowIndexes.clear();
    int line = 1;
    if (m_doc) {
        // One walk: the path rule the player's MarkPathPoints applies, the kind filter, the rows and their
        // line, window and index tables.
        const MacroActionList& list = m_doc->ActionList();
        const std::uint64_t shown = m_doc->ActiveActions();
        const int n = list.Count();
        rows.reserve(std::size_t(n));
        const TMacroAction* prev = nullptr;
        const TMacroAction* window = nullptr;
        for (int i = 0; i < n; ++i) {
            // Each action is a cache miss of its own: ask for the two lines the walk reads (the kind, the
            // shown state, the group and the label lie there) of the action kPrefetchActions ahead.
            if (i + kPrefetchActions < n) {
                const char* ahead = reinterpret_cast<const char*>(list[i + kPrefetchActions]);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
            TMacroAction* act = list[i];
            const int kind = act->ActionType();
            const bool kindShown = kind == -1 || (shown & kindBit(kind)) != 0;
            // Written only when it changes: a line left clean costs no write-back.
            const bool visible = kindShown && !ContinuesMousePath(prev, act);
            if (act->Visible() != visible)
                act->SetVisible(visible);
            if (act->ShowInList()) {
                rows.push_back(act);
                m_lines.push_back(line);
                m_rowWindows.push_back(kind == ak::WindowChange ? act : window);
                m_rowIndexes.push_back(i);
            }
            if (act->Visible())
                ++line;
            if (kind == ak::WindowChange && act->Enabled())
                window = act;
            prev = act;
        }
        LastAction = list.isEmpty() ? nullptr : list[n - 1];
    }
    m_rows.assign(rows);
    m_lineCount = line - 1;
    m_linesValid = true;
    endReset();
    UpdateSelectionRange();
    selectionChanged(false);
}

void ActionListController::ClearRows()
{
    if (m_rows.empty() && m_selected.empty() && m_gridRow < 0)
        return;
    beginReset();
    m_rows.clear();
    m_valueTexts.clear();
    m_descriptionTexts.clear();
    m_selected.clear();
    m_selectedSet.clear();
    m_gridRow = -1;
    endReset();
    UpdateSelectionRange();
    selectionChanged(false);
}

void ActionListController::DoActionLoaded(TMacroAction* action)
{
    if (!action)
        return;
    if (action->ParentFile() != m_doc) {
        action->SetVisible(IsKindShown(action));
        return;
    }
    if (IsKindShown(action)) {
        // The loader appends: the action is the document's last, its predecessor the one before.
        const MacroActionList& list = m_doc->ActionList();
        const int n = list.Count();
        const int index = n > 0 && list[n - 1] == action ? n - 1 : IndexOfAction(action);
        TMacroAction* prev = index > 0 ? list[index - 1] : nullptr;
        if (!ContinuesMousePath(prev, action)) {
            action->SetVisible(true);
            if (action->ShowInList())
                appendRow(action);
        } else {
            RefreshLastRow();
        }
    }
    LastAction = action;
}

void ActionListController::appendRow(TMacroAction* action)
{
    const int row = m_rows.size();
    beginInsert(row, 1);
    m_rows.insert(row, action);
    endInsert();
    m_valueTexts.erase(action);
    m_descriptionTexts.erase(action);
}

void ActionListController::WriteRowCells(TMacroAction* action, int row)
{
    if (!action)
        action = ActionOfRow(row);
    else if (row < 0)
        row = RowOfAction(action);
    if (!action || row < 0 || row >= m_rows.size())
        return;
    m_valueTexts.erase(action);
    m_descriptionTexts.erase(action);
    invalidateLines();
    notifyChanged(row, row);
}

void ActionListController::WriteAllRowCells()
{
    // The texts kept are those of rows drawn or given a description, a handful: walking them costs less
    // than looking up every row's action.
    const auto dropRowTexts = [this](auto& texts) {
        for (auto it = texts.begin(); it != texts.end();)
            it = m_rows.contains(it->first) ? texts.erase(it) : std::next(it);
    };
    dropRowTexts(m_valueTexts);
    dropRowTexts(m_descriptionTexts);
    invalidateLines();
    if (m_rows.size() > 0)
        notifyChanged(0, m_rows.size() - 1);
}

void ActionListController::RefreshRow(TMacroAction* action, int row)
{
    if (row < 0) {
        row = RowOfAction(action);
        if (row < 0)
            return;
    }
    if (!action)
        action = ActionOfRow(row);
    if (!action)
        return;
    const bool kindShown = IsKindShown(action);
    if (action->ShowInList() && kindShown)
        WriteRowCells(action, row);
    else
        RemoveActionRow(action, row, !kindShown);
}

void ActionListController::RefreshLastRow()
{
    const int row = m_rows.size() - 1;
    if (row >= 0)
        RefreshRow(ActionOfRow(row), row);
}

void ActionListController::RemoveActionRow(TMacroAction* action, int row, bool ClearVisible)
{
    if (row < 0)
        row = RowOfAction(action);
    if (row < 0 || row >= m_rows.size())
        return;
    if (!action)
        action = ActionOfRow(row);
    UpdateSelectionAfterDelete(row);
    if (UpdateTmpSel > row)
        --UpdateTmpSel;
    BeginListUpdate();
    beginRemove(row, 1);
    m_rows.erase(row);
    endRemove();
    m_valueTexts.erase(action);
    EndListUpdate();
    if (ClearVisible && action)
        action->SetVisible(false);
    invalidateLines();
}

int ActionListController::RowBeforeIndex(int index) const
{
    // Rows are in document order: the last row whose action stands before the index.
    int lo = 0;
    int hi = m_rows.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (IndexOfAction(m_rows.at(mid)) < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

int ActionListController::InsertActionRow(TMacroAction* action, int AfterIndex)
{
    if (!action)
        return -1;
    const int existing = RowOfAction(action);
    if (existing >= 0)
        return existing;
    const int row = AfterIndex < 0 ? 0 : RowBeforeIndex(AfterIndex + 1) + 1;
    beginInsert(row, 1);
    m_rows.insert(row, action);
    endInsert();
    action->SetVisible(true);
    invalidateLines();
    m_valueTexts.erase(action);
    ShiftSelectionForInsert(row);
    return row;
}

void ActionListController::BeginListUpdate()
{
    if (UpdateTmpSel < 0)
        UpdateTmpSel = m_gridRow;
    m_gridRow = -1;
    ++m_updateDepth;
}

void ActionListController::EndListUpdate()
{
    if (m_updateDepth <= 0)
        return;
    if (--m_updateDepth > 0)
        return;
    if (m_resetOpen && m_observer)
        m_observer->RowsReset();
    m_resetOpen = false;
    m_updateChanges = 0;
    m_gridRow = std::min(UpdateTmpSel, m_rows.size() - 1);
    UpdateTmpSel = -1;
    if (m_gridRow >= 0)
        emit ScrollToRow(m_gridRow);
    emit SelectionChanged();
    // The window's refresh covers the command states.
    const bool modified = std::exchange(m_pendingModified, false);
    const bool states = std::exchange(m_pendingStates, false);
    if (modified)
        afterChange(true);
    else if (states)
        CommandStatesChanged();
}

void ActionListController::CommandStatesChanged()
{
    if (m_statesHeld > 0)
        return;
    if (m_updateDepth > 0)
        m_pendingStates = true;
    else if (m_hooks.UpdateActions)
        m_hooks.UpdateActions();
}

void ActionListController::notifySelection()
{
    if (m_updateDepth == 0)
        emit SelectionChanged();
}

void ActionListController::scrollToRow(int row)
{
    if (m_updateDepth == 0)
        emit ScrollToRow(row);
}

// ---- View filter and navigation ----

void ActionListController::ApplyViewFilter()
{
    if (!m_doc)
        return;
    BeginListUpdate();
    const TMacroAction* prev = nullptr;
    for (const auto& act : m_doc->ActionList()) {
        const bool shown = IsKindShown(act.get());
        const bool followsMove =
            act->ActionType() == ak::MouseMove && prev && prev->ActionType() == ak::MouseMove;
        if (shown != act->Visible() && !followsMove)
            act->SetVisible(shown);
        prev = act.get();
    }
    // Members of collapsed groups stay without rows whatever their kind.
    syncRows(shownActions());
    EndListUpdate();
}

void ActionListController::DoViewFilterChanged()
{
    if (hook(m_hooks.CanRecord) && m_hooks.MarkModifiedDirect)
        m_hooks.MarkModifiedDirect();
    emit PlaybackControlsChanged();
    ApplyViewFilter();
    if (m_hooks.UpdateUI)
        m_hooks.UpdateUI();
}

int ActionListController::FindActionAtLineNumber(int line) const
{
    if (!m_doc || line < 1)
        return -1;
    if (!linesValid())
        rebuildLines();
    if (line > m_lineCount)
        return -1;
    // The last row at or before the line; an unlisted line lies in the collapsed group behind it.
    const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), line);
    const int row = int(it - m_lines.begin()) - 1;
    int index = -1;
    int at = 0;
    if (row >= 0) {
        index = IndexOfAction(m_rows.at(row));
        at = m_lines[std::size_t(row)];
        if (at == line)
            return index;
    }
    const MacroActionList& list = m_doc->ActionList();
    for (int i = index + 1; i < list.Count(); ++i)
        if (list[i]->Visible() && ++at == line)
            return i;
    return -1;
}

bool ActionListController::GoToLine(int Line)
{
    if (Line < 0)
        return false;
    const int index = FindActionAtLineNumber(Line);
    if (index < 0)
        return false;
    TMacroAction* action = m_doc->ActionList()[index];
    TMacroAction* leader = action->GroupAction();
    // The undo step only for a group that really opens.
    if (leader && !leader->Expanded()) {
        leader->SetExpanded(true);
        ApplyGroupExpansion(leader, true);
    }
    const int row = RowOfAction(action);
    if (row < 0)
        return false;
    SelectRow(row, true);
    return true;
}

void ActionListController::DoJumpToAction(TMacroAction* action)
{
    const int row = RowOfAction(action);
    if (row >= 0)
        SelectAndShowRow(row);
}

// ---- Freed actions ----

void ActionListController::actionDestroyed(const TMacroAction* action)
{
    if (m_groupWalk.from == action)
        m_groupWalk.from = nullptr;
    if (action == LastAction)
        LastAction = nullptr;
    m_valueTexts.erase(action);
    if (!m_rows.contains(action))
        return;
    // A document being cleared empties its list before it frees the actions: all rows go at once.
    if (m_doc && m_doc->ActionList().isEmpty()) {
        ClearRows();
        return;
    }
    const int row = m_rows.rowOf(action);
    UpdateSelectionAfterDelete(row);
    if (UpdateTmpSel > row)
        --UpdateTmpSel;
    beginRemove(row, 1);
    m_rows.erase(row);
    endRemove();
    m_gridRow = std::min(m_gridRow, m_rows.size() - 1);
    notifySelection();
}

} // namespace qv
