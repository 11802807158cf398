// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search/SmartCapture.h"

#include "engine/search/CornerFeatures.h"
#include "model/MacroTypes.h"

#include <QCoreApplication>
#include <QRect>

#include <vector>

namespace qv {

// Rewrites the caller's picture in place: red, green and blue all take the weighted grey and alpha
// stays. That is what lets OneChannel judge a pixel by its blue byte alone.
void ToGrayscale(QImage& picture)
{
    if (picture.isNull())
        return;
    QImage converted;
    const PixelView view = mapPixels(picture, converted);
    // From here only the view's size is used, because scanLine() may detach the picture from the
    // buffer the view points to.
    if (!converted.isNull())
        picture = converted;
    for (int y = 0; y < view.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < view.width; ++x) {
            const QRgb p = row[x];
            // The weights add up to 0.9999, so white gives 254.97 and rounds to 255; the result
            // never spills into the next channel.
            const auto grey = std::uint32_t(
                roundHalfEven(0.2989 * double(qRed(p)) + 0.587 * double(qGreen(p)) + 0.114 * double(qBlue(p))));
            row[x] = (p & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
        }
    }
}

namespace {

// Edges of a region, inclusive of Left and Top; its size is Right - Left by Bottom - Top.
struct Region {
    int left;
    int top;
    int right;
    int bottom;
};

// The square round `p` up to the first pixel that differs from the point's colour, walking each ring top row,
// bottom row, left column, right column; the bare point when the ring would leave the picture first.
Region uniformSquare(const PixelView& screen, QPoint p)
{
    const std::uint32_t colour = screen.pixel(p.x(), p.y());
    const int x = p.x();
    const int y = p.y();
    // No end condition is needed: a growing ring must at last cross the picture's edge.
    for (int d = 1;; ++d) {
        if (x - d < 0 || x + d >= screen.width || y - d < 0 || y + d >= screen.height)
            return {x, y, x, y};
        bool differs = false;
        for (int c = x - d; c <= x + d && !differs; ++c)
            differs = screen.pixel(c, y - d) != colour || screen.pixel(c, y + d) != colour;
        // The rows above already covered the corners, so the columns start and end one pixel
        // further in.
        for (int r = y - d + 1; r <= y + d - 1 && !differs; ++r)
            differs = screen.pixel(x - d, r) != colour || screen.pixel(x + d, r) != colour;
        // A first difference at d = 3 gives a region 6 pixels wide and high.
        if (differs)
            return {x - d, y - d, x + d, y + d};
    }
}

} // namespace

// Takes the verified cut and peels its border for as long as the smaller picture is still found
// first at its own place. Cancelling returns the last verified cut, not a null image.
QImage SmartClickCutAtPoint(QImage& screen,
                            QPoint point,
                            const bool* cancel,
                            bool greyScale,
                            TImageSearchAlgorithm algorithm,
                            float tolerance)
{
    QImage cut = SmartCaptureAtPoint(screen, point, cancel, greyScale, algorithm, tolerance);
    if (cut.isNull() || algorithm == TImageSearchAlgorithm::Features)
        return cut;
    // The screen is grey by now when greyScale asked for it, as the cut is.
    const TLineCompareAlgorithm mode = greyScale ? TLineCompareAlgorithm::OneChannel : TLineCompareAlgorithm::RgbSum;
    int x = -1, y = -1;
    // The capture returns no position, so the cut is searched for again to learn where it lies.
    if (!FindBitmapInBitmap(screen, cut, true, tolerance, mode, x, y, cancel))
        return cut;
    QRect place(x, y, cut.width(), cut.height());
    for (;;) {
        const QRect core = place.adjusted(SmartClickTrimPx, SmartClickTrimPx, -SmartClickTrimPx, -SmartClickTrimPx);
        if (core.width() < SmartClickMinPx || core.height() < SmartClickMinPx || !core.contains(point)
            || (cancel && *cancel))
            return cut;
        const QImage inner = screen.copy(core);
        // An earlier lookalike would win the top-to-bottom scan, so a hit elsewhere ends the
        // trimming before `cut` is replaced.
        if (!FindBitmapInBitmap(screen, inner, true, tolerance, mode, x, y, cancel) || QPoint(x, y) != core.topLeft())
            return cut;
        cut = inner;
        place = core;
    }
}

// Grows a region round the point until its picture is found first at its own position. With
// greyScale the caller's screen stays grey, even when the result is null.
QImage SmartCaptureAtPoint(QImage& screen,
                           QPoint point,
                           const bool* cancel,
                           bool greyScale,
                           TImageSearchAlgorithm algorithm,
                           float tolerance)
{
    if (screen.isNull() || !screen.rect().contains(point))
        return {};
    TLineCompareAlgorithm mode = TLineCompareAlgorithm::RgbSum;
    if (greyScale) {
        ToGrayscale(screen);
        mode = TLineCompareAlgorithm::OneChannel;
    }
    QImage converted;
    const PixelView view = mapPixels(screen, converted);
    if (view.isNull())
        return {};
    const QImage& pixels = converted.isNull() ? screen : converted;

    Region region = uniformSquare(view, point);
    if (region.right - region.left > 100 || region.bottom - region.top > 100)
        return {};

    const bool byFeatures = algorithm == TImageSearchAlgorithm::Features;
    const int precision = int(roundHalfEven(double(tolerance)));
    std::vector<QPoint> screenCorners;
    std::vector<TCornerDescriptor> screenDescriptors;
    // The screen's corners do not depend on the region, so they are computed once for all rounds.
    if (byFeatures) {
        screenCorners = FindCornerPoints(view, precision);
        screenDescriptors = CornerDescriptors(view, screenCorners);
    }

    while (!(cancel && *cancel)) {
        region.left = region.left <= 11 ? 0 : region.left - 12;
        region.top = region.top <= 11 ? 0 : region.top - 12;
        region.right = qMin(region.right + 12, view.width - 1);
        region.bottom = qMin(region.bottom + 12, view.height - 1);
        const int width = region.right - region.left;
        const int height = region.bottom - region.top;
        // Away from the edges, a 6-pixel start grows to 30, 54, 78 and 102, then gives up at 126.
        // The second test ends the loop when the region nearly fills the screen.
        if ((width > 120 && height > 120) || (view.width - width < 40 && view.height - height < 40))
            return {};

        const QImage copy = pixels.copy(QRect(region.left, region.top, width, height));
        if (copy.isNull())
            return {};
        int x = -1;
        int y = -1;
        const bool found = byFeatures
                             ? FindBitmapByFeatures(copy, screenCorners, screenDescriptors, precision, x, y)
                             : FindBitmapInBitmap(pixels, copy, true, tolerance, mode, x, y, cancel);
        // A hit elsewhere means the copy is ambiguous, so the region grows to take in more detail.
        if (found && x == region.left && y == region.top)
            return copy;
        // Pending events run between rounds, which gives a handler the chance to set *cancel.
        QCoreApplication::processEvents();
    }
    return {};
}

} // namespace qv
