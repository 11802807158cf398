// SPDX-License-Identifier: GPL-3.0-or-later
// The run's state: recording, playing and paused with the window's side work of each change, the smart
// recording's badge, and the run as the player's and the recorder's host.
#include "app/run/RunControl.h"

#include "app/list/ActionListView.h"
#include "app/list/MainActionList.h"
#include "app/list/PlaybackPanel.h"
#include "app/settings/AppSettings.h"
#include "engine/input/HookClient.h"
#include "engine/input/Hotkey.h"
#include "engine/input/IO.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "engine/ui/RecStatusForm.h"
#include "model/ActionListTexts.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "platform/Platform.h"
#include "platform/ScreenPixels.h"

#include <QApplication>

#include <cstdio>
#include <utility>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace qv {

namespace {

/// The badge sits this far right of and below the pointer.
constexpr int kBadgeOffset = 14;
/// The action kind of a mouse move.
constexpr int kMove = 0;

} // namespace

RunControl::RunControl(TRunHost host) : m_host(std::move(host))
{
    // The services are held by reference for the whole run, so Platform must be set in the host
    // before this constructor runs.
    platform::PlatformServices& platform = *m_host.Platform;
    m_hotkeyHelper = std::make_unique<THotkeyHelper>(*platform.hotKeys, [this](TExShortcut key) { DoHotkey(key); });
    m_player = std::make_unique<Player>(platform, static_cast<IPlaybackHost&>(*this));
    // The recorder is built on the player's input object and then gets the player as a plain
    // pointer. The player must therefore exist first, and Release lets the recorder go before it.
    m_recorder = std::make_unique<Recorder>(platform, m_player->Input(), static_cast<IRecorderHost&>(*this));
    m_recorder->AttachPlayer(m_player.get());
}

RunControl::~RunControl()
{
    Release();
}

// Also called by the destructor; a second call finds only null pointers and does nothing.
// Afterwards Playing and Paused answer false, but SetRecording, SetPlaying and player()
// dereference the player and must not be called any more.
void RunControl::Release()
{
    FreeSmartStatus();
    m_recorder.reset();
    m_player.reset();
    m_hotkeyHelper.reset();
}

QWidget* RunControl::listView() const
{
    return &m_host.List->ListView();
}

// ==== Recording =========================================================================================

void RunControl::SetRecording(bool Value)
{
    // The side work below belongs to a change of state, so setting the current value again neither
    // restarts the recorder nor exports twice.
    if (Value == fRecording)
        return;
    m_player->SkipStopAction = false;
    fRecording = Value;
    // The player keeps its own copy of the flag; both are set before the recorder starts or stops,
    // so calls back into this object already see the new state.
    m_player->fRecording = Value;
    if (Value) {
        if (m_host.Settings->MinimizeOnRecord) {
            window().setWindowState(window().windowState() | Qt::WindowMinimized);
            if (m_host.HideInTray())
                window().hide();
        }
        // Qt counts a minimized window as visible, so this notification comes only when the window
        // is really hidden, for example in the tray. It tells the user which key ends the
        // recording, hence the test that a stop key exists.
        if (!window().isVisible() && Hotkey(THotkeyKind::Stop) != 0)
            m_player->ShowNotification(FormatUiText(UiText(72), {ShortcutToText(Hotkey(THotkeyKind::Stop))}),
                                       TBubbleType::btNone, QString());
        m_player->RecStartTime = m_host.Platform->clock->now();
        // The badge must exist before the recorder starts, because PlaceSmartStatus and
        // ShowSmartStatus silently do nothing without one.
        if (m_recorder->SmartRecording)
            CreateSmartStatus();
        m_recorder->StartRecording();
        UpdateHotkeyRegistration();
        m_host.UpdateUI();
        return;
    }
    m_player->CancelNotification(TBubbleType::btAll, kPlayerNotificationId);
    // The recorder stops while the badge and the Inserting and Appending flags are still in place;
    // they are cleared only afterwards, so the next recording does not inherit them.
    m_recorder->StopRecording();
    FreeSmartStatus();
    m_recorder->Inserting = false;
    m_recorder->Appending = false;
    // An unchanged document is neither exported nor hinted at. A requested export takes precedence
    // over the hint.
    if (m_host.Modified()) {
        if (m_host.ExportRequested())
            m_host.Export();
        else if (m_host.ExportExitMode())
            m_host.ShowExportHint();
    }
    if (m_host.Settings->MinimizeOnRecord)
        OpenMainWndActExecute();
    if (m_host.ExitRequested()) {
        // Quitting is only queued here and happens from the event loop after this call has
        // returned.
        QuitProgram();
        return;
    }
    UpdateHotkeyRegistration();
    m_host.UpdateUI();
}

void RunControl::SetTempRecording(bool Value)
{
    fTempRecording = Value;
    m_host.UpdateTrayIcon();
}

// ==== Playing and paused ================================================================================

bool RunControl::Playing()
{
    // The player is null while its own constructor runs with this object as host, and again from
    // the moment Release resets it. Both times count as not playing.
    return m_player != nullptr && m_player->Playing();
}

bool RunControl::Paused()
{
    return m_player != nullptr && m_player->Paused();
}

// Asks the player for the change. The window's side of it is in SetPlaying, the host method, which
// must not be called in place of this one because it does not switch the player.
void RunControl::SetPlayingState(bool Value)
{
    m_player->SetPlaying(Value);
}

void RunControl::SetPausedState(bool Value)
{
    m_player->SetPaused(Value);
}

void RunControl::SetPlaying(bool playing)
{
    Player& p = *m_player;
    if (playing) {
        // The player took the pointer and forgot held input already; the origin of relative moves is ours.
        p.LastRelativePos = RelativeOrigin(p.RelativeMoveOn(), *m_host.Platform->displays);
    }
    m_recorder->MouseMovesBeforePause = 0;
    UpdatePlayButton();
    listView()->update();
    if (playing) {
        // Remembers whether this run minimized the window. One that was already minimized or
        // hidden before the run leaves the flag false and is not brought up at the end.
        WasMinimizedOnPlay = false;
        if (m_host.Settings->MinimizeOnPlay && window().isVisible() && !window().isMinimized()) {
            WasMinimizedOnPlay = true;
            window().setWindowState(window().windowState() | Qt::WindowMinimized);
            if (m_host.HideInTray())
                window().hide();
        }
        // Where nothing minimizes (no window manager) a minimized window would stay over the screen the run
        // clicks and reads: it leaves the screen until the run ends.
        if (window().isVisible() && window().isMinimized() && !m_host.Platform->windows->windowManagerMinimizes()) {
            HiddenForRun = true;
            window().hide();
        }
        p.CancelNotification(TBubbleType::btAll, kPlayerNotificationId);
        p.HideHintOnPlay();
        if (p.RelativeMoveOn()) {
            // The desktop's corner, shifted by how far the loaded file's desktop lay from today's.
            QPoint start = p.LastRelativePos + m_host.RelativeOffset();
            // Only the exact point (0, 0) is replaced: a corner of (0, 0) with no offset starts at
            // (1, 1), while an offset of (30, -20) gives (30, -20) and is used as it is.
            if (start.isNull())
                start = QPoint(1, 1);
            p.MoveMouse(start.x(), start.y(), false, false);
        }
        // Modifiers may still be down from the hot key that started the run; they are released
        // before the first action so that they do not combine with the played input.
        p.Input().SimulateModifiersUp();
        // The hook is started only when something in this run needs to see the user's input: the
        // stop key, blocking, pausing on mouse or keys, or an action that waits for input.
        if (Hotkey(THotkeyKind::Stop) != 0 || p.fBlockInput || p.fPauseOnMouse || p.fPauseOnKeys
            || HasWaitForInputActions())
            StartInputHook();
    } else {
        // A recording that is still active needs the same hook, so the end of a playback must not
        // take it away.
        if (!fRecording)
            StopInputHook();
        ClearIgnoreState();
        // The flag is cleared as it is read, so only a window this run hid is shown. It returns
        // still minimized; the step below restores it if the run had minimized it.
        if (std::exchange(HiddenForRun, false))
            window().show();
        if (m_host.Settings->MinimizeOnPlay && WasMinimizedOnPlay)
            OpenMainWndActExecute();
        WasMinimizedOnPlay = false;
    }
    // These follow the playing and paused state and so come after the changes above, for the start
    // and the end alike.
    UpdateHotkeyRegistration();
    UpdateInputBlocking();
    m_host.UpdateUI();
}

// Runs for pausing and for resuming. Hot keys and input blocking both depend on the paused state,
// so they are worked out anew each time.
void RunControl::SetPaused(bool paused)
{
    m_host.SetVariablesEditable(paused);
    UpdatePlayButton();
    m_recorder->MouseMovesBeforePause = 0;
    UpdateHotkeyRegistration();
    UpdateInputBlocking();
    m_host.UpdateUI();
}

bool RunControl::CanRecord() const
{
    return fCanRecord || m_host.ExportExitMode();
}

// ==== The recording badge ===============================================================================

void RunControl::MergeMouseMoves()
{
    MacroActionList& list = m_host.Document->ActionList();
    // Count is read again on each pass because the deletions below shorten the list. The last
    // action is left out, as no path point can follow it.
    for (int i = 0; i + 1 < list.Count(); ++i) {
        TMacroAction* move = list[i];
        if (move->ActionType() != kMove || !move->Visible())
            continue;
        // The index of the path's last point; a value not above i means that the move has no path.
        const int end = m_player->MousePathEnd(i, m_host.Document);
        if (end <= i)
            continue;
        // The last point's position becomes the move's Param3 and Param4. It has to be read before
        // the loop below frees that action.
        move->SetParam3(list[end]->Param1());
        move->SetParam4(list[end]->Param2());
        RefreshRow(move);
        // Deleting from the back keeps the remaining indexes valid. With the move at 4 and the
        // path's end at 7, actions 7, 6 and 5 go, and the next pass looks at the former action 8.
        for (int j = end; j > i; --j)
            DeleteAction(j);
    }
}

void RunControl::CreateSmartStatus()
{
    fSmartStatusShowing = false;
    m_smartStatus = std::make_unique<TRecStatusForm>();
    // The flag follows the form's own show and hide events, so it stays right whichever way the
    // form appears or disappears.
    m_smartStatus->OnShow = [this] { fSmartStatusShowing = true; };
    m_smartStatus->OnHide = [this] { fSmartStatusShowing = false; };
}

void RunControl::FreeSmartStatus()
{
    fSmartStatusShowing = false;
    if (m_smartStatus != nullptr) {
        // Both callbacks capture this object; they are cut first so that a hide during the form's
        // destruction does not call back.
        m_smartStatus->OnShow = nullptr;
        m_smartStatus->OnHide = nullptr;
    }
    m_smartStatus.reset();
}

void RunControl::PlaceSmartStatus(const QPoint& pointPt)
{
    if (m_smartStatus == nullptr)
        return;
    // Inside the display under the pointer (the first display when none is).
    QRect display;
    for (const platform::DisplayInfo& info : m_host.Platform->displays->displays()) {
        if (info.boundsPt.contains(pointPt)) {
            display = info.boundsPt;
            break;
        }
        if (display.isNull())
            display = info.boundsPt;
    }
    // The badge is laid out in screen pixels, like the point and the display bounds, so its size
    // is scaled by the pixel ratio there: a ratio of 1.5 makes the side one and a half times
    // kSize.
    const int side = qRound(TRecStatusForm::kSize * platform::screenPixelRatioAt(pointPt));
    QRect badge(pointPt + QPoint(kBadgeOffset, kBadgeOffset), QSize(side, side));
    if (!display.isNull()) {
        // Right and bottom are corrected before left and top, so on a display smaller than the
        // badge the top left corner stays visible. On a display spanning x 0 to 1919, a pointer at
        // 1915 puts the left edge at 1929; a side of 32 would reach 1960, so the badge moves back
        // to 1888.
        if (badge.right() > display.right())
            badge.moveRight(display.right());
        if (badge.bottom() > display.bottom())
            badge.moveBottom(display.bottom());
        if (badge.left() < display.left())
            badge.moveLeft(display.left());
        if (badge.top() < display.top())
            badge.moveTop(display.top());
    }
    // Widgets are moved in Qt's own coordinates, so the pixel position is converted back only
    // after the clamping.
    m_smartStatus->move(platform::fromScreenPixels(QPointF(badge.topLeft())).toPoint());
}

void RunControl::ShowSmartStatus(TRecStatus status)
{
    if (m_smartStatus == nullptr)
        return;
    // The status is set before the form is shown, so it never appears with the previous one.
    // Raising it on each call brings it back above windows that have come up since.
    m_smartStatus->SetStatus(status);
    if (!m_smartStatus->isVisible())
        m_smartStatus->show();
    m_smartStatus->raise();
}

void RunControl::HideSmartStatus()
{
    if (m_smartStatus != nullptr)
        m_smartStatus->hide();
}

// ==== The player's and the recorder's host ==============================================================

int RunControl::RowOfAction(const TMacroAction* act)
{
    return m_host.List->RowOfAction(act);
}

TMacroAction* RunControl::ActionOfRow(int row)
{
    return m_host.List->ActionOfRow(row);
}

int RunControl::RowCount()
{
    return m_host.List->RowCount();
}

int RunControl::SelectedRow()
{
    const std::vector<int>& selected = m_host.List->SelectedRows();
    // The grid's current row wins over the selection; without one the first entry of the selection
    // counts, and -1 means neither exists.
    return m_host.List->GridRow() >= 0 ? m_host.List->GridRow() : selected.empty() ? -1 : selected.front();
}

int RunControl::SelectedRowCount()
{
    return int(m_host.List->SelectedRows().size());
}

void RunControl::SelectAndShowRow(int row)
{
    m_host.List->SelectAndShowRow(row);
}

void RunControl::SetRowText(int row, const QString& text)
{
    m_host.List->SetRowText(row, text);
}

void RunControl::SetStatusText(StatusLabel label, const QString& text)
{
    QLabel* status = m_host.StatusLabel(label);
    // An unchanged text is not set again, which spares the label needless updates when the status
    // is written often.
    if (status->text() != text)
        status->setText(text);
}

void RunControl::ShowHintPanel(const QString& text, const QString& linkText, int hintTag)
{
    m_host.ShowHint(text, linkText, hintTag);
}

void RunControl::HideHintPanel()
{
    m_host.HideHint();
    // The player's bubble type is reset along with the panel, so it does not go on naming a hint
    // that is gone. The panel can also be hidden when there is no player.
    if (m_player != nullptr)
        m_player->BubbleType = TBubbleType::btNone;
}

void RunControl::ShowFailure(const QString& text)
{
    const QString line = QString(text).replace(u'\n', u' ');
    // A run that is to quit never gets the message box, even with the window hidden, since a modal
    // box would hold it up until someone answered. The box shows the text with its line breaks;
    // standard error and the panel get the single line.
    if (ExitRequested())
        std::fprintf(stderr, "%s: %s\n", qPrintable(QString::fromUtf16(kAppTitle)), qPrintable(line));
    else if (!Playing() && (!window().isVisible() || window().isMinimized())) {
        ShowErrorMessage(text);
        return;
    }
    ShowHintPanel(line, QString(), kFailureHintTag);
}

int RunControl::HintTag()
{
    return m_host.HintTag();
}

void RunControl::ShowBubbleHint(const QString& text)
{
    m_host.Dialogs->ShowBubbleHint(text, nullptr, TPlacement::Mouse);
}

void RunControl::HideBubbleHint()
{
    m_host.Dialogs->HideBubbleHint();
}

bool RunControl::MainWindowVisible()
{
    return window().isVisible();
}

void RunControl::ActivateOwnProcess()
{
    window().raise();
    window().activateWindow();
}

bool RunControl::OwnsScreenPoint(const QPoint& P)
{
    // An open menu grabs the pointer and lies above everything, so its frame alone decides.
    if (const QWidget* popup = QApplication::activePopupWidget();
        popup != nullptr && platform::toScreenPixels(popup->frameGeometry()).contains(P))
        return true;
    // Apart from an open menu only the tray icon counts as own here; a point on the main window
    // itself gives false.
    return m_host.TrayIconContains(P);
}

void RunControl::StartInputHook()
{
    m_recorder->StartInputHook();
}

void RunControl::StopInputHook()
{
    RemoveInputHook();
}

int RunControl::ShowButtonsDlg(const QString& caption, const QString& text, const DialogButtons& buttons)
{
    ButtonsDlgRequest request;
    request.Caption = caption;
    request.Text = text;
    request.ButtonNames = buttons.captions;
    // Button values start at 100 to keep them apart from results such as mrNone. With three
    // buttons the values are 100 to 102: a result of 101 returns index 1, and a result outside
    // that range returns -1.
    for (int i = 0; i < buttons.captions.size(); ++i)
        request.ButtonValues.append(100 + i);
    request.DefaultResult = buttons.defaultButton >= 0 ? 100 + buttons.defaultButton : mrNone;
    const TModalResult result = m_host.Dialogs->ShowButtonsDlg(request);
    return result >= 100 && result < 100 + buttons.captions.size() ? result - 100 : -1;
}

void RunControl::ShowErrorMessage(const QString& text)
{
    ButtonsDlgRequest request;
    request.Caption = UiText(22);
    request.Text = text;
    request.ButtonNames = {UiText(14)};
    request.ButtonValues = {mrOk};
    request.DefaultResult = mrOk;
    m_host.Dialogs->ShowButtonsDlg(request);
}

bool RunControl::ShowCountdownDlg(const QString& text, int seconds)
{
    CountdownRequest request;
    request.Message = text;
    request.WaitDelay = seconds;
    return m_host.Dialogs->ShowCountdownDlg(request) == mrOk;
}

void RunControl::CancelCountDown()
{
    m_host.Dialogs->CancelCountDown();
}

void RunControl::ShowSettingsDialog(int tab, int helpBubble)
{
    // The two numbers change places here: the host takes the help bubble first and the page
    // second.
    m_host.ShowPrefs(helpBubble, tab);
}

bool RunControl::ExitRequested()
{
    return m_host.ExitRequested();
}

void RunControl::CloseAndTerminate()
{
    // This callback is optional. It has to run before the quit, while the player can still be
    // asked how the playback ended.
    if (m_host.PlayAndQuitEnded)
        m_host.PlayAndQuitEnded(m_player->LastPlayEnd());
    QuitProgram();
}

void RunControl::QuitProgram()
{
    // The delay of zero lets the calling player or recorder code return before the window closes
    // and the parts may be destroyed. With this object as context, the queued call is dropped if
    // the object goes first.
    QTimer::singleShot(0, this, [this] {
        if (m_host.Close())
            m_host.Terminate();
    });
}

TMacroFile& RunControl::Document()
{
    return *m_host.Document;
}

TMacroAction* RunControl::AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction)
{
    // Ownership passes to the list; the returned plain pointer only refers to the action there.
    TMacroAction* added = m_host.List->AppendAction(std::move(action), lastAction);
    m_host.SetModified(true);
    return added;
}

TMacroAction* RunControl::InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action)
{
    TMacroAction* added = m_host.List->InsertActionAfter(after, std::move(action));
    // A recording inserted into the document without undo steps: later steps would hit shifted indexes.
    if (added != nullptr)
        m_host.ClearUndo();
    m_host.SetModified(true);
    return added;
}

void RunControl::RefreshRow(TMacroAction* action)
{
    m_host.List->RefreshRow(action);
}

void RunControl::RemoveActionRow(TMacroAction* action)
{
    m_host.List->RemoveActionRow(action);
}

void RunControl::DeleteAction(int index)
{
    m_host.DeleteAction(index);
}

void RunControl::DeleteActions(const std::vector<int>& indexesDescending)
{
    m_host.DeleteActions(indexesDescending);
}

bool RunControl::CharsAsText() const
{
    // The answer comes from the recorder's settings, not from the host's Settings.
    return m_recorder->Settings().fCharsAsText;
}

bool RunControl::CountSameActions() const
{
    return m_recorder->Settings().fCountSameActions;
}

void RunControl::SelectRowIfNoneSelected(TMacroAction* action)
{
    // An existing selection is left alone, so the user's choice is not moved by recorded actions.
    if (m_host.List->SelectedRows().empty())
        m_host.List->SelectAndShowRow(m_host.List->RowOfAction(action));
}

TMacroAction* RunControl::SelectedAction()
{
    return m_host.List->ActionOfRow(SelectedRow());
}

bool RunControl::SelectedRowIsLast()
{
    const int row = SelectedRow();
    // Without a selected row the answer is true, as if the end were selected. With five rows, only
    // row 4 or no row gives true.
    return row < 0 || row == m_host.List->RowCount() - 1;
}

void RunControl::ClearSelection()
{
    // The current row is reset to -1 as well, because SelectedRow prefers it to the selection.
    m_host.List->SetSelection({}, -1);
}

bool RunControl::HasRows()
{
    return m_host.List->RowCount() > 0;
}

void RunControl::StopPlaying()
{
    SetPlayingState(false);
}

void RunControl::ShowNotification(const QString& text, int bubbleKind, int timeMs)
{
    (void)timeMs;
    // The number is cast unchecked, so callers must pass a value of TBubbleType.
    m_player->ShowNotification(text, TBubbleType(bubbleKind), QString());
}

QPoint RunControl::WindowShiftForAction(const TMacroAction* act)
{
    return m_host.WindowShiftForAction(act);
}

} // namespace qv
