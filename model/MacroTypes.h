// SPDX-License-Identifier: GPL-3.0-or-later
// Small value types and helpers shared by every layer of Quorvel: action kinds, result codes, option words,
// 16-bit halves of 32-bit members, rounding and the date-time number used by files and settings.
#pragma once

#include <cmath>
#include <cstdint>

class QDateTime;

namespace qv {

/// An action kind: -1 (none set yet) or 0..45. Stored as a signed byte in macro files: never renumber.
using TActionType = std::int8_t;
inline constexpr TActionType kActionTypeNone = -1;
inline constexpr TActionType kMaxActionType = 45;
[[nodiscard]] constexpr bool isValidActionType(int kind) noexcept { return kind >= 0 && kind <= kMaxActionType; }

/// Mouse path mode of a document. Stored in macro files: never renumber.
using TPathMode = std::uint8_t;
inline constexpr TPathMode kPathModeAsRecorded = 0;
inline constexpr TPathMode kPathModeLinear = 1;
inline constexpr TPathMode kPathModeSpline = 2;
inline constexpr TPathMode kPathModeNatural = 3;

/// Result of every executor the play loop dispatches by kind.
enum class TWaitCheckResult : int {
    wcrOK = 0,
    wcrElevated = 1,
    wcrBadSize = 2,
    wcrInternalError = 3,
    wcrTimeout = 4,
    wcrRestart = 5,
    wcrWrongTarget = 6,
    wcrFeatureDisabled = 7,
    wcrOwnWindow = 8,
    wcrWndError = 9,
};

/// The screen area a screen action searches or captures; low half of `fExtraData` of kinds 17 and 18.
/// Stored in macro files: never renumber.
enum class TFindPictureSource : std::uint16_t {
    FrontWindow = 0,
    Desktop = 1,
    FrontWindowRect = 2,
    ScreenRect = 3,
};

/// How a waiting action ends its time-out: the high half of its `fDelay`. Stored: never renumber.
enum class TimeoutChoice : std::uint16_t {
    Next = 1,
    Restart = 2,
    Stop = 3,
    TimeoutLabel = 4,
};

/// Bits of the 16-bit option word: the main window's start-up options and the document's after-playback
/// choice share this layout. Stored in macro files (bits 9-14 only): never renumber.
namespace OptionBit {
inline constexpr int QuitAfterRun = 0;
inline constexpr int FileOpened = 1;
inline constexpr int Play = 2;
inline constexpr int Record = 3;
inline constexpr int Stop = 4;
inline constexpr int ExportAfterRecording = 5;
inline constexpr int ExportAndQuit = 6;
inline constexpr int StartMinimized = 7;
inline constexpr int Silent = 8;
inline constexpr int Countdown = 9;
inline constexpr int ShutDown = 10;
inline constexpr int Restart = 11;
inline constexpr int Lock = 12;
inline constexpr int LogOut = 13;
inline constexpr int Standby = 14;
inline constexpr int HideInMenuBar = 15;
} // namespace OptionBit
inline constexpr std::uint16_t kAfterPlayMask = 0x7E00; // bits 9..14

// ---- 16-bit halves of a 32-bit member. Both halves are unsigned; writing one keeps the other. ----

[[nodiscard]] constexpr std::uint16_t LoWord(std::int32_t v) noexcept { return std::uint16_t(std::uint32_t(v) & 0xFFFFu); }
[[nodiscard]] constexpr std::uint16_t HiWord(std::int32_t v) noexcept { return std::uint16_t(std::uint32_t(v) >> 16); }
/// hi × 65536 + lo as a signed 32-bit value (hi ≥ 0x8000 gives a negative number).
[[nodiscard]] constexpr std::int32_t MakeLong(std::uint16_t lo, std::uint16_t hi) noexcept
{
    return std::int32_t((std::uint32_t(hi) << 16) | lo);
}
[[nodiscard]] constexpr std::int32_t SetLoWord(std::int32_t v, std::uint16_t lo) noexcept
{
    return std::int32_t((std::uint32_t(v) & 0xFFFF0000u) | lo);
}
[[nodiscard]] constexpr std::int32_t SetHiWord(std::int32_t v, std::uint16_t hi) noexcept
{
    return std::int32_t((std::uint32_t(v) & 0x0000FFFFu) | (std::uint32_t(hi) << 16));
}

// ---- Rounding ----

/// Rounds to the nearest integer, halves to even (2.5 → 2, 3.5 → 4, -2.5 → -2). This is the rounding of every
/// value the program calls "rounded"; qRound and std::round round halves away from zero and must not be used
/// for it. Values outside the 64-bit range saturate; NaN gives 0. The floating-point rounding mode plays no
/// part.
[[nodiscard]] inline std::int64_t roundHalfEven(double value) noexcept;
/// roundHalfEven for NaN and the values that saturate.
[[nodiscard]] std::int64_t roundHalfEvenEdge(double value) noexcept;

/// roundHalfEven of a value below the largest double below 2^63 in magnitude, without processor extensions.
[[nodiscard]] inline std::int64_t roundHalfEvenPortable(double value) noexcept
{
    // The truncated value and twice the rest (exact: the value's fraction bits, 0 from 2^52 on) give the step
    // to the nearer neighbour when the doubled rest is truncated too: ±1 from a half on. A half from an even
    // value must stay, so its doubled rest is first made a little smaller than 1 (a product that is exact,
    // and at least 1 still for anything above a half, in every rounding mode).
    static constexpr double kShrink[2] = {1.0 - 0x1p-53, 1.0}; // by the truncated value's lowest bit
    const auto whole = std::int64_t(value);
    const double rest = value - double(whole);
    return whole + std::int64_t((rest + rest) * kShrink[whole & 1]);
}

inline std::int64_t roundHalfEven(double value) noexcept
{
    constexpr double kBelow2p63 = 9223372036854774784.0; // the largest double below 2^63; it saturates too
#if defined(__x86_64__) && defined(__GNUC__)
    // Processors with SSE4.1 (nearly all) round in one instruction, in the mode it names (8: to nearest even,
    // the control register's mode not taken). It rounds in place: roundsd keeps its target's upper half, so a
    // target of its own would make each rounding wait for the last one that wrote that register.
    if (__builtin_cpu_supports("sse4.1")) [[likely]] {
        double nearest = value;
        asm("roundsd $8, %0, %0" : "+x"(nearest));
        if (std::fabs(nearest) < kBelow2p63) [[likely]]
            return std::int64_t(nearest);
        return roundHalfEvenEdge(value);
    }
#endif
    if (!(std::fabs(value) < kBelow2p63)) [[unlikely]]
        return roundHalfEvenEdge(value);
    return roundHalfEvenPortable(value);
}

// ---- Date-time numbers ----

/// Days since 30 December 1899 (local time), the fraction being the time of day. Macro files and settings
/// store dates in this form.
using TDateTime = double;
[[nodiscard]] TDateTime toDateTimeNumber(const QDateTime& dt);
[[nodiscard]] QDateTime fromDateTimeNumber(TDateTime value);
[[nodiscard]] TDateTime nowDateTimeNumber();

} // namespace qv
