// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of updates: its reaction to each report, the schedule, the reminder, the waiting update,
// the repeat guard and the hand-over to the updater (a stand-in that records its arguments).
#include "tests/app/MainWindowFixture.h"
#include "tests/app/UpdateFixture.h"
#include "app/shell/HintPanel.h"
#include "app/settings/WindowOptions.h"
#include "app/update/UpdateCheck.h"
#include "app/update/UpdateDlg.h"
#include "app/update/UpdateStaging.h"
#include "app/update/Updates.h"
#include "app/settings/WebLinks.h"
#include "model/ActionListTexts.h"
#include "model/EncDec.h"
#include "tests/support/FakeHttpServer.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// Every window here runs on this fixed time instead of the real clock, so expected dates can be
// compared as exact sums. Ten in the morning leaves room on both sides within the same day, which
// the schedule rows depend on.
const QDateTime kNow(QDate(2026, 5, 1), QTime(10, 0));

// Collects the bodies in the order they were posted, so a comparison with a list checks number,
// order and text together; an empty list means nothing was posted.
QStringList postedBodies(WindowFixture& f)
{
    QStringList bodies;
    for (const auto& posted : f.fake->fakeNotifier().posted())
        bodies.append(posted.body);
    return bodies;
}

} // namespace

// Each test makes its own window on a fake platform, sets the update state through settings() and
// updates(), calls one entry point, and then reads the visible effects: hint panel, actions,
// notifications, opened pages and stored settings. Hint tags tie the tests together: 10 goes with
// a found or waiting update, 12 with one installed since, 13 with a refused repeat and 3 with the
// reminder.
class TestMainWindowUpdates : public QObject
{
    Q_OBJECT

    /// A window at kNow that reaches no update service.
    static void makeWindow(WindowFixture& f)
    {
        // The clock is set before the window is made, so whatever the window reads while it is
        // built already sees kNow.
        f.fake->fakeClock().setNow(kNow);
        f.make();
        // Port 1 on the loopback address keeps a check that does start on this machine. The
        // override belongs to the window's update object, so it can only be set once make() has
        // run.
        f.window->updates().UpdateEndpointOverride = u"https://127.0.0.1:1/check"_qs;
    }
    // The number counts days, so 0.5 added to it is twelve hours and 4.0 is four days.
    static TDateTime now() { return toDateTimeNumber(kNow); }

    /// A good update waiting in the temporary folder, found by the running version.
    static QString stageWaiting(WindowFixture& f)
    {
        const QString file = UpdateFolder() + u"QuorvelSetup.zip"_qs;
        // QVERIFY returns without a value when it fails, which a function returning QString can't
        // do; the lambda gives it a void function to leave. A failure is still recorded, but the
        // helper goes on after it.
        [&] { QVERIFY(writeBytes(file, goodUpdateZip())); }();
        f.window->settings().InstallFilePath = file;
        // The stored version decides what a waiting file means: equal to the running version it
        // still waits, lower than that it counts as installed. See pendingUpdate for both cases.
        f.window->updates().updateOldVer = f.window->Version;
        return file;
    }

private slots:
    void result_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("silentUpdates");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("notifications");
        QTest::addColumn<int>("hintText"); // 0: none
        QTest::addColumn<bool>("installVisible");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("pageOpened");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("nextUpdate"); // days from now; -1: unchanged
        const QString n53 = UiText(53);
        const QString n136 = UiText(136);
        // Code 8 is the one result in this table that leaves the update action disabled; asked
        // for, it posts a notification, and silently it shows nothing.
        QTest::newRow("8") << 8 << false << false << false << false << QStringList{n53} << 0 << false << 0 << false
                           << false << -1.0;
        QTest::newRow("8 silent") << 8 << true << false << false << false << QStringList() << 0 << false << 0 << false
                                  << false << -1.0;
        // Code 0 is the failed check. Asked for, it gives one message; silent gives none; forced
        // opens a page in place of the message. The next check date stays as it was in all three.
        QTest::newRow("0") << 0 << false << false << false << false << QStringList() << 0 << false << 1 << false
                           << true << -1.0;
        QTest::newRow("0 silent") << 0 << true << false << false << false << QStringList() << 0 << false << 0 << false
                                  << true << -1.0;
        QTest::newRow("0 forced") << 0 << false << false << false << true << QStringList() << 0 << false << 0 << true
                                  << true << -1.0;
        // The new date is four days ahead, matching the 4 that result() passes as second argument;
        // the rows with -1 get the same 4 and keep their date.
        QTest::newRow("2") << 2 << true << false << false << false << QStringList() << 0 << false << 0 << false << true
                           << 4.0;
        QTest::newRow("7") << 7 << false << false << false << false << QStringList() << 48 << false << 0 << false
                           << true << -1.0;
        QTest::newRow("7 silent") << 7 << true << false << false << false << QStringList() << 0 << false << 0 << false
                                  << true << -1.0;
        // For code 3 the hint and the install action appear in all three rows. The notification is
        // left out only when the check was silent and silent updates are on as well; either one
        // alone still posts it.
        QTest::newRow("3 silent, silent updates") << 3 << true << true << true << false << QStringList() << 134 << true
                                                  << 0 << false << true << 4.0;
        QTest::newRow("3 silent") << 3 << true << false << true << false << QStringList{n136} << 134 << true << 0
                                  << false << true << 4.0;
        QTest::newRow("3 asked, silent updates") << 3 << false << true << true << false << QStringList{n136} << 134
                                                 << true << 0 << false << true << 4.0;
        // Code 9 follows the same notification rule as code 3, but its hint has another text and
        // the install action stays hidden.
        QTest::newRow("9 silent, silent updates") << 9 << true << true << true << false << QStringList() << 136
                                                  << false << 0 << false << true << 4.0;
        QTest::newRow("9 silent") << 9 << true << false << true << false << QStringList{n136} << 136 << false << 0
                                  << false << true << 4.0;
    }

    void result()
    {
        QFETCH(int, code);
        QFETCH(bool, silent);
        QFETCH(bool, silentUpdates);
        QFETCH(bool, newer);
        QFETCH(bool, force);
        QFETCH(QStringList, notifications);
        QFETCH(int, hintText);
        QFETCH(bool, installVisible);
        QFETCH(int, messages);
        QFETCH(bool, pageOpened);
        QFETCH(bool, enabled);
        QFETCH(double, nextUpdate);
        WindowFixture f;
        makeWindow(f);
        TqvMainFMX& w = *f.window;
        w.settings().SilentUpdates = silentUpdates;
        // The starting values are chosen so that each change shows: half a day ahead differs from
        // both now and the four days a result may set, the action starts disabled, and the stored
        // version starts at 0.
        w.settings().NextUpdate = now() + 0.5;
        w.shell().UpdateAct()->setEnabled(false);
        w.updates().updateOldVer = 0;
        w.updates().DoUpdateResult(std::uint8_t(code), 4, newer, silent, force);
        QCOMPARE(postedBodies(f), notifications);
        // A hidden panel counts as no text, so whatever its label still holds can't fail a row
        // that expects no hint.
        QCOMPARE(w.hintPanel().isVisible() ? w.hintPanel().HintLbl->text() : QString(),
                 hintText != 0 ? UiText(hintText) : QString());
        if (hintText != 0)
            QCOMPARE(w.run().HintTag(), 10);
        QCOMPARE(w.shell().InstallUpdateAct()->isVisible(), installVisible);
        QCOMPARE(int(f.dialogs.buttonsDialogs().size()), messages);
        QCOMPARE(!f.fake->fakeWorkspace().openedUrls.isEmpty(), pageOpened);
        QCOMPARE(w.shell().UpdateAct()->isEnabled(), enabled);
        QCOMPARE(w.updates().LastUpdateFailed, code == 0);
        // A newer version found makes the window remember which version found it, which is what
        // CheckPendingUpdate later compares; otherwise the 0 set above must survive.
        QCOMPARE(w.updates().updateOldVer, newer ? w.Version : 0);
        QCOMPARE(w.settings().NextUpdate, nextUpdate < 0 ? now() + 0.5 : now() + nextUpdate);
    }

    // The hint and the notification are two ways to the same installation. Losing the first, which
    // shows as tag -1, must not make a later answer to the second do nothing.
    void installNotificationStillAnswersAfterItsHintWent()
    {
        WindowFixture f;
        makeWindow(f);
        TqvMainFMX& w = *f.window;
        stageWaiting(f);
        w.updates().updateOldVer = 0;
        w.updates().DoUpdateResult(3, 4, true, true, false);
        QCOMPARE(w.run().HintTag(), 10);
        QCOMPARE(postedBodies(f), QStringList{UiText(136)});
        // Any refresh of the commands takes the hint away; the notification beside it stays.
        w.UpdateUI();
        QCOMPARE(w.run().HintTag(), -1);
        f.fake->fakeNotifier().respond(QString(kPlayerNotificationId), false);
        // The wait lets the event loop run, so an installation started after respond() has
        // returned is counted too.
        QTRY_COMPARE(f.window->installs, 1);
    }

    void schedule_data()
    {
        QTest::addColumn<double>("next"); // days from now
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("checks");
        // From 10:00, 0.4 days leads to 19:36 the same day, which is due already, since the day
        // counts and not the hour. After a failure the hour counts as well: 19:36 has to wait,
        // while -0.01, about 09:46, is past and checks.
        QTest::newRow("later today") << 0.4 << false << true;
        QTest::newRow("later today after a failure") << 0.4 << true << false;
        QTest::newRow("past after a failure") << -0.01 << true << true;
        QTest::newRow("tomorrow") << 1.0 << false << false;
        QTest::newRow("yesterday") << -1.0 << false << true;
    }

    void schedule()
    {
        QFETCH(double, next);
        QFETCH(bool, failed);
        QFETCH(bool, checks);
        WindowFixture f;
        makeWindow(f);
        TqvMainFMX& w = *f.window;
        w.settings().NextUpdate = now() + next;
        // A success just now keeps the reminder for long unchecked copies out of this test.
        w.settings().LastUpdateSuccess = now();
        w.updates().LastUpdateFailed = failed;
        w.updates().RunUpdateSchedule();
        QCOMPARE(w.updates().UpdateCheckRunning(), checks);
        // Starting a check moves the next date one day ahead at once, before any answer is there;
        // without a check the date is untouched.
        QCOMPARE(w.settings().NextUpdate, checks ? now() + 1.0 : now() + next);
        // The check is left to end before the fixture and its window go; leaving in the middle of
        // one is tested in windowGoesDuringTheCheck.
        QTRY_VERIFY_WITH_TIMEOUT(!w.updates().UpdateCheckRunning(), 30000);
    }

    void reminder_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("nag");
        QTest::addColumn<int>("nags");
        QTest::addColumn<int>("hint");
        // With the 0.01 that reminder() adds, this row stands for 180.01 days without a check and
        // must stay quiet, while 181.01 days brings the reminder. The hint column matters only as
        // zero or not: non-zero expects tag 3.
        QTest::newRow("180") << 180 << true << 0 << 0;
        QTest::newRow("181 nag") << 181 << true << 1 << 0;
        QTest::newRow("181 hint") << 181 << false << 0 << 118;
    }

    void reminder()
    {
        QFETCH(int, days);
        QFETCH(bool, nag);
        QFETCH(int, nags);
        QFETCH(int, hint);
        WindowFixture f;
        makeWindow(f);
        TqvMainFMX& w = *f.window;
        // The reminder is tested with update checks switched off. DoUpdatesNag then chooses its
        // form: the dialog when true, the hint when false.
        w.options().SetDoUpdates(false);
        w.startup().DoUpdatesNag = nag;
        w.settings().LastUpdateSuccess = now() - days - 0.01;
        int shown = 0;
        // This handler takes the place of showing the dialog, so nothing blocks, and returning
        // true accepts it. The checks sit in a void lambda because a failing QVERIFY could not
        // return from a function with a bool result.
        w.updates().OnExecUpdateNag = [&](TUpdateNagDlg& dialog) {
            ++shown;
            // The boxes as the reminder fills them: checks on, beta off, silent on.
            [&] {
                QVERIFY(dialog.UpdatesCheck->isChecked() && !dialog.BetaUpdCheck->isChecked());
                QVERIFY(dialog.SilentUpdCheck->isChecked());
                QCOMPARE(dialog.SilentUpdCheck->text(), UiText(1018));
                QCOMPARE(dialog.windowTitle(), UiText(2070));
            }();
            return true;
        };
        w.updates().RunUpdateSchedule();
        QCOMPARE(shown, nags);
        QCOMPARE(w.hintPanel().isVisible() ? w.run().HintTag() : 0, hint != 0 ? 3 : 0);
        // Accepting the dialog writes its boxes to the options, so the checks switched off above
        // are on again.
        if (nags > 0)
            QVERIFY(w.options().doUpdates() && w.options().SilentUpdates());
        // Either form of the reminder sets the date to now, so it does not come back at the next
        // schedule run; below the limit the old date stays.
        QCOMPARE(w.settings().LastUpdateSuccess, days > 180 ? now() : now() - days - 0.01);
    }

    void pendingUpdate()
    {
        WindowFixture f;
        makeWindow(f);
        TqvMainFMX& w = *f.window;
        w.hintPanel().SetShowHelpTipps(true);
        // No file: the pending state is cleared.
        w.settings().InstallFilePath = UpdateFolder() + u"missing.zip"_qs;
        // Any value but 0 will do here; it only has to be seen going back to 0 together with the
        // path.
        w.settings().LastInstallCRC = 5;
        QVERIFY(!w.updates().CheckPendingUpdate());
        QVERIFY(w.settings().InstallFilePath.isEmpty());
        QCOMPARE(w.settings().LastInstallCRC, 0u);
        // Found by this version: it waits.
        const QString file = stageWaiting(f);
        QVERIFY(w.updates().CheckPendingUpdate());
        QCOMPARE(w.run().HintTag(), 10);
        QCOMPARE(w.hintPanel().HintLbl->text(), UiText(134));
        QVERIFY(w.shell().InstallUpdateAct()->isVisible());
        // Found by an older version: installed since, the file goes.
        w.updates().updateOldVer = w.Version - 1;
        // The call does more than answer: it deletes the file and swaps the waiting hint for the
        // one with tag 12.
        QVERIFY(!w.updates().CheckPendingUpdate());
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(w.run().HintTag(), 12);
        QCOMPARE(w.hintPanel().HintLbl->text(), UiText(137));
    }

    // The same file handed over twice: the second try offers another, which runs.
    void repeatGuard()
    {
        WindowFixture f;
        makeWindow(f);
        TestWindow& w = *f.window;
        w.realInstall = true;
        // The program named here only has to exist. It is not run, because OnStartUpdater below
        // takes the launch, counts it and reports success.
        w.updates().UpdaterProgram = QCoreApplication::applicationFilePath();
        QTemporaryDir install;
        w.updates().UpdateInstallFolder = install.path();
        int started = 0;
        w.updates().OnStartUpdater = [&](const TUpdaterLaunch&) { return ++started, true; };
        stageWaiting(f);
        w.InstallStagedUpdate();
        QCOMPARE(started, 1);
        QCOMPARE(f.terminated, 1);
        // The checksum of the file handed over is kept in the settings; a second hand-over is
        // recognised by it, not by the path.
        QCOMPARE(w.settings().LastInstallCRC, std::uint64_t(FileCRC32(w.settings().InstallFilePath)));
        w.InstallStagedUpdate();
        QCOMPARE(started, 1);
        QCOMPARE(w.run().HintTag(), 13);
        QCOMPARE(w.hintPanel().HintLbl->text(), UiText(138));
        // Refusing the repeat also clears the checksum, so the guard holds back one try only and
        // the third call below starts the updater again with the same file.
        QCOMPARE(w.settings().LastInstallCRC, 0u);
        w.InstallStagedUpdate();
        QCOMPARE(started, 2);
    }

    // A copy that the system's package manager installed: a newer version is named with the page to get it from,
    // and a download left waiting (from a copy we installed ourselves) is neither installed nor kept.
    void packageManagedInstallsNothing()
    {
        WindowFixture f;
        makeWindow(f);
        TestWindow& w = *f.window;
        w.realInstall = true;
        w.updates().OnPackageManaged = [] { return true; };
        int started = 0;
        w.updates().OnStartUpdater = [&](const TUpdaterLaunch&) { return ++started, true; };
        // The number holds three digits for each lower part: 2001005 is 2, 001 and 005, shown as
        // 2.1.5 in the hint.
        w.updates().NewestVersion = 2001005;
        w.updates().DoUpdateResult(ucFoundManaged, 4, true, false, false);
        QCOMPARE(w.hintPanel().HintLbl->text(), FormatUiText(UiText(2142), {u"2.1.5"_qs}));
        QVERIFY(w.hintPanel().HintLbl->text().contains(u"package manager"_qs));
        QCOMPARE(w.run().HintTag(), 10);
        QVERIFY(!w.shell().InstallUpdateAct()->isVisible());
        QCOMPARE(postedBodies(f), QStringList());
        QCOMPARE(w.settings().NextUpdate, now() + 4.0);
        // With a package-managed copy the link of hint 10 opens the download page instead of
        // installing.
        w.updates().UpdateHintLinkClick(10);
        QCOMPARE(f.fake->fakeWorkspace().openedUrls, (QList<QUrl>{QUrl(DownloadPageURL(0))}));

        const QString file = stageWaiting(f);
        w.InstallStagedUpdate();
        // The link of the repeat hint is a second way into the installation, so it is tried as
        // well; neither way may start the updater, end the program, store a checksum or unpack the
        // archive.
        w.updates().UpdateHintLinkClick(13);
        QCOMPARE(started, 0);
        QCOMPARE(f.terminated, 0);
        QCOMPARE(w.settings().LastInstallCRC, 0u);
        QVERIFY(!QFileInfo::exists(UpdateFolder() + u"Quorvel.app"_qs));
        QVERIFY(!w.updates().CheckPendingUpdate());
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(w.settings().InstallFilePath.isEmpty());
    }

    // The stand-in updater gets exactly the argument list, through folders whose names a shell would mangle;
    // after Cancel at the save question nothing starts and the update keeps waiting.
    void handOver()
    {
        WindowFixture f;
        makeWindow(f);
        TestWindow& w = *f.window;
        QTemporaryDir odd;
        const QString root = odd.path() + u"/it's \"$HOME\" a b"_qs;
        // The paths are moved before stageWaiting, which asks UpdateFolder() where to write; the
        // other order would leave the update outside the oddly named folders.
        InitPaths(ComputeAppPaths(root + u"/config"_qs, root + u"/docs"_qs, root + u"/cache"_qs, root));
        QVERIFY(!UpdateFolder().isEmpty());
        const QString install = root + u"/inst $x 'q'"_qs;
        QVERIFY(QDir().mkpath(install));
        const QString record = odd.filePath(u"args.txt"_qs);
        const QString script = odd.filePath(u"standin.sh"_qs);
        // The script writes one argument per line to a temporary name and renames it when done.
        // The test waits for the final name to exist, so it can't read a half-written list.
        QVERIFY(writeBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$QV_ARGS_OUT.tmp\" && mv \"$QV_ARGS_OUT.tmp\" \"$QV_ARGS_OUT\"\n"));
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        // The script learns from the environment where to write, as its argument list must hold
        // nothing but what the window passes.
        qputenv("QV_ARGS_OUT", QFile::encodeName(record));
        w.realInstall = true;
        w.updates().UpdaterProgram = script;
        w.updates().UpdateInstallFolder = install;
        const QString file = stageWaiting(f);

        f.add(ak::KeyPress);
        w.SetModified(true);
        f.dialogs.answerButtons({mrCancel});
        w.InstallStagedUpdate();
        // Nothing signals that a launch did not happen, so the test gives a wrongly started script
        // some time to leave its record.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(record));
        QCOMPARE(f.terminated, 0);
        QCOMPARE(w.settings().InstallFilePath, file);
        // A cancelled hand-over stores no checksum; otherwise the next try would be taken for a
        // repeat and refused.
        QCOMPARE(w.settings().LastInstallCRC, 0u);

        w.SetModified(false);
        w.InstallStagedUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 20000);
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        const QStringList args = QString::fromUtf8(recorded.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Splitting by line gives back the arguments whole, since none of the folder names holds a
        // line break. The process id is that of this test, the program the updater has to wait
        // for.
        QCOMPARE(args, (QStringList{u"--wait-pid"_qs, QString::number(QCoreApplication::applicationPid()),
                                    u"--staged-app"_qs, UpdateFolder() + u"Quorvel.app"_qs, u"--target-app"_qs, install}));
        QCOMPARE(f.terminated, 1);
        // The unpacked program must have kept its permission to run, or the replaced installation
        // could not be started.
        QVERIFY(QFileInfo(UpdateFolder() + u"Quorvel.app/bin/Quorvel"_qs).isExecutable());
        qunsetenv("QV_ARGS_OUT");
    }

    // The window goes while the server holds the answer, or while the question shows: no crash, no report.
    void windowGoesDuringTheCheck()
    {
        const std::optional<TestAuthority> authority = makeTestAuthority();
        QVERIFY2(authority.has_value(), "the openssl command (a test dependency) could not make a test CA");
        // The server's certificate comes from an authority made for this test, so it must be
        // trusted before a check over TLS can reach the answer.
        trustAuthority(authority->ca);
        FakeHttpServer server;
        QVERIFY(server.listenTls(authority->server, authority->serverKey));
        for (const bool atQuestion : {false, true}) {
            FakeHttpResponse answer = FakeHttpResponse::text(
                200, "<xml><macclient><versions><newversion>99.0.0</newversion></versions></macclient></xml>");
            // The first pass holds the answer back, so the window goes with the request open; the
            // second answers with version 99.0.0, so the window goes with the update dialog
            // showing.
            answer.hang = !atQuestion;
            server.route("GET", "/check", answer);
            WindowFixture f;
            makeWindow(f);
            f.window->updates().UpdateEndpointOverride = server.url(u"/check"_qs).toString();
            // The server serves both passes and keeps its list of requests, so a new request is
            // told by growth of the list, not by its being non-empty.
            const qsizetype before = server.requests().size();
            f.window->updates().StartUpdateCheck(false, false);
            if (atQuestion)
                QTRY_VERIFY(f.window->findChild<TUpdateDlg*>() != nullptr);
            else
                QTRY_VERIFY(server.requests().size() > before);
            f.window.reset();
            // The held answer is let go only after the window is destroyed, and the short wait
            // runs the event loop, so a late reply would reach any handler still connected.
            server.releaseHanging();
            QTest::qWait(50);
        }
    }
};

QTEST_MAIN(TestMainWindowUpdates)
#include "TestMainWindowUpdates.moc"
