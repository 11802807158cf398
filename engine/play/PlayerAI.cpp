// SPDX-License-Identifier: GPL-3.0-or-later
// AI executors and the web extraction.
#include "engine/play/Player.h"

namespace qv {

void Player::DoOpenAIText(TMacroAction* Act)
{
    (void)Act; // AI family not built yet
}

void Player::DoOpenAIPic(TMacroAction* Act)
{
    (void)Act; // AI family not built yet
}

void Player::DoOpenAIGenPic(TMacroAction* Act)
{
    (void)Act; // AI family not built yet
}

void Player::DoOpenAIEditPic(TMacroAction* Act)
{
    (void)Act; // AI family not built yet
}

TWaitCheckResult Player::DoAIFindPos(TMacroAction* Act, int& N, const TSearchPointResultProc& ResultCallback)
{
    (void)Act, (void)ResultCallback;
    N += 1; // AI family not built yet
    return TWaitCheckResult::wcrOK;
}

void Player::ExecuteWebExtract(TMacroAction* Act)
{
    (void)Act; // AI family not built yet
}

} // namespace qv
