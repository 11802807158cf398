// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search/LabColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// The sRGB transfer curve undone for each byte value, times 100. Built once with the conversion's own float
// expression, so the table is the conversion and not an approximation of it.
const std::array<float, 256>& linearTable() noexcept
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const float v = float(c) / 255.0f;
            const float lin = v > 0.04045f ? std::pow((v + 0.055f) / 1.055f, 2.4f) : v / 12.92f;
            t[std::size_t(c)] = lin * 100.0f;
        }
        return t;
    }();
    return table;
}

float labF(float t) noexcept
{
    return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f;
}

// f(X), f(Y) and f(Z) of the conversion at the corners of the cells of LabReach: channel values 0, 8, 16, …,
// 248 and 255 (33 per channel). Cell k of a channel holds 8k..8k+7, which lies between corners k and k + 1.
// Built once, on first use.
constexpr int kCorners = 33;

struct CornerF {
    float fx;
    float fy;
    float fz;
};

const std::vector<CornerF>& cornerTable()
{
    static const std::vector<CornerF> table = [] {
        const auto& lin = linearTable();
        std::vector<CornerF> t(std::size_t(kCorners) * kCorners * kCorners);
        const auto byteOf = [](int k) { return std::min(8 * k, 255); };
        for (int r = 0; r < kCorners; ++r)
            for (int g = 0; g < kCorners; ++g)
                for (int b = 0; b < kCorners; ++b) {
                    const float R = lin[std::size_t(byteOf(r))];
                    const float G = lin[std::size_t(byteOf(g))];
                    const float Bl = lin[std::size_t(byteOf(b))];
                    const float x = (0.4124f * R + 0.3576f * G + 0.1805f * Bl) / 95.047f;
                    const float y = (0.2126f * R + 0.7152f * G + 0.0722f * Bl) / 100.0f;
                    const float z = (0.0193f * R + 0.1192f * G + 0.9505f * Bl) / 108.883f;
                    t[std::size_t((r * kCorners + g) * kCorners + b)] = {labF(x), labF(y), labF(z)};
                }
        return t;
    }();
    return table;
}

} // namespace

void RGBToLab(std::uint8_t r, std::uint8_t g, std::uint8_t b, float& L, float& A, float& B) noexcept
{
    const auto& lin = linearTable();
    const float R = lin[r];
    const float G = lin[g];
    const float Bl = lin[b];
    const float x = (0.4124f * R + 0.3576f * G + 0.1805f * Bl) / 95.047f;
    const float y = (0.2126f * R + 0.7152f * G + 0.0722f * Bl) / 100.0f;
    const float z = (0.0193f * R + 0.1192f * G + 0.9505f * Bl) / 108.883f;
    const float fx = labF(x);
    const float fy = labF(y);
    const float fz = labF(z);
    L = 116.0f * fy - 16.0f;
    A = 500.0f * (fx - fy);
    B = 200.0f * (fy - fz);
}

void ColorToLab(std::uint32_t color, float& L, float& A, float& B) noexcept
{
    RGBToLab(std::uint8_t(color >> 16), std::uint8_t(color >> 8), std::uint8_t(color), L, A, B);
}

LabColor ColorToLab(std::uint32_t color) noexcept
{
    LabColor lab;
    ColorToLab(color, lab.L, lab.a, lab.b);
    return lab;
}

float labDistance(const LabColor& x, const LabColor& y) noexcept
{
    const float dl = x.L - y.L;
    const float da = x.a - y.a;
    const float db = x.b - y.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

float ColorDistanceLab(std::uint32_t color1, std::uint32_t color2) noexcept
{
    if (color1 == color2)
        return 0.0f;
    return labDistance(ColorToLab(color1), ColorToLab(color2));
}

float labLuminanceY(std::uint32_t color) noexcept
{
    const auto& lin = linearTable();
    return 0.2126f * lin[(color >> 16) & 0xFF] + 0.7152f * lin[(color >> 8) & 0xFF] + 0.0722f * lin[color & 0xFF];
}

} // namespace qv

namespace qv {

LabReach::LabReach(std::uint32_t color, float tolerance) noexcept
{
    if (!(tolerance >= 0.0f))
        return; // nothing is within a negative or NaN distance
    const std::vector<CornerF>& corners = cornerTable();
    const LabColor key = ColorToLab(color);
    // f values are below 1.1; the conversion's single-precision error is some 1e-7 of them, and its L, a and
    // b some 1e-5 units. The margins below exceed both by far.
    constexpr float kFMargin = 1e-4f;
    const float reach = tolerance * 1.0001f + 0.01f;
    const float reach2 = reach * reach;
    const auto gap = [](float v, float low, float high) { return v < low ? low - v : v > high ? v - high : 0.0f; };
    // Whether a colour between corners (r0, g0, b0) and (r1, g1, b1) may lie within reach.
    const auto near = [&](int r0, int g0, int b0, int r1, int g1, int b1) {
        const CornerF& lo = corners[std::size_t((r0 * kCorners + g0) * kCorners + b0)];
        const CornerF& hi = corners[std::size_t((r1 * kCorners + g1) * kCorners + b1)];
        const float fxLo = lo.fx - kFMargin;
        const float fyLo = lo.fy - kFMargin;
        const float fzLo = lo.fz - kFMargin;
        const float fxHi = hi.fx + kFMargin;
        const float fyHi = hi.fy + kFMargin;
        const float fzHi = hi.fz + kFMargin;
        const float dL = gap(key.L, 116.0f * fyLo - 16.0f, 116.0f * fyHi - 16.0f);
        const float da = gap(key.a, 500.0f * (fxLo - fyHi), 500.0f * (fxHi - fyLo));
        const float db = gap(key.b, 200.0f * (fyLo - fzHi), 200.0f * (fyHi - fzLo));
        return dL * dL + da * da + db * db <= reach2;
    };
    // Blocks of 2 × 2 × 2 cells first; only the blocks in reach are looked at cell by cell.
    for (int r = 0; r < 32; r += 2)
        for (int g = 0; g < 32; g += 2)
            for (int b = 0; b < 32; b += 2) {
                if (!near(r, g, b, r + 2, g + 2, b + 2))
                    continue;
                for (int i = 0; i < 8; ++i) {
                    const int cr = r + (i >> 2);
                    const int cg = g + ((i >> 1) & 1);
                    const int cb = b + (i & 1);
                    if (!near(cr, cg, cb, cr + 1, cg + 1, cb + 1))
                        continue;
                    const std::uint32_t cell = std::uint32_t((cr << 10) | (cg << 5) | cb);
                    m_cells[cell >> 6] |= std::uint64_t(1) << (cell & 63u);
                }
            }
}

} // namespace qv
