// SPDX-License-Identifier: GPL-3.0-or-later
// Field ids: every editable value of an action addressed independently of its kind. The ids are stored in macro
// files (bound fields of variable bindings and modifiers): never renumber.
#pragma once

#include <QString>

#include <cstdint>

namespace qv {

/// A field id, -1..26 in 8 signed bits.
using TActionField = std::int8_t;

/// Source of a value that a result binding stores into a variable, -1..7 in 8 signed bits. Stored: never
/// renumber.
using TVariableSource = std::int8_t;

namespace Field {
// clang-format off
inline constexpr TActionField WindowExtra   = -1; // third part of a window action's text (internal)
inline constexpr TActionField All           = 0;  // every field, in find and replace; no value of its own
inline constexpr TActionField Text          = 1;
inline constexpr TActionField WindowTitle   = 2;
inline constexpr TActionField AppOrFile     = 3;
inline constexpr TActionField Label         = 4;
inline constexpr TActionField TargetLabel   = 5;
inline constexpr TActionField TimeoutLabel  = 6;
inline constexpr TActionField Parameters    = 7;
inline constexpr TActionField Comment       = 8;
inline constexpr TActionField Delay         = 9;
inline constexpr TActionField X             = 10;
inline constexpr TActionField Y             = 11;
inline constexpr TActionField EndX          = 12;
inline constexpr TActionField EndY          = 13;
inline constexpr TActionField Value         = 14;
inline constexpr TActionField KeyCount      = 15;
inline constexpr TActionField MoveDuration  = 16;
inline constexpr TActionField Image         = 17;
inline constexpr TActionField ButtonOrKey   = 18; // internal from here on
inline constexpr TActionField PressFlag     = 19;
inline constexpr TActionField RelativeLow   = 20;
inline constexpr TActionField RelativeHigh  = 21;
inline constexpr TActionField ClickCount    = 22;
inline constexpr TActionField TimeoutLow    = 23;
inline constexpr TActionField WaitMin       = 24;
inline constexpr TActionField WaitMax       = 25;
inline constexpr TActionField SearchRect    = 26;
// clang-format on
inline constexpr TActionField First = WindowExtra;
inline constexpr TActionField Last = SearchRect;
} // namespace Field

struct ActionFieldInfo
{
    TActionField id;
    /// UI text number of the field's display name; 0 for the internal ids, whose name reads "None".
    int displayText;
    /// The field holds a number (its text form is the decimal number); for a few kinds a field listed as a
    /// number holds text instead (the value of kinds 24, 37 and 42).
    bool isInteger;
};

/// The row of `field`; null for ids outside -1..26.
[[nodiscard]] const ActionFieldInfo* actionFieldInfo(int field) noexcept;

/// A stored prompt part of an AI action (kinds 33, 37, 38, 40 and 44) as the user typed it: the settings start
/// at the first "|", so a "|" of the prompt is stored as the marker "~pipe~", which reads back as "|" here.
[[nodiscard]] QString PromptFromStored(QString stored);

/// Parses a decimal integer: an optional sign and digits only, within 32 bits. False (and `value` untouched)
/// otherwise.
bool ParseDecimalInt(const QString& text, std::int32_t& value);
/// The decimal integer of `text`, 0 when it is not one.
[[nodiscard]] std::int32_t DecimalIntOrZero(const QString& text);

} // namespace qv
