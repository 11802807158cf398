// SPDX-License-Identifier: GPL-3.0-or-later
// Bit routines for option words. The bit number is taken modulo 32; every routine returns the new value and
// leaves its argument alone.
#pragma once

#include <cstdint>

namespace qv {

[[nodiscard]] constexpr std::uint32_t SetBit(std::uint32_t value, int bit) noexcept
{
    return value | (1u << (unsigned(bit) & 31u));
}
[[nodiscard]] constexpr std::uint32_t ClearBit(std::uint32_t value, int bit) noexcept
{
    return value & ~(1u << (unsigned(bit) & 31u));
}
[[nodiscard]] constexpr std::uint32_t SetBitState(std::uint32_t value, int bit, bool state) noexcept
{
    return state ? SetBit(value, bit) : ClearBit(value, bit);
}
[[nodiscard]] constexpr bool IsBitSet(std::uint32_t value, int bit) noexcept
{
    return (value >> (unsigned(bit) & 31u)) & 1u;
}

/// Copies bits 9 to 14 (the after-playback choice and its countdown) of `source` into `dest`; the other bits
/// of `dest` keep their values.
constexpr void CopyAfterPlayBits(std::uint16_t source, std::uint16_t& dest) noexcept
{
    std::uint32_t d = dest;
    for (int bit = 9; bit <= 14; ++bit)
        d = SetBitState(d, bit, IsBitSet(source, bit));
    dest = std::uint16_t(d);
}

} // namespace qv
