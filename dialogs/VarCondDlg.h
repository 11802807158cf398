// SPDX-License-Identifier: GPL-3.0-or-later
// The condition editor (kind 26): compares a variable with a value and jumps to one target when the condition
// holds and to another otherwise.
//
// Fields: fText the name, "|", the value ("|" doubled inside a part, placeholders kept); fParam1 the condition
// (0 to 15, the index of CondCombo); fTargetLabel the target when met ("$NEXT" when empty); fTimeoutLabel the
// target otherwise ("$END" when empty); fCount 1. The targets of the last confirmed condition live in the
// editor context's memory of kind 26 and are proposed for the next new one.
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

class QComboBox;
class QLabel;

namespace qv {

class EscapedParts;
class JumpTargetCombo;
class VarRichEdit;

class TVarCondDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TVarCondDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    /// Keys of the remembered targets in the memory of kind 26.
    static constexpr char LastCondTarget[] = "LastCondTarget";
    static constexpr char LastCondElseTarget[] = "LastCondElseTarget";

    QComboBox* VarCombo;
    QComboBox* CondCombo;
    QLabel* ValLbl;
    VarRichEdit* ValEdit;
    JumpTargetCombo* LabelCombo;
    JumpTargetCombo* JumpCombo;

protected:
    bool CloseQuery(int result) override;

private:
    EscapedParts* m_parts;
};

} // namespace qv
