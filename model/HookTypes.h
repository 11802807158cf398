// SPDX-License-Identifier: GPL-3.0-or-later
// Plain types shared by the engine and the action editors, which do not link each other: the events the input
// hook reports, the callback that receives them, and one window of the desktop as the window utilities report
// it. Value types only; no behaviour.
#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

namespace qv {

/// The kind of a hook event.
enum class THookActionType : uint8_t {
    MouseMove = 0,      ///< Param1 X, Param2 Y (global points, rounded half to even)
    MouseButton = 1,    ///< Param1 0 left, 1 right, 2 other; Param2, Param3 where it came (as a move's); Param4 1 press
    MouseWheel = 2,     ///< Param1 HookWheelAxis (or 0), Param2 the axis delta
    Key = 3,            ///< Param1 macOS key code, Param3 first UTF-16 unit of its character (or 0), Param4 1 press
    ModifierChange = 4, ///< Param1 the THookModifiers mask now held: Shift 2, Control 4, Option 8, Command 16
};

/// Param1 of a wheel event.
namespace HookWheelAxis {
inline constexpr intptr_t Vertical = 2048;
inline constexpr intptr_t Horizontal = 4096;
} // namespace HookWheelAxis

/// Receives every hook event on the main thread, in arrival order. Injected is true for the program's own
/// synthesised input. The callback may install or remove the hook; events not yet delivered to it are then
/// dropped.
using THookCallback = std::function<void(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                                         intptr_t Param4, bool Injected)>;

/// A window of the desktop. WID -1 means "no window"; searches that find nothing say so through WID (and PID).
struct TOSXWindowInfo {
    int64_t PID = -1;
    int64_t WID = -1;
    QString AppName;
    QString WndName;
    QRect Bounds; ///< global points: left = round(x), right = round(x + width) (exclusive)
};

} // namespace qv
