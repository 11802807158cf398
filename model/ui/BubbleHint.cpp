// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ui/BubbleHint.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr int kOffset = 2;      // distance from the target in both directions
constexpr int kArrowDepth = 8;  // how far the arrow reaches out of the panel
constexpr int kArrowHalf = 7;   // half the arrow's base
constexpr int kArrowInset = 16; // arrow position from the panel's corner

QPointer<TBubbleHint>& current()
{
    static QPointer<TBubbleHint> bubble;
    return bubble;
}

/// The arrow's tip along a side of the given length: at `at`, clear of the corners.
int clampArrow(int at, int length)
{
    return std::max(kArrowInset, std::min(at, length - kArrowInset));
}

bool isCentred(TPlacement placement)
{
    return placement == TPlacement::BottomCenter || placement == TPlacement::TopCenter
        || placement == TPlacement::LeftCenter || placement == TPlacement::RightCenter
        || placement == TPlacement::Center || placement == TPlacement::MouseCenter;
}

} // namespace

TCalloutSide CalloutSideFor(TPlacement Placement)
{
    switch (Placement) {
    case TPlacement::Bottom:
    case TPlacement::BottomCenter:
        return TCalloutSide::Top;
    case TPlacement::Top:
    case TPlacement::TopCenter:
        return TCalloutSide::Bottom;
    case TPlacement::Left:
    case TPlacement::LeftCenter:
        return TCalloutSide::Right;
    default:
        return TCalloutSide::Left;
    }
}

BubblePlace PlaceBubble(const QRect& Target, const QSize& Size, TPlacement Placement, const QRect& Screen)
{
    TPlacement placement = Placement;
    // A bubble right of its target that would leave the display goes to the left of it.
    if ((placement == TPlacement::Right || placement == TPlacement::RightCenter)
        && Target.right() + 1 + kOffset + Size.width() > Screen.right() + 1)
        placement = placement == TPlacement::Right ? TPlacement::Left : TPlacement::LeftCenter;

    const bool centred = isCentred(placement);
    const int centreX = Target.center().x() - Size.width() / 2;
    const int centreY = Target.center().y() - Size.height() / 2;
    QPoint at;
    switch (placement) {
    case TPlacement::Bottom:
    case TPlacement::BottomCenter:
        at = {centred ? centreX : Target.left() + kOffset, Target.bottom() + 1 + kOffset};
        break;
    case TPlacement::Top:
    case TPlacement::TopCenter:
        at = {centred ? centreX : Target.left() + kOffset, Target.top() - Size.height() - kOffset};
        break;
    case TPlacement::Left:
    case TPlacement::LeftCenter:
        at = {Target.left() - Size.width() - kOffset, centred ? centreY : Target.top() + kOffset};
        break;
    case TPlacement::Right:
    case TPlacement::RightCenter:
        at = {Target.right() + 1 + kOffset, centred ? centreY : Target.top() + kOffset};
        break;
    case TPlacement::Center:
        at = {centreX, centreY};
        break;
    default: // Absolute and the pointer placements: at the target's top left (the pointer when no target)
        at = Target.topLeft() + QPoint(kOffset, kOffset);
        break;
    }
    // A centred bubble points at the target's centre; the others near their corner, into the target.
    const TCalloutSide side = CalloutSideFor(placement);
    const bool horizontal = side == TCalloutSide::Top || side == TCalloutSide::Bottom;
    int arrowAt = kArrowInset;
    if (centred)
        arrowAt = horizontal ? clampArrow(Target.center().x() - at.x(), Size.width())
                             : clampArrow(Target.center().y() - at.y(), Size.height());
    return {at, side, arrowAt};
}

TBubbleHint::TBubbleHint(const QString& Text, QWidget* Root)
    : QWidget(Root, Qt::ToolTip | Qt::FramelessWindowHint), m_root(Root)
{
    // A window of its own, so hiding the window it belongs to does not hide it: it watches that window.
    if (Root)
        Root->installEventFilter(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(Text);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    m_label->setPalette(palette);
}

void TBubbleHint::Arrange(TCalloutSide Side)
{
    m_side = Side;
    QPoint labelPos(6, 6);
    switch (Side) {
    case TCalloutSide::Top: labelPos.setY(12); break;
    case TCalloutSide::Bottom: labelPos.setY(6); break;
    case TCalloutSide::Right: labelPos.setX(12); break;
    case TCalloutSide::Left: labelPos.setX(24); break;
    }

    // The label at its natural size up to 260 points wide; a wider text wraps and grows in height.
    m_label->setWordWrap(false);
    QSize size = m_label->sizeHint();
    if (size.width() > MaxLabelWidth) {
        const int factor = int(std::ceil(double(size.width()) / MaxLabelWidth));
        m_label->setWordWrap(true);
        size = QSize(MaxLabelWidth, std::max(size.height() * factor, m_label->heightForWidth(MaxLabelWidth)));
    }
    m_label->setGeometry(QRect(labelPos, size));

    int height = size.height() + labelPos.y() + 8;
    if (Side == TCalloutSide::Top || Side == TCalloutSide::Bottom)
        height += 8;
    setFixedSize(size.width() + 34, height);
    SetArrowAt(kArrowInset);
}

void TBubbleHint::SetArrowAt(int At)
{
    const bool horizontal = m_side == TCalloutSide::Top || m_side == TCalloutSide::Bottom;
    m_arrowAt = clampArrow(At, horizontal ? width() : height());
    // The window takes the callout's shape (no compositor needed for the corners and the arrow).
    setMask(QRegion(CalloutPath().toFillPolygon().toPolygon()));
    update();
}

QPainterPath TBubbleHint::CalloutPath() const
{
    // The panel fills the widget except the strip of the arrow's side.
    QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (m_side) {
    case TCalloutSide::Top: panel.setTop(panel.top() + kArrowDepth); break;
    case TCalloutSide::Bottom: panel.setBottom(panel.bottom() - kArrowDepth); break;
    case TCalloutSide::Left: panel.setLeft(panel.left() + kArrowDepth); break;
    case TCalloutSide::Right: panel.setRight(panel.right() - kArrowDepth); break;
    }
    QPainterPath path;
    path.addRoundedRect(panel, 5, 5);
    QPolygonF arrow;
    const qreal at = m_arrowAt;
    switch (m_side) {
    case TCalloutSide::Top:
        arrow << QPointF(at - kArrowHalf, panel.top() + 1) << QPointF(at, 0.5)
              << QPointF(at + kArrowHalf, panel.top() + 1);
        break;
    case TCalloutSide::Bottom:
        arrow << QPointF(at - kArrowHalf, panel.bottom() - 1) << QPointF(at, height() - 0.5)
              << QPointF(at + kArrowHalf, panel.bottom() - 1);
        break;
    case TCalloutSide::Left:
        arrow << QPointF(panel.left() + 1, at - kArrowHalf) << QPointF(0.5, at)
              << QPointF(panel.left() + 1, at + kArrowHalf);
        break;
    case TCalloutSide::Right:
        arrow << QPointF(panel.right() - 1, at - kArrowHalf) << QPointF(width() - 0.5, at)
              << QPointF(panel.right() - 1, at + kArrowHalf);
        break;
    }
    QPainterPath arrowPath;
    arrowPath.addPolygon(arrow);
    arrowPath.closeSubpath();
    path = path.united(arrowPath);
    return path;
}

void TBubbleHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x9a, 0x9a, 0x80));
    painter.setBrush(QColor::fromRgba(PanelColor));
    painter.drawPath(CalloutPath());
}

bool TBubbleHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_root && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
        if (current() == this)
            current().clear();
        hide();
        deleteLater();
    }
    return QWidget::eventFilter(watched, event);
}

void TBubbleHint::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

void ShowBubbleHint(const QString& Text, QWidget* Target, TPlacement Placement)
{
    HideBubbleHint();
    QWidget* root = Target ? Target->window() : nullptr;
    auto* bubble = new TBubbleHint(Text, root);
    const QRect target = Target ? QRect(Target->mapToGlobal(QPoint(0, 0)), Target->size())
                                : QRect(QCursor::pos(), QSize(1, 1));
    QScreen* screen = QGuiApplication::screenAt(target.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect display = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);

    // The size depends on the arrow side, and the side on the flip: arrange, place, arrange again if flipped.
    bubble->Arrange(CalloutSideFor(Placement));
    const BubblePlace place = PlaceBubble(target, bubble->size(), Placement, display);
    if (place.Side != bubble->Side())
        bubble->Arrange(place.Side);
    bubble->SetArrowAt(place.ArrowAt);
    bubble->move(place.TopLeft);
    current() = bubble;
    bubble->show();
}

void HideBubbleHint()
{
    if (TBubbleHint* bubble = current()) {
        current().clear();
        delete bubble;
    }
}

TBubbleHint* CurrentBubbleHint()
{
    return current();
}

} // namespace qv
