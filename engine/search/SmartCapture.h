// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting, round a clicked point, the smallest picture of the screen that a search finds again only at its
// own place; smart recording and the picture editors keep it as the needle of a click on that spot.
#pragma once

#include "engine/search/PictureSearch.h"

#include <QImage>
#include <QPoint>

namespace qv {

/// Converts a picture to grey in place: red, green and blue of each pixel become
/// round-half-even(0.2989 R + 0.587 G + 0.114 B); alpha is kept. A picture that does not hold one 32-bit word
/// per pixel is converted to ARGB32 first.
void ToGrayscale(QImage& picture);

/// The picture round `point` of `screen` (pixels) that is unique on the screen, or a null image.
///
/// The region starts as the square round the point up to the first colour change (nothing when that square
/// would be over 100 pixels wide or high; the bare point when the uniform colour reaches the picture's edge)
/// and grows by 12 pixels on each side per step until the search (pixel comparison, mode RgbSum or, with
/// `greyScale`, OneChannel at `tolerance`; or with the Features algorithm the feature search at
/// round(tolerance)) finds its copy first at its own place. It gives up when the region is over 120 pixels
/// both wide and high, or within 40 pixels of the screen's size both ways. With `greyScale` the screen is
/// converted to grey in place first.
///
/// Main thread: pending events are processed between steps and, through the pixel search, after each
/// haystack row; the search stops with a null image once *cancel is true (checked before every step, so
/// a flag already set gives a null image at once). `cancel` may be null.
[[nodiscard]] QImage SmartCaptureAtPoint(QImage& screen,
                                         QPoint point,
                                         const bool* cancel,
                                         bool greyScale,
                                         TImageSearchAlgorithm algorithm,
                                         float tolerance);

/// A SmartClick's picture round `point`: SmartCaptureAtPoint's cut, then, with the pixel comparison, its outer
/// ring taken off SmartClickTrimPx pixels at a time for as long as the rest still holds the point, is at least
/// SmartClickMinPx wide and high, and is found first at its own place. A small control changes its look at
/// its edges (a focus frame, a highlighted border, its hover look): the core within them finds the control
/// with or without them. Otherwise as SmartCaptureAtPoint.
[[nodiscard]] QImage SmartClickCutAtPoint(QImage& screen,
                                          QPoint point,
                                          const bool* cancel,
                                          bool greyScale,
                                          TImageSearchAlgorithm algorithm,
                                          float tolerance);
inline constexpr int SmartClickTrimPx = 2;
inline constexpr int SmartClickMinPx = 12;

} // namespace qv
