// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ui/RecStatusForm.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qv {

namespace {

// Paints the three status pictures once at construction, puts them into labels that lie on top of
// each other, and from then on only switches which label is visible. SetStatus picks the label and
// starts or stops CountTimer; showEvent starts the timer too, and its timeout hides the widget.
// Hiding leaves the status as it was, so the next show presents the same picture again. The show
// and hide events are passed on to OnShow and OnHide when these are set.
enum class Picture { OK, Warn, Working };

/// The badge's pictures, drawn at the screen's pixel ratio: a green disc with a tick, an amber triangle with
/// an exclamation mark, a blue ring with an open quarter.
QPixmap paintPicture(Picture picture, qreal ratio)
{
    const int side = TRecStatusForm::kSize;
    QPixmap pixmap(QSize(side, side) * ratio);
    // Set before the painter opens, so that the drawing below works in logical units: at ratio 1.5
    // the pixmap has 48 × 48 pixels but still spans 32 × 32 units.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is 2 units wide and reaches one unit beyond the box, so the margin of 2 keeps it
    // uncut.
    const QRectF box(2, 2, side - 4, side - 4);
    switch (picture) {
    case Picture::OK: {
        p.setPen(QPen(QColor(255, 255, 255, 230), 2));
        p.setBrush(QColor(46, 160, 67));
        p.drawEllipse(box);
        p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(9, 16.5);
        tick.lineTo(14, 21.5);
        tick.lineTo(23, 11);
        // The green brush is still set and would fill the open path as a triangle.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        break;
    }
    case Picture::Warn: {
        QPainterPath triangle;
        triangle.moveTo(side / 2.0, 2.5);
        triangle.lineTo(side - 2.5, side - 4);
        triangle.lineTo(2.5, side - 4);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(255, 255, 255, 230), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(230, 160, 20));
        p.drawPath(triangle);
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(side / 2.0, 11), QPointF(side / 2.0, 19));
        p.drawPoint(QPointF(side / 2.0, 24));
        break;
    }
    case Picture::Working: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(box);
        p.setPen(QPen(QColor(30, 110, 220), 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts sixteenths of a degree, counterclockwise from three o'clock: the arc starts at
        // the top, runs 270 degrees over the left and the bottom, and leaves the upper right
        // quarter open.
        p.drawArc(box.adjusted(5, 5, -5, -5), 90 * 16, 270 * 16);
        break;
    }
    }
    return pixmap;
}

} // namespace

TRecStatusForm::TRecStatusForm(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput)
{
    // The badge sits beside the last click, where the user's next click may land: the window server hands that
    // click to the window below (an empty input shape), not only Qt inside this process.
    setObjectName(QStringLiteral("RecStatusForm"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kSize, kSize);
    const qreal ratio = devicePixelRatioF();
    // The form is the parent of each label and deletes it. The explicit hide keeps a label from
    // appearing together with the form.
    const auto image = [this, ratio](const char* name, Picture picture) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(0, 0, kSize, kSize);
        label->setPixmap(paintPicture(picture, ratio));
        label->hide();
        return label;
    };
    OKImg = image("OKImg", Picture::OK);
    WarnImg = image("WarnImg", Picture::Warn);
    WorkingImg = image("WorkingImg", Picture::Working);
    CountTimer.setSingleShot(false);
    CountTimer.setInterval(kHideMs);
    connect(&CountTimer, &QTimer::timeout, this, &TRecStatusForm::CountTimerTimer);
    // Comes last because it needs all three labels.
    SetStatus(TRecStatus::rcWorking);
}

// The status rcNone matches no label, so the widget becomes empty but is not hidden. Repeating
// rcOK or rcWarn starts the time over: set at 0 ms and again at 1500 ms, the badge hides at about
// 3500 ms.
void TRecStatusForm::SetStatus(TRecStatus Value)
{
    fStatus = Value;
    OKImg->setVisible(Value == TRecStatus::rcOK);
    WarnImg->setVisible(Value == TRecStatus::rcWarn);
    WorkingImg->setVisible(Value == TRecStatus::rcWorking);
    if (Value == TRecStatus::rcNone || Value == TRecStatus::rcWorking)
        CountTimer.stop();
    else
        CountTimer.start();
}

void TRecStatusForm::CountTimerTimer()
{
    // The timer repeats, so without the stop it would go on firing while the badge is hidden.
    CountTimer.stop();
    hide();
}

void TRecStatusForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs for rcWorking as well, so a badge that is to stay needs its SetStatus call after the
    // show. OnShow comes later and can still cancel the countdown that way.
    CountTimer.start();
    if (OnShow)
        OnShow();
}

void TRecStatusForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (OnHide)
        OnHide();
}

} // namespace qv
