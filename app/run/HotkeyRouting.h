// SPDX-License-Identifier: GPL-3.0-or-later
// What a pressed system-wide hot key does. The program registers four words (new recording, record at the
// current position, play, play from the current position) while idle or paused; the stop key is caught by
// the input hook during playback and recording, and playing the selection is a window shortcut, so neither
// arrives here. Main thread only: the hot-key service calls back there.
#pragma once

#include "model/ExShortcuts.h"

namespace qv {

/// The four registered words (0: none).
struct THotkeyWords {
    TExShortcut NewRec = 0;
    TExShortcut Rec = 0;
    TExShortcut Play = 0;
    TExShortcut PlayPos = 0;
};

/// The program as a hot key sees it: its state and the commands a key runs.
class IHotkeyTarget
{
public:
    virtual ~IHotkeyTarget() = default;
    /// The preferences dialog is open: it takes every key (its hot-key fields are being filled in).
    [[nodiscard]] virtual bool PrefsVisible() = 0;
    virtual void PrefsHotkeyPressed(TExShortcut Key) = 0;
    [[nodiscard]] virtual bool Recording() = 0;
    [[nodiscard]] virtual bool Playing() = 0;
    [[nodiscard]] virtual bool Paused() = 0;
    /// Waits until the user holds no modifier key, at most TimeoutMs (the played input must not mix with the
    /// fingers still on the hot key).
    virtual void WaitForModifierRelease(int TimeoutMs) = 0;
    virtual void NewRecording() = 0;
    virtual void RecordAtPosition() = 0;
    virtual void Play() = 0;
    virtual void Resume() = 0;
    virtual void PlayFromPosition() = 0;
};

/// How long a play key waits for the modifiers to be released.
inline constexpr int kHotkeyModifierWaitMs = 1000;

/// Runs what Key means, in this order: the open preferences take it; the new-recording and the record key
/// start a recording unless one runs; the play key waits for the modifiers, then plays when idle or resumes
/// when paused (nothing while playing); the play-from-position key, when not playing (or paused) and not
/// recording, waits likewise and plays from the current row. Any other key is ignored.
void RouteHotkey(TExShortcut Key, const THotkeyWords& Words, IHotkeyTarget& Target);

} // namespace qv
