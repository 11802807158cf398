// SPDX-License-Identifier: GPL-3.0-or-later
// The set-variable editor (kind 24): a variable receives a typed value (which may hold other variables), the
// content of a file, or one of the program's run-time values.
//
// A new action starts with a typed value. Fields: fParam1 the source (-1 typed value, 0 to 7 a TVariableSource); fText the name, for a typed value
// followed by "|" and the value (placeholders kept), for the file source by "|" and the path, "|" doubled
// inside either part; fCount 1. On OK the name becomes a known variable (the registry's rule for kind 24).
// Refused on OK: a name holding "}", and a value or path that begins with "|" (it would not read back).
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace qv {

class EscapedParts;
class VarRichEdit;

class TSetVarDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TSetVarDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    QComboBox* SourceCombo;
    QLineEdit* VarEdit;
    QLabel* FileLbl;
    QLineEdit* FileEdit;
    QToolButton* BrowseBtn;
    VarRichEdit* ValEdit;

protected:
    bool CloseQuery(int result) override;

private:
    /// The source of the selected entry: entry i stands for source i - 1.
    [[nodiscard]] int Source() const;
    void SourceComboChange();
    void BrowseBtnClick();
    /// The stored text's parts for the selected source.
    [[nodiscard]] EscapedParts* Parts() const;

    EscapedParts* m_nameValue;
    EscapedParts* m_namePath;
    EscapedParts* m_nameOnly;
};

} // namespace qv
