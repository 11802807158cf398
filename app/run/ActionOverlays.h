// SPDX-License-Identifier: GPL-3.0-or-later
// Where an action's screen overlay goes: which overlay a kind gets, how far the window an action was recorded
// in has moved since (the window shift), the search region of a screen-reading action, the mouse button held
// along a path and the path points the path overlay asks for. Positions recorded relative to a window follow
// that window; the player shifts the pointer actions it plays by the same amount.
//
// Main thread only (the window list is read fresh on every call). Nothing here keeps a document or an action.
#pragma once

#include "engine/screen/WindowInfo.h"

#include <QPoint>
#include <QRect>

namespace qv {

namespace platform {
class IWindows;
}
class TMacroAction;
class TMacroFile;

/// The overlay an action kind shows.
enum class TOverlayKind { None, Click, Path, Pixel, Region };
[[nodiscard]] TOverlayKind OverlayKindOf(int Kind);

/// The fill colour of a search region's flash (0xAARRGGBB).
inline constexpr uint32_t kRegionOverlayColor = 0xFF87CEEBu;
/// A path overlay wider or higher than this many points is not shown.
inline constexpr int kMaxPathOverlaySide = 3840;

/// The window shift of the action at Index of Doc: the nearest enabled window change at or before Index names
/// a window by its "application|title" patterns ("????" for an empty part); the shift is that window's present
/// top-left minus the position the window change recorded (its first and second parameters). (0, 0) without
/// a document, when the document does not show window changes, for Index 0 or less, without such a window
/// change, when its text has fewer than two parts, when the low 16 bits of its extra data are not 0 (it keeps
/// the window where it is) and when no window matches.
[[nodiscard]] QPoint WindowShiftAtIndex(platform::IWindows& Windows, int Index, const TMacroFile* Doc);
/// The shift of Act in its document ((0, 0) for an action in none).
[[nodiscard]] QPoint WindowShiftForAction(platform::IWindows& Windows, const TMacroAction* Act);

/// The window of the nearest enabled window change at or before Index (as FindWindowByName reports it, so
/// WID -1 when it is not on screen); the front program's window for Index 0 or less, without a document, when
/// window changes are not shown or when no window change precedes.
[[nodiscard]] TOSXWindowInfo PrecedingWindowInfo(platform::IWindows& Windows, int Index, const TMacroFile* Doc);

/// The search region of Act by the low 16 bits of its extra data: 2 = relative to the preceding window
/// (PrecedingWindowInfo at Act's index), offset by the first and second parameters, sized by the third and
/// fourth; 3 = the screen rectangle of the four parameters. False for other modes and when the window of mode
/// 2 is one of this program's own; R is then left alone.
bool ActionSearchRect(platform::IWindows& Windows, const TMacroAction& Act, QRect& R);

/// The button held while the path at Index is drawn: scanning back from Index - 1, the first mouse button
/// action decides: its button when it presses (second parameter 1 or more), -1 when it releases. -1 when none.
[[nodiscard]] int HeldButtonBefore(const TMacroFile& Doc, int Index);

/// A mouse move's start point (first and second parameters) when Start, else its end point (third and
/// fourth); (0, 0) for an index outside Doc or another kind.
[[nodiscard]] QPoint PathPointOfAction(const TMacroFile* Doc, int Index, bool Start);

} // namespace qv
