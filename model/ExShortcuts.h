// SPDX-License-Identifier: GPL-3.0-or-later
// Key combinations as one 16-bit word (TExShortcut), its modifier layouts, names and text form. Settings,
// macro files and the hot-key controls store the word, so its bits are fixed.
#pragma once

#include <QString>

#include <cstdint>

namespace qv {

/// Bits 0-7 the macOS key code, 0x200 Shift, 0x400 Control, 0x800 Option, 0x1000 Command; 0 = no shortcut.
/// stored: never renumber
using TExShortcut = uint16_t;
namespace ExShortcut {
inline constexpr TExShortcut KeyMask = 0x00FF;
inline constexpr TExShortcut Shift = 0x0200;
inline constexpr TExShortcut Control = 0x0400;
inline constexpr TExShortcut Option = 0x0800;
inline constexpr TExShortcut Command = 0x1000;
} // namespace ExShortcut

/// The recorder's and editors' modifier set: Shift 2, Option 4, Control 8, Command 16.
using TLxbShiftState = uint8_t;
namespace LxbShift {
inline constexpr TLxbShiftState Shift = 2;
inline constexpr TLxbShiftState Option = 4;
inline constexpr TLxbShiftState Control = 8;
inline constexpr TLxbShiftState Command = 16;
} // namespace LxbShift

/// The modifier mask of hook key events: Shift 2, Control 4, Option 8, Command 16.
using THookModifiers = uint8_t;

/// The UI framework's shift state: ssShift 1, ssAlt 2, ssCtrl 4, ssCommand 512.
using TShiftState = uint16_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssCommand = 512;

/// macOS key codes of the modifier keys.
namespace ModifierKey {
inline constexpr uint8_t Command = 55;
inline constexpr uint8_t Shift = 56;
inline constexpr uint8_t Option = 58;
inline constexpr uint8_t Control = 59;
} // namespace ModifierKey

// Main thread (the name and text routines read the texts set below; the rest are pure).
[[nodiscard]] bool IsModifierKeyCode(uint8_t KeyCode);
[[nodiscard]] TExShortcut MakeShortcut(uint8_t KeyCode, TLxbShiftState Shift);
void SplitShortcut(TExShortcut Shortcut, uint16_t& KeyCode, TLxbShiftState& Shift);
void SplitShortcutToShiftState(TExShortcut Shortcut, uint16_t& KeyCode, TShiftState& Shift, bool& Command);
[[nodiscard]] TExShortcut ShortcutFromShiftState(uint16_t KeyCode, TShiftState Shift, bool Command);
/// The key byte plus 0x2000 Shift, 0x4000 Control, 0x8000 Option, 0x1000 Command.
[[nodiscard]] uint16_t ShortcutToMenuShortCut(TExShortcut Shortcut);
[[nodiscard]] TLxbShiftState HookModifiersToShiftState(THookModifiers Modifiers);
[[nodiscard]] THookModifiers ShiftStateToHookModifiers(TLxbShiftState Shift);
/// Name of the first key-name entry with that code, else "".
[[nodiscard]] QString KeyCodeToName(int KeyCode);
[[nodiscard]] bool IsCharacterKeyCode(int KeyCode);
/// macOS key code of a virtual key, -1 when there is none.
[[nodiscard]] int VirtualKeyToKeyCode(uint8_t VirtualKey);
/// "Shift-Ctrl-Alt-Win-<key name>" of the parts present; the none-text for 0.
[[nodiscard]] QString ShortcutToText(TExShortcut Shortcut);

// The texts of the user-interface language (main thread; read by the routines above).
/// Replaces the name of key-name entry `entry` (0-based); out-of-range entries are ignored.
void SetKeyNameText(int entry, const QString& name);
/// The names of the four modifiers and the text of the word 0.
void SetShortcutModifierTexts(const QString& shift, const QString& ctrl, const QString& alt, const QString& win,
                              const QString& none);
/// Back to the names in force before any language was applied.
void ResetShortcutTexts();

} // namespace qv
