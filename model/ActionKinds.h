// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue of action kinds: one row per kind -1..45 with the facts the model needs about it. The kind
// numbers are stored in macro files and on the clipboard: never renumber.
#pragma once

#include "model/MacroTypes.h"

#include <cstdint>
#include <initializer_list>

namespace qv {

/// Bit of a kind in a 64-bit kind set; 0 for kind -1 and for anything outside 0..45 (shifting by those would
/// be undefined).
[[nodiscard]] constexpr std::uint64_t kindBit(int kind) noexcept
{
    return isValidActionType(kind) ? (std::uint64_t(1) << unsigned(kind)) : 0;
}

[[nodiscard]] constexpr std::uint64_t kindSet(std::initializer_list<int> kinds) noexcept
{
    std::uint64_t set = 0;
    for (int k : kinds)
        set |= kindBit(k);
    return set;
}

[[nodiscard]] constexpr bool inKindSet(std::uint64_t set, int kind) noexcept
{
    return (set & kindBit(kind)) != 0;
}

struct ActionKindInfo
{
    TActionType kind;
    /// UI text number that names the kind in the action list (the first of its wordings when the name depends
    /// on the action's members); 0 when the kind has no list text.
    int listText;
    /// The kind keeps a picture as picture text in `fText`, decoded on demand into `ImageData`.
    bool hasPicture;
    /// The kind is a parameter modifier: executed, it is queued and changes fields of the actions after it.
    bool isParamModifier;
    /// Help topic of the kind's more-info link; empty when there is none.
    const char* helpTopic;
    /// Multi-edit: the kinds of the other selected actions that may take over a change made to an action of
    /// this kind (besides actions of the same kind, which always may).
    std::uint64_t passesChangesTo;
};

/// The row of `kind`; the row of kind -1 (no list text, no picture, nothing compatible) for any value outside
/// 0..45, so that a kind byte read from a broken file is harmless.
[[nodiscard]] const ActionKindInfo& actionKindInfo(int kind) noexcept;

} // namespace qv
