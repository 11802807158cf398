// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of Quorvel, a thin shell over parts of its own. FormCreate builds them in this order and
// owns them, each given a host record of what it needs: the updates, the run (player, recorder, hot keys), the
// action overlays, the window's options, the file commands, the export to the sibling, the start-up options,
// the preferences, the Variable Explorer, the list's commands, the shell (layout, ribbon, caption, the hint
// panel's link and close button, help), the schedule commands and the tray entry; "Parts" below hands them
// out, and the window keeps as forwards only names that other code calls. It still carries what every part
// reads through its host: the document's modified flag and file name, the command table, the busy state, and
// the start-up and shutdown sequence. What it is given from outside comes in TMainWindowServices.
//
// Main thread only. Every question goes through the IDialogService the window is given; the platform
// services and the dialog service must outlive the window. The steps of the document's commands that
// FormCloseQuery and the run's recording setter call are virtual so that the document's own commands can
// take their place.
#pragma once

#include "app/MainWindowServices.h"
#include "app/settings/AppSettings.h"
#include "app/settings/Preferences.h"
#include "app/document/StartupOptions.h"
#include "app/run/RunControl.h"
#include "app/shell/ModalScope.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QKeyEvent;
class QLabel;
class QTimer;
class QToolButton;

namespace qv {

namespace platform {
struct PlatformServices;
}
class ListCommands;
class IDialogService;
class IMainActionList;
class Updates;
class TrayEntry;
class ActionOverlayView;
class ScheduleCommands;
class SiblingExport;
class ShellLayout;
class THintPanel;
class TFileCommands;
class VariableExplorer;
class WindowOptions;
class TTheme;
class TSecretArrivals;

class TqvMainFMX : public QMainWindow
{
    Q_OBJECT

public:
    explicit TqvMainFMX(TMainWindowServices services, QWidget* parent = nullptr);
    ~TqvMainFMX() override;

    // ==== Start-up and shutdown ====

    /// The deferred start-up, once, 500 ms after creation.
    void DelayTimerTimer();
    /// The close request: stops, asks to export or save, saves the settings. CanClose may be cleared.
    void FormCloseQuery(bool& CanClose);
    /// The session manager's quit: with interaction the close request (a refusal cancels the quit), without
    /// only the settings are saved.
    void CommitData(bool allowsInteraction, bool& cancelled);
    /// Empties the document and its rows; the document then has no file, no changes, no undo history.
    void ClearDocument();
    /// Reads the settings file (holding Option and Control asks whether to reset it first) into the window,
    /// the player, the recorder and the process-wide targets, then opens the start document.
    void LoadSettings();
    void SaveSettings();
    /// The settings into the player and the recorder (after loading them or after the preferences).
    void ApplySettings();

    // ==== The document's state ====

    [[nodiscard]] bool Modified() const;
    void SetModified(bool Value);
    [[nodiscard]] bool IsEmpty() const;
    [[nodiscard]] const QString& CurrentFileName() const { return fCurrentFileName; }
    void SetCurrentFileName(const QString& name);
    /// Caption, status bar, command states and tray icon.
    void UpdateUI();

    // ==== Commands ====

    /// The action of a command of the table; each runs through RunCommand.
    [[nodiscard]] QAction* Command(TCommand command) const { return m_actions[std::size_t(command)]; }
    /// Installs the downloaded update that waits (Updates::InstallStagedUpdate); virtual for tests.
    virtual void InstallStagedUpdate();

    // ==== Settings and translation (MainWindowSettings.cpp) ====

    /// Translates the window: dialog texts, every tagged component and command, the key names of shortcut
    /// texts, the hot-key captions, the playback panel's layout, the insert commands' letters, the dialogs
    /// that live for the run. DefLang: the language follows the system's.
    void TranslateUI(bool DefLang);

    /// The document the window edits; its list's rows.
    [[nodiscard]] TMacroFile& Document() { return *m_document; }

    // ==== Parts ====

    /// The run state, the play and record commands, the hot keys; the player's and the recorder's host.
    [[nodiscard]] RunControl& run() { return *m_run; }
    [[nodiscard]] Player& player() { return m_run->player(); }
    [[nodiscard]] Recorder& recorder() { return m_run->recorder(); }
    [[nodiscard]] IMainActionList& actionList() { return *m_list; }
    /// The list's editing, clipboard and undo commands, its menus and the command states.
    [[nodiscard]] ListCommands& listCommands() { return *m_listCommands; }
    /// The tray entry and its icon; null before the entry is made and after the window went.
    [[nodiscard]] TrayEntry* tray() { return m_tray.get(); }
    [[nodiscard]] THintPanel& hintPanel() { return *HintPanel; }
    [[nodiscard]] TAppSettings& settings() { return m_settings; }
    /// The preferences command and dialog.
    [[nodiscard]] Preferences& preferences() { return *m_preferences; }
    /// The document's and the window's options with their side work, the version text, the language switch.
    [[nodiscard]] WindowOptions& options() { return *m_options; }
    [[nodiscard]] IDialogService& dialogs() { return *m_services.Dialogs; }
    [[nodiscard]] platform::PlatformServices& platformServices() { return *m_services.Platform; }
    /// New, Open, Save, the recent files, loading, dropped files, CSV export and the start tip panel.
    [[nodiscard]] TFileCommands& files() { return *m_files; }
    [[nodiscard]] VariableExplorer& variables() { return *m_variables; }
    [[nodiscard]] Updates& updates() { return *m_updates; }
    /// The screen overlays of the selected, inserted or edited action.
    [[nodiscard]] ActionOverlayView& overlayView() { return *m_overlayView; }
    /// The export to the sibling, its version check and signals.
    [[nodiscard]] SiblingExport& sibling() { return *m_sibling; }
    /// The schedule, delete-schedule, command-line and shortcut commands of the file menu.
    [[nodiscard]] ScheduleCommands& schedule() { return *m_schedule; }
    /// The command line, the requests of other processes and the start-up options they set.
    [[nodiscard]] StartupOptions& startup() { return *m_startup; }
    /// The layout, the ribbon, the caption, the view, web, help and update commands, the about box.
    [[nodiscard]] ShellLayout& shell() { return *m_shell; }
    [[nodiscard]] QLabel* statusLabel(StatusLabel label) const { return m_status[std::size_t(label)]; }
    [[nodiscard]] QToolButton* PlayBtn() const { return m_playBtn; }
    [[nodiscard]] QToolButton* RecBtn() const { return m_recBtn; }

    // ==== Busy state, version, start-up ====

    bool isInitializing = true;
    bool IsClosing = false;
    /// An export to the sibling waits for the close request.
    bool fShouldExport = false;
    /// The busy state (a modal dialog waits, a document loads) and the one entry of every command.
    [[nodiscard]] TWindowBusy& busy() { return *m_busy; }
    QString VersionStr;
    std::int32_t Version = 0;
    /// The deferred start-up has run (or was ended by a denied permission: then false and Terminated()).
    bool StartupDone = false;
    [[nodiscard]] bool Terminated() const { return m_terminated; }
    /// The status the program ends with: 1 when a play asked for with quit-after-playback had nothing to play.
    [[nodiscard]] int ExitStatus() const { return m_exitStatus; }

signals:
    /// The window's state changed (after UpdateUI).
    void uiUpdated();
    /// The close request accepted closing; the application may end.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    /// Minimizing, hiding and showing change what the open-window command can do.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // ---- Steps of the document's commands ----

    /// The save question (text 45) of a modified document: Yes saves, No discards; false for Cancel and for
    /// a save that was cancelled or failed, so nothing is lost.
    virtual bool AskSaveChanges();
    /// Saves the document under its name, else under a name from the save panel. False when nothing was
    /// written.
    virtual bool SaveActExecute();
    /// The export of the document to the sibling (SiblingExport::Export). True when it was handed over.
    virtual bool ExportLxbActExecute();
    /// The shell's ShowExportHint; virtual for tests.
    virtual void ShowExportHint();

private:
    /// A message about the settings file (it cannot be saved, or was reset), unless the run is silent.
    void TellSettingsProblem(const QString& Text);
    void FormCreate();
    void FormClose();
    void FormDestroy();
    /// The export command "ExportLxbAct" in the file menu, before the CSV export.
    void CreateExportCommand();
    /// The run with the player and the recorder (where FormCreate made the player).
    void CreateRun();
    void CreateCommands();
    void CreateControls();
    /// The shell around the parts (ShellLayout), after the list's commands and the File tab button.
    void CreateShell();
    /// The busy state changed: the list takes input and the commands' states follow it.
    void BusyChanged();
    /// The commands' states. `HasBreakpoints`: the document's answer to TMacroFile::HasBreakpoints when the
    /// caller has it at hand for the document as it stands; nullopt: the states ask the document.
    void UpdateActions(std::optional<bool> HasBreakpoints = std::nullopt);
    void Terminate();
    [[nodiscard]] TSettingsContext SettingsContext();
    void CaptureSettings();
    [[nodiscard]] int LanguageId() const;

    TMainWindowServices m_services;
    /// m_services.Dialogs points at its dialog service.
    std::unique_ptr<TWindowBusy> m_busy;
    std::unique_ptr<TTheme> m_ownTheme;
    TTheme* m_theme = nullptr;
    TAppSettings m_settings;
    /// Reads the secrets the keyring holds when first needed (after m_settings: it goes first).
    std::unique_ptr<TSecretArrivals> m_secretArrivals;
    /// The user heard in this run that the settings cannot be saved.
    bool m_toldSettingsNotSaved = false;
    std::unique_ptr<TMacroFile> m_document;
    /// Before the list: the list's hooks ask the run until the list has gone.
    std::unique_ptr<RunControl> m_run;
    std::unique_ptr<IMainActionList> m_list;
    std::unique_ptr<ActionOverlayView> m_overlayView;
    std::unique_ptr<TrayEntry> m_tray;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<TFileCommands> m_files;
    THintPanel* HintPanel = nullptr;
    QTimer* DelayTimer = nullptr;
    std::array<QAction*, std::size_t(TCommand::Count)> m_actions{};
    std::array<QLabel*, 4> m_status{};
    QToolButton* m_playBtn = nullptr;
    /// The play button's click that is being delivered came from the mouse (which plays from its release).
    bool m_playClickedByMouse = false;
    QToolButton* m_recBtn = nullptr;
    QList<QAction*> m_trayPopup;

    bool fModified = false;
    QString fCurrentFileName;
    bool m_terminated = false;
    int m_exitStatus = 0;
    bool m_destroyed = false;
    /// Process-wide hooks this window set, undone when it goes.
    bool m_boundHooks = false;
    // Declared last: they go first, while the list and the document still exist; the shell after the
    // list's commands, before the widgets it points at.
    std::unique_ptr<ShellLayout> m_shell;
    std::unique_ptr<ListCommands> m_listCommands;
    std::unique_ptr<VariableExplorer> m_variables;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<ScheduleCommands> m_schedule;
    std::unique_ptr<SiblingExport> m_sibling;
    std::unique_ptr<StartupOptions> m_startup;
    std::unique_ptr<WindowOptions> m_options;
};

} // namespace qv
