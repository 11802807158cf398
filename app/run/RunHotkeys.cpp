// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches the run from outside the window: the hot keys of the commands with their registration, the
// input blocking of a playback, and clicks on the program's notifications.
#include "app/run/RunControl.h"

#include "app/run/HotkeyRouting.h"
#include "app/settings/AppSettings.h"
#include "engine/input/HookClient.h"
#include "engine/input/Hotkey.h"
#include "engine/input/IO.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/ui/ExHotkeyEdit.h"

#include <QAction>
#include <QToolButton>

namespace qv {

namespace {

constexpr int kWaitForHotkey = 14;
constexpr int kWaitForText = 15;

using THotkeyKind = RunControl::THotkeyKind;

/// One row per hot-key property: registered with the system or only watched, and the command whose hint
/// shows it.
struct THotkeyRow {
    THotkeyKind kind;
    bool registered;
    TCommand command;
};
constexpr std::array<THotkeyRow, std::size_t(THotkeyKind::Count)> kHotkeyTable = {{
    {THotkeyKind::Rec, true, TCommand::RecInsert},
    {THotkeyKind::NewRec, true, TCommand::Rec},
    {THotkeyKind::Play, true, TCommand::Play},
    {THotkeyKind::PlayPos, true, TCommand::PlayPos},
    {THotkeyKind::PlaySel, false, TCommand::PlaySel},
    {THotkeyKind::Stop, false, TCommand::Stop},
}};
constexpr bool hotkeyTableInOrder()
{
    for (std::size_t i = 0; i < kHotkeyTable.size(); ++i)
        if (std::size_t(kHotkeyTable[i].kind) != i)
            return false;
    return true;
}
static_assert(hotkeyTableInOrder(), "the hot-key table follows THotkeyKind");

/// A hot-key word as the key sequence menus show.
QKeySequence menuKeyOf(TExShortcut key)
{
    return TExHotkeyEditFMX::KeySequenceOfMenuShortCut(ShortcutToMenuShortCut(key));
}

} // namespace

// ==== Hot keys ==========================================================================================

void RunControl::SetHotkey(THotkeyKind kind, TExShortcut value)
{
    const THotkeyRow& row = kHotkeyTable[std::size_t(kind)];
    TExShortcut& stored = m_hotkeys[std::size_t(kind)];
    if (row.registered && stored != 0)
        m_hotkeyHelper->HotKeyUnRegister(stored);
    stored = value;
    // A registered kind is taken by the system only while the state allows it (idle or paused).
    const bool allowed = Paused() || (!Playing() && !fRecording);
    if (row.registered && value != 0 && allowed && !m_hotkeyHelper->HotKeyRegister(value))
        LogMessage(QStringLiteral("Hotkey failed to register: %1").arg(value));
    if (QAction* action = Command(row.command))
        action->setToolTip(value != 0 ? ShortcutToText(value) : QString());
    switch (kind) {
    case THotkeyKind::Play:
    case THotkeyKind::PlayPos:
        // The menus show the system-wide key beside the command. The key stays the hot-key service's: as a
        // shortcut of the widgets the command sits in it acts only where one of them has the focus itself.
        if (QAction* action = Command(row.command)) {
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcut(menuKeyOf(value));
        }
        if (kind == THotkeyKind::Play)
            UpdatePlayButton();
        break;
    case THotkeyKind::PlaySel:
        // A shortcut of the window only: it plays the selection while the window has the keyboard.
        if (QAction* action = Command(row.command))
            action->setShortcut(menuKeyOf(value));
        break;
    case THotkeyKind::Stop:
        m_player->fStopHotkey = value;
        m_recorder->fStopHotkey = value;
        UpdateHotkeyRegistration();
        break;
    default: break;
    }
    if (kind != THotkeyKind::NewRec && kind != THotkeyKind::PlaySel)
        m_host.UpdateMenuCaptions();
}

void RunControl::UpdateHotkeyRegistration()
{
    const bool allowed = Paused() || (!Playing() && !fRecording);
    for (const THotkeyRow& row : kHotkeyTable) {
        const TExShortcut key = Hotkey(row.kind);
        if (!row.registered || key == 0)
            continue;
        if (!allowed)
            m_hotkeyHelper->HotKeyUnRegister(key);
        else if (!m_hotkeyHelper->IsRegistered(key) && !m_hotkeyHelper->HotKeyRegister(key))
            LogMessage(QStringLiteral("Hotkey failed to register: %1").arg(key));
    }
    // The keys the input hook acts on while a recording or a playback runs are the program's: the stop key,
    // and while recording the record keys (which do nothing then). The hook takes them from the user, so the
    // program in front never receives them; the program's own played presses still reach it.
    std::vector<TExShortcut> taken;
    if (fRecording || Playing())
        taken.push_back(Hotkey(THotkeyKind::Stop));
    if (fRecording) {
        taken.push_back(Hotkey(THotkeyKind::Rec));
        taken.push_back(Hotkey(THotkeyKind::NewRec));
    }
    SetHookTakenKeys(std::move(taken));
}

// ==== The play button and input blocking ================================================================

void RunControl::UpdatePlayButton()
{
    QToolButton* button = m_host.PlayButton();
    if (button == nullptr)
        return;
    button->setText(UiText(Paused() ? 449 : 444));
    if (QAction* play = Command(TCommand::Play)) {
        button->setIcon(play->icon());
        button->setEnabled(play->isEnabled());
    }
}

void RunControl::UpdateInputBlocking()
{
    if (Playing() && !Paused() && m_player->fBlockInput) {
        m_player->Input().SimulateModifiersUp();
        SetHookBlockKeys(true);
        SetHookBlockMouseWheel(true);
    } else {
        StopInputBlocking();
    }
}

void RunControl::StopInputBlocking()
{
    SetHookBlockKeys(false);
    SetHookBlockMouseWheel(false);
    // The smart recording swallows clicks through the same hook; its switch is its own.
    if (!fRecording)
        SetHookBlockMouseKeys(false);
}

void RunControl::ClearIgnoreState()
{
    m_recorder->IgnoreState = 0;
}

bool RunControl::HasWaitForInputActions() const
{
    for (const auto& action : m_host.Document->ActionList())
        if (action->ActionType() == kWaitForHotkey || action->ActionType() == kWaitForText)
            return true;
    return false;
}

// ==== Routing a pressed hot key =========================================================================

void RunControl::DoHotkey(TExShortcut Hotkey)
{
    // The commands a key runs pass the window's one entry; they capture the run, never the target below,
    // which lives only for the routing.
    class Target final : public IHotkeyTarget
    {
    public:
        explicit Target(RunControl& run) : m_run(run) {}
        bool PrefsVisible() override { return m_run.m_host.PrefsVisible(); }
        void PrefsHotkeyPressed(TExShortcut Key) override { m_run.m_host.PrefsHotkeyPressed(Key); }
        bool Recording() override { return m_run.fRecording; }
        bool Playing() override { return m_run.Playing(); }
        bool Paused() override { return m_run.Paused(); }
        void WaitForModifierRelease(int TimeoutMs) override
        {
            (void)m_run.m_recorder->WaitForModifierRelease(TimeoutMs);
        }
        void NewRecording() override { run(&RunControl::RecActExecute); }
        void RecordAtPosition() override { run(&RunControl::RecInsertActExecute); }
        void Play() override { run(&RunControl::PlayActExecute); }
        void Resume() override { run(&RunControl::ResumeActExecute); }
        void PlayFromPosition() override { run(&RunControl::PlayPosActExecute); }

    private:
        void run(void (RunControl::*Command)())
        {
            m_run.m_host.RunCommand([run = &m_run, Command] { (run->*Command)(); }, TBusyRule::Swallow);
        }
        RunControl& m_run;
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

void RunControl::DoNotificationResponse(TBubbleType kind, const QString& id)
{
    (void)id; // the player withdraws the notification after this
    m_host.RunCommand([this] { StopActExecute(); }, TBusyRule::StillRuns);
    // What the notification offers opens the preferences, asks or closes the program for an update: not
    // while a dialog of the window is open or a document loads.
    m_host.RunCommand([this, kind] { NotificationCommand(kind); }, TBusyRule::Swallow);
}

void RunControl::NotificationCommand(TBubbleType kind)
{
    switch (kind) {
    case TBubbleType::btKeyPaused:
    case TBubbleType::btMousePaused:
        // Pausing on user input is set on the Playback page.
        OpenMainWndActExecute();
        m_host.ShowPrefs(2, 1);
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
        const CheckBoxDlgAnswer answer = m_host.Dialogs->ShowCheckBoxDlg(question);
        m_host.Settings->ShowWaitTipps = !answer.Checked;
        m_player->fShowHelpTipps = m_host.Settings->ShowWaitTipps;
        m_host.SetShowHelpTipps(m_host.Settings->ShowWaitTipps);
        if (answer.Result == mrYes)
            m_host.MoreInfo(2);
        m_player->BubbleType = TBubbleType::btNone;
        break;
    }
    case TBubbleType::btInstallUpdate:
        m_host.InstallUpdate();
        break;
    default: break;
    }
}

void RunControl::RunAsAdminActExecute()
{
    // Synthesised input reaches every program on this desktop whatever user runs it, so the program never
    // restarts itself with other rights.
    LogMessage(QStringLiteral("Running with administrator rights is not needed here"));
}

} // namespace qv
