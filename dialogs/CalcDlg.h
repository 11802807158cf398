// SPDX-License-Identifier: GPL-3.0-or-later
// The calculation editor (kind 35): an expression, which may hold variables, whose result playback stores in
// a variable. Fields: fText the expression with "{#get NAME}" placeholders (not checked here); fTargetLabel
// the result variable, which becomes a known name on OK (refused when it holds "}"); fCount 1.
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

class QComboBox;

namespace qv {

class VarRichEdit;

class TCalcDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TCalcDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void SaveMacroAction() override;

    VarRichEdit* InputEdit;
    QComboBox* VarCombo;

protected:
    bool CloseQuery(int result) override;
};

} // namespace qv
