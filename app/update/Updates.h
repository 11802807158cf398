// SPDX-License-Identifier: GPL-3.0-or-later
// The window's updates: the schedule of checks, the check itself (TUpdateChecker), what the last check found,
// the reminder and the hand-over of a downloaded update to the updater. Talks down to the settings and the
// update unit; the hint panel, the tray, the player's notifications and the window's closing reach it through
// TUpdatesHost.
//
// Main thread only. The window, the settings and the services of the host must outlive it.
#pragma once

#include "engine/play/PlaybackHost.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qv {

namespace platform {
struct PlatformServices;
}
class IDialogService;
class IUpdateCommands;
struct TAppSettings;
class TUpdateChecker;
class TUpdateNagDlg;
struct TUpdaterLaunch;

/// What the updates need of the window around them.
struct TUpdatesHost {
    platform::PlatformServices* Platform = nullptr;
    IDialogService* Dialogs = nullptr;
    TAppSettings* Settings = nullptr;
    /// The main window: the owner of the update dialogs.
    QWidget* Window = nullptr;
    /// The running version as text and as a number.
    QString VersionStr;
    std::int32_t Version = 0;
    /// Started with "-portable".
    std::function<bool()> Portable;
    /// Whether the reminder asks with the configuration dialog ("-noupdatenag" says no).
    std::function<bool()> DoUpdatesNag;
    /// The language of the web addresses (7 German, else English).
    std::function<int()> LanguageId;
    /// An update hint in the hint panel under Tag; its link is the window's. Success: the success look.
    std::function<void(const QString& Text, const QString& Link, int Tag, bool Success)> ShowHint;
    /// A downloaded update waits: the install command shows and the tray's default item follows.
    std::function<void()> InstallOffered;
    /// A check ended: the check command is enabled again.
    std::function<void()> CheckEnded;
    std::function<void(const QString& Text, TBubbleType Kind)> ShowNotification;
    std::function<void(TBubbleType Kind, const QString& Name)> CancelNotification;
    /// Runs a modal dialog with the window busy meanwhile; returns its answer.
    std::function<bool(const std::function<bool()>& Dialog)> RunModal;
    std::function<void(int HelpIndex, int TabIndex)> ShowPrefs;
    std::function<void()> SaveSettings;
    /// The window's InstallStagedUpdate (tests may take its place).
    std::function<void()> InstallStagedUpdate;
    /// The close request; false when the window stays open.
    std::function<bool()> Close;
    std::function<void()> Terminate;
};

class Updates
{
public:
    explicit Updates(TUpdatesHost host);
    ~Updates();

    /// The commands' view of the check (the window's check and install commands).
    [[nodiscard]] IUpdateCommands& commands() { return *m_commands; }
    /// Installs a waiting update, else starts the check when it is due, else reminds.
    void RunUpdateSchedule();
    /// True when a downloaded update waits (and offers it); clears a missing or installed one.
    bool CheckPendingUpdate();
    /// Starts a check unless one runs; the next automatic check moves 24 hours ahead. Always true.
    bool StartUpdateCheck(bool Silent, bool Force);
    void UpdateReminder();
    void ShowUpdateNag();
    /// The check's report handler (main thread).
    void DoUpdateResult(std::uint8_t Code, int IntervalDays, bool NewerFound, bool Silent, bool Force);
    [[nodiscard]] bool UpdateCheckRunning() const;
    /// Cancels a running check and waits for it; it reports nothing after this.
    void CancelCheck();
    /// The update hints' links: 3 switches checks on, shows the update settings and checks now, 10 installs
    /// (or opens the page when no file waits), 12 opens the change log, 13 installs again.
    void UpdateHintLinkClick(int Tag);
    /// Installs the downloaded update that waits (its file, `InstallFilePath`, exists).
    void InstallStagedUpdate();
    [[nodiscard]] bool UpdateFileWaiting() const;
    /// Opens the web page the last check reported, only when it is an https address.
    void OpenUpdateWebPage();

    /// The web page the last update check reported.
    QString UpdateWebPage;
    /// The running version for which the last check found a newer one (0: none; stored as "oldVersion").
    std::int32_t updateOldVer = 0;
    /// The last check could not reach the service (not stored).
    bool LastUpdateFailed = false;
    /// The installer address and the newest version the last check found.
    QString UpdateDownloadURL;
    std::int32_t NewestVersion = 0;
    /// The folder the updater replaces and the updater that is staged (its archive or the program); empty: the
    /// running program's installed folder and its updater (InstallLayout.h). Tests point them elsewhere.
    QString UpdateInstallFolder;
    QString UpdaterProgram;
    /// Whether the system's package manager installed the running program; empty: asked of the system once.
    std::function<bool()> OnPackageManaged;
    /// True when the system's package manager installed the running program: updates are reported, never
    /// downloaded or installed by us.
    [[nodiscard]] bool PackageManaged();
    /// The update service's endpoint; empty: the build's.
    QString UpdateEndpointOverride;
    /// Shows the download question; calls answer(yes, silentBox) once. Empty: TUpdateDlg, window-modal.
    std::function<void(std::int32_t Newest, std::function<void(bool Yes, bool SilentBox)> answer)> OnAskUpdate;
    /// Runs the configuration dialog; true for OK. Empty: exec().
    std::function<bool(TUpdateNagDlg& Dialog)> OnExecUpdateNag;
    /// Starts the staged updater; empty: detached, without a shell.
    std::function<bool(const TUpdaterLaunch& Launch)> OnStartUpdater;

private:
    TUpdatesHost m_host;
    std::unique_ptr<TUpdateChecker> m_updateChecker;
    std::unique_ptr<IUpdateCommands> m_commands;
    std::optional<bool> m_packageManaged;
};

} // namespace qv
