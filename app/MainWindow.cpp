// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's creation, deferred start-up, close request and destruction. FormCreate builds the
// window's parts in order and gives each, through its host record, what it needs of the others.
#include "app/MainWindow.h"
#include "app/update/UpdateCommands.h"
#include "app/update/Updates.h"

#include "app/list/ActionListController.h"
#include "app/list/ListCommands.h"
#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListView.h"
#include "app/settings/AppPaths.h"
#include "app/settings/BuildInfo.h"
#include "app/settings/SecretArrivals.h"
#include "app/document/FileCommands.h"
#include "app/document/ScheduleCommands.h"
#include "app/document/SiblingExport.h"
#include "app/list/FindRepDlg.h"
#include "app/list/FindReplace.h"
#include "app/variables/VariableExplorer.h"
#include "app/shell/HintPanel.h"
#include "app/shell/ShellLayout.h"
#include "app/list/ListHeaderSearch.h"
#include "app/list/MainActionList.h"
#include "app/run/ActionOverlayView.h"
#include "model/UndoEngine.h"
#include "app/settings/Theme.h"
#include "app/shell/TrayEntry.h"
#include "app/shell/TrayIcon.h"
#include "app/settings/WebLinks.h"
#include "app/settings/WindowOptions.h"
#include "dialogs/EditorContext.h"
#include "engine/input/HookClient.h"
#include "engine/input/Hotkey.h"
#include "engine/input/IO.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "engine/ui/FormHelpers.h"
#include "engine/ui/RecStatusForm.h"
#include "engine/ui/ScreenOverlays.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/MacroFileFormat.h"
#include "model/StartupEvents.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/ControlNames.h"
#include "model/ui/DialogOwner.h"
#include "platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QSysInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cstdio>
#include <utility>

namespace qv {

namespace {

/// The live main window, for the process-wide hooks it binds. Main thread only.
TqvMainFMX* g_mainWindow = nullptr;

constexpr int kMinWidth = 180;
constexpr int kMinHeight = 300;
// Half a second passes between the end of FormCreate and DelayTimerTimer, so the window can show
// and handle its first events before permissions, start-up options and the update schedule are
// dealt with.
constexpr int kDelayMs = 500;
/// The hint panel's create link.
constexpr int kTextCreateLink = 2110;

} // namespace

// ==== Creation ==========================================================================================

TqvMainFMX::TqvMainFMX(TMainWindowServices services, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services))
{
    // Both services are dereferenced without a further test, Dialogs on the next line and Platform
    // at the top of FormCreate. The assertion stops a debug build; a release build relies on the
    // caller having filled them in.
    Q_ASSERT(m_services.Platform != nullptr && m_services.Dialogs != nullptr);
    // The busy state comes before FormCreate because the callbacks handed out there run commands
    // and dialogs through it. Its change callback can therefore arrive while most members are
    // still null, which is why BusyChanged tests what it uses.
    m_busy = std::make_unique<TWindowBusy>(*m_services.Dialogs, [this] { BusyChanged(); });
    // The order matters: m_busy was built on the caller's dialog service, and from here on the
    // service pointer names the one m_busy hands out. Code that kept the caller's pointer would
    // show dialogs without the busy state knowing.
    m_services.Dialogs = &m_busy->Dialogs();
    // Every window of the program names its controls for screen readers as it shows.
    InstallControlNames();
    FormCreate();
    // Neither the shell nor the updater exists before FormCreate has run, and the updater is built
    // long before the shell, so the two are joined here.
    m_shell->SetUpdateCommands(&m_updates->commands());
}

TqvMainFMX::~TqvMainFMX()
{
    // FormDestroy returns at once when m_destroyed is already set, so it does no harm if the
    // teardown has run before the destructor.
    FormDestroy();
}

void TqvMainFMX::FormCreate()
{
    // The lambdas below capture this and look members up when they are called, so a part may name
    // others that are built later: the updater's callbacks mention m_shell, m_run and m_startup,
    // which are still null when it is made. Arguments passed directly, such as m_list.get() or
    // &m_run->player(), are evaluated at once and need their object to exist. Check the direct
    // arguments before moving a step.
    platform::PlatformServices& platform = *m_services.Platform;
    IsClosing = false;
    // While this is true, changeEvent, showEvent, hideEvent and BusyChanged leave the command
    // states alone, since the commands they would update may not exist yet. It is cleared near the
    // end, after the window has been shown.
    isInitializing = true;
    LogStartupMessage(QStringLiteral("initialization"));
    // Just the part before the first dot is logged: a kernel version of 6.8.0 gives 6. Text that
    // is not a number there gives 0.
    LogMessage(QStringLiteral("[DEBUG] OS Version: %1").arg(QSysInfo::kernelVersion().section(u'.', 0, 0).toInt()));
    // Questions are modal through the dialog service: each returns its answer before the next step runs,
    // and the window is busy meanwhile.
    m_busy->DialogShowing = false;
    SetDialogOwnerWindow(this);

    // A theme supplied by the caller is borrowed; otherwise the window creates one and owns it
    // through m_ownTheme. The rest of the code uses m_theme and need not know which case applies,
    // but FormDestroy has to take its callbacks off again because a borrowed theme can outlive the
    // window.
    if (m_services.Theme == nullptr) {
        m_ownTheme = std::make_unique<TTheme>();
        m_ownTheme->Bind(*platform.appearance);
        m_ownTheme->LoadTrayIcons();
        m_theme = m_ownTheme.get();
    } else {
        m_theme = m_services.Theme;
    }
    if (platform.appearance != nullptr)
        LogMessage(QStringLiteral("Current Theme: %1, %2")
                       .arg(m_theme->AppsLight() ? 1 : 0)
                       .arg(m_theme->OSLight() ? 1 : 0));

    VersionStr = QString::fromLatin1(kVersionText);
    // A version text that cannot be converted gives 0 instead of stopping the start. Both version
    // members must be set before the updater is built, because they are passed to it directly.
    Version = VersionToNumber(3, VersionStr).value_or(0);
    // The host is filled by position, so this order must match the fields of TUpdatesHost.
    // Neighbours of the same shape, such as the callbacks for SaveSettings and
    // InstallStagedUpdate, could be swapped without the compiler noticing.
    m_updates = std::make_unique<Updates>(TUpdatesHost{
        &platform, &dialogs(), &m_settings, this, VersionStr, Version,
        [this] { return m_shell->fPortable; },
        [this] { return m_startup->DoUpdatesNag; },
        [this] { return LanguageId(); },
        [this](const QString& Text, const QString& Link, int Tag, bool Success) {
            // The tag is captured by value because the user may click the link long after this
            // callback has returned and its parameters are gone.
            const auto link = [this, Tag] { m_shell->MoreInfoLblClick(Tag); };
            if (Success)
                HintPanel->ShowHintPanel(Text, Link, Tag, link, ThemePalette(ThemeSuccessHintColor), 1);
            else
                HintPanel->ShowHintPanel(Text, Link, Tag, link);
        },
        [this] {
            // An update can become ready for installation while there is no tray entry: it is
            // created late in FormCreate and removed early in FormDestroy. The menu command is
            // shown either way.
            m_shell->InstallUpdateAct()->setVisible(true);
            if (m_tray != nullptr)
                m_tray->UpdateTrayDefaultItem();
        },
        [this] { m_shell->UpdateAct()->setEnabled(true); },
        [this](const QString& Text, TBubbleType Kind) { m_run->player().ShowNotification(Text, Kind, QString()); },
        [this](TBubbleType Kind, const QString& Name) { m_run->player().CancelNotification(Kind, Name); },
        [this](const std::function<bool()>& Dialog) { return m_busy->RunModal(Dialog); },
        [this](int HelpIndex, int TabIndex) { m_preferences->DoShowPrefs(HelpIndex, TabIndex); },
        [this] { SaveSettings(); },
        [this] { InstallStagedUpdate(); },
        [this] { return close(); },
        [this] { Terminate(); }});

    // The document comes first because the list is built on a reference to it and several hosts
    // below keep a plain pointer. The window stays the owner; FormDestroy clears the rows and the
    // current-macro pointer before it frees the document.
    m_document = std::make_unique<TMacroFile>();
    SetCurrentMacro(m_document.get());
    ActionListHooks hooks;
    hooks.CanRecord = [this] { return m_run->CanRecord(); };
    hooks.Recording = [this] { return m_run->Recording(); };
    hooks.Playing = [this] { return m_run->Playing(); };
    // The recorder is looked for through currentRecorder() before recorder() is used, so the
    // answer is simply false while there is no run or it has no recorder. The status and
    // moves-only hooks below guard themselves in the same way.
    hooks.RecorderAppending = [this] { return m_run != nullptr && m_run->currentRecorder() != nullptr
                                              && m_run->recorder().Appending; };
    hooks.SetModified = [this](bool value) { SetModified(value); };
    // This writes the flag without going through SetModified. The flag takes the value of
    // CanRecord, so in a window that may not record it becomes false.
    hooks.MarkModifiedDirect = [this] { fModified = m_run->CanRecord(); };
    hooks.UpdateUI = [this] { UpdateUI(); };
    hooks.UpdateActions = [this] { UpdateActions(); };
    hooks.UpdateStatus = [this] {
        if (Player* player = m_run != nullptr ? m_run->currentPlayer() : nullptr)
            player->RefreshStatus();
    };
    hooks.ClearMovesOnly = [this] {
        if (Recorder* recorder = m_run != nullptr ? m_run->currentRecorder() : nullptr)
            recorder->MovesOnly = false;
    };
    hooks.Now = [&platform] { return platform.clock->monoMs(); };
    m_list = CreateEditorActionList(*m_document, std::move(hooks));
    CreateRun();
    // A caller may supply its own overlays. A missing factory and a factory that returns null both
    // end in the standard overlays, so the view below receives a valid object in either case.
    std::unique_ptr<IScreenOverlays> overlays;
    if (m_services.MakeScreenOverlays)
        overlays = m_services.MakeScreenOverlays();
    if (overlays == nullptr)
        overlays = std::make_unique<TScreenOverlays>(*platform.displays, *platform.clock, m_services.WakeAt);
    // The view takes plain pointers to the player, the list and the document, so it can be built
    // only after CreateRun. FormDestroy removes it before the rows and the document go.
    m_overlayView = std::make_unique<ActionOverlayView>(
        TActionOverlayHost{&platform, &m_run->player(), m_list.get(), m_document.get(), this,
                           [this] { return m_run->Recording() || m_run->Playing(); }},
        std::move(overlays));
    // The player draws on the same overlays that the view owns. It gets a plain pointer, so the
    // view must stay alive for as long as the player may use them.
    m_run->player().SetScreenOverlays(&m_overlayView->overlays());
    m_options = std::make_unique<WindowOptions>(TWindowOptionsHost{
        .Platform = &platform,
        .Settings = &m_settings,
        .Document = m_document.get(),
        .Play = &m_run->player(),
        .Theme = m_theme,
        .Window = this,
        .VersionStr = [this] { return VersionStr; },
        .SetModified = [this](bool Value) { SetModified(Value); },
        .MergeMouseMoves = [this] { m_run->MergeMouseMoves(); },
        .UpdateActions = [this] { UpdateActions(); },
        .LineNumbersShown = [this] { return m_list->ListView().ShowLineNumbers(); },
        .ShowLineNumbers = [this](bool Show) { m_list->ListView().SetShowLineNumbers(Show); },
        .ShowVariableExplorer = [this](bool Show) { m_variables->Show(Show); },
        .StartMinimizedRequested = [this] { return m_startup->StartMinimizedRequested(); },
        .ForceMinToTrayRequested = [this] { return m_startup->ForceMinToTrayRequested(); },
        .SetDocumentStartMinimized = [this](bool Value) { m_startup->SetMacroStartMinimizedFlag(Value); },
        .Hidden = [this] { return m_startup->fDoHidden; },
        .SetHidden = [this](bool Value) { m_startup->fDoHidden = Value; }});

    // The loader's events reach the file commands; the editors' test buttons run the player.
    g_mainWindow = this;
    // FormDestroy clears the hooks set below only if this flag is set, so a window that never
    // bound them does not wipe out another one's.
    m_boundHooks = true;
    using K = RunControl::THotkeyKind;
    m_files = std::make_unique<TFileCommands>(TFileCommandsHost{
        .Platform = &platform,
        .Dialogs = &dialogs(),
        .Settings = &m_settings,
        .Window = this,
        .Document = m_document.get(),
        .List = m_list.get(),
        .Play = &m_run->player(),
        .VersionStr = [this] { return VersionStr; },
        .RunCommand = [this](const std::function<void()>& Command) { m_busy->RunCommand(Command); },
        .Initializing = [this] { return isInitializing; },
        .Playing = [this] { return m_run->Playing(); },
        .Recording = [this] { return m_run->Recording(); },
        .Busy = [this] { return m_busy->Busy(); },
        .Loading = [this] { return m_busy->IsLoading; },
        .WhileLoading =
            [this](const std::function<void()>& Load) {
                // The scope object needs a name: a discarded temporary would be destroyed at the
                // end of its own statement, and the load would then run without being marked as
                // loading. As a local it lasts until Load has returned.
                const TBusyScope loading = m_busy->LoadingScope();
                Load();
            },
        .StartupWord = [this] { return m_startup->CmdExtraData; },
        .Record = [this] { m_run->RecActExecute(); },
        .Stop = [this] { m_run->StopActExecute(); },
        .IsEmpty = [this] { return IsEmpty(); },
        .Modified = [this] { return Modified(); },
        .SetModified = [this](bool Value) { SetModified(Value); },
        .CurrentFileName = [this] { return CurrentFileName(); },
        .SetCurrentFileName = [this](const QString& FileName) { SetCurrentFileName(FileName); },
        .ClearDocument = [this] { ClearDocument(); },
        .SetShouldExport = [this](bool Value) { fShouldExport = Value; },
        .UpdatePlaybackControls = [this] { m_shell->UpdatePlaybackControls(); },
        .UpdateUI = [this] { UpdateUI(); },
        .BeginLoadLabels = [this] { m_listCommands->BeginLoadLabels(); },
        .FillLabelDropDown = [this] { m_listCommands->FillLabelDropDown(); },
        .HintTag = [this] { return m_run->HintTag(); },
        .ShowHint = [this](const QString& Text, int Tag) { m_run->ShowHintPanel(Text, QString(), Tag); },
        .ShowError = [this](const QString& Text) { m_run->ShowErrorMessage(Text); },
        .ShowNotification = [this](const QString& Text, int BubbleKind,
                                   int TimeMs) { m_run->ShowNotification(Text, BubbleKind, TimeMs); },
        .Hotkeys =
            [this] {
                // The hot keys are read from the run at the moment the tips are made, so a tip
                // follows a change of the key settings. The order of the five values is that of
                // the fields in TTipHotkeys.
                const RunControl& run = *m_run;
                return TTipHotkeys{run.Hotkey(K::Rec), run.Hotkey(K::NewRec), run.Hotkey(K::Play),
                                   run.Hotkey(K::PlayPos), run.Hotkey(K::Stop)};
            },
        .ShowPrefs = [this](int HelpIndex, int TabIndex) { m_preferences->DoShowPrefs(HelpIndex, TabIndex); },
        .Close = [this] { close(); }});
    // This must stand before the start-up options, which take m_sibling.get() directly. The file
    // commands it saves through are reached by lambdas, so exporting must not be started after
    // FormDestroy has released m_files.
    m_sibling = std::make_unique<SiblingExport>(TSiblingHost{
        &platform, &dialogs(), [this] { return LanguageId(); }, [this] { return CurrentFileName(); },
        [this] { m_run->StopActExecute(); },
        [this](const QString& FileName) { return m_files->SaveMacroFile(FileName, true); },
        [this] { return Modified(); }, [this](bool Value) { SetModified(Value); },
        [this](const QString& Folder) { m_files->ExportPath = Folder; },
        [this](const QString& Text) { m_run->ShowErrorMessage(Text); },
        [this] { return m_startup->IsExportExitMode(); }, [this] { return IsClosing; },
        [this] { return m_run->ExitRequested(); }, [this] { close(); }, [this] { Terminate(); }});
    // Another host filled by position. Its file-name setter writes fCurrentFileName directly,
    // whereas the file commands go through SetCurrentFileName. The last three entries are pairs of
    // a test and a command for play, record and stop; the test reads the QAction's enabled state,
    // so a start-up option can follow the same condition as the user's menu.
    m_startup = std::make_unique<StartupOptions>(TStartupHost{
        &platform, this, &m_run->player(), &m_run->recorder(), m_sibling.get(), m_document.get(),
        [this](const std::function<void()>& Command, TBusyRule Rule) { m_busy->RunCommand(Command, Rule); },
        [this] { return m_busy->BusyReason(); }, [this] { return m_destroyed; }, [this] { UpdateUI(); },
        [this] { return CurrentFileName(); }, [this](const QString& FileName) { fCurrentFileName = FileName; },
        [this](const QString& FileName) { return m_files->LoadFromFile(FileName); },
        [this] { return m_files->LastLoadProblem(); },
        [this](bool Value) { m_shell->fPortable = Value; }, [this](bool Value) { m_options->SetDoExpert(Value); },
        [this](bool Value) { m_options->SetDoDebug(Value); }, [this](bool Value) { m_run->SetCanRecord(Value); },
        [this] { m_run->OpenMainWndActExecute(); }, [this] { return close(); },
        [this](int Code) { m_exitStatus = Code; }, [this] { m_run->QuitProgram(); },
        [this](const QString& Line) {
            // The starter's callback gets the line if there is one. Otherwise it goes to standard
            // error in the local 8-bit encoding, which is what a terminal expects.
            if (m_services.TellStarter)
                m_services.TellStarter(Line);
            else
                std::fprintf(stderr, "%s\n", Line.toLocal8Bit().constData());
        },
        {[this] { return Command(TCommand::Play)->isEnabled(); }, [this] { m_run->PlayNoDebugActExecute(); }},
        {[this] { return Command(TCommand::Rec)->isEnabled(); }, [this] { m_run->RecActExecute(); }},
        {[this] { return Command(TCommand::Stop)->isEnabled(); }, [this] { m_run->StopActExecute(); }}});
    // A second start that handed its switches over is answered before the window asks or tells its user
    // anything about them.
    m_busy->SetBeforeModal([this](const MessageDlgRequest* Request) {
        if (m_startup != nullptr)
            m_startup->BeforeModal(Request);
    });
    // The counterpart is UnbindLoaderEvents in FormDestroy, which has to run while m_files still
    // exists.
    m_files->BindLoaderEvents();
    // Dropped files become embed-macro actions at the drop row, with the list editor's undo step.
    m_files->InsertAction = [this](std::unique_ptr<TMacroAction> action) {
        // The list commands are created further down. The lambda may name them already because
        // files can be dropped only once the window is up.
        return m_listCommands->InsertActionEx(std::move(action), false, true, true);
    };
    // This hook and the four after it capture this and forward to the player that is current at
    // the time of the call. FormDestroy sets the same five to null, so a hook added here needs a
    // matching line there, or a later search would call into a destroyed window.
    OnExecFindImage = [this](TMacroAction* act, int& n, bool grey, bool noWait, const TSearchResultProc& done) {
        return m_run->player().ExecuteFindImage(act, n, grey, noWait, done);
    };
    OnExecFindText = [this](TMacroAction* act, int& n, bool noWait, const TSearchResultProc& done) {
        return m_run->player().ExecuteFindText(act, n, noWait, done);
    };
    OnExecGetText = [this](TMacroAction* act, int& n, bool noWait, const TSearchTextResultProc& done) {
        return m_run->player().ExecuteGetText(act, n, noWait, done);
    };
    OnExecGetBarcode = [this](TMacroAction* act, int& n, bool noWait, const TSearchTextResultProc& done) {
        return m_run->player().ExecuteGetBarcode(act, n, noWait, done);
    };
    OnExecAIFindPos = [this](TMacroAction* act, int& n, const TSearchPointResultProc& done) {
        return m_run->player().DoAIFindPos(act, n, done);
    };
    // The editor context is shared and outlives the window, so the four callbacks set here are
    // cleared in FormDestroy too. They look up the run, the shell and the overlay view when
    // called.
    TEditorContext& editors = EditorContext();
    editors.OnSetTempRecording = [this](bool value) { m_run->SetTempRecording(value); };
    editors.BringMainWindowToFront = [this] { BringFormToFront(*m_services.Platform->windows, this); };
    editors.ActivateHelp = [this](const QString& keyword) { m_shell->ShowHelpTopic(keyword); };
    editors.OnShowActionOverlay = [this](const TMacroAction& action) { m_overlayView->ShowActionOverlay(&action); };
    // The preferences below keep a plain pointer to this object, so it is created first and has to
    // live at least as long as they do.
    m_secretArrivals = std::make_unique<TSecretArrivals>(m_settings, m_services.Secrets);
    m_preferences = std::make_unique<Preferences>(TPreferencesHost{
        &m_settings, &dialogs(), m_services.Secrets, m_secretArrivals.get(), this, m_services.MakePrefsDialog,
        [this] { return m_shell->StayOnTop(); },
        [this](const std::function<bool()>& Dialog) { return m_busy->RunModal(Dialog); }, m_document.get(),
        [this](bool Value) { SetModified(Value); }, [this] { m_run->MergeMouseMoves(); }, [this] { ApplySettings(); },
        [this] { SaveSettings(); }, [this] { UpdateUI(); }});
    // The readiness test among these callbacks is false both while FormCreate runs and after
    // FormDestroy has begun, so the explorer can tell when the rest of the window may be used.
    m_variables = std::make_unique<VariableExplorer>(TVariableExplorerHost{
        &m_settings,
        TVarsViewServices{platform.clipboard.get(), platform.displays.get(), &dialogs()},
        this,
        [this] { return m_run->Paused(); },
        [this] { return !isInitializing && !m_destroyed; },
        // An action hidden by the filter or inside a collapsed group has no row: nothing is selected.
        [this](TMacroAction* Action) { m_list->Controller().DoJumpToAction(Action); },
        [this](bool Value) { m_options->SetShowVariables(Value); }});

    // CreateControls, CreateCommands and the list commands must keep this order. The list commands
    // take the button bar and the QAction pointers as plain values, so an action that did not
    // exist yet would be stored as it is and not looked up again later.
    CreateControls();
    CreateCommands();
    m_listCommands = std::make_unique<ListCommands>(TListCommandsHost{
        .Platform = &platform,
        .Dialogs = &dialogs(),
        .Settings = &m_settings,
        .Theme = m_theme,
        .Window = this,
        .List = m_list.get(),
        .Document = m_document.get(),
        .HintTag = [this] { return HintPanel->HintTag(); },
        .HideHintPanelAlone = [this] { HintPanel->HideHintPanel(); },
        .ButtonBar = m_recBtn->parentWidget(),
        .Undo = Command(TCommand::Undo),
        .Redo = Command(TCommand::Redo),
        .RecInsert = Command(TCommand::RecInsert),
        .RecSmartInsert = Command(TCommand::RecSmartInsert),
        .PlayPos = Command(TCommand::PlayPos),
        .PlaySel = Command(TCommand::PlaySel),
        .PlayToPos = Command(TCommand::PlayToPos),
        .Group = Command(TCommand::Group),
        .Ungroup = Command(TCommand::Ungroup),
        .Find = Command(TCommand::Find),
        .CurrentPlayer = [this] { return m_run->currentPlayer(); },
        .Initializing = [this] { return isInitializing; },
        .Destroyed = [this] { return m_destroyed; },
        .Recording = [this] { return m_run->Recording(); },
        .Playing = [this] { return m_run->Playing(); },
        .Loading = [this] { return m_busy->IsLoading; },
        .WindowState =
            [this](TCommandStateInput& In) {
                In.Recording = m_run->Recording();
                In.Playing = m_run->player().Playing();
                In.Paused = m_run->player().Paused();
                In.CanRecord = m_run->CanRecord();
                In.IsEmpty = IsEmpty();
                In.Modified = Modified();
                // The test is just that an export path is set; whether the folder exists is not
                // examined here. As with the other fields, the value is read afresh whenever the
                // states are worked out.
                In.ExportFolderKnown = !m_sibling->ExportPath().isEmpty();
                In.ExportExitMode = m_startup->IsExportExitMode();
                In.Hidden = m_startup->fDoHidden;
            },
        .RunCommand = [this](const std::function<void()>& Command) { m_busy->RunCommand(Command); },
        .RunModal = [this](const std::function<bool()>& Dialog) { return m_busy->RunModal(Dialog); },
        .SetModified = [this](bool Value) { SetModified(Value); },
        .UpdateUI = [this] { UpdateUI(); },
        .UpdateActions = [this] { UpdateActions(); },
        .CurrentFileName = [this] { return CurrentFileName(); },
        .ShowError = [this](const QString& Text) { m_run->ShowErrorMessage(Text); },
        .SetStatusText = [this](StatusLabel Label, const QString& Text) { m_run->SetStatusText(Label, Text); },
        .RepaintStatusBar = [this] { statusBar()->repaint(); },
        .ShowHint = [this](const QString& Text, int Tag) { m_run->ShowHintPanel(Text, QString(), Tag); },
        .HideHint = [this] { m_run->HideHintPanel(); },
        .UpdatePopupSeparators = [](QMenu* Menu) { ShellLayout::UpdatePopupSeparators(Menu); },
        .CombineActions =
            [this](int To, int From, bool CheckOnly) { return m_run->CombineActions(To, From, CheckOnly); }});
    // The line-number toggle moves the header's first column: the search boxes follow it.
    m_options->LayoutHeaderControls = [this] { m_listCommands->RelayoutHeaderSearch(); };
    // The File button is put at index 0, to the left of the record button. The cast succeeds
    // because CreateControls gives the bar a QHBoxLayout; with another layout type there, the
    // button would silently not be created.
    if (auto* bar = qobject_cast<QHBoxLayout*>(m_recBtn->parentWidget()->layout()))
        bar->insertWidget(0, m_files->CreateFileTabButton(
                                 m_recBtn->parentWidget(),
                                 {Command(TCommand::New), Command(TCommand::Open), Command(TCommand::Save),
                                  Command(TCommand::SaveAs), Command(TCommand::Exit)}));
    // The shell is needed from here on: CreateExportCommand adds its buttons to it, and
    // ClearDocument updates its playback controls.
    CreateShell();
    // The file commands object is the connection's context, so Qt drops the connection when
    // FormDestroy releases m_files, and a late trigger cannot reach a deleted object. RunCommand
    // keeps the busy state informed while the dialog is open.
    connect(Command(TCommand::Open), &QAction::triggered, m_files.get(), [this] { m_busy->RunCommand([this] { m_files->OpenFileActExecute(); }); });
    Command(TCommand::Open)->setEnabled(true);
    connect(Command(TCommand::SaveAs), &QAction::triggered, m_files.get(), [this] { m_busy->RunCommand([this] { m_files->SaveAsActExecute(); }); });
    CreateExportCommand();
    // The File menu and its CSV export action are passed directly, so they must already have been
    // created by the file commands. The shell was built earlier and therefore gets its way to this
    // object as a callback just below.
    m_schedule = std::make_unique<ScheduleCommands>(TScheduleHost{
        &platform, this, m_services.ProgramPath, m_files->FilePopup(), m_files->ExportCSVAct(),
        [this](const std::function<void()>& Command) { m_busy->RunCommand(Command); },
        [this] { return CurrentFileName(); },
        [this] { return SaveActExecute(); },
        [this](const std::function<bool()>& Dialog) { return m_busy->RunModal(Dialog); },
        [this](const QString& Text) { m_run->ShowErrorMessage(Text); },
        [this](const QString& Text, int Tag) { m_run->ShowHintPanel(Text, QString(), Tag); },
        [this] { m_shell->HelpActExecute(); }});
    m_shell->UpdateScheduleMenu = [this](bool Async) { m_schedule->UpdateDelScheduleAct(Async); };
    setAcceptDrops(true);

    LogStartupMessage(QStringLiteral("initializing notifications center"));
    // Asked without waiting: a notification server that answers late never holds the start.
    if (platform.notifier != nullptr)
        platform.notifier->prepare();
    else
        LogStartupMessage(QStringLiteral("notifications not allowed"));
    LogStartupMessage(QStringLiteral("initializing notifications done"));

    m_tray = std::make_unique<TrayEntry>(TTrayEntryHost{
        &platform, m_services.WakeAt, m_theme, m_services.MakeTrayBackend,
        [this] { return m_run->player().fElevatedAppFocused; },
        [this] { return m_run->Recording() || m_run->TempRecording(); },
        [this] { return m_run->Paused(); }, [this] { return m_run->Playing(); }, [this] { return windowTitle(); },
        Command(TCommand::OpenMainWnd), [this] { m_run->DoTrayClick(); }, [this] { m_run->DoTrayDoubleClick(); }});
    LogStartupMessage(QStringLiteral("tray icon created"));

    LogStartupMessage(QStringLiteral("clipboard format registered"));
    setWindowTitle(QString::fromUtf16(kAppTitle));
    // The document is reset before the command line is read. ClearDocument turns off the
    // start-minimized option and the after-playback actions, so running it later would wipe out
    // whatever the switches had set there. The stored settings are not loaded yet either, so the
    // mouse-path default used is the one m_settings starts with.
    ClearDocument();
    HelpHelper().SetOnHelp([this](QObject*, const QString& keyword, int) { m_shell->ShowHelpTopic(keyword); });

    // The switches are read before paths, language and settings are set up. Through the callbacks
    // given to the start-up options they can change portable, expert and debug mode, which later
    // steps should find already decided.
    m_startup->ParseCommandLine(m_services.Arguments);
    m_startup->BindStartupEvents();
    LogStartupMessage(QStringLiteral("command line parameters loaded"));
    InitPaths();
    LogStartupMessage(QStringLiteral("paths initialized"));
    InitLanguage();
    LogStartupMessage(QStringLiteral("translator initialized"));
    LoadSettings();
    InitAIEngines();
    LogStartupMessage(QStringLiteral("settings loaded"));
    TranslateUI(m_options->DefLang());
    // These three calls carry the loaded settings over to the window options, which pass line
    // numbers on to the list and variables to the explorer. They therefore have to follow
    // LoadSettings.
    m_options->SetShowLineNumbers(m_settings.ShowLineNumbers);
    m_options->SetShowOverlayVis(m_settings.ShowMousePathVis);
    m_options->SetShowVariables(m_settings.ShowVariables);

    m_tray->icon().SetPopup(m_trayPopup);
    m_tray->UpdateTrayDefaultItem();
    m_run->HideHintPanel();
    UpdateUI();
    LogStartupMessage(QStringLiteral("UI prepared"));

    StartupOptions& startup = *m_startup;
    // Three cases follow. A normal start shows the window. A start minimized by the user shows and
    // minimizes it, and doMinimize is cleared so that the timer does not do it again. A start
    // minimized by the sibling does neither: the window stays hidden, and doMinimize remains true
    // for DelayTimerTimer to apply the minimized state.
    startup.doMinimize = m_options->StartMinimized();
    if (!startup.doMinimize) {
        show();
    } else if (!m_run->player().IsRunningFromLxb) {
        show();
        startup.doMinimize = false;
        // The flag is added to the present state instead of replacing it, so a maximized window
        // returns to maximized when the user restores it.
        setWindowState(windowState() | Qt::WindowMinimized);
    }
    // Started minimized by the sibling: the window stays hidden until the open-window command.

    isInitializing = false;
    // The resize that showing sent came while initialising: the status bar's fit is made here.
    m_shell->FormResize();
    // This second call is needed because the events caused by showing the window were ignored
    // while isInitializing was set. It brings the controls up to date with the window's real
    // state.
    UpdateUI();
    LogStartupMessage(QStringLiteral("initialisation finished"));
    // The window is the timer's parent, so Qt deletes it with the window; FormDestroy merely stops
    // it. The timeout needs a running event loop, so the deferred part of the start cannot happen
    // inside FormCreate.
    DelayTimer = new QTimer(this);
    DelayTimer->setSingleShot(true);
    DelayTimer->setInterval(kDelayMs);
    connect(DelayTimer, &QTimer::timeout, this, &TqvMainFMX::DelayTimerTimer);
    DelayTimer->start();

    // When the session ends, Qt asks the application to commit its data. allowsInteraction
    // requests permission to question the user, release gives that permission back, and cancel
    // asks for the logout to be stopped. Cancelling is reached only when the user was asked and
    // the close was refused. Without a QGuiApplication there is no such signal, so the cast may
    // give null.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            bool cancelled = false;
            CommitData(manager.allowsInteraction(), cancelled);
            if (cancelled)
                manager.cancel();
            else
                manager.release();
        });
    }
}

void TqvMainFMX::CreateControls()
{
    // The widgets are built from top to bottom: button bar, list, hint panel, then the status
    // bar's labels. The list, the theme and the run must exist beforehand, as the list's view, its
    // images and the player's input settings are used here. Apart from the list view, the widgets
    // are created with a parent, so Qt deletes them with the window.
    setMinimumSize(kMinWidth, kMinHeight);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(central);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 6, 6, 6);
    m_recBtn = new QToolButton(bar);
    m_recBtn->setObjectName(QStringLiteral("RecBtn"));
    m_recBtn->installEventFilter(this);
    m_playBtn = new QToolButton(bar);
    m_playBtn->setObjectName(QStringLiteral("PlayBtn"));
    m_playBtn->installEventFilter(this);
    // Pressed from the keyboard (Space, Return on the ribbon) or by a screen reader it plays as a left click
    // does; a click of the mouse plays from its release (eventFilter) and is not played twice.
    connect(m_playBtn, &QToolButton::clicked, this, [this] {
        // The call is posted, so the button finishes handling its click before playback starts and
        // perhaps disables it. The arguments stand for a plain left click without modifier keys.
        if (!m_playClickedByMouse)
            QTimer::singleShot(0, this, [this] { m_run->PlayBtnMouseUp(Qt::LeftButton, Qt::NoModifier); });
    });
    // Each button has its menu (every record or play command) on the small arrow beside it, and on a right
    // click.
    const auto popupButton = [bar](const char* name) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QLatin1String(name));
        button->setArrowType(Qt::DownArrow);
        button->setAutoRaise(true);
        return button;
    };
    QToolButton* recPopup = popupButton("RecPopupBtn1");
    recPopup->setAccessibleName(tr("Record commands"));
    connect(recPopup, &QToolButton::clicked, this, [this] { m_run->RecPopupBtn1Click(); });
    QToolButton* playPopup = popupButton("PlayPopupBtn1");
    playPopup->setAccessibleName(tr("Play commands"));
    connect(playPopup, &QToolButton::clicked, this, [this] { m_run->PlayPopupBtn1Click(); });
    barLayout->addWidget(m_recBtn);
    barLayout->setSpacing(2);
    barLayout->addWidget(recPopup);
    barLayout->addWidget(m_playBtn);
    barLayout->addWidget(playPopup);
    barLayout->addStretch(1);
    layout->addWidget(bar);
    // The stretch of 1 gives the list the spare height; the bar above and the hint panel below
    // keep the height they ask for.
    layout->addWidget(m_list->View(), 1);
    // The list itself carries the name (the widget around it only holds it and its header fields).
    m_list->ListView().setAccessibleName(tr("Actions"));
    ActionListDelegate* delegate = m_list->ListView().Delegate();
    // The theme's images may still be loading at this point. What is there is used now, and
    // OnResourcesLoaded below sets the images again and repaints the list.
    delegate->SetImages(m_theme->ListImages);
    delegate->Busy = [this] { return m_run->Playing() || m_run->Recording(); };
    // The theme can belong to the caller and outlive the window, which is why FormDestroy resets
    // this callback. It is installed before the hint panel is created, hence the null test inside.
    m_theme->OnResourcesLoaded = [this] {
        m_list->ListView().Delegate()->SetImages(m_theme->ListImages);
        m_list->ListView().viewport()->update();
        if (HintPanel != nullptr)
            HintPanel->SetDarkTheme(DarkMode());
    };
    // The list uses the interval reported by the player's input service, so the list and the
    // player agree on what a double click is.
    m_list->ListView().SetDoubleClickTime(m_run->player().Input().DoubleClickTime());
    m_list->ListView().SetOverlayHook([this](TMacroAction*) { m_overlayView->PreviewSelectedAction(); });
    connect(&m_list->ListView(), &ActionListView::PlaySelectionRequested, this, [this] {
        m_busy->RunCommand([this] {
            // The request comes from the list view and not from the QAction, so Qt does not hold
            // it back when the command is disabled. The state is tested inside RunCommand, right
            // before playing.
            if (!Command(TCommand::PlaySel)->isEnabled())
                return;
            // Alt is still held from the click: the player neither releases it nor counts it.
            m_run->recorder().IgnoreState = ssAlt;
            m_run->PlaySelActExecute();
        });
    });
    HintPanel = new THintPanel(central);
    HintPanel->SetDarkTheme(DarkMode());
    SetTag(HintPanel->CreateLbl, kTextCreateLink);
    connect(HintPanel, &THintPanel::createClicked, this, [this](int) { m_listCommands->CreateLblClick(); });
    connect(HintPanel, &THintPanel::closeClicked, this, [this](int tag) { m_shell->HintCloseBtnClick(tag); });
    layout->addWidget(HintPanel);
    setCentralWidget(central);

    // A label's place in this array is also its index in m_status, so the order must not change on
    // its own. The first label gets the stretch and takes the spare width, while the three
    // counters keep their natural width.
    const std::array<const char*, 4> names = {"StatusLbl", "StatusCountLbl", "StatusTimeLbl", "StatusPlayTimeLbl"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setObjectName(QLatin1String(names[i]));
        statusBar()->addWidget(m_status[i], i == 0 ? 1 : 0);
    }
}

// ==== Deferred start-up =================================================================================

void TqvMainFMX::DelayTimerTimer()
{
    DelayTimer->stop();
    StartupOptions& startup = *m_startup;
    if (!startup.fDoHidden)
        LogStartupMessage(QStringLiteral("checking permissions"));
    // If the permissions are refused, StartupDone stays false and neither the start-up options nor
    // the update schedule run.
    if (!m_shell->CheckPermissions()) {
        LogStartupMessage(QStringLiteral("permissions denied -> terminating"));
        Terminate();
        return;
    }
    // Maximizing wins if both wishes are set. A wish is cleared before it is carried out, so the
    // state change is applied once. A minimize wish usually gets this far only after a start by
    // the sibling, since FormCreate has already handled the user's own.
    if (startup.doMaximize) {
        startup.doMaximize = false;
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (startup.doMinimize) {
        startup.doMinimize = false;
        setWindowState(windowState() | Qt::WindowMinimized);
    }
    // The update schedule follows only when no start-up option played, recorded or stopped. Requests that
    // came before follow the command line's options.
    if (startup.RunDeferredStartup()) {
        // StartupDone is set on both ways out, after the start-up work. On this one the update
        // schedule and the restoring of the variable explorer are skipped.
        StartupDone = true;
        return;
    }
    LogStartupMessage(QStringLiteral("checking for updates"));
    m_updates->RunUpdateSchedule();
    m_variables->Restore();
    StartupDone = true;
}

void TqvMainFMX::Terminate()
{
    // A caller that supplied its own way of ending the program is used alone. Otherwise the exit
    // is posted, because QCoreApplication::exit has no effect before the event loop runs. The
    // status is copied now, so a later change of m_exitStatus no longer counts.
    m_terminated = true;
    if (m_services.Terminate)
        m_services.Terminate();
    else
        QTimer::singleShot(0, qApp, [status = m_exitStatus] { QCoreApplication::exit(status); });
}

// ==== Close request and destruction =====================================================================

void TqvMainFMX::FormCloseQuery(bool& CanClose)
{
    // Playback and recording are ended before the document is examined, so the questions below
    // concern its final content and no macro moves the mouse while the user answers.
    if (m_run->Playing())
        m_run->SetPlayingState(false);
    if (m_run->Recording())
        m_run->SetRecording(false);
    const std::uint16_t options = m_startup->CmdExtraData;
    // The export question needs the switch's bit, a document with content, and either unsaved
    // changes or a pending export. Suppose the document is modified: Yes with a successful export
    // clears the flag, and the save question below is skipped. No, or a failed export, leaves the
    // flag set, and the save question follows.
    if ((options & CmdBit::ExportAndQuit) != 0 && !IsEmpty() && (Modified() || fShouldExport)) {
        ButtonsDlgRequest question;
        question.Caption = UiText(21);
        question.Text = UiText(44);
        question.ButtonNames = {UiText(12), UiText(13)};
        question.ButtonValues = {mrYes, mrNo};
        question.DefaultResult = mrYes;
        if (dialogs().ShowButtonsDlg(question) == mrYes && ExportLxbActExecute()) {
            // Only a document that reached the sibling counts as saved.
            SetModified(false);
            fShouldExport = false;
        }
    }
    // Also in a run that quits after playing: a modified document is never given up without the question.
    if (!IsEmpty() && Modified() && !AskSaveChanges())
        CanClose = false;
    // CanClose is lowered here but never raised, so callers must pass it in as true. The settings
    // are saved even when the close is refused, and IsClosing then goes back to false.
    IsClosing = CanClose;
    SaveSettings();
}

bool TqvMainFMX::AskSaveChanges()
{
    return m_files->AskSaveChanges(true);
}

bool TqvMainFMX::SaveActExecute()
{
    return m_files->SaveActExecute();
}

void TqvMainFMX::closeEvent(QCloseEvent* event)
{
    // The loader lets messages run: a close request then waits for the end of the load.
    if (m_files != nullptr && m_files->IsLoading()) {
        m_files->CloseAfterLoad();
        event->ignore();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // Reached only when the close was agreed to. The sibling is told before the event is accepted,
    // and listeners to closed() hear of it last.
    FormClose();
    event->accept();
    emit closed();
}

void TqvMainFMX::FormClose()
{
    m_sibling->SendLxbExitSignal();
}

void TqvMainFMX::CommitData(bool allowsInteraction, bool& cancelled)
{
    cancelled = false;
    // Without permission to interact no dialog may be shown, so just the settings are saved and
    // the logout is not held up. With permission, the same questions are asked as on closing, but
    // the window itself stays open.
    if (!allowsInteraction) {
        SaveSettings();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    cancelled = !canClose;
}

void TqvMainFMX::FormDestroy()
{
    if (m_destroyed)
        return;
    // Set before anything is taken down: the window events and BusyChanged test it and keep away
    // from parts that disappear below. It also makes a second call return at once.
    m_destroyed = true;
    if (DelayTimer != nullptr)
        DelayTimer->stop();
    // A running check is cancelled and waited for; it reports nothing after this.
    m_updates->CancelCheck();
    m_sibling->SendLxbExitSignal();
    m_startup->UnbindStartupEvents();
    m_variables->Destroy();
    // The settings are saved while the parts they may be gathered from still exist; the tray, the
    // run and the file commands are released further down.
    SaveSettings();
    // The hook's callback points into the recorder: it goes before the services and the recorder do.
    RemoveInputHook();
    m_run->StopInputBlocking();
    if (m_files != nullptr)
        m_files->UnbindLoaderEvents();
    m_listCommands->DestroySearch();
    if (m_boundHooks) {
        OnExecFindImage = nullptr;
        OnExecFindText = nullptr;
        OnExecGetText = nullptr;
        OnExecGetBarcode = nullptr;
        OnExecAIFindPos = nullptr;
        TEditorContext& editors = EditorContext();
        editors.OnSetTempRecording = nullptr;
        editors.BringMainWindowToFront = nullptr;
        editors.ActivateHelp = nullptr;
        editors.OnShowActionOverlay = nullptr;
        HelpHelper().SetOnHelp({});
        // The pointer is cleared only if it still names this window, so a newer window that has
        // taken it over keeps it.
        if (g_mainWindow == this)
            g_mainWindow = nullptr;
    }
    // The theme may be the caller's and may finish loading after the window is gone. Without this
    // reset its callbacks would use the deleted list.
    if (m_theme != nullptr) {
        m_theme->OnTrayIconsLoaded = nullptr;
        m_theme->OnResourcesLoaded = nullptr;
    }
    m_tray.reset();
    // The badge, the recorder, the player and the hot keys go; the run reports idle from here on.
    m_run->Release();
    // The overlays call back into the window and the list: they go first.
    m_overlayView.reset();
    m_files.reset();
    // The rows show the document's actions, so they are emptied before the document is freed. The
    // current-macro pointer is likewise cleared first, but only if it still names this document.
    m_list->ClearRows();
    if (CurrentMacro() == m_document.get())
        SetCurrentMacro(nullptr);
    m_document.reset();
    // The temporary folder goes, unless the update waiting for installation lies in it.
    const QString temp = TempPath();
    // The update counts as lying in the folder when it exists and its own directory equals the
    // temporary folder after both paths are cleaned. For example, with the folder /tmp/qv, a
    // waiting file /tmp/qv/setup keeps it, while a recorded path whose file has gone does not. A
    // removal that fails is logged and the teardown goes on.
    if (!temp.isEmpty() && QFileInfo::exists(temp)) {
        const QString waiting = m_settings.InstallFilePath;
        const bool updateInside = !waiting.isEmpty() && QFileInfo::exists(waiting)
                                  && QDir::cleanPath(QFileInfo(waiting).absolutePath())
                                         == QDir::cleanPath(QFileInfo(temp).absoluteFilePath());
        if (!updateInside && !RemoveFolderNoFollow(temp))
            LogMessage(QStringLiteral("Could not remove the temporary folder %1").arg(temp));
    }
}

// ==== Busy state ========================================================================================

void TqvMainFMX::BusyChanged()
{
    // Called by m_busy when its state changes, which can happen before the list and the list
    // commands exist or during the teardown. The list takes input only while nothing is played,
    // recorded or loaded.
    if (m_destroyed)
        return;
    if (m_list != nullptr)
        m_list->SetAcceptsInput(!m_run->Playing() && !m_run->Recording() && !m_busy->IsLoading);
    // The find dialog does not wait for the user modally: it takes no replacement into a loading document.
    if (TFindRepDlg* find = m_listCommands != nullptr ? m_listCommands->findRepDlg() : nullptr)
        find->setEnabled(!m_busy->IsLoading);
    if (!isInitializing)
        UpdateActions();
}


int TqvMainFMX::LanguageId() const
{
    // Ids of zero or below are replaced by 9, so the updater and the sibling export, which ask
    // through this method, get a positive id in either case.
    const int id = Translator().CurLanguageID();
    return id > 0 ? id : 9;
}

// ==== Document ==========================================================================================

void TqvMainFMX::InstallStagedUpdate()
{
    m_updates->InstallStagedUpdate();
}

bool TqvMainFMX::ExportLxbActExecute()
{
    // The result matters to FormCloseQuery, which drops the modified flag only when this returns
    // true.
    return m_sibling->Export();
}

void TqvMainFMX::CreateExportCommand()
{
    // The action is added to the window itself as well as to the File menu, so it exists even
    // without that menu. In the menu it is placed directly before the CSV export. The method needs
    // both the file commands and the shell, so FormCreate calls it after CreateShell.
    auto* action = new QAction(UiText(434), this);
    action->setObjectName(QStringLiteral("ExportLxbAct"));
    connect(action, &QAction::triggered, this, [this] { m_busy->RunCommand([this] { ExportLxbActExecute(); }); });
    addAction(action);
    if (QMenu* menu = m_files->FilePopup())
        menu->insertAction(m_files->ExportCSVAct(), action);
    m_shell->CreateExportButtons(action);
}

void TqvMainFMX::ClearDocument()
{
    // A hint about the old document goes with it (and would keep the new one's hints from showing).
    m_run->HideHintPanel();
    m_files->RelativeOffset = QPoint();
    // The rows go before the document's actions are deleted, so the list is not left showing
    // actions that no longer exist.
    m_list->ClearRows();
    m_document->Clear();
    m_document->SetSaveMousePath(m_settings.DefaultSaveMousePath);
    // Option word of a new document: countdown before the after-playback action, no such action, not
    // started minimized.
    StartupOptions& startup = *m_startup;
    startup.SetMacroOpenFlag(false);
    startup.SetMacroPlayFlag(false);
    startup.SetAfterPlayCountdown(true);
    startup.SetAfterPlayShutdown(false);
    startup.SetAfterPlayRestart(false);
    startup.SetAfterPlayLock(false);
    startup.SetAfterPlayLogOut(false);
    startup.SetAfterPlaySleep(false);
    m_options->SetStartMinimized(false);
    // The member is cleared directly, without going through SetCurrentFileName. The undo steps
    // below are dropped as well, because they belong to the old document's content.
    fCurrentFileName.clear();
    m_variables->Clear();
    if (m_listCommands != nullptr)
        m_listCommands->UndoEngine().Clear();
    // This comes after the option setters above because the window options and others can call
    // SetModified. Cleared any earlier, a fresh document might end up marked as changed and
    // provoke the save question.
    fModified = false;
    m_shell->UpdatePlaybackControls();
    UpdateUI();
}

// ==== Window events =====================================================================================

void TqvMainFMX::resizeEvent(QResizeEvent* event)
{
    // Qt can deliver a resize before CreateShell has run, hence the null test. FormCreate makes up
    // for it by calling FormResize itself once the window is shown.
    QMainWindow::resizeEvent(event);
    if (m_shell != nullptr)
        m_shell->FormResize();
}

void TqvMainFMX::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The states of the commands depend on the window being minimized, shown or hidden, so the
    // three handlers here update them. They keep quiet during creation and teardown, when the
    // commands may be incomplete.
    if (event->type() == QEvent::WindowStateChange && !isInitializing && !m_destroyed)
        UpdateActions();
}

void TqvMainFMX::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!isInitializing && !m_destroyed)
        UpdateActions();
}

void TqvMainFMX::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (!isInitializing && !m_destroyed)
        UpdateActions();
}

namespace {

/// The local files a drag carries; empty for any other drag.
QStringList draggedFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    // Entries that are not local files are left out without rejecting the rest: a drag with one
    // web link and two local files gives two paths.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

} // namespace

void TqvMainFMX::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering the window with at least one local file is enough to be accepted. Whether the files
    // can be dropped at a given place is decided in dragMoveEvent as the pointer moves.
    if (draggedFiles(event->mimeData()).isEmpty()) {
        QMainWindow::dragEnterEvent(event);
        return;
    }
    event->acceptProposedAction();
}

void TqvMainFMX::dragMoveEvent(QDragMoveEvent* event)
{
    const QStringList files = draggedFiles(event->mimeData());
    if (files.isEmpty()) {
        QMainWindow::dragMoveEvent(event);
        return;
    }
    ActionListView& view = m_list->ListView();
    // The event's position is relative to the window, but the list looks up rows relative to its
    // viewport. If the viewport starts at (0, 60) in the window, a pointer at (20, 100) becomes
    // (20, 40). Outside the viewport the row is -1, meaning that no row is aimed at.
    const QPoint at = view.viewport()->mapFrom(this, event->position().toPoint());
    const int row = view.viewport()->rect().contains(at) ? view.rowAt(at.y()) : -1;
    if (m_files->DragOver(files, row)) {
        // The action is forced to a copy: were a move reported back, the program the files come
        // from might delete them.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TqvMainFMX::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The drag has gone without a drop, so the row marked by earlier moves is reset to -1, the
    // same value dragMoveEvent uses for no row.
    m_files->SetDropRow(-1);
    QMainWindow::dragLeaveEvent(event);
}

void TqvMainFMX::dropEvent(QDropEvent* event)
{
    // The paths are taken out now because the event's data is valid only while the event is
    // handled. The deferred call below works on its own copy of the list.
    const QStringList files = draggedFiles(event->mimeData());
    if (files.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    // The source reads the action from the drop itself, so the copy is set again here and not just
    // while the pointer moves.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drop may open a file and ask questions: after the drag has ended.
    QTimer::singleShot(0, this, [this, files] { m_files->DragDrop(files); });
}

} // namespace qv
