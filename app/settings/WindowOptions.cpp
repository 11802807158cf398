// SPDX-License-Identifier: GPL-3.0-or-later
// The window's options: the document's and the window's properties with their side work, the version text,
// the pointer step, the translation of the window, and the settings read into it and written from it.
#include "app/MainWindow.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListView.h"
#include "app/settings/AppPaths.h"
#include "app/settings/AppSettings.h"
#include "app/shell/HintPanel.h"
#include "app/update/Updates.h"
#include "app/settings/BuildInfo.h"
#include "app/shell/CommandStates.h"
#include "app/shell/ShellLayout.h"
#include "app/document/FileCommands.h"
#include "app/list/FindRepDlg.h"
#include "app/list/ListCommands.h"
#include "app/list/MainActionList.h"
#include "app/settings/Theme.h"
#include "app/variables/VariableExplorer.h"
#include "engine/input/IO.h"
#include "engine/play/MousePath.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "engine/ui/FormHelpers.h"
#include "model/ExShortcuts.h"
#include "model/IOConsts.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/CheckBoxDlg.h"
#include "model/ui/ExHotkeyEdit.h"
#include "platform/Platform.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QRegularExpression>
#include <QToolButton>

namespace qv {

namespace {

/// The list columns whose widths the settings keep ("ColWidth2" to "ColWidth4").
constexpr std::array<std::pair<int TAppSettings::*, int>, 3> kStoredColumns{
    {{&TAppSettings::ColWidth2, ActionListController::ActCol},
     {&TAppSettings::ColWidth3, ActionListController::ValCol},
     {&TAppSettings::ColWidth4, ActionListController::LabelCol}}};

constexpr int kEnglishId = 9;
constexpr int kGermanId = 7;

/// Sets the checked state of the window's child action and the pressed state of the button named.
void reflect(QObject* window, const char* actionName, const char* buttonName, bool on)
{
    if (auto* action = window->findChild<QAction*>(QLatin1String(actionName)))
        action->setChecked(on);
    if (auto* button = window->findChild<QToolButton*>(QLatin1String(buttonName))) {
        button->setCheckable(true);
        button->setChecked(on);
    }
}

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
static_assert(KeyNameTable[0].keyCode == 51 && KeyNameTable[17].keyCode == 117 && KeyNameTable[18].keyCode == 55);
static_assert(KeyNameTable[19].keyCode == 55 && KeyNameTable[39].keyCode == 56 && KeyNameTable[44].keyCode == 58);
static_assert(KeyNameTable[kNumEnterEntry].keyCode == 76);

} // namespace

// ==== The document's options ============================================================================

bool TqvMainFMX::SaveMousePath() const
{
    return m_document->SaveMousePath();
}

void TqvMainFMX::SetSaveMousePath(bool Value)
{
    if (Value == m_document->SaveMousePath())
        return;
    m_document->SetSaveMousePath(Value);
    if (!Value)
        MergeMouseMoves();
    SetModified(true);
}

bool TqvMainFMX::RelativeMouseMove() const
{
    return m_settings.RelativeMouseMove || m_document->RelativeMouseMove();
}

void TqvMainFMX::SetRelativeMouseMove(bool Value)
{
    m_settings.RelativeMouseMove = Value;
    m_run->player().fRelativeMouseMove = Value;
    if (!Value && m_document->RelativeMouseMove()) {
        m_document->SetRelativeMouseMove(false);
        SetModified(true);
    }
}

// ==== The window's and the process's options ============================================================

bool TqvMainFMX::ShowDepActs() const
{
    return m_settings.ShowDepActs;
}

void TqvMainFMX::SetShowDepActs(bool Value)
{
    if (Value == m_settings.ShowDepActs)
        return;
    m_settings.ShowDepActs = Value;
    UpdateActions();
}

bool TqvMainFMX::StartMinimized() const
{
    return (m_startup->CmdExtraData & CmdBit::StartMinimized) != 0 || m_settings.StartMinimized;
}

void TqvMainFMX::SetStartMinimized(bool Value)
{
    const std::uint16_t word = m_document->CmdExtraData();
    m_document->SetCmdExtraData(Value ? std::uint16_t(word | CmdBit::StartMinimized)
                                      : std::uint16_t(word & ~CmdBit::StartMinimized));
}

bool TqvMainFMX::ForceMinToTray() const
{
    return (m_startup->CmdExtraData & CmdBit::ForceMinToTray) != 0;
}

bool TqvMainFMX::MinimizeToTray() const
{
    return m_settings.MinimizeToTray;
}

void TqvMainFMX::SetMinimizeToTray(bool Value)
{
    m_settings.MinimizeToTray = Value;
}

bool TqvMainFMX::ShowOverlayVis() const
{
    return m_settings.ShowMousePathVis;
}

void TqvMainFMX::SetShowOverlayVis(bool Value)
{
    m_settings.ShowMousePathVis = Value;
    m_run->player().fShowOverlayVis = Value;
    reflect(this, "OverlayToggleAct", "ShowOverlaysBtn", Value);
}

bool TqvMainFMX::ShowVariables() const
{
    return m_settings.ShowVariables;
}

void TqvMainFMX::SetShowVariables(bool Value)
{
    m_settings.ShowVariables = Value;
    reflect(this, "DebugToggleAct", "ShowVarsBtn", Value);
    m_variables->Show(Value);
}

bool TqvMainFMX::ShowLineNumbers() const
{
    return m_settings.ShowLineNumbers;
}

void TqvMainFMX::SetShowLineNumbers(bool Value)
{
    if (Value == m_settings.ShowLineNumbers && Value == m_list->ListView().ShowLineNumbers())
        return;
    m_settings.ShowLineNumbers = Value;
    m_list->ListView().SetShowLineNumbers(Value);
    reflect(this, "LineNumToggleAct", "ShowLNBtn", Value);
    if (LayoutHeaderControls)
        LayoutHeaderControls();
}

bool TqvMainFMX::doUpdates() const
{
    return m_settings.CheckUpdates;
}

void TqvMainFMX::SetDoUpdates(bool Value)
{
    m_settings.CheckUpdates = Value;
}

bool TqvMainFMX::SilentUpdates() const
{
    return m_settings.SilentUpdates;
}

void TqvMainFMX::SetSilentUpdates(bool Value)
{
    m_settings.SilentUpdates = Value;
}

bool TqvMainFMX::UseGreyScaleForClicks() const
{
    return DefUseGreyScaleForClicks;
}

void TqvMainFMX::SetUseGreyScaleForClicks(bool Value)
{
    DefUseGreyScaleForClicks = Value;
    m_settings.UseGreyScaleForClicks = Value;
    m_run->player().UseGreyScaleForClicks = Value;
}

int TqvMainFMX::DefaultClickColorTolerance() const
{
    return DefClickColorTolerance;
}

void TqvMainFMX::SetDefaultClickColorTolerance(int Value)
{
    DefClickColorTolerance = Value;
    m_settings.DefaultClickColorTolerance = Value;
}

int TqvMainFMX::DefaultImgSearchAlgo() const
{
    return DefImgSearchAlgo;
}

void TqvMainFMX::SetDefaultImgSearchAlgo(int Value)
{
    DefImgSearchAlgo = std::uint8_t(Value);
    m_settings.DefaultImgSearchAlgo = Value;
}

bool TqvMainFMX::AutoThemeChange() const
{
    return m_theme->fAutoThemeChange;
}

void TqvMainFMX::SetAutoThemeChange(bool Value)
{
    m_theme->fAutoThemeChange = Value;
    platform::IAppearance* appearance = m_services.Platform->appearance.get();
    if (!Value || appearance == nullptr)
        return;
    const bool light = appearance->isLight();
    m_theme->SetOSLight(light);
    m_theme->SetAppsLight(light);
}

bool TqvMainFMX::AppsLight() const
{
    return m_theme->AppsLight();
}

void TqvMainFMX::SetAppsLight(bool Value)
{
    m_theme->SetAppsLight(Value);
}

bool TqvMainFMX::OSLight() const
{
    return m_theme->OSLight();
}

void TqvMainFMX::SetOSLight(bool Value)
{
    m_theme->SetOSLight(Value);
}

// ==== Functions =========================================================================================

QString TqvMainFMX::GetAppVersionStr(bool Long) const
{
    (void)Long;
    QString text = QLatin1Char(' ') + VersionStr;
    if (IsBetaBuild && !fDoNoBeta)
        text += QStringLiteral(" Beta");
    return text;
}

int TqvMainFMX::GetMouseDelta(int Speed)
{
    return qv::GetMouseDelta(Speed);
}

bool TqvMainFMX::IsWindowMinimized() const
{
    return TFormHelper::IsWindowMinimized(*m_services.Platform->windows, this);
}

int TqvMainFMX::SwitchLanguageId(int CurrentId)
{
    return CurrentId == kEnglishId ? kGermanId : kEnglishId;
}

void TqvMainFMX::TranslateUI(bool DefLang)
{
    fDefLang = DefLang;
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

    UpdateMenuCaptions(true);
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
    // A named file is dropped only when it is gone.
    if (!named.isEmpty() && startDocument.isEmpty())
        m_startup->fStartFileProblem = QDir::toNativeSeparators(named) + QStringLiteral(": no such file");
    fDefLang = ApplyLanguageSetting(Translator(), m_settings.Language);
    if (m_settings.Window.Bounds.isValid())
        setGeometry(m_settings.Window.Bounds);
    m_startup->doMaximize = m_settings.Window.Maximized;
    m_shell->SetStayOnTop(m_settings.StayOnTop);
    // A width from the file is outside input: a section never becomes narrower than the header allows.
    for (const auto& [width, column] : kStoredColumns)
        list.setColumnWidth(column, qMax(m_settings.*width, list.horizontalHeader()->minimumSectionSize()));
    m_updates->updateOldVer = m_settings.oldVersion;
    ApplySettings();
    m_document->SetSaveMousePath(m_settings.DefaultSaveMousePath);
    m_files->UpdateRecentFilesMenu();
    if (!startDocument.isEmpty()) {
        m_files->LoadFromFile(startDocument);
        if (!named.isEmpty())
            m_startup->fStartFileProblem = m_files->LastLoadProblem();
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
    s.Window.Bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    s.Window.Maximized = isMaximized();
    s.StayOnTop = m_shell->StayOnTop();
    s.Language = LanguageSettingValue(Translator(), fDefLang);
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
    if (!qv::SaveSettings(m_settings, SettingsContext(), exported))
        LogMessage(QStringLiteral("Settings could not be saved to %1").arg(AppDataPath() + kSettingsFileName));
}

} // namespace qv
