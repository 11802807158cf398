// SPDX-License-Identifier: GPL-3.0-or-later
// The run-program editor (kind 16): the program to start and, for a program that the player starts with
// arguments, its parameters.
//
// fText: the program; when the parameters field is enabled and not empty, followed by "|" and the
// parameters; in both parts every "|" doubled (EscapedParts, "????" for an empty program). A program that
// cannot be found shows a warning (as the list marks its row); it never refuses the confirmation, since the
// program may be installed before the macro plays.
#pragma once

#include "dialogs/FormBuilder.h"
#include "dialogs/MacroDlg.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace qv {

class EscapedParts;
class TypingDelay;

/// Whether the player starts the program of a run field's text with arguments: the trimmed text without one
/// pair of enclosing double quotes is a path or a bare name (looked up on PATH) with no extension, or with
/// the extension ".app" (any case). A web address opens in the browser, a document in its application.
[[nodiscard]] bool TakesParameters(const QString& programText);

class TRunDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TRunDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    /// The open panel, from the folder of the typed program (else "/usr/bin"); on OK its path replaces the
    /// program.
    void BrowseBtnClick();

protected:
    /// Refuses a confirmation whose parameters would not read back as typed.
    bool CloseQuery(int result) override;

private:
    /// Parameters are offered for an empty program and for a program the player starts with arguments; the
    /// warning shows while the program cannot be found.
    void AppEditChange();
    [[nodiscard]] bool ParamsStored() const;

    QLineEdit* AppEdit = nullptr;
    QToolButton* BrowseBtn = nullptr;
    QLabel* ParamsLbl = nullptr;
    QLineEdit* ParamsEdit = nullptr;
    WarningRow Warning; ///< WarnImg and WarnLbl
    EscapedParts* Parts = nullptr;
    TypingDelay* Timer = nullptr;
    QString LoadedApp;         ///< the program as loaded
    bool LoadedParams = false; ///< the loaded action held parameters
};

} // namespace qv
