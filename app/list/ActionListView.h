// SPDX-License-Identifier: GPL-3.0-or-later
// The action list's table view. It draws through ActionListDelegate and turns mouse and keys into calls of
// the controller: its own selection model only mirrors the controller's ordered selection. What the list
// does not decide itself (double-click actions, command keys, the Insert key, typed letters, Return, the
// context menu, playing the selection, starting a drag) leaves as signals; the 200 ms selection timer calls
// the overlay hook. Main thread only.
#pragma once

#include "app/list/ActionListController.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace qv {

class ActionListModel;
class ActionListDelegate;

class ActionListView : public QTableView
{
    Q_OBJECT

public:
    /// The command keys of the list.
    enum class ListCommand { SelectAll, Copy, Cut, Paste, Delete };
    Q_ENUM(ListCommand)

    /// Builds its model and delegate over the controller (which must outlive the view).
    explicit ActionListView(ActionListController& controller, QWidget* parent = nullptr);
    ~ActionListView() override;

    [[nodiscard]] ActionListController& Controller() const noexcept { return m_list; }
    [[nodiscard]] ActionListModel* Model() const noexcept { return m_model; }
    [[nodiscard]] ActionListDelegate* Delegate() const noexcept { return m_delegate; }

    /// The line-number column is visible; the comment column is fitted again.
    void SetShowLineNumbers(bool show);
    [[nodiscard]] bool ShowLineNumbers() const noexcept { return m_showLineNumbers; }
    /// The list takes mouse and keys only while neither playing nor recording (the window's UpdateUI).
    void SetAcceptsInput(bool accepts) noexcept { m_acceptsInput = accepts; }
    /// Called when the selection timer fires (200 ms after a release over a row or a navigation key), with
    /// the current row's action; the overlay decides itself whether to show (not while editing, recording or
    /// playing).
    void SetOverlayHook(std::function<void(TMacroAction*)> hook) { m_overlayHook = std::move(hook); }
    [[nodiscard]] QTimer& SelectionTimer() noexcept { return m_selectionTimer; }
    /// The interval in ms within which a second left press on the same row is a double-click (the input
    /// utilities' interval read at start-up; 500 until set).
    void SetDoubleClickTime(int ms) noexcept { m_doubleClickTime = ms; }
    /// Fits the comment column: the view's width minus every other visible column, at least 100 scaled.
    void ActListResize();
    /// The rows between the top and the bottom of the viewport (at least 1).
    [[nodiscard]] int PageStep() const;
    /// Whether a cell editor is open.
    [[nodiscard]] bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    /// Hint text of a cell: column 4 text 1130, column 3 GetActionCellHint; empty for none.
    [[nodiscard]] QString CellHint(int row, int column) const;

signals:
    /// A double-click without modifiers on a row: column 0 toggles the breakpoint, column 1 the enabled
    /// state, other columns but 4 and 5 (which open the cell editor here) open the action's editor.
    void ActionDoubleClicked(int column, int row);
    void CommandKey(qv::ActionListView::ListCommand command);
    /// The Insert key: the insert menu opens at `globalPos` (bottom-left of the current row's action cell).
    void InsertKeyPressed(const QPoint& globalPos);
    /// A typed character without modifiers ("c", "d", "r" and the shortcut letters).
    void LetterTyped(const QString& text);
    /// Return outside columns 4 and 5: open the current action's editor.
    void ReturnPressed();
    /// A right press: onRow false opens the insert menu, true the list menu.
    void ContextMenuRequested(bool onRow, const QPoint& globalPos);
    /// A left release over a row with Alt held: play the selection.
    void PlaySelectionRequested();
    /// The pointer moved more than 4 points away from a left press: a drag of the selection begins.
    void DragStartRequested(const QPoint& pressPos);
    /// The dragged selection was released over a row that is not selected.
    void RowsDropped(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void mirrorSelection();
    void scrollToRowLater(int row);
    void startSelectionTimer();
    [[nodiscard]] static bool navigationKey(int key);

    ActionListController& m_list;
    ActionListModel* m_model = nullptr;
    ActionListDelegate* m_delegate = nullptr;
    QTimer m_selectionTimer;
    std::function<void(TMacroAction*)> m_overlayHook;
    bool m_showLineNumbers = false;
    bool m_acceptsInput = true;
    bool m_mirroring = false;
    bool IsMouseDown = false;
    bool fIsDragging = false;
    QPoint DragStartPos;
    int LastClickRow = -1;
    int MouseClicks = 0;
    int m_doubleClickTime = 500;
    QElapsedTimer LastMouseTime;
    int LastHintRow = -1;
};

} // namespace qv
