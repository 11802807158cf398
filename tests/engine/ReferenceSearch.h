// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel search's rules written out plainly, for the tests and the benchmark to hold the fast search to.
#pragma once

#include "engine/search/PictureSearch.h"

#include <QImage>
#include <QPoint>

namespace qv::test {

// The rules written out once more, plainly: every position in scan order, the three single-pixel checks,
// then every row, first match wins. The fast search must give exactly this answer.
inline bool referenceFind(const QImage& hay, const QImage& needle, bool requireDistinct, float tolerance,
                          TLineCompareAlgorithm mode, QPoint& at)
{
    if (hay.width() < 2 || hay.height() < 2 || needle.width() < 2 || needle.height() < 2)
        return false;
    const auto px = [](const QImage& img, int x, int y) { return img.constScanLine(y) + 4 * x; };
    const QRgb first = needle.pixel(0, 0);
    QPoint distinct(0, 0);
    bool hasDistinct = false;
    for (int y = 0; y < needle.height() && !hasDistinct; ++y) {
        for (int x = needle.width() - 1; x >= 1 && !hasDistinct; --x) {
            if (needle.pixel(x, y) != first) {
                distinct = QPoint(x, y);
                hasDistinct = true;
            }
        }
    }
    if (!hasDistinct && requireDistinct)
        return false;
    const QPoint centre(needle.width() / 2, needle.height() / 2);
    for (int y = 0; y <= hay.height() - needle.height(); ++y) {
        for (int x = 0; x <= hay.width() - needle.width(); ++x) {
            if (!ComparePixel(px(hay, x, y), px(needle, 0, 0), mode, tolerance)
                || !ComparePixel(px(hay, x + distinct.x(), y + distinct.y()), px(needle, distinct.x(), distinct.y()),
                                 mode, tolerance)
                || !ComparePixel(px(hay, x + centre.x(), y + centre.y()), px(needle, centre.x(), centre.y()), mode,
                                 tolerance))
                continue;
            // Every row must pass, each on its own: the order they are tried in changes nothing, and from the
            // bottom up the plain tops of icon needles come last.
            bool all = true;
            for (int r = needle.height() - 1; r >= 0 && all; --r)
                all = CompareLine(px(hay, x, y + r), px(needle, 0, r), needle.width() * 4, mode, tolerance);
            if (all) {
                at = QPoint(x, y);
                return true;
            }
        }
    }
    return false;
}

} // namespace qv::test
