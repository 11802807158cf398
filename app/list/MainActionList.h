// SPDX-License-Identifier: GPL-3.0-or-later
// The few calls the main window makes of its action list: the rows and their actions, the ordered selection
// and the current row, adding and removing rows as the recorder and the player change the document, and the
// widget the window places (the playback panel above the list view). CreateEditorActionList makes it over the
// list editor (ActionListController, ActionListView, PlaybackPanel).
//
// Main thread only. The list never owns an action; the document does.
#pragma once

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace qv {

class ActionListController;
class ActionListView;
class PlaybackPanel;
struct ActionListHooks;
class TMacroAction;
class TMacroFile;

class IMainActionList
{
public:
    virtual ~IMainActionList() = default;

    /// The list's widget, which the window places (created with the list, owned by it until placed).
    [[nodiscard]] virtual QWidget* View() = 0;
    /// The list editor's parts, for the commands that work on them directly.
    [[nodiscard]] virtual ActionListController& Controller() = 0;
    [[nodiscard]] virtual ActionListView& ListView() = 0;
    [[nodiscard]] virtual PlaybackPanel& Panel() = 0;

    [[nodiscard]] virtual int RowCount() const = 0;
    /// The first row of the action, -1 when it has none.
    [[nodiscard]] virtual int RowOfAction(const TMacroAction* action) const = 0;
    /// The action of a row; null outside the rows.
    [[nodiscard]] virtual TMacroAction* ActionOfRow(int row) const = 0;

    /// The selected rows, in the order they were selected.
    [[nodiscard]] virtual const std::vector<int>& SelectedRows() const = 0;
    /// The grid's current row, -1 when none.
    [[nodiscard]] virtual int GridRow() const = 0;
    /// Replaces the selection (rows outside the list are dropped) and the current row.
    virtual void SetSelection(const std::vector<int>& rows, int gridRow) = 0;
    /// Makes the row the only selected and current row and scrolls it into view; -1 clears both.
    virtual void SelectAndShowRow(int row) = 0;

    /// Column 2 of the row shows `text` until the row is refreshed or given its description again (the
    /// player's countdowns of waits, loops and embedded macros).
    virtual void SetRowText(int row, const QString& text) = 0;
    /// Rewrites the action's row; nothing when it has none.
    virtual void RefreshRow(TMacroAction* action) = 0;
    /// Takes the action's row away and marks the action hidden.
    virtual void RemoveActionRow(TMacroAction* action) = 0;
    /// Adds the action at the end of the document and lists it unless it continues the mouse path of
    /// `lastAction`. Returns the action.
    virtual TMacroAction* AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction) = 0;
    /// Inserts the action behind `after` (behind the end of its path when `after` is a mouse move).
    virtual TMacroAction* InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action) = 0;
    /// The last hidden mouse move directly following the action, else the action.
    [[nodiscard]] virtual TMacroAction* PathEndAction(TMacroAction* action) const = 0;
    /// The last member of a collapsed leader's group; any other action itself.
    [[nodiscard]] virtual TMacroAction* GroupLastMember(TMacroAction* action) const = 0;
    /// Rebuilds every row from the document (after a load); ClearRows drops them (before a clear).
    virtual void LoadRows() = 0;
    virtual void ClearRows() = 0;
    /// The view takes the mouse and keys only while the list may be edited (not playing or recording).
    virtual void SetAcceptsInput(bool accepts) = 0;
};

/// The list editor over `document` (which must outlive it), reaching the window through `hooks`.
[[nodiscard]] std::unique_ptr<IMainActionList> CreateEditorActionList(TMacroFile& document, ActionListHooks hooks);

} // namespace qv
