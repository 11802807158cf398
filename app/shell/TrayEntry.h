// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's tray entry: owns the tray icon, its recording animation and its default item; the picture and
// the hint follow the run state. Talks down to the theme's pictures and the platform's clock; the run state
// and the clicks reach it through TTrayEntryHost.
//
// Main thread only. The window, the theme and the platform must outlive it.
#pragma once

#include "engine/ui/OverlayTimer.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;

namespace qv {

namespace platform {
struct PlatformServices;
}
class ITrayBackend;
class TTheme;
class TTrayIconFMX;

/// What the tray entry needs of the window around it.
struct TTrayEntryHost {
    platform::PlatformServices* Platform = nullptr;
    /// Wakes the animation at a moment of the platform clock; empty: Qt timers.
    TWakeAt WakeAt;
    TTheme* Theme = nullptr;
    /// Makes the entry's backend; empty: the desktop's system tray.
    std::function<std::unique_ptr<ITrayBackend>()> MakeBackend;
    /// The run state the picture and the hint show.
    std::function<bool()> ElevatedAppFocused;
    std::function<bool()> Recording;
    std::function<bool()> Paused;
    std::function<bool()> Playing;
    /// The hint while idle (the window's title).
    std::function<QString()> IdleHint;
    /// The open-window command: the default item unless an install item shows.
    QAction* OpenWindow = nullptr;
    std::function<void()> Click;
    std::function<void()> DoubleClick;
};

class TrayEntry
{
public:
    /// Makes the icon visible with the idle picture.
    explicit TrayEntry(TTrayEntryHost host);
    ~TrayEntry();

    [[nodiscard]] TTrayIconFMX& icon() { return *m_icon; }
    /// Picture and hint of the tray icon by the state: a program with administrator rights in front, else
    /// recording (the animation), paused, playing or idle.
    void UpdateTrayIcon();
    void StartTrayAnimation();
    void StopTrayAnimation();
    /// One tick of the recording animation: the two frames alternate.
    void AnimTimerTimer();
    [[nodiscard]] bool TrayAnimating() const { return m_animTimer != nullptr && m_animTimer->Enabled(); }
    /// The tray menu's default item: run with administrator rights, else install the update, else open the
    /// window, the first that is visible.
    void UpdateTrayDefaultItem();

    /// The item of the install-update command in the tray menu, when that command exists (not owned).
    QAction* InstallUpdateItem = nullptr;

private:
    TTrayEntryHost m_host;
    std::unique_ptr<TTrayIconFMX> m_icon;
    std::unique_ptr<TOverlayTimer> m_animTimer;
    int m_animIndex = 0;
};

} // namespace qv
