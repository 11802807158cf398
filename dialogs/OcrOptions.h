// SPDX-License-Identifier: GPL-3.0-or-later
// What the two OCR editors (text search, kind 20, and text capture, kind 27) share: the language list over
// the installed OCR languages and the recognition options.
//
// The language list activates the process's OCR component through the editor context and lists its
// installed languages by display name (OcrLanguageTextId), or by code for a language without one; the
// languages are the ones the component listed after its first activation that succeeded (it loads its
// language data once per process), kept in the editor context. It stores
// the language number of the chosen code (LanguageCodeToOcrLanguage) in the high word of fExtraData, 29
// (English) when nothing valid is chosen. A component that cannot be activated leaves the list empty: the
// editor still opens, shows the component's message in the error colour and logs it. An existing action's
// language that is not installed here stays as an extra entry of the list (its name or code, in italics),
// chosen, and is stored again unless the user picks another, so opening and confirming an editor never
// changes what the action reads. A stored number outside the language table reads as English, as playback
// reads it.
//
// Main thread only. Controls and bindings belong to the dialog.
#pragma once

#include "dialogs/Bindings.h"

#include <QStringList>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace qv {

class FormBuilder;
class TMacroDlg;

/// The display name of an OCR language code: its text when OcrLanguageTextId knows the code, else the code.
[[nodiscard]] QString OcrLanguageDisplayName(const QString& Code);

/// "Language of the text:" [LangCombo], and below it the component's error (hidden while there is none).
struct OcrLanguageRow {
    QLabel* Label1 = nullptr;
    QComboBox* LangCombo = nullptr;
    QLabel* LangErrorLbl = nullptr;
};
/// Builds the row; `extra` (may be null) is a control placed after the combo on the same row.
OcrLanguageRow BuildOcrLanguageRow(FormBuilder& into, QWidget* extra = nullptr);

class OcrLanguageBinding final : public Binding
{
public:
    /// Fills the list at once (the editor's creation), with the log lines "[DEBUG] Quorvel Before Language
    /// Fill", "... Language Active" and "... After Language Fill".
    OcrLanguageBinding(TMacroDlg& dialog, const OcrLanguageRow& row);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

    /// The installed codes, in the component's order; empty when none are installed or activation failed.
    [[nodiscard]] const QStringList& Available() const { return m_available; }
    /// The number the list stores now.
    [[nodiscard]] std::uint16_t Language() const;

private:
    void Fill();

    TMacroDlg& m_dialog;
    OcrLanguageRow m_row;
    QStringList m_available;
    /// The stored language that is not installed, kept as the last entry; -1 when there is none.
    int m_extraIndex = -1;
    std::uint16_t m_extraLanguage = 0;
};

/// [ImproveCheck "Optimize contrast and sharpness"] [WarnSlowImg] and [SingleCharCheck "Optimize for single
/// characters or short text"]; the warning shows while the contrast box is ticked, and a click on it shows
/// its hint in a message.
struct OcrOptionsRow {
    QCheckBox* ImproveCheck = nullptr;
    QToolButton* WarnSlowImg = nullptr;
    QCheckBox* SingleCharCheck = nullptr;
};
OcrOptionsRow BuildOcrOptionsRow(TMacroDlg& dialog, FormBuilder& into);

/// fParam5, the recognition options: low word = the regular-expression byte (low; always 0 without
/// RegExCheck) and the single-character byte (high); high word 8 for the contrast option, else 0. Read back:
/// the regular expression when the low byte is 1, single characters when the low word is 256 to 511, the
/// contrast when the high word is not 0.
class OcrOptionsBinding final : public Binding
{
public:
    OcrOptionsBinding(TMacroDlg& dialog, const OcrOptionsRow& row, QCheckBox* RegExCheck = nullptr);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

    [[nodiscard]] static std::int32_t Encode(bool RegEx, bool SingleChar, bool Improve);

private:
    OcrOptionsRow m_row;
    QCheckBox* m_regExCheck;
};

} // namespace qv
