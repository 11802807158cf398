// SPDX-License-Identifier: GPL-3.0-or-later
// macOS virtual key codes <-> X key codes by physical position. Servers with evdev key codes (Xvfb, Xorg
// with libinput or evdev) number the keys as Linux input codes + 8; on other servers the key is found
// through its unshifted keysym on the US layout.
#pragma once

#include <cstdint>

namespace qv::platform::x11 {

/// The X key code of a macOS key on an evdev server; -1 for a key without a position.
[[nodiscard]] int evdevXKeyCode(uint16_t macKey);
/// The macOS key at an evdev server's X key code; -1 when none.
[[nodiscard]] int macKeyOfEvdevXKeyCode(int xKeyCode);
/// The US-layout keysym of a macOS key for servers without evdev key codes; 0 when none.
[[nodiscard]] uint32_t fallbackKeysym(uint16_t macKey);

} // namespace qv::platform::x11
