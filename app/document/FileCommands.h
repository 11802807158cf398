// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's file side: New, Open, Save, Save as and the CSV export, the save question before a
// document is given up, the recent-file list with its menu, the version check and the handlers of the macro
// loader's events (loading panel, error report, rows of the loaded actions), files dropped on the window,
// and the start tip panel that offers the first steps on an empty document. Talks down to the document, the
// list, the player, the settings and the dialog service; the run commands, the document's name and modified
// mark, the hint panel and the window's closing reach it through TFileCommandsHost.
//
// Main thread only. The window, the document, the list and the services of the host must outlive it. Every
// question and panel goes through the window's IDialogService.
// Files are written whole or not at all (QSaveFile): a failed write leaves the old file, the document's
// name, its modified flag and the recent list as they were, and says why.
#pragma once

#include "app/document/TipPanel.h"
#include "model/ExShortcuts.h"
#include "model/MacroFileFormat.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QDateTime;
class QFrame;
class QLabel;
class QLocale;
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
struct TAppSettings;
class TMacroAction;
class TMacroFile;

/// The proposed name of a new document: text 1104 with the date in `locale`'s short date and long time
/// format, made a safe file name (no ":", "/" or other character a file name must not hold).
[[nodiscard]] QString DefaultMacroFileName(const QDateTime& now, const QLocale& locale);

/// The name of a macro file: it ends in ".qvf", in any letter case.
[[nodiscard]] bool IsMacroFileName(const QString& FileName);

/// One line of the CSV listing: the description and the value text, each in double quotes with inner
/// quotes doubled, each followed by ";", then a carriage return and a line feed (the line end that CSV
/// readers expect).
[[nodiscard]] QString CSVLine(const QString& description, const QString& value);

/// The window's hot keys the start tip looks at.
struct TTipHotkeys {
    TExShortcut Rec;
    TExShortcut NewRec;
    TExShortcut Play;
    TExShortcut PlayPos;
    TExShortcut Stop;
};

/// What the file commands need of the window around them.
struct TFileCommandsHost {
    platform::PlatformServices* Platform = nullptr;
    IDialogService* Dialogs = nullptr;
    /// The recent files and the default of the recorded mouse paths.
    TAppSettings* Settings = nullptr;
    /// The main window: the owner of the menus, the commands and the loading panel, whose width places it.
    QWidget* Window = nullptr;
    TMacroFile* Document = nullptr;
    IMainActionList* List = nullptr;
    /// Checks the displays a loaded file was recorded on.
    Player* Play = nullptr;
    /// The running version as text (the version question).
    std::function<QString()> VersionStr;
    /// Runs a command through the window's one entry (nothing while the window is busy).
    std::function<void(const std::function<void()>& Command)> RunCommand;
    /// The window is still being made: the tip panel waits.
    std::function<bool()> Initializing;
    /// Playing, recording, and a modal dialog showing or a document loading.
    std::function<bool()> Playing;
    std::function<bool()> Recording;
    std::function<bool()> Busy;
    /// A document is being loaded, and marks it so while Load runs.
    std::function<bool()> Loading;
    std::function<void(const std::function<void()>& Load)> WhileLoading;
    /// The start-up option word (a silent run that quits afterwards, the export-and-quit mode).
    std::function<std::uint16_t()> StartupWord;
    std::function<void()> Record;
    std::function<void()> Stop;
    std::function<bool()> IsEmpty;
    std::function<bool()> Modified;
    std::function<void(bool Value)> SetModified;
    std::function<QString()> CurrentFileName;
    std::function<void(const QString& FileName)> SetCurrentFileName;
    /// Empties the document and its rows.
    std::function<void()> ClearDocument;
    /// An export to the sibling waits for the close request.
    std::function<void(bool Value)> SetShouldExport;
    std::function<void()> UpdatePlaybackControls;
    std::function<void()> UpdateUI;
    /// The labels of the loaded document: before the load, and the label drop-down afterwards.
    std::function<void()> BeginLoadLabels;
    std::function<void()> FillLabelDropDown;
    /// The tag of the hint that shows (-1: none), and a hint under Tag.
    std::function<int()> HintTag;
    std::function<void(const QString& Text, int Tag)> ShowHint;
    std::function<void(const QString& Text)> ShowError;
    std::function<void(const QString& Text, int BubbleKind, int TimeMs)> ShowNotification;
    std::function<TTipHotkeys()> Hotkeys;
    std::function<void(int HelpIndex, int TabIndex)> ShowPrefs;
    /// The ordinary close request.
    std::function<void()> Close;
};

/// The window's commands the file menu shows.
struct TFileMenuCommands {
    QAction* New = nullptr;
    QAction* Open = nullptr;
    QAction* Save = nullptr;
    QAction* SaveAs = nullptr;
    QAction* Exit = nullptr;
};

class TFileCommands : public QObject
{
    Q_OBJECT

public:
    /// Texts of our own: a file that could not be written or read, its name and the system's reason.
    static constexpr int kWriteFailedText = 2100;
    static constexpr int kReadFailedText = 2101;
    /// What is wrong with a file that is no macro file (the reason under kReadFailedText).
    static constexpr int kEmptyFileText = 2102;
    static constexpr int kShortFileText = 2103;
    static constexpr int kNotAMacroText = 2104;
    static constexpr int kCutInHeadersText = 2105;
    /// The reason of a named file that is missing, or whose name does not end in ".qvf".
    static constexpr int kNoSuchFileText = 2140;
    static constexpr int kNotMacroNameText = 2141;
    /// Actions from which the loading panel shows.
    static constexpr int kLoadingPanelFrom = 1000;

    explicit TFileCommands(TFileCommandsHost host);
    ~TFileCommands() override;

    /// Binds the macro loader's process-wide events to these commands; undone by the destructor.
    void BindLoaderEvents();
    void UnbindLoaderEvents();

    // ---- Documents ----

    /// The save question (text 45) for a modified document with actions: Yes saves (the file about to be
    /// read again is saved under a new name when `reopening`), No discards. False for Cancel, for a closed
    /// question and for a save that was cancelled or failed, so that nothing is lost. True without a
    /// question when nothing would be lost.
    bool AskSaveChanges(bool withCancel, bool reopening = false);
    /// Stops, asks to save, clears the document; false when the user kept the document.
    bool DoNewFile();
    /// Opens a macro file after the save question; true when it was read whole. A file that is missing,
    /// cannot be opened, does not end in ".qvf" (any letter case), is no macro file or has a refused version
    /// is turned down first, with a message that names it and the reason (LastLoadProblem too), and the open
    /// document, the recent list and the settings stay. So is, in a run that quits after playing, a file that
    /// does not read whole. After a load error later on (the file ends inside its actions) the document
    /// otherwise keeps what was read but no name. False without a problem when the user kept the document.
    /// Nothing while a file is loading.
    bool LoadFromFile(const QString& FileName);
    /// Writes the document (nothing without actions). Unless InternalSave (the sibling's export copy), the
    /// document takes the name and the old one goes to the recent list; the modified flag is cleared. Only
    /// when the file was written: otherwise an error box with the reason, and false.
    bool SaveMacroFile(const QString& FileName, bool InternalSave);
    /// The initial folder of the panels: the current file's, else the documents folder when the recent list
    /// is empty, else the most recent file's.
    [[nodiscard]] QString GetDefaultMacroFolder() const;
    /// True when the file may be read; otherwise the user was told why (texts 47, 31, 32).
    bool CheckCompatibility(const QString& FileName, std::int32_t Version, std::int32_t MinVersion);

    // ---- Commands (each true when a file was written or opened) ----

    void OpenFileActExecute();
    bool SaveActExecute();
    bool SaveAsActExecute();
    bool ExportCSVActExecute();
    /// The CSV listing of the rows, first to last: a byte-order mark, then one UTF-8 line per row.
    [[nodiscard]] QByteArray CSVBytes() const;
    /// ActionToCSVLine: the line of one action as the list shows it.
    [[nodiscard]] QString ActionToCSVLine(const TMacroAction* Action) const;

    // ---- Recent files ----

    [[nodiscard]] QStringList& RecentFiles();
    /// When the names differ: OldFile (unless in the export folder) to the front, NewFile out of the list;
    /// then the menu.
    void UpdateRecentFiles(const QString& OldFile, const QString& NewFile);
    /// The current file lies directly in the sibling's export folder.
    [[nodiscard]] bool IsInExportPath() const;
    /// The sibling's export folder with its trailing "/"; empty until the sibling told it.
    QString ExportPath;
    void UpdateRecentFilesMenu();
    /// Opens the recent file of `index` once the click was handled.
    void RecentItemClick(int index);
    [[nodiscard]] QMenu* RecentItem() const { return m_recentMenu; }
    [[nodiscard]] QMenu* FilePopup() const { return m_filePopup; }
    [[nodiscard]] QAction* ExportCSVAct() const { return m_exportCsv; }
    /// The File tab button that pops up FilePopup, which shows the window's `Commands`.
    [[nodiscard]] QToolButton* CreateFileTabButton(QWidget* parent, const TFileMenuCommands& Commands);

    // ---- Loading ----

    /// The document is being loaded (the window's `IsLoading`).
    [[nodiscard]] bool IsLoading() const;
    /// Whether the last LoadFromFile reported an error.
    [[nodiscard]] bool LastLoadFailed() const { return m_loadFailed; }
    /// Why the last LoadFromFile did not read its file whole: "the file <name> could not be read: <reason>"
    /// (the message's reason, the system's, "it was cut short, 3 of 7 actions read", ...); empty after a
    /// whole load.
    [[nodiscard]] const QString& LastLoadProblem() const { return m_lastLoadProblem; }
    /// Recorded desktop origin minus the current one, of the last loaded file.
    QPoint RelativeOffset;
    /// A close request that came while loading: the window closes once the load ended.
    void CloseAfterLoad() { m_closeAfterLoad = true; }
    [[nodiscard]] QFrame* LoadingPanel() const { return m_loadingPanel; }

    void DoLoadVersion(TMacroFile* Sender, const TVersionHeader& Header, bool& CanLoad);
    void DoLoadHeader(TMacroFile* Sender, const TFileHeader& Header);
    void DoLoadProgress(TMacroFile* Sender, int Index, int Count);
    void DoLoadError(TMacroFile* Sender, const QString& Message);
    void DoLoadEnd(TMacroFile* Sender, const TSysInfoHeader& SysInfo, const std::vector<TQVXMonitorInfo>& Monitors);
    void DoActionLoaded(TMacroAction* Action);

    // ---- Dropped files ----

    [[nodiscard]] int DropRow() const { return m_dropRow; }
    void SetDropRow(int Row);
    /// A file drag over the list at `row` (-1 outside the rows): accepted (and DropRow follows) when any
    /// file ends in ".qvf" or ".lxbdb" in any letter case.
    bool DragOver(const QStringList& Files, int Row);
    /// The drop: one file on an empty document opens; otherwise an embed-macro action per file at DropRow.
    /// Nothing while playing, recording or loading. DropRow is -1 afterwards.
    void DragDrop(const QStringList& Files);
    /// Inserts an action behind the current row as the list editor does (with its undo step); returns it.
    std::function<TMacroAction*(std::unique_ptr<TMacroAction>)> InsertAction;

    // ---- Start tip panel ----

    /// Lays the tip panel out for the window's state, then runs the window's resize step.
    void UpdateTipPanel();
    /// TipVisible: the document is empty and unnamed and nothing is being recorded.
    [[nodiscard]] bool TipVisible() const { return m_tipVisible; }
    /// The tip panel's part of the window's resize: scale, visibility and place over the list.
    void FormResize();
    /// The hot-key tip's link: the preferences at the record hot key.
    void TipLbl2Click();
    [[nodiscard]] TTipPanel* TipPanel() const { return m_tip; }

signals:
    /// The loading panel's label changed ("0%", "5%", …).
    void loadingTextChanged(const QString& text);

private:
    [[nodiscard]] bool Busy() const;
    /// A silent run that quits afterwards: no message box, the log instead.
    [[nodiscard]] bool Unattended() const;
    [[nodiscard]] bool showSavePanel(int titleId, QString& name);
    void showWriteError(const QString& fileName, const QString& reason);
    /// The message of a macro file that cannot be read; only logged in a silent run that quits afterwards.
    void showLoadError(const QString& fileName, const QString& text);
    /// Why FileName cannot be opened as a macro file (translated), empty when its headers read; its version
    /// header in Version.
    [[nodiscard]] QString ProbeProblem(const QString& FileName, TVersionHeader& Version) const;
    /// Why FileName does not read whole (read into a document of its own; the window learns nothing of
    /// it), empty when it does.
    [[nodiscard]] QString WholeReadProblem(const QString& FileName) const;
    void hideLoadingPanel();
    void createMenus();

    TFileCommandsHost m_host;
    bool m_bound = false;
    /// The list is in the bulk update of a load, from the header to the end.
    bool m_listUpdating = false;
    bool m_loadFailed = false;
    bool m_loadEnded = false;
    bool m_closeAfterLoad = false;
    int m_announced = 0;
    QString m_lastLoadProblem;
    bool m_tipVisible = false;
    int m_dropRow = -1;
    QPointer<QFrame> m_loadingPanel;
    QLabel* m_loadingLabel = nullptr;
    QPointer<TTipPanel> m_tip;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_filePopup = nullptr;
    QAction* m_exportCsv = nullptr;
};

} // namespace qv
