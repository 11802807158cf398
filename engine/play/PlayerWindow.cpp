// SPDX-License-Identifier: GPL-3.0-or-later
// Window action and display check.
#include "engine/play/Player.h"

namespace qv {

TWaitCheckResult Player::ExecuteWindowAction(TMacroAction* Act, int& Index, bool CheckOnly, bool AnyTitle)
{
    (void)Act, (void)AnyTitle;
    if (!CheckOnly)
        Index += 1; // window family not built yet
    return TWaitCheckResult::wcrOK;
}

TWaitCheckResult Player::CheckPrecedingWindow(TMacroFile* Doc, int Index, TMacroAction*& Act, bool AnyTitle)
{
    (void)Doc, (void)Index, (void)Act, (void)AnyTitle;
    return TWaitCheckResult::wcrOK; // window family not built yet
}

} // namespace qv
