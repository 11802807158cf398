// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences dialog: six pages (recording, playback, hot keys, user interface, network and updates, AI)
// chosen in a tree on the left. Every show loads the controls from the window (IPrefsTarget) and the
// process-wide values; OK asks the update question when the update check is being switched off and then
// writes everything back. While it shows, registered hot keys are typed into the focused hot-key field.
//
// The AI page sets the engines' keys, checks their connection in the background (TAIConnectionChecks), opens
// the plug-in wizard for engines that need configuring and can poll the screen-grounding service for a new
// key (TApiKeyPoll); closing the dialog stops both, so no late answer reaches it.
//
// Made once by the window on first use and kept for the run. Main thread only.
#pragma once

#include "ai/AIEngine.h"
#include "app/settings/Preferences.h"
#include "app/settings/PrefsTarget.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace qv {

class TAIConnectionChecks;
class TApiKeyPoll;
class TExHotkeyEditFMX;
class TServerAddressEdit;

// ---- The dialog's number rules (pure) ----

/// The mouse sensitivity bar's maximum.
inline constexpr int kMouseSenseMax = 40;
/// The bar position of a minimum mouse interval: Ceil((2000 - Interval) / (2000 / Max)), within 1..Max.
[[nodiscard]] int MouseSenseOfInterval(int IntervalMs, int Max = kMouseSenseMax);
/// The minimum mouse interval of a bar position: Ceil(2000 - 2000 / Max × Value).
[[nodiscard]] int MouseIntervalOfSense(int Value, int Max = kMouseSenseMax);
/// The percentage the bar's label shows: Ceil(Value / Max × 100).
[[nodiscard]] int MouseSensePercent(int Value, int Max = kMouseSenseMax);
/// A read time-out in milliseconds as whole seconds, halves to even.
[[nodiscard]] int TimeoutSeconds(int Milliseconds);
/// Whether a hot key may interfere with other programs: any key but Escape without modifiers (and Space in
/// the capture field), and a single modifier with a key that types a character. Two or more modifiers, and
/// one with a key that types nothing, are safe; 0 is never risky.
[[nodiscard]] bool IsRiskyHotkey(TExShortcut Key, bool CaptureField);

class TPrefsDlg : public QDialog, public IPrefsDialog
{
    Q_OBJECT

public:
    /// The pages in the tree's order; their numbers are the tab numbers callers pass.
    enum TPage : int { pgRecording, pgPlayback, pgHotkeys, pgUI, pgNetwork, pgAI, kPageCount };

    /// Target must outlive the dialog.
    explicit TPrefsDlg(IPrefsTarget& Target, QWidget* parent = nullptr);
    ~TPrefsDlg() override;

    // ---- IPrefsDialog ----
    void PrepareBubbleHelp(int HelpIndex, int TabIndex) override;
    [[nodiscard]] bool IsVisible() override { return isVisible(); }
    void SetStayOnTop(bool on) override;
    /// FormShow, the modal loop, FormClose; true for OK.
    bool Execute() override;
    /// The focused hot-key field takes Key unless another field holds it.
    void DoHotkeyPressed(TExShortcut Key) override;

    // ---- The form's events (public for tests) ----
    void FormShow();
    void FormClose();
    void OKBtnClick();
    void ResetBtnClick();
    void DelayTimerTimer();
    /// The warning picture of the update check in the theme's variant.
    void UpdateAppStyle();
    void ProcUpdatesOff();
    void LangComboChange(int Index);
    void TextEngineComboChange(int Index);
    void AITextRefreshState();
    void AICUARefreshState();
    void VisitTextAIBtnClick();
    void VisitCUAAIBtnClick();
    void AITextConfigBtnClick();
    void WarnUpdImgClick();

    [[nodiscard]] int CurrentPage() const;
    void SelectPage(int Page);
    /// The text engine and the object-search engine the AI page shows; null when none.
    [[nodiscard]] std::shared_ptr<TAIEngine> TextEngineOfPage() const;
    [[nodiscard]] std::shared_ptr<TAIEngine> CUAEngineOfPage() const;
    /// The hot-key field of a kind.
    [[nodiscard]] TExHotkeyEditFMX* HotkeyEdit(TPrefsHotkey Kind) const { return HotkeyEditsAr[std::size_t(Kind)]; }
    [[nodiscard]] QToolButton* WarnImg(TPrefsHotkey Kind) const { return WarnImgsAr[std::size_t(Kind)]; }
    [[nodiscard]] const TAIConnectionChecks& Checks() const { return *m_checks; }
    /// The key poll's pause between two requests.
    int KeyPollIntervalMs = 2000;

    // ---- Controls (named as the translator and the tests find them) ----
    QTreeWidget* OptsTree = nullptr;
    QStackedWidget* Pages = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* ResetBtn = nullptr;
    QTimer* DelayTimer = nullptr;
    // Recording
    QCheckBox* SavePathCheck = nullptr;
    QSpinBox* MinDeltaEdit = nullptr;
    QSlider* MouseSenseBar = nullptr;
    QLabel* MouseSenseLbl = nullptr;
    QCheckBox* KeysAsCharsCheck = nullptr;
    QCheckBox* NoMultipleModCheck = nullptr;
    QSpinBox* MinSleepEdit = nullptr;
    QGroupBox* BetaGroup = nullptr;
    QCheckBox* GreyCheck = nullptr;
    QSpinBox* DefColorDifEdit = nullptr;
    // Playback
    QCheckBox* BlockCheck = nullptr;
    QCheckBox* PauseOnMouseCheck = nullptr;
    QCheckBox* PauseOnKeysCheck = nullptr;
    QCheckBox* RestoreMouseCheck = nullptr;
    QCheckBox* FixSizeCheck = nullptr;
    QCheckBox* RelativeCheck = nullptr;
    QCheckBox* VKCheck = nullptr;
    QCheckBox* ResetOnRepeatCheck = nullptr;
    // Hot keys: in the order RecHkEdit, NewRecHkEdit, StopHkEdit, PlayHkEdit, PlayPosHkEdit, PlaySelHkEdit,
    // RecActHkEdit (TPrefsHotkey), each with the warning picture of the same place.
    std::array<TExHotkeyEditFMX*, kPrefsHotkeyCount> HotkeyEditsAr{};
    std::array<QToolButton*, kPrefsHotkeyCount> WarnImgsAr{};
    // User interface
    QCheckBox* ShowDelDlgCheck = nullptr;
    QCheckBox* StartMinCheck = nullptr;
    QCheckBox* MinOnRecCheck = nullptr;
    QCheckBox* MinOnPlayCheck = nullptr;
    QCheckBox* MinTrayCheck = nullptr;
    QCheckBox* HintsCheck = nullptr;
    QCheckBox* TipsCheck = nullptr;
    QCheckBox* OverlayVisCheck = nullptr;
    QCheckBox* ShowDepCheck = nullptr;
    QCheckBox* StartLoginCheck = nullptr;
    QComboBox* LangCombo = nullptr;
    // Network
    QCheckBox* UpdatesCheck = nullptr;
    QToolButton* WarnUpdImg = nullptr;
    QCheckBox* BetaUpdCheck = nullptr;
    QCheckBox* SilentUpdCheck = nullptr;
    QCheckBox* UseProxyCheck = nullptr;
    QLineEdit* ProxyServerEdit = nullptr;
    QSpinBox* ProxyPortEdit = nullptr;
    QLineEdit* ProxyUserEdit = nullptr;
    QLineEdit* ProxyPwdEdit = nullptr;
    // AI
    QLineEdit* CUAAPIKeyEdit = nullptr;
    QPushButton* VisitCUAAIBtn = nullptr;
    QLabel* CUAOKImg = nullptr;
    QLabel* CUAWarnImg = nullptr;
    QComboBox* TextEngineCombo = nullptr;
    /// The address of the text engine's own server (a local model server); its row shows for such an engine.
    TServerAddressEdit* ServerAddressEdit = nullptr;
    QWidget* ServerAddressRow = nullptr;
    QPushButton* VisitTextAIBtn = nullptr;
    QLineEdit* TextAPIKeyEdit = nullptr;
    QLabel* AIStateLbl = nullptr;
    QPushButton* AITextConfigBtn = nullptr;
    QSpinBox* TimeoutEdit = nullptr;
    QLabel* TextOKImg = nullptr;
    QLabel* TextWarnImg = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void CreateRecordingPage(QWidget* page);
    void CreatePlaybackPage(QWidget* page);
    void CreateHotkeysPage(QWidget* page);
    void CreateUIPage(QWidget* page);
    void CreateNetworkPage(QWidget* page);
    void CreateAIPage(QWidget* page);
    /// Translates the form and names the tree's entries again, keeping the page.
    void TranslateForm();
    void LoadControls();
    void StoreControls();
    void FillLanguages();
    void ResetPage(int Page);
    /// The dependent enables and the percentage label, as their change handlers set them.
    void RefreshDependents();
    void SavePathCheckChange();
    void MouseSenseBarChange();
    void BlockCheckChange();
    void UseProxyCheckChange();
    void UpdatesCheckChange();
    void OptsTreeChange();
    void RecHkEditHotkeyAllowed(TExHotkeyEditFMX* Sender, TExShortcut Key, bool& Allow);
    void RecHkEditChange(TExHotkeyEditFMX* Sender);
    void ShowWarnHint(QWidget* Image);
    /// The text engine part of the AI page: visibility of its controls and the key from the engine.
    void RefreshTextEngine();
    void RefreshCUAEngine();
    /// The key field of an engine, shown with its label only when the engine needs a key, then holding the
    /// engine's key without starting a check (RefreshState clears the shown state); the Visit button.
    void ShowEngineKey(TAIEngine* Engine, QLabel* Label, QLineEdit* Edit, QPushButton* Visit,
                       void (TPrefsDlg::*RefreshState)());
    /// The result of a state check: the engine checked, its model list, and whether it answered.
    using TStateDone = std::function<void(TAIEngine& Engine, IAIModelSelection& Models, bool Ok)>;
    /// Checks the engine with model selection and Capability named by Provider with the field's trimmed key:
    /// not while SkipTextChange, not with a key shorter than the engine's, not with an empty field that shows.
    void StartStateCheck(TAICapability Capability, const QString& Provider, const QLineEdit* Edit, TStateDone Done);
    /// The Configure button's rule for a local engine (and, after a check, whether it connected).
    void UpdateConfigButton(TAIEngine* Engine, bool Connected);

    IPrefsTarget& m_target;
    std::unique_ptr<TAIConnectionChecks> m_checks;
    std::unique_ptr<TApiKeyPoll> m_keyPoll;
    QLabel* TextAPIKeyLbl = nullptr;
    QLabel* CUAAPIKeyLbl = nullptr;
    QWidget* TimeoutRow = nullptr;
    QList<QWidget*> m_proxyControls;
    QList<QWidget*> m_pathRows;

    bool SkipCheck = false;
    bool SkipLang = false;
    bool SkipTextChange = false;
    int SwitchToTabIndex = -1;
    int ShowHelpIndex = -1;
    bool oldUpdateCheck = false;
};

/// The dialog for the window's preferences entry (TMainWindowServices::MakePrefsDialog).
[[nodiscard]] std::unique_ptr<IPrefsDialog> MakePrefsDlg(std::unique_ptr<IPrefsTarget> Target, QWidget* parent);

} // namespace qv
