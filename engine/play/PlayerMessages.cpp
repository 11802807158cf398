// SPDX-License-Identifier: GPL-3.0-or-later
// End of playback, result reports, notifications and message boxes.
#include "engine/play/Player.h"

namespace qv {

void Player::ReportPlayResult(TWaitCheckResult Code)
{
    (void)Code; // messages family not built yet
}

void Player::ShowNotification(const QString& Text, TBubbleType Kind, const QString& ActionText)
{
    (void)Text, (void)Kind, (void)ActionText; // messages family not built yet
}

void Player::CancelNotification(TBubbleType Kind, const QString& Name)
{
    (void)Kind, (void)Name; // messages family not built yet
}

void Player::ExecuteNotification(TMacroAction* Act, int& Index)
{
    (void)Act;
    Index += 1; // messages family not built yet
}

void Player::ExecuteMessageBox(TMacroAction* Act, int& Index)
{
    (void)Act;
    Index += 1; // messages family not built yet
}

void Player::RunAfterPlayAction() {} // messages family not built yet

void Player::SendExecEndSignal() {} // messages family not built yet

} // namespace qv
