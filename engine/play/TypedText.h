// SPDX-License-Identifier: GPL-3.0-or-later
// How a characters action and a text output action type their text: the line breaks they send, and whether
// the text goes out as one key, as typed characters, through the clipboard and the paste shortcut, or in
// human-like chunks. Pure computation; the player carries a plan out.
#pragma once

#include <QString>

#include <cstdint>

namespace qv {

/// Text with every LF CR and every CR LF pair (read left to right) replaced by one LF.
[[nodiscard]] QString NormalizeTypedLineBreaks(const QString& Text);

enum class TTypingMode {
    Nothing,  ///< empty text
    KeyPress, ///< a characters action of one character: the action's key code down and up
    Type,     ///< every character typed, then AfterMs
    Paste,    ///< the text to the clipboard, then the paste shortcut
    Human,    ///< human-like chunks: TotalMs spread over up to Chunks chunks
};

struct TTypingPlan {
    TTypingMode Mode = TTypingMode::Nothing;
    QString Text;              ///< after NormalizeTypedLineBreaks
    std::int64_t AfterMs = 0;  ///< Type: the pause after typing (13 ms per character of a text output)
    int TotalMs = 0;           ///< Human: length × Round(54 / (speed / 100)), at most INT_MAX
    int Chunks = 0;            ///< Human: length div 3
};

/// The plan of a characters action (Kind 6) or a text output (Kind 10) of Text. Param1 1 pastes a text
/// output; Param4 above 0 types it human-like; Speed is the document's (0 or less plays as 100).
/// Lengths count UTF-16 units.
[[nodiscard]] TTypingPlan PlanTypedText(int Kind, const QString& Text, std::int32_t Param1, std::int32_t Param4,
                                        std::int32_t Speed);

} // namespace qv
