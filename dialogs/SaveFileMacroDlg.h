// SPDX-License-Identifier: GPL-3.0-or-later
// The save-variable editor (kind 39): the value of a variable goes to the clipboard or into a file, which is
// replaced or appended to. Files dropped anywhere on the dialog fill the path.
//
// Fields: fTargetLabel the variable; fText the path, with placeholders; fParam1 1 clipboard, 0 file; fParam2
// 1 append (file only), else 0; fCount 1. The panel's folder is remembered in the editor context
// (LastSaveFolder) for the rest of the run.
#pragma once

#include "dialogs/MacroDlg.h"

class QCheckBox;
class QRadioButton;
class QToolButton;

namespace qv {

class VarNameCombo;
class VarRichEdit;

class TSaveFileMacroDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TSaveFileMacroDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    /// The save panel; on OK its path goes into FileEdit and its folder into LastSaveFolder.
    void BrowseBtnClick();

protected:
    /// Refuses a confirmation with File ticked and no path: the action would save nowhere.
    bool CloseQuery(int result) override;

private:
    /// Switching to File with an empty path opens the panel, except while loading.
    void FileRadioChange();

    VarNameCombo* VarCombo = nullptr;
    QRadioButton* ClbRadio = nullptr;
    QRadioButton* FileRadio = nullptr;
    VarRichEdit* FileEdit = nullptr;
    QToolButton* BrowseBtn = nullptr;
    QCheckBox* AppendFileCheck = nullptr;
    /// Loading in progress.
    bool SkipCheck = false;
};

} // namespace qv
