// SPDX-License-Identifier: GPL-3.0-or-later
// The AI editors: text processing (kind 33), image analysis (37), image generation (38), image edit (40) and
// object search (44). Each holds a prompt (a rich-text field with variable labels) stored in front of its
// settings as EscapePipe(prompt) + "|" + settings, so that the prompt ends at the first "|".
//
// Fields:
// - 33: fText the prompt and the AITextPreset line, fTargetLabel the result variable, fCount 1. An instruction
//   of an older preset is folded into the prompt.
// - 37: fTimeoutLabel the prompt and the AITextPreset line, fTargetLabel the result variable, fParam1 the
//   largest picture side (0: no scaling), fParam2 1 high detail / 2 normal, fParam5 the source (0 variable
//   through field 17's binding, 1 screenshot of the area in the packed halves of fParam3/fParam4 with the
//   area code in fExtraData, 2 the file in fText2); the action's picture emptied; fCount 1.
// - 38: fTimeoutLabel the prompt and "|", fTargetLabel, fParam1 the size (height << 16 | width), fParam2 and
//   fParam3 1/2 for detail and natural style, fCount 1.
// - 40: fTimeoutLabel the prompt and "|", fTargetLabel, fParam1, fParam2 as in 37, the picture (written only
//   when replaced) or field 17's binding, fCount 1.
// - 44: fText the description and the AICUAPreset line (model, accuracy 100 − slider), the area in packed
//   halves, fCount the mouse action, fDelay 4 << 16 and fTimeoutLabel the target when nothing is found, the
//   position variables as results 6 and 7.
//
// The engines come from the registry by the provider names DefAITextEngine() and DefAICUAEngine(), the ones
// playback reads. Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qv {

class JumpTargetCombo;
class TImageBtn;
class TOAISettingsWnd;
class TPictureCut;
class TPictureSource;
class TRegionSelector;
class VarNameCombo;
class VarRichEdit;

/// The prompt in front of the settings: (prompt with "|" written as "~pipe~") + "|" + tail.
[[nodiscard]] QString JoinPrompt(const QString& Prompt, const QString& Tail);
/// The reverse: false without a "|" (Prompt and Tail then empty).
bool SplitPrompt(const QString& Stored, QString& Prompt, QString& Tail);
/// The prompt an older preset's instruction gives: the instruction alone, or the instruction, ": " (a blank
/// when it ends with ":") and the prompt.
[[nodiscard]] QString FoldInstruction(const QString& Instruction, const QString& Prompt);

/// The largest picture side of the image editors: [check] "Scale to max size:" [16..8192] "pixels"; a click
/// on either label toggles the check.
struct MaxSizeRow {
    QCheckBox* MaxCheck = nullptr;
    QSpinBox* maxEdit = nullptr;
};

class TOpenAITextDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TOpenAITextDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void SetBtnClick();

    [[nodiscard]] TOAISettingsWnd& PresetWnd() const { return *m_presetWnd; }
    [[nodiscard]] VarRichEdit* InputEdit() const { return m_inputEdit; }

private:
    VarRichEdit* m_inputEdit;
    QPushButton* m_setBtn;
    TOAISettingsWnd* m_presetWnd;
};

class TOAIPicDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TOAIPicDlg(QWidget* parent = nullptr);

    static constexpr int DefaultMaxSize = 512;

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;
    void SetBtnClick();
    /// The browse button: a chosen image file becomes the file source.
    void OpenImageFileActExecute();

    [[nodiscard]] TOAISettingsWnd& PresetWnd() const { return *m_presetWnd; }
    [[nodiscard]] TRegionSelector& Region() const { return *m_region; }

private:
    VarRichEdit* m_inputEdit;
    QPushButton* m_setBtn;
    TOAISettingsWnd* m_presetWnd;
    QRadioButton* m_screenRadio;
    QRadioButton* m_fileRadio;
    QRadioButton* m_varRadio;
    VarRichEdit* m_fileEdit;
    VarNameCombo* m_sourceVarCombo;
    MaxSizeRow m_maxRow;
    TRegionSelector* m_region;
    /// The editor itself sets the area combo: no source is checked by it.
    bool SkipChange = false;
};

class TOAIGenPicDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TOAIGenPicDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    [[nodiscard]] QComboBox* SizeCombo() const { return m_sizeCombo; }

private:
    VarRichEdit* m_inputEdit;
    QComboBox* m_sizeCombo;
    /// The sizes the image engine offers; an extra item after them holds a stored size it does not offer.
    int m_offered = 0;
};

class TOAIEditPicDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TOAIEditPicDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;
    /// The capture button, a click on the picture, "Capture image": a drag over the screen that cuts the
    /// picture.
    void CaptureActExecute();

    [[nodiscard]] TPictureSource& Source() const { return *m_source; }
    [[nodiscard]] TPictureCut& Cut() const { return *m_cut; }
    [[nodiscard]] TRegionSelector& Region() const { return *m_region; }

private:
    VarRichEdit* m_inputEdit;
    MaxSizeRow m_maxRow;
    TImageBtn* m_imageBtn;
    TPictureSource* m_source;
    TRegionSelector* m_region;
    TPictureCut* m_cut;
};

class TAIMouseDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TAIMouseDlg(QWidget* parent = nullptr);

    /// The sliders' steps: 0, 50, 100.
    static constexpr int AccuracySteps = 50;

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void DoAfterLoad() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;
    void SetBtnClick();

    [[nodiscard]] TOAISettingsWnd& PresetWnd() const { return *m_presetWnd; }
    [[nodiscard]] TRegionSelector& Region() const { return *m_region; }

private:
    VarRichEdit* m_inputEdit;
    QPushButton* m_setBtn;
    TOAISettingsWnd* m_presetWnd;
    TRegionSelector* m_region;
    JumpTargetCombo* m_jumpCombo;
    QCheckBox* m_mousePosCheck;
    QComboBox* m_actCombo;
    QCheckBox* m_saveVarCheck;
    VarNameCombo* m_xVarCombo;
    VarNameCombo* m_yVarCombo;
};

} // namespace qv
