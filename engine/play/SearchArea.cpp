// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/SearchArea.h"

#include "engine/screen/ScreenUtils.h"
#include "engine/screen/WindowUtils.h"
#include "model/MacroActions.h"
#include "platform/Platform.h"

namespace qv {

// The cast is unchecked: a value that matches no enumerator falls through the switch in
// CaptureSearchArea, which then returns an empty capture with scale 1.
TFindPictureSource SearchAreaOf(const TMacroAction& act)
{
    return TFindPictureSource(LoWord(act.ExtraData()));
}

QRect ActionRect(const TMacroAction& act)
{
    return QRect(act.Param1(), act.Param2(), act.Param3(), act.Param4());
}

// Each case sets the rectangle and the picture together, so that the scale computed at the end
// relates the two.
TSearchAreaCapture CaptureSearchArea(platform::PlatformServices& services, TFindPictureSource area,
                                     const QRect& rectPt)
{
    platform::IScreenCapture& capture = *services.screenCapture;
    platform::IDisplays& displays = *services.displays;
    TSearchAreaCapture result;
    switch (area) {
    case TFindPictureSource::FrontWindow: {
        const TOSXWindowInfo front = FrontAppWindowInfo(*services.windows);
        result.rectPt = front.Bounds;
        result.image = CaptureWindow(capture, displays, front);
        break;
    }
    case TFindPictureSource::Desktop:
        result.rectPt = GetDesktopRect(displays);
        result.image = CaptureDesktop(capture, displays);
        break;
    case TFindPictureSource::FrontWindowRect: {
        const TOSXWindowInfo front = FrontAppWindowInfo(*services.windows);
        // Without a front window there is no origin to offset from, so the result keeps its null
        // picture and empty rectangle.
        if (front.WID < 0)
            break;
        // A rectangle at (10, 20) in a window whose corner is at (100, 50) is captured at (110,
        // 70), size unchanged.
        result.rectPt = rectPt.translated(front.Bounds.topLeft());
        result.image = CaptureScreenRect(capture, displays, result.rectPt);
        break;
    }
    case TFindPictureSource::ScreenRect:
        result.rectPt = rectPt;
        result.image = CaptureScreenRect(capture, displays, rectPt);
        break;
    }
    // A picture 2880 pixels wide over 1440 points gives 2.0. The width test prevents a division by
    // zero.
    if (!result.image.isNull() && result.rectPt.width() > 0)
        result.scale = double(result.image.width()) / double(result.rectPt.width());
    return result;
}

} // namespace qv
