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

// Translates hot keys, notification clicks and tray clicks into window commands, nearly always by
// way of RunCommand, which decides with its busy rule whether they may act now. The tray picture
// is derived from the run state in UpdateTrayIcon; AnimIndex is shared between that function and
// the timer tick that makes it blink while recording. The overlay functions look up an action's
// place in its document, work out where it lies on the screen today and leave the drawing to
// m_overlays or, for a pixel, to the player.
constexpr int kTrayIdle = 0;
constexpr int kTrayRecording = 1;
constexpr int kTrayPlaying = 2;
constexpr int kTrayPaused = 3;
constexpr int kTrayElevated = 4;

// Gives -1 for a null action and for one that belongs to no document. IsPointerOverActionRow
// answers false for such an index.
int indexInDocument(const TMacroAction* Act)
{
    const TMacroFile* doc = Act != nullptr ? Act->ParentFile() : nullptr;
    return doc != nullptr ? doc->ActionList().IndexOf(Act) : -1;
}

} // namespace

// ==== Hot keys ==========================================================================================

void TqvMainFMX::DoHotkey(TExShortcut Hotkey)
{
    // Adapter that lets RouteHotkey work without knowing the window. The state questions are
    // answered at the moment they are asked, so an answer after the modifier wait is current. Run
    // and record commands go through RunCommand, while a key for the preferences goes straight to
    // the dialog.
    class Target final : public IHotkeyTarget
    {
    public:
        explicit Target(TqvMainFMX& w) : m_w(w) {}
        bool PrefsVisible() override { return m_w.m_preferences->Visible(); }
        void PrefsHotkeyPressed(TExShortcut Key) override { m_w.m_preferences->HotkeyPressed(Key); }
        bool Recording() override { return m_w.fRecording; }
        bool Playing() override { return m_w.Playing(); }
        bool Paused() override { return m_w.Paused(); }
        // The result is dropped: the play command follows whether the modifiers were released or
        // the time ran out.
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
    // The parameter Hotkey hides the member function of the same name, hence this->. The words are
    // read on each press, so a changed setting counts from the next key on.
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
    // Stopping is a command of its own, so it still happens when the window is busy and the second
    // command is held back.
    RunCommand([this] { StopActExecute(); }, TBusyRule::StillRuns);
    // What the notification offers opens the preferences, asks or closes the program for an update: not
    // while a dialog of the window is open or a document loads.
    RunCommand([this, kind] { NotificationCommand(kind); });
}

// A kind without a case does nothing here; the stop made before this call is then the whole effect
// of the click.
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
        // A ticked box switches the wait tips off, whichever button closed the question. Settings,
        // player and hint panel each hold the flag, so all three are set together or they would
        // disagree.
        m_settings.ShowWaitTipps = !answer.Checked;
        m_player->fShowHelpTipps = m_settings.ShowWaitTipps;
        HintPanel->SetShowHelpTipps(m_settings.ShowWaitTipps);
        if (answer.Result == mrYes)
            MoreInfoLblClick(2);
        m_player->BubbleType = TBubbleType::btNone;
        break;
    }
    case TBubbleType::btInstallUpdate:
        // Without a staged file there is nothing to install, and the click leads to the web page
        // instead.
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

// The first state that holds wins: elevated, recording, paused, playing, idle. Paused is asked
// before Playing because a paused run can report both, and the other order would show it as
// playing.
void TqvMainFMX::UpdateTrayIcon()
{
    if (TrayIcon == nullptr)
        return;
    // The timer must stop before the picture is set, or the next tick would replace it with a
    // recording or idle one.
    if (m_player->fElevatedAppFocused) {
        StopTrayAnimation();
        TrayIcon->SetImageIndex(kTrayElevated);
        TrayIcon->SetHint(UiText(98));
        return;
    }
    if (fRecording || fTempRecording) {
        // While the animation already runs this changes nothing, so a refresh in mid-recording
        // shows the current phase again instead of restarting the blink.
        StartTrayAnimation();
    } else {
        StopTrayAnimation();
        AnimIndex = Paused() ? kTrayPaused : Playing() ? kTrayPlaying : kTrayIdle;
    }
    TrayIcon->SetImageIndex(AnimIndex);
    if (fRecording || fTempRecording)
        TrayIcon->SetHint(UiText(700));
    else if (Paused())
        TrayIcon->SetHint(UiText(701));
    else if (Playing())
        TrayIcon->SetHint(UiText(702));
    else
        TrayIcon->SetHint(windowTitle());
}

void TqvMainFMX::StartTrayAnimation()
{
    // An enabled timer means AnimIndex belongs to the ticks; resetting it here would disturb their
    // rhythm.
    if (AnimTimer == nullptr || AnimTimer->Enabled())
        return;
    // The recording picture shows at once; the ticks alternate it with the idle one.
    AnimIndex = kTrayRecording;
    AnimTimer->Start();
}

void TqvMainFMX::StopTrayAnimation()
{
    // AnimIndex keeps its last phase; UpdateTrayIcon sets the picture that follows.
    if (AnimTimer != nullptr)
        AnimTimer->Stop();
}

void TqvMainFMX::AnimTimerTimer()
{
    if (TrayIcon == nullptr)
        return;
    // Started at kTrayRecording (1), the ticks give 0, 1, 0 and so on.
    AnimIndex = AnimIndex == kTrayRecording ? kTrayIdle : kTrayRecording;
    TrayIcon->SetImageIndex(AnimIndex);
}

void TqvMainFMX::UpdateTrayDefaultItem()
{
    // The default item depends on whether the update item is visible at this moment, so this has
    // to run again after that visibility changes.
    if (TrayIcon == nullptr)
        return;
    // No run-with-administrator-rights item exists on this system (see RunAsAdminActExecute).
    const QAction* item = InstallUpdateItem != nullptr && InstallUpdateItem->isVisible()
                              ? InstallUpdateItem
                              : Command(TCommand::OpenMainWnd);
    TrayIcon->SetDefaultItem(item);
}

void TqvMainFMX::DoTrayClick()
{
    // Stopping and showing the window touch no action: they act while the window is busy too.
    RunCommand(
        [this] {
            // The conditions are tested inside the command, so they reflect the state when it
            // runs. Stop comes first: during a run a click ends it rather than showing the window.
            // With nothing to stop, a hidden window is opened if that command is enabled;
            // otherwise the window is only brought to the front.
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
    // raise() changes just the stacking order; activateWindow() is what asks for the keyboard
    // focus.
    raise();
    activateWindow();
}

// ==== Action overlays ===================================================================================

void TqvMainFMX::ShowActionOverlay(const TMacroAction* Act)
{
    // This exit comes before FreeAll, so overlays already on the screen stay as they are.
    if (Act == nullptr || m_list->ListView().IsEditing() || fRecording || Playing())
        return;
    // Showing an overlay must not take the focus from the window the user works in; an editor keeps it by
    // itself.
    QWidget* active = QApplication::activeWindow();
    // True when the active window is one of this program's but neither an action editor nor an
    // overlay; null means another program is in front. It is worked out before FreeAll because the
    // active window may itself be an overlay that is about to go.
    const bool showMainAgain = active != nullptr && qobject_cast<TMacroDlg*>(active) == nullptr
                               && dynamic_cast<TOverlayForm*>(active) == nullptr;
    // Overlays of the previous action go first, even when the new kind has none and the switch
    // returns.
    m_overlays->FreeAll();
    switch (OverlayKindOf(Act->ActionType())) {
    case TOverlayKind::Click: ShowClickOverlay(Act); break;
    case TOverlayKind::Path: ShowPathOverlay(Act); break;
    case TOverlayKind::Pixel: ShowPixelOverlay(Act, true); break;
    case TOverlayKind::Region: ShowRegionOverlay(Act, true, kRegionOverlayColor); break;
    case TOverlayKind::None: return;
    }
    if (showMainAgain)
        show();
}

void TqvMainFMX::PreviewSelectedAction()
{
    // A negative row means no selection; the overlays on the screen are then left alone.
    const int row = m_list->GridRow();
    if (row >= 0)
        ShowActionOverlay(ActionOfRow(row));
}

void TqvMainFMX::ShowClickOverlay(const TMacroAction* Act)
{
    if (Act == nullptr || !m_player->fShowOverlayVis)
        return;
    const QPoint shift = WindowShiftForAction(Act);
    const int kind = Act->ActionType();
    // Only these two kinds hold a button in the first parameter; -1 tells the marker there is
    // none.
    const int button = kind == ak::MouseButton || kind == ak::MouseClick ? Act->Param1() : -1;
    // The recorded point follows its window: recorded at (100, 50) with a window shift of (20,
    // -10), the marker appears at (120, 40).
    m_overlays->ShowClickMarker(indexInDocument(Act), QPoint(Act->Param3(), Act->Param4()) + shift, button, -1,
                                [this](int Index, TMacroFile* Doc) { return IsPointerOverActionRow(Index, Doc); });
}

void TqvMainFMX::ShowPathOverlay(const TMacroAction* Act)
{
    if (Act == nullptr || !m_player->fShowOverlayVis)
        return;
    TMacroFile* doc = Act->ParentFile();
    const int start = indexInDocument(Act);
    // A drawn path can span several move actions, and end is the index of the last one. It is 0 or
    // more only if the action was found in doc, so doc is not null where the next line uses it.
    // Without an end the action stands alone.
    const int end = start >= 0 ? m_player->MousePathEnd(start, doc) : -1;
    const TMacroAction* last = end >= 0 ? doc->ActionList()[end] : Act;
    // Compares the start of the first move with the end of the last: a single move from (10, 20)
    // to (10, 20) gets the point marker.
    if (QPoint(Act->Param1(), Act->Param2()) == QPoint(last->Param3(), last->Param4())) {
        ShowClickOverlay(Act); // a path without length is a point
        return;
    }
    // An action outside a document has no path mode of its own, so the window's document supplies
    // it.
    const TMacroFile* modeOf = doc != nullptr ? doc : m_document.get();
    // PathPointOfAction returns points as recorded, which is why the window shift is passed
    // separately. Both shift and held button are taken at the start of the path and apply to its
    // whole length.
    m_overlays->ShowMousePath(
        *Act, start, end, HeldButtonBefore(Act, start), WindowShiftAtIndex(start, doc), modeOf->PathMode(),
        [this](int Index, bool Start, TMacroFile* Doc) { return PathPointOfAction(Index, Start, Doc); },
        [this](int Index, TMacroFile* Doc) { return IsPointerOverActionRow(Index, Doc); }, kMaxPathOverlaySide);
}

void TqvMainFMX::ShowRegionOverlay(const TMacroAction* Act, bool AutoHide, uint32_t Color)
{
    // The visibility setting governs only overlays that hide by themselves; one requested with
    // AutoHide false appears regardless.
    if (Act == nullptr || (AutoHide && !m_player->fShowOverlayVis))
        return;
    QRect region;
    // False means the action has no region to show, and region was not filled.
    if (!ActionSearchRect(Act, region))
        return;
    m_overlays->ShowRegionFlash(region, AutoHide, Color, {});
}

void TqvMainFMX::ShowPixelOverlay(const TMacroAction* Act, bool AutoHide)
{
    // The setting fShowOverlayVis is not consulted here, unlike in the other overlay functions.
    if (Act != nullptr)
        m_player->ShowPixelOverlay(Act, AutoHide);
}

QPoint TqvMainFMX::WindowShiftAtIndex(int Index, TMacroFile* Doc)
{
    // The qv:: is required: inside a member function the plain name finds the member first and
    // hides the free function. The same holds for the wrappers below.
    return qv::WindowShiftAtIndex(*m_services.Platform->windows, Index, Doc);
}

QPoint TqvMainFMX::WindowShiftForAction(const TMacroAction* act)
{
    return qv::WindowShiftForAction(*m_services.Platform->windows, act);
}

TOSXWindowInfo TqvMainFMX::PrecedingWindowInfo(int Index, TMacroFile* Doc)
{
    return qv::PrecedingWindowInfo(*m_services.Platform->windows, Index, Doc);
}

bool TqvMainFMX::ActionSearchRect(const TMacroAction* Act, QRect& R)
{
    return Act != nullptr && qv::ActionSearchRect(*m_services.Platform->windows, *Act, R);
}

int TqvMainFMX::HeldButtonBefore(const TMacroAction* Act, int Index)
{
    const TMacroFile* doc = Act != nullptr ? Act->ParentFile() : nullptr;
    // An action without a document has no earlier actions to scan, so no button counts as held.
    return doc != nullptr ? qv::HeldButtonBefore(*doc, Index) : -1;
}

bool TqvMainFMX::IsPointerOverActionRow(int Index, TMacroFile* Doc)
{
    // A null Doc stands for the window's own document. The index is checked on every call, as the
    // list may have become shorter since the overlay was created.
    const TMacroFile* doc = Doc != nullptr ? Doc : m_document.get();
    if (doc == nullptr || Index < 0 || Index >= doc->ActionList().Count())
        return false;
    ActionListView& view = m_list->ListView();
    if (!view.isVisible())
        return false;
    // The pointer position is in screen coordinates, while rowAt expects those of the viewport.
    const QPoint local = view.viewport()->mapFromGlobal(m_player->Input().GetMousePos());
    // rowAt looks at the height alone, so a pointer beside the list would hit a row without this
    // test.
    if (!view.viewport()->rect().contains(local))
        return false;
    const int row = view.rowAt(local.y());
    // Actions are compared, not numbers, because a list row and a document index need not agree.
    return row >= 0 && ActionOfRow(row) == doc->ActionList()[Index];
}

QPoint TqvMainFMX::PathPointOfAction(int Index, bool Start, TMacroFile* Doc)
{
    return qv::PathPointOfAction(Doc != nullptr ? Doc : m_document.get(), Index, Start);
}

} // namespace qv
