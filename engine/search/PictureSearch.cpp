// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search/PictureSearch.h"

#include "engine/search/LabColor.h"
#include "model/MacroTypes.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace qv {

namespace {

using Word = std::uint32_t;

inline Word loadWord(const uchar* p) noexcept
{
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline int absDiff(int a, int b) noexcept
{
    return a > b ? a - b : b - a;
}

inline int rgbSum(Word h, Word n) noexcept
{
    return absDiff(int(h & 0xFF), int(n & 0xFF)) + absDiff(int((h >> 8) & 0xFF), int((n >> 8) & 0xFF))
         + absDiff(int((h >> 16) & 0xFF), int((n >> 16) & 0xFF));
}

inline int blueDiff(Word h, Word n) noexcept
{
    return absDiff(int(h & 0xFF), int(n & 0xFF));
}

// For an integer difference d ≥ 0: d ≤ tolerance exactly when d ≤ integerLimit(tolerance). A negative or NaN
// tolerance gives -1, which no difference meets.
int integerLimit(float tolerance) noexcept
{
    if (!(tolerance >= 0.0f))
        return -1;
    if (tolerance >= 1.0e6f)
        return 1 << 20;
    return int(std::floor(tolerance));
}

bool isTolerant(TLineCompareAlgorithm mode, float tolerance) noexcept
{
    return tolerance != 0.0f
        && (mode == TLineCompareAlgorithm::RgbSum || mode == TLineCompareAlgorithm::Cie76
            || mode == TLineCompareAlgorithm::OneChannel);
}

// ---- The comparison modes of the scan. Each holds what it precomputed from the needle and answers the
// three pre-checks and the line test with the same result as ComparePixel and CompareLine. ----

struct KeyWords {
    Word first;
    Word distinct;
    Word centre;
};

// kPrefetchRows: the scan prefetches its pre-check rows, which pays where the pre-checks are cheaper than
// the memory behind them (measured on 3840x2160 screens); CIE76's conversions are not.
struct ExactMode {
    static constexpr bool kPrefetchRows = false;
    KeyWords key;
    const PixelView* needle;
    std::size_t lineBytes;

    bool first(Word h) const noexcept { return h == key.first; }
    bool distinct(Word h) const noexcept { return h == key.distinct; }
    bool centre(Word h) const noexcept { return h == key.centre; }
    bool line(const Word* hay, int row) const noexcept { return std::memcmp(hay, needle->row(row), lineBytes) == 0; }
};

// Mismatching pixels of an RgbSum line, counted eight at a time (in vector registers where the processor has
// them); stops counting once the count exceeds `allowance`. The count does not depend on the order, so the
// line's verdict (count ≤ allowance) is the pixel-by-pixel one.
using U32x8 = std::uint32_t __attribute__((vector_size(32)));
using I32x8 = std::int32_t __attribute__((vector_size(32)));

__attribute__((target_clones("avx2", "default"))) std::int64_t
rgbSumMismatches(const Word* hay, const Word* needle, int width, int limit, std::int64_t allowance) noexcept
{
    std::int64_t mismatches = 0;
    int x = 0;
    const U32x8 byte = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (; x + 8 <= width; x += 8) {
        U32x8 h;
        U32x8 n;
        std::memcpy(&h, hay + x, sizeof h);
        std::memcpy(&n, needle + x, sizeof n);
        I32x8 sum = {};
        for (int shift = 0; shift <= 16; shift += 8) {
            const I32x8 d = reinterpret_cast<I32x8>((h >> shift) & byte) - reinterpret_cast<I32x8>((n >> shift) & byte);
            const I32x8 sign = d >> 31;
            sum += (d ^ sign) - sign;
        }
        const I32x8 bad = sum > limit; // -1 where the pixel mismatches
        mismatches -= bad[0] + bad[1] + bad[2] + bad[3] + bad[4] + bad[5] + bad[6] + bad[7];
        if (mismatches > allowance)
            return mismatches;
    }
    for (; x < width; ++x)
        if (rgbSum(hay[x], needle[x]) > limit && ++mismatches > allowance)
            return mismatches;
    return mismatches;
}

struct RgbSumMode {
    static constexpr bool kPrefetchRows = true;
    KeyWords key;
    const PixelView* needle;
    int width;
    int limit;
    std::int64_t allowance;

    bool first(Word h) const noexcept { return rgbSum(h, key.first) <= limit; }
    bool distinct(Word h) const noexcept { return rgbSum(h, key.distinct) <= limit; }
    bool centre(Word h) const noexcept { return rgbSum(h, key.centre) <= limit; }
    bool line(const Word* hay, int row) const noexcept
    {
        return rgbSumMismatches(hay, needle->row(row), width, limit, allowance) <= allowance;
    }
};

struct OneChannelMode {
    static constexpr bool kPrefetchRows = false;
    KeyWords key;
    const PixelView* needle;
    int width;
    int limit;

    bool first(Word h) const noexcept { return blueDiff(h, key.first) <= limit; }
    bool distinct(Word h) const noexcept { return blueDiff(h, key.distinct) <= limit; }
    bool centre(Word h) const noexcept { return blueDiff(h, key.centre) <= limit; }
    const int* columns; // columnOrder() of the needle
    bool line(const Word* hay, int row) const noexcept
    {
        const Word* n = needle->row(row);
        const int* order = columns + std::size_t(row) * std::size_t(width);
        for (int k = 0; k < width; ++k) {
            const int i = order[k];
            if (blueDiff(hay[i], n[i]) > limit)
                return false;
        }
        return true;
    }
};

// A needle pixel prepared for the CIE76 test: its Lab colour and the range of luminance Y outside which no
// colour can lie within the tolerance. The range is widened by a margin far above the rounding error of the
// single-precision conversion, so it only skips conversions whose distance is certainly too large; every
// other colour gets the full distance, computed exactly as ColorDistanceLab computes it.
struct LabPixel {
    Word word = 0;
    LabColor lab;
    float yLow = 0;
    float yHigh = 0;
    /// For the three pre-check pixels, which every candidate meets: the colours that may lie within the
    /// tolerance, so that nearly every other colour is turned down without a conversion.
    const LabReach* reach = nullptr;
};

double luminanceForLightness(double L) noexcept
{
    const double u = (L + 16.0) / 116.0;
    const double t = u > 0.206893 ? u * u * u : (u - 16.0 / 116.0) / 7.787;
    return t * 100.0;
}

LabPixel prepareLab(Word w, float tolerance) noexcept
{
    LabPixel p;
    p.word = w;
    p.lab = ColorToLab(w);
    const double reach = double(tolerance) * (1.0 + 1e-5) + 0.01;
    p.yLow = float(luminanceForLightness(double(p.lab.L) - reach) - 1e-3);
    p.yHigh = float(luminanceForLightness(double(p.lab.L) + reach) + 1e-3);
    return p;
}

// The Lab colours of the haystack colours met last, by colour (alpha ignored, as the conversion ignores it).
// Screens hold few distinct colours, so most conversions are found here.
class LabMemo
{
public:
    LabColor of(Word colour) noexcept
    {
        const Word rgb = colour & 0xFFFFFFu;
        Slot& slot = m_slots[(rgb * 2654435761u) >> (32 - kBits)];
        if (slot.key != (rgb | kFilled)) {
            slot.key = rgb | kFilled;
            slot.lab = ColorToLab(rgb);
        }
        return slot.lab;
    }

private:
    static constexpr int kBits = 12;
    static constexpr Word kFilled = 0x1000000u;
    struct Slot {
        Word key = 0;
        LabColor lab;
    };
    std::vector<Slot> m_slots = std::vector<Slot>(std::size_t(1) << kBits);
};

struct Cie76Mode {
    static constexpr bool kPrefetchRows = false;
    LabPixel key[3];
    std::vector<LabPixel> pixels; // the needle's compared pixels, row by row
    int width;
    float tolerance;
    LabMemo* memo;

    bool accepts(Word h, const LabPixel& n) const noexcept
    {
        if (h == n.word)
            return true; // distance 0; the tolerance is positive here
        if (n.reach != nullptr && !n.reach->mayReach(h))
            return false;
        const float y = labLuminanceY(h);
        if (y < n.yLow || y > n.yHigh)
            return false;
        return labDistance(memo->of(h), n.lab) <= tolerance;
    }
    bool first(Word h) const noexcept { return accepts(h, key[0]); }
    bool distinct(Word h) const noexcept { return accepts(h, key[1]); }
    bool centre(Word h) const noexcept { return accepts(h, key[2]); }
    const int* columns; // columnOrder() of the needle
    bool line(const Word* hay, int row) const noexcept
    {
        const std::size_t start = std::size_t(row) * std::size_t(width);
        const LabPixel* n = pixels.data() + start;
        const int* order = columns + start;
        for (int k = 0; k < width; ++k) {
            const int i = order[k];
            if (!accepts(hay[i], n[i]))
                return false;
        }
        return true;
    }
};

// A candidate matches only when every needle line passes, and each line's test is independent of the others,
// so the lines may be tried in any order without changing the result. Lines with many pixels unlike the
// first pixel go first: on a plain background they fail at once, where the top lines may be as plain as the
// background (a needle of an icon on white with white lines on top).
std::vector<int> lineOrder(const PixelView& needle)
{
    std::vector<std::pair<int, int>> weighted; // (pixels unlike the first pixel, line)
    weighted.reserve(std::size_t(needle.height));
    const Word first = needle.pixel(0, 0);
    for (int y = 0; y < needle.height; ++y) {
        const Word* row = needle.row(y);
        int unlike = 0;
        for (int x = 0; x < needle.width; ++x)
            unlike += row[x] != first ? 1 : 0;
        weighted.emplace_back(unlike, y);
    }
    std::stable_sort(weighted.begin(), weighted.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> order;
    order.reserve(weighted.size());
    for (const auto& w : weighted)
        order.push_back(w.second);
    return order;
}

// Within a line the tolerant modes judge each pixel on its own (RgbSum counts the failures), so the pixels
// may be tried in any order as well: those unlike the needle's first pixel first, then the rest, each group
// from the left. Row by row, `width` columns per row.
std::vector<int> columnOrder(const PixelView& needle, int width)
{
    std::vector<int> order;
    order.reserve(std::size_t(width) * std::size_t(needle.height));
    const Word first = needle.pixel(0, 0);
    for (int y = 0; y < needle.height; ++y) {
        const Word* row = needle.row(y);
        for (int x = 0; x < width; ++x)
            if (row[x] != first)
                order.push_back(x);
        for (int x = 0; x < width; ++x)
            if (row[x] == first)
                order.push_back(x);
    }
    return order;
}

/// Pixels of one 64-byte cache line, and how far ahead of the scanned position a scan whose mode asks for
/// it (kPrefetchRows) prefetches (1 KiB: enough to hide the memory's latency, near enough to stay cached).
constexpr int kPositionsPerLine = 64 / int(sizeof(Word));
constexpr int kPrefetchAhead = 256;

template <class Mode>
bool scanWith(const PixelView& hay, const PixelView& needle, const NeedleKeyPixels& key, const PixelScan& scan,
              const Mode& mode, QPoint& found)
{
    const int lastX = hay.width - needle.width;
    const int lastY = hay.height - needle.height;
    const int dx = key.distinct.x();
    const int dy = key.distinct.y();
    const int cx = key.centre.x();
    const int cy = key.centre.y();
    const std::vector<int> rowOrder = lineOrder(needle);
    // The line that turned down the last candidate; it is tried first, since neighbouring candidates tend
    // to fail on the same line (a background that passes the pre-checks and the plainer lines).
    int lastFailed = -1;
    for (int y = 0; y <= lastY; ++y) {
        const Word* firstRow = hay.row(y);
        const Word* distinctRow = hay.row(y + dy) + dx;
        const Word* centreRow = hay.row(y + cy) + cx;
        const auto matchesAt = [&](int x) {
            if (!mode.first(firstRow[x]) || !mode.distinct(distinctRow[x]) || !mode.centre(centreRow[x]))
                return false;
            if (lastFailed >= 0 && !mode.line(hay.row(y + lastFailed) + x, lastFailed))
                return false;
            for (int row : rowOrder) {
                if (row != lastFailed && !mode.line(hay.row(y + row) + x, row)) {
                    lastFailed = row;
                    return false;
                }
            }
            return !scan.acceptMatch || scan.acceptMatch(x, y);
        };
        if constexpr (Mode::kPrefetchRows) {
            // A screen of 3840x2160 (33 MB) outgrows the caches, and the processor's own prefetch falls
            // behind the three rows the pre-checks stream through: each cache line's worth of positions
            // asks for the pixels kPrefetchAhead positions on (never past the row's last position).
            for (int chunk = 0; chunk <= lastX; chunk += kPositionsPerLine) {
                const int ahead = std::min(chunk + kPrefetchAhead, lastX);
                __builtin_prefetch(firstRow + ahead);
                __builtin_prefetch(distinctRow + ahead);
                __builtin_prefetch(centreRow + ahead);
                const int chunkEnd = std::min(chunk + kPositionsPerLine - 1, lastX);
                for (int x = chunk; x <= chunkEnd; ++x) {
                    if (matchesAt(x)) {
                        found = QPoint(x, y);
                        return true;
                    }
                }
            }
        } else {
            for (int x = 0; x <= lastX; ++x) {
                if (matchesAt(x)) {
                    found = QPoint(x, y);
                    return true;
                }
            }
        }
        if (scan.afterRow && scan.afterRow())
            return false;
    }
    return false;
}

} // namespace

PixelView mapPixels(const QImage& image, QImage& converted)
{
    if (image.isNull())
        return {};
    const QImage* source = &image;
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        converted = image.convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            return {};
        source = &converted;
        break;
    }
    return PixelView{source->constBits(), source->bytesPerLine(), source->width(), source->height()};
}

std::int64_t lineAllowance(float tolerance, int byteCount) noexcept
{
    const float allowance = tolerance / 255.0f * float(byteCount);
    return roundHalfEven(double(allowance));
}

bool ComparePixel(const uchar* hay, const uchar* needle, TLineCompareAlgorithm mode, float tolerance)
{
    const Word h = loadWord(hay);
    const Word n = loadWord(needle);
    if (!isTolerant(mode, tolerance))
        return h == n;
    switch (mode) {
    case TLineCompareAlgorithm::RgbSum:
        return float(rgbSum(h, n)) <= tolerance;
    case TLineCompareAlgorithm::OneChannel:
        return float(blueDiff(h, n)) <= tolerance;
    case TLineCompareAlgorithm::Cie76:
        return ColorDistanceLab(h, n) <= tolerance;
    case TLineCompareAlgorithm::Exact:
        break;
    }
    return h == n;
}

bool CompareLine(const uchar* hay, const uchar* needle, int byteCount, TLineCompareAlgorithm mode, float tolerance)
{
    if (byteCount <= 0)
        return true;
    if (!isTolerant(mode, tolerance))
        return std::memcmp(hay, needle, std::size_t(byteCount)) == 0;
    const int pixels = byteCount / 4;
    if (mode == TLineCompareAlgorithm::RgbSum) {
        const std::int64_t allowance = lineAllowance(tolerance, byteCount);
        std::int64_t mismatches = 0;
        for (int i = 0; i < pixels; ++i) {
            if (!ComparePixel(hay + 4 * i, needle + 4 * i, mode, tolerance) && ++mismatches > allowance)
                return false;
        }
        return true;
    }
    for (int i = 0; i < pixels; ++i) {
        if (!ComparePixel(hay + 4 * i, needle + 4 * i, mode, tolerance))
            return false;
    }
    return true;
}

NeedleKeyPixels needleKeyPixels(const PixelView& needle)
{
    NeedleKeyPixels key;
    key.centre = QPoint(needle.width / 2, needle.height / 2);
    if (needle.isNull())
        return key;
    const Word first = needle.pixel(0, 0);
    for (int y = 0; y < needle.height && !key.hasDistinct; ++y) {
        const Word* row = needle.row(y);
        for (int x = needle.width - 1; x >= 1; --x) {
            if (row[x] != first) {
                key.distinct = QPoint(x, y);
                key.hasDistinct = true;
                break;
            }
        }
    }
    return key;
}

bool scanForBitmap(const PixelView& haystack, const PixelView& needle, const PixelScan& scan, QPoint& found)
{
    if (haystack.isNull() || needle.isNull() || haystack.width < 2 || haystack.height < 2 || needle.width < 2
        || needle.height < 2)
        return false;
    if (needle.width > haystack.width || needle.height > haystack.height)
        return false;
    const NeedleKeyPixels key = needleKeyPixels(needle);
    if (!key.hasDistinct && scan.requireDistinct)
        return false;

    const int width = scan.compareWidth > 0 ? qMin(scan.compareWidth, needle.width) : needle.width;
    const KeyWords words{needle.pixel(0, 0), needle.pixel(key.distinct.x(), key.distinct.y()),
                         needle.pixel(key.centre.x(), key.centre.y())};
    const float tolerance = scan.tolerance;
    if (!isTolerant(scan.mode, tolerance)) {
        const ExactMode mode{words, &needle, std::size_t(width) * 4};
        return scanWith(haystack, needle, key, scan, mode, found);
    }
    if (!(tolerance > 0.0f))
        return false; // a negative or NaN tolerance accepts no pixel
    const std::vector<int> columns = columnOrder(needle, width);
    switch (scan.mode) {
    case TLineCompareAlgorithm::RgbSum: {
        const RgbSumMode mode{words, &needle, width, integerLimit(tolerance), lineAllowance(tolerance, width * 4)};
        return scanWith(haystack, needle, key, scan, mode, found);
    }
    case TLineCompareAlgorithm::OneChannel: {
        const OneChannelMode mode{words, &needle, width, integerLimit(tolerance), columns.data()};
        return scanWith(haystack, needle, key, scan, mode, found);
    }
    case TLineCompareAlgorithm::Cie76: {
        LabMemo memo;
        const auto reach = std::make_unique<std::array<LabReach, 3>>(std::array<LabReach, 3>{
            LabReach(words.first, tolerance), LabReach(words.distinct, tolerance), LabReach(words.centre, tolerance)});
        Cie76Mode mode{{prepareLab(words.first, tolerance), prepareLab(words.distinct, tolerance),
                        prepareLab(words.centre, tolerance)},
                       {},
                       width,
                       tolerance,
                       &memo,
                       columns.data()};
        for (std::size_t k = 0; k < 3; ++k)
            mode.key[k].reach = &(*reach)[k];
        mode.pixels.reserve(std::size_t(width) * std::size_t(needle.height));
        for (int y = 0; y < needle.height; ++y) {
            for (int x = 0; x < width; ++x)
                mode.pixels.push_back(prepareLab(needle.pixel(x, y), tolerance));
        }
        return scanWith(haystack, needle, key, scan, mode, found);
    }
    case TLineCompareAlgorithm::Exact:
        break;
    }
    return false;
}

bool FindBitmapInBitmap(const QImage& haystack,
                        const QImage& needle,
                        bool requireDistinct,
                        float tolerance,
                        TLineCompareAlgorithm mode,
                        int& x,
                        int& y,
                        const bool* cancel)
{
    QImage hayCopy;
    QImage needleCopy;
    const PixelView hay = mapPixels(haystack, hayCopy);
    const PixelView ndl = mapPixels(needle, needleCopy);
    PixelScan scan;
    scan.mode = mode;
    scan.tolerance = tolerance;
    scan.requireDistinct = requireDistinct;
    if (cancel) {
        scan.afterRow = [cancel] {
            QCoreApplication::processEvents();
            return *cancel;
        };
    }
    QPoint found;
    if (!scanForBitmap(hay, ndl, scan, found))
        return false;
    x = found.x();
    y = found.y();
    return true;
}

} // namespace qv
