// SPDX-License-Identifier: GPL-3.0-or-later
// Input and program executors: pointer moves, buttons, wheel, keys, typing, run, beep, calculation, embed.
#include "engine/play/Player.h"

namespace qv {

int Player::PlayInputAction(TMacroAction* Act, int Index)
{
    (void)Act, (void)Index;
    return 1; // input family not built yet
}

int Player::PlayMouseMove(TMacroAction* Act, int Index)
{
    (void)Act, (void)Index;
    return 1; // input family not built yet
}

void Player::MoveMouse(int X, int Y, bool Relative, bool Jitter)
{
    (void)X, (void)Y, (void)Relative, (void)Jitter; // input family not built yet
}

void Player::MoveMouseRelative(int DX, int DY, bool Jitter)
{
    (void)DX, (void)DY, (void)Jitter; // input family not built yet
}

int Player::MousePathEnd(int Index, TMacroFile* Doc)
{
    (void)Doc;
    return Index; // input family not built yet
}

int Player::MousePathDuration(int Index, TMacroFile* Doc)
{
    (void)Index, (void)Doc;
    return 0; // input family not built yet
}

void Player::PlayKeyAction(TMacroAction* Act)
{
    (void)Act; // input family not built yet
}

void Player::TypeChunk(const QString& Chunk, int DelayMs, int PauseMs)
{
    (void)Chunk, (void)DelayMs, (void)PauseMs; // input family not built yet
}

void Player::HumanMoveStep(int X, int Y, int Delay)
{
    (void)X, (void)Y, (void)Delay; // input family not built yet
}

void Player::PlayBeep() {} // input family not built yet

void Player::RunProgram(TMacroAction* Act)
{
    (void)Act; // input family not built yet
}

void Player::ExecuteCalculation(TMacroAction* Act)
{
    (void)Act; // input family not built yet
}

void Player::PlayEmbeddedMacro(TMacroAction* Act)
{
    (void)Act; // input family not built yet
}

} // namespace qv
