// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches the main window from outside it: system-wide hot keys, clicks on the program's notifications
// and on its tray icon, whose picture and hint follow the run state; and the screen overlays that show where
// the selected, inserted or edited action acts on the screen.
#include "app/MainWindow.h"

#include "app/update/Updates.h"
#include "app/list/ActionListView.h"
#include "app/run/ActionOverlays.h"
#include "app/shell/HintPanel.h"
#include "app/run/HotkeyRouting.h"
#include "app/list/MainActionList.h"
#include "app/settings/Theme.h"
#include "app/shell/TrayIcon.h"
#include "dialogs/MacroDlg.h"
#include "engine/OverlayHooks.h"
#include "engine/input/IO.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "engine/ui/OverlayForms.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QUrl>

namespace qv {

namespace {


} // namespace

// ==== Hot keys ==========================================================================================

void TqvMainFMX::DoHotkey(TExShortcut Hotkey)
{
    class Target final : public IHotkeyTarget
    {
    public:
        explicit Target(TqvMainFMX& w) : m_w(w) {}
        bool PrefsVisible() override { return m_w.m_preferences->Visible(); }
        void PrefsHotkeyPressed(TExShortcut Key) override { m_w.m_preferences->HotkeyPressed(Key); }
        bool Recording() override { return m_w.fRecording; }
        bool Playing() override { return m_w.Playing(); }
        bool Paused() override { return m_w.Paused(); }
        void WaitForModifierRelease(int TimeoutMs) override { (void)m_w.m_recorder->WaitForModifierRelease(TimeoutMs); }
        void NewRecording() override { m_w.RunCommand([this] { m_w.RecActExecute(); }); }
        void RecordAtPosition() override { m_w.RunCommand([this] { m_w.RecInsertActExecute(); }); }
        void Play() override { m_w.RunCommand([this] { m_w.PlayActExecute(); }); }
        void Resume() override { m_w.RunCommand([this] { m_w.ResumeActExecute(); }); }
        void PlayFromPosition() override { m_w.RunCommand([this] { m_w.PlayPosActExecute(); }); }

    private:
        TqvMainFMX& m_w;
    };
    THotkeyWords words;
    words.NewRec = this->Hotkey(THotkeyKind::NewRec);
    words.Rec = this->Hotkey(THotkeyKind::Rec);
    words.Play = this->Hotkey(THotkeyKind::Play);
    words.PlayPos = this->Hotkey(THotkeyKind::PlayPos);
    Target target(*this);
    RouteHotkey(Hotkey, words, target);
}

// ==== Notification clicks ===============================================================================

void TqvMainFMX::DoNotificationResponse(TBubbleType kind, const QString& id)
{
    (void)id; // the player withdraws the notification after this
    RunCommand([this] { StopActExecute(); }, TBusyRule::StillRuns);
    // What the notification offers opens the preferences, asks or closes the program for an update: not
    // while a dialog of the window is open or a document loads.
    RunCommand([this, kind] { NotificationCommand(kind); });
}

void TqvMainFMX::NotificationCommand(TBubbleType kind)
{
    switch (kind) {
    case TBubbleType::btKeyPaused:
    case TBubbleType::btMousePaused:
        // Pausing on user input is set on the Playback page.
        OpenMainWndActExecute();
        DoShowPrefs(2, 1);
        break;
    case TBubbleType::btElevated: RunAsAdminActExecute(); break;
    case TBubbleType::btWaitLong: {
        CheckBoxDlgRequest question;
        question.Caption = UiText(21);
        question.Text = UiText(116);
        question.CheckText = UiText(26);
        question.CheckState = false;
        question.ButtonNames = {UiText(12), UiText(13)};
        question.ButtonValues = {mrYes, mrNo};
        question.DefaultResult = mrNo;
        const CheckBoxDlgAnswer answer = dialogs().ShowCheckBoxDlg(question);
        m_settings.ShowWaitTipps = !answer.Checked;
        m_player->fShowHelpTipps = m_settings.ShowWaitTipps;
        HintPanel->SetShowHelpTipps(m_settings.ShowWaitTipps);
        if (answer.Result == mrYes)
            MoreInfoLblClick(2);
        m_player->BubbleType = TBubbleType::btNone;
        break;
    }
    case TBubbleType::btInstallUpdate:
        if (m_updates->UpdateFileWaiting())
            InstallStagedUpdate();
        else
            m_updates->OpenUpdateWebPage();
        break;
    default: break;
    }
}

void TqvMainFMX::RunAsAdminActExecute()
{
    // Synthesised input reaches every program on this desktop whatever user runs it, so the program never
    // restarts itself with other rights.
    LogMessage(QStringLiteral("Running with administrator rights is not needed here"));
}

// ==== Tray icon =========================================================================================

void TqvMainFMX::LoadTrayIcons()
{
    // The theme reloads the set for the system's appearance and calls back (OnTrayIconsLoaded), which shows
    // the state's picture from the new set.
    m_theme->LoadTrayIcons();
}

void TqvMainFMX::DoTrayClick()
{
    // Stopping and showing the window touch no action: they act while the window is busy too.
    RunCommand(
        [this] {
            if (Command(TCommand::Stop)->isEnabled())
                StopActExecute();
            else if (!Command(TCommand::OpenMainWnd)->isEnabled() || isVisible())
                ActivateOwnProcess();
            else
                OpenMainWndActExecute();
        },
        TBusyRule::StillRuns);
}

void TqvMainFMX::DoTrayDoubleClick()
{
    if (Command(TCommand::OpenMainWnd)->isEnabled())
        RunCommand([this] { OpenMainWndActExecute(); }, TBusyRule::StillRuns);
}

void TqvMainFMX::ActivateOwnProcess()
{
    raise();
    activateWindow();
}

} // namespace qv
