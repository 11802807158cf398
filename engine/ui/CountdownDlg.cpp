// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ui/CountdownDlg.h"

#include "model/ActionListTexts.h"
#include "model/i18n/Translator.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace qv {

namespace {

// Text numbers of the dialog.
constexpr int kTextOk = 14;
constexpr int kTextCancel = 15;
constexpr int kTextAborted = 95;
constexpr int kTextSecondsLeft = 2114;

// A function-local static behind a reference: the callers in this file both read and assign the
// one pointer through it.
TCountdownDlg*& showing()
{
    static TCountdownDlg* dialog = nullptr;
    return dialog;
}

} // namespace

TCountdownDlg::TCountdownDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(360, 98);
    setAutoFillBackground(true);
    MsgLbl = new QLabel(this);
    MsgLbl->setTextFormat(Qt::PlainText);
    MsgLbl->setWordWrap(true);
    MsgLbl->setGeometry(16, 12, 328, 34);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setOrientation(Qt::Horizontal);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(16, 52, 328, 10);
    CancelBtn = new QPushButton(Translator().TranslateStr(kTextCancel), this);
    CancelBtn->setGeometry(264, 66, 80, CancelBtn->sizeHint().height());
    SecondsLbl = new QLabel(this);
    SecondsLbl->setTextFormat(Qt::PlainText);
    // The label takes its height from the button, so CancelBtn must have its geometry before this
    // line.
    SecondsLbl->setGeometry(16, 66, 240, CancelBtn->height());
    CancelBtn->setDefault(true);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TCountdownDlg::TimerTimer);
}

TCountdownDlg::~TCountdownDlg()
{
    // Only the registered dialog clears the pointer; one created directly leaves another's entry
    // alone.
    if (showing() == this)
        showing() = nullptr;
}

void TCountdownDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring the window; going
    // on would restart the bar and timer in mid-countdown.
    if (event->spontaneous())
        return;
    // The range is set here and not in the constructor because WaitDelay is assigned between
    // construction and exec().
    ProgressBar->setRange(0, WaitDelay);
    showSecondsLeft();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    Timer.start();
    raise();
    activateWindow();
}

// With WaitDelay 3 the ticks show 2, 1 and 0, and the third closes the dialog with mrOk in the
// same call.
void TCountdownDlg::TimerTimer()
{
    if (WaitDelay > 0) {
        --WaitDelay;
        showSecondsLeft();
    }
    if (WaitDelay <= 0) {
        Timer.stop();
        WaitDelay = 60;
        done(mrOk);
    }
}

void TCountdownDlg::showSecondsLeft()
{
    ProgressBar->setValue(WaitDelay);
    SecondsLbl->setText(FormatUiText(Translator().TranslateStr(kTextSecondsLeft), {QString::number(WaitDelay)}));
}

void TCountdownDlg::CancelCountDown()
{
    Timer.stop();
    SecondsLbl->clear();
    MsgLbl->setText(Translator().TranslateStr(kTextAborted));
    CancelBtn->setText(Translator().TranslateStr(kTextOk));
}

TCountdownDlg* CountdownDlg()
{
    return showing();
}

TModalResult ShowCountdownDlg(const CountdownRequest& Request)
{
    TCountdownDlg dialog;
    dialog.MsgLbl->setText(Request.Message);
    // Zero or a negative delay becomes one second, so the dialog still waits for one tick.
    dialog.WaitDelay = std::max(1, Request.WaitDelay);
    // exec() runs a nested event loop, in which input handlers reach this stack object through
    // CountdownDlg(); the pointer must be null again before the function returns.
    showing() = &dialog;
    const int result = dialog.exec();
    showing() = nullptr;
    // Escape ends exec() with Qt's own reject code; whatever is not mrOk counts as a cancel.
    return result == mrOk ? mrOk : mrCancel;
}

} // namespace qv
