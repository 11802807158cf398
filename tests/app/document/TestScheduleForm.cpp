// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule dialog, the command-line dialog and the schedule state of the main window, driven as a user
// would through their widgets and commands.
#include "tests/app/MainWindowFixture.h"
#include "app/document/FileCommands.h"
#include "app/shell/HintPanel.h"
#include "app/document/Schedule.h"
#include "app/document/ScheduleForm.h"
#include "app/document/ShowTextDlg.h"
#include "app/document/ScheduleCommands.h"
#include "platform/systemd/SystemdScheduler.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace qv;
using namespace qv::test;

namespace {

// Drives the schedule dialog, the command-line dialog and the main window's schedule commands,
// with a fake scheduler or a stubbed service manager behind them. The dialog tests build a form,
// set its widgets, call its handlers and then read the request the scheduler received. The window
// tests go through the window's actions and check menu texts, hints and messages. Commands that
// open a modal dialog block, so onModal must be called before the command to queue what the user
// would do.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 30));

/// Runs fn on the next modal dialog of type T once it shows.
template<typename T>
void onModal(std::function<void(T&)> fn)
{
    // The zero timer fires once the dialog's own event loop runs, which is why it has to be queued
    // before the blocking call. If the active modal widget is not a T, nothing happens and fn is
    // not called.
    QTimer::singleShot(0, qApp, [fn] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            fn(*dialog);
            // A dialog that fn left open is rejected, because the command that opened it would
            // otherwise never return and the test would hang.
            if (dialog->isVisible())
                dialog->reject();
        }
    });
}

} // namespace

class TestScheduleForm : public QObject
{
    Q_OBJECT

private slots:
    // Steps are words run in order: open, all, close, or a sign with an entry number, such as -1
    // to uncheck Monday. Entry n is bit n of the set, so the full week is bits 1 to 7, which is
    // 0xfe.
    void checkLists_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("set");
        QTest::newRow("as made: Monday") << QString() << u"Mon"_s << (1 << 1);
        // Opening the list swaps the summary in entry 0 for Select all but leaves the checked days
        // alone.
        QTest::newRow("open: Select all, no selection") << u"open"_s << u"Select all"_s << (1 << 1);
        QTest::newRow("Select all chosen") << u"open all"_s << u"Mon, Tue, Wed, Thu, Fri, Sat, Sun"_s << 0xfe;
        QTest::newRow("closed with nothing checked") << u"open -1 close"_s << u"None"_s << 0;
        QTest::newRow("Monday and Sunday") << u"open +7 close"_s << u"Mon, Sun"_s << ((1 << 1) | (1 << 7));
    }
    // Calls the popup handlers directly, so the states can be checked without a list on screen.
    void checkLists()
    {
        QFETCH(QString, steps);
        QFETCH(QString, summary);
        QFETCH(int, set);
        platform::FakeScheduler scheduler;
        TScheduleForm form(scheduler, u"/bin/q"_s, nullptr, kNow);
        for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step == u"open"_s)
                form.WeekDayComboPopup();
            else if (step == u"all"_s)
                form.WeekDayComboClosePopup(true);
            else if (step == u"close"_s)
                form.WeekDayComboClosePopup(false);
            else
                form.WeekDayCombo->SetChecked(step.mid(1).toInt(), step[0] == u'+');
        }
        QCOMPARE(form.WeekDayCombo->itemText(0), summary);
        // While the list is open nothing is selected, which is index -1; once it is closed, entry
        // 0 with the summary is current again.
        QCOMPARE(form.WeekDayCombo->currentIndex(), steps.endsWith(u"open"_s) ? -1 : 0);
        QCOMPARE(int(form.WeekDayCombo->CheckedSet()), set);
        // Work on the week days must not touch the months. Their list has 13 entries: the summary
        // and twelve months.
        QCOMPARE(form.MonthCombo->itemText(0), u"Jan"_s);
        QCOMPARE(form.MonthCombo->count(), 13);
    }

    // An ordinary combo box closes at the first click. Here a click on a day must toggle it and
    // keep the list open, and a click on entry 0 must check every day and close it.
    void clickInOpenListTogglesAndStaysOpen()
    {
        platform::FakeScheduler scheduler;
        TScheduleForm form(scheduler, u"/bin/q"_s, nullptr, kNow);
        form.show();
        // Weekly repeat brings up the panel that holds the day list, so the popup has a visible
        // combo to open from.
        form.RepeatCombo->setCurrentIndex(4);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.WeekDayCombo->showPopup();
        QAbstractItemView* list = form.WeekDayCombo->view();
        QTRY_VERIFY(list->isVisible());
        // Row numbers match the entry numbers because row 0 is taken by the summary, so Friday is
        // row 5.
        const QRect friday = list->visualRect(form.WeekDayCombo->model()->index(5, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, friday.center());
        QVERIFY(list->isVisible());
        QVERIFY(form.WeekDayCombo->IsChecked(5));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(form.WeekDayCombo->model()->index(0, 0)).center());
        // Waits, since the list may take a moment to disappear after the click.
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(form.WeekDayCombo->itemText(0), u"Mon, Tue, Wed, Thu, Fri, Sat, Sun"_s);
    }

    // The shown column names the visible panels in the order that panels() visits them. The unit
    // is filled in just for the rows that show the mhd panel.
    void panels_data()
    {
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("unit");
        QTest::newRow("once") << 0 << 0 << u"start"_s << QString();
        QTest::newRow("minutes") << 0 << 1 << u"start mhd"_s << u"minute(s)"_s;
        QTest::newRow("hours") << 0 << 2 << u"start mhd"_s << u"hour(s)"_s;
        QTest::newRow("days") << 0 << 3 << u"start mhd"_s << u"day(s)"_s;
        QTest::newRow("weeks") << 0 << 4 << u"start week"_s << QString();
        QTest::newRow("months") << 0 << 5 << u"start month"_s << QString();
        // Weekly repeat is chosen on purpose: it would show two panels if the task did not
        // overrule it.
        QTest::newRow("system start hides all") << 1 << 4 << QString() << QString();
    }
    void panels()
    {
        QFETCH(int, task);
        QFETCH(int, repeat);
        QFETCH(QString, shown);
        QFETCH(QString, unit);
        platform::FakeScheduler scheduler;
        TScheduleForm form(scheduler, u"/bin/q"_s, nullptr, kNow);
        QCOMPARE(form.windowTitle(), u"Schedule Macro"_s);
        QCOMPARE(form.StartEdit->dateTime(), kNow);
        form.RepeatCombo->setCurrentIndex(repeat);
        // The task is set after the repeat, so the system start row has to hide panels that the
        // weekly choice has already shown.
        form.TaskCombo->setCurrentIndex(task);
        QStringList visible;
        for (const auto& [panel, name] : {std::pair{form.StartPanel, "start"}, {form.MHDPanel, "mhd"},
                                          {form.WeekPanel, "week"}, {form.MonthPanel, "month"}})
            if (!panel->isHidden())
                visible << QLatin1String(name);
        QCOMPARE(visible.join(u' '), shown);
        if (!unit.isEmpty())
            QCOMPARE(form.MHDLbl2->text(), unit);
        // Weekly schedules run every week, so the box for a number of weeks stays hidden and the
        // label has no place for a number.
        QVERIFY(form.WeekEdit->isHidden() && form.WeekLbl2->isHidden());
        QCOMPARE(form.WeekLbl1->text(), u"Recur every week on"_s);
    }

    // The times column is a short text form of the request: login, every with seconds, or cal
    // entries joined by bars. The same number goes into all three number boxes, so a row shows
    // which of them counts.
    void okInstalls_data()
    {
        QTest::addColumn<int>("task");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("times");
        QTest::newRow("once") << 0 << 0 << 1 << u"cal 2026-3-5 14:30"_s;
        QTest::newRow("every 15 minutes") << 0 << 1 << 15 << u"every 900"_s;
        // Monday starts out checked and the test adds Friday, which gives wd1 and wd5. The 3 in
        // the week box leaves no mark.
        QTest::newRow("weekly: the week box plays no part") << 0 << 4 << 3 << u"cal wd1 14:30|cal wd5 14:30"_s;
        // The number is the day of the month, for January, which starts out checked, and February,
        // which the test adds. Year 0 means that no year is set, unlike in the once row.
        QTest::newRow("monthly on day 15") << 0 << 5 << 15 << u"cal 0-1-15 14:30|cal 0-2-15 14:30"_s;
        QTest::newRow("system start") << 1 << 0 << 1 << u"login"_s;
    }
    void okInstalls()
    {
        QFETCH(int, task);
        QFETCH(int, repeat);
        QFETCH(int, number);
        QFETCH(QString, times);
        platform::FakeScheduler scheduler;
        TScheduleForm form(scheduler, u"/opt/Quorvel"_s, nullptr, kNow);
        form.MacroFileName = u"/m/Weekly report.qvf"_s;
        form.TaskCombo->setCurrentIndex(task);
        form.RepeatCombo->setCurrentIndex(repeat);
        form.MHDEdit->setValue(number);
        form.MonthEdit->setValue(number);
        form.WeekEdit->setValue(number);
        form.WeekDayCombo->SetChecked(5, true);
        form.MonthCombo->SetChecked(2, true);
        form.OKBtnClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(form.Installed());
        const platform::TScheduleRequest r = scheduler.schedule(u"Quorvel - Weekly report"_s);
        QCOMPARE(r.Program, u"/opt/Quorvel"_s);
        QCOMPARE(r.Arguments, (QStringList{u"-play=/m/Weekly report.qvf"_s, u"-exit"_s, u"-silent"_s}));
        QStringList got;
        using K = platform::TScheduleTimes::Kind;
        if (r.Times.kind == K::AtLogin)
            got << u"login"_s;
        if (r.Times.kind == K::Interval)
            got << u"every %1"_s.arg(r.Times.IntervalSeconds);
        // arg() fills the lowest numbered marker left, so the two shared calls at the end put hour
        // and minute into %2 and %3 of the weekly form and into %4 and %5 of the dated one.
        for (const auto& e : r.Times.Calendar)
            got << (e.Weekday > 0 ? u"cal wd%1 %2:%3"_s.arg(e.Weekday)
                                  : u"cal %1-%2-%3 %4:%5"_s.arg(e.Year).arg(e.Month).arg(e.Day))
                       .arg(e.Hour)
                       .arg(e.Minute);
        QCOMPARE(got.join(u'|'), times);
    }

    // A weekly or monthly schedule with nothing checked would never run: OK stays disabled and installs
    // nothing; checking an entry enables it.
    void nothingCheckedIsRefused_data()
    {
        QTest::addColumn<int>("repeat");
        QTest::newRow("weekly") << 4;
        QTest::newRow("monthly") << 5;
    }
    void nothingCheckedIsRefused()
    {
        QFETCH(int, repeat);
        platform::FakeScheduler scheduler;
        TScheduleForm form(scheduler, u"/opt/Quorvel"_s, nullptr, kNow);
        form.MacroFileName = u"/m/Weekly report.qvf"_s;
        form.RepeatCombo->setCurrentIndex(repeat);
        // Entry 1 is Monday in one list and January in the other, so the same steps empty either
        // of them.
        TCheckListCombo* list = repeat == 4 ? form.WeekDayCombo : form.MonthCombo;
        QVERIFY(form.OKBtn->isEnabled()); // Monday and January start checked
        list->SetChecked(1, false);
        // Closing the list without Select all refreshes the summary, which is compared next.
        list->ClosePopup(false);
        QCOMPARE(list->currentText(), UiText(1850));
        QVERIFY(!form.OKBtn->isEnabled());
        // Calling the handler directly goes past the disabled button, so this tests the handler's
        // own refusal.
        form.OKBtnClick();
        QVERIFY(!form.Installed());
        QVERIFY(!scheduler.exists(u"Quorvel - Weekly report"_s));
        // Rejected is also the starting result of a dialog, so this shows that the form was not
        // accepted, not that it was closed.
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // On system start the days play no part.
        form.TaskCombo->setCurrentIndex(1);
        QVERIFY(form.OKBtn->isEnabled());
        // Going back to a timed task disables OK again until an entry is checked; the 3 is
        // Wednesday or March.
        form.TaskCombo->setCurrentIndex(0);
        list->SetChecked(3, true);
        QVERIFY(form.OKBtn->isEnabled());
        // The routine itself refuses an empty calendar too.
        QVERIFY(!CreateSchedule(scheduler, u"/opt/Quorvel"_s, {}, u"Quorvel - x"_s, 0, repeat, kNow, 1, 0, 0));
        QVERIFY(!scheduler.exists(u"Quorvel - x"_s));
    }

    // The shown text is the given string plus -close while the box is checked. Unchecking has to
    // bring back exactly the given string.
    void commandLineDialog()
    {
        platform::FakeClipboard clipboard;
        // The dialog uses the clipboard through this pointer when the button is clicked, so the
        // clipboard is declared first and outlives it.
        TShowTextDlg dialog(&clipboard);
        QCOMPARE(dialog.windowTitle(), u"Command-line string"_s);
        QCOMPARE(dialog.CloseCheck->text(), u"Exit Quorvel after macro execution"_s);
        dialog.SetCmdLineText(u"\"/q\" -play=\"/m/a.qvf\""_s);
        QCOMPARE(dialog.Memo->toPlainText(), u"\"/q\" -play=\"/m/a.qvf\""_s);
        dialog.CloseCheck->setChecked(true);
        QCOMPARE(dialog.Memo->toPlainText(), u"\"/q\" -play=\"/m/a.qvf\" -close"_s);
        dialog.ClbBtnClick();
        QCOMPARE(clipboard.text().value_or(QString()), u"\"/q\" -play=\"/m/a.qvf\" -close"_s);
        // The image confirms the copy. It must vanish as soon as the text changes, because the
        // clipboard then no longer holds what is shown.
        QVERIFY(!dialog.clbOKImg->isHidden());
        dialog.CloseCheck->setChecked(false);
        QVERIFY(dialog.clbOKImg->isHidden());
        QCOMPARE(dialog.Memo->toPlainText(), u"\"/q\" -play=\"/m/a.qvf\""_s);
    }

    // Follows one window through its states: no file name, a failed install, a successful one, and
    // a schedule that disappears behind its back. Each part relies on the state left by the one
    // before.
    void windowScheduleState()
    {
        WindowFixture f;
        f.make();
        auto* schedule = f.window->findChild<QAction*>(u"ScheduleAct"_s);
        auto* del = f.window->findChild<QAction*>(u"DelScheduleAct"_s);
        auto* shortcut = f.window->findChild<QAction*>(u"GenShortcutAct"_s);
        QVERIFY(schedule && del && shortcut);
        QVERIFY(f.window->files().FilePopup()->actions().contains(schedule));
        QCOMPARE(schedule->text(), u"Schedule macro"_s);
        QVERIFY(!del->isVisible());
        QVERIFY(!shortcut->isVisible());

        // Unnamed: the save is cancelled, nothing is scheduled.
        f.addKeyPress(0);
        f.window->schedule().ScheduleActExecute();
        QVERIFY(!f.fake->fakeScheduler().exists(u"Quorvel - Weekly report"_s));

        const QString file = f.home.filePath(u"Weekly report.qvf"_s);
        f.window->SetCurrentFileName(file);
        platform::FakeScheduler& scheduler = f.fake->fakeScheduler();
        // A failed install must leave the window as it was, with neither the hint nor the new menu
        // text, although the macro has been saved by then.
        scheduler.installResult = false;
        onModal<TScheduleForm>([](TScheduleForm& form) { form.OKBtnClick(); });
        f.window->schedule().ScheduleActExecute();
        QVERIFY(QFile::exists(file)); // saved first
        QVERIFY(f.window->hintPanel().HintTag() != 4);
        QCOMPARE(schedule->text(), u"Schedule macro"_s);

        scheduler.installResult = true;
        // The earlier onModal ran for one dialog and is used up, so it is queued again for this
        // one.
        onModal<TScheduleForm>([](TScheduleForm& form) { form.OKBtnClick(); });
        f.window->schedule().ScheduleActExecute();
        QCOMPARE(f.window->hintPanel().HintTag(), 4);
        QCOMPARE(f.window->hintPanel().HintLbl->text(), u"Task has been scheduled"_s);
        // The existence of a schedule decides the menu: the same action now offers an update, and
        // the delete action appears.
        QCOMPARE(schedule->text(), u"Update macro schedule"_s);
        QCOMPARE(schedule->property("tag").toInt(), 562);
        QVERIFY(del->isVisible());
        QCOMPARE(scheduler.schedule(u"Quorvel - Weekly report"_s).Arguments.value(0), u"-play="_s + file);

        // The file menu's refresh notices a schedule removed elsewhere.
        QVERIFY(f.window->shell().UpdateScheduleMenu);
        // Removes the schedule directly in the scheduler, so the window learns of it only through
        // the refresh that follows.
        scheduler.remove(u"Quorvel - Weekly report"_s);
        f.window->shell().UpdateScheduleMenu(false);
        QCOMPARE(schedule->text(), u"Schedule macro"_s);
        QVERIFY(!del->isVisible());
    }

    void windowDeleteSchedule_data()
    {
        QTest::addColumn<bool>("removes");
        QTest::newRow("removed: hint") << true;
        QTest::newRow("removal failed: no hint") << false;
    }
    // Whatever the outcome, exactly one removal is asked for. Success hides the delete action and
    // shows the hint; failure leaves the action visible, because the schedule is still there.
    void windowDeleteSchedule()
    {
        QFETCH(bool, removes);
        WindowFixture f;
        f.make();
        const QString file = f.home.filePath(u"a.qvf"_s);
        f.window->SetCurrentFileName(file);
        platform::FakeScheduler& scheduler = f.fake->fakeScheduler();
        // The schedule is made directly in the scheduler, without the window, so
        // UpdateDelScheduleAct must run before the delete action can show.
        QVERIFY(CreateSchedule(scheduler, u"/q"_s, {}, GetScheduleName(file), 1, 0, kNow, 1, 0, 0));
        f.window->schedule().UpdateDelScheduleAct(false);
        auto* del = f.window->findChild<QAction*>(u"DelScheduleAct"_s);
        QVERIFY(del->isVisible());
        scheduler.removeResult = removes;
        del->trigger();
        // Waits for the removal, so the test does not depend on it being finished when trigger()
        // returns.
        QTRY_COMPARE(scheduler.removals, 1);
        if (removes) {
            QTRY_COMPARE(f.window->hintPanel().HintTag(), 4);
            QCOMPARE(f.window->hintPanel().HintLbl->text(), u"Task successfully deleted"_s);
            QVERIFY(!del->isVisible());
        } else {
            // The absence of a hint cannot be waited for, so a late one is given 50 ms to turn up
            // before the check.
            QTest::qWait(50);
            QVERIFY(f.window->hintPanel().HintTag() != 4);
            QVERIFY(del->isVisible());
        }
    }

    /// With no user service manager to reach, OK in the schedule form and the delete command say so in a
    /// message with the reason (before, only the log did), and no success hint shows.
    void unreachableServiceManagerIsReported()
    {
        WindowFixture f;
        QTemporaryDir units;
        QStringList calls;
        const QString refusal = u"Failed to connect to bus: No medium found"_s;
        // The scheduler is replaced before make() so that the window is built on this one. The
        // function stands in for systemctl and notes every call.
        f.fake->scheduler = std::make_unique<platform::SystemdUserScheduler>(
            units.path(), [&](const QStringList& arguments, int) {
                calls << arguments.join(u' ');
                platform::TSystemctlResult result;
                // Finished with exit code 1 means that the command ran and was refused, and its
                // output is the reason the messages must repeat.
                result.Finished = true;
                result.ExitCode = 1;
                result.Output = refusal;
                return result;
            });
        f.make();
        f.addKeyPress(0);
        const QString file = f.home.filePath(u"Weekly report.qvf"_s);
        f.window->SetCurrentFileName(file);

        onModal<TScheduleForm>([](TScheduleForm& form) { form.OKBtnClick(); });
        f.window->schedule().ScheduleActExecute();
        // Proves that the refusal came from the service manager and that the form did not give up
        // before asking it.
        QVERIFY(!calls.isEmpty());
        QCOMPARE(f.dialogs.buttonsDialogs().size(), std::size_t(1));
        const QString scheduleText = f.dialogs.buttonsDialogs().back().Text;
        QVERIFY2(scheduleText.startsWith(u"The macro could not be scheduled."_s), qPrintable(scheduleText));
        QVERIFY2(scheduleText.contains(refusal), qPrintable(scheduleText));
        QVERIFY(f.window->hintPanel().HintTag() != 4);
        // A failed install must leave no unit files behind, or the macro would later look
        // scheduled.
        QVERIFY(QDir(units.path()).entryList(QDir::Files).isEmpty());

        // A schedule whose units are there but that the manager cannot disable stays, and says why.
        for (const char* suffix : {".service", ".timer"}) {
            QFile unit(units.filePath(platform::SystemdUnitName(GetScheduleName(file)).value_or(QString()) +
                                      QLatin1String(suffix)));
            QVERIFY(unit.open(QIODevice::WriteOnly));
        }
        f.window->schedule().UpdateDelScheduleAct(false);
        auto* del = f.window->findChild<QAction*>(u"DelScheduleAct"_s);
        QVERIFY(del->isVisible());
        del->trigger();
        // The count is 2 because the message from the failed install is still in the record.
        QTRY_COMPARE(f.dialogs.buttonsDialogs().size(), std::size_t(2));
        const QString deleteText = f.dialogs.buttonsDialogs().back().Text;
        QVERIFY2(deleteText.startsWith(u"The schedule could not be deleted."_s), qPrintable(deleteText));
        QVERIFY2(deleteText.contains(refusal), qPrintable(deleteText));
        QVERIFY(f.window->hintPanel().HintTag() != 4);
        QVERIFY(del->isVisible());
    }

    // The dialog must show the same text as CommandLineText gives for the running program and this
    // file. The name has a quote, a blank and a dollar sign, which a shell would treat specially.
    void windowCommandLine()
    {
        WindowFixture f;
        f.make();
        f.addKeyPress(0);
        const QString file = f.home.filePath(u"it's $x.qvf"_s);
        f.window->SetCurrentFileName(file);
        QString shown;
        // Copies the text while the dialog is open; onModal then closes it, so the variable is
        // filled by the time the command returns.
        onModal<TShowTextDlg>([&shown](TShowTextDlg& d) { shown = d.Memo->toPlainText(); });
        f.window->schedule().GenCmdLineActExecute();
        QCOMPARE(shown, CommandLineText(QCoreApplication::applicationFilePath(), file));
        // The dollar sign must carry a backslash, or the shell would put the value of a variable x
        // in its place.
        QVERIFY(shown.contains(u"\\$x"_s));
    }
};

QTEST_MAIN(TestScheduleForm)
#include "TestScheduleForm.moc"
