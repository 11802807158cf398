// SPDX-License-Identifier: GPL-3.0-or-later
// The web extraction editor (kind 42): playback fetches a web page and stores in a variable the whole
// document, or what an XPath expression or a regular expression selects, optionally every match joined by a
// separator. Ready-made expressions are offered in the expression combos.
//
// Stored: fText the URL (variable placeholders as "{#get NAME}"); fTargetLabel the result variable; fParam1
// 0 entire document, 1 XPath, 2 regular expression; fParam2 1 when every match is wanted; fTimeoutLabel the
// separator, "|" and the expression (split at the first "|" on load; empty for the entire document); fCount
// 1. A separator containing "|" could not be read back and is refused on OK, as is an XPath expression that the
// extractor would not read as written.
//
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace qv {

class VarRichEdit;

class THTTPReqDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit THTTPReqDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    /// A ready-made expression: the text of an entry of an expression combo and what choosing it fills in.
    struct ReadyMade {
        int textId;
        const char* expression;
    };

protected:
    /// Refuses OK while a separator that would be saved contains "|", and an XPath expression with a part the
    /// extractor does not understand (named in the message). Stored expressions are loaded as they stand.
    bool CloseQuery(int result) override;

private:
    /// The expression combo of the ticked mode; null for the entire document.
    [[nodiscard]] QComboBox* ExpressionCombo() const;
    /// The separator is read by the player: XPath or RegEx with all values.
    [[nodiscard]] bool SeparatorUsed() const;
    void InfoImgClick();

    VarRichEdit* m_urlEdit = nullptr;
    QRadioButton* m_docRadio = nullptr;
    QRadioButton* m_xPathRadio = nullptr;
    QComboBox* m_xPathEdit = nullptr;
    QRadioButton* m_regExRadio = nullptr;
    QComboBox* m_regExEdit = nullptr;
    QCheckBox* m_allValsCheck = nullptr;
    QLabel* m_sepLbl = nullptr;
    QLineEdit* m_sepEdit = nullptr;
    QComboBox* m_varCombo = nullptr;
};

} // namespace qv
