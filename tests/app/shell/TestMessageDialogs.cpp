// SPDX-License-Identifier: GPL-3.0-or-later
// The message box, the hint bubble, the hint panel and the after-playback countdown, asked through the
// program's dialog service the way the engine and the shell ask.
#include "app/shell/HintPanel.h"
#include "app/shell/QtDialogService.h"
#include "engine/ui/CountdownDlg.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"
#include "model/ui/BubbleHint.h"
#include "model/ui/CheckBoxDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <functional>

using namespace qv;

namespace {

/// Runs fn on the modal dialog of type Dlg as soon as it shows (the call that shows it blocks). When none
/// shows within a few seconds, fails and closes whatever modal window there is.
template <class Dlg>
void whenModal(std::function<void(Dlg*)> fn)
{
    // The function returns at once and has to be called before the call that blocks; the timer
    // then ticks inside the dialog's own event loop. Its parent is the application, so it outlives
    // this scope.
    auto* timer = new QTimer(qApp);
    // The count is shared because the lambda holds its captures as constants and may be copied by
    // connect.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, tries, fn] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<Dlg*>(modal); dialog && dialog->isVisible()) {
            // The timer is stopped before fn runs, since fn may process events itself and must not
            // be started a second time. Deletion is deferred because this code runs from the
            // timer's own signal.
            timer->deleteLater();
            timer->stop();
            fn(dialog);
            return;
        }
        // 500 ticks of 10 ms make about five seconds. Closing the window that is in the way lets
        // the blocked call return, so the run goes on with a recorded failure instead of hanging.
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            QTest::qFail("no dialog showed", __FILE__, __LINE__);
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->done(-1);
        }
    });
    timer->start(10);
}

// Finds a button by its caption. The delayed button shows a changing prefix such as "(5) Go", so
// it is also matched by its plain DelayCaption. The result is null when no button has the caption.
QPushButton* buttonNamed(TCheckBoxDlg* dialog, const QString& caption)
{
    for (QPushButton* button : std::as_const(dialog->ButtonsAr))
        if (button->text() == caption || (dialog->DelayCaption == caption && button == dialog->DelayBtn))
            return button;
    return nullptr;
}

// Counts the bubble objects that still exist, hidden ones included, so a test can tell a destroyed
// bubble from one that is merely hidden. Where destruction may be deferred, the callers poll with
// QTRY_COMPARE.
int topLevelBubbles()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        if (qobject_cast<TBubbleHint*>(widget))
            ++count;
    return count;
}

} // namespace

// Drives the dialogs through one QtDialogService. A call that shows a modal dialog blocks, so
// those tests first arrange with whenModal, or with a timer of their own, what will be done to the
// dialog, then make the call and compare its result. Countdown tests stop the dialog's timer and
// call its tick method themselves, so no test waits for real seconds. Layout, placement and hint
// panel tests work on the objects directly.
class TestMessageDialogs : public QObject
{
    Q_OBJECT

private:
    // Shared by the test functions, so a bubble left showing would reach the next test; the bubble
    // tests therefore end by hiding theirs.
    QtDialogService m_service;

private slots:
    void freeButtonsReturnTheirValues_data()
    {
        QTest::addColumn<QString>("press"); // a caption, "Return", "Escape" or "close"
        QTest::addColumn<int>("defaultResult");
        QTest::addColumn<int>("expected");
        QTest::newRow("second own button") << "B" << int(mrNone) << 2;
        QTest::newRow("third own button") << "C" << int(mrNone) << 3;
        // The default is 3 here, so Return has to give the value of the third button and not that
        // of the first.
        QTest::newRow("Return presses the default") << "Return" << 3 << 3;
        QTest::newRow("Escape cancels") << "Escape" << int(mrNone) << int(mrCancel);
        // Closing the window must not count as choosing the default: the default is 1, yet the
        // expected answer is mrCancel.
        QTest::newRow("close box cancels") << "close" << 1 << int(mrCancel);
    }
    // Shows three buttons with values of their own, presses one key or button from within the
    // modal loop and compares the value the service returns.
    void freeButtonsReturnTheirValues()
    {
        QFETCH(QString, press);
        QFETCH(int, defaultResult);
        QFETCH(int, expected);
        ButtonsDlgRequest request;
        request.Caption = QStringLiteral("Quorvel");
        request.Text = QStringLiteral("<b>Choose</b> one & go");
        request.ButtonNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        request.ButtonValues = {1, 2, 3};
        request.DefaultResult = defaultResult;
        QString shownText;
        Qt::TextFormat format = Qt::AutoText;
        QString title;
        // What the dialog shows is copied into locals while it is open, because the dialog is no
        // longer at hand once the service call has returned.
        whenModal<TCheckBoxDlg>([&](TCheckBoxDlg* dialog) {
            shownText = dialog->MessageLbl->text();
            format = dialog->MessageLbl->textFormat();
            title = dialog->windowTitle();
            // A request without a check box is served by the same dialog class, with its check box
            // hidden.
            QVERIFY(dialog->CheckBox->isHidden());
            if (press == u"Return")
                QTest::keyClick(dialog, Qt::Key_Return);
            else if (press == u"Escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (press == u"close")
                dialog->close();
            else
                buttonNamed(dialog, press)->click();
        });
        QCOMPARE(m_service.ShowButtonsDlg(request), expected);
        QCOMPARE(shownText, request.Text); // shown as it stands, never as markup
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(title, request.Caption);
    }

    // Ticks the box and confirms with Return. The answer has to carry both the default button's
    // value and the state of the box, which starts unticked.
    void checkBoxStateComesBack()
    {
        CheckBoxDlgRequest request;
        request.Caption = QStringLiteral("Quorvel - Confirmation");
        request.Text = QStringLiteral("Do you want to delete all selected items?");
        request.CheckText = QStringLiteral("Do not show again");
        request.ButtonNames = {QStringLiteral("&Yes"), QStringLiteral("&No")};
        request.ButtonValues = {mrYes, mrNo};
        request.DefaultResult = mrYes;
        whenModal<TCheckBoxDlg>([](TCheckBoxDlg* dialog) {
            QVERIFY(dialog->CheckBox->isVisible());
            QCOMPARE(dialog->CheckBox->text(), QStringLiteral("Do not show again"));
            QVERIFY(!dialog->CheckBox->isChecked());
            // The check box sits below the message, the buttons below the check box.
            QVERIFY(dialog->CheckBox->y() >= dialog->MessageLbl->geometry().bottom() + 18);
            QVERIFY(dialog->ButtonsAr[0]->y() >= dialog->CheckBox->geometry().bottom() + 24);
            dialog->CheckBox->click();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        const CheckBoxDlgAnswer answer = m_service.ShowCheckBoxDlg(request);
        QCOMPARE(answer.Result, mrYes);
        QVERIFY(answer.Checked);
    }

    void delayedButtonCountsDownBeforeItCanBeUsed()
    {
        CheckBoxDlgRequest request;
        request.Text = QStringLiteral("Wait");
        request.CheckText = QStringLiteral("Agree");
        request.ButtonNames = {QStringLiteral("Go"), QStringLiteral("Stop")};
        request.ButtonValues = {mrOk, mrCancel};
        // The delayed button is picked by its value: mrOk is the value of "Go", so that one counts
        // down while "Stop" does not.
        request.DelayedResult = mrOk;
        request.Delay = 5;
        QStringList captions;
        bool clickIgnored = false, closeRefused = false;
        whenModal<TCheckBoxDlg>([&](TCheckBoxDlg* dialog) {
            dialog->DelayTimer.stop(); // the test plays the seconds
            QPushButton* go = dialog->DelayBtn;
            QVERIFY(go);
            captions << go->text();
            QVERIFY(!go->isEnabled());
            go->setEnabled(true); // even a click that gets through is refused during the countdown
            go->click();
            // Disabled again so that the later check proves it was the end of the countdown that
            // enabled the button, and not this test.
            go->setEnabled(false);
            dialog->close();
            QTest::keyClick(dialog, Qt::Key_Escape);
            // Read once, after the click, the close and Escape, so both flags say the same: the
            // dialog withstood all three.
            clickIgnored = closeRefused = dialog->isVisible();
            // One caption was noted before the loop and each of the five ticks adds one, which
            // gives six: "(5) Go" down to "(1) Go", then plain "Go".
            for (int tick = 0; tick < 5; ++tick) {
                dialog->DelayTimerTimer();
                captions << go->text();
            }
            QVERIFY(go->isEnabled());
            go->click();
        });
        const CheckBoxDlgAnswer answer = m_service.ShowCheckBoxDlg(request);
        QVERIFY(clickIgnored && closeRefused);
        QCOMPARE(captions, QStringList({u"(5) Go"_qs, u"(4) Go"_qs, u"(3) Go"_qs, u"(2) Go"_qs, u"(1) Go"_qs,
                                        u"Go"_qs}));
        QCOMPARE(answer.Result, mrOk);
        QVERIFY(!answer.Checked);
    }

    // Checks the geometry on dialogs that are not shown: UpdateUI computes the sizes and
    // positions, so no event loop is needed. The expected widths come from the dialog's own font
    // metrics, so they hold for whatever font the platform gives.
    void layoutFollowsTheMetrics()
    {
        TCheckBoxDlg dialog;
        const QString wide = QString(300, u'w'); // far wider than 500 points on one line
        dialog.SetMessage(wide + u' ' + wide);
        // Set before the buttons and the layout, because the delayed button's width is measured
        // with the "(5) " prefix.
        dialog.Delay = 5;
        const QString longCaption = QStringLiteral("A rather long caption for a button");
        // After the captions and values come the default result, the delayed result and the custom
        // button's result. So "Ok" is the default, "Later" counts down, and "Help" with value 20
        // stands apart from the row, at the left.
        dialog.SetButtons({u"Ok"_qs, longCaption, u"Later"_qs, u"Help"_qs}, {mrOk, mrYes, mrRetry, 20}, mrOk,
                          mrRetry, 20);
        dialog.UpdateUI();
        const QFontMetrics metrics = dialog.fontMetrics();
        QCOMPARE(dialog.ButtonsAr[0]->width(), 80); // short captions get the minimum
        // A caption wider than the minimum allows gets its text width plus 18.
        QCOMPARE(dialog.ButtonsAr[1]->width(), metrics.horizontalAdvance(longCaption) + 18);
        QCOMPARE(dialog.ButtonsAr[2]->width(),
                 std::max(80, metrics.horizontalAdvance(u"(5) Later"_qs) + 18)); // measured with its countdown
        QVERIFY(dialog.ButtonsAr[0]->isDefault());
        QVERIFY(!dialog.ButtonsAr[1]->isDefault());

        QVERIFY(dialog.MessageLbl->wordWrap());
        QCOMPARE(dialog.MessageLbl->width(), 500);
        QVERIFY(dialog.width() >= 350);
        // The message is 500 wide with the same margin on both sides, so the dialog's width
        // follows from the label's x.
        QCOMPARE(dialog.width(), 2 * dialog.MessageLbl->x() + 500);
        // Right-aligned row from the last button, 8 apart; the custom button at the message's left.
        QCOMPARE(dialog.ButtonsAr[2]->geometry().right() + 1, dialog.width() - 8);
        // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge
        // before the gap of 8 is counted. The same goes for bottom() in the height check.
        QCOMPARE(dialog.ButtonsAr[1]->geometry().right() + 1 + 8, dialog.ButtonsAr[2]->x());
        QCOMPARE(dialog.ButtonsAr[3]->x(), dialog.MessageLbl->x());
        QCOMPARE(dialog.height(), dialog.ButtonsAr[0]->geometry().bottom() + 1 + 12);

        // A short message stays on one line and the dialog falls back to its minimum width of 350.
        // The two mrNone arguments mean that there is neither a delayed nor a custom button.
        TCheckBoxDlg small;
        small.SetMessage(u"Hi"_qs);
        small.SetButtons({u"&OK"_qs}, {mrOk}, mrOk, mrNone, mrNone);
        small.UpdateUI();
        QVERIFY(!small.MessageLbl->wordWrap());
        QCOMPARE(small.width(), 350);
    }

    // Shows a second bubble over a first, then closes bubbles by click and by call, checking that
    // the service forgets each one.
    void oneBubbleAtATime()
    {
        QWidget window;
        window.resize(400, 300);
        auto* target = new QPushButton(u"Target"_qs, &window);
        target->move(20, 20);
        window.show();
        // The bubble is placed from the target's position on the screen, so the window has to be
        // up first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        m_service.ShowBubbleHint(u"first <i>hint</i>"_qs, target, TPlacement::Bottom);
        m_service.ShowBubbleHint(QString(80, u'x'), target, TPlacement::Right);
        QVERIFY(m_service.BubbleHintShowing());
        // Compared without polling: the first bubble must already be gone when the second call
        // returns.
        QCOMPARE(topLevelBubbles(), 1);
        TBubbleHint* bubble = CurrentBubbleHint();
        QCOMPARE(bubble->Label()->textFormat(), Qt::PlainText);
        QCOMPARE(bubble->Label()->text(), QString(80, u'x'));
        // The side is where the arrow sits on the bubble, opposite to the placement: a bubble to
        // the right of its target points from its left edge.
        QCOMPARE(bubble->Side(), TCalloutSide::Left);
        QCOMPARE(bubble->Label()->width(), 260); // a long text wraps at 260
        // The label starts at x 24 on the arrow's side, and 24 + 260 + 10 on the far side makes
        // 294.
        QCOMPARE(bubble->width(), 260 + 34);
        QCOMPARE(bubble->Label()->pos(), QPoint(24, 6));

        QTest::mouseClick(bubble, Qt::LeftButton); // a click closes it and it is forgotten
        QTRY_VERIFY(!m_service.BubbleHintShowing());
        m_service.ShowBubbleHint(u"again"_qs, target, TPlacement::Top);
        QCOMPARE(CurrentBubbleHint()->Side(), TCalloutSide::Bottom);
        m_service.HideBubbleHint();
        // The second call finds no bubble and must do nothing.
        m_service.HideBubbleHint();
        QVERIFY(!m_service.BubbleHintShowing());
        QTRY_COMPARE(topLevelBubbles(), 0);
    }

    void bubbleGoesWithItsWindow_data()
    {
        QTest::addColumn<bool>("closeItsWindow"); // else another window closes
        QTest::newRow("its dialog closes") << true;
        QTest::newRow("another window closes") << false;
    }

    /// A bubble pointing into a dialog goes when that dialog closes (kept for the next use or not), and only
    /// then: another window closing leaves it.
    void bubbleGoesWithItsWindow()
    {
        // The dialog lives on the stack, so closing it hides it without destroying it. The bubble
        // must therefore react to the closing and cannot rely on its target being deleted.
        QFETCH(bool, closeItsWindow);
        QWidget window;
        window.resize(400, 300);
        window.show();
        QDialog prefs(&window);
        prefs.resize(300, 200);
        auto* target = new QPushButton(u"Record"_qs, &prefs);
        prefs.show();
        QWidget other;
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prefs));
        m_service.ShowBubbleHint(u"Here you can define the record hotkey"_qs, target, TPlacement::RightCenter);
        QVERIFY(m_service.BubbleHintShowing());
        (closeItsWindow ? static_cast<QWidget&>(prefs) : other).close();
        // Lets events run first. In the row where the bubble has to stay, a check made at once
        // would pass even if its closing were still queued.
        QTest::qWait(50);
        QCOMPARE(m_service.BubbleHintShowing(), !closeItsWindow);
        // When the bubble goes, the object itself must be destroyed too and not just hidden.
        QTRY_COMPARE(topLevelBubbles(), closeItsWindow ? 0 : 1);
        m_service.HideBubbleHint();
    }

    void bubbleArrowPointsAtItsTarget_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<int>("targetWidth");
        QTest::addColumn<bool>("atTheCentre"); // else near the bubble's corner, inside the target
        // A target of 160 and one of 40 are tried, so centring is checked on a target that is wide
        // and on one that is narrow for the bubble's text.
        QTest::newRow("below, centred, wide target") << int(TPlacement::BottomCenter) << 160 << true;
        QTest::newRow("below, centred, narrow target") << int(TPlacement::BottomCenter) << 40 << true;
        QTest::newRow("above, centred") << int(TPlacement::TopCenter) << 160 << true;
        QTest::newRow("below") << int(TPlacement::Bottom) << 160 << false;
    }

    /// The tip of the painted arrow (the callout's outline, a few pixels into the arrow's strip) lies over the
    /// target's centre for a centred bubble.
    void bubbleArrowPointsAtItsTarget()
    {
        QFETCH(int, placement);
        QFETCH(int, targetWidth);
        QFETCH(bool, atTheCentre);
        QWidget window;
        window.resize(500, 400);
        auto* target = new QPushButton(u"Export"_qs, &window);
        target->setGeometry(150, 150, targetWidth, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        m_service.ShowBubbleHint(u"Here you can export macro to Lexiburst"_qs, target, TPlacement(placement));
        TBubbleHint* bubble = CurrentBubbleHint();
        QVERIFY(bubble != nullptr);
        // A bubble above its target has its arrow at the bottom, so the row to scan lies 3 pixels
        // from the bottom edge; for the other placements it lies 3 pixels from the top.
        const bool above = TPlacement(placement) == TPlacement::TopCenter;
        const qreal y = above ? bubble->height() - 3.0 : 3.0;
        const QPainterPath path = bubble->CalloutPath();
        // Averages the centres of the pixels on that row that lie inside the outline. So close to
        // the edge only the arrow is cut, and the mean is its middle: columns 40 to 44 give 212.5
        // / 5 = 42.5, which becomes 42.
        qreal sum = 0;
        int count = 0;
        for (int x = 0; x < bubble->width(); ++x)
            if (path.contains(QPointF(x + 0.5, y))) {
                sum += x + 0.5;
                ++count;
            }
        // Also guards the division below, should the row miss the arrow.
        QVERIFY(count > 0);
        // The bubble is a window of its own, so both the tip and the target are taken to screen
        // coordinates before they are compared.
        const int tip = bubble->mapToGlobal(QPoint(int(sum / count), 0)).x();
        const QRect onScreen(target->mapToGlobal(QPoint(0, 0)), target->size());
        // A centred arrow may be off by 2 pixels for rounding. Otherwise the tip has to lie in the
        // left half of the target: for a width of 160, between its left edge and 79 pixels
        // further.
        if (atTheCentre)
            QVERIFY2(std::abs(tip - onScreen.center().x()) <= 2,
                     qPrintable(u"tip %1, target centre %2"_qs.arg(tip).arg(onScreen.center().x())));
        else
            QVERIFY2(onScreen.left() < tip && tip < onScreen.center().x(), qPrintable(QString::number(tip)));
        m_service.HideBubbleHint();
    }

    // The rows place a 100 x 40 bubble on a 1000 x 800 screen, 2 pixels from the target and,
    // unless centred, shifted 2 along it. Below a target at (100, 100) of 50 x 20 that is x 100 +
    // 2 and y 120 + 2; above it, y is 100 - 2 - 40 = 58.
    void bubblePlacement_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<int>("side");
        QTest::newRow("below") << int(TPlacement::Bottom) << QRect(100, 100, 50, 20) << QPoint(102, 122)
                               << int(TCalloutSide::Top);
        QTest::newRow("above") << int(TPlacement::Top) << QRect(100, 100, 50, 20) << QPoint(102, 58)
                               << int(TCalloutSide::Bottom);
        QTest::newRow("right") << int(TPlacement::Right) << QRect(100, 100, 50, 20) << QPoint(152, 102)
                               << int(TCalloutSide::Left);
        // To the right the bubble would end at 880 + 50 + 2 + 100 = 1032, beyond 1000. So it goes
        // to the left, at 880 - 2 - 100 = 778, and its arrow changes sides with it.
        QTest::newRow("right flips at the edge") << int(TPlacement::Right) << QRect(880, 100, 50, 20)
                                                 << QPoint(778, 102) << int(TCalloutSide::Right);
        // The y is 89 and not 90 because the centre of the rows 100 to 119 is rounded down to 109,
        // and half the bubble's height of 40 is taken from that.
        QTest::newRow("right centre flips") << int(TPlacement::RightCenter) << QRect(880, 100, 50, 20)
                                            << QPoint(778, 89) << int(TCalloutSide::Right);
        QTest::newRow("left centre") << int(TPlacement::LeftCenter) << QRect(300, 100, 50, 20)
                                     << QPoint(198, 89) << int(TCalloutSide::Right);
    }
    // Calls the placement function directly with plain rectangles, so no window is needed and the
    // result does not depend on the real screen.
    void bubblePlacement()
    {
        QFETCH(int, placement);
        QFETCH(QRect, target);
        QFETCH(QPoint, topLeft);
        QFETCH(int, side);
        const BubblePlace place = PlaceBubble(target, QSize(100, 40), TPlacement(placement), QRect(0, 0, 1000, 800));
        QCOMPARE(place.TopLeft, topLeft);
        QCOMPARE(int(place.Side), side);
    }

    void messageSavedToFile_data()
    {
        QTest::addColumn<bool>("writable"); // else the chosen file cannot be written
        QTest::newRow("written") << true;
        QTest::newRow("the write fails") << false;
    }

    /// The message box's "Save to file": the service's save panel, then the message in the chosen file, or a
    /// message naming the file and the reason when it cannot be written.
    void messageSavedToFile()
    {
        QFETCH(bool, writable);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folder of the file that cannot be written is a plain file, which even root cannot write into;
        // the panel is taken to the temporary folder first.
        QFile blocker(dir.filePath(u"blocker"_qs));
        // Opening for writing creates the file. As "blocker" is then a file, the path
        // "blocker/message.txt" cannot be created.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = writable ? dir.filePath(u"message.txt"_qs) : dir.filePath(u"blocker/message.txt"_qs);
        // This menu setting is not part of the request and outlasts the dialog, so it is switched
        // off again after the call.
        SetCheckBoxDlgMenu(true, u"Copy"_qs, u"Save to file"_qs, u"Text Files (*.txt)"_qs);
        // The message box and the error box are of the same class. Remembering the first one seen
        // is what tells them apart.
        TCheckBoxDlg* box = nullptr;
        bool panelShown = false;
        bool named = false;
        QStringList chosen;
        QString errorText;
        QElapsedTimer overall;
        overall.start();
        QTimer driver;
        // One repeating timer leads through the windows. Each tick looks at which modal window is
        // on top and does the next step: trigger the save item, choose the folder and file, note
        // and close an error, and at last close the message box.
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // A way out after 15 seconds: on each further tick the top dialog is closed, until the
            // blocked call returns and the checks after it can fail.
            if (overall.elapsed() > 15000) { // something else showed: close it, and the box after it
                if (auto* other = qobject_cast<QDialog*>(modal))
                    other->done(other == box ? int(mrOk) : 0);
                return;
            }
            if (box == nullptr) {
                // The save item is triggered through the event queue because it opens a panel that
                // blocks. Called directly, it would hold up this slot for as long as the panel
                // shows.
                box = qobject_cast<TCheckBoxDlg*>(modal);
                if (box != nullptr)
                    QMetaObject::invokeMethod(box->SaveItem, &QAction::trigger, Qt::QueuedConnection);
            } else if (auto* panel = qobject_cast<QFileDialog*>(modal); panel && panel->isVisible() && !panelShown) {
                // As a user does: the folder first, the name once the panel lists it. The panel lists a folder
                // on a thread of its own and its name box follows the listing, and selectFile leaves a name
                // box that has the focus as it is: a name given at once was lost whenever the panel was slower.
                panelShown = true;
                // These are inner parts of Qt's own file dialog; a native panel would not have
                // them and the check below would fail.
                auto* listing = panel->findChild<QFileSystemModel*>();
                auto* name = panel->findChild<QLineEdit*>(u"fileNameEdit"_qs);
                QVERIFY(listing != nullptr && name != nullptr);
                connect(listing, &QFileSystemModel::directoryLoaded, panel, [&, panel, name](const QString& folder) {
                    // The signal can come for other folders and more than once. The name is
                    // entered a single time, and only for the temporary folder.
                    if (named || QDir(folder) != QDir(dir.path()))
                        return;
                    named = true;
                    // Relative to the listed folder, so in the failing row the name typed is
                    // "blocker/message.txt".
                    name->setText(QDir(dir.path()).relativeFilePath(path));
                    // Noted before accepting, to show that the panel resolved the typed name to
                    // the full path.
                    chosen = panel->selectedFiles();
                    // Invoked by name because accept is protected in QFileDialog, and queued so
                    // that the panel closes after this handler has returned.
                    QMetaObject::invokeMethod(panel, "accept", Qt::QueuedConnection);
                });
                // The folder is changed after the handler is connected, so the end of the listing
                // cannot be missed.
                panel->setDirectory(dir.path());
            } else if (auto* error = qobject_cast<TCheckBoxDlg*>(modal); error && error != box) {
                errorText = error->MessageLbl->text();
                error->done(mrOk);
            } else if (modal == box && (writable ? QFile::exists(path) : !errorText.isEmpty())) {
                // The save has ended: the file is there, or its failure was told.
                driver.stop();
                // Reached when the message box is the top window again and the outcome is known,
                // so the box is not closed under a save still going on.
                box->done(mrOk);
            }
        });
        driver.start(20);
        ButtonsDlgRequest request;
        request.Caption = UiText(23);
        request.Text = u"Playback finished.\nIt took 3 s."_qs;
        request.ButtonNames = {u"OK"_qs};
        request.ButtonValues = {mrOk};
        // Blocks until the timer has led through all the steps and closed the box.
        QCOMPARE(m_service.ShowButtonsDlg(request), mrOk);
        driver.stop();
        SetCheckBoxDlgMenu(false);
        QVERIFY(panelShown);
        QCOMPARE(chosen, QStringList{path});
        if (writable) {
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(written.readAll()), request.Text);
            QCOMPARE(errorText, QString());
        } else {
            // The error has to name the path and run over at least three lines, that is, two line
            // breaks or more.
            QVERIFY2(errorText.contains(path) && errorText.count(u'\n') >= 2, qPrintable(errorText));
            QVERIFY(!QFile::exists(path));
        }
    }

    // Works on a panel that is not shown as a window, which is why visibility is asked relative to
    // the panel: isVisibleTo tells whether a child would show if the panel did.
    void hintPanelShowsPlainTextAndItsLinks()
    {
        THintPanel panel;
        panel.resize(600, 24);
        int links = 0, creates = 0, closes = 0;
        // The handlers add the tag and not 1, so a sum of 9 proves a single click that carried the
        // right tag.
        connect(&panel, &THintPanel::createClicked, this, [&](int tag) { creates += tag; });
        connect(&panel, &THintPanel::closeClicked, this, [&](int tag) { closes += tag; });
        QVERIFY(panel.ShowHintPanel(u"<b>Window</b> focus is needed"_qs, u"(more info)"_qs, 9, [&] { ++links; }));
        QCOMPARE(panel.HintTag(), 9);
        QCOMPARE(panel.HintLbl->textFormat(), Qt::PlainText);
        QCOMPARE(panel.HintLbl->text(), u"<b>Window</b> focus is needed"_qs);
        QVERIFY(panel.MoreInfoLbl->isVisibleTo(&panel));
        QVERIFY(panel.CreateLbl->isVisibleTo(&panel));
        // The texts follow one another from left to right: the link 4 pixels after the hint, the
        // create link 6 after that.
        QCOMPARE(panel.MoreInfoLbl->x(), panel.HintLbl->geometry().right() + 1 + 4);
        QCOMPARE(panel.CreateLbl->x(), panel.MoreInfoLbl->geometry().right() + 1 + 6);
        QCOMPARE(panel.palette().color(QPalette::Window).rgba(), THintPanel::LightHintColor);
        // With an event given, the click runs it and leaves the panel up, so the create link can
        // still be clicked next.
        QTest::mouseClick(panel.MoreInfoLbl, Qt::LeftButton);
        QCOMPARE(links, 1);
        QTest::mouseClick(panel.CreateLbl, Qt::LeftButton);
        QCOMPARE(creates, 9);
        QVERIFY(panel.isHidden()); // every create click hides the panel
        // Hiding resets the tag to -1, yet the signal above still carried 9.
        QCOMPARE(panel.HintTag(), -1);

        // Without a link event the link hides; tag 5 has no create link; the close button hides.
        panel.SetDarkTheme(true);
        QVERIFY(panel.ShowHintPanel(u"Quorvel aborted playback"_qs, u"Configure settings"_qs, 5, {}));
        QVERIFY(!panel.MoreInfoLbl->isVisibleTo(&panel));
        QVERIFY(!panel.CreateLbl->isVisibleTo(&panel));
        QCOMPARE(panel.palette().color(QPalette::Window).rgba(), THintPanel::DarkHintColor);
        QCOMPARE(panel.HintLbl->palette().color(QPalette::WindowText), QColor(Qt::white));
        // Back to the light look while it shows: dark text on the pale fill again.
        panel.SetDarkTheme(false);
        QCOMPARE(panel.palette().color(QPalette::Window).rgba(), THintPanel::LightHintColor);
        QCOMPARE(panel.HintLbl->palette().color(QPalette::WindowText), QColor(Qt::black));
        panel.HintCloseBtn->click();
        QCOMPARE(closes, 5);
        QVERIFY(panel.isHidden());

        // With help tips off only some hints show.
        panel.SetShowHelpTipps(false);
        // The return value tells whether the hint was shown: with help tips off, tag 2 is refused
        // while tag 7 gets through.
        QVERIFY(!panel.ShowHintPanel(u"tip"_qs, {}, 2, {}));
        QVERIFY(panel.isHidden());
        QVERIFY(panel.ShowHintPanel(u"optimised"_qs, {}, 7, {}, 0xFF112233));
        // A colour given with the hint takes the place of the theme's fill.
        QCOMPARE(panel.palette().color(QPalette::Window).rgba(), 0xFF112233u);
    }

    void countdownRunsOutWithOk()
    {
        // The engine reaches a running countdown through this function, which gives null as long
        // as none shows.
        QCOMPARE(CountdownDlg(), nullptr);
        int ticks = 0;
        bool registered = false;
        whenModal<TCountdownDlg>([&](TCountdownDlg* dialog) {
            registered = CountdownDlg() == dialog && m_service.CountdownShowing();
            dialog->Timer.stop(); // the test plays the seconds
            QCOMPARE(dialog->ProgressBar->maximum(), 60);
            QCOMPARE(dialog->ProgressBar->value(), 60);
            QCOMPARE(dialog->MsgLbl->text(), u"Quorvel is about to lock the system..."_qs);
            QCOMPARE(dialog->SecondsLbl->text(), u"Seconds left: 60"_qs);
            QVERIFY(dialog->SecondsLbl->isVisible());
            // The limit of 100 ends the loop even if the dialog fails to close by itself; the
            // exact number of ticks is compared after the call.
            while (dialog->isVisible() && ticks < 100) {
                dialog->TimerTimer();
                ++ticks;
                // The bar and the seconds beneath it count down together.
                if (ticks == 1 || ticks == 59) {
                    QCOMPARE(dialog->ProgressBar->value(), 60 - ticks);
                    QCOMPARE(dialog->SecondsLbl->text(), u"Seconds left: %1"_qs.arg(60 - ticks));
                }
            }
        });
        QCOMPARE(m_service.ShowCountdownDlg({Translator().TranslateStr(1302), 60}), mrOk);
        QVERIFY(registered);
        // The 60th tick is the one that closes the dialog, neither one earlier nor one later.
        QCOMPARE(ticks, 60);
        QVERIFY(!m_service.CountdownShowing());
    }

    void cancelledCountdownEndsWithCancel_data()
    {
        QTest::addColumn<bool>("byInput");
        QTest::newRow("user input") << true;
        QTest::newRow("Cancel button") << false;
    }
    // Ends a countdown early, either as user input does through the service or with the dialog's
    // own button. Both ways have to return mrCancel, so the caller does not go on as if the time
    // had run out.
    void cancelledCountdownEndsWithCancel()
    {
        QFETCH(bool, byInput);
        QString message, button;
        whenModal<TCountdownDlg>([&](TCountdownDlg* dialog) {
            dialog->Timer.stop();
            // One second is played first, so the cancelling comes in the middle of a countdown.
            dialog->TimerTimer();
            if (byInput) {
                // This does not close the dialog at once: it says that the action was aborted and
                // turns the cancel button into "&OK". Both texts are read here, while the dialog
                // is still up.
                m_service.CancelCountDown();
                message = dialog->MsgLbl->text();
                button = dialog->CancelBtn->text();
                // Plays further ticks for as long as the timer is running after the cancelling, 60
                // at most.
                for (int tick = 0; tick < 60 && dialog->Timer.isActive(); ++tick)
                    dialog->TimerTimer();
            }
            // In both rows this is the same button, so confirming the aborted message with "&OK"
            // still gives mrCancel.
            dialog->CancelBtn->click();
        });
        QCOMPARE(m_service.ShowCountdownDlg({u"shutting down"_qs, 60}), mrCancel);
        if (byInput) {
            QCOMPARE(message, u"Action was aborted by user"_qs);
            QCOMPARE(button, u"&OK"_qs);
        }
        m_service.CancelCountDown(); // none shows: nothing happens
    }
};

QTEST_MAIN(TestMessageDialogs)
#include "TestMessageDialogs.moc"
