// SPDX-License-Identifier: GPL-3.0-or-later
// Picture search by corner features, for pictures that may have changed a little (noise, small shifts):
// corners on the red channel, a 25-byte descriptor per corner, nearest-descriptor matching by bit count, and
// a vote over the offsets that the matches imply.
//
// Pictures are 32-bit words 0xAARRGGBB per pixel (see PictureSearch.h). Pure functions without state; any
// thread.
#pragma once

#include "engine/search/PictureSearch.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <vector>

class QImage;

namespace qv {

/// The red values of the 5 × 5 pixels centred on a corner, row by row from the top-left pixel.
using TCornerDescriptor = std::array<std::uint8_t, 25>;

/// A match: index of a haystack descriptor and index of a needle descriptor.
struct TDescriptorMatch {
    int hay = 0;
    int needle = 0;
    friend bool operator==(const TDescriptorMatch&, const TDescriptorMatch&) = default;
};

/// Number of set bits of a byte.
[[nodiscard]] int BitCount(std::uint8_t value) noexcept;
/// The red byte (bits 16..23) of a pixel word.
[[nodiscard]] constexpr std::uint8_t RedOf(std::uint32_t pixel) noexcept
{
    return std::uint8_t(pixel >> 16);
}

/// Corners of a picture on its red channel. A pixel with 3 pixels of room on every side is a corner when nine
/// consecutive pixels of the 16-pixel circle of radius 3 round it all differ from it by more than `threshold`
/// (brighter and darker mixed freely); its score is the largest such difference. A corner is kept when its
/// score is strictly above each of its eight neighbours' (a tie drops both) and it has 4 pixels of room. The
/// corners come row by row from the top, left to right (X = column, Y = row).
[[nodiscard]] std::vector<QPoint> DetectCorners(const PixelView& picture, int threshold);
[[nodiscard]] std::vector<QPoint> DetectCorners(const QImage& picture, int threshold);

/// DetectCorners with the threshold ⌈tolerance × 0.3⌉ (tolerance is the precision, 0..100).
[[nodiscard]] int cornerThreshold(int tolerance) noexcept;
[[nodiscard]] std::vector<QPoint> FindCornerPoints(const PixelView& picture, int tolerance);
[[nodiscard]] std::vector<QPoint> FindCornerPoints(const QImage& picture, int tolerance);

/// One descriptor per corner that has 2 pixels of room on every side (every corner DetectCorners gives has),
/// in the order of the corners. Corners without that room are skipped.
[[nodiscard]] std::vector<TCornerDescriptor> CornerDescriptors(const PixelView& picture,
                                                               const std::vector<QPoint>& corners);
[[nodiscard]] std::vector<TCornerDescriptor> CornerDescriptors(const QImage& picture,
                                                               const std::vector<QPoint>& corners);

/// Bit count of the exclusive-or of two descriptors (0..200).
[[nodiscard]] int descriptorDistance(const TCornerDescriptor& a, const TCornerDescriptor& b) noexcept;

/// For each haystack descriptor in order, the nearest needle descriptor (the lowest index among equally near
/// ones), kept when its distance is below `limit`. The matches come in the order of the haystack descriptors.
[[nodiscard]] std::vector<TDescriptorMatch> MatchDescriptors(const std::vector<TCornerDescriptor>& hayDescriptors,
                                                             const std::vector<TCornerDescriptor>& needleDescriptors,
                                                             int limit);

/// The match limit of a precision: 100 − tolerance, kept within 10..70.
[[nodiscard]] int featureMatchLimit(int tolerance) noexcept;

/// The offset of the needle in the haystack: every match votes for haystack corner − needle corner, and the
/// offset with the most votes wins (one vote suffices). Among offsets with equally many votes the one that
/// received its first vote earliest wins; matches vote in the order of the haystack descriptors, that is in
/// scan order of the haystack corners, so a tie goes to the offset found first from the top left, as in the
/// pixel search. False with x = y = -1 when nothing matches. Matches naming a corner beyond the given lists
/// are ignored.
[[nodiscard]] bool FindByFeatures(const std::vector<QPoint>& hayCorners,
                                  const std::vector<TCornerDescriptor>& hayDescriptors,
                                  const std::vector<QPoint>& needleCorners,
                                  const std::vector<TCornerDescriptor>& needleDescriptors,
                                  int& x,
                                  int& y,
                                  int tolerance);

/// Computes the haystack's corners (FindCornerPoints with `tolerance`) and descriptors, then FindByFeatures.
/// x = y = -1 when nothing is found or the haystack is null.
[[nodiscard]] bool FindByFeaturesInBitmap(const QImage& haystack,
                                          const std::vector<QPoint>& needleCorners,
                                          const std::vector<TCornerDescriptor>& needleDescriptors,
                                          int& x,
                                          int& y,
                                          int tolerance);

/// Computes the needle's corners (FindCornerPoints with `tolerance`) and descriptors, then FindByFeatures
/// against the given haystack features. x = y = -1 when nothing is found or the needle is null.
[[nodiscard]] bool FindBitmapByFeatures(const QImage& needle,
                                        const std::vector<QPoint>& hayCorners,
                                        const std::vector<TCornerDescriptor>& hayDescriptors,
                                        int tolerance,
                                        int& x,
                                        int& y);

} // namespace qv
