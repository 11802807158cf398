// SPDX-License-Identifier: GPL-3.0-or-later
// The two OCR editors. The text search editor (kind 20) looks for a text (optionally a regular expression,
// optionally with variable placeholders) in a screen area and then jumps, moves or clicks at it and saves its
// position, or jumps elsewhere when it does not show up in time; its Test runs the search once without
// waiting. The text capture editor (kind 27) stores the text read in a screen area in a variable, waiting up
// to a timeout for text to appear; its Test runs the capture as playback would, waiting, and shows what was
// read in a message. Both share the language list and the recognition options (OcrOptions.h) and the
// search frame's rows (SearchFrame.h).
//
// Fields (both): fParam1..fParam4 and the low word of fExtraData the area, the high word of fExtraData the
// language, fParam5 the options, fDelay and fTimeoutLabel the timeout. Kind 20 also: fText the searched
// text, fTargetLabel the found target, fCount the mouse action, the found position variables (sources 6 and
// 7). Kind 27 also: fTargetLabel the variable that receives the text. Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"
#include "dialogs/OcrOptions.h"
#include "dialogs/SearchFrame.h"

class QCheckBox;
class QComboBox;

namespace qv {

class OcrLanguageBinding;
class TRegionSelector;
class TSearchTestRunner;
class VarRichEdit;

class TOCRDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TOCRDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    [[nodiscard]] TRegionSelector& Region() const { return *m_region; }

private:
    TRegionSelector* m_region;
    VarRichEdit* m_textMemo;
    QCheckBox* m_regExCheck;
    OcrOptionsRow m_options;
    TestRow m_testRow;
    OcrLanguageBinding* m_languages;
    TSearchTestRunner* m_test;
};

class TGetTextDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TGetTextDlg(QWidget* parent = nullptr);

    /// A message longer than this is cut to it and followed by "…".
    static constexpr int MaxMessageLength = 1024;
    /// The message of a test's result: "Found Text:" with the text on the next line, or "Text not found!".
    [[nodiscard]] static QString ResultMessage(const QString& Text);

    void UpdateUI() override {}
    void SaveMacroAction() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    [[nodiscard]] TRegionSelector& Region() const { return *m_region; }

private:
    TRegionSelector* m_region;
    QComboBox* m_varCombo;
    OcrOptionsRow m_options;
    OcrLanguageBinding* m_languages;
    TSearchTestRunner* m_test;
};

} // namespace qv
