// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/RowList.h"

#include "dialogs/EditorIcons.h"
#include "model/DesktopUtils.h"

#include <QApplication>
#include <algorithm>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

/// The index a row carries.
constexpr char kRowIndexProperty[] = "qvRowIndex";

/// The resource picture of each TRowIcon, and the standard picture used when it is missing.
struct IconRow {
    TRowIcon icon;
    const char* resource;
    QStyle::StandardPixmap fallback;
};
constexpr IconRow kIcons[]{
    {TRowIcon::Edit, "RIBBON_ICON_10", QStyle::SP_FileDialogDetailedView},
    {TRowIcon::Add, "RIBBON_ICON_27", QStyle::SP_FileDialogNewFolder},
    {TRowIcon::Remove, "RIBBON_ICON_28", QStyle::SP_DialogDiscardButton},
};

/// The dark look is on when the application's window colour is dark (the theme sets the palette).

} // namespace

// The layout is built on m_column, so m_column has to stay declared before m_layout in the class:
// members are initialised in declaration order.
TRowList::TRowList(int rowHeight, QWidget* parent)
    : QScrollArea(parent), m_column(new QWidget), m_layout(new QVBoxLayout(m_column)), m_rowHeight(rowHeight)
{
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch pushes the rows to the top and must remain the last item, because Count() takes
    // one item off for it and insertions are clamped to land before it.
    m_layout->addStretch(1);
    setWidget(m_column);
}

int TRowList::Count() const
{
    return m_layout->count() - 1; // the stretch closes the column
}

QWidget* TRowList::Row(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_layout->itemAt(index)->widget();
}

void TRowList::InsertRow(int index, QWidget* row)
{
    // With three rows, -1 becomes 0 and 99 becomes 3, which is just before the stretch.
    index = std::clamp(index, 0, Count());
    row->setParent(m_column);
    if (m_rowHeight > 0)
        row->setMinimumHeight(m_rowHeight);
    m_layout->insertWidget(index, row);
    // Changing a widget's parent hides it, so the row has to be shown again.
    row->show();
    // Renumbering comes before the signal so that a listener calling RowIndex gets the new
    // indices.
    Renumber();
    emit RowsChanged();
}

void TRowList::ReplaceRow(int index, QWidget* row)
{
    // An index outside the list turns the replacement into an insertion at the nearest end.
    if (index < 0 || index >= Count()) {
        InsertRow(index, row);
        return;
    }
    QWidget* old = Row(index);
    // The old row is freed before the new one goes in, so `row` must not be the row it replaces.
    // InsertRow renumbers and emits, which gives one RowsChanged for the whole replacement.
    m_layout->removeWidget(old);
    delete old;
    InsertRow(index, row);
}

void TRowList::RemoveRow(int index)
{
    QWidget* row = Row(index);
    if (!row)
        return;
    m_layout->removeWidget(row);
    delete row;
    Renumber();
    emit RowsChanged();
}

void TRowList::RemoveRowLater(QWidget* row, std::function<void(int index)> after)
{
    // The queued call runs from the event loop, after the click handler has returned. With `this`
    // as context it is dropped if the list is destroyed first, and the QPointer turns null if the
    // row is freed in the meantime.
    QMetaObject::invokeMethod(
        this,
        [this, row = QPointer<QWidget>(row), after = std::move(after)] {
            if (!row)
                return;
            // The index is read when the call runs, not when it was requested: if row 0 was
            // removed in between, a row that was at 2 is now found at 1.
            const int index = RowIndex(row);
            RemoveRow(index);
            if (after)
                after(index);
        },
        Qt::QueuedConnection);
}

void TRowList::ShowRow(int index)
{
    if (QWidget* row = Row(index))
        ensureWidgetVisible(row, 0, 0);
}

int TRowList::RowIndex(const QWidget* widget)
{
    // Climbs from the control to its ancestors until one carries the index property; an unset
    // property reads as an invalid QVariant.
    for (; widget; widget = widget->parentWidget()) {
        const QVariant index = widget->property(kRowIndexProperty);
        if (index.isValid())
            return index.toInt();
    }
    return -1;
}

QToolButton* TRowList::ToolButton(QWidget* row, TRowIcon icon, int size)
{
    auto* button = new QToolButton(row);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(size, size);
    for (const IconRow& entry : kIcons) {
        if (entry.icon != icon)
            continue;
        QIcon picture = EditorResourceIcon(QLatin1String(entry.resource), 16);
        if (picture.isNull())
            picture = EditorStandardIcon(button, entry.fallback);
        button->setIcon(picture);
    }
    return button;
}

void TRowList::Renumber()
{
    for (int i = 0; i < Count(); ++i)
        Row(i)->setProperty(kRowIndexProperty, i);
}

} // namespace qv
