// SPDX-License-Identifier: GPL-3.0-or-later
// Merging neighbouring actions of a recording into fewer equivalent ones: typed text joined, key down and up
// into a key press, button press and release into a click, waits added, wheel steps summed, repeated window
// changes dropped, repeated equal actions counted, and mouse moves folded into the path of the move before
// them. The recorder applies it to the newest pair while recording; the Optimize command to a range.
#pragma once

namespace qv {

class IRecorderHost;
class TMacroAction;

/// Both actions have the same kind and equal first to fifth parameters.
[[nodiscard]] bool SameActionParams(const TMacroAction& a, const TMacroAction& b);

/// Examines the pairs (i, i + 1) of host.Document() for i from ToIndex - 1 down to FromIndex (FromIndex < 0:
/// ToIndex - 1, the last pair only) and merges each pair the first applicable rule allows; returns the number
/// of merges, 0 for an invalid range. With CheckOnly nothing changes and the result is 1 as soon as one merge
/// is possible. Rows are refreshed and removed actions deleted through the host (no undo steps). After a merge
/// of a single pair the surviving action stands at ToIndex - 1. A pair is left alone when the action that
/// would go carries a label, a comment, variable bindings, a breakpoint or a group it leads or closes, or
/// differs from the other in being enabled. Main thread.
int CombineDocumentActions(IRecorderHost& host, int ToIndex, int FromIndex, bool CheckOnly);

} // namespace qv
