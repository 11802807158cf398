// SPDX-License-Identifier: GPL-3.0-or-later
// CIE Lab colours and the CIE76 colour distance of 32-bit colour words (0xAARRGGBB; alpha is ignored).
// Everything is computed in single precision in one fixed order, so every caller (the picture search, the
// pixel waits, the editors) gets bit-identical distances for the same two colours. Pure functions; any thread.
#pragma once

#include <cstdint>

namespace qv {

/// A colour in CIE Lab (D65 white point).
struct LabColor {
    float L = 0;
    float a = 0;
    float b = 0;
};

/// sRGB bytes to Lab.
void RGBToLab(std::uint8_t r, std::uint8_t g, std::uint8_t b, float& L, float& A, float& B) noexcept;
/// The red, green and blue bytes of a colour word to Lab; alpha is ignored.
void ColorToLab(std::uint32_t color, float& L, float& A, float& B) noexcept;
[[nodiscard]] LabColor ColorToLab(std::uint32_t color) noexcept;

/// √(ΔL² + Δa² + Δb²) of two Lab colours.
[[nodiscard]] float labDistance(const LabColor& x, const LabColor& y) noexcept;

/// 0 when the two words are equal (no conversion); otherwise the CIE76 distance of their Lab values, so two
/// colours that differ only in alpha are 0 apart as well.
[[nodiscard]] float ColorDistanceLab(std::uint32_t color1, std::uint32_t color2) noexcept;

/// The relative luminance Y (0..100) of a colour word, computed exactly as the Lab conversion computes it.
[[nodiscard]] float labLuminanceY(std::uint32_t color) noexcept;

} // namespace qv
