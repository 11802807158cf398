// SPDX-License-Identifier: GPL-3.0-or-later
// Flow and time executors: go to, repeat, condition, waits.
#include "engine/play/Player.h"

#include "engine/play/ActionKindIds.h"

namespace qv {

TWaitCheckResult Player::ExecuteGoto(TMacroAction* Act, int& Index)
{
    (void)Act;
    Index += 1; // flow family not built yet
    return TWaitCheckResult::wcrOK;
}

TWaitCheckResult Player::ExecuteRepeat(TMacroAction* Act, int& Index)
{
    (void)Act;
    Index += 1; // flow family not built yet
    return TWaitCheckResult::wcrOK;
}

void Player::ExecuteCondition(TMacroAction* Act, int& Index)
{
    (void)Act;
    Index += 1; // flow family not built yet
}

bool Player::TestCondition(int Op, const QString& Operand, const QString& Value, bool Defined)
{
    (void)Op, (void)Operand, (void)Value, (void)Defined;
    return false; // flow family not built yet
}

int64_t Player::PlayWaitAction(TMacroAction* Act)
{
    (void)Act;
    return 0; // flow family not built yet
}

TWaitCheckResult Player::WaitForInputOrTime(TMacroAction* Act, int& Index)
{
    return Act->ActionType() == ak::WaitUntilTime ? WaitUntilTime(Act, Index) : WaitForInput(Act, Index);
}

TWaitCheckResult Player::WaitUntilTime(TMacroAction* Act, int& Index)
{
    (void)Act;
    Index += 1; // flow family not built yet
    return TWaitCheckResult::wcrOK;
}

void Player::UpdateLoopDescription(int64_t Value, TMacroAction* Act, int Row)
{
    (void)Value, (void)Act, (void)Row; // flow family not built yet
}

} // namespace qv
