// SPDX-License-Identifier: GPL-3.0-or-later
// Screen and input waits: pixel colour, screen change, hot key, text input, file change; area capture.
#include "engine/play/Player.h"

namespace qv {

TWaitCheckResult Player::DoWaitForPixel(TMacroAction* Act, int& Index)
{
    (void)Act;
    Index += 1; // screen-wait family not built yet
    return TWaitCheckResult::wcrOK;
}

TWaitCheckResult Player::WaitForScreenChange(TMacroAction* Act, int& Index)
{
    (void)Act;
    Index += 1; // screen-wait family not built yet
    return TWaitCheckResult::wcrOK;
}

TWaitCheckResult Player::WaitForInput(TMacroAction* Act, int& Index)
{
    (void)Act;
    Index += 1; // screen-wait family not built yet
    return TWaitCheckResult::wcrOK;
}

QImage Player::CaptureActionArea(QRect& Rect, int Area)
{
    (void)Rect, (void)Area;
    return {}; // screen-wait family not built yet
}

} // namespace qv
