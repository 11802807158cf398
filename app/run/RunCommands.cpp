// SPDX-License-Identifier: GPL-3.0-or-later
// The run's commands: play, play from the position, the selection, to the position and one action, resume,
// pause and stop; the record commands (new, appended, inserted, each also as a smart recording); the
// open-window command and the tray icon's clicks, the play button's modifier table and the play and record
// menus.
#include "app/run/RunControl.h"

#include "app/list/MainActionList.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "model/MacroActions.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

// Runs and recordings are started, resumed and stopped here. A play command checks that it may
// run, ends a recording, turns list rows into document indexes and passes an inclusive range to
// the player through StartPlayLoop, most of them by way of RunPlayback, which sets the player's
// switches first. A record command stops playback, tells the recorder where new actions belong and
// switches recording on last, when those fields are complete. Rows and indexes are separate
// numberings; IndexOfRow converts between them.
constexpr int kMove = 0;

/// The play button's rows: tried from the top; a row matches when all its modifiers are held, and a row
/// whose command is disabled falls through to the next matching row.
struct TPlayButtonRow {
    Qt::KeyboardModifiers held;
    TCommand command;
    // When false, the recorder's IgnoreState is left untouched; when true, ignoreState is written
    // even if it is 0.
    bool setsIgnoreState;
    TShiftState ignoreState;
};
// The order is part of the logic: Ctrl+Alt must stand above Alt and Ctrl alone, which would match
// it too. With Ctrl+Alt held and DebugToggle disabled, the Alt row plays the selection. The last
// row demands nothing and so catches whatever is left.
const std::array<TPlayButtonRow, 5> kPlayButtonTable = {{
    {Qt::ControlModifier | Qt::AltModifier, TCommand::DebugToggle, false, 0},
    {Qt::AltModifier, TCommand::PlaySel, true, ssAlt},
    {Qt::ShiftModifier, TCommand::PlayPos, true, ssShift},
    {Qt::ControlModifier, TCommand::PlayToPos, true, ssCtrl},
    {Qt::NoModifier, TCommand::Play, true, 0},
}};

} // namespace

void RunControl::CreateMenus()
{
    // The window is the parent and deletes the menu. The entries are the shared command actions,
    // so their enabled state follows the commands without further work.
    PlayActPopup = new QMenu(m_host.Window);
    for (TCommand c : {TCommand::Play, TCommand::PlayPos, TCommand::PlaySel, TCommand::PlayToPos,
                       TCommand::PlaySingle, TCommand::PlayNoDebug})
        PlayActPopup->addAction(Command(c));
    RecordActPopup = new QMenu(m_host.Window);
    RecordActPopup->setObjectName(QStringLiteral("RecordActPopup"));
    for (TCommand c : {TCommand::Rec, TCommand::RecAppend, TCommand::RecInsert})
        RecordActPopup->addAction(Command(c));
    RecordActPopup->addSeparator();
    for (TCommand c : {TCommand::RecSmart, TCommand::RecSmartAppend, TCommand::RecSmartInsert})
        RecordActPopup->addAction(Command(c));
}

// ==== Play commands =====================================================================================

int RunControl::RunRepeatCount() const
{
    // Counts below 2 mean "not set". Forced 3 and document 5 give 3; forced 0 and document 5 give
    // 5; 1 and 1 give 1.
    if (m_player->ForceRepeatCount >= 2)
        return m_player->ForceRepeatCount;
    if (m_host.Document->DocRepeatCount() >= 2)
        return m_host.Document->DocRepeatCount();
    return 1;
}

bool RunControl::CanPlay(bool needsRows) const
{
    return !m_host.DialogShowing() && (!needsRows || m_host.List->RowCount() > 0);
}

// Goes by way of the action and gives -1 when the row has none; callers either clamp that to 0 or
// give up.
int RunControl::IndexOfRow(int row) const
{
    const TMacroAction* action = m_host.List->ActionOfRow(row);
    return action != nullptr ? m_host.Document->ActionList().IndexOf(action) : -1;
}

int RunControl::LastIndex() const
{
    // Is -1 for an empty document.
    return m_host.Document->ActionList().Count() - 1;
}

void RunControl::RunPlayback(int From, int To, int Repeats, bool RepeatLoops, bool Breakpoints, bool SelectNext,
                             bool KeepState)
{
    // The switches persist in the player, so each run sets all three and inherits nothing from the
    // one before. Switching repeats on here also resets the modifier counters, which is why
    // resuming bypasses this function.
    m_player->SetRepeatEnabled(RepeatLoops);
    m_player->SetBreakpointsEnabled(Breakpoints);
    m_player->SelectNextAfterPlay = SelectNext;
    StartPlayLoop(From, To, Repeats, KeepState);
}

void RunControl::StartPlayLoop(int From, int To, int Repeats, bool KeepState)
{
    // Set before the player is entered, so that whatever asks Playing() during the run gets true.
    SetPlayingState(true);
    m_player->PlayMacro(From, To, Repeats, m_host.Document, KeepState, false, true);
}

void RunControl::PlayActExecute()
{
    if (!CanPlay(true))
        return;
    // Must come before the Playing test: a paused run can report both, and Play would then do
    // nothing instead of resuming.
    if (Paused()) {
        ResumeActExecute();
        return;
    }
    if (Playing())
        return;
    SetRecording(false);
    SetPausedState(false);
    const int repeats = RunRepeatCount();
    m_host.Document->SetInitRepeatCount(repeats);
    RunPlayback(0, LastIndex(), repeats, true, true, false, false);
}

void RunControl::PlayPosActExecute()
{
    // Only a run in progress blocks the command. A paused one is given up and replaced by the new
    // range.
    if (!CanPlay(true) || (Playing() && !Paused()))
        return;
    SetRecording(false);
    SetPausedState(false);
    // Without a usable selection the index is -1, and clamping it to 0 plays from the top.
    const int from = std::max(0, IndexOfRow(SelectedRow()));
    RunPlayback(from, LastIndex(), 1, false, true, false, true);
}

void RunControl::PlaySelActExecute()
{
    const std::vector<int>& selected = m_host.List->SelectedRows();
    if (!CanPlay(true) || selected.empty() || (Playing() && !Paused()))
        return;
    SetRecording(false);
    SetPausedState(false);
    // The selection need not be sorted or contiguous. Rows 5, 2 and 3 play everything from row 2
    // to row 5, row 4 included.
    const int firstRow = *std::min_element(selected.begin(), selected.end());
    const int lastRow = *std::max_element(selected.begin(), selected.end());
    const bool single = selected.size() == 1;
    const int from = IndexOfRow(firstRow);
    const IMainActionList& list = *m_host.List;
    // If the last row belongs to a group, the range is extended to the group's last member, so the
    // group is not cut off in the middle.
    const int to = m_host.Document->ActionList().IndexOf(list.GroupLastMember(list.ActionOfRow(lastRow)));
    if (from < 0 || to < 0)
        return;
    RunPlayback(from, to, 1, false, true, single, true);
}

void RunControl::PlayToPosActExecute()
{
    if (!CanPlay(true) || (Playing() && !Paused()))
        return;
    SetRecording(false);
    SetPausedState(false);
    // Without a selection this becomes 0, and just the first action is played.
    const int to = std::max(0, IndexOfRow(SelectedRow()));
    RunPlayback(0, to, 1, false, true, false, false);
}

void RunControl::PlaySingleActExecute()
{
    const int row = SelectedRow();
    if (!CanPlay(true) || row < 0 || (Playing() && !Paused()))
        return;
    SetRecording(false);
    const int index = IndexOfRow(row);
    if (index < 0)
        return;
    // Meant for this one run: it has to be cleared again afterwards or later runs would inherit
    // it.
    m_player->DontFailFirstWndCheck = true;
    RunPlayback(index, index, 1, false, false, true, true);
    m_player->DontFailFirstWndCheck = false;
    // Moving on lets repeated use step through the list; the last row has no successor, so the
    // selection stays there.
    if (row < m_host.List->RowCount() - 1)
        SelectAndShowRow(row + 1);
}

void RunControl::ResumeActExecute()
{
    if (!CanPlay(true))
        return;
    SetRecording(false);
    Player& p = *m_player;
    // Straight into the field: switching repeats on through its setter would reset the modifier counters.
    p.fRepeatEnabled = true;
    p.SetBreakpointsEnabled(true);
    p.SelectNextAfterPlay = false;
    SetPausedState(false);
    // The action is looked up again instead of trusting a stored number, so edits made during the
    // pause do not shift the resume point. Paused on the action now at index 7, the run continues
    // at 7; if it is no longer found, at 0.
    const int from = p.PausedOnAct != nullptr ? std::max(0, m_host.Document->ActionList().IndexOf(p.PausedOnAct)) : 0;
    const int to = p.PauseEndAct != nullptr ? m_host.Document->ActionList().IndexOf(p.PauseEndAct) : LastIndex();
    // An end action that is no longer found gives -1, and the run then goes to the end of the
    // document.
    StartPlayLoop(from, to < 0 ? LastIndex() : to, p.PausedRepeatCount, true);
}

void RunControl::PlayNoDebugActExecute()
{
    if (!CanPlay(true) || (Playing() && !Paused()))
        return;
    SetRecording(false);
    SetPausedState(false);
    int from = 0;
    // The start value is a list row, not an index, and has to be converted. Zero or less means
    // from the top.
    if (const int start = m_host.TakeStartFromAction(); start > 0)
        from = std::max(0, IndexOfRow(start));
    const int repeats = RunRepeatCount();
    m_host.Document->SetInitRepeatCount(repeats);
    RunPlayback(from, LastIndex(), repeats, true, false, false, false);
}

void RunControl::PauseActExecute()
{
    SetPausedState(true);
}

void RunControl::StopActExecute()
{
    // Recording is tested first, and one call ends one of the two. When neither is active the
    // function leaves here, so a stop while idle does not clear ForceRepeatCount.
    if (fRecording)
        SetRecording(false);
    else if (Playing())
        SetPlayingState(false);
    else
        return;
    m_player->CmdExtraData = m_host.StopStartupOptions();
    m_player->ForceRepeatCount = 0;
    // A window hidden for the run comes back, but a minimized one stays minimized, and nothing is
    // shown while the program is closing.
    if (!window().isMinimized() && !m_host.Terminated()) {
        window().show();
        ActivateOwnProcess();
        listView()->setFocus();
    }
}

// ==== Record commands ===================================================================================

bool RunControl::BeginRecordCommand()
{
    // Playback ends even if an open dialog then prevents the recording.
    SetPlayingState(false);
    return !m_host.DialogShowing();
}

void RunControl::RecordBehindRows()
{
    Recorder& r = *m_recorder;
    r.Inserting = false;
    r.Appending = HasRows();
    if (r.Appending)
        ClearSelection();
    // The count is the index just past the end: with 7 actions, recording starts at 7.
    r.RecordStart = m_host.Document->ActionList().Count();
}

void RunControl::RecActExecute()
{
    RecordNew(false);
}

void RunControl::RecAppendActExecute()
{
    RecordAppend(false);
}

void RunControl::RecInsertActExecute()
{
    RecordInsert(false);
}

void RunControl::RecSmartActExecute()
{
    RecordNew(true);
}

void RunControl::RecSmartAppendActExecute()
{
    RecordAppend(true);
}

void RunControl::RecSmartInsertActExecute()
{
    RecordInsert(true);
}

void RunControl::RecordNew(bool Smart)
{
    if (!BeginRecordCommand())
        return;
    Recorder& r = *m_recorder;
    r.Inserting = false;
    r.Appending = HasRows();
    if (r.Appending)
        ClearSelection();
    // A refused new document cancels the recording before it is switched on.
    if (!DoNewFile())
        return;
    // Has to be read after DoNewFile, since the count must be that of the new document. For the
    // same reason no earlier action is kept as LastAction.
    r.RecordStart = m_host.Document->ActionList().Count();
    r.LastAction = nullptr;
    r.MovesOnly = false;
    r.SmartRecording = Smart;
    SetRecording(true);
}

void RunControl::RecordAppend(bool Smart)
{
    if (!BeginRecordCommand())
        return;
    Recorder& r = *m_recorder;
    RecordBehindRows();
    r.SmartRecording = Smart;
    const MacroActionList& list = m_host.Document->ActionList();
    // The new actions join on to the last one, if there is any; MovesOnly starts as true only when
    // that action is a move.
    r.LastAction = list.Count() > 0 ? list[list.Count() - 1] : nullptr;
    r.MovesOnly = r.LastAction != nullptr && r.LastAction->ActionType() == kMove;
    SetRecording(true);
}

void RunControl::RecordInsert(bool Smart)
{
    if (!BeginRecordCommand())
        return;
    const int row = SelectedRow();
    // With no selection, or with the last row selected, inserting after it is the same as
    // appending.
    if (row < 0 || row == m_host.List->RowCount() - 1) {
        RecordAppend(Smart);
        return;
    }
    Recorder& r = *m_recorder;
    TMacroAction* selected = m_host.List->ActionOfRow(row);
    // A selected move stands for its whole path, so the insertion point is behind the path's end;
    // otherwise the recording would split the path.
    TMacroAction* last = selected != nullptr && selected->ActionType() == kMove ? m_host.List->PathEndAction(selected)
                                                                                : selected;
    r.LastAction = last;
    if (last != nullptr) {
        ClearSelection();
        r.MovesOnly = last->ActionType() == kMove;
        r.Inserting = true;
        r.Appending = false;
        // For a selected path at indexes 4 to 9, last is at 9 and recording starts at 10.
        r.RecordStart = m_host.Document->ActionList().IndexOf(last) + 1;
    } else {
        RecordBehindRows();
    }
    r.SmartRecording = Smart;
    SetRecording(true);
}

// ==== Window ============================================================================================

void RunControl::OpenMainWndActExecute()
{
    QWidget& w = window();
    if (m_host.TakeStartMinimized()) {
        w.show();
    } else if (!w.isVisible()) {
        w.show();
        // Clearing only the minimized bit keeps a maximized window maximized.
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    }
    // Qt reports a minimized window as visible, so the branches above can leave it minimized; this
    // step restores it.
    if (w.isMinimized()) {
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
        w.raise();
    }
    // Follows the restoring steps, so that the maximized state is added to a window that is no
    // longer minimized.
    if (m_host.TakeStartMaximized())
        w.setWindowState(w.windowState() | Qt::WindowMaximized);
    ActivateOwnProcess();
    // Refreshed last, when the window's visibility is settled.
    m_host.UpdateActions();
}

void RunControl::DoTrayClick()
{
    // Stopping and showing the window touch no action: they act while the window is busy too. A minimized
    // window is not shown: the click brings it back.
    m_host.RunCommand(
        [this] {
            // Tested when the command runs, not when the click arrives. Stop takes precedence over
            // showing the window.
            if (Command(TCommand::Stop)->isEnabled())
                StopActExecute();
            else if (!Command(TCommand::OpenMainWnd)->isEnabled() || (window().isVisible() && !window().isMinimized()))
                ActivateOwnProcess();
            else
                OpenMainWndActExecute();
        },
        TBusyRule::StillRuns);
}

void RunControl::DoTrayDoubleClick()
{
    if (Command(TCommand::OpenMainWnd)->isEnabled())
        m_host.RunCommand([this] { OpenMainWndActExecute(); }, TBusyRule::StillRuns);
}

void RunControl::PlayBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (button == Qt::RightButton) {
        PlayPopupBtn1Click();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    for (const TPlayButtonRow& row : kPlayButtonTable) {
        QAction* action = Command(row.command);
        // Extra modifiers do not prevent a match: Ctrl+Shift fails the two Alt rows and then
        // matches Shift, so it plays from the position if that command is enabled.
        if ((modifiers & row.held) != row.held || action == nullptr || !action->isEnabled())
            continue;
        // Written before the trigger, because the command may start at once and the keys are still
        // held.
        if (row.setsIgnoreState)
            m_recorder->IgnoreState = row.ignoreState;
        action->trigger();
        return;
    }
}

void RunControl::PlayPopupBtn1Click()
{
    const QToolButton* button = m_host.PlayButton();
    // The point (0, height) is the button's lower left corner, so the menu opens directly below
    // it.
    PlayActPopup->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void RunControl::RecPopupBtn1Click()
{
    const QToolButton* button = m_host.RecordButton();
    RecordActPopup->popup(button->mapToGlobal(QPoint(0, button->height())));
}

} // namespace qv
