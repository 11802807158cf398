// SPDX-License-Identifier: GPL-3.0-or-later
// The shell around the window's parts: owns the menu panel (the File tab, the four ribbon tabs over their
// panels, the feedback label, the pin button), the export buttons, the view, web, help and update commands,
// the hint panel's link and close button, the help pages, the permissions question, the about box, the
// caption and the menu captions, the one-letter insert shortcuts and the fit of the status bar. Talks down to
// the run (its hints, hot keys and the player's waiting action), the list (its commands and playback panel),
// the file commands, the window's options (which its toggles switch), the updates and the dialog service;
// the window's own commands and state reach it through TShellLayoutHost.
//
// Main thread only. The window, its widgets and the services of the host must outlive it.
#pragma once


#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QEvent;
class QLabel;
class QMainWindow;
class QMenu;
class QToolButton;
class QWidget;

namespace qv {

namespace platform {
struct PlatformServices;
}
class IDialogService;
class IMainActionList;
class IUpdateCommands;
class ListCommands;
class PlaybackPanel;
class RunControl;
class TAbout;
class TFileCommands;
class TrayEntry;
class Updates;
class WindowKeys;
class WindowOptions;

/// What the shell needs of the window around it.
struct TShellLayoutHost {
    platform::PlatformServices* Platform = nullptr;
    IDialogService* Dialogs = nullptr;
    /// The main window: the owner of the layout's widgets and commands; the caption is its title.
    QMainWindow* Window = nullptr;
    /// The run: the hints it shows, the player's waiting action and display report the hint's link explains.
    RunControl* Run = nullptr;
    /// The list, whose playback panel the layout shows.
    IMainActionList* List = nullptr;
    /// The list's commands: Delete and the lettered insert commands.
    ListCommands* Commands = nullptr;
    /// What the last update check found and whether a downloaded update waits.
    Updates* Update = nullptr;
    /// The window's options: the view options the toggles switch, the version text of the caption.
    WindowOptions* Options = nullptr;
    /// The bar the window made: the File tab, the record and play buttons with their menu arrows and the
    /// list's edit buttons. The layout deals them out to the tabs and deletes the bar.
    QWidget* ButtonBar = nullptr;
    QToolButton* RecBtn = nullptr;
    QToolButton* PlayBtn = nullptr;
    /// The window's own commands the ribbon and the tray menu show.
    QAction* Rec = nullptr;
    QAction* Play = nullptr;
    QAction* Pause = nullptr;
    QAction* Stop = nullptr;
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
    QAction* Help = nullptr;
    QAction* Settings = nullptr;
    QAction* DebugToggle = nullptr;
    /// The hint panel below the list (a part the keyboard goes to while it shows).
    QWidget* HintPanel = nullptr;
    /// The status bar's labels (state, count, time, play time), fitted to the window's width.
    std::array<QLabel*, 4> StatusLabels{};
    /// The tray menu's items: About goes first, the record, play and stop commands become items of their own
    /// that show their hot keys.
    QList<QAction*>* TrayPopup = nullptr;
    /// The running version as a number.
    std::int32_t Version = 0;
    /// The file commands and the tray entry while they exist (null before they are made and after they went).
    std::function<TFileCommands*()> Files;
    std::function<TrayEntry*()> Tray;
    /// Started hidden: no permission is asked for.
    std::function<bool()> Hidden;
    /// The window is being created or has gone: it is not resized.
    std::function<bool()> Initializing;
    std::function<bool()> Destroyed;
    /// Runs a command through the window's one entry (nothing while the window is busy).
    std::function<void(const std::function<void()>& Command)> RunCommand;
    /// Runs a modal dialog with the window busy meanwhile; returns its answer.
    std::function<bool(const std::function<bool()>& Dialog)> RunModal;
    std::function<QString()> CurrentFileName;
    std::function<bool()> Modified;
    std::function<void(int HelpIndex, int TabIndex)> ShowPrefs;
    /// The language the help pages are shown in.
    std::function<int()> LanguageId;
    /// The window's installation of the waiting update (tests may take its place).
    std::function<void()> InstallStagedUpdate;
    /// Switches to the language the status bar's hidden switch goes to and translates the window.
    std::function<void()> SwitchLanguage;
};

class ShellLayout : public QObject
{
public:
    /// Builds the layout around the host's bar, list and status bar (CreateLayout), then the one-letter
    /// shortcuts of the list (FillShortcutLetters).
    explicit ShellLayout(TShellLayoutHost host);
    ~ShellLayout() override;

    // ==== Layout ====

    /// The export buttons showing Export, each behind a separator at the end of the record and edit tabs.
    void CreateExportButtons(QAction* Export);
    /// Points the user at the export button of the tab that shows (the record tab when neither shows one)
    /// with a hint bubble, when the button lies within the window's width.
    void ShowExportHint();
    /// The layout's own texts again (after a language change).
    void RetranslateLayout();
    /// Which status labels fit a status bar `Width` wide: the time label when the right end of the count label
    /// plus its width plus 16 fits, the play-time label when that plus its width plus 8 more fits; the status
    /// label ends 8 points before the first visible one (or the right edge) and is hidden with no width left.
    struct TStatusLayout {
        bool TimeVisible = false;
        bool PlayTimeVisible = false;
        int StatusWidth = 0;
    };
    [[nodiscard]] static TStatusLayout StatusBarLayout(int Width, int CountRight, int TimeWidth, int PlayTimeWidth);
    /// The resize steps of the window: the tip panel's scale, the status labels that fit.
    void FormResize();

    // ==== Tabs, pin, toggles and keys ====

    /// A ribbon tab button was pressed: it stays pressed, the others are released; only its panel shows.
    void EditTabBtnMouseDown(QToolButton* Sender);
    /// After the current event: the schedule entries, the File tab button pressed, FilePopup below it, the
    /// button released when the menu closes.
    void FileTabBtnMouseDown();
    /// Refreshes the schedule entries of the file menu before it opens; empty: none.
    std::function<void(bool Async)> UpdateScheduleMenu;
    /// The window stays on top while PinButton is pressed.
    void PinButtonClick();
    /// Whether the window stays on top of other windows (the pin button shows it; "StayOnTop").
    [[nodiscard]] bool StayOnTop() const;
    void SetStayOnTop(bool Value);
    void SettingsActExecute();
    void LineNumToggleActExecute();
    void OverlayToggleActExecute();
    void DebugToggleActExecute();
    /// A left press with Control and Alt within the right-most 40 points of the status bar switches the
    /// language and translates the window. X is in the bar's coordinates.
    void StatusBarMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, int X);
    /// The window's keys: Delete (runs DelAct when it is enabled) is consumed in any case. True when consumed.
    bool FormKeyDown(int Key);

    // ==== Web, help and update commands, the about box ====

    /// The help's start page (ShowHelpTopic without an anchor).
    void HelpActExecute();
    /// Opens the help page of Anchor (the start page when empty) in the window's language.
    void ShowHelpTopic(const QString& Anchor);
    void FacebookActExecute();
    void TwitterActExecute();
    void FeedbackLblClick();
    /// Disables UpdateAct, then starts a manual check through the update commands (which enable it again).
    void UpdateActExecute();
    /// Installs the waiting update, else opens the download address the last check reported.
    void InstallUpdateActExecute();
    /// The permissions the program needs, asked for when missing (a modal dialog); true when it may run.
    [[nodiscard]] bool CheckPermissions();
    /// The about box, made on first use and kept; filled and shown modally.
    void AboutActExecute();
    /// The update check as the commands drive it; null: the commands do nothing. Not owned.
    void SetUpdateCommands(IUpdateCommands* Commands) { m_updateCommands = Commands; }
    [[nodiscard]] QAction* UpdateAct() const { return m_updateAct; }
    [[nodiscard]] QAction* InstallUpdateAct() const { return m_installUpdateAct; }
    [[nodiscard]] TAbout* AboutBox() const { return m_about; }
    /// The ribbon's tab buttons and panels (record, edit, view, help).
    [[nodiscard]] const std::array<QToolButton*, 4>& TabButtons() const { return m_tabButtons; }
    [[nodiscard]] const std::array<QWidget*, 4>& TabPanels() const { return m_tabPanels; }
    [[nodiscard]] QToolButton* PinButton() const { return m_pinButton; }
    [[nodiscard]] QLabel* FeedbackLbl() const { return m_feedbackLbl; }
    [[nodiscard]] PlaybackPanel* playbackPanel() const { return m_playbackPanel; }
    /// The playback panel shows the document's speed, path mode, repeat count, filters and after-playback
    /// choice: after the document was cleared or loaded.
    void UpdatePlaybackControls();

    // ==== The hint panel's link and close button ====

    /// The hint panel's link, by the hint's tag (a command: nothing while the window is busy).
    void MoreInfoLblClick(int Tag);
    /// The hint panel's close button: the tag's own step (the interrupted-playback hint is not shown again in
    /// this run), then the panel hides.
    void HintCloseBtnClick(int Tag);

    // ==== Caption, menu captions, shortcut letters (ShellCaption.cpp) ====

    /// The application title followed by the version (WindowOptions::GetAppVersionStr).
    [[nodiscard]] QString GetBaseCaption() const;
    /// The caption: the base caption, " - Portable" with "-portable", " - " + text 207 when a newer version
    /// was found for the running one, " - " + the file's name without folder and extension, "*" when the
    /// document is modified.
    [[nodiscard]] QString CaptionText() const;
    /// The window's title becomes CaptionText when that differs.
    void UpdateCaption();
    /// The About command: text 418 and the base caption; the tray's record, play and stop items: their text
    /// and " [key]" when their hot key is set. The tray menu is rebuilt unless CheckChange is set and the
    /// About text stayed the same.
    void UpdateMenuCaptions(bool CheckChange);
    /// The letters typed into the list that insert an action (KeyActionList), once at creation.
    void FillShortcutLetters();
    /// The letter of each lettered insert command, by the command's object name.
    static const std::array<std::pair<char, const char*>, 17>& ShortcutLetters();
    /// Hides every separator with no visible item since the one before it, and the last one with none
    /// after it.
    static void UpdatePopupSeparators(QMenu* Menu);
    /// Started with "-portable".
    bool fPortable = false;
    /// Translates the dialogs that live for the run (find and replace, the Variable Explorer); empty: none.
    std::function<void()> TranslateRunDialogs;

protected:
    /// A press on the status bar switches the language (StatusBarMouseDown); the event goes on in any case.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateLayout();
    /// MoreInfoLblClick's work.
    void moreInfo(int Tag);
    /// A command of the view or help tab, run through the window's entry.
    QAction* AddCommand(const char* Name, const QString& Text, bool Checkable, void (ShellLayout::*Run)());

    TShellLayoutHost m_host;
    QHash<QChar, QAction*> m_keyActionList;
    IUpdateCommands* m_updateCommands = nullptr;
    QAction* m_aboutAct = nullptr;
    QAction* m_updateAct = nullptr;
    QAction* m_installUpdateAct = nullptr;
    TAbout* m_about = nullptr;
    std::array<QToolButton*, 4> m_tabButtons{};
    std::array<QWidget*, 4> m_tabPanels{};
    QToolButton* m_pinButton = nullptr;
    QToolButton* m_exportLxbBtn = nullptr;  ///< on the record tab
    QToolButton* m_exportLxbBtn2 = nullptr; ///< on the edit tab
    QLabel* m_feedbackLbl = nullptr;
    PlaybackPanel* m_playbackPanel = nullptr;
    std::unique_ptr<WindowKeys> m_keys;
};

} // namespace qv
