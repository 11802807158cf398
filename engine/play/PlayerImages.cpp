// SPDX-License-Identifier: GPL-3.0-or-later
// Image search, image capture and the pointer path to a found point.
#include "engine/play/Player.h"

namespace qv {

TWaitCheckResult Player::ExecuteFindImage(TMacroAction* Act, int& N, bool GreyScale, bool NoWait,
                                          const TSearchResultProc& ResultCallback)
{
    (void)Act, (void)GreyScale, (void)NoWait, (void)ResultCallback;
    N += 1; // image family not built yet
    return TWaitCheckResult::wcrOK;
}

TWaitCheckResult Player::ExecuteGetImage(TMacroAction* Act, int& N)
{
    (void)Act;
    N += 1; // image family not built yet
    return TWaitCheckResult::wcrOK;
}

void Player::MoveMouseAlongPath(int X, int Y, int Duration, TMacroFile* Doc)
{
    (void)X, (void)Y, (void)Duration, (void)Doc; // image family not built yet
}

} // namespace qv
