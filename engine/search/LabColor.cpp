// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search/LabColor.h"

#include <array>
#include <cmath>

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
