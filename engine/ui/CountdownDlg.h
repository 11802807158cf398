// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown before an after-playback action (shut down, restart, lock, log out, sleep): a message, a
// progress bar that runs down in one-second steps with the seconds left beneath it, and a Cancel button. It
// closes with OK when the time ran out; the user (the button, Escape) or user input (CancelCountDown) stops
// it. Main thread only.
#pragma once

#include "model/DialogService.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv {

class TCountdownDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TCountdownDlg(QWidget* parent = nullptr);
    ~TCountdownDlg() override;

    /// Stops the countdown and says that the user aborted it; the button (now "OK") still ends the dialog
    /// with Cancel, so the action does not run.
    void CancelCountDown();
    /// One second of the countdown (the timer's slot; tests call it directly).
    void TimerTimer();

    QLabel* MsgLbl = nullptr;
    /// The seconds left, beside the button.
    QLabel* SecondsLbl = nullptr;
    QPushButton* CancelBtn = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QTimer Timer;
    /// Seconds left; 60 after creation.
    int WaitDelay = 60;

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// The bar and the seconds label show WaitDelay.
    void showSecondsLeft();
};

/// The countdown dialog that shows, or nullptr (input handlers cancel it through this).
[[nodiscard]] TCountdownDlg* CountdownDlg();

/// Creates the dialog for Request, keeps it in CountdownDlg() while it runs modally, and returns mrOk when the
/// time ran out, else mrCancel.
TModalResult ShowCountdownDlg(const CountdownRequest& Request);

} // namespace qv
