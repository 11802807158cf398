// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog's number rules and its life: showing it, the bubble help, OK with the update
// question, loading the controls from the window and the process-wide values and storing them back, the
// language list, and the hot-key fields. The form is built in PrefsDlgForm.cpp, the AI page's engines and
// checks live in PrefsDlgAI.cpp.
#include "app/settings/PrefsDlg.h"

#include "ai/AIEngine.h"
#include "ai/AIHttpClient.h"
#include "ai/AIPresets.h"
#include "ai/ui/ServerAddressEdit.h"
#include "app/settings/AppPaths.h"
#include "app/settings/AppSettings.h"
#include "app/settings/PrefsAIChecks.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/MacroTypes.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/net/Internet.h"
#include "model/ui/ExHotkeyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <bit>

namespace qv {

// ==== Number rules ========================================================================================

namespace {

/// Ceil(a / b) for b > 0.
int ceilDiv(int a, int b)
{
    // Integer division cuts toward zero, so each sign needs its own form: ceilDiv(7, 2) is 8 / 2 =
    // 4, ceilDiv(-7, 2) is -(7 / 2) = -3.
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

constexpr int kMouseIntervalRange = 2000;
constexpr int kKeyEscape = 53;
constexpr int kKeySpace = 49;

} // namespace

// Short intervals give high values. With Max 40, 200 ms gives 1800 × 40 / 2000 = 36, and 1990 ms
// gives 0.2, rounded up to 1. An interval above 2000 ms goes negative and is clamped to 1. Max
// must be at least 1, or the clamp has no valid range.
int MouseSenseOfInterval(int IntervalMs, int Max)
{
    // (2000 - Interval) / (2000 / Max) in whole numbers, so 200 ms gives exactly 36.
    return std::clamp(ceilDiv((kMouseIntervalRange - IntervalMs) * Max, kMouseIntervalRange), 1, Max);
}

// The way back for StoreControls: 36 of 40 gives 2000 - 72000 / 40 = 200 ms, and the full 40 gives
// 0. An interval between two steps comes back as a step: 210 ms loads as 36 and is stored as 200.
int MouseIntervalOfSense(int Value, int Max)
{
    // Ceil(2000 - 2000 / Max × Value) = 2000 - Floor(2000 × Value / Max).
    return kMouseIntervalRange - (kMouseIntervalRange * Value) / Max;
}

int MouseSensePercent(int Value, int Max)
{
    // Rounded up, so the lowest step does not look like nothing: 1 of 40 is 2.5 and shows as 3, 36
    // of 40 is exactly 90.
    return ceilDiv(Value * 100, Max);
}

int TimeoutSeconds(int Milliseconds)
{
    // Dividing by a double keeps the fraction for the rounding. StoreControls multiplies by 1000
    // again, so 10400 ms becomes 10 here and is written back as 10000.
    return int(roundHalfEven(Milliseconds / 1000.0));
}

bool IsRiskyHotkey(TExShortcut Key, bool CaptureField)
{
    // Zero means that no hot key is set, so there is nothing to warn about.
    if (Key == 0)
        return false;
    // The low byte holds the key code; the modifiers are bits outside it and are counted to choose
    // the rule below.
    const int code = Key & 0xFF;
    const int modifiers = std::popcount(unsigned(Key & (ExShortcut::Shift | ExShortcut::Control
                                                         | ExShortcut::Option | ExShortcut::Command)));
    // A bare key is risky, with two exceptions: Escape in every field, and Space in the capture
    // field only.
    if (modifiers == 0)
        return !(code == kKeyEscape || (CaptureField && code == kKeySpace));
    if (modifiers >= 2)
        return false;
    // With exactly one modifier the key itself decides: only a character key is risky. Two or more
    // modifiers were accepted above whatever the key.
    return IsCharacterKeyCode(code);
}

namespace {

/// A message box with one OK button.
void showMessage(IDialogService& dialogs, int CaptionId, const QString& Text)
{
    ButtonsDlgRequest box;
    box.Caption = UiText(CaptionId);
    box.Text = Text;
    box.ButtonNames = {UiText(14)};
    box.ButtonValues = {mrOk};
    box.DefaultResult = mrOk;
    dialogs.ShowButtonsDlg(box);
}

/// A confirmation with Yes and No, No the default; true for Yes.
bool confirm(IDialogService& dialogs, const QString& Text)
{
    ButtonsDlgRequest box;
    box.Caption = UiText(21);
    box.Text = Text;
    box.ButtonNames = {UiText(12), UiText(13)};
    box.ButtonValues = {mrYes, mrNo};
    box.DefaultResult = mrNo;
    // Only mrYes counts as consent; any other answer is taken as No.
    return dialogs.ShowButtonsDlg(box) == mrYes;
}

} // namespace

// The checks object has two owners, the unique_ptr and its Qt parent. The member is destroyed
// before the QObject base deletes its children, and a deleted child leaves its parent's list, so
// it is deleted once. Both helpers exist before FormCreate runs in the body.
TPrefsDlg::TPrefsDlg(IPrefsTarget& Target, QWidget* parent)
    : QDialog(parent), m_target(Target), m_checks(std::make_unique<TAIConnectionChecks>(this)),
      m_keyPoll(std::make_unique<TApiKeyPoll>())
{
    FormCreate();
}

TPrefsDlg::~TPrefsDlg()
{
    // Ends the timer, the poll and the checks also when the dialog goes away without a closing
    // Execute. In TOwningPrefsDlg the target is already destroyed at this point, so FormClose must
    // not use m_target.
    FormClose();
}

// ==== Show, OK, Reset, close ==============================================================================

void TPrefsDlg::PrepareBubbleHelp(int HelpIndex, int TabIndex)
{
    // Only remembered here: FormShow reads the tab and DelayTimerTimer the help index, so this has
    // to be called before Execute.
    ShowHelpIndex = HelpIndex;
    SwitchToTabIndex = TabIndex;
}

void TPrefsDlg::SetStayOnTop(bool on)
{
    // Qt hides a visible window when its flags change, so this belongs before the dialog is shown,
    // as Preferences::Execute does it.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

bool TPrefsDlg::Execute()
{
    // The controls are loaded afresh for each showing, because the dialog object is kept and would
    // otherwise still show what was typed before a Cancel.
    FormShow();
    const int result = exec();
    FormClose();
    return result == QDialog::Accepted;
}

void TPrefsDlg::FormShow()
{
    SilentUpdCheck->setText(UiText(1018));
    SkipCheck = true;
    LoadControls();
    SkipCheck = false;
    // Taken after loading, as the state that OKBtnClick compares with to see whether the updates
    // were switched off during this showing.
    oldUpdateCheck = UpdatesCheck->isChecked();
    // An index outside the pages, such as -1, keeps the page that was shown last.
    if (SwitchToTabIndex >= 0 && SwitchToTabIndex < kPageCount)
        SelectPage(SwitchToTabIndex);
    // The bubble needs its control on screen, and the dialog appears only in the exec() that
    // follows; the timer bridges that gap.
    DelayTimer->start();
}

void TPrefsDlg::FormClose()
{
    // The dialog object lives on after closing, so its background work has to be ended here and
    // not left to destructors. A running check goes on to its end, but its result is dropped.
    DelayTimer->stop();
    m_keyPoll->Stop();
    m_checks->Stop();
}

void TPrefsDlg::DelayTimerTimer()
{
    struct TBubble {
        int TextId;
        QWidget* At;
        TPlacement Placement;
    };
    TBubble bubble{};
    switch (ShowHelpIndex) {
    case 0: bubble = {1080, HotkeyEdit(TPrefsHotkey::Rec), TPlacement::RightCenter}; break;
    case 1: bubble = {1082, TextEngineCombo, TPlacement::RightCenter}; break;
    case 2: bubble = {1083, PauseOnKeysCheck, TPlacement::RightCenter}; break;
    case 3:
        // The one case that also moves the focus, to the field its bubble points at.
        CUAAPIKeyEdit->setFocus();
        bubble = {1082, CUAAPIKeyEdit, TPlacement::TopCenter};
        break;
    case 4: bubble = {1084, UpdatesCheck, TPlacement::RightCenter}; break;
    // Any other index, such as -1, means that no bubble was asked for.
    default: return;
    }
    m_target.Dialogs().ShowBubbleHint(UiText(bubble.TextId), bubble.At, bubble.Placement);
}

void TPrefsDlg::OKBtnClick()
{
    // A server address that is no address is said, and the dialog stays open with the text as typed.
    if (const QString problem = ServerAddressEdit->Problem(); !problem.isEmpty()) {
        showMessage(m_target.Dialogs(), 20, problem);
        SelectPage(pgAI);
        ServerAddressEdit->setFocus();
        return;
    }
    // Asked only when the box went from on to off. If the user takes that back, ProcUpdatesOff
    // checks the box again and OK carries on, storing the updates as on. This has to come before
    // StoreControls, which reads the box.
    if (!UpdatesCheck->isChecked() && oldUpdateCheck)
        ProcUpdatesOff();
    StoreControls();
    accept();
}

void TPrefsDlg::ProcUpdatesOff()
{
    IDialogService& dialogs = m_target.Dialogs();
    // A pre-release gives no choice: it tells the user and checks the box again. Otherwise the box
    // stays off only after Yes.
    if (m_target.PreRelease()) {
        showMessage(dialogs, 23, UiText(142));
        UpdatesCheck->setChecked(true);
    } else if (!confirm(dialogs, UiText(140))) {
        UpdatesCheck->setChecked(true);
    }
}

void TPrefsDlg::WarnUpdImgClick()
{
    ProcUpdatesOff();
    // The answer becomes the new starting state. After Yes the box is off and oldUpdateCheck is
    // false, so OK does not ask a second time; after No both are on, and switching off later asks
    // again.
    oldUpdateCheck = UpdatesCheck->isChecked();
}

void TPrefsDlg::ShowWarnHint(QWidget* Image)
{
    showMessage(m_target.Dialogs(), 20, Image->toolTip());
}

void TPrefsDlg::ResetBtnClick()
{
    if (confirm(m_target.Dialogs(), UiText(94)))
        ResetPage(CurrentPage());
}

// ==== Loading and storing =================================================================================

void TPrefsDlg::LoadControls()
{
    const TAppSettings& s = m_target.Settings();
    SavePathCheck->setChecked(s.DefaultSaveMousePath);
    MinDeltaEdit->setValue(s.MouseMoveDelta);
    MouseSenseBar->setValue(MouseSenseOfInterval(s.MouseMoveInterval, MouseSenseBar->maximum()));
    KeysAsCharsCheck->setChecked(s.KeysAsChars);
    NoMultipleModCheck->setChecked(s.NoModifierDownCount);
    MinSleepEdit->setValue(s.MinSleepInterval);
    GreyCheck->setChecked(s.UseGreyScaleForClicks);
    DefColorDifEdit->setValue(s.DefaultClickColorTolerance);

    BlockCheck->setChecked(s.BlockInput);
    PauseOnMouseCheck->setChecked(s.PauseOnMouse);
    PauseOnKeysCheck->setChecked(s.PauseOnKeys);
    RestoreMouseCheck->setChecked(s.RestoreMousePos);
    FixSizeCheck->setChecked(s.FixWindowRect);
    RelativeCheck->setChecked(s.RelativeMouseMove);
    VKCheck->setChecked(s.AlwaysUseVK);
    ResetOnRepeatCheck->setChecked(s.ResetState);

    // The hot keys come from the target and not from the settings; StoreControls compares with the
    // same source to find the changed ones.
    for (int kind = 0; kind < kPrefsHotkeyCount; ++kind)
        HotkeyEditsAr[std::size_t(kind)]->SetHotkey(m_target.Hotkey(TPrefsHotkey(kind)));

    ShowDelDlgCheck->setChecked(s.ShowDelDlg);
    StartMinCheck->setChecked(s.StartMinimized);
    MinOnRecCheck->setChecked(s.MinimizeOnRecord);
    MinOnPlayCheck->setChecked(s.MinimizeOnPlay);
    MinTrayCheck->setChecked(s.MinimizeToTray);
    HintsCheck->setChecked(s.ShowBubbleHints);
    TipsCheck->setChecked(s.ShowWaitTipps);
    OverlayVisCheck->setChecked(s.ShowMousePathVis);
    ShowDepCheck->setChecked(s.ShowDepActs);
    // Asked of the system and not read from the settings, so the box shows what is in force now.
    StartLoginCheck->setChecked(IsLaunchAtLoginEnabled());

    UpdatesCheck->setChecked(s.CheckUpdates);
    // A pre-release shows the box checked whatever is stored, and UpdatesCheckChange keeps it
    // disabled, so OK stores it as on.
    BetaUpdCheck->setChecked(s.ShowBetaUpdates || m_target.PreRelease());
    SilentUpdCheck->setChecked(s.SilentUpdates);
    const TInternetSettings net = InternetSettings();
    // The box knows only manual or not: every other mode loads as unchecked.
    UseProxyCheck->setChecked(net.Mode == TProxyMode::Manual);
    ProxyServerEdit->setText(net.Host);
    ProxyPortEdit->setValue(net.Port);
    ProxyUserEdit->setText(net.User);
    ProxyPwdEdit->setText(net.Password);
    TimeoutEdit->setValue(TimeoutSeconds(AIReadTimeout()));

    RefreshTextEngine();
    RefreshCUAEngine();
    FillLanguages();
    RefreshDependents();
}

void TPrefsDlg::RefreshDependents()
{
    // The handlers run on a change only: a value loaded unchanged is refreshed here.
    SavePathCheckChange();
    MouseSenseBarChange();
    BlockCheckChange();
    UseProxyCheckChange();
    UpdatesCheckChange();
}

void TPrefsDlg::SavePathCheckChange()
{
    for (QWidget* row : m_pathRows)
        row->setEnabled(SavePathCheck->isChecked());
}

void TPrefsDlg::MouseSenseBarChange()
{
    MouseSenseLbl->setText(QString::number(MouseSensePercent(MouseSenseBar->value(), MouseSenseBar->maximum())) + u'%');
}

void TPrefsDlg::BlockCheckChange()
{
    // Only the control is disabled; its check mark stays and is stored, so the choice is back when
    // blocking is switched off.
    PauseOnKeysCheck->setEnabled(!BlockCheck->isChecked());
}

void TPrefsDlg::UseProxyCheckChange()
{
    for (QWidget* control : std::as_const(m_proxyControls))
        control->setEnabled(UseProxyCheck->isChecked());
}

void TPrefsDlg::UpdatesCheckChange()
{
    const bool on = UpdatesCheck->isChecked();
    WarnUpdImg->setVisible(!on);
    SilentUpdCheck->setEnabled(on);
    BetaUpdCheck->setEnabled(on && !m_target.PreRelease());
}

void TPrefsDlg::StoreControls()
{
    // Writes straight into the target's settings with no way back, so whatever can keep the dialog
    // open or change a box has to happen in OKBtnClick before this.
    TAppSettings& s = m_target.Settings();
    s.DefaultSaveMousePath = SavePathCheck->isChecked();
    s.MouseMoveDelta = MinDeltaEdit->value();
    s.MouseMoveInterval = MouseIntervalOfSense(MouseSenseBar->value(), MouseSenseBar->maximum());
    s.KeysAsChars = KeysAsCharsCheck->isChecked();
    s.NoModifierDownCount = NoMultipleModCheck->isChecked();
    s.MinSleepInterval = MinSleepEdit->value();
    m_target.SetUseGreyScaleForClicks(GreyCheck->isChecked());
    m_target.SetDefaultClickColorTolerance(DefColorDifEdit->value());

    s.BlockInput = BlockCheck->isChecked();
    s.PauseOnMouse = PauseOnMouseCheck->isChecked();
    s.PauseOnKeys = PauseOnKeysCheck->isChecked();
    s.RestoreMousePos = RestoreMouseCheck->isChecked();
    s.FixWindowRect = FixSizeCheck->isChecked();
    m_target.SetRelativeMouseMove(RelativeCheck->isChecked());
    s.AlwaysUseVK = VKCheck->isChecked();
    s.ResetState = ResetOnRepeatCheck->isChecked();

    // A word may move from one field to another: every changed field lets go of its old word before any
    // takes its new one, so no registration is dropped by a field that gave the word away.
    std::array<bool, kPrefsHotkeyCount> changedKey{};
    // Suppose two fields swap F1 and F2. This loop sets both to 0, and the next gives each its new
    // word, so neither is still taken when it is asked for. Unchanged fields are left alone in
    // both loops and keep their registration.
    for (int kind = 0; kind < kPrefsHotkeyCount; ++kind) {
        const TPrefsHotkey k = TPrefsHotkey(kind);
        changedKey[std::size_t(kind)] = HotkeyEditsAr[std::size_t(kind)]->Hotkey() != m_target.Hotkey(k);
        if (changedKey[std::size_t(kind)] && m_target.Hotkey(k) != 0)
            m_target.SetHotkey(k, 0);
    }
    for (int kind = 0; kind < kPrefsHotkeyCount; ++kind) {
        const TExShortcut key = HotkeyEditsAr[std::size_t(kind)]->Hotkey();
        // A field that was emptied needs nothing more: the first loop has already released its
        // word.
        if (changedKey[std::size_t(kind)] && key != 0)
            m_target.SetHotkey(TPrefsHotkey(kind), key);
    }

    s.ShowDelDlg = ShowDelDlgCheck->isChecked();
    s.StartMinimized = StartMinCheck->isChecked();
    s.MinimizeOnRecord = MinOnRecCheck->isChecked();
    s.MinimizeOnPlay = MinOnPlayCheck->isChecked();
    m_target.SetMinimizeToTray(MinTrayCheck->isChecked());
    s.ShowBubbleHints = HintsCheck->isChecked();
    s.ShowWaitTipps = TipsCheck->isChecked();
    m_target.SetShowOverlayVis(OverlayVisCheck->isChecked());
    m_target.SetShowDepActs(ShowDepCheck->isChecked());

    m_target.SetDoUpdates(UpdatesCheck->isChecked());
    s.ShowBetaUpdates = BetaUpdCheck->isChecked();
    m_target.SetSilentUpdates(SilentUpdCheck->isChecked());
    // Starts from the current values, so whatever the dialog does not show is kept. The timeouts
    // below are handled the same way.
    TInternetSettings net = InternetSettings();
    // Only "none" and "manual" can be chosen here: a stored mode 2 becomes "none".
    net.Mode = UseProxyCheck->isChecked() ? TProxyMode::Manual : TProxyMode::None;
    // Stored even with the proxy switched off, so the address and the login are there again when
    // it is switched back on.
    net.Host = ProxyServerEdit->text();
    net.Port = ProxyPortEdit->value();
    net.User = ProxyUserEdit->text();
    net.Password = ProxyPwdEdit->text();
    SetInternetSettings(net);
    TAITimeouts timeouts = AITimeouts();
    timeouts.ReadTimeout = TimeoutEdit->value() * 1000;
    SetAITimeouts(timeouts);

    // The keys last, each set between the checks of its engine.
    if (const auto engine = EngineOf(TextEngine(DefAITextEngine())))
        m_checks->SetKey(engine, TextAPIKeyEdit->text().trimmed());
    // Without an engine the key is not set. While a check of the engine runs, SetKey lets the key
    // wait; the Stop in FormClose drops waiting checks but not such a key, so it is set once the
    // check ends. Trimming removes blanks around a pasted key.
    if (const auto engine = EngineOf(CUAEngine(DefAICUAEngine())))
        m_checks->SetKey(engine, CUAAPIKeyEdit->text().trimmed());
    m_target.PrefsStored();
}

void TPrefsDlg::FillLanguages()
{
    const TTranslator& tr = Translator();
    // Clearing and filling the list changes its current index. Without the flag LangComboChange
    // would take that for a choice and switch the language.
    SkipLang = true;
    LangCombo->clear();
    LangCombo->addItem(UiText(994));
    for (int i = 0; i < tr.LanguageCount(); ++i)
        LangCombo->addItem(tr.LanguageById(i));
    // Entry 0 stands for the system's language, so the translator's languages are shifted by one:
    // current language 2 is entry 3.
    LangCombo->setCurrentIndex(m_target.Settings().Language == 0 ? 0 : tr.CurrentLanguage() + 1);
    SkipLang = false;
}

void TPrefsDlg::LangComboChange(int Index)
{
    // An index below 0 means that no entry is selected, as in an emptied list.
    if (SkipLang || Index < 0)
        return;
    TTranslator& tr = Translator();
    // A choice takes effect at once and does not wait for OK. Entry 1 is language 0 of the
    // translator; entry 0 looks up the system's language instead.
    if (Index == 0)
        InitLanguage(tr, SystemLanguageId());
    else
        tr.SetCurrentLanguage(Index - 1);
    m_target.Settings().Language = Index;
    m_target.TranslateUI(Index == 0);
    // The text of entry 0 is itself translated, so it is fetched again after the language changed.
    // The flag keeps these edits of the list from calling this handler again.
    SkipLang = true;
    LangCombo->setItemText(0, UiText(994));
    if (Index == 0)
        LangCombo->setCurrentIndex(0);
    SkipLang = false;
    TranslateForm();
}

// ==== Hot keys ============================================================================================

void TPrefsDlg::RecHkEditHotkeyAllowed(TExHotkeyEditFMX* Sender, TExShortcut Key, bool& Allow)
{
    // An empty field clashes with nothing, so several fields may be empty together.
    if (Key == 0)
        return;
    // Compares with what the fields show now, not with the stored hot keys, so a word cleared in
    // one field can be used in another before OK. Allow is only ever set to false: the caller has
    // to start it as true.
    for (const TExHotkeyEditFMX* edit : HotkeyEditsAr)
        if (edit != Sender && edit->Hotkey() == Key)
            Allow = false;
}

void TPrefsDlg::RecHkEditChange(TExHotkeyEditFMX* Sender)
{
    // Both arrays share one index per hot key, so the field's position finds its warning image.
    // Only the capture field passes true, which lets a bare Space go without a warning.
    for (std::size_t i = 0; i < HotkeyEditsAr.size(); ++i)
        if (HotkeyEditsAr[i] == Sender)
            WarnImgsAr[i]->setVisible(IsRiskyHotkey(Sender->Hotkey(), Sender == HotkeyEdit(TPrefsHotkey::Capture)));
}

void TPrefsDlg::DoHotkeyPressed(TExShortcut Key)
{
    auto* focused = qobject_cast<TExHotkeyEditFMX*>(focusWidget());
    // The cast gives null when nothing or another kind of control has the focus. A hot-key field
    // that is not one of the dialog's own is turned away as well.
    if (focused == nullptr || std::find(HotkeyEditsAr.begin(), HotkeyEditsAr.end(), focused) == HotkeyEditsAr.end())
        return;
    bool allow = true;
    RecHkEditHotkeyAllowed(focused, Key, allow);
    // The rule against duplicates holds here too: a word that another field shows is dropped and
    // the focused field keeps its own.
    if (allow)
        focused->SetHotkey(Key);
}

// ==== Factory =============================================================================================

namespace {

/// The dialog with the target it owns.
class TOwningPrefsDlg final : public TPrefsDlg
{
public:
    // The base class is initialised first, so *Target is read before the pointer is moved into
    // m_owned. Target must not be null, and the object itself does not move, so the base's
    // reference stays valid.
    TOwningPrefsDlg(std::unique_ptr<IPrefsTarget> Target, QWidget* parent)
        : TPrefsDlg(*Target, parent), m_owned(std::move(Target))
    {
    }

private:
    // Destroyed before the base class part, so the base destructor runs without a target.
    std::unique_ptr<IPrefsTarget> m_owned;
};

} // namespace

std::unique_ptr<IPrefsDialog> MakePrefsDlg(std::unique_ptr<IPrefsTarget> Target, QWidget* parent)
{
    return std::make_unique<TOwningPrefsDlg>(std::move(Target), parent);
}

} // namespace qv
