// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces the Variable Explorer's window is made of: the grid's cells (TVarListModel), the grid's header
// with the sort arrow (TVarListHeader) and the picture preview (TVarPictureView).
#include "app/variables/VarsViewDlg.h"

#include "app/settings/Theme.h"
#include "model/DesktopUtils.h"

#include <QPainter>

#include <algorithm>

namespace qv {

// ==== The grid's cells ==================================================================================

int TVarListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children, so it must report no
    // rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TVarListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TVarListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // With m_hintRow at -1 no valid row matches, and the empty QVariant leaves the view without a
    // tooltip.
    if (role == Qt::ToolTipRole)
        return index.row() == m_hintRow ? QVariant(Cell(index.column(), index.row())) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return Cell(index.column(), index.row());
}

QVariant TVarListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
        return {};
    return m_header[std::size_t(section)];
}

Qt::ItemFlags TVarListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the value column gains the flag, so a name can't be edited from the grid.
    if (m_editing && index.column() == 1)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TVarListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != 1)
        return false;
    // The cell is written before EditingDone runs, so the handler finds the new text in place.
    // SetCell also emits the dataChanged that a successful setData owes its views.
    SetCell(1, index.row(), value.toString());
    if (EditingDone)
        EditingDone(index.row(), value.toString());
    return true;
}

void TVarListModel::SetCell(int Col, int Row, const QString& Text)
{
    m_rows[std::size_t(Row)][std::size_t(Col)] = Text;
    emit dataChanged(index(Row, Col), index(Row, Col));
}

void TVarListModel::SetRowCount(int Count)
{
    // The begin/end calls must bracket the resize so that views keep their indexes right, and
    // their ranges are inclusive: growing from 3 to 5 rows announces rows 3 to 4 as inserted,
    // shrinking from 5 to 3 announces the same two as removed. An equal count signals nothing.
    const int old = int(m_rows.size());
    if (Count > old) {
        beginInsertRows({}, old, Count - 1);
        m_rows.resize(std::size_t(Count));
        endInsertRows();
    } else if (Count < old) {
        beginRemoveRows({}, Count, old - 1);
        m_rows.resize(std::size_t(Count));
        endRemoveRows();
    }
}

void TVarListModel::ShiftRowsDown(int Row)
{
    const int last = int(m_rows.size()) - 1;
    if (Row < 0 || Row >= last)
        return;
    // The ranges overlap, so the move has to run from the back. With A, B, C, D and an empty fifth
    // row, Row = 1 puts B, C, D in rows 2 to 4 and leaves row 1 empty for the caller to fill. To
    // the view these are rewritten cells, so its current index does not follow them.
    std::move_backward(m_rows.begin() + Row, m_rows.begin() + last, m_rows.begin() + last + 1);
    m_rows[std::size_t(Row)] = {};
    emit dataChanged(index(Row, 0), index(last, 1));
}

void TVarListModel::RemoveRow(int Row)
{
    const int last = int(m_rows.size()) - 1;
    if (Row < 0 || Row > last)
        return;
    std::move(m_rows.begin() + Row + 1, m_rows.end(), m_rows.begin() + Row);
    // When the last row itself goes, nothing moved up and the range would be inverted, so only the
    // removal in SetRowCount is signalled.
    if (Row < last)
        emit dataChanged(index(Row, 0), index(last - 1, 1));
    SetRowCount(last);
}

void TVarListModel::SetHeaderTexts(const QString& Name, const QString& Value)
{
    m_header = {Name, Value};
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

// ==== The header ========================================================================================

TVarListHeader::TVarListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A QHeaderView made by hand is not clickable by default and would report no section clicks.
    // Qt's own sort indicator stays off because paintSection draws the arrow.
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
}

void TVarListHeader::SetSortArrow(int Column, bool Ascending)
{
    m_column = Column;
    m_ascending = Ascending;
    viewport()->update();
}

QPolygonF TVarListHeader::ArrowPolygon(const QRect& Section, bool Ascending)
{
    // A section of 100 by 24 at the origin gives a box from (89, 8) to (97, 16), so the ascending
    // arrow has its apex at (93, 8). The width is fixed at 8, while the height is the section's
    // less 16.
    QRectF box = QRectF(Section).adjusted(3, 8, -3, -8);
    box.setLeft(box.right() - 8);
    const qreal mid = box.center().x();
    if (Ascending)
        return QPolygonF({QPointF(mid, box.top()), box.bottomRight(), box.bottomLeft()});
    return QPolygonF({QPointF(mid, box.bottom()), box.topLeft(), box.topRight()});
}

void TVarListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The base class may change the painter's state, so it is restored before the arrow is drawn
    // on top of the finished section.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != m_column)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(ThemePalette(ThemeTextColor)));
    painter->drawPolygon(ArrowPolygon(rect, m_ascending));
    painter->restore();
}

// ==== The picture preview ===============================================================================

TVarPictureView::TVarPictureView(QWidget* parent) : QWidget(parent) {}

void TVarPictureView::SetPicture(const QImage& Picture)
{
    m_picture = Picture;
    update();
}

void TVarPictureView::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    const QRectF area(rect());
    QRectF target = FitRectProportional(QRectF(m_picture.rect()), area, true);
    // A 64 by 48 picture in a 300 by 200 area would be fitted wider than 64, so it is drawn at its
    // own size instead, with its corner at (118, 76).
    if (target.width() > m_picture.width()) {
        target = QRectF(QPointF(0, 0), QSizeF(m_picture.size()));
        target.moveCenter(area.center());
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
}

} // namespace qv
