// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ActionKinds.h"

#include <array>

namespace qv {

namespace {

// The waiting kinds hand their time-out and targets to one another in multi-edit.
constexpr std::uint64_t kWaits = kindSet({8, 9, 12, 14, 15, 17, 18, 19, 20, 27, 29, 41});
// The waiting kinds without kind 12, used by rows 18, 19, 20, 29 and 41: a change made to one of
// those is not handed to a selected action of kind 12. Rows such as 8 and 14 use kWaits and do
// name it. Row 12 itself names just kind 11, so the relation is not symmetric.
constexpr std::uint64_t kWaitsNoRepeat = kWaits & ~kindBit(12);
// Rows 33, 37, 38 and 40 start from this set and mask out their own bit, as noSelfRows() demands:
// row 37 ends up with 33, 38 and 40.
constexpr std::uint64_t kAiKinds = kindSet({33, 37, 38, 40});

// clang-format off
constexpr std::array<ActionKindInfo, kMaxActionType + 2> kKinds{{
    //kind  text  picture modifier help            takes over changes
    {-1,    0,    false,  false,   "",              0},
    { 0,  600,    false,  false,   "",              kindSet({1, 3})},
    { 1,  601,    false,  false,   "",              kindSet({0, 3})},
    { 2,  609,    false,  false,   "",              0},
    { 3,  606,    false,  false,   "",              kindSet({0, 1})},
    { 4,  613,    false,  false,   "",              kindSet({5})},
    { 5,  614,    false,  false,   "",              kindSet({4})},
    { 6,  615,    false,  false,   "",              kindSet({10})},
    { 7,  616,    false,  false,   "",              0},
    { 8,  617,    false,  false,   "ts_window",     kWaits & ~kindBit(8)},
    { 9,  618,    false,  false,   "",              kWaits & ~kindBit(9)},
    {10,  648,    false,  false,   "",              kindSet({6})},
    {11,  627,    false,  false,   "",              kindSet({12})},
    {12,  598,    false,  false,   "",              kindSet({11})},
    {13,    0,    false,  false,   "",              0},
    {14,  632,    false,  false,   "",              kWaits & ~kindBit(14)},
    {15,  633,    false,  false,   "",              kWaits & ~kindBit(15)},
    {16,  634,    false,  false,   "",              0},
    {17,  636,    true,   false,   "ts_imgfind",    kWaits & ~kindBit(17)},
    {18,  677,    true,   false,   "ts_smartclick", kWaitsNoRepeat & ~kindBit(18)},
    {19,  638,    false,  false,   "",              kWaitsNoRepeat & ~kindBit(19)},
    {20,  641,    false,  false,   "ts_ocr",        kWaitsNoRepeat & ~kindBit(20)},
    {21,  642,    false,  true,    "",              0},
    {22,  643,    false,  true,    "",              0},
    {23, 2042,    false,  true,    "",              0},
    {24,  645,    false,  false,   "",              0},
    {25,  646,    false,  true,    "",              0},
    {26,  647,    false,  false,   "",              0},
    {27,  649,    false,  false,   "ts_ocr",        kWaits & ~kindBit(27)},
    {28, 1400,    false,  false,   "",              kWaits & ~kindBit(27)},
    {29, 1401,    false,  false,   "",              kWaitsNoRepeat & ~kindBit(29)},
    {30, 1402,    false,  false,   "",              kindSet({31})},
    {31, 1403,    false,  false,   "",              kindSet({30})},
    {32, 1404,    false,  false,   "",              0},
    {33, 1405,    false,  false,   "",              kAiKinds & ~kindBit(33)},
    {34, 1406,    false,  false,   "",              0},
    {35, 1407,    false,  false,   "",              0},
    {36, 1408,    false,  false,   "",              0},
    {37, 1409,    true,   false,   "",              kAiKinds & ~kindBit(37)},
    {38, 1419,    false,  false,   "",              kAiKinds & ~kindBit(38)},
    {39, 1680,    false,  false,   "",              0},
    {40, 1420,    true,   false,   "",              kAiKinds & ~kindBit(40)},
    {41, 1418,    false,  false,   "",              kWaitsNoRepeat & ~kindBit(41)},
    {42, 1421,    false,  false,   "",              0},
    {43,  644,    false,  true,    "",              0},
    {44, 1423,    false,  false,   "",              0},
    {45, 1494,    false,  false,   "",              0},
}};
// clang-format on

constexpr bool rowsInOrder()
{
    // Kind -1 takes index 0, so index i has to hold kind i - 1 and index 18 holds kind 17. A
    // forgotten row fails too: it leaves a zeroed element at the end, whose kind 0 does not fit
    // its index.
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i].kind != int(i) - 1)
            return false;
    return true;
}
// actionKindInfo() finds a row by position alone. Without this check a row inserted or moved by
// mistake would hand out another kind's facts.
static_assert(rowsInOrder(), "one row per kind -1..45, in order");

// A kind never lists itself: the same kind is always compatible, and the rows name only the other kinds.
constexpr bool noSelfRows()
{
    // Row -1 passes by itself, because kindBit(-1) is 0 and inKindSet() then finds nothing. Row 8
    // passes because its mask has cleared bit 8 of kWaits.
    for (const ActionKindInfo& row : kKinds)
        if (inKindSet(row.passesChangesTo, row.kind))
            return false;
    return true;
}
// Checked while compiling: a row that takes kWaits unmasked although its own kind belongs to that
// set does not build.
static_assert(noSelfRows());

} // namespace

// The reference points into the static table, so a caller may keep it for the life of the program.
const ActionKindInfo& actionKindInfo(int kind) noexcept
{
    // The range check has to come before the cast: as an unsigned index, kind -5 would land far
    // outside the table. Kind 17 reads index 18.
    return isValidActionType(kind) ? kKinds[std::size_t(kind) + 1] : kKinds[0];
}

} // namespace qv
