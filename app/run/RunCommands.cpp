// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: one table of every command (its action, caption, shortcut and handler), the
// play and record commands, stop and pause, the open-window command, the play button's modifier table and
// the popup menus.
#include "app/MainWindow.h"

#include "app/list/MainActionList.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "model/MacroActions.h"
#include "model/Translate.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace qv {

namespace {

constexpr int kMove = 0;

/// One command. Caption: the UI text TextId, or the plain caption when TextId is 0. Shortcuts use Ctrl where
/// the desktop's convention has Command, Alt for Option. A command without a handler stays disabled until
/// its owner connects the action.
struct TCommandRow {
    TCommand command;
    const char* name;
    int textId;
    const char16_t* caption;
    QKeyCombination shortcut;
    QKeyCombination shortcut2;
    void (TqvMainFMX::*execute)();
};

constexpr QKeyCombination kNone{};

const std::array<TCommandRow, std::size_t(TCommand::Count)>& CommandTable()
{
    static const std::array<TCommandRow, std::size_t(TCommand::Count)> table = {{
        {TCommand::New, "NewFileAct", 0, u"New", Qt::CTRL | Qt::Key_N, kNone, &TqvMainFMX::NewFileCommand},
        {TCommand::Open, "OpenFileAct", 1102, nullptr, Qt::CTRL | Qt::Key_O, kNone, nullptr},
        {TCommand::Save, "SaveAct", 0, u"Save", Qt::CTRL | Qt::Key_S, kNone, &TqvMainFMX::SaveCommand},
        {TCommand::SaveAs, "SaveAsAct", 0, u"Save as…", kNone, kNone, nullptr},
        {TCommand::Exit, "ExitAct", 0, u"Quit", Qt::CTRL | Qt::Key_Q, kNone, &TqvMainFMX::ExitActExecute},
        {TCommand::Play, "PlayAct", 444, nullptr, kNone, kNone, &TqvMainFMX::PlayActExecute},
        {TCommand::PlayPos, "PlayPosAct", 0, u"Play from position", kNone, kNone, &TqvMainFMX::PlayPosActExecute},
        {TCommand::PlaySel, "PlaySelAct", 0, u"Play selection", kNone, kNone, &TqvMainFMX::PlaySelActExecute},
        {TCommand::PlayToPos, "PlayToPosAct", 0, u"Play to position", kNone, kNone, &TqvMainFMX::PlayToPosActExecute},
        {TCommand::PlaySingle, "PlaySingleAct", 0, u"Play single action", kNone, kNone,
         &TqvMainFMX::PlaySingleActExecute},
        {TCommand::Resume, "ResumeAct", 449, nullptr, kNone, kNone, &TqvMainFMX::ResumeActExecute},
        {TCommand::PlayNoDebug, "PlayNoDebugAct", 0, u"Play without breakpoints", kNone, kNone,
         &TqvMainFMX::PlayNoDebugActExecute},
        {TCommand::Pause, "PauseAct", 0, u"Pause", kNone, kNone, &TqvMainFMX::PauseActExecute},
        {TCommand::Stop, "StopAct", 0, u"Stop", kNone, kNone, &TqvMainFMX::StopActExecute},
        {TCommand::Rec, "RecAct", 710, nullptr, kNone, kNone, &TqvMainFMX::RecActExecute},
        {TCommand::RecAppend, "RecAppendAct", 0, u"Record and append", kNone, kNone, &TqvMainFMX::RecAppendActExecute},
        {TCommand::RecInsert, "RecInsertAct", 0, u"Record and insert", kNone, kNone, &TqvMainFMX::RecInsertActExecute},
        {TCommand::RecSmart, "RecSmartAct", 0, u"New smart recording", kNone, kNone, &TqvMainFMX::RecSmartActExecute},
        {TCommand::RecSmartAppend, "RecSmartAppendAct", 463, nullptr, kNone, kNone,
         &TqvMainFMX::RecSmartAppendActExecute},
        {TCommand::RecSmartInsert, "RecSmartInsertAct", 464, nullptr, kNone, kNone,
         &TqvMainFMX::RecSmartInsertActExecute},
        {TCommand::OpenMainWnd, "OpenMainWndAct", 0, u"Show window", kNone, kNone,
         &TqvMainFMX::OpenMainWndActExecute},
        {TCommand::Find, "FindReplaceAct", 467, nullptr, Qt::CTRL | Qt::Key_F, Qt::CTRL | Qt::Key_H, nullptr},
        {TCommand::Group, "GroupAct", 0, u"Group", Qt::CTRL | Qt::Key_G, kNone, nullptr},
        {TCommand::Ungroup, "UngroupAct", 0, u"Ungroup", Qt::SHIFT | Qt::CTRL | Qt::Key_G, kNone, nullptr},
        {TCommand::Undo, "UndoAct", 475, nullptr, Qt::CTRL | Qt::Key_Z, kNone, nullptr},
        {TCommand::Redo, "RedoAct", 476, nullptr, Qt::SHIFT | Qt::CTRL | Qt::Key_Z, kNone, nullptr},
        {TCommand::DebugToggle, "DebugToggleAct", 0, u"Variables", kNone, kNone, nullptr},
        {TCommand::Settings, "SettingsAct", 890, nullptr, kNone, kNone, &TqvMainFMX::SettingsCommand},
        {TCommand::Help, "HelpAct", 0, u"Help", Qt::Key_F1, kNone, &TqvMainFMX::HelpCommand},
    }};
    return table;
}

/// The play button's rows: tried from the top; a row matches when all its modifiers are held, and a row
/// whose command is disabled falls through to the next matching row.
struct TPlayButtonRow {
    Qt::KeyboardModifiers held;
    TCommand command;
    bool setsIgnoreState;
    TShiftState ignoreState;
};
const std::array<TPlayButtonRow, 5> kPlayButtonTable = {{
    {Qt::ControlModifier | Qt::AltModifier, TCommand::DebugToggle, false, 0},
    {Qt::AltModifier, TCommand::PlaySel, true, ssAlt},
    {Qt::ShiftModifier, TCommand::PlayPos, true, ssShift},
    {Qt::ControlModifier, TCommand::PlayToPos, true, ssCtrl},
    {Qt::NoModifier, TCommand::Play, true, 0},
}};

/// Stopping, pausing and showing the window act while the window is busy (Stop must reach a playback whose
/// message box shows); every other command waits for the dialog or the load to end.
TBusyRule BusyRule(TCommand command)
{
    switch (command) {
    case TCommand::Pause:
    case TCommand::Stop:
    case TCommand::OpenMainWnd: return TBusyRule::StillRuns;
    default: return TBusyRule::Swallow;
    }
}

} // namespace

void TqvMainFMX::CreateCommands()
{
    for (const TCommandRow& row : CommandTable()) {
        Q_ASSERT(m_actions[std::size_t(row.command)] == nullptr);
        auto* action = new QAction(row.textId != 0 ? UiText(row.textId) : QString::fromUtf16(row.caption), this);
        action->setObjectName(QLatin1String(row.name));
        QList<QKeySequence> shortcuts;
        if (row.shortcut != kNone)
            shortcuts.append(QKeySequence(row.shortcut));
        if (row.shortcut2 != kNone)
            shortcuts.append(QKeySequence(row.shortcut2));
        action->setShortcuts(shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
        if (row.execute != nullptr)
            connect(action, &QAction::triggered, this, [this, command = row.command, execute = row.execute] {
                RunCommand([this, execute] { (this->*execute)(); }, BusyRule(command));
            });
        else
            action->setEnabled(false);
        addAction(action);
        m_actions[std::size_t(row.command)] = action;
    }
    m_recBtn->setDefaultAction(Command(TCommand::Rec));
    m_recBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_playBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    UpdatePlayButton();

    PlayActPopup = new QMenu(this);
    for (TCommand c : {TCommand::Play, TCommand::PlayPos, TCommand::PlaySel, TCommand::PlayToPos,
                       TCommand::PlaySingle, TCommand::PlayNoDebug})
        PlayActPopup->addAction(Command(c));
    RecordActPopup = new QMenu(this);
    RecordActPopup->setObjectName(QStringLiteral("RecordActPopup"));
    for (TCommand c : {TCommand::Rec, TCommand::RecAppend, TCommand::RecInsert})
        RecordActPopup->addAction(Command(c));
    RecordActPopup->addSeparator();
    for (TCommand c : {TCommand::RecSmart, TCommand::RecSmartAppend, TCommand::RecSmartInsert})
        RecordActPopup->addAction(Command(c));

    auto* separator = new QAction(QStringLiteral("-"), this);
    separator->setSeparator(true);
    m_trayPopup = {Command(TCommand::OpenMainWnd), separator, Command(TCommand::Rec), Command(TCommand::Play),
                   Command(TCommand::Pause), Command(TCommand::Stop), separator, Command(TCommand::Exit)};
}

void TqvMainFMX::NewFileCommand()
{
    StopActExecute();
    DoNewFile();
}

void TqvMainFMX::SaveCommand()
{
    SaveActExecute();
}

void TqvMainFMX::SettingsCommand()
{
    DoShowPrefs(-1, -1);
}

void TqvMainFMX::HelpCommand()
{
    ShowHelpTopic(nullptr, QString());
}

bool TqvMainFMX::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == static_cast<QObject*>(statusBar()))
        return StatusBarEvent(event);
    if (watched == m_recBtn && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        RecPopupBtn1Click();
        return true;
    }
    if (watched == m_playBtn && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_playBtn->rect().contains(mouse->position().toPoint())) {
            // The command runs the play loop; it starts once the button has taken its release.
            const Qt::MouseButton button = mouse->button();
            const Qt::KeyboardModifiers modifiers = mouse->modifiers();
            QTimer::singleShot(0, this, [this, button, modifiers] { PlayBtnMouseUp(button, modifiers); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ==== Play commands =====================================================================================

int TqvMainFMX::RunRepeatCount() const
{
    if (m_player->ForceRepeatCount >= 2)
        return m_player->ForceRepeatCount;
    if (m_document->DocRepeatCount() >= 2)
        return m_document->DocRepeatCount();
    return 1;
}

bool TqvMainFMX::CanPlay(bool needsRows) const
{
    return !DialogShowing && (!needsRows || m_list->RowCount() > 0);
}

int TqvMainFMX::IndexOfRow(int row) const
{
    const TMacroAction* action = m_list->ActionOfRow(row);
    return action != nullptr ? m_document->ActionList().IndexOf(action) : -1;
}

int TqvMainFMX::LastIndex() const
{
    return m_document->ActionList().Count() - 1;
}

void TqvMainFMX::RunPlayback(int From, int To, int Repeats, bool RepeatLoops, bool Breakpoints, bool SelectNext,
                             bool KeepState)
{
    m_player->SetRepeatEnabled(RepeatLoops);
    m_player->SetBreakpointsEnabled(Breakpoints);
    m_player->SelectNextAfterPlay = SelectNext;
    StartPlayLoop(From, To, Repeats, KeepState);
}

void TqvMainFMX::StartPlayLoop(int From, int To, int Repeats, bool KeepState)
{
    SetPlayingState(true);
    m_player->PlayMacro(From, To, Repeats, m_document.get(), KeepState, false, true);
}

void TqvMainFMX::PlayActExecute()
{
    if (!CanPlay(true))
        return;
    if (Paused()) {
        ResumeActExecute();
        return;
    }
    if (Playing())
        return;
    SetRecording(false);
    SetPausedState(false);
    const int repeats = RunRepeatCount();
    m_document->SetInitRepeatCount(repeats);
    RunPlayback(0, LastIndex(), repeats, true, true, false, false);
}

void TqvMainFMX::PlayPosActExecute()
{
    if (!CanPlay(true) || (Playing() && !Paused()))
        return;
    SetRecording(false);
    SetPausedState(false);
    const int from = std::max(0, IndexOfRow(SelectedRow()));
    RunPlayback(from, LastIndex(), 1, false, true, false, true);
}

void TqvMainFMX::PlaySelActExecute()
{
    const std::vector<int>& selected = m_list->SelectedRows();
    if (!CanPlay(true) || selected.empty() || (Playing() && !Paused()))
        return;
    SetRecording(false);
    SetPausedState(false);
    const int firstRow = *std::min_element(selected.begin(), selected.end());
    const int lastRow = *std::max_element(selected.begin(), selected.end());
    const bool single = selected.size() == 1;
    const int from = IndexOfRow(firstRow);
    const int to = m_document->ActionList().IndexOf(m_list->GroupLastMember(m_list->ActionOfRow(lastRow)));
    if (from < 0 || to < 0)
        return;
    RunPlayback(from, to, 1, false, true, single, true);
}

void TqvMainFMX::PlayToPosActExecute()
{
    if (!CanPlay(true) || (Playing() && !Paused()))
        return;
    SetRecording(false);
    SetPausedState(false);
    const int to = std::max(0, IndexOfRow(SelectedRow()));
    RunPlayback(0, to, 1, false, true, false, false);
}

void TqvMainFMX::PlaySingleActExecute()
{
    const int row = SelectedRow();
    if (!CanPlay(true) || row < 0 || (Playing() && !Paused()))
        return;
    SetRecording(false);
    const int index = IndexOfRow(row);
    if (index < 0)
        return;
    m_player->DontFailFirstWndCheck = true;
    RunPlayback(index, index, 1, false, false, true, true);
    m_player->DontFailFirstWndCheck = false;
    if (row < m_list->RowCount() - 1)
        SelectAndShowRow(row + 1);
}

void TqvMainFMX::ResumeActExecute()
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
    const int from = p.PausedOnAct != nullptr ? std::max(0, m_document->ActionList().IndexOf(p.PausedOnAct)) : 0;
    const int to = p.PauseEndAct != nullptr ? m_document->ActionList().IndexOf(p.PauseEndAct) : LastIndex();
    StartPlayLoop(from, to < 0 ? LastIndex() : to, p.PausedRepeatCount, true);
}

void TqvMainFMX::PlayNoDebugActExecute()
{
    if (!CanPlay(true) || (Playing() && !Paused()))
        return;
    SetRecording(false);
    SetPausedState(false);
    int from = 0;
    if (m_startup->StartFromAction > 0)
        from = std::max(0, IndexOfRow(m_startup->StartFromAction));
    m_startup->StartFromAction = 0;
    const int repeats = RunRepeatCount();
    m_document->SetInitRepeatCount(repeats);
    RunPlayback(from, LastIndex(), repeats, true, false, false, false);
}

void TqvMainFMX::PauseActExecute()
{
    SetPausedState(true);
}

void TqvMainFMX::StopActExecute()
{
    if (fRecording)
        SetRecording(false);
    else if (Playing())
        SetPlayingState(false);
    else
        return;
    m_startup->CmdExtraData &= CmdBit::QuitAfterRun | CmdBit::ExportAndQuit;
    m_player->CmdExtraData = m_startup->CmdExtraData;
    m_player->ForceRepeatCount = 0;
    if (!isMinimized() && !m_terminated) {
        show();
        ActivateOwnProcess();
        listView()->setFocus();
    }
}

// ==== Record commands ===================================================================================

bool TqvMainFMX::BeginRecordCommand()
{
    SetPlayingState(false);
    return !DialogShowing;
}

void TqvMainFMX::RecordBehindRows()
{
    Recorder& r = *m_recorder;
    r.Inserting = false;
    r.Appending = HasRows();
    if (r.Appending)
        ClearSelection();
    r.RecordStart = m_document->ActionList().Count();
}

void TqvMainFMX::RecActExecute()
{
    RecordNew(false);
}

void TqvMainFMX::RecAppendActExecute()
{
    RecordAppend(false);
}

void TqvMainFMX::RecInsertActExecute()
{
    RecordInsert(false);
}

void TqvMainFMX::RecSmartActExecute()
{
    RecordNew(true);
}

void TqvMainFMX::RecSmartAppendActExecute()
{
    RecordAppend(true);
}

void TqvMainFMX::RecSmartInsertActExecute()
{
    RecordInsert(true);
}

void TqvMainFMX::RecordNew(bool Smart)
{
    if (!BeginRecordCommand())
        return;
    Recorder& r = *m_recorder;
    r.Inserting = false;
    r.Appending = HasRows();
    if (r.Appending)
        ClearSelection();
    if (!DoNewFile())
        return;
    r.RecordStart = m_document->ActionList().Count();
    r.LastAction = nullptr;
    r.MovesOnly = false;
    r.SmartRecording = Smart;
    SetRecording(true);
}

void TqvMainFMX::RecordAppend(bool Smart)
{
    if (!BeginRecordCommand())
        return;
    Recorder& r = *m_recorder;
    RecordBehindRows();
    r.SmartRecording = Smart;
    const MacroActionList& list = m_document->ActionList();
    r.LastAction = list.Count() > 0 ? list[list.Count() - 1] : nullptr;
    r.MovesOnly = r.LastAction != nullptr && r.LastAction->ActionType() == kMove;
    SetRecording(true);
}

void TqvMainFMX::RecordInsert(bool Smart)
{
    if (!BeginRecordCommand())
        return;
    const int row = SelectedRow();
    if (row < 0 || row == m_list->RowCount() - 1) {
        RecordAppend(Smart);
        return;
    }
    Recorder& r = *m_recorder;
    TMacroAction* selected = m_list->ActionOfRow(row);
    TMacroAction* last = selected != nullptr && selected->ActionType() == kMove ? m_list->PathEndAction(selected)
                                                                                : selected;
    r.LastAction = last;
    if (last != nullptr) {
        ClearSelection();
        r.MovesOnly = last->ActionType() == kMove;
        r.Inserting = true;
        r.Appending = false;
        r.RecordStart = m_document->ActionList().IndexOf(last) + 1;
    } else {
        RecordBehindRows();
    }
    r.SmartRecording = Smart;
    SetRecording(true);
}

// ==== Window ============================================================================================

void TqvMainFMX::OpenMainWndActExecute()
{
    if (m_startup->doMinimize) {
        m_startup->doMinimize = false;
        show();
    } else if (!isVisible()) {
        show();
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
    }
    if (m_startup->doMaximize) {
        m_startup->doMaximize = false;
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    ActivateOwnProcess();
    UpdateActions();
}

void TqvMainFMX::PlayBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (button == Qt::RightButton) {
        PlayPopupBtn1Click();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    for (const TPlayButtonRow& row : kPlayButtonTable) {
        QAction* action = Command(row.command);
        if ((modifiers & row.held) != row.held || action == nullptr || !action->isEnabled())
            continue;
        if (row.setsIgnoreState)
            m_recorder->IgnoreState = row.ignoreState;
        action->trigger();
        return;
    }
}

void TqvMainFMX::PlayPopupBtn1Click()
{
    PlayActPopup->popup(m_playBtn->mapToGlobal(QPoint(0, m_playBtn->height())));
}

void TqvMainFMX::RecPopupBtn1Click()
{
    RecordActPopup->popup(m_recBtn->mapToGlobal(QPoint(0, m_recBtn->height())));
}

} // namespace qv
