// SPDX-License-Identifier: GPL-3.0-or-later
// The window's run: owns the player, the recorder and the hot-key helper, the run state (recording, playing,
// paused) with the side work of each change, the play, record, stop and pause commands with their menus, the
// hot keys and input blocking, the notification clicks and the smart recording's badge; it is the player's
// and the recorder's host. Talks down to the list, the document, the settings and the platform; the window's
// commands and buttons, its busy state, the hint panel, the document's file commands, the start-up options
// and the other parts reach it through TRunHost.
//
// Main thread only. The window, the list, the document and the services of the host must outlive it.
#pragma once

#include "app/run/WindowCommands.h"
#include "engine/play/PlaybackHost.h"
#include "engine/record/RecorderHost.h"
#include "model/ExShortcuts.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

namespace qv {

namespace platform {
struct PlatformServices;
}
class IDialogService;
class IMainActionList;
class Player;
enum class TPlayEnd : std::uint8_t;
class Recorder;
struct TAppSettings;
class THotkeyHelper;
class TRecStatusForm;

/// What the run needs of the window around it.
struct TRunHost {
    platform::PlatformServices* Platform = nullptr;
    IDialogService* Dialogs = nullptr;
    TAppSettings* Settings = nullptr;
    /// The main window: minimised, hidden, shown and raised by the run; the owner of the play and record menus.
    QWidget* Window = nullptr;
    IMainActionList* List = nullptr;
    TMacroFile* Document = nullptr;
    /// The window's commands (null before they are made), its play and record buttons, its status labels.
    std::function<QAction*(TCommand Command)> Command;
    std::function<QToolButton*()> PlayButton;
    std::function<QToolButton*()> RecordButton;
    std::function<QLabel*(StatusLabel Label)> StatusLabel;
    /// Runs a command through the window's one entry: nothing while the window is busy and Rule swallows it.
    std::function<void(const std::function<void()>& Command, TBusyRule Rule)> RunCommand;
    /// A modal dialog of the window waits for the user.
    std::function<bool()> DialogShowing;
    /// Caption, status bar, command states and tray icon; the command states alone; the tray's picture; the
    /// menu captions that show the hot keys.
    std::function<void()> UpdateUI;
    std::function<void()> UpdateActions;
    std::function<void()> UpdateTrayIcon;
    std::function<void()> UpdateMenuCaptions;
    /// The window hides in the tray when it is minimised; the point lies on the tray icon.
    std::function<bool()> HideInTray;
    std::function<bool(const QPoint& P)> TrayIconContains;
    /// The hint panel: shown under Tag with the window's link of Tag, hidden, its tag (-1: none), whether it
    /// shows the help tips; the link of Tag followed (MoreInfoLblClick).
    std::function<void(const QString& Text, const QString& Link, int Tag)> ShowHint;
    std::function<void()> HideHint;
    std::function<int()> HintTag;
    std::function<void(bool Value)> SetShowHelpTipps;
    std::function<void(int Tag)> MoreInfo;
    /// The preferences at a help bubble and a page; while they show they take every hot key.
    std::function<void(int HelpIndex, int TabIndex)> ShowPrefs;
    std::function<bool()> PrefsVisible;
    std::function<void(TExShortcut Key)> PrefsHotkeyPressed;
    /// The document: its modified flag, a new document after the save question (false: cancelled), how far the
    /// loaded file's desktop lay from today's.
    std::function<bool()> Modified;
    std::function<void(bool Value)> SetModified;
    std::function<bool()> NewFile;
    std::function<QPoint()> RelativeOffset;
    /// The list's commands: a recorded action removed with its rows, the merged-away actions of a merge run,
    /// the undo history cleared.
    std::function<void(int Index)> DeleteAction;
    std::function<void(const std::vector<int>& IndexesDescending)> DeleteActions;
    std::function<void()> ClearUndo;
    /// How far the window an action acts in moved since it was recorded (the action overlays).
    std::function<QPoint(const TMacroAction* Action)> WindowShiftForAction;
    /// The Variable Explorer takes edits (while paused).
    std::function<void(bool Value)> SetVariablesEditable;
    /// The start-up options: the program ends after the run; the document goes to the sibling after a
    /// recording; the program runs for the sibling's export only.
    std::function<bool()> ExitRequested;
    /// The playback of a run that ends the program afterwards ended so (before the program ends).
    std::function<void(TPlayEnd End)> PlayAndQuitEnded;
    std::function<bool()> ExportRequested;
    std::function<bool()> ExportExitMode;
    /// A stop forgets the start-up options except quitting after the run and exporting; returns those left.
    std::function<std::uint16_t()> StopStartupOptions;
    /// Once each: the start-up asked for the window minimised, maximised, for the row to play from (0: none).
    std::function<bool()> TakeStartMinimized;
    std::function<bool()> TakeStartMaximized;
    std::function<int()> TakeStartFromAction;
    /// The export to the sibling (true when handed over) and the hint at its button.
    std::function<bool()> Export;
    std::function<void()> ShowExportHint;
    /// Installs the downloaded update that waits, else opens the update's page.
    std::function<void()> InstallUpdate;
    /// The window's close request (false: it stays open), the end of the program, and whether it has ended.
    std::function<bool()> Close;
    std::function<void()> Terminate;
    std::function<bool()> Terminated;
};

class RunControl : public QObject, public IPlaybackHost, public IRecorderHost
{
public:
    /// The hot-key helper, then the player and the recorder with this part as their host.
    explicit RunControl(TRunHost host);
    ~RunControl() override;

    /// The player, the recorder and the hot-key helper go (the badge first); the run is idle afterwards.
    void Release();
    [[nodiscard]] Player& player() { return *m_player; }
    [[nodiscard]] Recorder& recorder() { return *m_recorder; }
    /// Null before the part is made and after Release.
    [[nodiscard]] Player* currentPlayer() const { return m_player.get(); }
    [[nodiscard]] Recorder* currentRecorder() const { return m_recorder.get(); }
    [[nodiscard]] THotkeyHelper& hotkeys() { return *m_hotkeyHelper; }

    // ==== Run state ====

    [[nodiscard]] bool Recording() const { return fRecording; }
    /// Starting: minimises with "MinimizeOnRecord", the badge of a smart recording, the recorder starts.
    /// Ending: the recorder stops, the export or its hint, the window back, the end after a start-up run.
    void SetRecording(bool Value);
    [[nodiscard]] bool Playing() override;
    void SetPlayingState(bool Value);
    [[nodiscard]] bool Paused() override;
    void SetPausedState(bool Value);
    /// An editor records for one of its fields (the tray shows a recording).
    void SetTempRecording(bool Value);
    [[nodiscard]] bool TempRecording() const { return fTempRecording; }
    /// False with "-norecord" unless the program runs for the sibling's export.
    [[nodiscard]] bool CanRecord() const;
    void SetCanRecord(bool Value) { fCanRecord = Value; }
    /// The hint that a playback was aborted by user input; closed, it is not shown again in this run.
    void SetShowInterruptedHint(bool Value) { fShowInterruptedHint = Value; }

    /// The hot keys of the commands (settings "Hotkeys"); writing one re-registers it.
    enum class THotkeyKind : int { Rec, NewRec, Play, PlayPos, PlaySel, Stop, Count };
    [[nodiscard]] TExShortcut Hotkey(THotkeyKind kind) const { return m_hotkeys[std::size_t(kind)]; }
    void SetHotkey(THotkeyKind kind, TExShortcut value);

    void UpdatePlayButton();
    /// The four registered hot keys are registered while idle or paused, else unregistered.
    void UpdateHotkeyRegistration();
    /// The hook swallows the user's keys and wheel while playing unpaused with "BlockInput".
    void UpdateInputBlocking();
    void StopInputBlocking();
    void ClearIgnoreState();
    [[nodiscard]] bool HasWaitForInputActions() const;
    /// Joins every recorded mouse path of the document into its move (the document no longer keeps paths).
    void MergeMouseMoves();

    // ==== Hot keys, notifications ====

    /// The callback of the hot-key helper (main thread). A key's command does nothing while the window is
    /// busy (the open preferences still take every key).
    void DoHotkey(TExShortcut Hotkey);
    /// A click on a notification no action waited for; the player has stopped and withdraws it afterwards.
    void DoNotificationResponse(TBubbleType kind, const QString& id);
    void NotificationResponse(TBubbleType kind, const QString& id) override { DoNotificationResponse(kind, id); }
    /// Runs the program with administrator rights. A program never restarts itself with other rights here.
    void RunAsAdminActExecute();

    // ==== Commands ====

    void PlayActExecute();
    void PlayPosActExecute();
    void PlaySelActExecute();
    void PlayToPosActExecute();
    void PlaySingleActExecute();
    void ResumeActExecute();
    void PlayNoDebugActExecute();
    void PauseActExecute();
    void StopActExecute() override;
    void RecActExecute();
    void RecAppendActExecute();
    void RecInsertActExecute();
    /// The smart recordings: clicks only, each turned into a SmartClick action with the picture round it; new,
    /// appended and inserted as the three record commands above.
    void RecSmartActExecute();
    void RecSmartAppendActExecute();
    void RecSmartInsertActExecute();
    /// Brings the window back from hidden or minimized (also hidden in the tray), raised and focused.
    void OpenMainWndActExecute();
    /// The tray icon's click: stops a run, else shows the window (or raises it when it shows; a minimized
    /// window does not show); the double click shows the window. Both act while the window is busy too.
    void DoTrayClick();
    void DoTrayDoubleClick();
    /// The play menu and the record menu over the window's commands (once, after the commands exist).
    void CreateMenus();
    /// A release on a play button: the right button opens the play menu, the left one chooses the play
    /// command by the modifiers held.
    void PlayBtnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void PlayPopupBtn1Click();
    void RecPopupBtn1Click();

    // ==== The recording badge of a smart recording (made when one starts, freed when recording ends) ====

    void PlaceSmartStatus(const QPoint& pointPt) override;
    void ShowSmartStatus(TRecStatus status) override;
    void HideSmartStatus() override;
    [[nodiscard]] bool SmartStatusShowing() override { return fSmartStatusShowing; }
    [[nodiscard]] TRecStatusForm* SmartStatusForm() const { return m_smartStatus.get(); }

    // ==== The player's host ====

    int RowOfAction(const TMacroAction* act) override;
    TMacroAction* ActionOfRow(int row) override;
    int RowCount() override;
    int SelectedRow() override;
    int SelectedRowCount() override;
    void SelectAndShowRow(int row) override;
    void SetRowText(int row, const QString& text) override;
    void SetStatusText(StatusLabel label, const QString& text) override;
    void ShowHintPanel(const QString& text, const QString& linkText, int hintTag) override;
    void HideHintPanel() override;
    int HintTag() override;
    void ShowBubbleHint(const QString& text) override;
    void HideBubbleHint() override;
    /// The hint panel; where the window is not seen and no playback runs, a message box instead. A run that
    /// quits after the playback also writes the failure to standard error (no one may look at the window).
    void ShowFailure(const QString& text) override;
    bool MainWindowVisible() override;
    QPoint WindowShiftForAction(const TMacroAction* act) override;
    void ActivateOwnProcess() override;
    void StartInputHook() override;
    void StopInputHook() override;
    int ShowButtonsDlg(const QString& caption, const QString& text, const DialogButtons& buttons) override;
    void ShowErrorMessage(const QString& text) override;
    bool ShowCountdownDlg(const QString& text, int seconds) override;
    void CancelCountDown() override;
    void ShowSettingsDialog(int tab, int helpBubble) override;
    void SetPlaying(bool playing) override;
    void SetPaused(bool paused) override;
    bool ExitRequested() override;
    /// The player's end of a run that quits afterwards: how it ended goes to the start-up options, then
    /// QuitProgram.
    void CloseAndTerminate() override;
    /// Closes the window and ends the program once the current event was handled (the close request may
    /// keep it open).
    void QuitProgram();

    // ==== The recorder's host ====

    TMacroFile& Document() override;
    TMacroAction* AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction) override;
    TMacroAction* InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action) override;
    void RefreshRow(TMacroAction* action) override;
    void RemoveActionRow(TMacroAction* action) override;
    /// Removes the rows of the action and of its path points, then frees them.
    void DeleteAction(int index) override;
    /// Removes the merged-away actions of a merge run in one pass; the undo history is cleared.
    void DeleteActions(const std::vector<int>& indexesDescending) override;
    bool CharsAsText() const override;
    bool CountSameActions() const override;
    void SelectRowIfNoneSelected(TMacroAction* action) override;
    TMacroAction* SelectedAction() override;
    bool SelectedRowIsLast() override;
    void ClearSelection() override;
    bool HasRows() override;
    bool IsDlgShowing() override { return m_host.DialogShowing(); }
    bool OwnsScreenPoint(const QPoint& P) override;
    bool DoNewFile() override { return m_host.NewFile(); }
    void StopPlaying() override;
    void ShowNotification(const QString& text, int bubbleKind, int timeMs) override;
    bool ShowInterruptedHint() override { return fShowInterruptedHint; }
    void CancelCountdown() override { CancelCountDown(); }

private:
    [[nodiscard]] QAction* Command(TCommand command) const { return m_host.Command(command); }
    [[nodiscard]] QWidget& window() const { return *m_host.Window; }
    [[nodiscard]] QWidget* listView() const;
    /// What a click on a notification of `kind` offers, after the stop.
    void NotificationCommand(TBubbleType kind);
    /// The document's repeat count for Play and Play without breakpoints.
    [[nodiscard]] int RunRepeatCount() const;
    /// The common start of the play commands; false when the command must do nothing.
    [[nodiscard]] bool CanPlay(bool needsRows) const;
    void RunPlayback(int From, int To, int Repeats, bool RepeatLoops, bool Breakpoints, bool SelectNext,
                     bool KeepState);
    /// Switches playing on and runs the play loop on the current document.
    void StartPlayLoop(int From, int To, int Repeats, bool KeepState);
    [[nodiscard]] int IndexOfRow(int row) const;
    [[nodiscard]] int LastIndex() const;
    /// The start of the three record commands; false when a dialog is open.
    bool BeginRecordCommand();
    void RecordBehindRows();
    /// The record commands' bodies; Smart makes it a smart recording.
    void RecordNew(bool Smart);
    void RecordAppend(bool Smart);
    void RecordInsert(bool Smart);
    void CreateSmartStatus();
    void FreeSmartStatus();

    TRunHost m_host;
    std::unique_ptr<THotkeyHelper> m_hotkeyHelper;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<TRecStatusForm> m_smartStatus;
    QMenu* PlayActPopup = nullptr;
    QMenu* RecordActPopup = nullptr;
    bool fSmartStatusShowing = false;
    bool fRecording = false;
    bool fTempRecording = false;
    bool fCanRecord = true;
    bool fShowInterruptedHint = true;
    bool WasMinimizedOnPlay = false;
    /// The window asked to minimize for a run where no window manager minimizes: hidden until the run ends.
    bool HiddenForRun = false;
    std::array<TExShortcut, std::size_t(THotkeyKind::Count)> m_hotkeys{};
};

} // namespace qv
