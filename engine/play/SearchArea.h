// SPDX-License-Identifier: GPL-3.0-or-later
// The screen area that a screen-reading action searches or captures (TFindPictureSource, the low half of the
// action's fExtraData), captured once: the picture, the rectangle it shows in global points and the scale
// between them. The picture search, the text search and the area captures of the other executors share it.
#pragma once

#include "model/MacroTypes.h"

#include <QImage>
#include <QRect>

namespace qv {

namespace platform {
struct PlatformServices;
}
class TMacroAction;

struct TSearchAreaCapture {
    QImage image;  ///< device pixels; null when nothing could be captured
    QRect rectPt;  ///< what the picture shows, global points
    double scale = 1.0; ///< picture width in pixels / rectangle width in points (1 without a picture)
};

/// The area of an action: the low half of its fExtraData.
[[nodiscard]] TFindPictureSource SearchAreaOf(const TMacroAction& act);

/// The action's rectangle: left, top, width and height in points (fParam1..fParam4).
[[nodiscard]] QRect ActionRect(const TMacroAction& act);

/// Areas 0 and 2 depend on the front window (which must not be this program's).
[[nodiscard]] constexpr bool AreaUsesFrontWindow(TFindPictureSource area)
{
    return area == TFindPictureSource::FrontWindow || area == TFindPictureSource::FrontWindowRect;
}

/// Captures `area`. rectPt is the action's rectangle (left, top, width, height in points: fParam1..fParam4):
/// FrontWindow: the front program's window with the windows above it, rectPt unused; Desktop: every display,
/// rectPt unused; FrontWindowRect: rectPt moved by the front window's top-left corner; ScreenRect: rectPt as
/// it is. An area without a window or of no size gives a null picture. Main thread.
[[nodiscard]] TSearchAreaCapture CaptureSearchArea(platform::PlatformServices& services, TFindPictureSource area,
                                                   const QRect& rectPt);

} // namespace qv
