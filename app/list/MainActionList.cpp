// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/MainActionList.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListView.h"
#include "app/list/PlaybackPanel.h"
#include "model/MacroActions.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv {

namespace {

/// The action list editor: the controller's rows and selection, its view and the playback panel above it.
class EditorActionList final : public IMainActionList
{
public:
    // The controller is a member and is ready before the body runs, so the panel and the view can
    // be built on it here. The hooks are moved in first, so both start with a controller that
    // already has them.
    EditorActionList(TMacroFile& document, ActionListHooks hooks) : m_controller(&document)
    {
        m_controller.SetHooks(std::move(hooks));
        // Made without a parent: until the window places it, the destructor's delete is what frees
        // it.
        m_widget = new QWidget;
        auto* layout = new QVBoxLayout(m_widget.data());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_panel = new PlaybackPanel(m_controller, m_widget.data());
        m_view = new ActionListView(m_controller, m_widget.data());
        m_view->setObjectName(QStringLiteral("ActList"));
        layout->addWidget(m_panel);
        // Stretch 1 against the panel's 0: extra height goes to the list.
        layout->addWidget(m_view, 1);
    }
    /// The view and the panel read the controller until they go, so they go first, also when the window
    /// holds them as its child (it is still alive while its members are destroyed).
    ~EditorActionList() override { delete m_widget.data(); }

    QWidget* View() override { return m_widget.data(); }
    ActionListController& Controller() override { return m_controller; }
    // Valid only while the widget lives: `m_view` is a plain pointer and does not turn null as
    // View() does.
    ActionListView& ListView() override { return *m_view; }
    PlaybackPanel& Panel() override { return *m_panel; }
    int RowCount() const override { return m_controller.RowCount(); }
    int RowOfAction(const TMacroAction* action) const override { return m_controller.RowOfAction(action); }
    TMacroAction* ActionOfRow(int row) const override { return m_controller.ActionOfRow(row); }
    const std::vector<int>& SelectedRows() const override { return m_controller.SelectedRows(); }
    int GridRow() const override { return m_controller.GridRow(); }
    void SetSelection(const std::vector<int>& rows, int gridRow) override
    {
        // Row -1 empties the old selection first, because the next call only adds rows. The
        // current row comes last, so that the caller's value stands whatever the two calls before
        // did to it.
        m_controller.SelectRow(-1, false);
        m_controller.AddRowsToSelection(rows);
        m_controller.SetGridRow(gridRow);
    }
    void SelectAndShowRow(int row) override
    {
        // With 5 rows, 0 to 4 are shown, while -1 and 5 both clear. Deleting the last remaining
        // row relies on this: the window then passes min(row, 0 - 1) = -1.
        if (row >= 0 && row < RowCount())
            m_controller.SelectAndShowRow(row);
        else
            m_controller.SelectRow(-1, false);
    }
    void SetRowText(int row, const QString& text) override { m_controller.SetRowDescription(row, text); }
    // The caller knows only the action, so -1 is passed in place of a row.
    void RefreshRow(TMacroAction* action) override { m_controller.RefreshRow(action, -1); }
    void RemoveActionRow(TMacroAction* action) override { m_controller.RemoveActionRow(action, -1, true); }
    TMacroAction* AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction) override
    {
        (void)lastAction; // the controller continues the path of the document's last action
        // Ownership moves on with the action; the pointer returned is for reference only.
        return m_controller.AppendAction(std::move(action), false, true, true);
    }
    TMacroAction* InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action) override
    {
        return m_controller.InsertActionAfter(after, std::move(action), true, true);
    }
    TMacroAction* PathEndAction(TMacroAction* action) const override { return m_controller.PathEndAction(action); }
    TMacroAction* GroupLastMember(TMacroAction* action) const override
    {
        return m_controller.GroupLastMember(action);
    }
    void LoadRows() override { m_controller.LoadRows(); }
    void ClearRows() override { m_controller.ClearRows(); }
    // Switches the view alone; the playback panel is not touched.
    void SetAcceptsInput(bool accepts) override { m_view->SetAcceptsInput(accepts); }

private:
    ActionListController m_controller;
    // Turns null when the window deletes the widget as its child, so the destructor's delete then
    // does nothing instead of freeing it twice.
    QPointer<QWidget> m_widget;
    // Both are children of `m_widget` and go with it; they are not deleted on their own.
    PlaybackPanel* m_panel = nullptr;
    ActionListView* m_view = nullptr;
};

} // namespace

// Callers hold only the interface, whose virtual destructor lets the unique_ptr run the editor's
// own teardown.
std::unique_ptr<IMainActionList> CreateEditorActionList(TMacroFile& document, ActionListHooks hooks)
{
    return std::make_unique<EditorActionList>(document, std::move(hooks));
}

} // namespace qv
