// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/ActionListModel.h"

#include "model/ActionListTexts.h"
#include "model/MacroActions.h"
#include "model/Translate.h"

namespace qv {

using C = ActionListController;

// The model holds no rows of its own: it reads through to the controller and registers as its row
// observer. The controller must outlive it, as the destructor still calls it to unregister.
ActionListModel::ActionListModel(ActionListController& controller, QObject* parent)
    : QAbstractTableModel(parent), m_list(controller)
{
    m_list.SetRowObserver(this);
}

ActionListModel::~ActionListModel()
{
    m_list.SetRowObserver(nullptr);
}

int ActionListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_list.RowCount();
}

int ActionListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : C::kColumnCount;
}

QVariant ActionListModel::data(const QModelIndex& index, int role) const
{
    // Rows may vanish between a freed action and the reset that follows it: ask the controller, not the index.
    TMacroAction* a = m_list.ActionOfRow(index.row());
    if (!a)
        return {};
    // Answered for every column, before the display roles are filtered.
    if (role == ActionRole)
        return QVariant::fromValue(static_cast<void*>(a));
    // Edit and display share one text, so an in-place editor starts with what the cell shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case C::LNCol:
        return QString::number(m_list.LineNumberOfRow(index.row()));
    case C::IconCol:
        return QStringLiteral("-1");
    case C::ActCol:
        return m_list.RowDescription(index.row());
    case C::ValCol:
        return m_list.RowValueText(index.row());
    case C::LabelCol:
        return a->LabelName();
    case C::ComCol:
        return a->Comment();
    default:
        return {};
    }
}

QVariant ActionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= C::DataCol)
        return {};
    if (m_blankHeaders.contains(section))
        return QString();
    // Captions are numbered consecutively from the base, so section 2 reads text kHeaderTextBase +
    // 2.
    return UiText(C::kHeaderTextBase + section);
}

Qt::ItemFlags ActionListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == C::LabelCol || index.column() == C::ComCol)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ActionListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || (index.column() != C::LabelCol && index.column() != C::ComCol))
        return false;
    // The controller applies the text, and true is returned whatever it makes of it. No
    // dataChanged is emitted here; views learn of changed rows through RowsChanged.
    m_list.ActListEditingDone(index.column(), index.row(), value.toString());
    return true;
}

void ActionListModel::SetHeaderTextHidden(int section, bool hidden)
{
    // Repeating the present state emits no signal.
    if (hidden == m_blankHeaders.contains(section))
        return;
    if (hidden)
        m_blankHeaders.insert(section);
    else
        m_blankHeaders.remove(section);
    emit headerDataChanged(Qt::Horizontal, section, section);
}

void ActionListModel::Retranslate()
{
    // Captions are looked up on each query, so announcing the change is enough. Hidden ones stay
    // blank.
    emit headerDataChanged(Qt::Horizontal, 0, C::DataCol - 1);
}

// Must come before the controller's row count changes, with RowsInserted after it, because
// rowCount reads the live count. Both bounds are inclusive: 3 to 5 announces three new rows.
void ActionListModel::RowsAboutToBeInserted(int first, int last)
{
    beginInsertRows({}, first, last);
}

void ActionListModel::RowsInserted()
{
    endInsertRows();
}

// The bounds are row numbers from before the removal, so the rows must still be there at this
// call.
void ActionListModel::RowsAboutToBeRemoved(int first, int last)
{
    beginRemoveRows({}, first, last);
}

void ActionListModel::RowsRemoved()
{
    endRemoveRows();
}

void ActionListModel::RowsChanged(int first, int last)
{
    // Covers all columns of the inclusive row range.
    emit dataChanged(index(first, 0), index(last, C::kColumnCount - 1));
}

// Between this call and RowsReset the rows may be replaced freely; views then drop their indexes
// and query again.
void ActionListModel::RowsAboutToBeReset()
{
    beginResetModel();
}

void ActionListModel::RowsReset()
{
    endResetModel();
}

} // namespace qv
