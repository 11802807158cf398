// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's update schedule, its reaction to the check's reports, the reminder and the hand-over of a
// downloaded update to the updater. Main thread only.
#include "app/MainWindow.h"

#include "app/settings/AppPaths.h"
#include "app/settings/BuildInfo.h"
#include "app/shell/HintPanel.h"
#include "app/settings/Theme.h"
#include "app/update/UpdateCheck.h"
#include "app/update/UpdateCommands.h"
#include "app/update/UpdateDlg.h"
#include "app/update/UpdateStaging.h"
#include "app/settings/WebLinks.h"
#include "engine/play/Player.h"
#include "engine/screen/WindowUtils.h"
#include "model/DesktopUtils.h"
#include "model/EncDec.h"
#include "model/Log.h"
#include "model/DialogService.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "platform/Platform.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace qv {

namespace {

constexpr QLatin1String kNotificationName("QuorvelNotification");
constexpr int kReminderDays = 180;

/// The window's update commands: the check the user asked for and the last check's download address.
class TWindowUpdateCommands final : public IUpdateCommands
{
public:
    explicit TWindowUpdateCommands(TqvMainFMX& window) : m_window(window) {}
    void StartUpdateCheck() override
    {
        // A check the user asks for is neither silent nor forced, so its outcome is shown even
        // when there is nothing new.
        if (!m_window.UpdateCheckRunning())
            m_window.StartUpdateCheck(false, false);
    }
    [[nodiscard]] QString DownloadAddress() const override { return m_window.UpdateDownloadURL; }

private:
    TqvMainFMX& m_window;
};

} // namespace

void TqvMainFMX::InitUpdateCommands()
{
    // The window owns the object and hands out a bare pointer, so m_updateCommandsImpl has to stay
    // alive while the commands are in use.
    m_updateCommandsImpl = std::make_unique<TWindowUpdateCommands>(*this);
    SetUpdateCommands(m_updateCommandsImpl.get());
}

bool TqvMainFMX::UpdateCheckRunning() const
{
    // The checker is created by the first StartUpdateCheck; until then nothing can be running.
    return m_updateChecker != nullptr && m_updateChecker->Running();
}

// Takes one step per call, in order of urgency: a downloaded update is installed, else a due check
// is started, else the reminder gets its chance. The reminder is left out when a check starts,
// because a silent check that fails calls it from DoUpdateResult.
void TqvMainFMX::RunUpdateSchedule()
{
    if (CheckPendingUpdate()) {
        InstallStagedUpdate();
        return;
    }
    // updateOldVer is the version that ran when a newer one was found. It is cleared only after
    // CheckPendingUpdate, which needs the old value to tell that the update has been installed.
    if (updateOldVer < Version)
        updateOldVer = 0;
    const TDateTime now = toDateTimeNumber(m_services.Platform->clock->now());
    bool started = false;
    if (doUpdates()) {
        const TDateTime next = m_settings.NextUpdate;
        // Whole days are the integer part of a time, the time of day its fraction. With next at
        // 100.9, a check is due from 100.0 on, the start of that day; after a failure it waits
        // until 100.9 has passed.
        const bool due = LastUpdateFailed ? now > next : (std::floor(next) <= std::floor(now) || next < now);
        if (due)
            started = StartUpdateCheck(true, false);
    }
    if (!started)
        UpdateReminder();
}

// True only while a downloaded file exists and the version that found it still runs. Otherwise the
// stored path and checksum are cleared together, so that a later download is not compared with an
// old checksum.
bool TqvMainFMX::CheckPendingUpdate()
{
    TAppSettings& s = m_settings;
    if (s.InstallFilePath.isEmpty() || !QFileInfo::exists(s.InstallFilePath)) {
        s.InstallFilePath.clear();
        s.LastInstallCRC = 0;
        return false;
    }
    if (updateOldVer < Version) {
        // The update has been installed since it was found.
        QFile::remove(s.InstallFilePath);
        s.InstallFilePath.clear();
        s.LastInstallCRC = 0;
        HintPanel->ShowHintPanel(UiText(137), UiText(198), 12, [this] { MoreInfoLblClick(12); },
                                 ThemePalette(ThemeSuccessHintColor), 1);
        return false;
    }
    m_installUpdateAct->setVisible(true);
    UpdateTrayDefaultItem();
    HintPanel->ShowHintPanel(UiText(134), UiText(135), 10, [this] { MoreInfoLblClick(10); },
                             ThemePalette(ThemeSuccessHintColor), 1);
    return true;
}

// The order matters: the checksum is saved first, the update is staged while the window is still
// open, then the window closes, and only then does the updater start. A failure up to the closing
// leaves the program running.
void TqvMainFMX::InstallStagedUpdate()
{
    TAppSettings& s = m_settings;
    if (!UpdateFileWaiting())
        return;
    const std::uint64_t crc = FileCRC32(s.InstallFilePath);
    // Zeroing the checksum lets the user try the same file again: the link of hint 13 calls this
    // method, which would otherwise stop at the comparison below.
    auto offerAgain = [this] {
        m_settings.LastInstallCRC = 0;
        HintPanel->ShowHintPanel(UiText(138), UiText(139), 13, [this] { MoreInfoLblClick(13); });
    };
    if (crc == s.LastInstallCRC) {
        // This very file was handed over before and the old version still runs.
        offerAgain();
        return;
    }
    const std::uint64_t previous = s.LastInstallCRC;
    // Saved before the hand-over, since the program ends after it. If the next start still runs
    // the old version and finds the same checksum, it offers the update instead of trying it again
    // in a loop.
    s.LastInstallCRC = crc;
    SaveSettings();
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString installFolder = UpdateInstallFolder.isEmpty() ? programFolder : UpdateInstallFolder;
    const QString updater =
        UpdaterProgram.isEmpty() ? programFolder + u'/' + kUpdaterProgramName : UpdaterProgram;
    TUpdaterLaunch launch;
    QString why;
    if (!StageUpdate(s.InstallFilePath, UpdateFolder(), updater, installFolder, GetPid(),
                     launch, &why)) {
        LogMessage(u"Update not installed: "_qs + why);
        offerAgain();
        SaveSettings();
        return;
    }
    // The updater starts only once closing is certain: after Cancel at a question the update keeps waiting.
    if (!close()) {
        // Nothing was handed over, so the earlier checksum returns; with the new one kept, the
        // next attempt would be taken for a repeated one.
        s.LastInstallCRC = previous;
        SaveSettings();
        LogMessage(u"Update not installed: the window stays open"_qs);
        return;
    }
    // The window is already closed, so the program ends even when the updater does not start. The
    // saved checksum then makes the next start offer the file again.
    const bool started = OnStartUpdater ? OnStartUpdater(launch) : StartUpdater(launch);
    if (!started)
        LogMessage(u"Update not installed: the updater could not be started: "_qs + launch.program);
    Terminate();
}

bool TqvMainFMX::StartUpdateCheck(bool Silent, bool Force)
{
    const TDateTime now = toDateTimeNumber(m_services.Platform->clock->now());
    // Set before any answer, so a check that fails or never reports is tried again a day later: at
    // 100.6 it becomes 101.6. An answer with an interval replaces it in DoUpdateResult.
    m_settings.NextUpdate = now + 1.0;
    // One checker serves all later checks, so the hooks are set once and capture only the window;
    // what differs from check to check travels in the parameters and the report.
    if (!m_updateChecker) {
        TUpdateHooks hooks;
        hooks.Report = [this](const TUpdateReport& r) {
            // A report without state leaves the stored path and addresses as they are. With state,
            // they are stored before DoUpdateResult, whose hints lead to them.
            if (r.HasState) {
                m_settings.InstallFilePath = r.InstallFilePath;
                UpdateWebPage = r.UpdateWebPage;
                UpdateDownloadURL = r.UpdateDownloadURL;
                NewestVersion = r.NewestVersion;
            }
            DoUpdateResult(r.Code, r.NextUpdateInc, r.Outdated, r.Silent, r.Force);
        };
        hooks.Ask = [this](qint32 newest, std::function<void(bool, bool)> answer) {
            // The box for silent updates is stored only with a Yes; a No leaves the setting alone.
            auto done = [this, answer](bool yes, bool silentBox) {
                if (yes)
                    m_settings.SilentUpdates = silentBox;
                answer(yes, silentBox);
            };
            if (OnAskUpdate) {
                OnAskUpdate(newest, done);
                return;
            }
            auto* dialog = new TUpdateDlg(NumberToVersion(newest), this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            // A dialog that goes with the window without an answer (destruction) answers No.
            auto answered = std::make_shared<bool>(false);
            connect(dialog, &QDialog::finished, dialog, [dialog, done, answered](int result) {
                *answered = true;
                done(result == QDialog::Accepted, dialog->SilentUpdCheck->isChecked());
            });
            // destroyed also follows an ordinary close, because the dialog deletes itself; the
            // shared flag keeps the answer from being given twice. It is shared because both
            // handlers need it after this hook has returned.
            connect(dialog, &QObject::destroyed, [done, answered] {
                if (!*answered)
                    done(false, false);
            });
            // open() returns at once, so the answer reaches the checker later, through the
            // callback.
            dialog->open();
        };
        hooks.OpenPage = [this](const QString& address) {
            m_services.Platform->workspace->openUrl(QUrl(address));
        };
        m_updateChecker = std::make_unique<TUpdateChecker>(std::move(hooks));
    }
    TUpdateCheckParams params;
    const QString endpoint = UpdateEndpointOverride.isEmpty() ? UpdateEndpoint() : UpdateEndpointOverride;
    params.Req = UpdateQueryURL(endpoint, VersionStr, Translator().CurLanguageIDStr());
    params.Lang = Translator().CurLanguageIDStr();
    params.VersionText = VersionStr;
    params.Silent = Silent;
    params.IsPortable = fPortable;
    params.Force = Force;
    params.ShowBetaUpdates = m_settings.ShowBetaUpdates;
    params.BetaBuild = IsBetaBuild;
    params.SilentUpdates = m_settings.SilentUpdates;
    params.TempPath = TempPath();
    // A check that already runs is only logged. The result is true all the same, so the schedule
    // shows no reminder beside it.
    if (!m_updateChecker->Start(params))
        LogMessage(u"Update check not started: one runs already"_qs);
    return true;
}

void TqvMainFMX::UpdateReminder()
{
    const TDateTime now = toDateTimeNumber(m_services.Platform->clock->now());
    // Only whole days count: 180.9 days since the last success give 180 and no reminder, 181.0
    // days give one.
    if (std::floor(now - m_settings.LastUpdateSuccess) <= kReminderDays)
        return;
    // Moved on although no check succeeded, so the reminder comes back after another such period
    // and not at each start.
    m_settings.LastUpdateSuccess = now;
    if (DoUpdatesNag)
        ShowUpdateNag();
    else
        HintPanel->ShowHintPanel(UiText(118), UiText(119), 3, [this] { MoreInfoLblClick(3); });
}

void TqvMainFMX::ShowUpdateNag()
{
    TUpdateNagDlg dialog(this);
    // The boxes propose these values whatever the present settings are; the settings change only
    // when the dialog is accepted.
    dialog.UpdatesCheck->setChecked(true);
    dialog.BetaUpdCheck->setChecked(false);
    dialog.SilentUpdCheck->setChecked(true);
    dialog.UpdatesCheckChange();
    const TBusyScope busy = DialogScope();
    const bool ok = OnExecUpdateNag ? OnExecUpdateNag(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    SetDoUpdates(dialog.UpdatesCheck->isChecked());
    m_settings.ShowBetaUpdates = dialog.BetaUpdCheck->isChecked();
    SetSilentUpdates(dialog.SilentUpdCheck->isChecked());
}

void TqvMainFMX::DoUpdateResult(std::uint8_t Code, int IntervalDays, bool NewerFound, bool Silent, bool Force)
{
    const TDateTime now = toDateTimeNumber(m_services.Platform->clock->now());
    // Only a progress report: the final one follows, so the times, the notification and the update
    // command stay untouched.
    if (Code == ucDownloading) {
        if (!Silent)
            m_player->ShowNotification(UiText(53), TBubbleType::btNone, QString());
        return;
    }
    m_player->CancelNotification(TBubbleType::btAll, kNotificationName);
    // Remembers the running version for the next start: if 12 finds an update and 13 starts later,
    // 12 < 13 tells CheckPendingUpdate that it was installed.
    if (NewerFound)
        updateOldVer = Version;
    // Every final code but a failure proves that the server was reached, which restarts the period
    // of the reminder.
    if (Code != ucFailed)
        m_settings.LastUpdateSuccess = now;
    switch (Code) {
    case ucAnswered: m_settings.NextUpdate = now + IntervalDays; break;
    case ucFailed:
        LastUpdateFailed = true;
        // A forced check falls back to the download page in the browser. A silent one says nothing
        // unless the reminder is due; otherwise the user gets a message.
        if (Force) {
            m_services.Platform->workspace->openUrl(QUrl(DownloadPageURL(LanguageId())));
        } else if (Silent) {
            UpdateReminder();
        } else {
            ButtonsDlgRequest message;
            message.Caption = UiText(21);
            message.Text = UiText(49);
            message.ButtonNames = {UiText(14)};
            message.ButtonValues = {mrOk};
            message.DefaultResult = mrOk;
            dialogs().ShowButtonsDlg(message);
        }
        break;
    case ucLatest:
        if (!Silent)
            HintPanel->ShowHintPanel(UiText(48), QString(), 10, [this] { MoreInfoLblClick(10); },
                                     ThemePalette(ThemeSuccessHintColor), 1);
        break;
    case ucDownloaded:
    case ucFoundSilent: {
        m_settings.NextUpdate = now + IntervalDays;
        const bool downloaded = Code == ucDownloaded;
        // Found without a download: no install command, and the link opens the version's web page.
        if (downloaded) {
            m_installUpdateAct->setVisible(true);
            UpdateTrayDefaultItem();
        }
        HintPanel->ShowHintPanel(UiText(downloaded ? 134 : 136), UiText(135), 10, [this] { MoreInfoLblClick(10); },
                                 ThemePalette(ThemeSuccessHintColor), 1);
        // The notification is left out only when the check was silent and the user chose silent
        // updates; the hint panel shows in either case.
        if (!(Silent && m_settings.SilentUpdates))
            m_player->ShowNotification(UiText(136), TBubbleType::btInstallUpdate, QString());
        break;
    }
    default: break;
    }
    // Reached after each final report, failures included, so that the user can start another
    // check.
    m_updateAct->setEnabled(true);
}

// The tags are the numbers that the hint panels above pass on when their link is clicked; a new
// hint needs its own case here.
void TqvMainFMX::UpdateHintLinkClick(int Tag)
{
    switch (Tag) {
    case 3:
        // Checks on, the update settings shown, and the check that was missed runs now.
        SetDoUpdates(true);
        DoShowPrefs(4, 4);
        m_settings.NextUpdate = toDateTimeNumber(m_services.Platform->clock->now());
        RunUpdateSchedule();
        break;
    case 10:
        // Tag 10 is shared by the hints for a downloaded update, for one only found and for the
        // latest version, so the waiting file decides what the link does.
        if (UpdateFileWaiting())
            InstallStagedUpdate();
        else
            OpenUpdateWebPage();
        break;
    case 12: m_services.Platform->workspace->openUrl(QUrl(ChangelogURL(LanguageId()))); break;
    case 13: InstallStagedUpdate(); break;
    default: break;
    }
}

} // namespace qv
