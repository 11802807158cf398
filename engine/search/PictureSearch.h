// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a small picture (the needle) inside a larger one (the haystack, as a rule a screen capture) by
// comparing pixels. Pictures are 32-bit words per pixel, 0xAARRGGBB little-endian (bytes blue, green, red,
// alpha), as QImage::Format_ARGB32 / Format_RGB32 lay them out.
//
// The search visits candidate positions top to bottom, left to right, and reports the first one where the
// whole needle matches. Its result is defined by ComparePixel and CompareLine alone; the scan only orders the
// work (cheap single-pixel rejections first) and never changes which position wins.
//
// Thread: the routines keep no state and may run on any thread, except the FindBitmapInBitmap form that takes
// a cancel flag, which processes the calling thread's events and belongs on the main thread.
#pragma once

#include <QPoint>
#include <QtGlobal>

#include <cstdint>
#include <functional>

class QImage;

namespace qv {

/// Comparison mode of the pixel search. Stored in image actions: never renumber.
enum class TLineCompareAlgorithm : int {
    Exact = 0,      ///< equal 32-bit words, alpha included
    RgbSum = 1,     ///< |ΔB| + |ΔG| + |ΔR| ≤ tolerance; a line allows some mismatching pixels
    Cie76 = 2,      ///< CIE76 distance of the Lab colours ≤ tolerance
    OneChannel = 3, ///< |ΔB| ≤ tolerance (grey pictures, whose three channels are equal)
};

/// Search algorithm of an image action. Stored in image actions: never renumber.
enum class TImageSearchAlgorithm : int {
    Automatic = 0,
    PixelCompare = 1,
    Features = 2,
};

/// Read access to a 32-bit picture: the first pixel, the distance between rows in bytes, and the size.
/// Does not own the pixels.
struct PixelView {
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] bool isNull() const noexcept { return bits == nullptr || width <= 0 || height <= 0; }
    [[nodiscard]] const std::uint32_t* row(int y) const noexcept
    {
        return reinterpret_cast<const std::uint32_t*>(bits + qsizetype(y) * bytesPerLine);
    }
    [[nodiscard]] std::uint32_t pixel(int x, int y) const noexcept { return row(y)[x]; }
};

/// Maps `image` for reading. Formats that already hold one 0xAARRGGBB word per pixel are used as they are;
/// any other format is converted to ARGB32 into `converted`, which must outlive the view. A null image gives
/// a null view.
[[nodiscard]] PixelView mapPixels(const QImage& image, QImage& converted);

/// Compares one haystack pixel with one needle pixel (4 bytes each). A tolerance of 0, or the exact mode,
/// compares the words, alpha included. The tolerance is on the 0..255 scale for RgbSum and OneChannel and in
/// CIE76 units for Cie76; a negative or NaN tolerance accepts nothing in the tolerant modes.
[[nodiscard]] bool ComparePixel(const uchar* hay, const uchar* needle, TLineCompareAlgorithm mode, float tolerance);

/// Compares byteCount / 4 pixels of a haystack line with a needle line. Exact (or tolerance 0): the byteCount
/// bytes are equal. RgbSum: the line fails once more pixels mismatch than lineAllowance() allows. Cie76 and
/// OneChannel: the line fails at the first pixel ComparePixel rejects.
[[nodiscard]] bool CompareLine(const uchar* hay,
                               const uchar* needle,
                               int byteCount,
                               TLineCompareAlgorithm mode,
                               float tolerance);

/// Mismatching pixels that an RgbSum line of byteCount bytes allows: tolerance / 255 × byteCount (single
/// precision) rounded half to even. It counts bytes, not pixels, so a line of W pixels allows about
/// 4 × W × tolerance / 255 mismatches.
[[nodiscard]] std::int64_t lineAllowance(float tolerance, int byteCount) noexcept;

/// One pixel search. `afterRow` (optional) runs after every haystack row of candidates that held no match and
/// stops the search by returning true. `acceptMatch` (optional) may turn down a position where the needle
/// matches; the scan then goes on after it. `compareWidth` is the number of pixels of each needle row that the
/// line comparison covers (0 or less: the whole needle width); the three pre-checks are not affected by it.
struct PixelScan {
    TLineCompareAlgorithm mode = TLineCompareAlgorithm::Exact;
    float tolerance = 0;
    bool requireDistinct = false;
    int compareWidth = 0;
    std::function<bool()> afterRow;
    std::function<bool(int x, int y)> acceptMatch;
};

/// The needle's pre-check pixels: its first pixel, its distinctive pixel (the first one, going through the rows
/// from the top and each row from its last column leftwards to column 1, whose word differs from the first
/// pixel; the first pixel itself when there is none) and its centre pixel (width / 2, height / 2).
struct NeedleKeyPixels {
    QPoint distinct;       ///< offset of the distinctive pixel; (0, 0) when the needle has none
    bool hasDistinct = false;
    QPoint centre;
};
[[nodiscard]] NeedleKeyPixels needleKeyPixels(const PixelView& needle);

/// Runs one pixel search. True with `found` set to the first accepted position; false when the needle is not
/// found, when either picture is under 2 pixels wide or high, when the needle is larger than the haystack,
/// when `requireDistinct` is set and the needle is one colour, or when `afterRow` stopped the scan.
[[nodiscard]] bool scanForBitmap(const PixelView& haystack, const PixelView& needle, const PixelScan& scan, QPoint& found);

/// The first occurrence of `needle` in `haystack`, in haystack pixels, written to x and y; on false x and y
/// are left alone. With `cancel`, pending events of the calling thread are processed after each haystack row
/// without a match and the search stops, false, once *cancel is true; the caller must expect re-entrant
/// events during the call.
[[nodiscard]] bool FindBitmapInBitmap(const QImage& haystack,
                                      const QImage& needle,
                                      bool requireDistinct,
                                      float tolerance,
                                      TLineCompareAlgorithm mode,
                                      int& x,
                                      int& y,
                                      const bool* cancel = nullptr);

} // namespace qv
