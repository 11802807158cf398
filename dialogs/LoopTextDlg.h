// SPDX-License-Identifier: GPL-3.0-or-later
// The data-list editors: a list of values, typed in or read from a file, that playback walks line by line or
// at random, one item per macro repetition. TLoopTextDlg (kind 43) puts the item into a variable, kept as a
// set-variable sub-action of the manual source; TLoopTextParamDlg (kind 23, deprecated) puts it into a field
// of the following actions up to a label, or of the owning action when it is a sub-action.
//
// Fields of both: fText the file path, or the list with placeholders and every line break a single CR;
// fParam3 0 sequential, 1 sequential and repeated, 2 random; fParam4 1 file, 0 typed list; fCount 1.
// Kind 43: fParam5 the halves 14 (the field "Value") and 1, fTargetLabel "$NONE". Kind 23: fParam5 the field
// id in the low half and 0 in the high half, fTargetLabel the last action's label ("$THIS" as sub-action).
// An existing kind-23 action whose fParam5 has the high half 1 opens in TLoopTextDlg and is saved as kind 43.
#pragma once

#include "dialogs/MacroDlg.h"
#include "model/MacroTypes.h"

#include <QLabel>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QToolButton;

namespace qv {

class JumpTargetCombo;
class VarRichEdit;

/// A label that reports a click of the left button.
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

/// What the twins share: the source (file or typed values), the walking options and an empty target group
/// that each twin fills.
class TLoopTextBaseDlg : public TMacroDlg
{
    Q_OBJECT

public:
    /// The enabled states: the list only with typed values, Repeat only line by line; the File radio's hint
    /// is the file path.
    void UpdateUI() override;
    void LoadMacroAction() override;
    void SaveMacroAction() override;

    /// The open panel; on OK its file is chosen and File ticked.
    void BrowseBtnClick();

protected:
    TLoopTextBaseDlg(int captionId, int explanationId, QWidget* parent);
    /// The kind the editor saves.
    [[nodiscard]] virtual TActionType SavedKind() const = 0;
    /// The target fields (fParam5, fTargetLabel) from the target group.
    virtual void SaveTarget(TMacroAction& action) = 0;
    /// The group the twin builds its target into.
    [[nodiscard]] QGroupBox* TargetGroup() const { return GroupBox3; }
    /// Refuses a confirmation with File ticked and no file chosen: it would store an empty path and drop the
    /// typed values.
    bool CloseQuery(int result) override;

private:
    void SetSelectedFile(const QString& path);
    /// Clicking File with no existing file opens the panel.
    void FileRadioClick();
    /// Opens the chosen file's folder with the desktop's default application.
    void FileLblClick();

    QRadioButton* FileRadio = nullptr;
    QRadioButton* ValsRadio = nullptr;
    VarRichEdit* ValuesMemo = nullptr;
    QToolButton* BrowseBtn = nullptr;
    ClickLabel* FileLbl = nullptr;
    QRadioButton* OrderRadio = nullptr;
    QRadioButton* RndRadio = nullptr;
    QCheckBox* RepeatCheck = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QString fSelectedFile;
};

/// Kind 43: set a variable from a data list.
class TLoopTextDlg : public TLoopTextBaseDlg
{
    Q_OBJECT

public:
    explicit TLoopTextDlg(QWidget* parent = nullptr);

protected:
    [[nodiscard]] TActionType SavedKind() const override { return 43; }
    void SaveTarget(TMacroAction& action) override;

private:
    QComboBox* VarCombo = nullptr;
};

/// Kind 23: set a field of the following actions from a list.
class TLoopTextParamDlg : public TLoopTextBaseDlg
{
    Q_OBJECT

public:
    explicit TLoopTextParamDlg(QWidget* parent = nullptr);
    void LoadMacroAction() override;

protected:
    [[nodiscard]] TActionType SavedKind() const override { return 23; }
    void SaveTarget(TMacroAction& action) override;

private:
    QComboBox* FieldCombo = nullptr;
    QLabel* EndLbl = nullptr;
    JumpTargetCombo* LabelCombo = nullptr;
};

} // namespace qv
