// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ui/CheckBoxDlg.h"

#include "model/ui/DialogOwner.h"

#include "model/i18n/Translator.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace qv {

namespace {

// SetButtons stores each button's result under this property name and ButtonResult reads it back,
// so the two must agree on it.
constexpr char kResultProperty[] = "modalResult";
// Where the message starts inside the client area.
constexpr int kMessageLeft = 16;
constexpr int kMessageTop = 16;

struct MenuTexts {
    bool enabled = false;
    QString copy, save, filter;
};

// One set of texts serves every dialog. Being a function-local static, it is built on first use
// and holds the disabled default until SetCheckBoxDlgMenu replaces it.
MenuTexts& menuTexts()
{
    static MenuTexts texts;
    return texts;
}

// Seconds 5 and caption "OK" give "(5) OK". The caption is filled in last, so a percent marker
// inside it is not taken for a placeholder.
QString countdownCaption(int seconds, const QString& caption)
{
    return QStringLiteral("(%1) %2").arg(seconds).arg(caption);
}

} // namespace

void SetCheckBoxDlgMenu(bool Enabled, const QString& CopyText, const QString& SaveText, const QString& SaveFilter)
{
    menuTexts() = {Enabled, CopyText, SaveText, SaveFilter};
}

TCheckBoxDlg::TCheckBoxDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    MessageLbl = new QLabel(this);
    MessageLbl->setTextFormat(Qt::PlainText);
    // A label without text interaction passes mouse events on to its parent, which lets a
    // right-click on the message reach the dialog's mouseReleaseEvent.
    MessageLbl->setTextInteractionFlags(Qt::NoTextInteraction);
    MessageLbl->move(kMessageLeft, kMessageTop);
    CheckBox = new QCheckBox(this);
    CheckBox->hide();
    DelayTimer.setInterval(1000);
    connect(&DelayTimer, &QTimer::timeout, this, &TCheckBoxDlg::DelayTimerTimer);
    MsgPopup = new QMenu(this);
    CopyItem = MsgPopup->addAction(QString(), this, &TCheckBoxDlg::CopyMessage);
    SaveItem = MsgPopup->addAction(QString(), this, &TCheckBoxDlg::SaveMessage);
    SaveItem->setShortcut(QKeySequence::Save);
}

TCheckBoxDlg::~TCheckBoxDlg() = default;

void TCheckBoxDlg::SetMessage(const QString& Text)
{
    MessageLbl->setWordWrap(false);
    MessageLbl->setText(Text);
}

// Access-key marks are removed first because they take no width when the caption is drawn.
int TCheckBoxDlg::TextWidth(const QString& caption) const
{
    return fontMetrics().horizontalAdvance(TTranslator::RemoveAccelerators(caption));
}

TModalResult TCheckBoxDlg::ButtonResult(const QPushButton* Button)
{
    return Button ? Button->property(kResultProperty).toInt() : mrNone;
}

// Delay must be set before this call, since the countdown button is measured with it. Buttons are
// appended, so a second call adds to the existing ones instead of replacing them.
void TCheckBoxDlg::SetButtons(const QStringList& ButtonNames, const QList<TModalResult>& ButtonValues,
                              TModalResult DefaultResult, TModalResult DelayedResult, TModalResult CustomResult)
{
    CustomBtn = CustomResult;
    for (int i = 0; i < ButtonNames.size(); ++i) {
        auto* button = new QPushButton(ButtonNames[i], this);
        // With auto-default on, QDialog would make whichever button has the focus the default one,
        // overriding DefaultResult.
        button->setAutoDefault(false);
        const TModalResult value = i < ButtonValues.size() ? ButtonValues[i] : mrNone;
        button->setProperty(kResultProperty, value);
        // The mrNone test keeps a button without a value from becoming the default when no default
        // was asked for.
        if (value != mrNone && value == DefaultResult)
            button->setDefault(true);
        QString measured = ButtonNames[i];
        if (value != mrNone && value == DelayedResult) {
            DelayBtn = button;
            DelayCaption = ButtonNames[i];
            // The full Delay gives the widest caption: with Delay 10, "(10) OK" is measured, so
            // the later "(9) OK" fits without resizing.
            measured = countdownCaption(Delay, ButtonNames[i]);
        }
        button->resize(std::max(TextWidth(measured) + CheckBoxDlgMetrics::ButtonTextPadding,
                                CheckBoxDlgMetrics::MinButtonWidth),
                       button->sizeHint().height());
        connect(button, &QPushButton::clicked, this, &TCheckBoxDlg::BtnClick);
        ButtonsAr.append(button);
    }
}

// Runs before the dialog is centred, which needs the final size, and again from FormShow when it
// appears. It works from the current texts and hidden flags, so repeating it is harmless.
void TCheckBoxDlg::UpdateUI()
{
    const MenuTexts& menu = menuTexts();
    if (menu.enabled) {
        CopyItem->setText(menu.copy);
        SaveItem->setText(menu.save);
    }
    SaveItem->setVisible(Dialogs != nullptr);

    // The message at its natural size, wrapped at the maximum width.
    MessageLbl->setWordWrap(false);
    QSize message = MessageLbl->sizeHint();
    if (message.width() > CheckBoxDlgMetrics::MaxMessageWidth) {
        MessageLbl->setWordWrap(true);
        message = QSize(CheckBoxDlgMetrics::MaxMessageWidth,
                        MessageLbl->heightForWidth(CheckBoxDlgMetrics::MaxMessageWidth));
    }
    MessageLbl->setGeometry(QRect(QPoint(kMessageLeft, kMessageTop), message));

    // The label's left offset is counted twice to give an equal right margin: a 300-point message
    // needs 2 * 16 + 300 = 332, which the minimum then raises to 350.
    int needed = 2 * MessageLbl->x() + message.width();
    // Each button brings one gap and the row starts with one more: two 80-point buttons need 8 +
    // 88 + 88 = 184.
    int row = CheckBoxDlgMetrics::ButtonGap;
    for (const QPushButton* button : std::as_const(ButtonsAr))
        if (!button->isHidden())
            row += button->width() + CheckBoxDlgMetrics::ButtonGap;
    needed = std::max(needed, row);
    // isHidden is asked instead of isVisible because this also runs before the dialog shows, when
    // no child counts as visible yet.
    const bool checkShown = !CheckBox->isHidden();
    if (checkShown)
        needed = std::max(needed, 2 * MessageLbl->x() + TextWidth(CheckBox->text())
                                      + CheckBoxDlgMetrics::CheckBoxIndicator);
    const int width = std::max(needed, CheckBoxDlgMetrics::MinClientWidth);

    // QRect's bottom is the last row inside the rectangle, so one is added to get the first free
    // row: top 16 and height 20 give 36.
    int below = MessageLbl->geometry().bottom() + 1;
    if (checkShown) {
        CheckBox->setGeometry(MessageLbl->x(), below + CheckBoxDlgMetrics::CheckBoxGap,
                              std::min(CheckBox->sizeHint().width(), width - MessageLbl->x()),
                              CheckBox->sizeHint().height());
        below = CheckBox->geometry().bottom() + 1;
    }
    const int buttonTop = below + 2 * CheckBoxDlgMetrics::VerticalMargin;

    // Buttons are laid from the right edge in reverse, keeping their list order on screen. At
    // width 350, two 80-point buttons land at 262 and then 174.
    int right = width - CheckBoxDlgMetrics::ButtonGap;
    for (qsizetype i = ButtonsAr.size() - 1; i >= 0; --i) {
        QPushButton* button = ButtonsAr[i];
        // The custom button goes under the message's left edge and leaves the right cursor alone,
        // so the others close up as if it were not in the list.
        if (CustomBtn != mrNone && ButtonResult(button) == CustomBtn) {
            button->move(MessageLbl->x(), buttonTop);
            continue;
        }
        button->move(right - button->width(), buttonTop);
        right -= button->width() + CheckBoxDlgMetrics::ButtonGap;
    }
    int height = buttonTop + CheckBoxDlgMetrics::VerticalMargin;
    if (!ButtonsAr.isEmpty())
        height += ButtonsAr.first()->height();
    setFixedSize(width, height);
}

void TCheckBoxDlg::CenterOnMouseDisplay()
{
    // No screen is found when the pointer lies outside all of them; the primary one then stands
    // in, and without any screen the dialog stays where it is.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TCheckBoxDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example after a minimised window is
    // restored; they must not restart the countdown.
    if (!event->spontaneous())
        FormShow();
}

void TCheckBoxDlg::FormShow()
{
    UpdateUI();
    if (Delay > 0 && DelayBtn) {
        DelayBtn->setEnabled(false);
        // While this is false, reject and closeEvent refuse to end the visible dialog. The buttons
        // other than DelayBtn still work.
        DoClose = false;
        CurDelay = 0;
        DelayBtn->setText(countdownCaption(Delay, DelayCaption));
        DelayTimer.start();
    }
}

// With Delay 3 the caption starts at "(3)", the first two ticks show "(2)" and "(1)", and the
// third restores the plain caption and enables the button.
void TCheckBoxDlg::DelayTimerTimer()
{
    if (!DelayBtn)
        return;
    ++CurDelay;
    if (CurDelay >= Delay) {
        DelayTimer.stop();
        DoClose = true;
        DelayBtn->setEnabled(true);
        DelayBtn->setText(DelayCaption);
    } else {
        DelayBtn->setText(countdownCaption(Delay - CurDelay, DelayCaption));
    }
}

// All buttons share this slot, so the sender tells which was pressed. DoClose is set before done
// so that an answer given during the countdown is not held back by the closing guards.
void TCheckBoxDlg::BtnClick()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button || (button == DelayBtn && !DoClose))
        return;
    DoClose = true;
    done(ButtonResult(button));
}

void TCheckBoxDlg::reject()
{
    // Escape and the close box end the dialog with Cancel, except during the countdown.
    if (DoClose || !isVisible())
        done(mrCancel);
}

void TCheckBoxDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open. Otherwise QDialog's handler calls reject, which
    // ends a visible dialog with mrCancel.
    if (!DoClose && isVisible()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TCheckBoxDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && menuTexts().enabled)
        MsgPopup->popup(event->globalPosition().toPoint());
    QDialog::mouseReleaseEvent(event);
}

void TCheckBoxDlg::CopyMessage()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(MessageLbl->text());
}

void TCheckBoxDlg::SaveMessage()
{
    if (Dialogs == nullptr)
        return;
    FileDlgRequest panel;
    panel.Title = menuTexts().save;
    panel.DefaultSuffix = QStringLiteral("txt");
    const QString& filter = menuTexts().filter;
    panel.Filter = filter.isEmpty() ? QStringLiteral("Text Files (*.txt)") : filter;
    // The owner may read and write the saved file; group and others may only read it.
    constexpr QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    (void)SaveBytesWithPanel(*Dialogs, panel, MessageLbl->text().toUtf8(), mode);
}

namespace {

// The order matters: UpdateUI fixes the size that centring relies on, and the window flag is set
// before exec because changing flags on a shown window hides it. exec then triggers showEvent,
// which starts any countdown.
TModalResult runDialog(TCheckBoxDlg& dialog, const QString& caption, bool stayOnTop)
{
    dialog.setWindowTitle(caption);
    dialog.UpdateUI();
    dialog.CenterOnMouseDisplay();
    if (stayOnTop)
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return dialog.exec();
}

} // namespace

TModalResult ShowButtonsDlg(const ButtonsDlgRequest& Request, IDialogService* Dialogs)
{
    TCheckBoxDlg dialog(DialogOwner());
    dialog.Dialogs = Dialogs;
    dialog.SetMessage(Request.Text);
    dialog.CheckBox->hide();
    // Passing mrNone as the delayed result matches no button, so this form never has a countdown.
    dialog.SetButtons(Request.ButtonNames, Request.ButtonValues, Request.DefaultResult, mrNone,
                      Request.CustomResult);
    return runDialog(dialog, Request.Caption, Request.StayOnTop);
}

CheckBoxDlgAnswer ShowCheckBoxDlg(const CheckBoxDlgRequest& Request, IDialogService* Dialogs)
{
    TCheckBoxDlg dialog(DialogOwner());
    dialog.Dialogs = Dialogs;
    dialog.SetMessage(Request.Text);
    dialog.CheckBox->setText(Request.CheckText);
    dialog.CheckBox->setChecked(Request.CheckState);
    dialog.CheckBox->show();
    // A negative delay counts as none. This must stay ahead of SetButtons, which measures the
    // countdown caption with it.
    dialog.Delay = std::max(0, Request.Delay);
    dialog.SetButtons(Request.ButtonNames, Request.ButtonValues, Request.DefaultResult, Request.DelayedResult,
                      mrNone);
    const TModalResult result = runDialog(dialog, Request.Caption, false);
    // The check state is returned however the dialog ended, so a cancelled question also reports
    // what the user ticked.
    return {result, dialog.CheckBox->isChecked()};
}

} // namespace qv
