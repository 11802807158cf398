// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's ordered row selection: the current row, selecting, extending and toggling rows, and
// keeping the selected rows on their actions as rows are inserted and removed.
#include "app/list/ActionListController.h"

#include <algorithm>

namespace qv {

// ---- Selection ----

void ActionListController::selectionChanged(bool updateActions)
{
    notifySelection();
    if (updateActions)
        CommandStatesChanged();
}

void ActionListController::SetGridRow(int row)
{
    row = row >= 0 && row < m_rows.size() ? row : -1;
    // The grid takes a current row only among the selected ones.
    if (row >= 0 && !IsRowSelected(row))
        return;
    if (row == m_gridRow)
        return;
    m_gridRow = row;
    notifySelection();
}

void ActionListController::UpdateSelectionRange()
{
    m_selFirst = m_selected.empty() ? -1 : m_selected.front();
    m_selLast = m_selected.empty() ? -1 : m_selected.back();
}

void ActionListController::SetSelFirstLast(int first, int last)
{
    m_selFirst = first;
    m_selLast = last;
    notifySelection();
}

void ActionListController::SelectRow(int Row, bool Select)
{
    if (IsSelectionLocked())
        return;
    m_selected.clear();
    m_selectedSet.clear();
    if (Select) {
        if (Row < 0 || Row >= m_rows.size())
            Row = m_gridRow >= 0 ? m_gridRow : m_rows.size() - 1;
        if (Row >= 0) {
            m_selected.push_back(Row);
            m_selectedSet.insert(Row);
            m_gridRow = Row;
            scrollToRow(Row);
        }
    } else {
        m_gridRow = -1;
    }
    UpdateSelectionRange();
    selectionChanged(true);
}

void ActionListController::AddRowToSelection(int Row)
{
    AddRowsToSelection(std::span<const int>(&Row, 1));
}

void ActionListController::AddRowsToSelection(std::span<const int> Rows)
{
    if (IsSelectionLocked())
        return;
    // One notification for all rows: the view mirrors the whole selection on each, so a row at a time would
    // cost the selection's size for every row.
    int last = -1;
    for (const int Row : Rows) {
        if (Row < 0 || Row >= m_rows.size())
            continue;
        if (m_selectedSet.insert(Row))
            m_selected.push_back(Row);
        last = Row;
    }
    if (last < 0)
        return;
    m_gridRow = last;
    scrollToRow(last);
    UpdateSelectionRange();
    notifySelection();
}

void ActionListController::ReplaceSelection(std::span<const int> Rows)
{
    if (IsSelectionLocked())
        return;
    m_selected.clear();
    m_selectedSet.clear();
    m_gridRow = -1;
    UpdateSelectionRange();
    // AddRowsToSelection reports only when a row was valid: the emptied selection is reported here then.
    const bool anyValid =
        std::any_of(Rows.begin(), Rows.end(), [this](int r) { return r >= 0 && r < m_rows.size(); });
    if (anyValid)
        AddRowsToSelection(Rows);
    else
        notifySelection();
}

void ActionListController::SelectRange(int First, int Last)
{
    if (IsSelectionLocked())
        return;
    m_selected.clear();
    m_selectedSet.clear();
    First = std::max(First, 0);
    Last = std::min(Last, m_rows.size() - 1);
    for (int r = First; r <= Last; ++r) {
        m_selected.push_back(r);
        m_selectedSet.insert(r);
    }
    if (Last >= First) {
        m_gridRow = Last;
        scrollToRow(Last);
    }
    UpdateSelectionRange();
    notifySelection();
}

void ActionListController::ToggleRowSelection(int Row)
{
    if (IsSelectionLocked() || Row < 0 || Row >= m_rows.size())
        return;
    if (m_selectedSet.erase(Row)) {
        m_selected.erase(std::find(m_selected.begin(), m_selected.end(), Row));
        m_gridRow = m_selected.empty() ? -1 : m_selected.back();
    } else {
        m_selected.push_back(Row);
        m_selectedSet.insert(Row);
        m_gridRow = Row;
        scrollToRow(Row);
    }
    UpdateSelectionRange();
    notifySelection();
}

void ActionListController::SelectAndShowRow(int Row)
{
    SelectRow(Row, true);
    if (m_gridRow >= 0)
        scrollToRow(m_gridRow);
}

TSelectionAfterDelete SelectionAfterDelete(const std::vector<int>& Selected, int GridRow, int Row)
{
    TSelectionAfterDelete result;
    result.Selected.reserve(Selected.size());
    for (const int row : Selected)
        if (row != Row)
            result.Selected.push_back(row > Row ? row - 1 : row);
    // A current row behind the removed one stays on its action; the removed current row hands over to the
    // first selected row, or to none when nothing stays selected.
    if (GridRow > Row)
        result.GridRow = GridRow - 1;
    else if (GridRow == Row)
        result.GridRow =
            result.Selected.empty() ? -1 : *std::min_element(result.Selected.begin(), result.Selected.end());
    else
        result.GridRow = GridRow;
    return result;
}

void ActionListController::UpdateSelectionAfterDelete(int Row)
{
    const bool shifted = std::any_of(m_selected.begin(), m_selected.end(), [Row](int r) { return r >= Row; });
    TSelectionAfterDelete after = SelectionAfterDelete(m_selected, m_gridRow, Row);
    m_gridRow = after.GridRow;
    if (!shifted)
        return; // no selected row at or behind Row: the selection is as it was
    m_selected = std::move(after.Selected);
    m_selectedSet.clear();
    m_selectedSet.insert(m_selected.begin(), m_selected.end());
    UpdateSelectionRange();
}

void ActionListController::ShiftSelectionForInsert(int Row)
{
    // A paste selects every row it inserts, each behind the ones before: the set is rebuilt only when a
    // selected row moves, so that inserting N rows does not cost N times the selection.
    bool moved = std::any_of(m_selected.begin(), m_selected.end(), [Row](int r) { return r >= Row; });
    if (moved) {
        m_selectedSet.clear();
        for (int& r : m_selected) {
            if (r >= Row)
                ++r;
            m_selectedSet.insert(r);
        }
    }
    if (m_gridRow >= Row) {
        ++m_gridRow;
        moved = true;
        if (m_gridRow < m_rows.size())
            scrollToRow(m_gridRow);
    }
    UpdateSelectionRange();
    if (moved)
        notifySelection();
}

int ActionListController::FirstSelectedRow() const
{
    return m_selected.empty() ? 2147483647 : *std::min_element(m_selected.begin(), m_selected.end());
}

int ActionListController::LastSelectedRow() const
{
    return m_selected.empty() ? -1 : *std::max_element(m_selected.begin(), m_selected.end());
}

} // namespace qv
