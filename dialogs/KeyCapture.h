// SPDX-License-Identifier: GPL-3.0-or-later
// Key capture of the key and hot-key editors: while a key field has the focus the dialog records through the
// program's input hook and keeps the user's keys from every application (this one included); the hook's key
// and modifier events build a shortcut word.
//
// Main thread only.
#pragma once

#include "model/ExShortcuts.h"
#include "model/HookTypes.h"

#include <cstdint>
#include <functional>

class QWidget;

namespace qv {

class TMacroDlg;

/// Calls onEnter when `widget` gains the focus and onExit when it loses it, for as long as the widget lives.
void OnFocusChange(QWidget* widget, std::function<void()> onEnter, std::function<void()> onExit);

/// Switches the dialog's capture on (Recording, then key blocking) or off (key blocking, then Recording).
void SetKeyCapture(TMacroDlg& dialog, bool on);

/// A combination built from hook events: the modifiers last reported and the last non-modifier key held.
struct THotkeyCapture {
    TLxbShiftState LastShift = 0;
    /// The key held down, -1 for none (or only modifiers).
    int LastKey = -1;
    /// A key is held: modifier changes update the shortcut.
    bool RecordAction = false;

    /// The capture starts: nothing held, the next modifier change counts.
    void Start();
    /// Takes a key (Key: Param1 the key code, Param4 pressed) or modifier event (ModifierChange: Param1 the
    /// hook's mask); true when the shortcut is to be updated. Other events are ignored.
    bool Handle(THookActionType Action, intptr_t Param1, intptr_t Param4);
    /// The shortcut of what is held. ModifierOnlyByte: the key byte when no key is held (255 for the hot-key
    /// press, which then means a modifier-only combination; 0 for the wait for a hot key).
    [[nodiscard]] TExShortcut Shortcut(std::uint8_t ModifierOnlyByte) const;
};

/// Milliseconds of the editor context's clock (Qt's monotonic clock when none is bound).
[[nodiscard]] std::int64_t EditorTickCount();

} // namespace qv
