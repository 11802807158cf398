// SPDX-License-Identifier: GPL-3.0-or-later
// The text output editor, for kind 10 "Text output" (pasted through the clipboard or typed key by key, on
// request with human-like timing) and the older kind 6 "Character(s)" (plain key strokes without modifiers),
// which it offers to turn into kind 10.
//
// Fields: fText the text, variables as "{#get NAME}"; kind 10 only: fParam1 1 paste / 0 key by key, fParam4 1
// humanized (key by key only). A kind-6 action keeps its parameters.
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

class QCheckBox;
class QRadioButton;

namespace qv {

class VarRichEdit;

class TCharsDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TCharsDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void DoAfterLoad() override;

    VarRichEdit* CharsEdit;
    QRadioButton* ClbRadio;
    QRadioButton* KbkRadio;
    QCheckBox* HumanCheck;

private:
    /// Humanize was ticked: a kind-6 action is offered the conversion; No unticks the box.
    void HumanCheckChange(bool checked);
    /// Question 102 (warning, Yes / No, Yes the default); true for Yes. No dialog service answers No.
    [[nodiscard]] static bool AskConvertToTextOutput();

    bool m_loading = false;
};

} // namespace qv
