// SPDX-License-Identifier: GPL-3.0-or-later
// A list of rows built by code, shared by the editors that show one row per item (the message box's buttons,
// the sub-action list): a scrolling column of row widgets with the tool buttons those rows carry. Every row
// knows its index (RowIndex); the indices are renumbered after every insertion and removal. A row whose own
// button asks for its removal is removed after that click has been handled (RemoveRowLater), on the main
// thread, because the clicked button belongs to the row that is freed.
//
// Main thread only. The list owns its rows.
#pragma once

#include <QScrollArea>

#include <functional>

class QToolButton;
class QVBoxLayout;

namespace qv {

/// The pictures of the rows' tool buttons.
enum class TRowIcon { Edit, Add, Remove };

class TRowList : public QScrollArea
{
    Q_OBJECT

public:
    /// Rows at least rowHeight pixels high (0: their own height).
    explicit TRowList(int rowHeight = 0, QWidget* parent = nullptr);

    [[nodiscard]] int Count() const;
    [[nodiscard]] QWidget* Row(int index) const;
    /// Puts the row at index (clamped to 0..Count()) and takes ownership.
    void InsertRow(int index, QWidget* row);
    /// Replaces the row at index by `row` (frees the old one).
    void ReplaceRow(int index, QWidget* row);
    /// Frees the row at index now.
    void RemoveRow(int index);
    /// Frees `row` once the event that asked for it has been handled, then runs `after` (with the row's last
    /// index); nothing when the row is gone by then.
    void RemoveRowLater(QWidget* row, std::function<void(int index)> after = {});
    /// Scrolls so that the row at index shows.
    void ShowRow(int index);

    /// The index of the row that holds `widget` (the row itself or a control on it); -1 for none.
    [[nodiscard]] static int RowIndex(const QWidget* widget);
    /// A flat tool button with the picture of `icon` (the theme's picture, dark in the dark look; a standard
    /// picture when the resource is missing), `size` pixels square, on `row`.
    [[nodiscard]] static QToolButton* ToolButton(QWidget* row, TRowIcon icon, int size);

signals:
    /// Rows were inserted or removed.
    void RowsChanged();

private:
    void Renumber();

    QWidget* m_column;
    QVBoxLayout* m_layout;
    int m_rowHeight;
};

} // namespace qv
