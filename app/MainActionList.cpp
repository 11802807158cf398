// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainActionList.h"

#include "engine/play/Player.h"
#include "engine/record/DocumentRecorderHost.h"
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <map>

namespace qv {

namespace {

// Shows a document's actions as a two-column table and keeps the selected rows and the current row
// for callers. The model holds raw pointers to actions the document owns. Edits go to the document
// first; rebuild then reads the whole list again and puts the selection back on the same actions.
// SetSelection pushes rows into the view, and takeViewSelection pulls the user's choice back.
// Destroyed actions leave through forget, before the model reads their row again.
constexpr int kMove = 0;

// The pointers in rows are not owned and data reads through them, so a row has to leave as soon as
// its action dies. rowTexts is keyed by row number, not by action, and therefore holds only while
// the rows stay in place.
class PlainRowModel final : public QAbstractTableModel
{
public:
    std::vector<TMacroAction*> rows;
    std::map<int, QString> rowTexts; // column 2 texts the player set

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() >= int(rows.size()))
            return {};
        const TMacroAction& action = *rows[std::size_t(index.row())];
        if (index.column() == 0) {
            const auto text = rowTexts.find(index.row());
            return text != rowTexts.end() ? text->second : ActionDescription(action);
        }
        return Param1String(action);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return section + 1;
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    void removeRow(int row)
    {
        beginRemoveRows({}, row, row);
        rows.erase(rows.begin() + row);
        // Row numbers shift here, so a kept text would land on a neighbour: once row 2 went, the
        // text of row 5 would show on the action that was row 6.
        rowTexts.clear();
        endRemoveRows();
    }
    void reset(std::vector<TMacroAction*> newRows)
    {
        beginResetModel();
        rows = std::move(newRows);
        rowTexts.clear();
        endResetModel();
    }
};

class PlainActionList final : public IMainActionList
{
public:
    explicit PlainActionList(TMacroFile& document) : m_doc(document), m_docHost(document)
    {
        m_view = std::make_unique<QTableView>();
        m_view->setModel(&m_model);
        m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_view->horizontalHeader()->setVisible(false);
        m_view->horizontalHeader()->setStretchLastSection(true);
        m_view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        m_view->setObjectName(QStringLiteral("ActList"));
        QObject::connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, m_view.get(),
                         [this] { takeViewSelection(); });
        m_destroyedHandler = AddActionDestroyedHandler([this](const TMacroAction* action) { forget(action); });
    }
    ~PlainActionList() override
    {
        // The handler and the selection lambda both capture this, so both are cut before the
        // members go; the view may live on in its window.
        RemoveActionDestroyedHandler(m_destroyedHandler);
        QObject::disconnect(m_view->selectionModel(), nullptr, m_view.get(), nullptr);
        // The model is a member and dies with this object, so a view that outlives it has to let
        // go of it first.
        m_view->setModel(nullptr);
        if (m_view->parent() != nullptr)
            (void)m_view.release(); // the window owns its child
    }

    QWidget* View() override { return m_view.get(); }
    int RowCount() const override { return int(m_model.rows.size()); }
    int RowOfAction(const TMacroAction* action) const override
    {
        const auto& rows = m_model.rows;
        const auto it = std::find(rows.begin(), rows.end(), action);
        return action != nullptr && it != rows.end() ? int(it - rows.begin()) : -1;
    }
    TMacroAction* ActionOfRow(int row) const override
    {
        return row >= 0 && row < RowCount() ? m_model.rows[std::size_t(row)] : nullptr;
    }
    const std::vector<int>& SelectedRows() const override { return m_selected; }
    int GridRow() const override { return m_gridRow; }
    void SetSelection(const std::vector<int>& rows, int gridRow) override
    {
        // Rows outside the list and repeats are dropped, and the given order stays: with 3 rows,
        // {2, 5, 2, 0} becomes {2, 0}. A current row out of range becomes -1.
        m_selected.clear();
        for (const int row : rows)
            if (row >= 0 && row < RowCount() && std::find(m_selected.begin(), m_selected.end(), row) == m_selected.end())
                m_selected.push_back(row);
        m_gridRow = gridRow >= 0 && gridRow < RowCount() ? gridRow : -1;
        showSelection();
    }
    void SelectAndShowRow(int row) override
    {
        SetSelection(row >= 0 ? std::vector<int>{row} : std::vector<int>{}, row);
        if (m_gridRow >= 0)
            m_view->scrollTo(m_model.index(m_gridRow, 0));
    }
    void SetRowText(int row, const QString& text) override
    {
        if (row < 0 || row >= RowCount())
            return;
        m_model.rowTexts[row] = text;
        emit m_model.dataChanged(m_model.index(row, 0), m_model.index(row, 0));
    }
    void RefreshRow(TMacroAction* action) override
    {
        const int row = RowOfAction(action);
        if (row < 0)
            return;
        m_model.rowTexts.erase(row);
        emit m_model.dataChanged(m_model.index(row, 0), m_model.index(row, 1));
    }
    void RemoveActionRow(TMacroAction* action) override
    {
        if (action == nullptr)
            return;
        // The action stays in the document; rebuild asks ShowInList again and so decides whether
        // the row goes.
        action->SetVisible(false);
        rebuild();
    }
    TMacroAction* AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction) override
    {
        TMacroAction* added = m_docHost.AppendAction(std::move(action), lastAction);
        rebuild();
        return added;
    }
    TMacroAction* InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action) override
    {
        TMacroAction* added = m_docHost.InsertActionAfter(after, std::move(action));
        rebuild();
        return added;
    }
    TMacroAction* PathEndAction(TMacroAction* action) const override
    {
        const MacroActionList& list = m_doc.ActionList();
        int index = list.IndexOf(action);
        if (index < 0 || action->ActionType() != kMove)
            return action;
        // Hidden moves right after the action belong to its path, and a visible move or another
        // kind ends it: for a move at 3 with hidden moves at 4 and 5 and a visible one at 6, the
        // result is the action at 5.
        while (index + 1 < list.Count() && list[index + 1]->ActionType() == kMove && !list[index + 1]->Visible())
            ++index;
        return list[index];
    }
    TMacroAction* GroupLastMember(TMacroAction* action) const override
    {
        if (action == nullptr || !action->GetIsGroupAction(false) || action->Expanded())
            return action;
        const MacroActionList& list = m_doc.ActionList();
        int index = list.IndexOf(action);
        // Members count as long as they follow without a gap: a collapsed group at 4 with members
        // at 5 to 7 gives the action at 7.
        while (index + 1 < list.Count() && list[index + 1]->GroupAction() == action)
            ++index;
        return index >= 0 ? list[index] : action;
    }
    void LoadRows() override
    {
        MarkPathPoints(m_doc);
        rebuild();
    }
    void ClearRows() override
    {
        m_selected.clear();
        m_gridRow = -1;
        m_model.reset({});
    }
    void SetAcceptsInput(bool accepts) override { m_view->setAttribute(Qt::WA_TransparentForMouseEvents, !accepts); }

private:
    /// Rows = the document's actions that show in the list; the selection stays on its actions.
    void rebuild()
    {
        // Row numbers lose their meaning at the reset, so the selection is held as actions
        // meanwhile. With rows A, B, C and C selected as row 2, losing A leaves C selected as row
        // 1; an action that lost its own row drops out.
        std::vector<TMacroAction*> selectedActions;
        for (const int row : m_selected)
            selectedActions.push_back(ActionOfRow(row));
        TMacroAction* current = ActionOfRow(m_gridRow);
        std::vector<TMacroAction*> rows;
        for (const auto& action : m_doc.ActionList())
            if (action->ShowInList() && Player::IsKindShown(&m_doc, action->ActionType()))
                rows.push_back(action.get());
        m_model.reset(std::move(rows));
        std::vector<int> selected;
        for (TMacroAction* action : selectedActions)
            if (const int row = RowOfAction(action); row >= 0)
                selected.push_back(row);
        SetSelection(selected, RowOfAction(current));
    }
    // The pointer is only compared, never followed, because its action is going away. Actions
    // without a row here are ignored.
    void forget(const TMacroAction* action)
    {
        auto& rows = m_model.rows;
        const auto it = std::find(rows.begin(), rows.end(), action);
        if (it == rows.end())
            return;
        const int row = int(it - rows.begin());
        m_model.removeRow(row);
        // Rows behind the removed one move up by one: with row 2 gone, {1, 2, 4} becomes {1, 3}.
        std::vector<int> selected;
        for (const int r : m_selected)
            if (r != row)
                selected.push_back(r > row ? r - 1 : r);
        m_selected = selected;
        m_gridRow = m_gridRow == row ? -1 : m_gridRow > row ? m_gridRow - 1 : m_gridRow;
    }
    void showSelection()
    {
        // The select call emits selectionChanged at once; without the flag takeViewSelection would
        // overwrite m_gridRow with the view's old current row before setCurrentIndex has used it.
        m_syncing = true;
        QItemSelection selection;
        for (const int row : m_selected)
            selection.select(m_model.index(row, 0), m_model.index(row, 1));
        m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the current index without touching the rows just selected.
        if (m_gridRow >= 0)
            m_view->selectionModel()->setCurrentIndex(m_model.index(m_gridRow, 0), QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
    void takeViewSelection()
    {
        if (m_syncing)
            return;
        m_selected.clear();
        for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
            m_selected.push_back(index.row());
        // selectedRows promises no order, so the user's choice is kept ascending, while
        // SetSelection keeps its caller's order.
        std::sort(m_selected.begin(), m_selected.end());
        const QModelIndex current = m_view->selectionModel()->currentIndex();
        m_gridRow = current.isValid() ? current.row() : -1;
    }

    TMacroFile& m_doc;
    DocumentRecorderHost m_docHost;
    PlainRowModel m_model;
    std::unique_ptr<QTableView> m_view;
    std::vector<int> m_selected;
    int m_gridRow = -1;
    bool m_syncing = false;
    int m_destroyedHandler = -1;
};

} // namespace

std::unique_ptr<IMainActionList> CreatePlainActionList(TMacroFile& document)
{
    return std::make_unique<PlainActionList>(document);
}

} // namespace qv
