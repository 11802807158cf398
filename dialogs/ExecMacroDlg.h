// SPDX-License-Identifier: GPL-3.0-or-later
// The embed-macro editor (kind 32): the macro file that playback loads and plays, as typed (a relative path
// is taken relative to the folder of the macro that holds the action). A warning shows while the field names
// no file; it never refuses the confirmation. A ".qvf" file dragged over the dialog fills the field.
//
// fText: the path as typed. The panel's folder is remembered in the editor context (LastEmbedFolder) for
// the rest of the run.
#pragma once

#include "dialogs/FormBuilder.h"
#include "dialogs/MacroDlg.h"

class QLineEdit;
class QToolButton;

namespace qv {

class TypingDelay;

class TExecMacroDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TExecMacroDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    /// The open panel for macro files; on OK its path fills the field and its folder is remembered.
    void BrowseBtnClick();

private:
    /// The warning shows when the trimmed text has at least 3 characters and names no file.
    void FileEditChange();
    /// The field's text resolved against the file of the macro that holds the action (a new action: the
    /// current macro).
    [[nodiscard]] QString ResolvedPath() const;

    QLineEdit* FileEdit = nullptr;
    QToolButton* BrowseBtn = nullptr;
    WarningRow Warning; ///< WarnImg and WarnLbl
    TypingDelay* Timer = nullptr;
};

} // namespace qv
