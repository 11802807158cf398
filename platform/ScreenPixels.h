// SPDX-License-Identifier: GPL-3.0-or-later
// The one bridge between Qt's device-independent coordinates (widget and window geometry, QCursor::pos,
// QScreen::geometry, mapToGlobal) and the screen pixels that every platform service speaks and every macro
// stores. Under a display scale (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, Xft.dpi, fractional or not) Qt keeps
// each screen's top-left corner at its pixel position and divides what lies right of and below it by the
// screen's scale; these routines apply the same rule per screen. Without screens (or at scale 1) they give
// their argument back. Main thread only: they read QGuiApplication's screens.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <functional>
#include <vector>

namespace qv::platform {

/// A screen as both coordinate systems see it.
struct ScreenPixelArea {
    QRect logical;     ///< Qt's geometry of the screen
    QRect pixels;      ///< the same screen in pixels (same top-left, size × ratio)
    double ratio = 1.0; ///< pixels per logical unit
};

/// The size of the whole screen in pixels where the backend knows it (the X root window). Qt rounds a screen's
/// size at a fractional scale, so its size × ratio can be a pixel off; the screens that reach the edge of the
/// whole screen, or the corner of a neighbour, end there. Without it (the default) only neighbours trim.
void setScreenPixelExtent(std::function<QSize()> extent);

/// The application's screens, primary first.
[[nodiscard]] std::vector<ScreenPixelArea> screenPixelAreas();

/// The screen pixel under a point in Qt's coordinates.
[[nodiscard]] QPoint toScreenPixels(const QPointF& logical);
/// A rectangle in Qt's coordinates in pixels: its top-left mapped on the screen that holds it, its size
/// multiplied by that screen's ratio (as Qt maps a window's geometry).
[[nodiscard]] QRect toScreenPixels(const QRect& logical);
/// Where a screen pixel lies in Qt's coordinates.
[[nodiscard]] QPointF fromScreenPixels(const QPointF& pixel);
/// A pixel rectangle in Qt's coordinates, mapped like toScreenPixels in reverse; a whole screen's pixel
/// rectangle gives that screen's geometry exactly.
[[nodiscard]] QRect fromScreenPixels(const QRect& pixels);
/// Pixels per logical unit of the screen that shows the pixel (the primary screen's when none does).
[[nodiscard]] double screenPixelRatioAt(const QPoint& pixel);

} // namespace qv::platform
