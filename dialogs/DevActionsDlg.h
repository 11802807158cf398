// SPDX-License-Identifier: GPL-3.0-or-later
// The sub-action list ("Programming") of one action: set-variable sub-actions that store a result of the
// action, parameter modifiers that act on the action itself, and data-list items, one row each with the
// sub-action's long description and edit, remove and add buttons. The dialog works on deep copies of the
// list it is given; whoever opened it reads Actions() on OK and copies them back. Sub-actions are made and
// edited in their own editors (ExecuteNewActionDialog / ExecuteEditActionDialog) as sub-actions (IsDev).
// An empty list shows one row "Add programming" that adds at the top.
//
// Main thread only; modal.
#pragma once

#include "model/MacroActions.h"

#include <QDialog>

class QMenu;

namespace qv {

class TRowList;

class TDevActionsDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit TDevActionsDlg(QWidget* parent = nullptr);

    /// Replaces the working copies by deep copies of `list` and rebuilds the rows; new sub-actions go to 0.
    void SetActions(const MacroActionList& list);
    /// The kind of the owning action: "Set variable on success" is offered only for the kinds whose success
    /// can set a variable.
    void SetActionType(int kind);
    /// The working copies.
    [[nodiscard]] const MacroActionList& Actions() const { return m_actions; }
    [[nodiscard]] TRowList* ActionList() const { return m_list; }
    [[nodiscard]] QMenu* InsertPopup() const { return m_insertPopup; }
    /// Where the next new sub-action goes.
    [[nodiscard]] int AddIndex() const { return m_addIndex; }

private:
    void BuildRows();
    QWidget* MakeRow(const TMacroAction& action);
    void ShowPlaceholder();
    /// Opens the add popup at `button` for a new sub-action at `index`.
    void AddClick(QWidget* button, int index);
    void InsertClick(int kind);
    void EditClick(int index);
    void RemoveClick(QWidget* row);

    MacroActionList m_actions;
    int m_actionType = -1;
    int m_addIndex = 0;
    TRowList* m_list = nullptr;
    QMenu* m_insertPopup = nullptr;
    QAction* m_setVarItem = nullptr;
};

} // namespace qv
