// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's run state: recording, playing and paused with the window's side work of each change,
// the modified flag, the hot keys of the commands and their registration, input blocking, the window
// refresh, the preferences entry and the help entry; and the window as the player's and the recorder's host.
#include "app/MainWindow.h"

#include "app/run/ActionOverlayView.h"
#include "app/update/Updates.h"
#include "app/document/FileCommands.h"

#include "app/shell/HintPanel.h"
#include "app/list/MainActionList.h"
#include "app/settings/SecretStore.h"
#include "app/list/PlaybackPanel.h"
#include "app/shell/TrayEntry.h"
#include "app/shell/TrayIcon.h"
#include "app/variables/VariableExplorer.h"
#include "app/settings/WebLinks.h"
#include "dialogs/EditorRegistry.h"
#include "engine/input/HookClient.h"
#include "engine/input/Hotkey.h"
#include "engine/input/IO.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "model/ActionListTexts.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/UndoEngine.h"
#include "app/list/ListCommands.h"
#include "model/i18n/Translator.h"
#include "model/ui/ExHotkeyEdit.h"
#include "platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace qv {

namespace {

constexpr int kMove = 0;
constexpr int kWaitForHotkey = 14;
constexpr int kWaitForText = 15;
/// The hint that a playback was aborted by user input.
constexpr int kHintTagInterrupted = 5;

/// One row per hot-key property: registered with the system or only watched, and the command whose hint
/// shows it.
struct THotkeyRow {
    TqvMainFMX::THotkeyKind kind;
    bool registered;
    TCommand command;
};
constexpr std::array<THotkeyRow, std::size_t(TqvMainFMX::THotkeyKind::Count)> kHotkeyTable = {{
    {TqvMainFMX::THotkeyKind::Rec, true, TCommand::RecInsert},
    {TqvMainFMX::THotkeyKind::NewRec, true, TCommand::Rec},
    {TqvMainFMX::THotkeyKind::Play, true, TCommand::Play},
    {TqvMainFMX::THotkeyKind::PlayPos, true, TCommand::PlayPos},
    {TqvMainFMX::THotkeyKind::PlaySel, false, TCommand::PlaySel},
    {TqvMainFMX::THotkeyKind::Stop, false, TCommand::Stop},
}};
constexpr bool hotkeyTableInOrder()
{
    for (std::size_t i = 0; i < kHotkeyTable.size(); ++i)
        if (std::size_t(kHotkeyTable[i].kind) != i)
            return false;
    return true;
}
static_assert(hotkeyTableInOrder(), "the hot-key table follows THotkeyKind");

} // namespace

// ==== Recording =========================================================================================

void TqvMainFMX::SetRecording(bool Value)
{
    if (Value == fRecording)
        return;
    m_player->SkipStopAction = false;
    fRecording = Value;
    m_player->fRecording = Value;
    if (Value) {
        if (m_settings.MinimizeOnRecord) {
            setWindowState(windowState() | Qt::WindowMinimized);
            if (HideInTray())
                hide();
        }
        if (!isVisible() && Hotkey(THotkeyKind::Stop) != 0)
            m_player->ShowNotification(FormatUiText(UiText(72), {ShortcutToText(Hotkey(THotkeyKind::Stop))}),
                                       TBubbleType::btNone, QString());
        m_player->RecStartTime = m_services.Platform->clock->now();
        if (m_recorder->SmartRecording)
            CreateSmartStatus();
        m_recorder->StartRecording();
        UpdateHotkeyRegistration();
        UpdateUI();
        return;
    }
    m_player->CancelNotification(TBubbleType::btAll, kPlayerNotificationId);
    m_recorder->StopRecording();
    FreeSmartStatus();
    m_recorder->Inserting = false;
    m_recorder->Appending = false;
    if (Modified()) {
        if (m_startup->ExportRequested())
            ExportLxbActExecute();
        else if (m_startup->IsExportExitMode())
            ShowExportHint();
    }
    if (m_settings.MinimizeOnRecord)
        OpenMainWndActExecute();
    if (m_startup->ExitRequested()) {
        CloseAndTerminate();
        return;
    }
    UpdateHotkeyRegistration();
    UpdateUI();
}

void TqvMainFMX::SetTempRecording(bool Value)
{
    fTempRecording = Value;
    UpdateTrayIcon();
}

// ==== Playing and paused ================================================================================

bool TqvMainFMX::Playing()
{
    return m_player != nullptr && m_player->Playing();
}

bool TqvMainFMX::Paused()
{
    return m_player != nullptr && m_player->Paused();
}

void TqvMainFMX::SetPlayingState(bool Value)
{
    m_player->SetPlaying(Value);
}

void TqvMainFMX::SetPausedState(bool Value)
{
    m_player->SetPaused(Value);
}

void TqvMainFMX::SetPlaying(bool playing)
{
    Player& p = *m_player;
    if (playing) {
        // The player took the pointer and forgot held input already; the origin of relative moves is ours.
        p.LastRelativePos = RelativeOrigin(p.RelativeMoveOn(), *m_services.Platform->displays);
    }
    m_recorder->MouseMovesBeforePause = 0;
    UpdatePlayButton();
    listView()->update();
    if (playing) {
        WasMinimizedOnPlay = false;
        if (m_settings.MinimizeOnPlay && isVisible() && !isMinimized()) {
            WasMinimizedOnPlay = true;
            setWindowState(windowState() | Qt::WindowMinimized);
            if (HideInTray())
                hide();
        }
        p.CancelNotification(TBubbleType::btAll, kPlayerNotificationId);
        p.HideHintOnPlay();
        if (p.RelativeMoveOn()) {
            // The desktop's corner, shifted by how far the loaded file's desktop lay from today's.
            QPoint start = p.LastRelativePos + m_files->RelativeOffset;
            if (start.isNull())
                start = QPoint(1, 1);
            p.MoveMouse(start.x(), start.y(), false, false);
        }
        p.Input().SimulateModifiersUp();
        if (Hotkey(THotkeyKind::Stop) != 0 || p.fBlockInput || p.fPauseOnMouse || p.fPauseOnKeys
            || HasWaitForInputActions())
            StartInputHook();
    } else {
        if (!fRecording)
            StopInputHook();
        ClearIgnoreState();
        if (m_settings.MinimizeOnPlay && WasMinimizedOnPlay)
            OpenMainWndActExecute();
        WasMinimizedOnPlay = false;
    }
    UpdateHotkeyRegistration();
    UpdateInputBlocking();
    UpdateUI();
}

void TqvMainFMX::SetPaused(bool paused)
{
    m_variables->SetCanEdit(paused);
    UpdatePlayButton();
    m_recorder->MouseMovesBeforePause = 0;
    UpdateHotkeyRegistration();
    UpdateInputBlocking();
    UpdateUI();
}

// ==== Document state ====================================================================================

bool TqvMainFMX::Modified() const
{
    return fModified && !IsEmpty();
}

void TqvMainFMX::SetModified(bool Value)
{
    fModified = CanRecord() && Value;
    UpdateUI();
}

bool TqvMainFMX::IsEmpty() const
{
    return m_document == nullptr || m_document->ActionList().Count() == 0;
}

void TqvMainFMX::SetCurrentFileName(const QString& name)
{
    fCurrentFileName = name;
    UpdateUI();
}

bool TqvMainFMX::CanRecord() const
{
    return fCanRecord || m_startup->IsExportExitMode();
}

// ==== Hot keys ==========================================================================================

void TqvMainFMX::SetHotkey(THotkeyKind kind, TExShortcut value)
{
    const THotkeyRow& row = kHotkeyTable[std::size_t(kind)];
    TExShortcut& stored = m_hotkeys[std::size_t(kind)];
    if (row.registered && stored != 0)
        HK->HotKeyUnRegister(stored);
    stored = value;
    // A registered kind is taken by the system only while the state allows it (idle or paused).
    const bool allowed = Paused() || (!Playing() && !fRecording);
    if (row.registered && value != 0 && allowed && !HK->HotKeyRegister(value))
        LogMessage(QStringLiteral("Hotkey failed to register: %1").arg(value));
    if (QAction* action = Command(row.command))
        action->setToolTip(value != 0 ? ShortcutToText(value) : QString());
    switch (kind) {
    case THotkeyKind::Play: UpdatePlayButton(); break;
    case THotkeyKind::PlaySel:
        // A shortcut of the window only: it plays the selection while the window has the keyboard.
        if (QAction* action = Command(row.command))
            action->setShortcut(TExHotkeyEditFMX::KeySequenceOfMenuShortCut(ShortcutToMenuShortCut(value)));
        break;
    case THotkeyKind::Stop:
        m_player->fStopHotkey = value;
        m_recorder->fStopHotkey = value;
        UpdateHotkeyRegistration();
        break;
    default: break;
    }
    if (kind != THotkeyKind::NewRec && kind != THotkeyKind::PlaySel)
        UpdateMenuCaptions(true);
}

void TqvMainFMX::UpdateHotkeyRegistration()
{
    const bool allowed = Paused() || (!Playing() && !fRecording);
    for (const THotkeyRow& row : kHotkeyTable) {
        const TExShortcut key = Hotkey(row.kind);
        if (!row.registered || key == 0)
            continue;
        if (!allowed)
            HK->HotKeyUnRegister(key);
        else if (!HK->IsRegistered(key) && !HK->HotKeyRegister(key))
            LogMessage(QStringLiteral("Hotkey failed to register: %1").arg(key));
    }
}

// ==== The state helpers of the play loop ================================================================

void TqvMainFMX::UpdatePlayButton()
{
    if (m_playBtn == nullptr)
        return;
    m_playBtn->setText(UiText(Paused() ? 449 : 444));
    if (QAction* play = Command(TCommand::Play)) {
        m_playBtn->setIcon(play->icon());
        m_playBtn->setEnabled(play->isEnabled());
    }
}

void TqvMainFMX::UpdateInputBlocking()
{
    if (Playing() && !Paused() && m_player->fBlockInput) {
        m_player->Input().SimulateModifiersUp();
        SetHookBlockKeys(true);
        SetHookBlockMouseWheel(true);
    } else {
        StopInputBlocking();
    }
}

void TqvMainFMX::StopInputBlocking()
{
    SetHookBlockKeys(false);
    SetHookBlockMouseWheel(false);
    // The smart recording swallows clicks through the same hook; its switch is its own.
    if (!fRecording)
        SetHookBlockMouseKeys(false);
}

void TqvMainFMX::ClearIgnoreState()
{
    m_recorder->IgnoreState = 0;
}

bool TqvMainFMX::HasWaitForInputActions() const
{
    for (const auto& action : m_document->ActionList())
        if (action->ActionType() == kWaitForHotkey || action->ActionType() == kWaitForText)
            return true;
    return false;
}

void TqvMainFMX::SetLastWndColorInd(int Value)
{
    fLastWndColorInd = Value > 4 ? 0 : Value;
}

void TqvMainFMX::UpdateSelectionAfterDelete(int Row)
{
    const TSelectionAfterDelete after = SelectionAfterDelete(m_list->SelectedRows(), m_list->GridRow(), Row);
    m_list->SetSelection(after.Selected, after.GridRow);
}

// ==== Window refresh ====================================================================================

void TqvMainFMX::UpdateUI()
{
    if (isInitializing || m_destroyed)
        return;
    m_list->SetAcceptsInput(!Playing() && !fRecording && !IsLoading);
    UpdateCaption();
    m_player->UpdateStatus(1);
    UpdateActions();
    UpdateTrayIcon();
    m_files->UpdateTipPanel();
    emit uiUpdated();
}

void TqvMainFMX::UpdateActions()
{
    if (m_listCommands != nullptr)
        m_listCommands->UpdateCommandStates();
    // The window's own rules on top of the command table: no play or record command while the window is
    // busy (a dialog shows, a document loads), and the commands the table does not name.
    const bool playing = Playing();
    const bool paused = Paused();
    const bool current = SelectedRow() >= 0;
    const auto enable = [this](TCommand c, bool on) {
        if (QAction* a = Command(c))
            a->setEnabled(on);
    };
    const auto restrict = [this](TCommand c, bool on) {
        if (QAction* a = Command(c); a != nullptr && !on)
            a->setEnabled(false);
    };
    for (TCommand c : {TCommand::Play, TCommand::PlayNoDebug, TCommand::PlayPos, TCommand::PlaySel,
                       TCommand::PlayToPos, TCommand::Rec, TCommand::RecAppend, TCommand::RecInsert})
        restrict(c, !Busy());
    enable(TCommand::PlaySingle, Command(TCommand::Play)->isEnabled() && current);
    enable(TCommand::Resume, paused);
    enable(TCommand::Pause, playing && !paused);
    enable(TCommand::OpenMainWnd, !isVisible() || isMinimized());
    restrict(TCommand::Save, !playing && !fRecording);
    restrict(TCommand::SaveAs, !playing && !fRecording);
    restrict(TCommand::Settings, bool(m_services.MakePrefsDialog));
    UpdatePlayButton();
}

bool TqvMainFMX::HideInTray() const
{
    // Without a tray to come back through, the window only minimizes.
    return (m_settings.MinimizeToTray || ForceMinToTray()) && m_tray != nullptr && m_tray->icon().Available();
}

// ==== Preferences and help ==============================================================================

void TqvMainFMX::DoShowPrefs(int HelpIndex, int TabIndex)
{
    bool secretsTyped = false;
    if (!m_preferences->Execute(HelpIndex, TabIndex, secretsTyped))
        return;
    if (m_settings.DefaultSaveMousePath != m_document->SaveMousePath()) {
        if (m_settings.DefaultSaveMousePath) {
            m_document->SetSaveMousePath(true);
            SetModified(true);
        } else {
            ButtonsDlgRequest question;
            question.Caption = UiText(21);
            question.Text = UiText(54);
            question.ButtonNames = {UiText(12), UiText(13)};
            question.ButtonValues = {mrYes, mrNo};
            question.DefaultResult = mrNo;
            if (dialogs().ShowButtonsDlg(question) == mrYes) {
                m_document->SetSaveMousePath(false);
                MergeMouseMoves();
                SetModified(true);
            }
        }
    }
    ApplySettings();
    SaveSettings();
    if (secretsTyped)
        m_preferences->TellSecretsInSettingsFile();
    UpdateUI();
}

void TqvMainFMX::MergeMouseMoves()
{
    MacroActionList& list = m_document->ActionList();
    for (int i = 0; i + 1 < list.Count(); ++i) {
        TMacroAction* move = list[i];
        if (move->ActionType() != kMove || !move->Visible())
            continue;
        const int end = m_player->MousePathEnd(i, m_document.get());
        if (end <= i)
            continue;
        move->SetParam3(list[end]->Param1());
        move->SetParam4(list[end]->Param2());
        RefreshRow(move);
        for (int j = end; j > i; --j)
            DeleteAction(j);
    }
}

void TqvMainFMX::ShowHelpTopic(QObject* Sender, const QString& Anchor)
{
    (void)Sender;
    m_services.Platform->workspace->openUrl(QUrl(DocsPageURL(LanguageId(), Anchor)));
}

void TqvMainFMX::MoreInfoLblClick(int tag)
{
    RunCommand([this, tag] { moreInfo(tag); });
}

void TqvMainFMX::moreInfo(int tag)
{
    switch (tag) {
    case 2:
        // The troubleshooting page of the waiting action's kind; nothing without a waiting action.
        if (const TMacroAction* action = m_player->BubbleAction)
            ShowHelpTopic(nullptr, TMacroAction::GetHelpTopicForKind(action->ActionType()));
        break;
    case kHintTagInterrupted: DoShowPrefs(2, 1); break;
    case 8: ShowHelpTopic(nullptr, QStringLiteral("datalist")); break;
    case 9: ShowHelpTopic(nullptr, QStringLiteral("window")); break;
    case 3:
    case 10:
    case 12:
    case 13:
        HideHintPanel();
        m_updates->UpdateHintLinkClick(tag);
        break;
    case 4:
        // The login items have no settings page here.
        break;
    default: {
        // The display hint: how the displays of the recording and today's differ.
        ButtonsDlgRequest warning;
        warning.Caption = UiText(20);
        warning.Text = FormatUiText(UiText(91), {m_player->MonitorCompareText});
        warning.ButtonNames = {UiText(14)};
        warning.ButtonValues = {mrOk};
        warning.DefaultResult = mrOk;
        dialogs().ShowButtonsDlg(warning);
        break;
    }
    }
}

void TqvMainFMX::HintCloseBtnClick(int tag)
{
    if (tag == kHintTagInterrupted)
        fShowInterruptedHint = false;
    HideHintPanel();
}

// ==== The player's and the recorder's host ==============================================================

int TqvMainFMX::RowOfAction(const TMacroAction* act)
{
    return m_list->RowOfAction(act);
}

TMacroAction* TqvMainFMX::ActionOfRow(int row)
{
    return m_list->ActionOfRow(row);
}

int TqvMainFMX::RowCount()
{
    return m_list->RowCount();
}

int TqvMainFMX::SelectedRow()
{
    const std::vector<int>& selected = m_list->SelectedRows();
    return m_list->GridRow() >= 0 ? m_list->GridRow() : selected.empty() ? -1 : selected.front();
}

int TqvMainFMX::SelectedRowCount()
{
    return int(m_list->SelectedRows().size());
}

void TqvMainFMX::SelectAndShowRow(int row)
{
    m_list->SelectAndShowRow(row);
}

void TqvMainFMX::SetRowText(int row, const QString& text)
{
    m_list->SetRowText(row, text);
}

void TqvMainFMX::SetStatusText(StatusLabel label, const QString& text)
{
    QLabel* status = m_status[std::size_t(label)];
    if (status->text() != text)
        status->setText(text);
}

void TqvMainFMX::ShowHintPanel(const QString& text, const QString& linkText, int hintTag)
{
    HintPanel->ShowHintPanel(text, linkText, hintTag, [this, hintTag] { MoreInfoLblClick(hintTag); });
}

void TqvMainFMX::HideHintPanel()
{
    HintPanel->HideHintPanel();
    if (m_player != nullptr)
        m_player->BubbleType = TBubbleType::btNone;
}

int TqvMainFMX::HintTag()
{
    return HintPanel->HintTag();
}

void TqvMainFMX::ShowBubbleHint(const QString& text)
{
    dialogs().ShowBubbleHint(text, nullptr, TPlacement::Mouse);
}

void TqvMainFMX::HideBubbleHint()
{
    dialogs().HideBubbleHint();
}

bool TqvMainFMX::MainWindowVisible()
{
    return isVisible();
}

bool TqvMainFMX::OwnsScreenPoint(const QPoint& P)
{
    // An open menu grabs the pointer and lies above everything, so its frame alone decides.
    if (const QWidget* popup = QApplication::activePopupWidget(); popup != nullptr && popup->frameGeometry().contains(P))
        return true;
    return m_tray != nullptr && m_tray->icon().TrayIcon.Backend().geometry().contains(P);
}

void TqvMainFMX::StartInputHook()
{
    m_recorder->StartInputHook();
}

void TqvMainFMX::StopInputHook()
{
    RemoveInputHook();
}

int TqvMainFMX::ShowButtonsDlg(const QString& caption, const QString& text, const DialogButtons& buttons)
{
    ButtonsDlgRequest request;
    request.Caption = caption;
    request.Text = text;
    request.ButtonNames = buttons.captions;
    for (int i = 0; i < buttons.captions.size(); ++i)
        request.ButtonValues.append(100 + i);
    request.DefaultResult = buttons.defaultButton >= 0 ? 100 + buttons.defaultButton : mrNone;
    const TModalResult result = dialogs().ShowButtonsDlg(request);
    return result >= 100 && result < 100 + buttons.captions.size() ? result - 100 : -1;
}

void TqvMainFMX::ShowErrorMessage(const QString& text)
{
    ButtonsDlgRequest request;
    request.Caption = UiText(22);
    request.Text = text;
    request.ButtonNames = {UiText(14)};
    request.ButtonValues = {mrOk};
    request.DefaultResult = mrOk;
    dialogs().ShowButtonsDlg(request);
}

bool TqvMainFMX::ShowCountdownDlg(const QString& text, int seconds)
{
    CountdownRequest request;
    request.Message = text;
    request.WaitDelay = seconds;
    return dialogs().ShowCountdownDlg(request) == mrOk;
}

void TqvMainFMX::CancelCountDown()
{
    dialogs().CancelCountDown();
}

void TqvMainFMX::ShowSettingsDialog(int tab, int helpBubble)
{
    DoShowPrefs(helpBubble, tab);
}

bool TqvMainFMX::ExitRequested()
{
    return m_startup->ExitRequested();
}

void TqvMainFMX::CloseAndTerminate()
{
    QTimer::singleShot(0, this, [this] {
        if (close())
            Terminate();
    });
}

TMacroAction* TqvMainFMX::AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction)
{
    TMacroAction* added = m_list->AppendAction(std::move(action), lastAction);
    SetModified(true);
    return added;
}

TMacroAction* TqvMainFMX::InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action)
{
    TMacroAction* added = m_list->InsertActionAfter(after, std::move(action));
    // A recording inserted into the document without undo steps: later steps would hit shifted indexes.
    if (added != nullptr)
        m_listCommands->UndoEngine().Clear();
    SetModified(true);
    return added;
}

void TqvMainFMX::RefreshRow(TMacroAction* action)
{
    m_list->RefreshRow(action);
}

void TqvMainFMX::RemoveActionRow(TMacroAction* action)
{
    m_list->RemoveActionRow(action);
}

void TqvMainFMX::DeleteAction(int index)
{
    m_listCommands->DeleteRecordedAction(index);
}

void TqvMainFMX::DeleteActions(const std::vector<int>& indexesDescending)
{
    m_listCommands->DeleteActions(indexesDescending);
}

bool TqvMainFMX::CharsAsText() const
{
    return m_recorder->Settings().fCharsAsText;
}

bool TqvMainFMX::CountSameActions() const
{
    return m_recorder->Settings().fCountSameActions;
}

void TqvMainFMX::SelectRowIfNoneSelected(TMacroAction* action)
{
    if (m_list->SelectedRows().empty())
        m_list->SelectAndShowRow(m_list->RowOfAction(action));
}

TMacroAction* TqvMainFMX::SelectedAction()
{
    return m_list->ActionOfRow(SelectedRow());
}

bool TqvMainFMX::SelectedRowIsLast()
{
    const int row = SelectedRow();
    return row < 0 || row == m_list->RowCount() - 1;
}

void TqvMainFMX::ClearSelection()
{
    m_list->SetSelection({}, -1);
}

bool TqvMainFMX::HasRows()
{
    return m_list->RowCount() > 0;
}

void TqvMainFMX::StopPlaying()
{
    SetPlayingState(false);
}

void TqvMainFMX::ShowNotification(const QString& text, int bubbleKind, int timeMs)
{
    (void)timeMs;
    m_player->ShowNotification(text, TBubbleType(bubbleKind), QString());
}

QPoint TqvMainFMX::WindowShiftForAction(const TMacroAction* act)
{
    return m_overlayView->WindowShiftForAction(act);
}

} // namespace qv
