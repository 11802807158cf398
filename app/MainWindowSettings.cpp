// SPDX-License-Identifier: GPL-3.0-or-later
// The window's share of the settings: the settings read into the window, the player, the recorder and the
// process-wide targets and written back from them, and the translation of the window.
#include "app/MainWindow.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListView.h"
#include "app/settings/AppPaths.h"
#include "app/settings/AppSettings.h"
#include "app/settings/SecretArrivals.h"
#include "app/shell/HintPanel.h"
#include "app/shell/ShellLayout.h"
#include "app/update/Updates.h"
#include "app/document/FileCommands.h"
#include "app/list/FindRepDlg.h"
#include "app/list/ListCommands.h"
#include "app/list/MainActionList.h"
#include "app/document/CommandLine.h"
#include "app/document/StartupOptions.h"
#include "app/settings/WindowOptions.h"
#include "app/variables/VariableExplorer.h"
#include "engine/input/IO.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "model/ActionListTexts.h"
#include "model/ExShortcuts.h"
#include "model/IOConsts.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/CheckBoxDlg.h"
#include "model/ui/ControlNames.h"
#include "model/ui/ExHotkeyEdit.h"
#include "platform/Platform.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace qv {

namespace {

/// The list columns whose widths the settings keep ("ColWidth2" to "ColWidth4").
constexpr std::array<std::pair<int TAppSettings::*, int>, 3> kStoredColumns{
    {{&TAppSettings::ColWidth2, ActionListController::ActCol},
     {&TAppSettings::ColWidth3, ActionListController::ValCol},
     {&TAppSettings::ColWidth4, ActionListController::LabelCol}}};

/// Key-name table entries and the text number each takes its name from; the second Cmd entry and the
/// further Shift, Ctrl and Alt entries take the same names as the first ones.
struct TKeyNameText {
    int Entry;
    int TextId;
};
constexpr std::array<TKeyNameText, 25> kKeyNameTexts = {{
    {0, 650},  {1, 651},  {2, 652},  {3, 665},  {4, 666},  {5, 667},  {7, 653},  {8, 654},  {9, 655},
    {10, 656}, {11, 657}, {12, 658}, {13, 659}, {14, 660}, {15, 661}, {16, 662}, {17, 664}, {18, 672},
    {19, 672}, {39, 665}, {40, 665}, {41, 666}, {42, 666}, {43, 667}, {44, 667},
}};
constexpr int kNumEnterEntry = 108;
constexpr int kEnterText = 652;
/// The message box's menu: "Copy", "Save to file" and the save panel's filter.
constexpr int kTextCopy = 426;
constexpr int kTextSaveToFile = 1905;
constexpr int kTextTextFilesFilter = 1111;
/// Texts of our own: the settings file cannot be saved (the file, the system's reason); it could not be read
/// and every setting was reset (the file, where the old one is kept).
constexpr int kSettingsNotSavedText = 2150;
constexpr int kSettingsResetText = 2151;
static_assert(KeyNameTable[0].keyCode == 51 && KeyNameTable[17].keyCode == 117 && KeyNameTable[18].keyCode == 55);
static_assert(KeyNameTable[19].keyCode == 55 && KeyNameTable[39].keyCode == 56 && KeyNameTable[44].keyCode == 58);
static_assert(KeyNameTable[kNumEnterEntry].keyCode == 76);

} // namespace

void TqvMainFMX::TranslateUI(bool DefLang)
{
    m_options->SetDefLang(DefLang);
    const TTranslator& translator = Translator();
    // Message boxes take their titles (20 to 23) and buttons (12 to 15) from the table at each question;
    // their message offers Copy and Save to file.
    SetCheckBoxDlgMenu(true, translator.CleanText(kTextCopy), translator.CleanText(kTextSaveToFile),
                       FileFilterFromText(UiText(kTextTextFilesFilter)));
    Translate(translator, this);
    for (QAction* action : findChildren<QAction*>())
        if (Tag(action) > 0)
            TranslateAction(translator, action);
    m_shell->RetranslateLayout();
    NameControls(this); // names made from captions follow the new texts
    if (const QString prompt = translator.CleanText(689); !prompt.isEmpty())
        SetHotkeyEditPromptText(prompt);

    // Key names of the shortcut texts; a number the table lacks keeps the name in force.
    for (const TKeyNameText& k : kKeyNameTexts)
        if (const QString name = translator.CleanText(k.TextId); !name.isEmpty())
            SetKeyNameText(k.Entry, name);
    if (const QString enter = translator.CleanText(kEnterText); !enter.isEmpty())
        SetKeyNameText(kNumEnterEntry, QStringLiteral("Num ") + enter);
    // The modifier names and the text of no shortcut; a number the table lacks keeps the English name.
    const auto named = [&translator](int id, const char* english) {
        const QString text = translator.CleanText(id);
        return text.isEmpty() ? QString::fromLatin1(english) : text;
    };
    SetShortcutModifierTexts(named(665, "Shift"), named(666, "Ctrl"), named(667, "Alt"), named(668, "Win"),
                             named(671, "None"));

    m_shell->UpdateMenuCaptions(true);
    if (m_files != nullptr)
        m_files->UpdateTipPanel();

    // The insert commands' captions, the lettered ones with their letter.
    static const QRegularExpression letterSuffix(QStringLiteral(" \\[.\\]$"));
    for (const TInsertCommand& c : InsertCommands()) {
        QAction* action = m_listCommands->EditCommand(QLatin1String(c.Name));
        if (action == nullptr || c.TextId == 0)
            continue;
        QString caption = translator.GetCaption(c.TextId, action->text().remove(letterSuffix));
        for (const auto& [letter, name] : ShellLayout::ShortcutLetters())
            if (QLatin1String(name) == QLatin1String(c.Name))
                caption += QStringLiteral(" [%1]").arg(QChar(QLatin1Char(letter)).toUpper());
        action->setText(caption);
    }
    if (m_shell->TranslateRunDialogs)
        m_shell->TranslateRunDialogs();
    m_variables->Translate();
    if (TFindRepDlg* find = m_listCommands->findRepDlg())
        find->Translate();
}

// ==== Settings ==========================================================================================

TSettingsContext TqvMainFMX::SettingsContext()
{
    TSettingsContext context;
    context.FileName = AppDataPath() + kSettingsFileName;
    context.ScrambleKey = ScrambleKey();
    context.Secrets = m_services.Secrets;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        context.WorkArea = screen->availableGeometry();
    context.Dialogs = m_services.Dialogs;
    context.EngineProviders = RegisteredEngineProviders();
    return context;
}

void TqvMainFMX::LoadSettings()
{
    m_settings = CurrentAppSettings(toDateTimeNumber(m_services.Platform->clock->now()));
    m_settings.DoUpdatesNag = m_startup->DoUpdatesNag;
    // A file named on the command line waits in fCurrentFileName; the document gets a name only once a
    // file is opened.
    TStartDocument start;
    start.CurrentFileName = fCurrentFileName;
    start.OpenOrPlayRequested = m_startup->OpenRequested() || m_startup->PlayRequested();
    const QString named = fCurrentFileName;
    fCurrentFileName.clear();
    ActionListView& list = m_list->ListView();
    for (const auto& [width, column] : kStoredColumns)
        m_settings.*width = list.columnWidth(column);
    TSettingsContext context = SettingsContext();
    context.Modifiers = m_run->player().Input().CurrentModifierFlags();
    const QString startDocument = qv::LoadSettings(m_settings, context, start);
    // The keyring is asked for a secret only when something needs it.
    m_secretArrivals->Start();
    if (!m_settings.BrokenFileKept.isEmpty()) {
        // Told once the window shows: the start goes on with the defaults.
        QTimer::singleShot(0, this, [this, file = context.FileName, kept = m_settings.BrokenFileKept] {
            TellSettingsProblem(FormatUiText(UiText(kSettingsResetText), {file, kept}));
        });
    }
    m_options->SetDefLang(ApplyLanguageSetting(Translator(), m_settings.Language));
    // The pin first: a change of the window's flags makes a new native window, which would not keep a
    // place given before it.
    m_shell->SetStayOnTop(m_settings.StayOnTop);
    if (const QRect& bounds = m_settings.Window.Bounds; bounds.isValid()) {
        resize(bounds.size());
        move(bounds.topLeft()); // a top-level window's move places its frame
    }
    m_startup->doMaximize = m_settings.Window.Maximized;
    // A width from the file is outside input: a section never becomes narrower than the header allows.
    for (const auto& [width, column] : kStoredColumns)
        list.setColumnWidth(column, qMax(m_settings.*width, list.horizontalHeader()->minimumSectionSize()));
    m_updates->updateOldVer = m_settings.oldVersion;
    ApplySettings();
    m_document->SetSaveMousePath(m_settings.DefaultSaveMousePath);
    m_files->UpdateRecentFilesMenu();
    // A file named on the command line opens, or says why not (also when it is gone: the settings then
    // open nothing); else the last document, when it is still there.
    if (!named.isEmpty()) {
        if (!m_files->LoadFromFile(named))
            m_startup->fStartFileProblem = m_files->LastLoadProblem();
    } else if (!startDocument.isEmpty()) {
        m_files->LoadFromFile(startDocument);
    }
}

void TqvMainFMX::ApplySettings()
{
    const TAppSettings& s = m_settings;
    Player& p = m_run->player();
    p.fRestoreMousePos = s.RestoreMousePos;
    p.ffResetStateOnRepeat = s.ResetState;
    p.fFixWindowRect = s.FixWindowRect;
    p.fAlwaysUseVK = s.AlwaysUseVK;
    p.fBlockInput = s.BlockInput;
    p.fPauseOnMouse = s.PauseOnMouse;
    p.fPauseOnKeys = s.PauseOnKeys;
    p.fRelativeMouseMove = s.RelativeMouseMove;
    p.fDoBubbleHints = s.ShowBubbleHints;
    p.fShowHelpTipps = s.ShowWaitTipps;
    p.fShowOverlayVis = s.ShowMousePathVis;
    p.UseGreyScaleForClicks = s.UseGreyScaleForClicks;
    TRecorderSettings& r = m_run->recorder().Settings();
    r.fMinSleepInterval = s.MinSleepInterval;
    r.fMinMouseInterval = s.MouseMoveInterval;
    r.fMinMouseDelta = s.MouseMoveDelta;
    r.fMouseUpDownSleep = s.MouseUpDownSleep;
    r.fKeysAsChars = s.KeysAsChars;
    r.fCharsAsText = s.CharsAsText;
    r.fNoModifierCount = s.NoModifierDownCount;
    r.fDoCleanUp = s.CleanUp;
    r.fCountSameActions = s.CountSameActions;
    HintPanel->SetShowHelpTipps(s.ShowWaitTipps);
    ApplyProcessWide(s);
    m_run->SetHotkey(RunControl::THotkeyKind::Rec, TExShortcut(s.RecordStartStop));
    m_run->SetHotkey(RunControl::THotkeyKind::NewRec, TExShortcut(s.NewRecord));
    m_run->SetHotkey(RunControl::THotkeyKind::Play, TExShortcut(s.PlayPause));
    m_run->SetHotkey(RunControl::THotkeyKind::PlayPos, TExShortcut(s.PlayPos));
    m_run->SetHotkey(RunControl::THotkeyKind::PlaySel, TExShortcut(s.PlaySel));
    m_run->SetHotkey(RunControl::THotkeyKind::Stop, TExShortcut(s.Stop));
    EditorContext().CaptureHotkey = TExShortcut(s.RecordAction);
}

void TqvMainFMX::CaptureSettings()
{
    TAppSettings& s = m_settings;
    s.RecordStartStop = m_run->Hotkey(RunControl::THotkeyKind::Rec);
    s.NewRecord = m_run->Hotkey(RunControl::THotkeyKind::NewRec);
    s.PlayPause = m_run->Hotkey(RunControl::THotkeyKind::Play);
    s.PlayPos = m_run->Hotkey(RunControl::THotkeyKind::PlayPos);
    s.PlaySel = m_run->Hotkey(RunControl::THotkeyKind::PlaySel);
    s.Stop = m_run->Hotkey(RunControl::THotkeyKind::Stop);
    // The client area's place less the frame's margins (those of the current state: a maximized window's
    // frame may be narrower than the normal one's by its borders).
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    s.Window.Bounds = QRect(normal.topLeft() - frameOffset, normal.size());
    s.Window.Maximized = isMaximized();
    s.StayOnTop = m_shell->StayOnTop();
    s.Language = LanguageSettingValue(Translator(), m_options->DefLang());
    for (const auto& [width, column] : kStoredColumns)
        s.*width = m_list->ListView().columnWidth(column);
    s.LastDocument = m_files != nullptr && m_files->IsInExportPath() ? QString() : fCurrentFileName;
    s.oldVersion = m_updates->updateOldVer;
    CaptureProcessWide(s);
}

void TqvMainFMX::SaveSettings()
{
    if (AppDataPath().isEmpty())
        return;
    CaptureSettings();
    const bool exported = m_files != nullptr && m_files->IsInExportPath();
    const QString file = AppDataPath() + kSettingsFileName;
    QString reason;
    if (qv::SaveSettings(m_settings, SettingsContext(), exported, &reason))
        return;
    LogMessage(QStringLiteral("Settings could not be saved to %1: %2").arg(file, reason));
    // Once a run: the later saves fail for the same reason.
    if (!std::exchange(m_toldSettingsNotSaved, true))
        TellSettingsProblem(FormatUiText(UiText(kSettingsNotSavedText), {file, reason}));
}

void TqvMainFMX::TellSettingsProblem(const QString& Text)
{
    // A silent or hidden run asks nobody: the log has the line.
    if ((m_startup->CmdExtraData & CmdBit::SilentStart) != 0 || m_startup->fDoHidden || m_destroyed)
        return;
    m_run->ShowErrorMessage(Text);
}

} // namespace qv
