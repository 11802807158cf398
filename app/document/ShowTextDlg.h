// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line dialog: the text that runs the current macro from a shell, optionally with " -close", and
// a button that copies it to the clipboard. Main thread only.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qv {

namespace platform {
class IClipboard;
}

class TShowTextDlg : public QDialog
{
    Q_OBJECT

public:
    /// Null clipboard: copying does nothing.
    explicit TShowTextDlg(platform::IClipboard* clipboard, QWidget* parent = nullptr);

    [[nodiscard]] const QString& CmdLineText() const { return m_cmdLineText; }
    /// Shows Text, followed by " -close" while CloseCheck is checked; hides the copied mark.
    void SetCmdLineText(const QString& Text);
    /// Puts the shown text on the clipboard and shows the copied mark.
    void ClbBtnClick();

    QPlainTextEdit* Memo;
    QPushButton* ClbBtn;
    QCheckBox* CloseCheck;
    QPushButton* CloseBtn;
    QLabel* clbOKImg;

private:
    void refresh();

    platform::IClipboard* m_clipboard;
    QString m_cmdLineText;
};

} // namespace qv
