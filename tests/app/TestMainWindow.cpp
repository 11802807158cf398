// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the fake platform: start-up and the close request, the document's modified flag and
// the option word of a cleared document, the selection after a delete, the preferences and help entries.
#include "MainWindowFixture.h"

#include "app/list/ActionListController.h"
#include "app/list/ListCommands.h"
#include "app/settings/WebLinks.h"
#include "tests/support/LogCapture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace qv;
using namespace qv::test;

using Opened = QList<QPair<int, int>>;

namespace {

// Drives the real main window against scripted dialogs, preferences and platform services, and
// checks what it asked, saved, opened or ended. A test usually prepares settings, document and
// queued answers first, triggers one action, then reads back what the fakes recorded. The order
// matters: answers must be queued before the action, since the dialogs are answered while it runs.
// The texts of the questions asked, in their order, are gathered here so that tests can compare
// the whole conversation and not just its result. A few tests call plain functions and need no
// window.
QStringList questionTexts(const FakeDialogService& dialogs)
{
    QStringList texts;
    for (const auto& request : dialogs.buttonsDialogs())
        texts << request.Text;
    return texts;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void titleAndCleanQuit()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        QCOMPARE(f.window->windowTitle(), f.window->shell().GetBaseCaption());
        QVERIFY(f.window->isVisible());
        QVERIFY(f.window->minimumWidth() == 180 && f.window->minimumHeight() == 300);
        // Closing the window ends the event loop with status 0, as it does for the program.
        QObject::connect(f.window.get(), &TqvMainFMX::closed, qApp, [] { QCoreApplication::exit(0); });
        // The close is queued instead of called directly, because QCoreApplication::exit has no
        // effect until an event loop runs. The timer fires once exec() below has started.
        QTimer::singleShot(0, f.window.get(), [&f] { f.window->close(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        // If the closed signal never comes, the loop ends after ten seconds with 99 and the
        // comparison with 0 fails, instead of the test hanging.
        watchdog.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!f.window->isVisible());
    }

    // ---- The close request ----

    void closeRequest_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("pendingExport");
        QTest::addColumn<bool>("exportWorks");
        QTest::addColumn<QList<int>>("answers");    // of the questions, in order
        QTest::addColumn<bool>("panelGivesName");   // the save panel of an unnamed document
        QTest::addColumn<QStringList>("questions"); // texts asked
        QTest::addColumn<int>("exports");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("canClose");
        // The two questions are told apart by their text: 45 asks about saving, 44 about
        // exporting.
        const QString save = UiText(45);
        const QString exp = UiText(44);
        const int Y = mrYes, N = mrNo, C = mrCancel;
        QTest::newRow("unmodified") << 0 << false << false << false << true << QList<int>{} << true << QStringList{}
                                    << 0 << false << true;
        // The modified flag is requested here but does not stick on a document without actions, as
        // modifiedFlag shows, so nothing is asked.
        QTest::newRow("empty") << 0 << true << true << false << true << QList<int>{} << true << QStringList{} << 0
                               << false << true;
        QTest::newRow("modified, Yes saves") << 0 << false << true << false << true << QList<int>{Y} << true
                                             << QStringList{save} << 0 << true << true;
        // A save that did not happen keeps the window open: nothing is lost.
        QTest::newRow("Yes, panel cancelled") << 0 << false << true << false << true << QList<int>{Y} << false
                                              << QStringList{save} << 0 << false << false;
        QTest::newRow("No discards") << 0 << false << true << false << true << QList<int>{N} << true
                                     << QStringList{save} << 0 << false << true;
        QTest::newRow("Cancel") << 0 << false << true << false << true << QList<int>{C} << true << QStringList{save}
                                << 0 << false << false;
        // A run that quits after playing is no reason to give a modified document up unasked.
        QTest::newRow("bit 0: asked all the same") << 1 << false << true << false << true << QList<int>{N} << true
                                                   << QStringList{save} << 0 << false << true;
        QTest::newRow("bit 0, Cancel") << 1 << false << true << false << true << QList<int>{C} << true
                                       << QStringList{save} << 0 << false << false;
        // 0x40 is bit 6. It puts the export question first, and an export that succeeds settles
        // the matter: the window closes without the save question, although the document was
        // modified and no file was saved.
        QTest::newRow("bit 6, modified, export Yes") << 0x40 << false << true << false << true << QList<int>{Y}
                                                     << true << QStringList{exp} << 1 << false << true;
        // The document is unmodified here; the pending export alone is enough to bring up the
        // question.
        QTest::newRow("bit 6, pending export") << 0x40 << false << false << true << true << QList<int>{Y} << true
                                               << QStringList{exp} << 1 << false << true;
        // Declining the export does not discard the document. The save question follows, so two
        // answers are needed.
        QTest::newRow("bit 6, export No, then save No") << 0x40 << false << true << false << true
                                                        << QList<int>{N, N} << true << QStringList{exp, save} << 0
                                                        << false << true;
        // Yes was answered and one export ran, but it failed, so the save question is still asked.
        // Cancel there keeps the window open.
        QTest::newRow("bit 6, export failed, then Cancel") << 0x40 << false << true << false << false
                                                           << QList<int>{Y, C} << true << QStringList{exp, save}
                                                           << 1 << false << false;
        // 0x41 sets bits 0 and 6 together. Bit 0 changes nothing in the conversation; it runs as
        // with bit 6 alone.
        QTest::newRow("bits 0 and 6, export Yes") << 0x41 << false << true << false << true << QList<int>{Y}
                                                  << true << QStringList{exp} << 1 << false << true;
    }
    void closeRequest()
    {
        QFETCH(int, bits);
        QFETCH(bool, empty);
        QFETCH(bool, modified);
        QFETCH(bool, pendingExport);
        QFETCH(bool, exportWorks);
        QFETCH(QList<int>, answers);
        QFETCH(bool, panelGivesName);
        QFETCH(QStringList, questions);
        QFETCH(int, exports);
        QFETCH(bool, saved);
        QFETCH(bool, canClose);

        WindowFixture f({QStringLiteral("-hidden")});
        if (!empty)
            f.addKeyPress(1);
        f.window->SetModified(modified);
        // Set after the document is prepared, so the option bits are exactly those of the data row
        // when the close request reads them.
        f.window->startup().CmdExtraData = std::uint16_t(bits);
        f.window->fShouldExport = pendingExport;
        f.window->exportResult = exportWorks;
        f.dialogs.answerButtons(std::vector<TModalResult>(answers.begin(), answers.end()));
        const QString target = f.home.filePath(QStringLiteral("saved.qvf"));
        // An empty optional stands for a cancelled save panel. The document has no file name yet,
        // so Yes to saving leads to this panel.
        f.dialogs.answerSaveDlg({panelGivesName ? std::optional<QString>(target) : std::nullopt});
        // Removed first so that finding the file afterwards proves that this close request wrote
        // it, not the start-up.
        QFile::remove(f.settingsFile());

        bool close = true;
        // The request reports through its argument, which starts as true and is set to false by a
        // refusal. IsClosing must agree with it, or a refused close would leave the window
        // believing it is on its way out.
        f.window->FormCloseQuery(close);
        QCOMPARE(questionTexts(f.dialogs), questions);
        QCOMPARE(f.window->exports, exports);
        QCOMPARE(QFile::exists(target), saved);
        QCOMPARE(close, canClose);
        QCOMPARE(f.window->IsClosing, canClose);
        QVERIFY2(QFile::exists(f.settingsFile()), "the settings are saved whatever the answer");
    }

    void everyQuitRunsTheCloseRequest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("asked");
        QTest::newRow("window close") << u"close"_qs << true;
        QTest::newRow("Quit command") << u"quit"_qs << true;
        QTest::newRow("session quit with interaction") << u"session"_qs << true;
        QTest::newRow("session quit without interaction") << u"silent session"_qs << false;
    }
    // Cancel is queued for each way out, so a quit is refused exactly when the question was asked.
    // The session quit without interaction must not show a dialog: it is not refused, the document
    // stays modified, and the settings are saved all the same.
    void everyQuitRunsTheCloseRequest()
    {
        QFETCH(QString, how);
        QFETCH(bool, asked);
        WindowFixture f({QStringLiteral("-hidden")});
        f.addKeyPress(1);
        f.dialogs.answerButtons({mrCancel});
        QFile::remove(f.settingsFile());
        bool refused = false;
        if (how == u"close") {
            // QWidget::close returns false when the close event was ignored, which is how the
            // refusal shows here. The Quit command returns nothing, so the window still being
            // visible serves as the sign.
            refused = !f.window->close();
        } else if (how == u"quit") {
            f.window->Command(TCommand::Exit)->trigger();
            refused = f.window->isVisible();
        } else {
            f.window->CommitData(how == u"session", refused);
        }
        QCOMPARE(questionTexts(f.dialogs), asked ? QStringList{UiText(45)} : QStringList{});
        QCOMPARE(refused, asked);
        QVERIFY(f.window->Modified());
        QVERIFY(QFile::exists(f.settingsFile()));
    }

    // ---- Start-up ----

    void startMinimized_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("normal") << false << QStringList{u"-hidden"_qs} << true << false;
        QTest::newRow("setting") << true << QStringList{u"-hidden"_qs} << true << true;
        QTest::newRow("-minimized") << false << QStringList{u"-hidden"_qs, u"-minimized"_qs} << true << true;
        // Only both together keep the window hidden: the start-minimized setting and a start with
        // -run. With the setting alone it is minimized, and with -run alone it opens normally.
        QTest::newRow("setting, run by the sibling") << true << QStringList{u"-hidden"_qs, u"-run=x"_qs} << false << false;
        QTest::newRow("sibling without start-minimized") << false << QStringList{u"-hidden"_qs, u"-run=x"_qs} << true
                                                         << false;
    }
    void startMinimized()
    {
        QFETCH(bool, setting);
        QFETCH(QStringList, arguments);
        QFETCH(bool, visible);
        QFETCH(bool, minimized);
        WindowFixture f;
        // The setting has to be in place before make() creates the window, since start-up decides
        // there how the window is shown.
        f.settings([setting](TAppSettings& s) { s.StartMinimized = setting; });
        f.make(arguments);
        QCOMPARE(f.window->isVisible(), visible);
        QCOMPARE(f.window->isMinimized(), minimized);
        // doMinimize remembers that the window was held back. It is set only for the hidden case,
        // not for a window that is merely minimized, and opening the window clears it.
        QCOMPARE(f.window->startup().doMinimize, !visible);
        if (!visible) {
            // The hidden window comes back through the open-window command.
            f.window->run().OpenMainWndActExecute();
            QVERIFY(f.window->isVisible());
            QVERIFY(!f.window->startup().doMinimize);
        }
    }

    // The prompt depends on two things: the platform's trust and the -hidden argument. With
    // -hidden the run starts even without trust.
    void permissionCheck_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("dialogResult"); // -1: no dialog expected
        QTest::addColumn<bool>("runs");
        QTest::newRow("trusted") << QStringList{} << true << -1 << true;
        QTest::newRow("-hidden skips the prompt") << QStringList{u"-hidden"_qs} << false << -1 << true;
        QTest::newRow("denied ends the run") << QStringList{} << false << int(QDialog::Rejected) << false;
    }
    void permissionCheck()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, trusted);
        QFETCH(int, dialogResult);
        QFETCH(bool, runs);
        WindowFixture f;
        f.fake->fakePermissions().setTrusted(trusted);
        f.make(arguments);
        bool dialogShown = false;
        if (dialogResult >= 0) {
            // The permission dialog is modal and blocks DelayTimerTimer in its own event loop. The
            // answer is therefore queued beforehand and fires inside that loop, where the dialog
            // is the active modal widget.
            QTimer::singleShot(0, qApp, [&dialogShown, dialogResult] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                dialogShown = dialog != nullptr;
                if (dialog != nullptr)
                    dialog->done(dialogResult);
            });
        }
        // Starts after the window is made, so the log lines checked below come from the permission
        // step.
        LogCapture log;
        f.window->DelayTimerTimer();
        QCOMPARE(dialogShown, dialogResult >= 0);
        QCOMPARE(f.window->StartupDone, runs);
        QCOMPARE(f.terminated, runs ? 0 : 1);
        // The denial line must appear exactly when the run is ended. The line about checking
        // depends on the arguments instead: it is logged for a trusted start as well and left out
        // with -hidden.
        QCOMPARE(log.copy().contains(QStringLiteral("[DEBUG] Quorvel permissions denied -> terminating")), !runs);
        QCOMPARE(log.copy().contains(QStringLiteral("[DEBUG] Quorvel checking permissions")),
                 !arguments.contains(u"-hidden"_qs));
    }

    void temporaryFolderAtExit_data()
    {
        QTest::addColumn<bool>("updateWaitsInside");
        QTest::newRow("nothing waits: deleted") << false;
        QTest::newRow("the update waits in it: kept") << true;
    }
    void temporaryFolderAtExit()
    {
        QFETCH(bool, updateWaitsInside);
        WindowFixture f({QStringLiteral("-hidden")});
        const QString temp = TempPath();
        QVERIFY(!temp.isEmpty());
        QVERIFY(QDir().mkpath(temp + u"sub"_qs));
        QFile update(temp + u"QuorvelSetup.zip"_qs);
        QVERIFY(update.open(QIODevice::WriteOnly));
        update.close();
        // A link inside pointing out of the folder: the delete removes the link, never what it points to.
        const QString outside = f.home.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        QFile keep(outside + u"/keep.txt"_qs);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QVERIFY(QFile::link(outside, temp + u"sub/link"_qs));
        // A waiting update is recognised by its path in the settings. When that path lies inside
        // the temporary folder the whole folder has to stay, or the installer would be gone before
        // it could run.
        if (updateWaitsInside)
            f.window->settings().InstallFilePath = update.fileName();
        // The clean-up belongs to the window's destruction, so the window is destroyed here while
        // the fixture and its home folder live on for the checks.
        f.window.reset();
        QCOMPARE(QFileInfo::exists(temp), updateWaitsInside);
        QVERIFY(QFile::exists(outside + u"/keep.txt"_qs));
    }

    // ---- Run state ----

    void modifiedFlag_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("withActions");
        QTest::addColumn<bool>("modified");
        QTest::newRow("edited") << QStringList{u"-hidden"_qs} << 0 << true << true;
        QTest::newRow("empty document") << QStringList{u"-hidden"_qs} << 0 << false << false;
        QTest::newRow("-norec") << QStringList{u"-hidden"_qs, u"-norec"_qs} << 0 << true << false;
        QTest::newRow("-norec in export-and-quit mode") << QStringList{u"-hidden"_qs, u"-norec"_qs} << 0x40 << true << true;
    }
    void modifiedFlag()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, bits);
        QFETCH(bool, withActions);
        QFETCH(bool, modified);
        WindowFixture f(arguments);
        f.window->startup().CmdExtraData = std::uint16_t(bits);
        // The action has to be there before SetModified, because the flag is decided by what the
        // document holds at the time of the call.
        if (withActions)
            f.addKeyPress(1);
        f.window->SetModified(true);
        QCOMPARE(f.window->Modified(), modified);
    }

    void selectionAfterDelete_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("selectedAfter");
        QTest::addColumn<int>("gridAfter");
        // Rows behind the deleted one move up by one. Deleting row 1 turns the selection 5, 2 into
        // 4, 1 and the current row 5 into 4; the order of the selection is kept and compared.
        QTest::newRow("row before the current row") << QList<int>{5, 2} << 5 << 1 << QList<int>{4, 1} << 4;
        // Row 3 was current and is gone, so the current row passes to the remaining selected row:
        // 5, which is now 4. With nothing else selected it becomes -1, as in the next case.
        QTest::newRow("the current row, others selected") << QList<int>{3, 5} << 3 << 3 << QList<int>{4} << 4;
        QTest::newRow("the current row, alone") << QList<int>{3} << 3 << 3 << QList<int>{} << -1;
        QTest::newRow("row after the current row") << QList<int>{2} << 2 << 4 << QList<int>{2} << 2;
        QTest::newRow("the last selected row") << QList<int>{1, 7} << 1 << 7 << QList<int>{1} << 1;
    }
    void selectionAfterDelete()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, grid);
        QFETCH(int, row);
        QFETCH(QList<int>, selectedAfter);
        QFETCH(int, gridAfter);
        const TSelectionAfterDelete after =
            SelectionAfterDelete(std::vector<int>(selected.begin(), selected.end()), grid, row);
        QCOMPARE(QList<int>(after.Selected.begin(), after.Selected.end()), selectedAfter);
        QCOMPARE(after.GridRow, gridAfter);
    }

    void aClearedDocumentsOptionWord()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        // Only the countdown before the after-playback action: no request, no after-playback action, not
        // started minimized.
        for (const std::uint16_t word : {std::uint16_t(0), std::uint16_t(0xFFFF)}) {
            f.doc().SetCmdExtraData(word);
            f.window->ClearDocument();
            QCOMPARE(f.doc().CmdExtraData(), std::uint16_t(1u << 9));
        }
    }

    void preferencesEntry()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        // Asks for the preferences again while they are showing. That nested call must be ignored:
        // only the two outer calls appear in the list, and one dialog, made once, serves both.
        f.prefs.whileShown = [&f] { f.window->preferences().DoShowPrefs(0, 2); };
        f.window->preferences().DoShowPrefs(-1, -1);
        f.window->preferences().DoShowPrefs(4, 4);
        QCOMPARE(f.prefs.made, 1);
        QCOMPARE(f.prefs.opened, (QList<QPair<int, int>>{{-1, -1}, {4, 4}}));
    }

    void mousePathDefault_data()
    {
        QTest::addColumn<bool>("defaultOn");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("savePaths");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("modified");
        // The document starts with the opposite of the new default, so each row is a real change.
        // Switching on costs nothing and happens unasked, while switching off would drop path
        // points and needs a Yes.
        QTest::newRow("on: switched on at once") << true << int(mrNone) << false << true << 3 << true;
        QTest::newRow("off, No: kept") << false << int(mrNo) << true << true << 3 << false;
        QTest::newRow("off, Yes: paths merged") << false << int(mrYes) << true << false << 1 << true;
    }
    void mousePathDefault()
    {
        QFETCH(bool, defaultOn);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, savePaths);
        QFETCH(int, actions);
        QFETCH(bool, modified);
        WindowFixture f({QStringLiteral("-hidden")});
        for (int x = 10; x <= 30; x += 10)
            f.add(ak::MouseMove, [x](TMacroAction& a) {
                a.SetParam1(x);
                a.SetParam2(x + 1);
            });
        // Adding the actions counts as an edit, so the flag is cleared here. What it says at the
        // end then comes from the preferences alone.
        f.window->SetModified(false);
        f.doc().SetSaveMousePath(!defaultOn);
        // The default changes while the dialog is up, as if the user had switched it there. The
        // window compares it with the document once the dialog has closed.
        f.prefs.whileShown = [&f, defaultOn] { f.window->settings().DefaultSaveMousePath = defaultOn; };
        f.dialogs.answerButtons({TModalResult(answer)});
        f.window->preferences().DoShowPrefs(-1, -1);
        QCOMPARE(questionTexts(f.dialogs), asked ? QStringList{UiText(54)} : QStringList{});
        QCOMPARE(f.doc().SaveMousePath(), savePaths);
        QCOMPARE(f.doc().ActionList().Count(), actions);
        QCOMPARE(f.window->Modified(), modified);
        // The moves at x 10, 20 and 30 have become one action, and its third parameter is 30, the
        // x of the last point.
        if (actions == 1)
            QCOMPARE(f.doc().ActionList()[0]->Param3(), 30);
    }

    void aiSetupAnswer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("button"); // 0 Yes, 1 No
        QTest::addColumn<Opened>("opened");
        QTest::newRow("object search") << ak::AIObjectSearch << 0 << Opened{{3, 5}};
        QTest::newRow("text") << ak::AIText << 0 << Opened{{1, 5}};
        QTest::newRow("No") << ak::AIText << 1 << Opened{};
    }
    void aiSetupAnswer()
    {
        QFETCH(int, kind);
        QFETCH(int, button);
        QFETCH(Opened, opened);
        WindowFixture f({QStringLiteral("-hidden")});
        f.prefs.answer = false;
        // The buttons of this question answer with 100 plus their index, so Yes gives 100 and No
        // gives 101. Yes opens the preferences at a page chosen by the action kind, and No opens
        // nothing.
        f.dialogs.answerButtons({100 + button});
        f.window->player().DoNeedAIConfig(kind);
        QCOMPARE(f.prefs.opened, opened);
    }

    void helpPages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("url");
        QTest::newRow("German with an anchor") << 7 << u"window"_qs
                                               << u"https://www.quorvel.app/de/docs/05/anchor/window"_qs;
        QTest::newRow("English start page") << 9 << u""_qs << u"https://www.quorvel.app/docs/05"_qs;
        QTest::newRow("any other language") << 12 << u"x"_qs << u"https://www.quorvel.app/docs/05/anchor/x"_qs;
    }
    // Language 7 gets the German pages and 9 the English ones; a language without pages of its
    // own, such as 12, falls back to English. The two download links do not depend on the data
    // row.
    void helpPages()
    {
        QFETCH(int, language);
        QFETCH(QString, anchor);
        QFETCH(QString, url);
        QCOMPARE(DocsPageURL(language, anchor), url);
        QCOMPARE(DownloadPageURL(7), u"https://www.quorvel.app/de/download/"_qs);
        QCOMPARE(LexiburstDownloadURL(9), u"https://www.lexiburst.app/download/"_qs);
    }

    void helpCommandOpensTheDocumentation()
    {
        WindowFixture f({QStringLiteral("-hidden")});
        f.window->Command(TCommand::Help)->trigger();
        // The fake workspace records the address, so no browser is started and the test can read
        // what would have been opened.
        QCOMPARE(f.fake->fakeWorkspace().openedUrls.size(), 1);
        QVERIFY(f.fake->fakeWorkspace().openedUrls.front().toString().startsWith(u"https://www.quorvel.app/"_qs));
        // The help hook of the editors' help controls goes the same way, with the control's keyword.
        QLabel control;
        // The keyword is a dynamic property that any widget can carry, so a plain label can stand
        // in for an editor's help control.
        control.setProperty("helpKeyword", QStringLiteral("window"));
        HelpHelper().ActivateHelp(&control);
        QVERIFY(f.fake->fakeWorkspace().openedUrls.back().toString().endsWith(u"/anchor/window"_qs));
    }
};

// The tests create real widgets, so they need the full application object and not just a core one.
QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
