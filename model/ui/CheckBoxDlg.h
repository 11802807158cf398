// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message box: free button captions, an optional check box and an optional button that can be
// used only after a countdown. ShowButtonsDlg and ShowCheckBoxDlg create one for a single modal question.
// The message is always plain text (macro texts may hold markup that must not be rendered).
// Main thread only.
#pragma once

#include "model/DialogService.h"

#include <QDialog>
#include <QList>
#include <QTimer>

class QCheckBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;

namespace qv {

/// Layout metrics of the message box, in device-independent points.
struct CheckBoxDlgMetrics {
    static constexpr int MinClientWidth = 350;
    static constexpr int MaxMessageWidth = 500;
    static constexpr int ButtonGap = 8;
    static constexpr int VerticalMargin = 12;
    static constexpr int CheckBoxGap = 18;
    static constexpr int MinButtonWidth = 80;
    static constexpr int ButtonTextPadding = 18;
    static constexpr int CheckBoxIndicator = 17;
};

/// The copy-and-save menu of the message (a right-click on the dialog). Off until the main window's
/// translation switches it on and gives the item texts and the save panel's filter (in QFileDialog's form;
/// empty: text files).
void SetCheckBoxDlgMenu(bool Enabled, const QString& CopyText = {}, const QString& SaveText = {},
                        const QString& SaveFilter = {});

class TCheckBoxDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TCheckBoxDlg(QWidget* parent = nullptr);
    ~TCheckBoxDlg() override;

    /// Creates one button per caption (see ButtonsDlgRequest); the button valued DelayedResult counts down
    /// Delay seconds when the dialog shows; the one valued CustomResult sits at the left edge.
    void SetButtons(const QStringList& ButtonNames, const QList<TModalResult>& ButtonValues,
                    TModalResult DefaultResult, TModalResult DelayedResult, TModalResult CustomResult);
    void SetMessage(const QString& Text);
    /// Places the message, the check box and the buttons and fixes the client size.
    void UpdateUI();
    /// Centres the dialog on the display under the pointer.
    void CenterOnMouseDisplay();

    /// One second of the countdown (the timer's slot; tests call it directly).
    void DelayTimerTimer();
    /// The modal result of the button (mrNone when it has none).
    [[nodiscard]] static TModalResult ButtonResult(const QPushButton* Button);

    // The dialog's parts, as the callers and tests reach them.
    QLabel* MessageLbl = nullptr;
    QCheckBox* CheckBox = nullptr;
    QTimer DelayTimer;
    QMenu* MsgPopup = nullptr;
    QAction* CopyItem = nullptr;
    QAction* SaveItem = nullptr;
    QList<QPushButton*> ButtonsAr;

    int CurDelay = 0;
    int Delay = 0;
    bool DoClose = true;
    QPushButton* DelayBtn = nullptr;
    QString DelayCaption;
    TModalResult CustomBtn = mrNone;
    /// The dialogs of "Save to file": its panel and the message when the write fails. None: the menu has no
    /// save item.
    IDialogService* Dialogs = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BtnClick();
    void FormShow();
    [[nodiscard]] int TextWidth(const QString& caption) const;
    void CopyMessage();
    void SaveMessage();
};

/// The message box of ButtonsDlgRequest, modal; returns the pressed button's value. Dialogs serve its
/// "Save to file" (TCheckBoxDlg::Dialogs).
TModalResult ShowButtonsDlg(const ButtonsDlgRequest& Request, IDialogService* Dialogs = nullptr);
/// The message box with check box of CheckBoxDlgRequest, modal.
CheckBoxDlgAnswer ShowCheckBoxDlg(const CheckBoxDlgRequest& Request, IDialogService* Dialogs = nullptr);

} // namespace qv
