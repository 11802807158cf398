// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search/CornerFeatures.h"

#include <QImage>

#include <bit>
#include <cstring>
#include <unordered_map>

namespace qv {

namespace {

// The circle of radius 3 round a pixel, in the order the consecutive-run test walks it.
constexpr int kRing[16][2] = {{0, -3}, {1, -3}, {2, -2}, {3, -1}, {3, 0},  {3, 1},  {2, 2},   {1, 3},
                              {0, 3},  {-1, 3}, {-2, 2}, {-3, 1}, {-3, 0}, {-3, -1}, {-2, -2}, {-1, -3}};

// Filled at compile time and read through BitCount, which descriptorDistance uses. The matching
// loop counts whole 64-bit words instead.
constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[std::size_t(v)] = std::uint8_t(std::popcount(unsigned(v)));
    return t;
}();

// A descriptor in four 64-bit words (bytes 25..31 zero), so a distance is four popcounts.
struct PackedDescriptor {
    // The 25 descriptor bytes fill w[0] to w[2] and one byte of w[3].
    std::uint64_t w[4];
};

[[gnu::always_inline]] inline PackedDescriptor pack(const TCornerDescriptor& d) noexcept
{
    // The zeroing matters: the copy below writes 25 of the 32 bytes, and indeterminate bytes in
    // the rest would add random bits to every distance.
    PackedDescriptor p{{0, 0, 0, 0}};
    std::memcpy(p.w, d.data(), d.size());
    return p;
}

// Gives the same number as descriptorDistance, since the zero padding of both sides cancels in the
// exclusive-or. It is forced inline, like pack, so that the bit counts are compiled for the
// processor features of the function it ends up in.
[[gnu::always_inline]] inline int packedDistance(const PackedDescriptor& a, const PackedDescriptor& b) noexcept
{
    return __builtin_popcountll(a.w[0] ^ b.w[0]) + __builtin_popcountll(a.w[1] ^ b.w[1])
         + __builtin_popcountll(a.w[2] ^ b.w[2]) + __builtin_popcountll(a.w[3] ^ b.w[3]);
}

// `converted` belongs to the caller. Each caller here declares it in its own scope and uses the
// view only while it lives.
PixelView viewOf(const QImage& image, QImage& converted)
{
    return mapPixels(image, converted);
}

// Sixteen neighbouring pixels at once, in vector registers: the same test and score as the pixel loop in
// DetectCorners, lane by lane.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Mask16 = std::int8_t __attribute__((vector_size(16)));

inline Bytes16 load16(const std::uint8_t* p) noexcept
{
    // The copy lets p have any alignment; reading through a vector pointer would require a 16-byte
    // boundary.
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class Vector, class Lane>
inline Vector splat(Lane value) noexcept
{
    Vector v;
    for (int i = 0; i < 16; ++i)
        v[i] = value;
    return v;
}

inline bool anyLane(Mask16 m) noexcept
{
    std::uint64_t half[2];
    std::memcpy(half, &m, sizeof half);
    return (half[0] | half[1]) != 0;
}

// Scores the pixels centre[0] to centre[15] into out[0] to out[15]. Each of the sixteen needs 3
// pixels of room, because 16 bytes are loaded at every ring offset. When no lane passes the quick
// test, `out` is left alone, so it must already hold zeros.
void scoreSixteen(const std::uint8_t* centre, const std::ptrdiff_t* ring, int threshold, std::uint8_t* out) noexcept
{
    const Bytes16 c = load16(centre);
    // Clamping keeps the meaning of thresholds outside a byte. From 255 up no difference can
    // exceed the limit; below 0 even a difference of 0 counts, which an unsigned compare with 0
    // would miss, so `always` sets those lanes.
    const Bytes16 limit = splat<Bytes16>(std::uint8_t(threshold < 0 ? 0 : threshold > 255 ? 255 : threshold));
    const Mask16 always = splat<Mask16>(std::int8_t(threshold < 0 ? -1 : 0)); // every difference counts
    const auto difference = [&](int i) {
        const Bytes16 p = load16(centre + ring[i]);
        // The lanes are unsigned bytes, so the smaller is taken from the larger. With centre 200
        // and neighbour 10 this gives 190, where 10 - 200 would wrap to 66.
        const Bytes16 hi = p > c ? p : c;
        const Bytes16 lo = p > c ? c : p;
        return Bytes16(hi - lo);
    };
    const auto beyond = [&](Bytes16 d) { return Mask16(d > limit) | always; };
    const Mask16 n0 = beyond(difference(0));
    const Mask16 n4 = beyond(difference(4));
    const Mask16 n8 = beyond(difference(8));
    const Mask16 n12 = beyond(difference(12));
    // Leaves early only if all sixteen lanes fail. A lane that fails beside one that passes still
    // ends at 0, as the full test below cannot succeed for it.
    if (!anyLane((n0 & n4) | (n4 & n8) | (n8 & n12) | (n12 & n0)))
        return;
    Mask16 run[16];
    Bytes16 best = Bytes16{};
    for (int i = 0; i < 16; ++i) {
        const Bytes16 d = difference(i);
        // The largest of all sixteen differences, including those of circle pixels outside the run
        // of nine.
        best = d > best ? d : best;
        run[i] = beyond(d);
    }
    // The single-pixel masks are kept because the doubling below overwrites run[], and the ninth
    // pixel of a run is tested against them.
    const Mask16 first[16] = {run[0], run[1], run[2],  run[3],  run[4],  run[5],  run[6],  run[7],
                              run[8], run[9], run[10], run[11], run[12], run[13], run[14], run[15]};
    // run[s] becomes "circle pixels s .. s+1 beyond", then s .. s+3, then s .. s+7
    for (int span = 1; span <= 4; span *= 2) {
        // A separate array is needed because the index wraps: updating in place, run[15] would
        // read a run[0] that has already been combined.
        Mask16 next[16];
        for (int i = 0; i < 16; ++i)
            next[i] = run[i] & run[(i + span) & 15];
        for (int i = 0; i < 16; ++i)
            run[i] = next[i];
    }
    Mask16 corner = Mask16{};
    // Eight pixels from i plus pixel i + 8 make nine. For i = 12 these are pixels 12 to 15 and 0
    // to 3, then pixel (12 + 8) & 15 = 4.
    for (int i = 0; i < 16; ++i)
        corner |= run[i] & first[(i + 8) & 15];
    // A mask lane is all ones or zero, so the AND keeps the largest difference for corners and
    // writes 0 for the rest.
    const Bytes16 score = Bytes16(corner) & best;
    std::memcpy(out, &score, sizeof score);
}

} // namespace

int BitCount(std::uint8_t value) noexcept
{
    return kBitCounts[value];
}

// Works in two passes over a score table: the first scores every pixel with 3 pixels of room, the
// second keeps the strict local maxima. The second starts only when the table is complete, since
// it compares with the row below.
std::vector<QPoint> DetectCorners(const PixelView& picture, int threshold)
{
    std::vector<QPoint> corners;
    const int width = picture.width;
    const int height = picture.height;
    if (picture.isNull() || width < 9 || height < 9)
        return corners; // no pixel has the 4 pixels of room that suppression asks for

    // The red plane and the score table, one byte per pixel (a score is at most 255).
    const std::size_t w = std::size_t(width);
    // Rows are packed without gaps, so one set of ring offsets fits every pixel.
    std::vector<std::uint8_t> red(w * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = picture.row(y);
        std::uint8_t* out = red.data() + std::size_t(y) * w;
        for (int x = 0; x < width; ++x)
            out[x] = RedOf(row[x]);
    }
    // Zero means "no corner". The outer 3 pixels are never scored and keep this value, as do
    // pixels that fail the test.
    std::vector<std::uint8_t> score(red.size(), 0);

    // Ring positions as distances in the red plane. With width 100, the entry {1, -3} becomes -3 ×
    // 100 + 1 = -299.
    std::ptrdiff_t ring[16];
    for (int i = 0; i < 16; ++i)
        ring[i] = std::ptrdiff_t(kRing[i][1]) * std::ptrdiff_t(width) + kRing[i][0];

    for (int y = 3; y <= height - 4; ++y) {
        const std::uint8_t* line = red.data() + std::size_t(y) * w;
        std::uint8_t* scoreLine = score.data() + std::size_t(y) * w;
        int x = 3;
        // The last of the sixteen pixels, x + 15, must have its 3 pixels of room too. At width 40
        // the blocks start at 3 and 19, and the loop below finishes columns 35 and 36. Pictures
        // narrower than 22 pixels go through that loop alone.
        for (; x + 15 <= width - 4; x += 16)
            scoreSixteen(line + x, ring, threshold, scoreLine + x);
        for (; x <= width - 4; ++x) {
            const std::uint8_t* p = line + x;
            const int c = *p;
            const auto beyond = [&](int i) {
                const int d = int(p[ring[i]]) - c;
                return (d > threshold || -d > threshold) ? 1u : 0u;
            };
            // Nine consecutive circle pixels always include two neighbouring ones of the pixels 0, 4, 8, 12.
            const unsigned n0 = beyond(0);
            const unsigned n4 = beyond(4);
            const unsigned n8 = beyond(8);
            const unsigned n12 = beyond(12);
            // For example, the run 1 to 9 holds 4 and 8, and the run 13 to 5 across the wrap holds
            // 0 and 4. Most of the work is skipped when no such pair exists.
            if (!((n0 & n4) | (n4 & n8) | (n8 & n12) | (n12 & n0)))
                continue;
            std::uint32_t mask = 0;
            int best = 0;
            for (int i = 0; i < 16; ++i) {
                const int d = int(p[ring[i]]) - c;
                const int ad = d < 0 ? -d : d;
                if (ad > threshold)
                    mask |= 1u << i;
                if (ad > best)
                    best = ad;
            }
            // The mask is repeated in the upper half so that a run crossing from pixel 15 to pixel
            // 0 is unbroken. Pixels 12 to 15 and 0 to 4 give mask 0xF01F, and bits 12 to 20 of m
            // are then all set.
            const std::uint32_t m = mask | (mask << 16);
            const std::uint32_t run2 = m & (m >> 1);
            const std::uint32_t run4 = run2 & (run2 >> 2);
            const std::uint32_t run8 = run4 & (run4 >> 4);
            // Bit s is set when pixels s to s + 8 are all beyond the threshold: eight from the
            // doubling, the ninth from m shifted by 8.
            const std::uint32_t run9 = run8 & (m >> 8);
            // Starts 0 to 15 cover every run on the circle; the upper bits only repeat them or
            // lack bits shifted out at the top.
            if (run9 & 0xFFFFu)
                scoreLine[x] = std::uint8_t(best);
        }
    }

    // One pixel further in than the scoring, so all eight neighbours read below are pixels that
    // were scored.
    for (int y = 4; y <= height - 5; ++y) {
        const std::uint8_t* s = score.data() + std::size_t(y) * w;
        for (int x = 4; x <= width - 5; ++x) {
            const int v = s[x];
            if (v == 0)
                continue;
            const std::uint8_t* up = s - w;
            const std::uint8_t* down = s + w;
            if (v > s[x - 1] && v > s[x + 1] && v > up[x - 1] && v > up[x] && v > up[x + 1] && v > down[x - 1]
                && v > down[x] && v > down[x + 1])
                corners.emplace_back(x, y);
        }
    }
    return corners;
}

std::vector<QPoint> DetectCorners(const QImage& picture, int threshold)
{
    QImage converted;
    return DetectCorners(viewOf(picture, converted), threshold);
}

int cornerThreshold(int tolerance) noexcept
{
    // ⌈tolerance × 3 / 10⌉ in integers, so 50 gives exactly 15.
    const long long t = 3LL * tolerance;
    // Integer division truncates toward zero, so a positive value is raised by 9 first: 51 gives
    // (153 + 9) / 10 = 16. For a negative value truncation already rounds up: -5 gives -(15 / 10)
    // = -1. The long long keeps 3 × tolerance from overflowing.
    return int(t >= 0 ? (t + 9) / 10 : -((-t) / 10));
}

std::vector<QPoint> FindCornerPoints(const PixelView& picture, int tolerance)
{
    return DetectCorners(picture, cornerThreshold(tolerance));
}

std::vector<QPoint> FindCornerPoints(const QImage& picture, int tolerance)
{
    return DetectCorners(picture, cornerThreshold(tolerance));
}

std::vector<TCornerDescriptor> CornerDescriptors(const PixelView& picture, const std::vector<QPoint>& corners)
{
    std::vector<TCornerDescriptor> descriptors;
    if (picture.isNull())
        return descriptors;
    descriptors.reserve(corners.size());
    for (const QPoint& c : corners) {
        const int x = c.x();
        const int y = c.y();
        // Skipping a corner shifts the descriptors after it, while FindByFeatures pairs corner and
        // descriptor by index. That pairing holds only for lists in which every corner has this
        // room.
        if (!(x > 1 && y > 1 && x + 2 < picture.width && y + 2 < picture.height))
            continue;
        TCornerDescriptor d;
        // Runs from 0 to 24 over the 5 × 5 pixels, so every byte of the uninitialised array is
        // written.
        std::size_t k = 0;
        for (int row = y - 2; row <= y + 2; ++row) {
            const std::uint32_t* line = picture.row(row);
            for (int col = x - 2; col <= x + 2; ++col)
                d[k++] = RedOf(line[col]);
        }
        descriptors.push_back(d);
    }
    return descriptors;
}

std::vector<TCornerDescriptor> CornerDescriptors(const QImage& picture, const std::vector<QPoint>& corners)
{
    QImage converted;
    return CornerDescriptors(viewOf(picture, converted), corners);
}

// Byte-by-byte form of packedDistance, for descriptors that have not been packed.
int descriptorDistance(const TCornerDescriptor& a, const TCornerDescriptor& b) noexcept
{
    int bits = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        bits += BitCount(std::uint8_t(a[i] ^ b[i]));
    return bits;
}

namespace {

// The nearest-descriptor loop. It is compiled into two functions: one for any x86-64 processor and, where
// the compiler can, one that uses the processor's bit-count instruction, chosen at run time. Both give the
// same matches.
[[gnu::always_inline]] inline void matchLoop(const std::vector<TCornerDescriptor>& hayDescriptors,
                                             const std::vector<PackedDescriptor>& needle,
                                             int limit,
                                             std::vector<TDescriptorMatch>& matches)
{
    const int count = int(needle.size());
    for (std::size_t i = 0; i < hayDescriptors.size(); ++i) {
        const PackedDescriptor h = pack(hayDescriptors[i]);
        // Needs at least one needle descriptor; MatchDescriptors returns before the loop when
        // there are none.
        int best = packedDistance(h, needle[0]);
        int bestIndex = 0;
        // A later descriptor must be strictly nearer to win, so nothing beats distance 0.
        for (int j = 1; j < count && best > 0; ++j) {
            const int d = packedDistance(h, needle[std::size_t(j)]);
            if (d < best) {
                best = d;
                bestIndex = j;
            }
        }
        // The limit itself is excluded: with limit 50 a distance of 49 matches and 50 does not.
        if (best < limit)
            matches.push_back({int(i), bestIndex});
    }
}

void matchPortable(const std::vector<TCornerDescriptor>& hayDescriptors,
                   const std::vector<PackedDescriptor>& needle,
                   int limit,
                   std::vector<TDescriptorMatch>& matches)
{
    matchLoop(hayDescriptors, needle, limit, matches);
}

#if defined(__GNUC__) && defined(__x86_64__)
// To be called only after hasPopcnt() returned true, since a processor without the instruction
// cannot run this code. matchLoop is inlined here so that its bit counts are built for this
// target.
__attribute__((target("popcnt"))) void matchPopcnt(const std::vector<TCornerDescriptor>& hayDescriptors,
                                                   const std::vector<PackedDescriptor>& needle,
                                                   int limit,
                                                   std::vector<TDescriptorMatch>& matches)
{
    matchLoop(hayDescriptors, needle, limit, matches);
}
bool hasPopcnt() noexcept
{
    // The processor is asked once; initialisation of a local static is thread-safe, so concurrent
    // searches may arrive here together.
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
}
#endif

} // namespace

std::vector<TDescriptorMatch> MatchDescriptors(const std::vector<TCornerDescriptor>& hayDescriptors,
                                               const std::vector<TCornerDescriptor>& needleDescriptors,
                                               int limit)
{
    std::vector<TDescriptorMatch> matches;
    if (needleDescriptors.empty())
        return matches;
    // The needle is packed once up front because it is scanned again for every haystack
    // descriptor, while each of those is packed only when its turn comes.
    std::vector<PackedDescriptor> needle;
    needle.reserve(needleDescriptors.size());
    for (const auto& d : needleDescriptors)
        needle.push_back(pack(d));
#if defined(__GNUC__) && defined(__x86_64__)
    if (hasPopcnt()) {
        matchPopcnt(hayDescriptors, needle, limit, matches);
        return matches;
    }
#endif
    matchPortable(hayDescriptors, needle, limit, matches);
    return matches;
}

int featureMatchLimit(int tolerance) noexcept
{
    // A higher precision demands nearer descriptors: 0 gives 100, cut to 70; 50 gives 50; 95 gives
    // 5, raised to 10. The long long keeps the subtraction from overflowing for extreme values.
    const long long limit = 100LL - tolerance;
    return int(limit < 10 ? 10 : limit > 70 ? 70 : limit);
}

bool FindByFeatures(const std::vector<QPoint>& hayCorners,
                    const std::vector<TCornerDescriptor>& hayDescriptors,
                    const std::vector<QPoint>& needleCorners,
                    const std::vector<TCornerDescriptor>& needleDescriptors,
                    int& x,
                    int& y,
                    int tolerance)
{
    // Set first, so that every return of false leaves -1 in both.
    x = -1;
    y = -1;
    const std::vector<TDescriptorMatch> matches =
        MatchDescriptors(hayDescriptors, needleDescriptors, featureMatchLimit(tolerance));

    // The vote table in the order in which its offsets received their first vote.
    std::vector<std::pair<QPoint, int>> votes;
    // Maps an offset to its index in `votes`. The map has no dependable order, so the winner is
    // picked from the vector, which keeps the first-vote order that decides ties.
    std::unordered_map<std::uint64_t, std::size_t> slotOf;
    for (const TDescriptorMatch& m : matches) {
        if (std::size_t(m.hay) >= hayCorners.size() || std::size_t(m.needle) >= needleCorners.size())
            continue;
        // Where the needle's top-left pixel would lie: haystack corner (120, 80) and needle corner
        // (20, 30) vote for (100, 50). Either part can be negative.
        const QPoint offset = hayCorners[std::size_t(m.hay)] - needleCorners[std::size_t(m.needle)];
        // x goes into the upper 32 bits and y into the lower. The cast through 32 bits stops a
        // negative y from spreading its sign over x, so different offsets have different keys.
        const std::uint64_t key = (std::uint64_t(std::uint32_t(offset.x())) << 32) | std::uint32_t(offset.y());
        // votes.size() is the index the new entry is about to get. For a known offset nothing is
        // inserted, and `it` leads to its existing entry.
        const auto [it, inserted] = slotOf.try_emplace(key, votes.size());
        if (inserted)
            votes.emplace_back(offset, 1);
        else
            ++votes[it->second].second;
    }
    if (votes.empty())
        return false;
    std::size_t winner = 0;
    for (std::size_t i = 1; i < votes.size(); ++i) {
        // Strictly more votes are needed to take over, so with counts 3, 5, 5 the second entry
        // wins.
        if (votes[i].second > votes[winner].second)
            winner = i;
    }
    x = votes[winner].first.x();
    y = votes[winner].first.y();
    return true;
}

namespace {

// The corners (FindCornerPoints with `tolerance`) and descriptors of a picture; false for a null picture.
bool featuresOf(const QImage& picture, int tolerance, std::vector<QPoint>& corners,
                std::vector<TCornerDescriptor>& descriptors)
{
    // One conversion serves both steps, and `converted` outlives the view. On a null picture the
    // two output lists are left as they were.
    QImage converted;
    const PixelView view = viewOf(picture, converted);
    if (view.isNull())
        return false;
    corners = FindCornerPoints(view, tolerance);
    descriptors = CornerDescriptors(view, corners);
    return true;
}

} // namespace

bool FindByFeaturesInBitmap(const QImage& haystack,
                            const std::vector<QPoint>& needleCorners,
                            const std::vector<TCornerDescriptor>& needleDescriptors,
                            int& x,
                            int& y,
                            int tolerance)
{
    // Needed here as well, because a null haystack returns before FindByFeatures sets them.
    x = -1;
    y = -1;
    std::vector<QPoint> corners;
    std::vector<TCornerDescriptor> descriptors;
    if (!featuresOf(haystack, tolerance, corners, descriptors))
        return false;
    // The same tolerance sets both the corner threshold above and the match limit here.
    return FindByFeatures(corners, descriptors, needleCorners, needleDescriptors, x, y, tolerance);
}

// The counterpart of FindByFeaturesInBitmap: the haystack's features come ready-made, so several
// needles can be searched without computing them again.
bool FindBitmapByFeatures(const QImage& needle,
                          const std::vector<QPoint>& hayCorners,
                          const std::vector<TCornerDescriptor>& hayDescriptors,
                          int tolerance,
                          int& x,
                          int& y)
{
    x = -1;
    y = -1;
    std::vector<QPoint> corners;
    std::vector<TCornerDescriptor> descriptors;
    if (!featuresOf(needle, tolerance, corners, descriptors))
        return false;
    return FindByFeatures(hayCorners, hayDescriptors, corners, descriptors, x, y, tolerance);
}

} // namespace qv
