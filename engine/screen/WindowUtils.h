// SPDX-License-Identifier: GPL-3.0-or-later
// Questions about the windows of all programs on the screen, and the few acts on them, as rules over the
// platform's window list. Main thread only; every call reads a fresh list front to back, so the front-most
// window that qualifies wins.
#pragma once

#include "engine/screen/WindowInfo.h"
#include "platform/Windows.h"

#include <QPoint>

#include <cstdint>

namespace qv {

/// The first window under P (right and bottom edges excluded) that reports an owner: a pop-up menu (layer
/// 101) there means no window; layers 0 to 19 and the "Finder" desktop qualify; other layers are passed over.
/// No result: PID and WID -1.
[[nodiscard]] TOSXWindowInfo WindowAtPoint(platform::IWindows& windows, const QPoint& P);
/// Whether the window under P belongs to this program (clicks on our own windows are not recorded).
[[nodiscard]] bool IsOwnWindowAtPoint(platform::IWindows& windows, const QPoint& P);
/// The first window with an owner matching AppPattern on layer 0 (any layer for "Dock" and "Finder") that
/// reports a title matching TitlePattern (MatchesWildcard). An empty (or blank) pattern stands for any value:
/// an empty AppPattern matches every owner, an empty TitlePattern every window, with a title or without.
/// No result: PID 0, WID -1.
[[nodiscard]] TOSXWindowInfo FindWindowByName(platform::IWindows& windows, const QString& AppPattern,
                                              const QString& TitlePattern);
/// The front program's first normal window (or its "Dock"/"Finder" window). Without one: that PID, WID -1.
[[nodiscard]] TOSXWindowInfo FrontAppWindowInfo(platform::IWindows& windows);
/// The first normal (or "Dock"/"Finder") window of another program. No result: PID 0, WID -1.
[[nodiscard]] TOSXWindowInfo FrontmostOtherWindow(platform::IWindows& windows);

[[nodiscard]] int64_t CurrentProcessId(platform::IWindows& windows);
/// This process's id from the C library (handed to the updater as the process to wait for).
[[nodiscard]] int64_t GetPid();
[[nodiscard]] int64_t FrontmostAppPid(platform::IWindows& windows);
[[nodiscard]] bool IsOwnAppFrontmost(platform::IWindows& windows);
[[nodiscard]] bool IsOwnProcess(platform::IWindows& windows, int64_t PID);

/// Brings the process to the front. 0 on success, else the system's negative status.
int ActivateProcess(platform::IWindows& windows, int64_t PID);
/// Activates Info's process, then raises its first window whose title contains Info.WndName (when not empty).
/// Failures are silent.
void RaiseWindowByScript(platform::IWindows& windows, const TOSXWindowInfo& Info);
/// Moves and resizes the window titled Info.WndName of Info's program; nothing when the title is empty.
/// Failures are silent.
void SetWindowBoundsByScript(platform::IWindows& windows, const TOSXWindowInfo& Info, int X, int Y, int Width,
                             int Height);

} // namespace qv
