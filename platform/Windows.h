// SPDX-License-Identifier: GPL-3.0-or-later
// The list of on-screen windows and the few window operations the engine needs.
#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::platform {

/// One entry of the window list as the system reports it; the engine applies its own rules on top.
struct WindowEntry {
    int64_t pid = 0;
    int64_t wid = 0;
    std::optional<QString> owner;  ///< name of the owning program, when known
    std::optional<QString> title;  ///< window title, when known
    QRect bounds;                  ///< global points: left = round(x), right = round(x + w) (exclusive)
    int layer = 0;                 ///< 0 normal, 3 floating or dialog, 25 notification or tooltip, 101 pop-up menu
};

/// Main thread only.
class IWindows
{
public:
    virtual ~IWindows() = default;
    /// On-screen windows, front to back. Empty when the list is unavailable.
    [[nodiscard]] virtual std::vector<WindowEntry> windowsFrontToBack() = 0;
    /// Process id of the program that has the focus, 0 when unknown.
    [[nodiscard]] virtual int64_t frontmostAppPid() = 0;
    /// This program's process id.
    [[nodiscard]] virtual int64_t currentPid() = 0;
    /// Brings the process's windows to the front. 0 on success, else a negative status.
    virtual int activateProcess(int64_t pid) = 0;
    /// Raises the first window of the process (or of the program named app) whose title contains titleContains.
    virtual bool raiseWindow(int64_t pid, const QString& app, const QString& titleContains) = 0;
    /// Moves and resizes that window; bounds in global points.
    virtual bool setWindowBounds(int64_t pid, const QString& app, const QString& title, const QRect& boundsPt) = 0;
    /// Gives one of this program's own top-level windows (its native id, as Qt's winId() gives it) the focus
    /// and raises it above the other windows. False when the system refused or the window is unknown.
    virtual bool bringOwnWindowToFront(int64_t wid) = 0;
    /// Whether a window manager runs that minimizes (iconifies) this program's windows when asked. Without
    /// one, a window asked to minimize stays where it is.
    [[nodiscard]] virtual bool windowManagerMinimizes() = 0;
    /// Whether that own window is minimized (iconified). False for an unknown window.
    [[nodiscard]] virtual bool isOwnWindowMinimized(int64_t wid) = 0;
    /// Where that own window's client area begins as the system has it now (global points), whatever the
    /// toolkit last heard; nullopt for an unknown window or where the system does not tell.
    [[nodiscard]] virtual std::optional<QPoint> ownWindowOrigin(int64_t wid) = 0;
};

} // namespace qv::platform
