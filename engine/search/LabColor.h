// SPDX-License-Identifier: GPL-3.0-or-later
// CIE Lab colours and the CIE76 colour distance of 32-bit colour words (0xAARRGGBB; alpha is ignored).
// Everything is computed in single precision in one fixed order, so every caller (the picture search, the
// pixel waits, the editors) gets bit-identical distances for the same two colours. Pure functions; any thread.
#pragma once

#include <array>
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

/// Which colours may lie within a CIE76 distance of one colour, answered from one bit per cell of the RGB
/// cube cut into 32 × 32 × 32 cells. A cell is marked unless every colour in it is certainly farther than
/// the tolerance: its Lab values are bounded from those of the cell's corners (X, Y and Z grow with each
/// channel), widened by a margin far above the rounding of the single-precision conversion. So mayReach()
/// false proves ColorDistanceLab > tolerance; true decides nothing. Any thread once built.
class LabReach
{
public:
    LabReach(std::uint32_t color, float tolerance) noexcept;

    [[nodiscard]] bool mayReach(std::uint32_t color) const noexcept
    {
        const std::uint32_t cell = ((color >> 9) & 0x7C00u) | ((color >> 6) & 0x3E0u) | ((color >> 3) & 0x1Fu);
        return (m_cells[cell >> 6] >> (cell & 63u)) & 1u;
    }

private:
    std::array<std::uint64_t, 512> m_cells{};
};

} // namespace qv
