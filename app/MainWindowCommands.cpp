// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: one table of every command (its action, caption, shortcut and handler, each
// handled by the part that owns it), the window refresh and the command states on top of the table's, the
// document's modified flag and file name.
#include "app/MainWindow.h"

#include "app/list/ListCommands.h"
#include "app/list/MainActionList.h"
#include "app/document/FileCommands.h"
#include "app/run/RunControl.h"
#include "app/run/ActionOverlayView.h"
#include "app/settings/Theme.h"
#include "app/settings/WindowOptions.h"
#include "app/shell/HintPanel.h"
#include "app/shell/ShellLayout.h"
#include "app/variables/VariableExplorer.h"
#include "app/shell/TrayEntry.h"
#include "app/shell/TrayIcon.h"
#include "app/update/Updates.h"
#include "engine/play/Player.h"
#include "model/ActionListTexts.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/UndoEngine.h"
#include "platform/Platform.h"
#include "platform/ScreenPixels.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <optional>
#include <utility>

namespace qv {

namespace {

/// A command's handler: a command of the run, the shell, the document or the window.
using TExecute = void (*)(TqvMainFMX& Window);
// Turns a RunControl member function into a plain function that fits TExecute. The member is a
// template argument, so there is nothing to capture and the table can hold a bare function
// pointer; the part itself is looked up through the window at each call.
template <void (RunControl::*Command)()>
void run(TqvMainFMX& Window)
{
    (Window.run().*Command)();
}
// The same adapter for commands that ShellLayout owns.
template <void (ShellLayout::*Command)()>
void shell(TqvMainFMX& Window)
{
    (Window.shell().*Command)();
}

/// One command. Caption: the UI text TextId, or the plain caption when TextId is 0. Shortcuts use Ctrl where
/// the desktop's convention has Command, Alt for Option. A command without a handler stays disabled until
/// its owner connects the action.
struct TCommandRow {
    // Decides the slot in m_actions; the position of the row in the table does not.
    TCommand command;
    // Becomes the object name of the QAction, so it has to be unique for a lookup by name to find
    // the right command.
    const char* name;
    // Takes precedence over caption: the Play row has 444 and shows UiText(444), the New row has 0
    // and shows its own caption.
    int textId;
    const char16_t* caption;
    QKeyCombination shortcut;
    // A second key for the same command, as in the Find row with Ctrl+F and Ctrl+H; kNone when
    // there is none.
    QKeyCombination shortcut2;
    // Must be a plain function or a lambda without captures, because it is a function pointer;
    // what it needs it reaches through the window it is passed. Null leaves the action unconnected
    // and disabled.
    TExecute execute;
};

// Marks an unused shortcut slot; CreateCommands compares with it and leaves the slot out.
constexpr QKeyCombination kNone{};

// The array is as long as TCommand::Count, so a surplus row does not compile, but a forgotten row
// does: it is filled with zeros and stands for the command with the value 0. A new enumerator
// therefore needs its row here.
const std::array<TCommandRow, std::size_t(TCommand::Count)>& CommandTable()
{
    static const std::array<TCommandRow, std::size_t(TCommand::Count)> table = {{
        {TCommand::New, "NewFileAct", 0, u"New", Qt::CTRL | Qt::Key_N, kNone,
         [](TqvMainFMX& Window) {
             // The run is stopped before the file commands replace the document, so that playing
             // or recording does not go on over rows that are being cleared.
             Window.run().StopActExecute();
             Window.files().DoNewFile();
         }},
        {TCommand::Open, "OpenFileAct", 1102, nullptr, Qt::CTRL | Qt::Key_O, kNone, nullptr},
        {TCommand::Save, "SaveAct", 0, u"Save", Qt::CTRL | Qt::Key_S, kNone,
         [](TqvMainFMX& Window) { Window.files().SaveActExecute(); }},
        {TCommand::SaveAs, "SaveAsAct", 0, u"Save as…", kNone, kNone, nullptr},
        {TCommand::Exit, "ExitAct", 0, u"Quit", Qt::CTRL | Qt::Key_Q, kNone, [](TqvMainFMX& Window) { Window.close(); }},
        {TCommand::Play, "PlayAct", 444, nullptr, kNone, kNone, run<&RunControl::PlayActExecute>},
        {TCommand::PlayPos, "PlayPosAct", 0, u"Play from position", kNone, kNone, run<&RunControl::PlayPosActExecute>},
        {TCommand::PlaySel, "PlaySelAct", 0, u"Play selection", kNone, kNone, run<&RunControl::PlaySelActExecute>},
        {TCommand::PlayToPos, "PlayToPosAct", 0, u"Play to position", kNone, kNone,
         run<&RunControl::PlayToPosActExecute>},
        {TCommand::PlaySingle, "PlaySingleAct", 0, u"Play single action", kNone, kNone,
         run<&RunControl::PlaySingleActExecute>},
        {TCommand::Resume, "ResumeAct", 449, nullptr, kNone, kNone, run<&RunControl::ResumeActExecute>},
        {TCommand::PlayNoDebug, "PlayNoDebugAct", 0, u"Play without breakpoints", kNone, kNone,
         run<&RunControl::PlayNoDebugActExecute>},
        {TCommand::Pause, "PauseAct", 0, u"Pause", kNone, kNone, run<&RunControl::PauseActExecute>},
        {TCommand::Stop, "StopAct", 0, u"Stop", kNone, kNone, run<&RunControl::StopActExecute>},
        {TCommand::Rec, "RecAct", 710, nullptr, kNone, kNone, run<&RunControl::RecActExecute>},
        {TCommand::RecAppend, "RecAppendAct", 0, u"Record and append", kNone, kNone,
         run<&RunControl::RecAppendActExecute>},
        {TCommand::RecInsert, "RecInsertAct", 0, u"Record and insert", kNone, kNone,
         run<&RunControl::RecInsertActExecute>},
        {TCommand::RecSmart, "RecSmartAct", 0, u"New smart recording", kNone, kNone,
         run<&RunControl::RecSmartActExecute>},
        {TCommand::RecSmartAppend, "RecSmartAppendAct", 463, nullptr, kNone, kNone,
         run<&RunControl::RecSmartAppendActExecute>},
        {TCommand::RecSmartInsert, "RecSmartInsertAct", 464, nullptr, kNone, kNone,
         run<&RunControl::RecSmartInsertActExecute>},
        {TCommand::OpenMainWnd, "OpenMainWndAct", 0, u"Show window", kNone, kNone,
         run<&RunControl::OpenMainWndActExecute>},
        {TCommand::Find, "FindReplaceAct", 467, nullptr, Qt::CTRL | Qt::Key_F, Qt::CTRL | Qt::Key_H, nullptr},
        {TCommand::Group, "GroupAct", 0, u"Group", Qt::CTRL | Qt::Key_G, kNone, nullptr},
        {TCommand::Ungroup, "UngroupAct", 0, u"Ungroup", Qt::SHIFT | Qt::CTRL | Qt::Key_G, kNone, nullptr},
        {TCommand::Undo, "UndoAct", 475, nullptr, Qt::CTRL | Qt::Key_Z, kNone, nullptr},
        {TCommand::Redo, "RedoAct", 476, nullptr, Qt::SHIFT | Qt::CTRL | Qt::Key_Z, kNone, nullptr},
        {TCommand::DebugToggle, "DebugToggleAct", 0, u"Variables", kNone, kNone, nullptr},
        {TCommand::Settings, "SettingsAct", 890, nullptr, kNone, kNone, shell<&ShellLayout::SettingsActExecute>},
        {TCommand::Help, "HelpAct", 0, u"Help", Qt::Key_F1, kNone, shell<&ShellLayout::HelpActExecute>},
    }};
    return table;
}

/// Stopping, pausing and showing the window act while the window is busy (Stop must reach a playback whose
/// message box shows); every other command waits for the dialog or the load to end.
TBusyRule BusyRule(TCommand command)
{
    // A command added to the table gets Swallow unless it is listed here. List one only if its
    // handler can work while a dialog is open or a document is half loaded.
    switch (command) {
    case TCommand::Pause:
    case TCommand::Stop:
    case TCommand::OpenMainWnd: return TBusyRule::StillRuns;
    default: return TBusyRule::Swallow;
    }
}

} // namespace

// Builds the run's host record. The pointers in it are read now, so the list and the document must
// exist before this call. The callbacks capture the window and look up their part when called, so
// the shell, the preferences or the file commands may be made later, but must exist before the run
// first uses them. The TakeStart callbacks hand out a start option and reset it in the same step,
// so a second call gets false or 0.
void TqvMainFMX::CreateRun()
{
    m_run = std::make_unique<RunControl>(TRunHost{
        .Platform = m_services.Platform,
        .Dialogs = &dialogs(),
        .Settings = &m_settings,
        .Window = this,
        .List = m_list.get(),
        .Document = m_document.get(),
        .Command = [this](TCommand C) { return Command(C); },
        .PlayButton = [this] { return m_playBtn; },
        .RecordButton = [this] { return m_recBtn; },
        .StatusLabel = [this](StatusLabel Label) { return statusLabel(Label); },
        .RunCommand = [this](const std::function<void()>& C, TBusyRule Rule) { m_busy->RunCommand(C, Rule); },
        .DialogShowing = [this] { return m_busy->DialogShowing; },
        .UpdateUI = [this] { UpdateUI(); },
        .UpdateActions = [this] { UpdateActions(); },
        .UpdateTrayIcon =
            [this] {
                // The tray entry is null before it is made and after it has gone, and the run may
                // ask for a refresh at either time.
                if (m_tray != nullptr)
                    m_tray->UpdateTrayIcon();
            },
        .UpdateMenuCaptions = [this] { m_shell->UpdateMenuCaptions(true); },
        // Without a tray to come back through, the window only minimizes.
        .HideInTray =
            [this] {
                // Either the user's setting or the forced option is enough, but in both cases the
                // icon must really be there: with MinimizeToTray set and no available icon the
                // answer is false.
                return (m_settings.MinimizeToTray || m_options->ForceMinToTray()) && m_tray != nullptr
                       && m_tray->icon().Available();
            },
        .TrayIconContains =
            [this](const QPoint& P) {
                // The icon's geometry is converted first because P is in screen pixels; on a
                // scaled display the two would otherwise be in different units.
                return m_tray != nullptr
                       && platform::toScreenPixels(m_tray->icon().TrayIcon.Backend().geometry()).contains(P);
            },
        .ShowHint =
            [this](const QString& Text, const QString& Link, int Tag) {
                // The tag is captured with the click handler, so the link leads to the topic of
                // the hint that was shown with it.
                HintPanel->ShowHintPanel(Text, Link, Tag, [this, Tag] { m_shell->MoreInfoLblClick(Tag); });
            },
        .HideHint = [this] { HintPanel->HideHintPanel(); },
        .HintTag = [this] { return HintPanel->HintTag(); },
        .SetShowHelpTipps = [this](bool Value) { HintPanel->SetShowHelpTipps(Value); },
        .MoreInfo = [this](int Tag) { m_shell->MoreInfoLblClick(Tag); },
        .ShowPrefs = [this](int HelpIndex, int TabIndex) { m_preferences->DoShowPrefs(HelpIndex, TabIndex); },
        .PrefsVisible = [this] { return m_preferences->Visible(); },
        .PrefsHotkeyPressed = [this](TExShortcut Key) { m_preferences->HotkeyPressed(Key); },
        .Modified = [this] { return Modified(); },
        .SetModified = [this](bool Value) { SetModified(Value); },
        .NewFile = [this] { return m_files->DoNewFile(); },
        .RelativeOffset = [this] { return m_files->RelativeOffset; },
        .DeleteAction = [this](int Index) { m_listCommands->DeleteRecordedAction(Index); },
        .DeleteActions = [this](const std::vector<int>& Indexes) { m_listCommands->DeleteActions(Indexes); },
        .ClearUndo = [this] { m_listCommands->UndoEngine().Clear(); },
        .WindowShiftForAction =
            [this](const TMacroAction* Action) { return m_overlayView->WindowShiftForAction(Action); },
        .SetVariablesEditable = [this](bool Value) { m_variables->SetCanEdit(Value); },
        .ExitRequested = [this] { return m_startup->ExitRequested(); },
        .PlayAndQuitEnded = [this](TPlayEnd End) { m_startup->PlayAndQuitEnded(End); },
        .ExportRequested = [this] { return m_startup->ExportRequested(); },
        .ExportExitMode = [this] { return m_startup->IsExportExitMode(); },
        .StopStartupOptions =
            [this] {
                // Clears every start-up bit except these two. With QuitAfterRun and some other bit
                // set, only QuitAfterRun stays; with neither of the two set, the result is 0.
                m_startup->CmdExtraData &= CmdBit::QuitAfterRun | CmdBit::ExportAndQuit;
                return m_startup->CmdExtraData;
            },
        .TakeStartMinimized = [this] { return std::exchange(m_startup->doMinimize, false); },
        .TakeStartMaximized = [this] { return std::exchange(m_startup->doMaximize, false); },
        .TakeStartFromAction = [this] { return std::exchange(m_startup->StartFromAction, 0); },
        .Export = [this] { return ExportLxbActExecute(); },
        .ShowExportHint = [this] { ShowExportHint(); },
        .InstallUpdate =
            [this] {
                // A downloaded update that waits is installed through the virtual method, so a
                // test's override is reached from here too; without one the web page opens
                // instead.
                if (m_updates->UpdateFileWaiting())
                    InstallStagedUpdate();
                else
                    m_updates->OpenUpdateWebPage();
            },
        .Close = [this] { return close(); },
        .Terminate = [this] { Terminate(); },
        .Terminated = [this] { return m_terminated; }});
}

// Makes one action per table row and then sets up what depends on the actions. The run and both
// buttons must exist already, as they are used here without a check.
void TqvMainFMX::CreateCommands()
{
    for (const TCommandRow& row : CommandTable()) {
        // A command that appears in two rows would overwrite the first action's pointer; debug
        // builds stop here instead.
        Q_ASSERT(m_actions[std::size_t(row.command)] == nullptr);
        auto* action = new QAction(row.textId != 0 ? UiText(row.textId) : QString::fromUtf16(row.caption), this);
        action->setObjectName(QLatin1String(row.name));
        QList<QKeySequence> shortcuts;
        // The order counts: Qt treats the first entry as the primary shortcut and shows that one
        // in menus, so Find shows Ctrl+F while Ctrl+H works as well.
        if (row.shortcut != kNone)
            shortcuts.append(QKeySequence(row.shortcut));
        if (row.shortcut2 != kNone)
            shortcuts.append(QKeySequence(row.shortcut2));
        action->setShortcuts(shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
        // The command and its handler are captured by value. Rows without a handler, such as Open
        // or Find, take the else branch and stay disabled.
        if (row.execute != nullptr)
            connect(action, &QAction::triggered, this, [this, command = row.command, execute = row.execute] {
                // The handler does not run directly: RunCommand applies the busy rule first,
                // whether the action came from a menu, a shortcut or a button.
                m_busy->RunCommand([this, execute] { execute(*this); }, BusyRule(command));
            });
        else
            action->setEnabled(false);
        // Adding the action to the window itself makes its shortcut work even when no menu or
        // toolbar contains it.
        addAction(action);
        m_actions[std::size_t(row.command)] = action;
    }
    // Has to follow the loop, since Command(Rec) is null before it. The button now takes its text
    // and enabled state from the action and triggers it on a click. The play button gets no
    // default action here, because its mouse release is handled in eventFilter.
    m_recBtn->setDefaultAction(Command(TCommand::Rec));
    m_recBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_playBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // These two come after the loop because the run gets at the actions through its Command
    // callback.
    m_run->UpdatePlayButton();
    m_run->CreateMenus();

    auto* separator = new QAction(QStringLiteral("-"), this);
    separator->setSeparator(true);
    m_trayPopup = {Command(TCommand::OpenMainWnd), separator, Command(TCommand::Rec), Command(TCommand::Play),
                   Command(TCommand::Pause), Command(TCommand::Stop), separator, Command(TCommand::Exit)};
}

// Sees the mouse releases of the two buttons before they do. A right release on the record button
// is used up here; a release on the play button is only noted and still passed on.
bool TqvMainFMX::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_recBtn && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        m_run->RecPopupBtn1Click();
        return true;
    }
    if (watched == m_playBtn && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press that is dragged off the button and released outside does not start anything, as
        // with an ordinary click.
        if (m_playBtn->rect().contains(mouse->position().toPoint())) {
            // The command runs the play loop; it starts once the button has taken its release.
            const Qt::MouseButton button = mouse->button();
            // Button and modifiers are copied because the event no longer exists when the timer
            // fires.
            const Qt::KeyboardModifiers modifiers = mouse->modifiers();
            // Set before the button gets the release, so that the click it emits for it can be
            // told from one made with the keyboard.
            m_playClickedByMouse = true;
            // A zero timer runs once control is back in the event loop. With the window as its
            // context, it is dropped if the window is destroyed first.
            QTimer::singleShot(0, this, [this, button, modifiers] {
                // Cleared before the call, not after: playing can last long, and a keyboard click
                // during it would otherwise still count as a mouse click.
                m_playClickedByMouse = false;
                m_run->PlayBtnMouseUp(button, modifiers);
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ==== Document state ====================================================================================

bool TqvMainFMX::Modified() const
{
    // An empty document has nothing to save, so it never counts as modified. The flag itself is
    // kept: if the last row is deleted while it is set, this gives false, and true again once a
    // row is added.
    return fModified && !IsEmpty();
}

void TqvMainFMX::SetModified(bool Value)
{
    // True is stored only while the run's CanRecord() holds; otherwise the flag becomes false,
    // whatever it was before. Passing false clears it in any case.
    fModified = m_run->CanRecord() && Value;
    UpdateUI();
}

// A document that does not exist yet counts as empty, so this can be asked early in the start-up.
bool TqvMainFMX::IsEmpty() const
{
    return m_document == nullptr || m_document->ActionList().Count() == 0;
}

void TqvMainFMX::SetCurrentFileName(const QString& name)
{
    // Only the name changes here; no file is read, written or renamed.
    fCurrentFileName = name;
    UpdateUI();
}

// ==== Window refresh ====================================================================================

void TqvMainFMX::UpdateUI()
{
    // The list, the shell, the run and the file commands are used below without a check, so
    // isInitializing must stay true until they all exist. Only the tray and the list's commands
    // may be missing.
    if (isInitializing || m_destroyed)
        return;
    // Asks IsLoading and not Busy(): an open dialog alone does not lock the list at this point.
    m_list->SetAcceptsInput(!m_run->Playing() && !m_run->Recording() && !m_busy->IsLoading);
    m_shell->UpdateCaption();
    // The status bar's play-time estimate reads every action of the document; the command states' breakpoint
    // check takes its answer from that walk instead of reading them all again.
    std::optional<bool> breakpoints;
    m_run->player().RefreshStatus(&breakpoints);
    // The answer belongs to the macro the status walk has read. If that is not the window's own
    // document, nullopt is passed and the command states ask the document themselves.
    UpdateActions(CurrentMacro() == m_document.get() ? breakpoints : std::nullopt);
    if (m_tray != nullptr)
        m_tray->UpdateTrayIcon();
    m_files->UpdateTipPanel();
    if (m_listCommands != nullptr)
        m_listCommands->WindowRefreshed();
    // Comes last, so that listeners find the caption, command states and tray icon already up to
    // date.
    emit uiUpdated();
}

void TqvMainFMX::UpdateActions(std::optional<bool> HasBreakpoints)
{
    // Must run first: the rules below correct the states it sets, and would be overwritten if it
    // came after them.
    if (m_listCommands != nullptr)
        m_listCommands->UpdateCommandStates(HasBreakpoints);
    // The window's own rules on top of the command table: no play or record command while the window is
    // busy (a dialog shows, a document loads), and the commands the table does not name.
    const bool playing = m_run->Playing();
    const bool paused = m_run->Paused();
    // Row 0 is a valid selection; a negative row means that none is selected.
    const bool current = m_run->SelectedRow() >= 0;
    // Sets the state outright, for commands whose whole rule stands here.
    const auto enable = [this](TCommand c, bool on) {
        if (QAction* a = Command(c))
            a->setEnabled(on);
    };
    // Can only switch off. A command that the list's states have disabled stays disabled even when
    // the condition here is true.
    const auto restrict = [this](TCommand c, bool on) {
        if (QAction* a = Command(c); a != nullptr && !on)
            a->setEnabled(false);
    };
    for (TCommand c : {TCommand::Play, TCommand::PlayNoDebug, TCommand::PlayPos, TCommand::PlaySel,
                       TCommand::PlayToPos, TCommand::Rec, TCommand::RecAppend, TCommand::RecInsert})
        restrict(c, !m_busy->Busy());
    // Read after the loop above, so it includes the busy rule: while a dialog shows, Play is off
    // and so is this, even with a row selected.
    enable(TCommand::PlaySingle, Command(TCommand::Play)->isEnabled() && current);
    enable(TCommand::Resume, paused);
    // While playing without a pause, Pause is on and Resume off; once paused they swap; when idle
    // both are off.
    enable(TCommand::Pause, playing && !paused);
    // Qt reports a minimized window as visible, so the second test is needed to offer the command
    // in that case.
    enable(TCommand::OpenMainWnd, !isVisible() || isMinimized());
    restrict(TCommand::Save, !playing && !m_run->Recording());
    restrict(TCommand::SaveAs, !playing && !m_run->Recording());
    // Without a factory for the preferences dialog there is nothing to open, so the command is
    // switched off.
    restrict(TCommand::Settings, bool(m_services.MakePrefsDialog));
    // Last, so that the button is refreshed after the play commands have their final states.
    m_run->UpdatePlayButton();
}

} // namespace qv
