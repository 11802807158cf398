// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/Updates.h"

#include "app/settings/AppPaths.h"
#include "app/settings/AppSettings.h"
#include "app/settings/BuildInfo.h"
#include "app/update/InstallLayout.h"
#include "app/update/UpdateCheck.h"
#include "app/update/UpdateCommands.h"
#include "app/update/UpdateDlg.h"
#include "app/update/UpdateStaging.h"
#include "app/settings/WebLinks.h"
#include "engine/screen/WindowUtils.h"
#include "model/DesktopUtils.h"
#include "model/EncDec.h"
#include "model/Log.h"
#include "model/ActionListTexts.h"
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
// Compared in UpdateReminder with whole days, since a TDateTime here counts days: 180.9 days still
// count as 180 and bring no reminder, 181 do.
constexpr int kReminderDays = 180;

/// The window's update commands: the check the user asked for and the last check's download address.
class TWindowUpdateCommands final : public IUpdateCommands
{
public:
    explicit TWindowUpdateCommands(Updates& updates) : m_updates(updates) {}
    void StartUpdateCheck() override
    {
        // A check that already runs is left alone. Passing the request on would move NextUpdate
        // although no new check begins. Both arguments are false, so the results are shown to the
        // user and a failure opens a message instead of the download page.
        if (!m_updates.UpdateCheckRunning())
            m_updates.StartUpdateCheck(false, false);
    }
    [[nodiscard]] QString DownloadAddress() const override { return m_updates.UpdateDownloadURL; }

private:
    Updates& m_updates;
};

} // namespace

// The commands object keeps a reference to this object, so it must not be used after it. Platform,
// Settings and Window are used below without a null test, hence the assertion.
Updates::Updates(TUpdatesHost host)
    : m_host(std::move(host)), m_commands(std::make_unique<TWindowUpdateCommands>(*this))
{
    Q_ASSERT(m_host.Platform != nullptr && m_host.Settings != nullptr && m_host.Window != nullptr);
}

Updates::~Updates() = default;

// False before the first check and after CancelCheck, as the checker is created only by
// StartUpdateCheck.
bool Updates::UpdateCheckRunning() const
{
    return m_updateChecker != nullptr && m_updateChecker->Running();
}

// Destroys the checker together with its hooks; the next StartUpdateCheck builds a new one.
void Updates::CancelCheck()
{
    m_updateChecker.reset();
}

// An update file that waits comes first and ends the run, so no check is started beside an
// installation. Otherwise a check starts if it is enabled and due, and the reminder is considered
// only when none was started; a silent check that fails calls UpdateReminder itself from
// DoUpdateResult.
void Updates::RunUpdateSchedule()
{
    if (CheckPendingUpdate()) {
        m_host.InstallStagedUpdate();
        return;
    }
    // updateOldVer is the version that was running when a newer one was found. Once a later
    // version runs, the mark is out of date.
    if (updateOldVer < m_host.Version)
        updateOldVer = 0;
    const TDateTime now = toDateTimeNumber(m_host.Platform->clock->now());
    bool started = false;
    if (m_host.Settings->CheckUpdates) {
        const TDateTime next = m_host.Settings->NextUpdate;
        // Normally the calendar day decides: with next at 100.75 and now at 100.25 both floors are
        // 100 and the check is due. After a failure the exact time counts, so the same values wait
        // until 100.75 has passed, which keeps a full day between attempts.
        const bool due = LastUpdateFailed ? now > next : (std::floor(next) <= std::floor(now) || next < now);
        if (due)
            started = StartUpdateCheck(true, false);
    }
    if (!started)
        UpdateReminder();
}

// Decides whether the recorded update file is still to be installed. Each way out with false also
// clears the path and the CRC, so a stale record cannot block or offer a later update; true means
// the file exists and has been offered.
bool Updates::CheckPendingUpdate()
{
    TAppSettings& s = *m_host.Settings;
    if (s.InstallFilePath.isEmpty() || !QFileInfo::exists(s.InstallFilePath)) {
        s.InstallFilePath.clear();
        s.LastInstallCRC = 0;
        return false;
    }
    if (PackageManaged()) {
        // Left from a copy that we installed ourselves: the package manager's folder is never replaced by us.
        LogMessage(u"Update not installed: the system's package manager installed this program"_qs);
        QFile::remove(s.InstallFilePath);
        s.InstallFilePath.clear();
        s.LastInstallCRC = 0;
        return false;
    }
    // Found by version 5, updateOldVer is 5: if version 6 runs now, the update is in place and its
    // file is deleted; if version 5 still runs, 5 < 5 is false and the file is offered again. A
    // mark of 0 counts as installed too, so DoUpdateResult has to set it whenever a newer version
    // is found.
    if (updateOldVer < m_host.Version) {
        // The update has been installed since it was found.
        QFile::remove(s.InstallFilePath);
        s.InstallFilePath.clear();
        s.LastInstallCRC = 0;
        m_host.ShowHint(UiText(137), UiText(198), 12, true);
        return false;
    }
    m_host.InstallOffered();
    m_host.ShowHint(UiText(134), UiText(135), 10, true);
    return true;
}

// Hands the waiting file to the updater: record its CRC, stage it, close the window, start the
// updater, terminate. The order matters, because staging can fail and closing can be refused, and
// in both cases the program must go on running with the update still on offer.
void Updates::InstallStagedUpdate()
{
    TAppSettings& s = *m_host.Settings;
    if (!UpdateFileWaiting())
        return;
    // Tested here as well as in CheckPendingUpdate, because a click on a hint can lead here
    // without passing that method.
    if (PackageManaged()) {
        LogMessage(u"Update not installed: the system's package manager installed this program"_qs);
        return;
    }
    const std::uint64_t crc = FileCRC32(s.InstallFilePath);
    // Forgetting the CRC lets the next attempt through the comparison below. The hint carries tag
    // 13, which UpdateHintLinkClick turns into another call of InstallStagedUpdate.
    auto offerAgain = [this] {
        m_host.Settings->LastInstallCRC = 0;
        m_host.ShowHint(UiText(138), UiText(139), 13, false);
    };
    // Without this test an updater that fails would be started again at each program start,
    // closing the window every time. The first start after a failure only offers the update; a
    // click then finds 0 instead of the CRC and tries again.
    if (crc == s.LastInstallCRC) {
        // This very file was handed over before and the old version still runs.
        offerAgain();
        return;
    }
    const std::uint64_t previous = s.LastInstallCRC;
    s.LastInstallCRC = crc;
    // Saved before the hand-over, so that the next program start can recognise the file even
    // though this process ends below.
    m_host.SaveSettings();
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString installFolder = UpdateInstallFolder.isEmpty() ? InstalledFolderOf(programFolder) : UpdateInstallFolder;
    const QString updater = UpdaterProgram.isEmpty() ? UpdaterSourceIn(programFolder) : UpdaterProgram;
    TUpdaterLaunch launch;
    QString why;
    if (!StageUpdate(s.InstallFilePath, UpdateFolder(), updater, installFolder, GetPid(),
                     launch, &why)) {
        LogMessage(u"Update not installed: "_qs + why);
        offerAgain();
        m_host.SaveSettings();
        return;
    }
    // The updater starts only once closing is certain: after Cancel at a question the update keeps waiting.
    if (!m_host.Close()) {
        // The updater was not started, so this attempt must not count as a hand-over. The old
        // value is saved again because the new CRC has already been written to the settings.
        s.LastInstallCRC = previous;
        m_host.SaveSettings();
        LogMessage(u"Update not installed: the window stays open"_qs);
        return;
    }
    const bool started = OnStartUpdater ? OnStartUpdater(launch) : StartUpdater(launch);
    if (!started)
        LogMessage(u"Update not installed: the updater could not be started: "_qs + launch.program);
    // Reached even when the updater did not start, since the window has closed by now. The CRC
    // stays recorded, so the next start offers the update instead of repeating the attempt.
    m_host.Terminate();
}

bool Updates::PackageManaged()
{
    if (OnPackageManaged)
        return OnPackageManaged();
    // Looked up once and kept for the life of this object. OnPackageManaged, when set, is asked on
    // every call and bypasses the kept value.
    if (!m_packageManaged)
        m_packageManaged = IsPackageManaged(QCoreApplication::applicationFilePath(), PackageDatabasesHold);
    return *m_packageManaged;
}

bool Updates::UpdateFileWaiting() const
{
    return !m_host.Settings->InstallFilePath.isEmpty() && QFileInfo::exists(m_host.Settings->InstallFilePath);
}

void Updates::OpenUpdateWebPage()
{
    // The address comes from the update server's answer: only a web page over https is opened.
    if (!IsHttpsAddress(UpdateWebPage)) {
        LogMessage(QStringLiteral("Update page not opened, not an https address: %1").arg(UpdateWebPage));
        return;
    }
    m_host.Platform->workspace->openUrl(QUrl(UpdateWebPage));
}

// Silent marks a check that the user did not ask for, Force one whose failure opens the download
// page. The call only starts the check; results arrive later through the hooks and end in
// DoUpdateResult.
bool Updates::StartUpdateCheck(bool Silent, bool Force)
{
    const TDateTime now = toDateTimeNumber(m_host.Platform->clock->now());
    // Set before any answer, so a check that fails or never reports is not repeated before one day
    // has passed. Results that bring an interval replace this value in DoUpdateResult.
    m_host.Settings->NextUpdate = now + 1.0;
    // The checker and its hooks are built once and reused. The hooks capture this object, so
    // whatever may change between checks goes into the parameters below.
    if (!m_updateChecker) {
        TUpdateHooks hooks;
        hooks.Report = [this](const TUpdateReport& r) {
            // A report without state leaves the earlier addresses and file path untouched. The
            // values are copied before DoUpdateResult runs, because its hints and the links behind
            // them rely on them.
            if (r.HasState) {
                m_host.Settings->InstallFilePath = r.InstallFilePath;
                UpdateWebPage = r.UpdateWebPage;
                UpdateDownloadURL = r.UpdateDownloadURL;
                NewestVersion = r.NewestVersion;
            }
            DoUpdateResult(r.Code, r.NextUpdateInc, r.Outdated, r.Silent, r.Force);
        };
        hooks.Ask = [this](qint32 newest, std::function<void(bool, bool)> answer) {
            auto done = [this, answer](bool yes, bool silentBox) {
                // The box counts only together with a Yes; declining the update leaves the
                // SilentUpdates setting as it was.
                if (yes)
                    m_host.Settings->SilentUpdates = silentBox;
                answer(yes, silentBox);
            };
            if (OnAskUpdate) {
                OnAskUpdate(newest, done);
                return;
            }
            auto* dialog = new TUpdateDlg(NumberToVersion(newest), m_host.Window);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            // A dialog that goes with the window without an answer (destruction) answers No.
            auto answered = std::make_shared<bool>(false);
            QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done, answered](int result) {
                *answered = true;
                done(result == QDialog::Accepted, dialog->SilentUpdCheck->isChecked());
            });
            // QObject emits destroyed when the derived part of the dialog is already gone, so this
            // handler must not read the check box and passes false. The shared flag keeps it from
            // answering a second time after finished.
            QObject::connect(dialog, &QObject::destroyed, [done, answered] {
                if (!*answered)
                    done(false, false);
            });
            // open() returns at once; the checker gets its answer later through the callback.
            dialog->open();
        };
        hooks.OpenPage = [this](const QString& address) {
            m_host.Platform->workspace->openUrl(QUrl(address));
        };
        m_updateChecker = std::make_unique<TUpdateChecker>(std::move(hooks));
    }
    TUpdateCheckParams params;
    const QString endpoint = UpdateEndpointOverride.isEmpty() ? UpdateEndpoint() : UpdateEndpointOverride;
    params.Req = UpdateQueryURL(endpoint, m_host.VersionStr, Translator().CurLanguageIDStr());
    params.Lang = Translator().CurLanguageIDStr();
    params.VersionText = m_host.VersionStr;
    params.Silent = Silent;
    params.IsPortable = m_host.Portable();
    params.Force = Force;
    params.ShowBetaUpdates = m_host.Settings->ShowBetaUpdates;
    params.BetaBuild = IsBetaBuild;
    params.SilentUpdates = m_host.Settings->SilentUpdates;
    params.PackageManaged = PackageManaged();
    params.TempPath = TempPath();
    if (!m_updateChecker->Start(params))
        LogMessage(u"Update check not started: one runs already"_qs);
    return true;
}

// Reminds a user whose last successful check lies more than kReminderDays back. LastUpdateSuccess
// is set to now although no check succeeded, which keeps the reminder from coming back at every
// start. The hint's tag 3 switches checks on in UpdateHintLinkClick.
void Updates::UpdateReminder()
{
    const TDateTime now = toDateTimeNumber(m_host.Platform->clock->now());
    if (std::floor(now - m_host.Settings->LastUpdateSuccess) <= kReminderDays)
        return;
    m_host.Settings->LastUpdateSuccess = now;
    if (m_host.DoUpdatesNag())
        ShowUpdateNag();
    else
        m_host.ShowHint(UiText(118), UiText(119), 3, false);
}

// The boxes are preset with suggested values, not with the current settings. Nothing is stored
// unless the dialog is accepted.
void Updates::ShowUpdateNag()
{
    TUpdateNagDlg dialog(m_host.Window);
    dialog.UpdatesCheck->setChecked(true);
    dialog.BetaUpdCheck->setChecked(false);
    dialog.SilentUpdCheck->setChecked(true);
    dialog.UpdatesCheckChange();
    const bool ok = m_host.RunModal(
        [&] { return OnExecUpdateNag ? OnExecUpdateNag(dialog) : dialog.exec() == QDialog::Accepted; });
    if (!ok)
        return;
    m_host.Settings->CheckUpdates = dialog.UpdatesCheck->isChecked();
    m_host.Settings->ShowBetaUpdates = dialog.BetaUpdCheck->isChecked();
    m_host.Settings->SilentUpdates = dialog.SilentUpdCheck->isChecked();
}

// Turns one report of the checker into settings, hints and notifications. ucDownloading is an
// intermediate state and returns early; every other code removes the old notification and reaches
// CheckEnded.
void Updates::DoUpdateResult(std::uint8_t Code, int IntervalDays, bool NewerFound, bool Silent, bool Force)
{
    const TDateTime now = toDateTimeNumber(m_host.Platform->clock->now());
    if (Code == ucDownloading) {
        if (!Silent)
            m_host.ShowNotification(UiText(53), TBubbleType::btNone);
        return;
    }
    m_host.CancelNotification(TBubbleType::btAll, kNotificationName);
    if (NewerFound)
        updateOldVer = m_host.Version;
    // Any answer counts as success, even one without a newer version, and so restarts the 180 days
    // of UpdateReminder.
    if (Code != ucFailed)
        m_host.Settings->LastUpdateSuccess = now;
    switch (Code) {
    case ucAnswered: m_host.Settings->NextUpdate = now + IntervalDays; break;
    case ucFailed:
        LastUpdateFailed = true;
        // Force takes precedence over Silent. NextUpdate is not touched here, so the one day set
        // by StartUpdateCheck applies.
        if (Force) {
            m_host.Platform->workspace->openUrl(QUrl(DownloadPageURL(m_host.LanguageId())));
        } else if (Silent) {
            UpdateReminder();
        } else {
            ButtonsDlgRequest message;
            message.Caption = UiText(21);
            message.Text = UiText(49);
            message.ButtonNames = {UiText(14)};
            message.ButtonValues = {mrOk};
            message.DefaultResult = mrOk;
            m_host.Dialogs->ShowButtonsDlg(message);
        }
        break;
    case ucLatest:
        if (!Silent)
            m_host.ShowHint(UiText(48), QString(), 10, true);
        break;
    case ucDownloaded:
    case ucFoundSilent: {
        m_host.Settings->NextUpdate = now + IntervalDays;
        const bool downloaded = Code == ucDownloaded;
        // Found without a download: no install command, and the link opens the version's web page.
        if (downloaded) {
            m_host.InstallOffered();
        }
        m_host.ShowHint(UiText(downloaded ? 134 : 136), UiText(135), 10, true);
        // The hint above is shown in any case; the additional notification is left out only if the
        // check was silent and the user also chose silent updates.
        if (!(Silent && m_host.Settings->SilentUpdates))
            m_host.ShowNotification(UiText(136), TBubbleType::btInstallUpdate);
        break;
    }
    case ucFoundManaged:
        // The package manager installs the new version: the hint names it, its link the page to get it from.
        m_host.Settings->NextUpdate = now + IntervalDays;
        m_host.ShowHint(FormatUiText(UiText(2142), {NumberToVersion(NewestVersion)}), UiText(2143), 10, true);
        break;
    default: break;
    }
    m_host.CheckEnded();
}

// Tag is the number given to ShowHint with the hint: 3 from the reminder, 10 for a found update or
// the latest version, 12 after an installation, 13 after a failed hand-over.
void Updates::UpdateHintLinkClick(int Tag)
{
    switch (Tag) {
    case 3:
        // Checks on, the update settings shown, and the check that was missed runs now.
        m_host.Settings->CheckUpdates = true;
        m_host.ShowPrefs(4, 4);
        // A later NextUpdate would make RunUpdateSchedule start nothing. An update file that
        // already waits still goes before the check.
        m_host.Settings->NextUpdate = toDateTimeNumber(m_host.Platform->clock->now());
        RunUpdateSchedule();
        break;
    case 10:
        // The file is looked for at the click, not when the hint was made, so a file deleted in
        // between leads to the web page. A package-managed program never installs here and falls
        // back to the download page if the server named no address.
        if (UpdateFileWaiting() && !PackageManaged())
            m_host.InstallStagedUpdate();
        else if (PackageManaged() && UpdateWebPage.isEmpty())
            m_host.Platform->workspace->openUrl(QUrl(DownloadPageURL(m_host.LanguageId())));
        else
            OpenUpdateWebPage();
        break;
    case 12: m_host.Platform->workspace->openUrl(QUrl(ChangelogURL(m_host.LanguageId()))); break;
    case 13: m_host.InstallStagedUpdate(); break;
    default: break;
    }
}

} // namespace qv
