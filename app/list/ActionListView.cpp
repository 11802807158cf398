// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/ActionListView.h"

#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListModel.h"
#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"
#include "model/Translate.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace qv {

using C = ActionListController;

namespace {
constexpr int kSelectionTimerMs = 200;
// The comparison is strict and made per axis: a move of 4 stays a click, 5 in x or y alone starts
// a drag.
constexpr int kDragThreshold = 4;
constexpr int kIconColumnWidth = 32;
constexpr int kMinCommentWidth = 100;
constexpr int kHintLabel = 1130;
constexpr int kHintEmbedMissing = 697;
} // namespace

// The order matters here: the model must be set before the column calls, because the header has no
// sections until then. The selection handlers come after setModel, so on a reset the view has
// already dropped its own selection when mirrorSelection puts the controller's back.
ActionListView::ActionListView(ActionListController& controller, QWidget* parent)
    : QTableView(parent), m_list(controller)
{
    setObjectName(QStringLiteral("ActList"));
    m_model = new ActionListModel(m_list, this);
    m_delegate = new ActionListDelegate(m_list, this);
    m_delegate->IconColumnWidth = kIconColumnWidth;
    verticalHeader()->hide();
    // Uniform row heights, set before the rows arrive: the view then never measures rows, whatever their
    // number.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setMouseTracking(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setMinimumSectionSize(kIconColumnWidth);
    horizontalHeader()->setSectionResizeMode(C::IconCol, QHeaderView::Fixed);
    setColumnWidth(C::LNCol, 48);
    setColumnWidth(C::IconCol, kIconColumnWidth);
    setColumnWidth(C::ActCol, 160);
    setColumnWidth(C::ValCol, 220);
    setColumnWidth(C::LabelCol, 120);
    setColumnHidden(C::DataCol, true);
    setColumnHidden(C::LNCol, true);
    // ActListResize sets the width of ComCol itself, so that column is left out; reacting to it
    // would call the fit again from inside the fit.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section != C::ComCol)
            ActListResize();
    });

    // Single shot, so one start gives at most one call of the overlay hook.
    m_selectionTimer.setSingleShot(true);
    m_selectionTimer.setInterval(kSelectionTimerMs);
    connect(&m_selectionTimer, &QTimer::timeout, this, [this] {
        if (m_overlayHook)
            m_overlayHook(m_list.CurrentAction());
    });
    connect(&m_list, &ActionListController::SelectionChanged, this, [this] { mirrorSelection(); });
    connect(&m_list, &ActionListController::ScrollToRow, this, [this](int row) { scrollToRowLater(row); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { mirrorSelection(); });
    // The first press reads elapsed(), which needs a started timer.
    LastMouseTime.start();
}

ActionListView::~ActionListView() = default;

void ActionListView::SetShowLineNumbers(bool show)
{
    m_showLineNumbers = show;
    m_delegate->SetShowLineNumbers(show);
    setColumnHidden(C::LNCol, !show);
    ActListResize();
    viewport()->update();
}

// With a viewport of 800 and the constructor's widths, the others take 32 + 160 + 220 + 120 = 532
// and the comment column gets 268. At 600 the rest would be 68, so the minimum of 100 applies and
// the table becomes wider than the viewport.
void ActionListView::ActListResize()
{
    int others = 0;
    for (int c = 0; c < C::kColumnCount; ++c)
        if (c != C::ComCol && !isColumnHidden(c))
            others += columnWidth(c);
    const int width = std::max(viewport()->width() - others, kMinCommentWidth);
    if (columnWidth(C::ComCol) != width)
        setColumnWidth(C::ComCol, width);
}

void ActionListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    ActListResize();
}

// Probes 10 pixels inside both edges, so a row that barely shows at an edge is not counted. With
// rows 5 and 24 there, the step is 19. Where the rows end above the lower probe, rowAt gives -1
// and the last row stands in; an empty list ends up at 1.
int ActionListView::PageStep() const
{
    const int top = rowAt(10);
    int bottom = rowAt(viewport()->height() - 10);
    if (bottom < 0)
        bottom = m_list.RowCount() - 1;
    return std::max(bottom - std::max(top, 0), 1);
}

// Rebuilds the view's selection and current index from the controller. Nothing flows back from
// here, so a change of selection has to be made in the controller; one made only in the selection
// model is lost at the next call.
void ActionListView::mirrorSelection()
{
    if (m_mirroring || !selectionModel())
        return;
    // Blocks a nested call, should a slot of the selection model lead back here while the two
    // steps below are under way.
    m_mirroring = true;
    // The selection runs as ranges of rows in ascending order. A selection of many rows comes mostly in that
    // order already (a range selected, a paste or a replay): then it is read as it stands, not copied and
    // sorted.
    const std::vector<int>& selected = m_list.SelectedRows();
    // Stays empty when the controller's order is already ascending, and that emptiness is what
    // picks the source below. An empty selection counts as sorted and runs through as no ranges,
    // which clears the view.
    std::vector<int> sorted;
    if (!std::is_sorted(selected.begin(), selected.end())) {
        sorted = selected;
        std::sort(sorted.begin(), sorted.end());
    }
    const std::vector<int>& rows = sorted.empty() ? selected : sorted;
    QItemSelection selection;
    const int last = m_model->columnCount() - 1;
    // Joins neighbouring rows into one range each: rows 2, 3, 4, 7 give 2 to 4 and 7 to 7. The
    // index i jumps behind each finished run.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(m_model->index(rows[i], 0), m_model->index(rows[j], last));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int grid = m_list.GridRow();
    // The column of the current cell is kept across row changes, since the Return key decides by
    // it; without a current cell the action column is taken.
    const int column = currentIndex().isValid() ? currentIndex().column() : C::ActCol;
    // NoUpdate moves the current index without touching the ranges just selected.
    selectionModel()->setCurrentIndex(grid >= 0 ? m_model->index(grid, column) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
    m_mirroring = false;
    viewport()->update();
}

// Scrolls at once. Rows outside the list, such as -1 for no current row, are ignored.
void ActionListView::scrollToRowLater(int row)
{
    if (row >= 0 && row < m_list.RowCount())
        scrollTo(m_model->index(row, C::ActCol));
}

// Starting a running timer begins its interval again, so a quick series of releases leads to one
// hook call, after the last.
void ActionListView::startSelectionTimer()
{
    m_selectionTimer.start();
}

QString ActionListView::CellHint(int row, int column) const
{
    const TMacroAction* a = m_list.ActionOfRow(row);
    if (!a)
        return {};
    if (column == C::LabelCol)
        return UiText(kHintLabel);
    // GetActionCellHint: only a missing embedded file gives a hint.
    if (column == C::ValCol && a->ActionType() == ak::EmbedMacro && m_delegate->EmbeddedFileMissing(a))
        return UiText(kHintEmbedMissing);
    return {};
}

bool ActionListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString hint = index.isValid() ? CellHint(index.row(), index.column()) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport(), visualRect(index));
        // The event ends here even without a hint, so the base class does not look for a tooltip
        // of its own.
        return true;
    }
    // The embedded macros' file checks hold for one paint: a file made or removed since shows at the next.
    if (event->type() == QEvent::Paint)
        m_delegate->ClearFileChecks();
    return QTableView::viewportEvent(event);
}

// Qt delivers the second press of a fast pair as this event instead of a press, so it is passed on
// to be counted like any other.
void ActionListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The list counts clicks itself.
    mousePressEvent(event);
}

// The base class is not called, so Qt's own selection handling stays out and each branch changes
// the controller's selection instead. A left press also sets up the state that the move and
// release handlers read: IsMouseDown, DragStartPos, CurSelRow and ClearOnUp.
void ActionListView::mousePressEvent(QMouseEvent* event)
{
    if (!m_acceptsInput) {
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const int row = index.isValid() ? index.row() : -1;
    if (event->button() == Qt::LeftButton) {
        // Both the time and the row must match. The count goes back to 0 after a pair, so a third
        // fast press counts as 1 and begins a new pair.
        if (LastMouseTime.elapsed() < m_doubleClickTime && row == LastClickRow)
            ++MouseClicks;
        else
            MouseClicks = 1;
        LastMouseTime.restart();
        LastClickRow = row;
        if (MouseClicks >= 2) {
            MouseClicks = 0;
            if (event->modifiers() == Qt::NoModifier && row >= 0) {
                if (index.column() == C::LabelCol || index.column() == C::ComCol) {
                    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                    edit(index);
                } else {
                    emit ActionDoubleClicked(index.column(), row);
                }
            }
            // Leaves before IsMouseDown is set, so the release of this second press does not act
            // as another click, for example by toggling a group again.
            event->accept();
            return;
        }
    }
    m_selectionTimer.stop();
    // -2 means that no row was pressed; the release handlers test for -1 and above. A press below
    // the rows leaves it so, and the current row then stays.
    m_list.CurSelRow = -2;

    if (event->button() == Qt::RightButton) {
        if (row >= 0) {
            // A right press on a selected row keeps a multiple selection for the menu and just
            // moves the current row; on another row it selects that row alone.
            if (!m_list.IsRowSelected(row))
                m_list.SelectRow(row, true);
            else {
                m_list.SetGridRow(row);
                scrollToRowLater(row);
            }
        }
        emit ContextMenuRequested(row >= 0, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    IsMouseDown = true;
    fIsDragging = false;
    DragStartPos = pos;
    if (row < 0)
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (m_list.SelectedRows().empty()) {
        m_list.AddRowToSelection(row);
    } else if (mods & Qt::ControlModifier) {
        m_list.ToggleRowSelection(row);
    } else if (mods & Qt::ShiftModifier) {
        // SelectRange sets both ends in ascending order, so the anchor is read before and written
        // back after. With anchor 5 and a press on 2, it selects 2 to 5 and leaves 2 as the first
        // end; SetSelFirstLast(5, 2) restores 5, so the next Shift press still extends from there.
        const int anchor = m_list.SelFirst();
        m_list.SelectRange(std::min(anchor, row), std::max(anchor, row));
        m_list.SetSelFirstLast(anchor, row);
    } else if (!m_list.IsRowSelected(row)) {
        m_list.SelectRow(row, true);
    } else {
        // The press may begin a drag of the whole selection, so reducing it to this row waits for
        // the release.
        m_list.ClearOnUp = row;
    }
    m_list.CurSelRow = row;
    event->accept();
}

void ActionListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_acceptsInput || event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (fIsDragging) {
        // The drop: the window moves the selection behind the row (a selected row or no row moves nothing).
        fIsDragging = false;
        // Below the last row rowAt gives -1, and the drop then moves nothing.
        const int dropRow = rowAt(event->position().toPoint().y());
        m_delegate->DragRow = -1;
        viewport()->update();
        IsMouseDown = false;
        m_list.ClearOnUp = -1;
        if (dropRow >= 0 && !m_list.IsRowSelected(dropRow))
            emit RowsDropped(dropRow);
        event->accept();
        return;
    }
    if (m_list.ClearOnUp >= 0) {
        if (IsMouseDown)
            m_list.SelectRow(m_list.ClearOnUp, true);
        m_list.ClearOnUp = -1;
    }
    if (!IsMouseDown)
        return;
    IsMouseDown = false;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const int column = columnAt(pos.x());
    if (column >= 0) {
        // After a Shift press upwards SelectRange has left the current row at the lower end; this
        // moves it to the pressed row. SetGridRow refuses a row that Ctrl has just deselected.
        if (m_list.CurSelRow >= -1) {
            m_list.SetGridRow(m_list.CurSelRow);
            if (m_list.CurSelRow >= 0)
                selectionModel()->setCurrentIndex(m_model->index(m_list.CurSelRow, column),
                                                  QItemSelectionModel::NoUpdate);
        }
        TMacroAction* a = m_list.ActionOfRow(index.row());
        // A click on the icon of a group with members folds or unfolds it, and this counts as a
        // modification of the macro.
        if (column == C::IconCol && index.isValid() && a && a->GetIsGroupAction(false) &&
            m_list.GroupHasMembers(a)) {
            a->SetExpanded(!a->Expanded());
            m_list.ApplyGroupExpansion(a, true);
            if (m_list.Hooks().SetModified)
                m_list.Hooks().SetModified(true);
        }
    }
    if (index.isValid()) {
        if (event->modifiers() & Qt::AltModifier)
            emit PlaySelectionRequested();
        else
            startSelectionTimer();
    }
    event->accept();
}

void ActionListView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    if (event->buttons() == Qt::NoButton) {
        if (row != LastHintRow)
            QToolTip::hideText();
        LastHintRow = row;
        return;
    }
    if (fIsDragging) {
        // Repaints only when the pointer reaches another row, not on each move.
        if (row != m_delegate->DragRow) {
            m_delegate->DragRow = row;
            viewport()->update();
        }
        return;
    }
    if (IsMouseDown && (std::abs(pos.x() - DragStartPos.x()) > kDragThreshold ||
                        std::abs(pos.y() - DragStartPos.y()) > kDragThreshold)) {
        fIsDragging = true;
        // Cancels the pending reduction to one row, so the drag carries the full selection.
        m_list.ClearOnUp = -1;
        emit DragStartRequested(DragStartPos);
    }
}

bool ActionListView::navigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

void ActionListView::keyPressEvent(QKeyEvent* event)
{
    m_selectionTimer.stop();
    // Accepted even while input is refused, so the key does not travel on to the parent widget.
    event->accept();
    if (!m_acceptsInput)
        return;
    m_list.CurSelRow = -2;
    const int key = event->key();
    // Without this, Enter and the arrows on the keypad would not compare equal to an unmodified
    // key.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!navigationKey(key)) {
        // Command keys.
        if (mods == Qt::ControlModifier) {
            switch (key) {
            case Qt::Key_A: emit CommandKey(ListCommand::SelectAll); return;
            case Qt::Key_C: emit CommandKey(ListCommand::Copy); return;
            case Qt::Key_X: emit CommandKey(ListCommand::Cut); return;
            case Qt::Key_V: emit CommandKey(ListCommand::Paste); return;
            case Qt::Key_Backspace: emit CommandKey(ListCommand::Delete); return;
            default: break;
            }
        }
        // Ctrl combinations not handled above end here too, as do letters typed with Shift.
        if (mods != Qt::NoModifier)
            return;
        if (key == Qt::Key_Insert) {
            const QRect cell = visualRect(m_model->index(std::max(m_list.GridRow(), 0), C::ActCol));
            emit InsertKeyPressed(viewport()->mapToGlobal(cell.bottomLeft()));
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int column = currentIndex().column();
            if (column != C::LabelCol && column != C::ComCol)
                emit ReturnPressed();
            return;
        }
        const QString text = event->text();
        // Keys such as Escape and Backspace carry a control character as text, which isPrint turns
        // away.
        if (!text.isEmpty() && text.at(0).isPrint())
            emit LetterTyped(text);
        return;
    }

    const int last = m_list.RowCount() - 1;
    int target = -1;
    switch (key) {
    // Up and Down go from the moving end of the selection: after extending from 5 up to 2, Down
    // aims at 3.
    case Qt::Key_Up: target = m_list.SelLast() - 1; break;
    case Qt::Key_Down: target = m_list.SelLast() + 1; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    case Qt::Key_PageUp: target = std::max(m_list.GridRow() - PageStep(), 0); break;
    case Qt::Key_PageDown: target = std::min(m_list.GridRow() + PageStep(), last); break;
    default: break;
    }
    if (!(mods & Qt::ShiftModifier)) {
        // The target may lie outside the list: Up on row 0 gives -1, and SelectRow then falls back
        // to the current row, or to the last row if there is none.
        m_list.SelectRow(target, true);
    } else if (!m_list.SelectedRows().empty()) {
        // Extending past either end changes nothing. Inside, the anchor stays put: with 4 to 6
        // selected downwards, Shift+Up aims at 5 and the selection shrinks to 4 to 5.
        if (target >= 0 && target <= last) {
            const int anchor = m_list.SelFirst();
            m_list.SelectRange(std::min(target, anchor), std::max(target, anchor));
            m_list.SetSelFirstLast(anchor, target);
        }
    } else {
        m_list.AddRowToSelection(target);
    }
}

void ActionListView::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    if (!m_acceptsInput)
        return;
    const int key = event->key();
    // While a key repeats, each press stops the timer and each release starts it again, so the
    // hook waits until the movement pauses.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        if (m_list.CurSelRow >= -1) {
            m_list.SetGridRow(m_list.CurSelRow);
            scrollToRowLater(m_list.CurSelRow);
        }
        startSelectionTimer();
    }
}

} // namespace qv
