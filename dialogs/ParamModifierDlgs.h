// SPDX-License-Identifier: GPL-3.0-or-later
// The editors of the parameter-modifying actions, which change one field of later actions during playback:
// kind 21 "Randomize parameter" (TRandomDlg), kind 22 "Increment parameter" (TIncDlg) and kind 25 "Set value
// from variable" (TGetVarDlg). In the action list they apply up to a label (fTargetLabel, "$NEXT" when the
// combo is empty); as a sub-action of one action (IsDevAction) they apply to that action only: the label row
// is hidden and the target is "$THIS". fParam5 holds the field, fCount is 1.
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"
#include "model/MacroTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace qv {

class FormBuilder;
class JumpTargetCombo;

/// What the three editors share: the explanation, the field list and the label row.
class TParamModifierDlg : public TMacroDlg
{
    Q_OBJECT

public:
    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    QLabel* Label1;
    QLabel* EndLbl;
    JumpTargetCombo* LabelCombo;
    QComboBox* FieldCombo;

protected:
    /// Caption and explanation; `body` builds the editor's own controls between them and the field list.
    TParamModifierDlg(TActionType Kind, int CaptionId, int ExplanationId, QWidget* parent);
    /// The field list (items from FirstFieldText on) and the label row, after the editor's own controls.
    void BuildShared(FormBuilder& Form, int FirstFieldText, int FieldCount);
    /// The stored field of a combo entry and back.
    [[nodiscard]] virtual int FieldEntry(std::int32_t Field) const = 0;
    [[nodiscard]] virtual std::int32_t EntryField(int Entry) const = 0;

private:
    TActionType m_kind;
};

/// Kind 21: from and to (full 32-bit, 2000 for a new action); fParam4 low half 1 relative, high half 1 a new
/// value for every action (SameCheck unticked).
class TRandomDlg final : public TParamModifierDlg
{
    Q_OBJECT

public:
    explicit TRandomDlg(QWidget* parent = nullptr);
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    QSpinBox* FromValueEdit;
    QSpinBox* ToValueEdit;
    QCheckBox* IncCheck;
    QCheckBox* SameCheck;

protected:
    [[nodiscard]] int FieldEntry(std::int32_t Field) const override;
    [[nodiscard]] std::int32_t EntryField(int Entry) const override;
};

/// Kind 22: the increment (-65534..65535, 2000 for a new action) in fParam1; fParam4 1 randomized, a choice
/// shown only for an action that has it.
class TIncDlg final : public TParamModifierDlg
{
    Q_OBJECT

public:
    explicit TIncDlg(QWidget* parent = nullptr);
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    QSpinBox* ValueEdit;
    QCheckBox* RndCheck;

protected:
    [[nodiscard]] int FieldEntry(std::int32_t Field) const override;
    [[nodiscard]] std::int32_t EntryField(int Entry) const override;
};

/// Kind 25: the variable (fText) whose value replaces the field.
class TGetVarDlg final : public TParamModifierDlg
{
    Q_OBJECT

public:
    explicit TGetVarDlg(QWidget* parent = nullptr);
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    QComboBox* VarCombo;

protected:
    [[nodiscard]] int FieldEntry(std::int32_t Field) const override;
    [[nodiscard]] std::int32_t EntryField(int Entry) const override;
};

} // namespace qv
