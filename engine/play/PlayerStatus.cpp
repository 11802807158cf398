// SPDX-License-Identifier: GPL-3.0-or-later
// Playback status and timing: status bar texts, row countdowns, play-time estimate, playback hints.
#include "engine/play/Player.h"

namespace qv {

void Player::UpdateStatus(int Repeats)
{
    (void)Repeats; // status family not built yet
}

int64_t Player::EstimatePlayTime(int From, int To, TMacroFile* Doc)
{
    (void)From, (void)To, (void)Doc;
    return 0; // status family not built yet
}

int64_t Player::EstimateRepeatTime(TMacroAction* Act, int Index)
{
    (void)Act, (void)Index;
    return 0; // status family not built yet
}

void Player::UpdateEmbedProgress(TMacroFile* Doc)
{
    (void)Doc; // status family not built yet
}

void Player::RestoreLoopDescriptions() {} // status family not built yet

void Player::ShowMissingLoopHint() {} // status family not built yet

void Player::ShowLongWaitHint() {} // status family not built yet

void Player::HideWaitHint() {} // status family not built yet

void Player::HideHintOnPlay() {} // status family not built yet

void Player::UpdateWaitCountdown(int64_t Elapsed, int64_t Timeout, TMacroAction* Act)
{
    (void)Elapsed, (void)Timeout, (void)Act; // status family not built yet
}

QString Player::FormatPlayTime(int64_t Ms)
{
    const int64_t s = Ms < 0 ? 0 : Ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace qv
