// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/FileCommands.h"

#include "app/document/CommandLine.h"
#include "app/list/ActionListController.h"
#include "app/list/ActionListView.h"
#include "app/settings/AppPaths.h"
#include "app/settings/AppSettings.h"
#include "app/settings/BuildInfo.h"
#include "app/list/MainActionList.h"
#include "app/settings/Theme.h"
#include "app/document/TipPanel.h"
#include "app/settings/WebLinks.h"
#include "dialogs/EditorContext.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/PlaybackHost.h"
#include "engine/play/Player.h"
#include "model/ActionListTexts.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/settings/AtomicSave.h"
#include "platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <tuple>
#include <utility>

namespace qv {

namespace {

/// The file extension of macro files, in any letter case.
const QString kMacroSuffix = QStringLiteral(".qvf");
constexpr int kRecentMenuChars = 60;
constexpr int kLoadingPanelHeight = 60;
constexpr int kLoadErrorNotifyMs = 3000;

/// "%s" in a UI text replaced by the arguments in order.
QString formatS(QString text, const QStringList& args)
{
    // Each argument takes the first marker still in the text. Arguments beyond the last marker are
    // dropped, and markers beyond the last argument stay as they are.
    for (const QString& arg : args) {
        const qsizetype at = text.indexOf(u"%s");
        if (at < 0)
            break;
        text.replace(at, 2, arg);
    }
    return text;
}

/// The reason of a file that ended inside its actions.
QString cutShortReason(int read, int announced)
{
    return QStringLiteral("it was cut short, %1 of %2 actions read").arg(read).arg(announced);
}

// Ends in a slash, a form IsInExportPath relies on for its comparison: /a/b.qvf gives /a/.
QString folderOf(const QString& file)
{
    return QFileInfo(file).absolutePath() + u'/';
}

} // namespace

// The locale's date and time can hold characters such as "/" and ":" that a file name may not
// contain, hence the pass through SanitizeFileName at the end.
QString DefaultMacroFileName(const QDateTime& now, const QLocale& locale)
{
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + u' '
                          + locale.toString(now.time(), QLocale::LongFormat);
    return SanitizeFileName(formatS(UiText(1104), {stamp}));
}

bool IsMacroFileName(const QString& FileName)
{
    return FileName.endsWith(kMacroSuffix, Qt::CaseInsensitive);
}

// Both fields are always quoted and inner quotes doubled, so semicolons and line breaks in a text
// cannot split a field. The description Say "hi" with the value 5 gives "Say ""hi""";"5"; and a
// line end.
QString CSVLine(const QString& description, const QString& value)
{
    const auto quoted = [](QString s) -> QString { return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    return quoted(description) + u';' + quoted(value) + QStringLiteral(";\r\n");
}

// ==== Creation ==========================================================================================

TFileCommands::TFileCommands(TFileCommandsHost host) : m_host(std::move(host))
{
    createMenus();
    m_tip = new TTipPanel(&m_host.List->ListView());
    m_tip->hide();
    // The panel's buttons go through RunCommand like the menu entries; the hot key tip and the
    // links act directly.
    connect(m_tip, &TTipPanel::recordClicked, this, [this] { m_host.RunCommand(m_host.Record); });
    connect(m_tip, &TTipPanel::loadClicked, this, [this] { m_host.RunCommand([this] { OpenFileActExecute(); }); });
    connect(m_tip, &TTipPanel::recentClicked, this,
            [this](int index) { m_host.RunCommand([this, index] { RecentItemClick(index); }); });
    connect(m_tip, &TTipPanel::hotkeyTipClicked, this, &TFileCommands::TipLbl2Click);
    connect(m_tip, &TTipPanel::linkActivated, this,
            [this](const QString& url) { m_host.Platform->workspace->openUrl(QUrl(url)); });
}

// The loader's events are global functions that capture this object, so they must be cleared
// before it goes.
TFileCommands::~TFileCommands()
{
    UnbindLoaderEvents();
}

// The window is the Qt parent of the menus and of the export action and deletes them. The popup
// stays empty until CreateFileTabButton fills it.
void TFileCommands::createMenus()
{
    m_recentMenu = new QMenu(m_host.Window);
    m_recentMenu->setObjectName(QStringLiteral("RecentItem"));
    m_recentMenu->setTitle(UiText(715).remove(u':'));
    m_exportCsv = new QAction(UiText(477), m_host.Window);
    m_exportCsv->setObjectName(QStringLiteral("ExportCSVAct"));
    connect(m_exportCsv, &QAction::triggered, this, [this] { m_host.RunCommand([this] { ExportCSVActExecute(); }); });
    m_filePopup = new QMenu(m_host.Window);
    m_filePopup->setObjectName(QStringLiteral("FilePopup"));
}

// The button does not own the popup, which stays with the window. The commands come from the
// caller; only the recent files menu and the CSV export belong to this class.
QToolButton* TFileCommands::CreateFileTabButton(QWidget* parent, const TFileMenuCommands& Commands)
{
    // Emptied first, so that a second call does not list the commands twice.
    m_filePopup->clear();
    m_filePopup->addAction(Commands.New);
    m_filePopup->addAction(Commands.Open);
    m_filePopup->addMenu(m_recentMenu);
    m_filePopup->addSeparator();
    m_filePopup->addAction(Commands.Save);
    m_filePopup->addAction(Commands.SaveAs);
    m_filePopup->addAction(m_exportCsv);
    m_filePopup->addSeparator();
    m_filePopup->addAction(Commands.Exit);
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("FileTabBtn"));
    button->setText(UiText(1289));
    button->setMenu(m_filePopup);
    button->setPopupMode(QToolButton::InstantPopup);
    UpdateRecentFilesMenu();
    return button;
}

// The events are shared by all TMacroFile objects, also those of embedded files, so most handlers
// compare the sender with the window's document. WholeReadProblem takes these handlers off for a
// while and puts them back.
void TFileCommands::BindLoaderEvents()
{
    m_bound = true;
    OnLoadVersion = [this](TMacroFile* sender, const TVersionHeader& header, bool& canLoad) {
        DoLoadVersion(sender, header, canLoad);
    };
    OnLoadHeader = [this](TMacroFile* sender, const TFileHeader& header) { DoLoadHeader(sender, header); };
    OnLoadProgress = [this](TMacroFile* sender, int index, int count) { DoLoadProgress(sender, index, count); };
    OnLoadError = [this](TMacroFile* sender, int, const QString& message) { DoLoadError(sender, message); };
    OnLoadEnd = [this](TMacroFile* sender, const TSysInfoHeader& sysInfo, const std::vector<TQVXMonitorInfo>& m) {
        DoLoadEnd(sender, sysInfo, m);
    };
    OnActionLoaded = [this](TMacroAction* action) { DoActionLoaded(action); };
    EditorContext().OnCustomizeCaptureHotkey = [this] { TipLbl2Click(); };
}

void TFileCommands::UnbindLoaderEvents()
{
    // Without this test, an object that never bound its handlers would clear those of another one.
    if (!m_bound)
        return;
    m_bound = false;
    OnLoadVersion = nullptr;
    OnLoadHeader = nullptr;
    OnLoadProgress = nullptr;
    OnLoadError = nullptr;
    OnLoadEnd = nullptr;
    OnActionLoaded = nullptr;
    EditorContext().OnCustomizeCaptureHotkey = nullptr;
}

bool TFileCommands::IsLoading() const
{
    return m_host.Loading();
}

bool TFileCommands::Busy() const
{
    return m_host.Playing() || m_host.Recording() || m_host.Busy();
}

// ==== Documents =========================================================================================

bool TFileCommands::AskSaveChanges(bool withCancel, bool reopening)
{
    // True means that the caller may go on and replace the document. An empty or unchanged one
    // needs no question.
    if (m_host.IsEmpty() || !m_host.Modified())
        return true;
    ButtonsDlgRequest question;
    question.Caption = UiText(21);
    question.Text = UiText(45);
    question.ButtonNames = {UiText(12), UiText(13)};
    question.ButtonValues = {mrYes, mrNo};
    if (withCancel) {
        question.ButtonNames.append(UiText(15));
        question.ButtonValues.append(mrCancel);
    }
    question.DefaultResult = mrYes;
    // The dialog service marks the window busy (`DialogShowing`) while it asks.
    const TModalResult answer = m_host.Dialogs->ShowButtonsDlg(question);
    // Yes hands on the result of the save, so a save panel that is cancelled or a write that fails
    // also keeps the caller from discarding the document. When the same file is reopened, saving
    // asks for a new name.
    switch (answer) {
    case mrYes: return reopening ? SaveAsActExecute() : SaveActExecute();
    case mrNo: return true;
    default: return false; // Cancel, or the question closed
    }
}

// Returns false, with the document still in place, when a load is running or the user does not let
// it go.
bool TFileCommands::DoNewFile()
{
    if (m_host.Loading())
        return false;
    m_host.Stop();
    if (!AskSaveChanges(true))
        return false;
    // Read after the question, because answering Yes may have saved the document under a new name.
    const QString old = m_host.CurrentFileName();
    m_host.ClearDocument();
    // Comes before the name is cleared: IsInExportPath, called inside, looks at the current file
    // name to decide whether the old file belongs in the list.
    UpdateRecentFiles(old, QString());
    m_host.SetCurrentFileName(QString());
    return true;
}

// An empty result means that the headers can be read. Version is filled in from the probe in
// either case, and LoadFromFile then judges it with CheckCompatibility.
QString TFileCommands::ProbeProblem(const QString& FileName, TVersionHeader& Version) const
{
    using R = TMacroFileProbe::Result;
    const TMacroFileProbe probe = ProbeMacroFile(FileName);
    Version = probe.Version;
    switch (probe.result) {
    case R::Readable: return {};
    case R::CannotOpen: return probe.SystemReason;
    case R::Empty: return UiText(kEmptyFileText);
    case R::TooShort: return UiText(kShortFileText);
    case R::NotAMacroFile: return UiText(kNotAMacroText);
    case R::CutInHeaders: return UiText(kCutInHeadersText);
    }
    return {};
}

// Works in two stages: first the checks, which can still turn the file down with the open document
// untouched, then the load, which replaces it. True only if the whole file was read. After a
// false, m_lastLoadProblem holds the reason if the file was at fault, and is empty if the user
// declined the save question.
bool TFileCommands::LoadFromFile(const QString& FileName)
{
    if (FileName.isEmpty() || m_host.Loading())
        return false;
    if (m_host.Playing() || m_host.Recording())
        m_host.Stop();
    // Cleared here because further down an empty text means that no handler has given a reason
    // yet.
    m_lastLoadProblem.clear();
    // A file that cannot be read as a macro file, or whose version is refused, is turned down before anything
    // changes: the open document, its name, the recent list and the settings stay, and the message names the
    // file and what is wrong with it.
    const QString shownName = QDir::toNativeSeparators(FileName);
    const auto problemOf = [&shownName](const QString& reason) {
        return QStringLiteral("the file %1 could not be read: %2").arg(shownName, reason);
    };
    // Keeps the reason for later and reports it at once; the returned false lets each check leave
    // in one statement.
    const auto refuse = [&](const QString& reason) {
        m_lastLoadProblem = problemOf(reason);
        showLoadError(FileName, formatS(UiText(kReadFailedText), {shownName, reason}));
        return false;
    };
    if (!QFileInfo::exists(FileName))
        return refuse(UiText(kNoSuchFileText));
    if (!IsMacroFileName(FileName))
        return refuse(UiText(kNotMacroNameText));
    TVersionHeader version;
    if (const QString problem = ProbeProblem(FileName, version); !problem.isEmpty())
        return refuse(problem);
    // Does not go through refuse, since CheckCompatibility has already told the user.
    if (!CheckCompatibility(FileName, version.Version, version.MinVersion)) {
        m_lastLoadProblem = problemOf(QStringLiteral("it needs version %1").arg(NumberToVersion(version.MinVersion)));
        return false;
    }
    // A run that quits after playing has nobody to see a half-read macro: a file that does not read whole
    // is turned down before the document is replaced.
    if ((m_host.StartupWord() & CmdBit::QuitAfterRun) != 0) {
        if (const QString problem = WholeReadProblem(FileName); !problem.isEmpty())
            return refuse(problem);
    }
    // The file about to be read is never overwritten by the save: the same file is saved under a new name.
    if (!AskSaveChanges(false, FileName == m_host.CurrentFileName()))
        return false;
    // Asks for the current name again, since the save question may have changed it. It must run
    // before SetCurrentFileName below, as IsInExportPath still needs the old name.
    UpdateRecentFiles(m_host.CurrentFileName(), FileName);
    m_host.ClearDocument();
    TMacroFile& doc = *m_host.Document;
    // These three are written by the loader's events during the load and read after it, so values
    // of an earlier load must not remain.
    m_loadFailed = false;
    m_loadEnded = false;
    m_announced = 0;
    m_host.BeginLoadLabels();
    {
        // The window takes no command from before the header is read until the last action or the error: the
        // loader lets events run while rows already show, and links group members to leaders it holds.
        m_host.WhileLoading([&doc, &FileName] { doc.LoadFromFile(FileName); });
    }
    // Also after a load that ended early: the label drop-down and its editing handler again.
    m_host.FillLabelDropDown();
    if (m_host.HintTag() < 0 && doc.HasBadFiles())
        m_host.ShowHint(UiText(697), 1);
    // A damaged file keeps what was read, but not the file's name: a later Save must not replace the
    // original with the shorter document.
    const bool whole = !m_loadFailed && m_loadEnded;
    // Used when no handler left a reason. If the header announced 500 actions and 120 arrived, the
    // text says "120 of 500 actions read".
    if (!whole && m_lastLoadProblem.isEmpty())
        m_lastLoadProblem = problemOf(cutShortReason(doc.ActionList().Count(), m_announced));
    m_host.SetCurrentFileName(whole ? FileName : QString());
    // Filling the document is not an edit by the user, so it starts out unmodified.
    m_host.SetModified(false);
    m_host.SetShouldExport(false);
    m_host.UpdatePlaybackControls();
    m_host.UpdateUI();
    // The close waits for the event loop, so the window is not closed while this call is still on
    // the stack.
    if (m_closeAfterLoad) {
        m_closeAfterLoad = false;
        QTimer::singleShot(0, m_host.Window, [this] { m_host.Close(); });
    }
    return whole;
}

// Reads the whole file into a scratch document and throws it away; an empty result means that it
// read whole. The file is thus read twice in a run that quits after playing, the second time into
// the window's document.
QString TFileCommands::WholeReadProblem(const QString& FileName) const
{
    // A document of its own, with the loader's events of the window unassigned meanwhile: nothing of the
    // window learns of this read.
    const std::tuple saved{std::exchange(OnLoadVersion, nullptr), std::exchange(OnLoadHeader, nullptr),
                           std::exchange(OnActionLoaded, nullptr), std::exchange(OnLoadEnd, nullptr),
                           std::exchange(OnLoadError, nullptr), std::exchange(OnLoadProgress, nullptr)};
    int announced = 0;
    // Holds a reference to a local variable, so the saved handlers must be back in place before
    // this function returns.
    OnLoadHeader = [&announced](TMacroFile*, const TFileHeader& header) { announced = header.Count; };
    TMacroFile scratch;
    scratch.LoadFromFile(FileName);
    const bool whole = scratch.Loaded();
    // The order of the names must match the order in which saved was filled, or handlers would
    // change places.
    std::tie(OnLoadVersion, OnLoadHeader, OnActionLoaded, OnLoadEnd, OnLoadError, OnLoadProgress) = saved;
    if (whole)
        return {};
    return cutShortReason(scratch.ActionList().Count(), announced);
}

// An internal save writes the file but leaves the current name and the recent list alone. An empty
// document is not written at all and counts as not saved.
bool TFileCommands::SaveMacroFile(const QString& FileName, bool InternalSave)
{
    TMacroFile& doc = *m_host.Document;
    if (doc.ActionList().Count() == 0)
        return false;
    QString reason;
    if (!doc.SaveToFile(FileName, InternalSave, &reason)) {
        LogMessage(QStringLiteral("Macro file %1 not saved: %2").arg(FileName, reason));
        showWriteError(FileName, reason);
        return false;
    }
    if (!InternalSave) {
        // Runs before the name changes, because IsInExportPath judges the file that is being left.
        // A save under the same name changes nothing in the list.
        UpdateRecentFiles(m_host.CurrentFileName(), FileName);
        m_host.SetCurrentFileName(FileName);
    }
    m_host.SetModified(false);
    return true;
}

bool TFileCommands::Unattended() const
{
    // A silent run that quits afterwards has nobody to close a message box: it would wait for ever.
    constexpr std::uint16_t unattended = CmdBit::SilentStart | CmdBit::QuitAfterRun;
    // Both bits must be set. "-play=a.qvf -exit" sets bits 0, 2, 7 and 8, so it is unattended;
    // "-play -exit" sets only bits 0 and 2 and still shows its messages.
    return (m_host.StartupWord() & unattended) == unattended;
}

// Load messages go to the log in an unattended run, where a box would block the exit.
void TFileCommands::showLoadError(const QString& fileName, const QString& text)
{
    if (Unattended())
        LogMessage(QStringLiteral("Macro file %1 not loaded: %2").arg(fileName, text));
    else
        m_host.ShowError(text);
}

void TFileCommands::showWriteError(const QString& fileName, const QString& reason)
{
    m_host.ShowError(formatS(UiText(kWriteFailedText), {QDir::toNativeSeparators(fileName), reason}));
}

// Tries the folder of the open file, then that of the file left last, which UpdateRecentFiles
// keeps at the front, then the documents folder.
QString TFileCommands::GetDefaultMacroFolder() const
{
    const QString& current = m_host.CurrentFileName();
    if (!current.isEmpty())
        return folderOf(current);
    const QStringList& recent = m_host.Settings->RecentFiles;
    if (recent.isEmpty())
        return DocumentsPath();
    return folderOf(recent.constFirst());
}

// Called twice for a file opened in the window: by LoadFromFile before anything changes, and by
// DoLoadVersion while loading. Embedded files reach it only through the second way.
bool TFileCommands::CheckCompatibility(const QString& FileName, std::int32_t Version, std::int32_t MinVersion)
{
    TVersionHeader header{Version, MinVersion};
    switch (CheckFormatVersion(header)) {
    case TFormatCheck::Readable: return true;
    case TFormatCheck::Invalid: showLoadError(FileName, UiText(47)); return false;
    case TFormatCheck::TooOld: showLoadError(FileName, UiText(32)); return false;
    // Leaves the switch for the question below; the other results have returned.
    case TFormatCheck::TooNew: break;
    }
    const QString text = formatS(UiText(31), {NumberToVersion(MinVersion), FileName, m_host.VersionStr()});
    if (Unattended()) {
        LogMessage(QStringLiteral("Macro file %1 not loaded: %2").arg(FileName, text));
        return false;
    }
    ButtonsDlgRequest question;
    question.Caption = UiText(22);
    question.Text = text;
    question.ButtonNames = {UiText(12), UiText(13)};
    question.ButtonValues = {mrYes, mrNo};
    question.DefaultResult = mrYes;
    if (m_host.Dialogs->ShowButtonsDlg(question) == mrYes)
        m_host.Platform->workspace->openUrl(QUrl(DownloadPageURL(Translator().CurLanguageID())));
    // False after Yes as well: opening the download page does not make this file readable now.
    return false;
}

// ==== Commands ==========================================================================================

void TFileCommands::OpenFileActExecute()
{
    if (m_host.Loading())
        return;
    // Playback and recording end before the panel opens; the question about unsaved changes comes
    // later, in LoadFromFile.
    m_host.Stop();
    FileDlgRequest panel;
    panel.Title = UiText(1102);
    panel.Filter = FileFilterFromText(UiText(1103));
    panel.StartFolder = GetDefaultMacroFolder();
    const std::optional<QString> chosen = m_host.Dialogs->ShowOpenDlg(panel);
    if (!chosen || chosen->isEmpty())
        return;
    LoadFromFile(*chosen);
    // Has to follow LoadFromFile, which resets the export mark.
    if ((m_host.StartupWord() & CmdBit::ExportAndQuit) != 0)
        m_host.SetShouldExport(true);
}

// Returns false and leaves name untouched when the user cancels. An open file suggests its own
// name, a new document one made from the current date and time.
bool TFileCommands::showSavePanel(int titleId, QString& name)
{
    FileDlgRequest panel;
    panel.Title = UiText(titleId);
    panel.Filter = FileFilterFromText(UiText(1103));
    panel.StartFolder = GetDefaultMacroFolder();
    panel.DefaultSuffix = QStringLiteral("qvf");
    const QString& current = m_host.CurrentFileName();
    panel.FileName = !current.isEmpty()
                         ? QFileInfo(current).fileName()
                         : DefaultMacroFileName(m_host.Platform->clock->now(), QLocale::system());
    const std::optional<QString> chosen = m_host.Dialogs->ShowSaveDlg(panel);
    if (!chosen || chosen->isEmpty())
        return false;
    name = *chosen;
    return true;
}

bool TFileCommands::SaveActExecute()
{
    if (m_host.Loading())
        return false;
    m_host.Stop();
    // A copy, because saving sets the current file name while this one is in use.
    QString name = m_host.CurrentFileName();
    // The panel appears only for a document without a name. That includes one whose load was cut
    // short, since LoadFromFile leaves its name empty.
    if (name.isEmpty() && !showSavePanel(1100, name))
        return false;
    return SaveMacroFile(name, false);
}

// Starts from an empty name, so the panel appears even if the document already has a file.
bool TFileCommands::SaveAsActExecute()
{
    if (m_host.Loading())
        return false;
    m_host.Stop();
    QString name;
    if (!showSavePanel(1101, name))
        return false;
    return SaveMacroFile(name, false);
}

QString TFileCommands::ActionToCSVLine(const TMacroAction* Action) const
{
    // A row without an action gives no line at all rather than an empty one.
    if (Action == nullptr)
        return {};
    return CSVLine(ActionDescription(*Action), m_host.List->Controller().ActionValueText(Action));
}

QByteArray TFileCommands::CSVBytes() const
{
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
    QByteArray bytes("\xEF\xBB\xBF");
    const IMainActionList& list = *m_host.List;
    // Goes by the rows of the list and not by the document's actions, so the export follows what
    // the list holds at the moment.
    for (int row = 0; row < list.RowCount(); ++row)
        bytes += ActionToCSVLine(list.ActionOfRow(row)).toUtf8();
    return bytes;
}

bool TFileCommands::ExportCSVActExecute()
{
    if (m_host.Loading())
        return false;
    FileDlgRequest panel;
    panel.Title = UiText(1107);
    panel.Filter = FileFilterFromText(UiText(1106));
    panel.DefaultSuffix = QStringLiteral("csv");
    const std::optional<QString> chosen = m_host.Dialogs->ShowSaveDlg(panel);
    if (!chosen || chosen->isEmpty())
        return false;
    QString reason;
    // The owner may read and write the file, everyone else only read it.
    constexpr QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!SaveBytesAtomically(CSVBytes(), *chosen, mode, &reason)) {
        LogMessage(QStringLiteral("CSV file %1 not written: %2").arg(*chosen, reason));
        showWriteError(*chosen, reason);
        return false;
    }
    return true;
}

// ==== Recent files ======================================================================================

QStringList& TFileCommands::RecentFiles()
{
    return m_host.Settings->RecentFiles;
}

// Judges the current file, not one passed in, so callers must ask before they change the name. The
// comparison is exact: for /out/a.qvf, ExportPath has to be "/out/", with the slash.
bool TFileCommands::IsInExportPath() const
{
    const QString& current = m_host.CurrentFileName();
    if (current.isEmpty() || ExportPath.isEmpty())
        return false;
    return folderOf(current) == ExportPath;
}

// The list holds files that were left, not the open one. With b and c in the list, going from a to
// b puts a in front and takes b out, which leaves a and c. Files in the export folder are not
// added.
void TFileCommands::UpdateRecentFiles(const QString& OldFile, const QString& NewFile)
{
    if (OldFile == NewFile)
        return;
    QStringList& recent = RecentFiles();
    if (!OldFile.isEmpty() && !IsInExportPath()) {
        // Runs backwards, so that a removal does not shift the entries still to be checked. Names
        // that differ only in letter case count as the same file.
        for (qsizetype i = recent.size() - 1; i >= 0; --i)
            if (recent[i].compare(OldFile, Qt::CaseInsensitive) == 0)
                recent.removeAt(i);
        recent.prepend(OldFile);
    }
    if (!NewFile.isEmpty())
        for (qsizetype i = recent.size() - 1; i >= 0; --i)
            if (recent[i].compare(NewFile, Qt::CaseInsensitive) == 0)
                recent.removeAt(i);
    UpdateRecentFilesMenu();
}

// Has to follow each change of the list, since the menu items carry only an index into it. The tip
// panel shows the same files and is refreshed along with the menu.
void TFileCommands::UpdateRecentFilesMenu()
{
    m_recentMenu->clear();
    QStringList& recent = RecentFiles();
    // The oldest entries are at the end, so they are the ones dropped.
    while (recent.size() > kMaxRecentFiles)
        recent.removeLast();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        // Only the shown text is shortened; the click finds the full path through its index.
        QAction* item = m_recentMenu->addAction(ShortenKeepEnd(recent[i], kRecentMenuChars));
        item->setData(int(i));
        connect(item, &QAction::triggered, this,
                [this, i] { m_host.RunCommand([this, i] { RecentItemClick(int(i)); }); });
    }
    m_recentMenu->setEnabled(!recent.isEmpty());
    UpdateTipPanel();
}

void TFileCommands::RecentItemClick(int index)
{
    const QStringList& recent = RecentFiles();
    // Also covers a click whose index no longer fits the list.
    if (index < 0 || index >= recent.size() || m_host.Loading())
        return;
    // The file opens after the click was handled (the menu or label is gone by then).
    QTimer::singleShot(0, this, [this, file = recent[index]] { LoadFromFile(file); });
}

// ==== Loader events =====================================================================================

void TFileCommands::DoLoadVersion(TMacroFile* Sender, const TVersionHeader& Header, bool& CanLoad)
{
    // The loader reads the answer from CanLoad. Without a sender the message has an empty file
    // name.
    CanLoad = CheckCompatibility(Sender != nullptr ? Sender->FileName() : QString(), Header.Version,
                                 Header.MinVersion);
}

void TFileCommands::DoLoadHeader(TMacroFile* Sender, const TFileHeader& Header)
{
    // Embedded files load while a macro plays: they do not touch the list. The file's mouse-path flag is
    // the document's own (the loader sets it there), never the user's default for new documents.
    if (Sender != m_host.Document)
        return;
    // Kept so that LoadFromFile can tell how many actions are missing if the file ends early.
    m_announced = Header.Count;
    if (Header.Count > kLoadingPanelFrom) {
        m_tip->hide();
        // Built at the first long load and used again for later ones.
        if (m_loadingPanel == nullptr) {
            m_loadingPanel = new QFrame(m_host.Window);
            m_loadingPanel->setObjectName(QStringLiteral("LoadingPanel"));
            m_loadingPanel->setFrameShape(QFrame::StyledPanel);
            m_loadingPanel->setAutoFillBackground(true);
            auto* layout = new QHBoxLayout(m_loadingPanel);
            auto* busy = new QProgressBar(m_loadingPanel);
            busy->setObjectName(QStringLiteral("LoadingIndicator"));
            // An empty range makes QProgressBar show a moving busy indicator; the percentage is in
            // the label beside it.
            busy->setRange(0, 0);
            busy->setTextVisible(false);
            m_loadingLabel = new QLabel(m_loadingPanel);
            m_loadingLabel->setObjectName(QStringLiteral("LoadingLbl"));
            layout->addWidget(busy, 1);
            layout->addWidget(m_loadingLabel);
        }
        const QWidget& window = *m_host.Window;
        // At most 320 wide and centred, with 20 free on either side in a narrow window. A window
        // of 800 by 600 puts the panel at 240, 270; one 300 wide gives it a width of 260.
        const int width = std::min(window.width() - 40, 320);
        m_loadingPanel->setGeometry((window.width() - width) / 2, (window.height() - kLoadingPanelHeight) / 2, width,
                                    kLoadingPanelHeight);
        m_loadingLabel->setText(QStringLiteral("0%"));
        emit loadingTextChanged(m_loadingLabel->text());
        m_loadingPanel->show();
        m_loadingPanel->raise();
        // Lets the panel be painted before the reading goes on and keeps the event loop from
        // running.
        QCoreApplication::processEvents();
    }
    m_listUpdating = true;
    // Holds the list back while the rows come in; DoLoadEnd ends it, guided by m_listUpdating.
    m_host.List->Controller().BeginListUpdate();
}

void TFileCommands::DoLoadProgress(TMacroFile* Sender, int Index, int Count)
{
    // Acts on every hundredth action only, since handling events for each one would slow the load.
    // The test of Count keeps the division below from dividing by zero.
    if (Sender != m_host.Document || Index % 100 != 0 || Count <= 0)
        return;
    if (m_loadingPanel != nullptr && m_loadingPanel->isVisible()) {
        // Rounded to whole per cent: action 300 of 1200 gives 25%. In a file of 50000 actions, 100
        // and 200 both give 0%, and the comparison below then skips the signal.
        const QString text = QStringLiteral("%1%").arg(std::lround(double(Index) * 100.0 / Count));
        if (text != m_loadingLabel->text()) {
            m_loadingLabel->setText(text);
            emit loadingTextChanged(text);
        }
    }
    // Runs without the panel too, so the window keeps painting during shorter loads.
    QCoreApplication::processEvents();
}

void TFileCommands::DoLoadError(TMacroFile* Sender, const QString& Message)
{
    const QString text = Message.isEmpty() ? UiText(47) : Message;
    if (Sender == m_host.Document) {
        // Makes LoadFromFile return false and leave the document without a file name.
        m_loadFailed = true;
        // An empty message leaves the reason open, and LoadFromFile then fills in how many actions
        // were read.
        if (!Message.isEmpty())
            m_lastLoadProblem = QDir::toNativeSeparators(Sender->FileName()) + QStringLiteral(": ") + Message;
        // A non-empty message is the system's reason the file could not be opened or read: it says which.
        showLoadError(Sender->FileName(),
                      Message.isEmpty() ? text
                                        : formatS(UiText(kReadFailedText),
                                                  {QDir::toNativeSeparators(Sender->FileName()), Message}));
    } else {
        // An embedded file that cannot be read is skipped by the player: the user hears of it.
        const QString name = Sender != nullptr ? QFileInfo(Sender->FileName()).fileName() : QString();
        m_host.ShowNotification(name.isEmpty() ? text : name + QStringLiteral(": ") + text,
                                int(TBubbleType::btActError), kLoadErrorNotifyMs);
    }
}

void TFileCommands::hideLoadingPanel()
{
    if (m_loadingPanel != nullptr)
        m_loadingPanel->hide();
}

// Reached only when the loader gets to the end of a file, which is how LoadFromFile knows that
// nothing was cut off. Embedded files are ignored, so they leave RelativeOffset as the window's
// document set it.
void TFileCommands::DoLoadEnd(TMacroFile* Sender, const TSysInfoHeader& SysInfo,
                              const std::vector<TQVXMonitorInfo>& Monitors)
{
    if (Sender != m_host.Document)
        return;
    m_loadEnded = true;
    // Starts as a null rectangle, which united() ignores, so the result is the box around the
    // displays alone.
    QRect desktop;
    for (const platform::DisplayInfo& display : m_host.Platform->displays->displays())
        desktop = desktop.united(display.boundsPt);
    // How far the desktop's corner has moved since the file was recorded. Recorded with the left
    // edge at 0 and loaded where it is at -1920, the horizontal offset is -1920.
    RelativeOffset = QPoint(desktop.left() - SysInfo.DesktopRectLeft, desktop.top() - SysInfo.DesktopRectTop);
    if (m_listUpdating) {
        // Cleared first, so that each begin in DoLoadHeader is answered by a single end.
        m_listUpdating = false;
        m_host.List->Controller().EndListUpdate();
    }
    hideLoadingPanel();
    m_host.FillLabelDropDown();
    m_host.Play->CheckDisplayConfig(SysInfo, Monitors);
}

void TFileCommands::DoActionLoaded(TMacroAction* Action)
{
    m_host.List->Controller().DoActionLoaded(Action);
}

// ==== Dropped files =====================================================================================

void TFileCommands::SetDropRow(int Row)
{
    // A drag reports its position again and again; the list is repainted only when the marked row
    // changes.
    if (Row == m_dropRow)
        return;
    m_dropRow = Row;
    m_host.List->ListView().viewport()->update();
}

// One suitable file among those dragged is enough to accept them. Otherwise the mark is removed by
// setting the row to -1.
bool TFileCommands::DragOver(const QStringList& Files, int Row)
{
    const bool accept = std::any_of(Files.begin(), Files.end(), [](const QString& file) {
        return IsMacroFileName(file) || file.endsWith(u".lxbdb", Qt::CaseInsensitive);
    });
    SetDropRow(accept ? Row : -1);
    return accept;
}

void TFileCommands::DragDrop(const QStringList& Files)
{
    // Taken before the mark is cleared, which happens even if the drop is then ignored.
    const int row = m_dropRow;
    SetDropRow(-1);
    if (Busy() || Files.isEmpty())
        return;
    // A single file dropped on an empty document is opened; in the other cases the files are added
    // as actions that embed them.
    if (Files.size() == 1 && m_host.IsEmpty()) {
        LoadFromFile(Files.constFirst());
        return;
    }
    // InsertAction is set from outside; while it is empty, dropped files are not inserted.
    if (!InsertAction)
        return;
    // Files land behind the row under the pointer; dropped outside the rows, at the end.
    ActionListController& list = m_host.List->Controller();
    if (row >= 0 && row < list.RowCount())
        list.SelectRow(row, true);
    else if (list.RowCount() > 0)
        list.SelectRow(list.RowCount() - 1, true);
    for (const QString& file : Files) {
        auto action = std::make_unique<TMacroAction>(m_host.Document);
        action->SetActionType(TActionType(ak::EmbedMacro));
        action->SetText(file);
        // Ownership passes on with the move, so action must not be used after this.
        InsertAction(std::move(action));
    }
}

// ==== Start tip panel ===================================================================================

void TFileCommands::UpdateTipPanel()
{
    if (m_host.Initializing() || m_tip == nullptr)
        return;
    m_tipVisible = m_host.IsEmpty() && m_host.CurrentFileName().isEmpty() && !m_host.Recording();
    if (m_tipVisible) {
        const TTipHotkeys keys = m_host.Hotkeys();
        TTipContent content;
        content.RecentFiles = RecentFiles();
        // The tip appears while the four other hot keys are unset and the stop key is either unset
        // or 53.
        content.ShowHotkeyTip = keys.Rec == 0 && keys.NewRec == 0 && keys.Play == 0 && keys.PlayPos == 0
                                && (keys.Stop == 0 || keys.Stop == 53);
        // The link names this program's own major version; before 1.0, the version its minor number makes.
        const QString version = QString::fromLatin1(kVersionText);
        // The version 2.4.1 gives "2", and 0.9.3 gives "0.9".
        const QString major = version.section(u'.', 0, 0) != u"0" ? version.section(u'.', 0, 0)
                                                                  : version.section(u'.', 0, 1);
        content.WhatsNewHtml =
            formatS(UiText(716), {WhatsNewURL(Translator().CurLanguageID()).toHtmlEscaped(), major});
        content.LinkColor = QColor::fromRgba(ThemePalette(ThemeLinkColor));
        m_tip->Layout(content);
        m_tip->raise();
    }
    // Called in both cases: it shows the panel or hides it according to m_tipVisible.
    FormResize();
}

// Hides the panel when TipPanelScale finds no scale for the space, when the panel is not wanted or
// during a load. Showing it is left to this method alone, so other code should change m_tipVisible
// and call it.
void TFileCommands::FormResize()
{
    if (m_host.Initializing() || m_tip == nullptr)
        return;
    QWidget* list = m_host.List->ListView().viewport();
    const std::optional<double> scale = TipPanelScale(m_host.Window->width(), list->height(), m_tip->DesignSize());
    if (!scale || !m_tipVisible || m_host.Loading()) {
        m_tip->hide();
        return;
    }
    // Set before the centring below, which reads the panel's width and height.
    m_tip->SetScale(*scale);
    QWidget* host = m_tip->parentWidget();
    // Centred in the parent: a panel 500 wide in a parent of 800 starts at 150. One larger than
    // its parent starts at 0, so its upper left corner stays in view.
    m_tip->move(std::max(0, (host->width() - m_tip->width()) / 2), std::max(0, (host->height() - m_tip->height()) / 2));
    m_tip->show();
    m_tip->raise();
}

void TFileCommands::TipLbl2Click()
{
    m_host.ShowPrefs(0, 2);
}

} // namespace qv
