// SPDX-License-Identifier: GPL-3.0-or-later
// The table model over the action list controller's rows: seven columns, texts computed from the bound
// actions when asked for (the value text cached per action until the row is rewritten). It owns no rows: the
// controller reports each row change through IActionRowObserver, and a whole list update as one reset.
// Main thread only.
#pragma once

#include "app/list/ActionListController.h"

#include <QAbstractTableModel>
#include <QSet>

namespace qv {

class ActionListModel : public QAbstractTableModel, public IActionRowObserver
{
    Q_OBJECT

public:
    /// Role of the bound action (TMacroAction* as void*).
    static constexpr int ActionRole = Qt::UserRole + 1;

    /// Attaches itself as the controller's row observer; the controller must outlive the model.
    explicit ActionListModel(ActionListController& controller, QObject* parent = nullptr);
    ~ActionListModel() override;

    [[nodiscard]] ActionListController& Controller() const noexcept { return m_list; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    /// Display texts: LNCol the line number, IconCol "-1", ActCol the description, ValCol the value text,
    /// LabelCol the label, ComCol the comment, DataCol empty. EditRole of columns 4 and 5: the stored text.
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Header of column c: UI text 389 + c (none for DataCol).
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    /// Columns 4 and 5 are editable.
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// An edit of column 4 or 5 goes to ActListEditingDone.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// Header texts again (after a language change).
    void Retranslate();
    /// A column's header text is left empty while a search box lies over it (false restores it).
    void SetHeaderTextHidden(int section, bool hidden);

    // IActionRowObserver
    void RowsAboutToBeInserted(int first, int last) override;
    void RowsInserted() override;
    void RowsAboutToBeRemoved(int first, int last) override;
    void RowsRemoved() override;
    void RowsChanged(int first, int last) override;
    void RowsAboutToBeReset() override;
    void RowsReset() override;

private:
    ActionListController& m_list;
    QSet<int> m_blankHeaders;
};

} // namespace qv
