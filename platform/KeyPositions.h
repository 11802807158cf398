// SPDX-License-Identifier: GPL-3.0-or-later
// The physical key of a key event, as a macOS virtual key code: found from the event's native scan code,
// which X11 and Wayland servers with evdev key codes report as the Linux input code + 8, whatever the layout.
#pragma once

#include <cstdint>

namespace qv::platform {

/// The macOS key code of the key at a native scan code; -1 for 0 (no scan code: synthetic or offscreen
/// events) and for a key without a position.
[[nodiscard]] int MacKeyOfScanCode(std::uint32_t nativeScanCode);

} // namespace qv::platform
