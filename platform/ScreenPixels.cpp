// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenPixels.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace qv::platform {

namespace {

// Converts points, rectangles and ratios between Qt's logical coordinates and screen pixels,
// screen by screen. Each conversion builds a fresh list of the screens, finds the one that holds
// the point or the rectangle's top-left corner, and scales the distance from that screen's
// top-left corner by its ratio. The state kept between calls is the optional source of the whole
// screen's pixel size, which is used to trim rounded screen sizes. With no GUI application the
// list is empty and values pass through unscaled.
int roundInt(double v) { return int(std::lround(v)); }

// The function-local static is built on first use, so setScreenPixelExtent works however early it
// is called.
std::function<QSize()>& pixelExtent()
{
    static std::function<QSize()> extent;
    return extent;
}

// Half-open ranges: 0..10 and 10..20 only touch and do not overlap.
bool overlap(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

/// Ends a's pixel rectangle where the whole screen ends and where a neighbour begins (rounding leaves at
/// most a pixel or two across).
void trimToNeighbours(ScreenPixelArea& a, const std::vector<ScreenPixelArea>& all, const QSize& extent)
{
    // Ends are exclusive here, unlike QRect::right(), which is one less. A screen 911 wide at
    // ratio 1.5 gives 1366.5, rounded to 1367; with an extent 1366 wide, right becomes 1366.
    int right = a.pixels.left() + a.pixels.width(), bottom = a.pixels.top() + a.pixels.height();
    if (extent.isValid()) {
        right = std::min(right, extent.width());
        bottom = std::min(bottom, extent.height());
    }
    // The list holds a itself too; the strict > tests below pass over it and over a screen
    // mirrored at the same corner.
    for (const ScreenPixelArea& b : all) {
        const QPoint o = b.pixels.topLeft();
        // Only a neighbour that starts at most two pixels inside the edge counts as a rounding
        // error; a deeper overlap is a real one and stays.
        if (o.x() > a.pixels.left() && o.x() < right && o.x() >= right - 2
            && overlap(a.pixels.top(), bottom, o.y(), o.y() + b.pixels.height()))
            right = o.x();
        if (o.y() > a.pixels.top() && o.y() < bottom && o.y() >= bottom - 2
            && overlap(a.pixels.left(), right, o.x(), o.x() + b.pixels.width()))
            bottom = o.y();
    }
    // At least one pixel remains, so the rectangle never becomes empty.
    a.pixels.setWidth(std::max(1, right - a.pixels.left()));
    a.pixels.setHeight(std::max(1, bottom - a.pixels.top()));
}

/// The area holding p by the rectangle `of` picks (logical or pixels); the primary screen's when none does.
template <typename Point>
const ScreenPixelArea* areaHolding(const std::vector<ScreenPixelArea>& areas, const Point& p,
                                   QRect ScreenPixelArea::*of)
{
    // Compared by hand so that a fractional point counts: 1919.5 lies on a screen 1920 wide
    // starting at 0. The result points into the caller's vector, which must outlive it.
    for (const ScreenPixelArea& a : areas) {
        const QRect& r = a.*of;
        if (p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height())
            return &a;
    }
    return areas.empty() ? nullptr : &areas.front();
}

} // namespace

std::vector<ScreenPixelArea> screenPixelAreas()
{
    std::vector<ScreenPixelArea> out;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return out;
    // The primary screen goes first because areaHolding falls back to the front entry.
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (const QScreen* screen : std::as_const(screens)) {
        ScreenPixelArea a;
        a.logical = screen->geometry();
        a.ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
        a.pixels = QRect(a.logical.topLeft(),
                         QSize(roundInt(a.logical.width() * a.ratio), roundInt(a.logical.height() * a.ratio)));
        out.push_back(a);
    }
    const QSize extent = pixelExtent() ? pixelExtent()() : QSize();
    // Trimming compares against this copy, so the result does not depend on the order of the
    // screens.
    const std::vector<ScreenPixelArea> untrimmed = out;
    for (ScreenPixelArea& a : out)
        trimToNeighbours(a, untrimmed, extent);
    return out;
}

void setScreenPixelExtent(std::function<QSize()> extent)
{
    pixelExtent() = std::move(extent);
}

QPoint toScreenPixels(const QPointF& logical)
{
    const std::vector<ScreenPixelArea> areas = screenPixelAreas();
    const ScreenPixelArea* a = areaHolding(areas, logical, &ScreenPixelArea::logical);
    if (a == nullptr || a->ratio == 1.0)
        return QPoint(roundInt(logical.x()), roundInt(logical.y()));
    const QPointF origin(a->logical.topLeft());
    // With the origin at (1920, 0) and ratio 1.5, logical (2020, 10) becomes (1920 + 150, 15) =
    // (2070, 15).
    return (origin + (logical - origin) * a->ratio).toPoint();
}

QRect toScreenPixels(const QRect& logical)
{
    const std::vector<ScreenPixelArea> areas = screenPixelAreas();
    // The top-left corner alone picks the screen, so a rectangle reaching across two screens is
    // scaled wholly by the first one's ratio.
    const ScreenPixelArea* a = areaHolding(areas, logical.topLeft(), &ScreenPixelArea::logical);
    if (a == nullptr || a->ratio == 1.0)
        return logical;
    const QPointF origin(a->logical.topLeft());
    const QPoint topLeft = (origin + (QPointF(logical.topLeft()) - origin) * a->ratio).toPoint();
    return QRect(topLeft, QSize(roundInt(logical.width() * a->ratio), roundInt(logical.height() * a->ratio)));
}

QPointF fromScreenPixels(const QPointF& pixel)
{
    const std::vector<ScreenPixelArea> areas = screenPixelAreas();
    const ScreenPixelArea* a = areaHolding(areas, pixel, &ScreenPixelArea::pixels);
    if (a == nullptr || a->ratio == 1.0)
        return pixel;
    const QPointF origin(a->pixels.topLeft());
    return origin + (pixel - origin) / a->ratio;
}

QRect fromScreenPixels(const QRect& pixels)
{
    const std::vector<ScreenPixelArea> areas = screenPixelAreas();
    const ScreenPixelArea* a = areaHolding(areas, pixels.topLeft(), &ScreenPixelArea::pixels);
    if (a == nullptr || a->ratio == 1.0)
        return pixels;
    // A trimmed size need not divide back: 911 logical at 1.5, trimmed to 1365 pixels, would give
    // 910.
    if (pixels == a->pixels)
        return a->logical;
    const QPointF origin(a->pixels.topLeft());
    const QPoint topLeft = (origin + (QPointF(pixels.topLeft()) - origin) / a->ratio).toPoint();
    return QRect(topLeft, QSize(roundInt(pixels.width() / a->ratio), roundInt(pixels.height() / a->ratio)));
}

double screenPixelRatioAt(const QPoint& pixel)
{
    const std::vector<ScreenPixelArea> areas = screenPixelAreas();
    const ScreenPixelArea* a = areaHolding(areas, pixel, &ScreenPixelArea::pixels);
    return a != nullptr ? a->ratio : 1.0;
}

} // namespace qv::platform
