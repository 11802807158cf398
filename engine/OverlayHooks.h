// SPDX-License-Identifier: GPL-3.0-or-later
// The screen overlays as the engine sees them: markers of click points and watched pixels, mouse paths and
// flashed regions drawn above every window. The engine links no widgets, so it reaches them only through
// IScreenOverlays; engine/ui's TScreenOverlays implements it and the main window (or a test) hands it over.
// Main thread only. Coordinates are global screen points.
#pragma once

#include "model/MacroTypes.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>

namespace qv {

class TMacroAction;
class TMacroFile;

/// True while the action with that index (in AFile; null: the current macro) is still selected, so its
/// overlay stays.
using TMacroSelectedCallback = std::function<bool(int Index, TMacroFile* AFile)>;
/// The screen point of an action: its start point when FromStart, else its end point.
using TGetActionPosCallback = std::function<QPoint(int Index, bool FromStart, TMacroFile* AFile)>;

/// One overlay of each kind at a time: showing one frees the previous overlay of its kind. No overlay takes
/// the focus or input; each hides itself when its callback says its action is no longer selected, or after
/// its fixed time.
class IScreenOverlays
{
public:
    virtual ~IScreenOverlays() = default;

    /// The watched-pixel marker centred on Point. With AutoHide it stays steady while Callback(ActPos) holds;
    /// without it blinks every 500 ms until HidePixelMarker. It never covers the pixel at Point.
    virtual void ShowPixelMarker(int ActPos, const QPoint& Point, uint32_t Color, bool AutoHide,
                                 TMacroSelectedCallback Callback) = 0;
    /// Stops the pixel marker's timers and hides it; nothing when none is shown.
    virtual void HidePixelMarker() = 0;

    /// The cross at a click point in the colour of Button (0 to 4), else Color, else pink (Color < 0).
    virtual void ShowClickMarker(int ActPos, const QPoint& Point, int Button, int64_t Color,
                                 TMacroSelectedCallback Callback) = 0;
    /// The path of Action alone (StartAct < 0) or of the actions StartAct to EndAct of its document, with an
    /// arrowhead at its end; Offset shifts it by how far its window moved. With MaxSide > 0 the path is made
    /// visible only when its form is at most MaxSide points wide and high (a larger one is prepared, not shown).
    virtual void ShowMousePath(const TMacroAction& Action, int StartAct, int EndAct, int Button, const QPoint& Offset,
                               TPathMode PathMode, TGetActionPosCallback ActionPosCallback,
                               TMacroSelectedCallback Callback, int MaxSide) = 0;
    /// A rectangle outlined and tinted in FillColor (0xAARRGGBB); with AutoHide it hides itself after 3200 ms
    /// and then calls OnHidden (which may be empty).
    virtual void ShowRegionFlash(const QRect& R, bool AutoHide, uint32_t FillColor,
                                 std::function<void()> OnHidden) = 0;

    /// Frees every overlay.
    virtual void FreeAll() = 0;
};

} // namespace qv
