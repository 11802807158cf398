// SPDX-License-Identifier: GPL-3.0-or-later
// The Variable Explorer's rows as the store changes: the store's hooks, loading the rows, and placing,
// finding and removing a variable's row (by the sort mode and direction) while the current cell stays with
// its variable.
#include "app/variables/VarsViewDlg.h"

#include "model/VariableStore.h"

#include <algorithm>

namespace qv {

int CompareTextAscii(const QString& A, const QString& B)
{
    // Folding to upper case decides where the characters between Z and a sort: an underscore (95)
    // comes after every letter, so "ab" sorts before "A_". Letters outside ASCII are left alone,
    // so é and É differ.
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = fold(A[i].unicode());
        const char16_t b = fold(B[i].unicode());
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// ---- Store hooks ----

void TVarsViewDlg::attachKeyNotify(bool Attach)
{
    if (Attach)
        m_store.OnValueRemoved = [this](const QString& Name, bool) { VarKeyNotify(Name); };
    else
        m_store.OnValueRemoved = nullptr;
}

void TVarsViewDlg::VariableChanged(const QString& Name, TCollectionNotification N)
{
    // The notification brings no value; the empty string makes PlaceVarRow read it from the store.
    if (N == TCollectionNotification::cnAdded)
        UpdateVarRow(Name, QString());
    else if (N == TCollectionNotification::cnRemoved)
        RemoveVarRow(Name);
}

void TVarsViewDlg::VarKeyNotify(const QString& Key)
{
    if (!SkipVarChanges)
        RemoveVarRow(Key);
}

void TVarsViewDlg::BeginVarUpdate()
{
    // Calls nest, and only the outermost pair switches anything. VariableChanged is not detached,
    // so its notifications still reach the rows.
    if (m_updateDepth++ == 0) {
        VarList->setUpdatesEnabled(false);
        attachKeyNotify(false);
    }
}

void TVarsViewDlg::EndVarUpdate()
{
    // An end without a begin is ignored, which keeps the depth from going negative.
    if (m_updateDepth == 0 || --m_updateDepth != 0)
        return;
    attachKeyNotify(true);
    VarList->setUpdatesEnabled(true);
}

// ---- Rows ----

int TVarsViewDlg::currentRow() const
{
    const QModelIndex i = VarList->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TVarsViewDlg::currentCol() const
{
    const QModelIndex i = VarList->currentIndex();
    return i.isValid() ? i.column() : -1;
}

QString TVarsViewDlg::currentName() const
{
    const int row = currentRow();
    return row < 0 ? QString() : VarModel->Cell(0, row);
}

void TVarsViewDlg::selectCell(int Col, int Row)
{
    const QModelIndex target = VarModel->index(Row, Col);
    // Setting the index that is already current emits no change, so the handler has to be called
    // directly in that case.
    if (VarList->currentIndex() == target)
        VarListSelectCell(Col, Row);
    else
        VarList->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

void TVarsViewDlg::moveCurrentRow(int Row)
{
    const int col = std::max(currentCol(), 0);
    VarList->selectionModel()->setCurrentIndex(VarModel->index(Row, col), QItemSelectionModel::ClearAndSelect);
}

void TVarsViewDlg::LoadVariables()
{
    BeginVarUpdate();
    // Emptying the model takes the current cell away, which must not count as a click.
    // UpdateVarRow selects the variable named by LastSelVar again once its row is back.
    m_placing = true;
    VarModel->SetRowCount(0);
    m_placing = false;
    for (const auto& [name, value] : m_store.VarValues())
        UpdateVarRow(name, value);
    // Binary entries pass no text, so PlaceVarRow asks the store what to show for them.
    for (const auto& entry : m_store.VarBinValues())
        UpdateVarRow(entry.first, QString());
    EndVarUpdate();
}

void TVarsViewDlg::Clear()
{
    m_placing = true;
    VarModel->SetRowCount(0);
    m_placing = false;
    LastHintRow = -1;
    ShowPreview(-1);
}

void TVarsViewDlg::UpdateVarRow(const QString& Name, const QString& Value)
{
    if (Name.isEmpty())
        return;
    bool existing = false;
    const int row = PlaceVarRow(Name, Value, existing);
    // Read only after placing, since PlaceVarRow may have moved the current cell along with its
    // variable.
    const int current = currentRow();
    const bool lastSelected = CompareTextAscii(LastSelVar, Name) == 0;
    // The selected variable keeps its selection when it moves (a value-sorted update, a reload).
    if (current < 0 ? lastSelected || fPreviewLast : row != current && (fPreviewLast || lastSelected))
        selectCell(0, row);
    if (existing)
        ShowPreview(-1);
}

int TVarsViewDlg::PlaceVarRow(const QString& Name, QString Value, bool& Existing)
{
    if (Value.isEmpty())
        Value = m_store.GetVariable(Name);
    const int row = FindVarRow(Name, Value, Existing);
    if (!Existing) {
        const int current = currentRow();
        m_placing = true;
        // The order matters: the model grows at the end first, then the rows from the new position
        // move into the spare one. ShiftRowsDown alone would overwrite the last row.
        VarModel->SetRowCount(VarModel->rowCount() + 1);
        VarModel->ShiftRowsDown(row);
        // The current cell stays with its variable as the rows below the new one move down.
        if (current >= row)
            moveCurrentRow(current + 1);
        m_placing = false;
    }
    VarModel->SetCell(0, row, Name);
    VarModel->SetCell(1, row, Value);
    if (row == currentRow())
        ShowPreview(row);
    return row;
}

int TVarsViewDlg::FindVarRow(const QString& Name, const QString& Value, bool& Existing)
{
    Existing = false;
    const int count = VarModel->rowCount();
    switch (fSortMode) {
    case -1:
        for (int row = 0; row < count; ++row)
            if (CompareTextAscii(VarModel->Cell(0, row), Name) == 0) {
                Existing = true;
                return row;
            }
        return count;
    case 1: {
        // A new value can belong elsewhere, so the old row is taken out and the variable is placed
        // afresh. The row count must be read again after that. A hit in the search only means
        // another variable with an equal value, so it goes into a local and Existing stays false;
        // the new row lands in front of the one hit.
        RemoveVarRow(Name);
        bool found = false;
        return SearchVarRow(0, VarModel->rowCount(), Value, found);
    }
    case 0:
        return SearchVarRow(0, count, Name, Existing);
    default:
        return count;
    }
}

int TVarsViewDlg::SearchVarRow(int Lo, int Hi, const QString& Key, bool& Existing) const
{
    // Binary search over the cells, which must already be ordered by column fSortMode in the
    // direction of fSortDir. Without a match the result is the insertion position. With A, C, E
    // and key D, the range 0 to 3 tests C, then 2 to 3 tests E, then 2 to 1 is empty and gives 2.
    // Hi starts at the row count, one past the last row, so key F ends at 3 and is appended.
    const int count = VarModel->rowCount();
    int result = Lo >= 0 && Lo <= count ? Lo : 0;
    if (Lo <= Hi && Lo >= 0) {
        const int mid = (Lo + Hi) / 2;
        if (mid < count) {
            int c = CompareTextAscii(VarModel->Cell(fSortMode, mid), Key);
            // Descending order only reverses the comparison, so both directions share the same
            // halving.
            if (!fSortDir)
                c = -c;
            if (c == 0) {
                Existing = true;
                result = mid;
            } else if (c > 0) {
                result = SearchVarRow(Lo, mid - 1, Key, Existing);
            } else {
                result = SearchVarRow(mid + 1, Hi, Key, Existing);
            }
        }
    }
    return result;
}

void TVarsViewDlg::RemoveVarRow(const QString& Name)
{
    if (Name.isEmpty())
        return;
    const int count = VarModel->rowCount();
    for (int row = 0; row < count; ++row) {
        if (VarModel->Cell(0, row) != Name)
            continue;
        // Taken before the removal, because the view may pick another current cell itself when its
        // last row disappears. With the current cell in row 3 and row 1 removed, its variable is
        // now in row 2.
        const int current = currentRow();
        const bool wasCurrent = row == current;
        m_placing = true;
        VarModel->RemoveRow(row);
        if (current > row)
            moveCurrentRow(current - 1);
        m_placing = false;
        if (wasCurrent)
            ShowPreview(-1);
        return;
    }
}

} // namespace qv
