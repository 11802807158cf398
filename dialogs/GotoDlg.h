// SPDX-License-Identifier: GPL-3.0-or-later
// The go-to editor (kind 11): playback continues at a label or at a special target. Stored: fText the target
// in its stored form ("$START", "$END", "$NEXT" or a label); an empty combo stores an empty text, which
// playback reads as the next action. A label the macro does not hold is warned of (it may be written later);
// OK stays enabled.
//
// Main thread only.
#pragma once

#include "dialogs/FormBuilder.h"
#include "dialogs/MacroDlg.h"

namespace qv {

class JumpTargetCombo;

class TGotoDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TGotoDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void SaveMacroAction() override;

private:
    /// The warning shows while the target names a label the macro does not hold.
    void LabelComboChange();

    JumpTargetCombo* m_labelCombo = nullptr;
    WarningRow m_warning;
};

} // namespace qv
