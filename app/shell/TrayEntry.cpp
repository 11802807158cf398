// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/TrayEntry.h"

#include "app/settings/Theme.h"
#include "app/shell/TrayIcon.h"
#include "model/Translate.h"
#include "platform/Platform.h"

#include <QAction>

namespace qv {

namespace {

// Keeps one tray icon in step with the run state that the host's callbacks report. UpdateTrayIcon
// asks them for the state and sets picture and hint; while recording, a timer on the platform's
// clock swaps two pictures between those calls. Both paths share m_animIndex, the picture last
// chosen for the run state. Apart from the theme's reload hook nothing here notices a change, so
// UpdateTrayIcon has to be called after one.
constexpr int kTrayAnimationMs = 1000;
// These values are positions in the constructor's ImageFiles list and in the theme's TrayImages,
// so all three must keep the same order.
constexpr int kTrayIdle = 0;
constexpr int kTrayRecording = 1;
constexpr int kTrayPlaying = 2;
constexpr int kTrayPaused = 3;
constexpr int kTrayElevated = 4;

} // namespace

TrayEntry::TrayEntry(TTrayEntryHost host) : m_host(std::move(host))
{
    Q_ASSERT(m_host.Platform != nullptr && m_host.Theme != nullptr);
    m_icon = std::make_unique<TTrayIconFMX>(m_host.MakeBackend ? m_host.MakeBackend() : createQtTrayBackend());
    m_icon->ImageFiles() = QStringLiteral("std_%d.png|rec_%d.png|play_%d.png|pause_%d.png|qvx_icon_block_%d.png")
                               .split(QLatin1Char('|'));
    m_icon->SetImageList(&m_host.Theme->TrayImages);
    m_icon->SetImageIndex(0);
    m_icon->SetOnLeftMouseClick([this] { m_host.Click(); });
    m_icon->SetOnDoubleClick([this] { m_host.DoubleClick(); });
    m_animTimer = std::make_unique<TOverlayTimer>(*m_host.Platform->clock, m_host.WakeAt, kTrayAnimationMs);
    m_animTimer->SetOnTimer([this] { AnimTimerTimer(); });
    // A theme change brings the other set of pictures; the icon shows the state again from it.
    m_host.Theme->OnTrayIconsLoaded = [this] {
        // SetImageList and SetImageIndex ignore a value they already hold, and the address of
        // TrayImages is the same after a reload. Passing null and -1 first gets the new pictures
        // drawn.
        m_icon->SetImageList(nullptr);
        m_icon->SetImageList(&m_host.Theme->TrayImages);
        m_icon->SetImageIndex(-1);
        UpdateTrayIcon();
    };
    m_icon->SetVisible(true);
}

TrayEntry::~TrayEntry()
{
    // The theme outlives this object and its callback captures this, so it is cleared. The timer
    // goes before the icon its ticks draw on.
    m_host.Theme->OnTrayIconsLoaded = nullptr;
    m_animTimer.reset();
    m_icon.reset();
}

void TrayEntry::UpdateTrayIcon()
{
    if (m_host.ElevatedAppFocused()) {
        StopTrayAnimation();
        m_icon->SetImageIndex(kTrayElevated);
        m_icon->SetHint(UiText(98));
        return;
    }
    const bool recording = m_host.Recording();
    const bool paused = m_host.Paused();
    const bool playing = m_host.Playing();
    if (recording) {
        StartTrayAnimation();
    } else {
        StopTrayAnimation();
        m_animIndex = paused ? kTrayPaused : playing ? kTrayPlaying : kTrayIdle;
    }
    m_icon->SetImageIndex(m_animIndex);
    if (recording)
        m_icon->SetHint(UiText(700));
    else if (paused)
        m_icon->SetHint(UiText(701));
    else if (playing)
        m_icon->SetHint(UiText(702));
    else
        m_icon->SetHint(m_host.IdleHint());
}

void TrayEntry::StartTrayAnimation()
{
    // Repeated updates during a recording return here, which keeps the current frame and the
    // timer's rhythm.
    if (m_animTimer->Enabled())
        return;
    // The recording picture shows at once; the ticks alternate it with the idle one.
    m_animIndex = kTrayRecording;
    m_animTimer->Start();
}

void TrayEntry::StopTrayAnimation()
{
    m_animTimer->Stop();
}

void TrayEntry::AnimTimerTimer()
{
    m_animIndex = m_animIndex == kTrayRecording ? kTrayIdle : kTrayRecording;
    m_icon->SetImageIndex(m_animIndex);
}

void TrayEntry::UpdateTrayDefaultItem()
{
    // No run-with-administrator-rights item exists on this system (see TqvMainFMX::RunAsAdminActExecute).
    const QAction* item =
        InstallUpdateItem != nullptr && InstallUpdateItem->isVisible() ? InstallUpdateItem : m_host.OpenWindow;
    m_icon->SetDefaultItem(item);
}

} // namespace qv
