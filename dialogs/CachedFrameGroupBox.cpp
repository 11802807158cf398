// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/CachedFrameGroupBox.h"

#include <QCache>
#include <QFont>
#include <QHashFunctions>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include <cmath>

namespace qv {

namespace {

/// The frames kept, in kilobytes of pictures: the boxes of several editors at the sizes they open with.
constexpr int kFrameBudgetKb = 8 * 1024;

/// Everything the style reads to draw a box's frame.
struct FrameKey {
    const QStyle* style;
    QSize size;
    int state;
    int direction;
    qint64 palette;
    int subControls;
    int activeSubControls;
    int features;
    int lineWidth;
    int midLineWidth;
    int textAlignment;
    qreal ratio;
    QFont font;
    QString title;

    bool operator==(const FrameKey& other) const = default;
};

size_t qHash(const FrameKey& key, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(key.style), key.size.width(), key.size.height(), key.state, key.palette,
                      key.subControls, key.features, key.font, key.title);
}

/// A kept frame and the style that drew it; stale once that style is gone, even when a new style takes
/// its address.
struct Frame {
    QPointer<const QStyle> style;
    QImage image;
};

QCache<FrameKey, Frame>& frames()
{
    static QCache<FrameKey, Frame> cache(kFrameBudgetKb);
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        cleanupRegistered = true;
        // The frames go with the application object, as the style that drew them does.
        qAddPostRoutine([] {
            frames().clear();
            cleanupRegistered = false;
        });
    }
    return cache;
}

bool integral(qreal value)
{
    return value == std::round(value);
}

/// Whether the painter lays the box's pixels 1:1 onto whole device pixels (a translation, and the scale of
/// the device pixel ratio): then a frame drawn at that ratio is copied pixel for pixel.
bool copiesPixels(const QPainter& painter, qreal ratio)
{
    const QTransform t = painter.deviceTransform();
    return t.type() <= QTransform::TxScale && t.m11() == ratio && t.m22() == ratio && integral(t.dx())
           && integral(t.dy());
}

} // namespace

CachedFrameGroupBox::CachedFrameGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{
}

void CachedFrameGroupBox::paintEvent(QPaintEvent* event)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (!(option.subControls & QStyle::SC_GroupBoxFrame) || option.rect.isEmpty() || !copiesPixels(painter, ratio)) {
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
        return;
    }
    const QStyle* look = style();
    const FrameKey key{look,
                       option.rect.size(),
                       int(option.state),
                       int(option.direction),
                       option.palette.cacheKey(),
                       int(option.subControls),
                       int(option.activeSubControls),
                       int(option.features),
                       option.lineWidth,
                       option.midLineWidth,
                       int(option.textAlignment),
                       ratio,
                       font(),
                       option.text};
    QImage image;
    if (const Frame* kept = frames().object(key); kept && kept->style == look) {
        image = kept->image;
    } else {
        image = QImage((QSizeF(option.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter onImage(&image);
        // The state the widget's painter starts with.
        onImage.setRenderHints(painter.renderHints());
        onImage.setFont(painter.font());
        onImage.setPen(painter.pen());
        onImage.setBrush(painter.brush());
        onImage.setBackground(painter.background());
        QStyleOptionGroupBox frameOnly = option;
        frameOnly.subControls = QStyle::SC_GroupBoxFrame;
        look->drawComplexControl(QStyle::CC_GroupBox, &frameOnly, &onImage, this);
        onImage.end();
        // A frame larger than the whole budget is not kept (QCache refuses it) and is drawn again next time.
        frames().insert(key, new Frame{look, image}, int(image.sizeInBytes() / 1024) + 1);
    }
    painter.save();
    // A copy of whole pixels: no smoothing, so that Qt blends the picture in one pass on this thread. One
    // copy per rectangle of the painted region, which is not one rectangle when an opaque field lies inside.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QRect& rect : event->region()) {
        painter.setClipRect(rect);
        painter.drawImage(QPoint(0, 0), image);
    }
    painter.restore();
    option.subControls &= ~QStyle::SC_GroupBoxFrame;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

} // namespace qv
