// SPDX-License-Identifier: GPL-3.0-or-later
// The window's file side on the fake platform: the version check, the recent list, the save question before
// a document is given up, loading with its panel and rows, failing saves, default names, dropped files and
// the CSV listing.
#include "tests/app/MainWindowFixture.h"

#include "app/list/ActionListController.h"
#include "app/document/FileCommands.h"
#include "app/shell/HintPanel.h"
#include "app/list/PlaybackPanel.h"
#include "app/settings/WebLinks.h"
#include "model/MacroFileFormat.h"
#include "model/StrParse.h"
#include "tests/support/FileSizeLimit.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSpinBox>

using namespace qv;
using namespace qv::test;

namespace {

// A file that cannot be opened reads as an empty array, so callers can compare a path that does
// not exist before and after a step: both reads give the same empty value.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Has to return void, because QVERIFY and QCOMPARE leave the function by a plain return. That
// return ends only this helper: after a failure the calling test is marked failed but still runs
// its next statement.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

/// A macro file of `count` key presses (codes 1, 2, …).
QByteArray macroBytes(int count, const std::function<void(TMacroFile&)>& extra = {})
{
    TMacroFile doc;
    for (int i = 0; i < count; ++i) {
        auto act = std::make_unique<TMacroAction>(&doc);
        act->SetActionType(TActionType(ak::KeyPress));
        // Keeps the codes within 1 to 50: i = 49 gives 50 and i = 50 starts again at 1.
        act->SetParam1(1 + i % 50);
        doc.ActionList().Add(std::move(act));
    }
    // Runs behind the key presses and before the save, so it can append actions as well as set
    // document properties. With a count of 0 the file holds only what this function adds.
    if (extra)
        extra(doc);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    doc.SaveToDevice(buffer);
    return buffer.data();
}

// Both coordinate pairs of the action get the same point. The list takes ownership of the action,
// and the returned pointer only refers to it.
TMacroAction* addMove(TMacroFile& doc, int x, int y, const QString& label = {})
{
    auto act = std::make_unique<TMacroAction>(&doc);
    act->SetActionType(TActionType(ak::MouseMove));
    act->SetParam1(x);
    act->SetParam2(y);
    act->SetParam3(x);
    act->SetParam4(y);
    // The label matters for the rows: pathRows() relies on a labelled point starting a new row in
    // the middle of a run of moves.
    if (!label.isEmpty())
        act->SetLabelName(label);
    return doc.ActionList().Add(std::move(act));
}

// Texts of the button dialogs in the order they were shown. Error boxes are recorded in the same
// list as questions, so a size check also proves that no further message came.
QStringList questionTexts(const FakeDialogService& dialogs)
{
    QStringList texts;
    for (const ButtonsDlgRequest& r : dialogs.buttonsDialogs())
        texts.append(r.Text);
    return texts;
}

// The ways in which the changed document is about to be given up in saveQuestion().
enum class Step { New, OpenOther, OpenSame, Close };
// What the save panel does after a Yes: it returns a path that can be written, returns nothing, or
// returns a path in a folder that does not exist.
enum class Panel { Confirmed, Cancelled, Failing };

} // namespace

// QTest columns hold their values in QVariant, so both enums need a metatype. The macro
// specialises a template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Panel)

class TestFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void filterText()
    {
        // Two shapes of filter text are covered: the interface text, which yields two filters
        // joined by ";;", and a name with several patterns, where "*.png;*.jpg" becomes "(*.png
        // *.jpg)" with a space in place of the semicolon.
        QCOMPARE(FileFilterFromText(UiText(1103)), u"Quorvel files (*.qvf);;All files (*)"_qs);
        QCOMPARE(FileFilterFromText(u"Images|*.png;*.jpg"_qs), u"Images (*.png *.jpg)"_qs);
    }

    // Qt Test calls the function named like the test plus "_data" first and then runs the test
    // once for each row. The columns must match the QFETCH names and types in the test.
    void checkCompatibility_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("minVersion");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("textId"); // of the message; 0 none
        QTest::addColumn<int>("formatVersion");
        // Just below the 1000000 that later rows carry as MinVersion. The refusal still leaves the
        // rejected number in LoadFormatVersion, which is why the last column repeats it.
        QTest::newRow("MinVersion 999999") << 5000000 << 999999 << false << 47 << 999999;
        // Far above the program's version, yet it gets text 47 like the value that is too small,
        // and not text 31, which tells the user that a newer version is needed.
        QTest::newRow("MinVersion 20000001") << 5000000 << 20000001 << false << 47 << 20000001;
        QTest::newRow("needs 5.0.1") << 5000001 << 5000001 << false << 31 << 5000001;
        // This row and the next two walk along the writer version: 1000030 is refused with text
        // 32, 1000035 is read with format 5000000 in place of its MinVersion 1000000, and 1000036
        // is read with the MinVersion it states, 1000020.
        QTest::newRow("writer 1000030") << 1000030 << 1000000 << false << 32 << 5000000;
        QTest::newRow("writer 1000035: current format") << 1000035 << 1000000 << true << 0 << 5000000;
        QTest::newRow("writer 1000036: its MinVersion") << 1000036 << 1000020 << true << 0 << 1000020;
        QTest::newRow("current") << 5000000 << 5000000 << true << 0 << 5000000;
    }
    void checkCompatibility()
    {
        QFETCH(int, version);
        QFETCH(int, minVersion);
        QFETCH(bool, readable);
        QFETCH(int, textId);
        QFETCH(int, formatVersion);
        WindowFixture f({u"-hidden"_qs});
        // Only the row with text 31 acts on this Yes, by opening the download page. In the
        // readable rows no dialog comes up to use it.
        f.dialogs.answerButtons({mrYes});
        QCOMPARE(f.window->files().CheckCompatibility(u"/m/a.qvf"_qs, version, minVersion), readable);
        // Both globals are set by the check even when it refuses the file, so they are compared in
        // every row.
        QCOMPARE(LoadFormatVersion, formatVersion);
        QCOMPARE(LoadFileVersion, version);
        const auto& asked = f.dialogs.buttonsDialogs();
        QCOMPARE(int(asked.size()), textId != 0 ? 1 : 0);
        if (textId == 31) {
            // The space behind the number belongs to the check: 5000001 must appear as exactly
            // "v5.0.1" and not as the start of a longer number such as "v5.0.10".
            QVERIFY2(asked[0].Text.contains(u"v5.0.1 "_qs), qPrintable(asked[0].Text));
            QVERIFY(asked[0].Text.contains(u"/m/a.qvf"_qs));
            QVERIFY(asked[0].Text.contains(f.window->VersionStr));
            // Comparing the whole list shows that the page was opened once and nothing else was
            // opened with it.
            QCOMPARE(f.fake->fakeWorkspace().openedUrls, QList<QUrl>{QUrl(DownloadPageURL(9))});
        } else if (textId != 0) {
            QCOMPARE(asked[0].Text, UiText(textId));
        }
    }

    void vetoLoadsNothing()
    {
        WindowFixture f({u"-hidden"_qs});
        QByteArray bytes = macroBytes(3);
        // The same MinVersion as the row "needs 5.0.1" of checkCompatibility(), so the version
        // question comes up during a real load.
        const std::int32_t min = 5000001;
        // Only bytes 4 to 7 change. The three actions behind the header stay as they were saved,
        // so an empty document afterwards is due to the version check and not to unreadable
        // content.
        std::memcpy(bytes.data() + 4, &min, 4); // little-endian MinVersion
        const QString path = f.home.filePath(u"new.qvf"_qs);
        writeFile(path, bytes);
        f.dialogs.answerButtons({mrNo});
        f.window->files().LoadFromFile(path);
        // The refusal has to leave nothing half done: no actions, no rows, no file name, and the
        // loading flag cleared again.
        QCOMPARE(f.doc().ActionList().Count(), 0);
        QCOMPARE(f.window->run().RowCount(), 0);
        QVERIFY(f.window->CurrentFileName().isEmpty());
        QVERIFY(!f.window->files().IsLoading());
    }

    /// ".qvf" in any letter case opens; another name is turned down with a message that names the file,
    /// whatever the file holds.
    void extensionInAnyCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow(".qvf") << u"a.qvf"_qs << true;
        QTest::newRow(".QVF") << u"b.QVF"_qs << true;
        QTest::newRow(".Qvf") << u"b.Qvf"_qs << true;
        QTest::newRow(".txt") << u"c.txt"_qs << false;
        // The name equals the extension without its dot, which is not enough to count as a macro
        // file.
        QTest::newRow("no extension") << u"qvf"_qs << false;
    }
    void extensionInAnyCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        WindowFixture f({u"-hidden"_qs});
        const QString path = f.home.filePath(name);
        // Each row writes the same readable macro, so the name alone decides the outcome.
        writeFile(path, macroBytes(2));
        QCOMPARE(f.window->files().LoadFromFile(path), opens);
        QCOMPARE(f.doc().ActionList().Count(), opens ? 2 : 0);
        QCOMPARE(f.window->CurrentFileName(), opens ? path : QString());
        const QStringList asked = questionTexts(f.dialogs);
        QCOMPARE(asked.size(), opens ? 0 : 1);
        if (!opens) {
            QVERIFY2(asked[0].contains(QDir::toNativeSeparators(path)), qPrintable(asked[0]));
            QVERIFY2(asked[0].endsWith(UiText(TFileCommands::kNotMacroNameText)), qPrintable(asked[0]));
        }
    }

    void recentFiles()
    {
        WindowFixture f({u"-hidden"_qs});
        TFileCommands& files = f.window->files();
        const QString a = f.home.filePath(u"a.qvf"_qs), b = f.home.filePath(u"b.qvf"_qs);
        writeFile(a, macroBytes(1));
        writeFile(b, macroBytes(1));
        files.RecentFiles().clear();
        files.LoadFromFile(a);
        // The list holds files that were left, not the one that is open. No named document was
        // open before a, so nothing enters yet.
        QVERIFY(files.RecentFiles().isEmpty());
        files.LoadFromFile(b);
        // Opening b gives up a, and that puts a on the list.
        QCOMPARE(files.RecentFiles(), QStringList{a});
        files.LoadFromFile(a);
        // The swap works both ways: b enters because it was left, and a drops out because it is
        // open again.
        QCOMPARE(files.RecentFiles(), QStringList{b});

        // One entry per path in any case.
        files.UpdateRecentFiles(a.toUpper(), QString());
        QCOMPARE(files.RecentFiles(), (QStringList{a.toUpper(), b}));
        // b is already listed in its own spelling. The new spelling replaces that entry and moves
        // to the front, so the list still has two entries and not three.
        files.UpdateRecentFiles(b.toUpper(), QString());
        QCOMPARE(files.RecentFiles(), (QStringList{b.toUpper(), a.toUpper()}));

        // Eleven cut to ten; long paths shortened at their start.
        QStringList eleven;
        for (int i = 0; i < 11; ++i)
            eleven.append(u"/very/long/folder/name/that/goes/on/and/on/for/a/while/file%1.qvf"_qs.arg(i));
        // RecentFiles() gives a reference, so this assignment bypasses UpdateRecentFiles(). The
        // cut to ten must therefore happen while the menu is rebuilt, and it shortens the stored
        // list as well as the menu.
        files.RecentFiles() = eleven;
        files.UpdateRecentFilesMenu();
        QCOMPARE(files.RecentFiles().size(), 10);
        const QList<QAction*> items = files.RecentItem()->actions();
        QCOMPARE(items.size(), 10);
        // The path has 64 characters. The last 60 are kept, so the entry loses "/ver" and shows an
        // ellipsis followed by "y/long/folder" and the rest, with the file name intact.
        QCOMPARE(items[0]->text(), u"\u2026"_qs + eleven[0].right(60));
        QVERIFY(files.RecentItem()->isEnabled());
        files.RecentFiles().clear();
        files.UpdateRecentFilesMenu();
        QVERIFY(!files.RecentItem()->isEnabled());
    }

    /// A document saved under a name, then under another: the first name is a recent file, and the menu
    /// offers it.
    void savedNamesEnterTheList()
    {
        WindowFixture f({u"-hidden"_qs});
        TFileCommands& files = f.window->files();
        files.RecentFiles().clear();
        files.UpdateRecentFilesMenu();
        // The starting state for the check at the end: the submenu is disabled while the list is
        // empty, so its being enabled later comes from the two saves.
        QVERIFY(!files.RecentItem()->isEnabled());
        const QString a = f.home.filePath(u"first.qvf"_qs), b = f.home.filePath(u"second.qvf"_qs);
        f.addKeyPress(1);
        // The answers are used up in order, one for each save panel: the first save goes to a, the
        // second to b.
        f.dialogs.answerSaveDlg({a, b});
        QVERIFY(files.SaveAsActExecute());
        f.addKeyPress(2);
        QVERIFY(files.SaveAsActExecute());
        QCOMPARE(f.window->CurrentFileName(), b);
        // b is the open document and so is left out, as after loading a file in recentFiles().
        QCOMPARE(files.RecentFiles(), QStringList{a});
        QVERIFY(files.RecentItem()->isEnabled());
        QCOMPARE(files.RecentItem()->actions().size(), 1);
    }

    void exportFolderNeverEntersTheList()
    {
        WindowFixture f({u"-hidden"_qs});
        TFileCommands& files = f.window->files();
        QDir(f.home.path()).mkpath(u"export"_qs);
        const QString exported = f.home.filePath(u"export/x.qvf"_qs);
        const QString other = f.home.filePath(u"o.qvf"_qs);
        writeFile(exported, macroBytes(1));
        writeFile(other, macroBytes(1));
        // The export folder is given with its closing slash.
        files.ExportPath = f.home.filePath(u"export/"_qs);
        files.RecentFiles().clear();
        files.LoadFromFile(exported);
        // The question refers to the document that is open now, so it has to be asked before the
        // next file is loaded.
        QVERIFY(files.IsInExportPath());
        files.LoadFromFile(other);
        // Leaving a document normally puts its file on the list, as recentFiles() shows. Here the
        // list stays empty because the file that was left lies in the export folder.
        QVERIFY(files.RecentFiles().isEmpty());
    }

    void recentClickOpensAfterTheClick()
    {
        WindowFixture f({u"-hidden"_qs});
        const QString a = f.home.filePath(u"a.qvf"_qs);
        writeFile(a, macroBytes(2));
        f.window->files().RecentFiles() = QStringList{a};
        f.window->files().UpdateRecentFilesMenu();
        f.window->files().RecentItem()->actions().constFirst()->trigger();
        // trigger() has returned and the document is still empty: the click only schedules the
        // load.
        QCOMPARE(f.doc().ActionList().Count(), 0);
        // Runs the event loop until the count matches or the time limit is reached. A plain
        // QCOMPARE would fail here, because the scheduled load needs the loop to run.
        QTRY_COMPARE(f.doc().ActionList().Count(), 2);
        QCOMPARE(f.window->CurrentFileName(), a);
    }

    void saveQuestion_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("answer");
        QTest::addColumn<Panel>("panel");
        QTest::addColumn<bool>("goesOn"); // the document was given up (or the window may close)
        QTest::addColumn<bool>("written");
        const struct {
            Step step;
            const char* name;
        } steps[] = {{Step::New, "New"},
                     {Step::OpenOther, "Open another"},
                     {Step::OpenSame, "Open the same"},
                     {Step::Close, "Close"}};
        // Twenty rows, five outcomes for each step. The document is given up after a Yes with a
        // successful save or after a No, and a file is written only in the first case. No and
        // Cancel still have a confirming panel ready, so a panel that came up by mistake would
        // leave a written file and be noticed.
        for (const auto& s : steps) {
            QTest::addRow("%s, Yes, panel confirmed", s.name) << s.step << mrYes << Panel::Confirmed << true << true;
            QTest::addRow("%s, Yes, panel cancelled", s.name)
                << s.step << mrYes << Panel::Cancelled << false << false;
            QTest::addRow("%s, Yes, save failing", s.name) << s.step << mrYes << Panel::Failing << false << false;
            QTest::addRow("%s, No", s.name) << s.step << mrNo << Panel::Confirmed << true << false;
            QTest::addRow("%s, Cancel", s.name) << s.step << mrCancel << Panel::Confirmed << false << false;
        }
    }
    void saveQuestion()
    {
        QFETCH(Step, step);
        QFETCH(int, answer);
        QFETCH(Panel, panel);
        QFETCH(bool, goesOn);
        QFETCH(bool, written);

        WindowFixture f({u"-hidden"_qs});
        TFileCommands& files = f.window->files();
        const QString same = f.home.filePath(u"same.qvf"_qs);
        const QString other = f.home.filePath(u"other.qvf"_qs);
        writeFile(other, macroBytes(5));
        // Only this step starts from a named document. The three actions read here plus the key
        // press below make four, which differs from the three that reading the file again gives.
        if (step == Step::OpenSame) {
            writeFile(same, macroBytes(3));
            files.LoadFromFile(same);
            QCOMPARE(f.doc().ActionList().Count(), 3);
        }
        f.addKeyPress(60); // the change that the question is about
        QVERIFY(f.window->Modified());
        // 4 when the same file is opened again, otherwise 1. Neither equals the count expected
        // after giving up the document (0, 5 or 3), so the counts below tell the two outcomes
        // apart.
        const int changed = f.doc().ActionList().Count();
        // In the other three steps this file does not exist and both reads are empty.
        const QByteArray sameBefore = readAll(same);

        // The failing path lies in a folder that nobody creates, so the panel is confirmed but the
        // file cannot be written.
        const QString target = panel == Panel::Failing ? f.home.filePath(u"missing/folder/saved.qvf"_qs)
                                                       : f.home.filePath(u"saved.qvf"_qs);
        f.dialogs.answerButtons({TModalResult(answer)});
        f.dialogs.answerSaveDlg({panel == Panel::Cancelled ? std::nullopt : std::optional<QString>(target)});
        // Removed so that the file can exist at the end of the Close step only if that step wrote
        // it.
        QFile::remove(f.settingsFile());

        // Passed by reference to FormCloseQuery(), which turns it to false when the window has to
        // stay open.
        bool closes = true;
        switch (step) {
        case Step::New: QCOMPARE(f.window->files().DoNewFile(), goesOn); break;
        case Step::OpenOther: files.LoadFromFile(other); break;
        case Step::OpenSame: files.LoadFromFile(same); break;
        case Step::Close: f.window->FormCloseQuery(closes); break;
        }
        // value(0) gives an empty string when no question came, so the comparison fails with a
        // message where an index would run past the end of the list.
        QCOMPARE(questionTexts(f.dialogs).value(0), UiText(45));
        if (panel == Panel::Failing && answer == mrYes)
            QCOMPARE(questionTexts(f.dialogs).size(), 2); // the question and the error box
        // Checks the path of the successful save in every row, including those where the panel was
        // given another target or none.
        QCOMPARE(QFile::exists(f.home.filePath(u"saved.qvf"_qs)), written);
        QCOMPARE(readAll(same), sameBefore); // the file about to be read again is never overwritten
        if (written) {
            // Reading the file back shows that the save included the last change: 4 actions for
            // the same file, 1 otherwise.
            TMacroFile back;
            back.LoadFromFile(target);
            QCOMPARE(back.ActionList().Count(), changed);
        }
        switch (step) {
        case Step::New: QCOMPARE(f.doc().ActionList().Count(), goesOn ? 0 : changed); break;
        case Step::OpenOther: QCOMPARE(f.doc().ActionList().Count(), goesOn ? 5 : changed); break;
        case Step::OpenSame:
            QCOMPARE(f.doc().ActionList().Count(), goesOn ? 3 : changed);
            QCOMPARE(f.window->CurrentFileName(), same);
            break;
        case Step::Close:
            QCOMPARE(closes, goesOn);
            QVERIFY2(QFile::exists(f.settingsFile()), "the settings are saved whatever the answer");
            break;
        }
        // Closing does not replace the document, so its flag is cleared only by a save: after a No
        // the window may close while the document is still modified. In the other steps the flag
        // goes with the document that was given up and stays when it was kept.
        QCOMPARE(f.window->Modified(), step == Step::Close ? !written : !goesOn);
    }

    void newRecordingCancelledDoesNotRecord()
    {
        WindowFixture f({u"-hidden"_qs});
        f.addKeyPress(1);
        f.window->SetModified(true);
        f.dialogs.answerButtons({mrCancel});
        // Recording would begin with a new document, so the save question comes first, and Cancel
        // has to stop the recording as well as keep the one action.
        f.window->run().RecActExecute();
        QVERIFY(!f.window->run().Recording());
        QCOMPARE(f.doc().ActionList().Count(), 1);
    }

    void loadingPanelProgress()
    {
        WindowFixture f({u"-hidden"_qs});
        f.window->resize(600, 500);
        const QString path = f.home.filePath(u"big.qvf"_qs);
        // 2000 actions bring up the loading panel. The 1000 in the second half of the test do not.
        writeFile(path, macroBytes(2000));
        QStringList texts;
        // Both states exist only during the load and are over when LoadFromFile() returns, so they
        // are collected from inside the signal.
        bool panelShown = false, loadingSeen = false;
        connect(&f.window->files(), &TFileCommands::loadingTextChanged, this, [&](const QString& text) {
            texts.append(text);
            // The fixture's window starts hidden, which makes isVisible() false for everything in
            // it. isVisibleTo() tells whether the panel would be visible if the window were.
            panelShown = panelShown || f.window->files().LoadingPanel()->isVisibleTo(f.window.get());
            loadingSeen = loadingSeen || f.window->files().IsLoading();
        });
        f.window->files().LoadFromFile(path);
        QStringList expected;
        // 21 texts, from "0%" to "100%" in steps of 5. Comparing the whole list also rules out
        // repeated or skipped steps.
        for (int p = 0; p <= 100; p += 5)
            expected.append(u"%1%"_qs.arg(p));
        QCOMPARE(texts, expected);
        QVERIFY(panelShown);
        QVERIFY(loadingSeen);
        QVERIFY(!f.window->files().IsLoading());
        QVERIFY(!f.window->files().LoadingPanel()->isVisibleTo(f.window.get()));
        QCOMPARE(f.window->run().RowCount(), 2000);

        // A small file shows no panel.
        texts.clear();
        const QString small = f.home.filePath(u"small.qvf"_qs);
        writeFile(small, macroBytes(1000));
        f.window->files().LoadFromFile(small);
        QVERIFY(texts.isEmpty());
    }

    void pathRows()
    {
        WindowFixture f({u"-hidden"_qs});
        const QString path = f.home.filePath(u"path.qvf"_qs);
        // The 50 moves without a label share one row. The labelled point starts a second row and
        // the last move joins it, so 52 actions make 2 rows.
        writeFile(path, macroBytes(0, [](TMacroFile& doc) {
                      for (int i = 0; i < 50; ++i)
                          addMove(doc, i, 2 * i);
                      addMove(doc, 100, 100, u"here"_qs);
                      addMove(doc, 101, 101);
                  }));
        f.window->files().LoadFromFile(path);
        QCOMPARE(f.doc().ActionList().Count(), 52);
        QCOMPARE(f.window->run().RowCount(), 2);
        // A row of several moves stands for the first of them, here the point 0, 0.
        QCOMPARE(f.window->run().ActionOfRow(0), f.doc().ActionList()[0]);
        QCOMPARE(f.window->run().ActionOfRow(1)->LabelName(), u"here"_qs);
    }

    void playbackPanelFollowsTheDocument()
    {
        WindowFixture f({u"-hidden"_qs});
        const QString path = f.home.filePath(u"fast.qvf"_qs);
        writeFile(path, macroBytes(2, [](TMacroFile& doc) {
                      doc.SetSpeed(200);
                      doc.SetDocRepeatCount(2);
                      doc.SetShowMouseMoves(false);
                  }));
        // Taken before the load on purpose: the existing panel has to change its values along with
        // the document.
        const PlaybackPanel& panel = *f.window->shell().playbackPanel();
        f.window->files().LoadFromFile(path);
        QCOMPARE(panel.SpeedSelEdit->value(), 200);
        QCOMPARE(panel.CountSelEdit->value(), 2);
        QVERIFY(!panel.ShowMouseMovesCheck->isChecked());
        // Filling the panel from the file changes its controls. That must not count as an edit by
        // the user, or each opened file would bring up the save question.
        QVERIFY(!f.window->Modified());
        // A new document shows its own values again.
        f.window->ClearDocument();
        // Compared with the new document's own values and not with fixed numbers, so the test does
        // not depend on what the defaults are.
        QCOMPARE(panel.SpeedSelEdit->value(), f.doc().Speed());
        QCOMPARE(panel.CountSelEdit->value(), f.doc().DocRepeatCount());
        QVERIFY(panel.ShowMouseMovesCheck->isChecked());
    }

    void aNewDocumentTakesTheOldOnesHintAway()
    {
        WindowFixture f({u"-hidden"_qs});
        // Shown with tag 0, which differs from the tag 1 expected after the load and from the -1
        // that stands for no hint.
        f.window->run().ShowHintPanel(UiText(90), UiText(198), 0);
        // Opening a file with a missing embedded macro: its own hint shows instead of the old one.
        const QString path = f.home.filePath(u"embeds.qvf"_qs);
        // Saved on these displays, so the display hint does not come.
        SetSysInfoDisplays(f.fake->displays.get());
        // Declared after the fixture and so run before the fixture is destroyed. The global
        // pointer is cleared while the displays still exist, also when a check fails and leaves
        // the test early.
        const auto reset = qScopeGuard([] { SetSysInfoDisplays(nullptr); });
        writeFile(path, macroBytes(0, [&f](TMacroFile& doc) {
                      auto act = std::make_unique<TMacroAction>(&doc);
                      act->SetActionType(TActionType(ak::EmbedMacro));
                      act->SetText(f.home.filePath(u"gone.qvf"_qs));
                      doc.ActionList().Add(std::move(act));
                  }));
        f.window->files().LoadFromFile(path);
        QCOMPARE(f.doc().ActionList().Count(), 1);
        // The old hint had tag 0. Tag 1 and the text below show that the hint about the embedded
        // macro has replaced it.
        QCOMPARE(f.window->run().HintTag(), 1);
        QCOMPARE(f.window->hintPanel().HintLbl->text(), UiText(697));
        // New takes it away as well.
        f.window->ClearDocument();
        QCOMPARE(f.window->run().HintTag(), -1);
    }

    void damagedFileStaysUnnamed()
    {
        WindowFixture f({u"-hidden"_qs});
        const QString path = f.home.filePath(u"broken.qvf"_qs);
        QByteArray bytes = macroBytes(10);
        // Cuts off the last third, so the headers and some of the ten actions survive. The checks
        // below ask for a count from 1 to 9, since the exact number depends on the size of the
        // saved records.
        bytes.chop(bytes.size() / 3);
        writeFile(path, bytes);
        f.window->files().LoadFromFile(path);
        QVERIFY(f.doc().ActionList().Count() > 0);
        QVERIFY(f.doc().ActionList().Count() < 10);
        // What could be read is shown: there is one row for each action that survived.
        QCOMPARE(f.window->run().RowCount(), f.doc().ActionList().Count());
        QCOMPARE(questionTexts(f.dialogs), QStringList{UiText(47)});
        QVERIFY(f.window->files().LastLoadFailed());
        // Without a name, a plain save goes through the save panel, so it does not write the
        // shortened document over the damaged file.
        QVERIFY(f.window->CurrentFileName().isEmpty());
        // Loading must leave the file on disk as it was, damage included.
        QCOMPARE(readAll(path), bytes);
    }

    /// A macro file that cannot be opened or read: the message names the file and the system's reason.
    void unreadableFileSaysWhich_data()
    {
        QTest::addColumn<QString>("kind");
        // The folder has the macro extension, so it passes the name check and fails only when it
        // is opened.
        QTest::newRow("a folder") << u"folder"_qs;
        // A link to /proc/self/mem opens normally, but reading from its start fails because no
        // memory is mapped at address 0. This covers an error that comes after a successful open.
        QTest::newRow("read error") << u"read error"_qs;
    }
    void unreadableFileSaysWhich()
    {
        QFETCH(QString, kind);
        WindowFixture f({u"-hidden"_qs});
        const QString path = f.home.filePath(u"bad.qvf"_qs);
        if (kind == u"folder"_qs)
            QVERIFY(QDir(f.home.path()).mkdir(u"bad.qvf"_qs));
        else
            QVERIFY(QFile::link(u"/proc/self/mem"_qs, path));
        f.window->files().LoadFromFile(path);
        const QStringList asked = questionTexts(f.dialogs);
        QCOMPARE(asked.size(), 1);
        const QString wording = UiText(TFileCommands::kReadFailedText);
        // The message text has a %s for the file name. Only the part before it is fixed, so that
        // is what the message must start with.
        QVERIFY2(asked[0].startsWith(wording.left(wording.indexOf(u"%s"_qs))), qPrintable(asked[0]));
        QVERIFY2(asked[0].contains(QDir::toNativeSeparators(path)), qPrintable(asked[0]));
        QVERIFY2(!asked[0].endsWith(u'\n'), qPrintable(asked[0])); // a reason follows
        QVERIFY(f.window->CurrentFileName().isEmpty());
        QCOMPARE(f.doc().ActionList().Count(), 0);
    }

    /// A file that is no macro file is turned down before anything changes: the document that was open keeps
    /// its actions, rows, name and place outside the recent list, and the message names the file and says
    /// what is wrong with it.
    void failedOpenKeepsTheOpenDocument_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: a file of the whole macro without read permission
        QTest::addColumn<int>("reason");         // text id of the reason; 0: the system's
        // QByteArray("") is empty but not null. The difference counts here, because a null array
        // stands for the row without read permission.
        QTest::newRow("empty file") << QByteArray("") << int(TFileCommands::kEmptyFileText);
        QTest::newRow("shorter than a version header") << QByteArray("QVF") << int(TFileCommands::kShortFileText);
        // The length is given because the data contains a zero byte. Without it the array would
        // end there, after 6 of the 12 bytes.
        QTest::newRow("random bytes") << QByteArray("\x93\x1f\xe2\x07\xa8\x55\x00\xc1\x3d\x9e\x42\x71", 12)
                                      << int(TFileCommands::kNotAMacroText);
        QTest::newRow("a text file") << QByteArray("Shopping list:\n- milk\n- bread\n")
                                     << int(TFileCommands::kNotAMacroText);
        // The first 20 bytes of a macro that is otherwise readable, so the file begins correctly
        // and ends before its headers do.
        QTest::newRow("cut inside the headers") << macroBytes(3).left(20) << int(TFileCommands::kCutInHeadersText);
        QTest::newRow("no read permission") << QByteArray() << 0;
        // The "-" is a mark for the test and is not written: this row leaves the path without a
        // file.
        QTest::newRow("missing") << QByteArray("-") << int(TFileCommands::kNoSuchFileText);
    }
    void failedOpenKeepsTheOpenDocument()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, reason);
        WindowFixture f({u"-hidden"_qs});
        const QString kept = f.home.filePath(u"kept.qvf"_qs);
        writeFile(kept, macroBytes(2));
        // This file does not exist. The list holds plain paths, and one entry is enough to show
        // below that the failed open neither adds to the list nor empties it.
        f.window->files().RecentFiles() = QStringList{f.home.filePath(u"older.qvf"_qs)};
        f.window->files().LoadFromFile(kept);
        QCOMPARE(f.window->CurrentFileName(), kept);
        // A fresh service forgets the requests recorded so far, so the single message expected
        // below belongs to the failed open.
        f.dialogs = FakeDialogService();
        // Read after kept.qvf was opened. If the failed open gave up that document, kept.qvf would
        // enter the list and the comparison below would fail.
        const QStringList recentBefore = f.window->files().RecentFiles();

        const QString path = f.home.filePath(u"other.qvf"_qs);
        if (content != "-")
            writeFile(path, content.isNull() ? macroBytes(4) : content);
        if (content.isNull()) {
            // Leaves write permission alone, so the file exists and holds a whole macro but cannot
            // be opened for reading by an ordinary user.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            // Permissions do not stop a user such as root. If the file can still be opened, the
            // row has nothing to test and is skipped.
            if (QFile file(path); file.open(QIODevice::ReadOnly))
                QSKIP("this user reads files without read permission");
        }
        QVERIFY(!f.window->files().LoadFromFile(path));

        QCOMPARE(f.doc().ActionList().Count(), 2);
        QCOMPARE(f.window->run().RowCount(), 2);
        QCOMPARE(f.window->CurrentFileName(), kept);
        QCOMPARE(f.window->files().RecentFiles(), recentBefore);
        const QStringList asked = questionTexts(f.dialogs);
        QCOMPARE(asked.size(), 1);
        const QString wording = UiText(TFileCommands::kReadFailedText);
        QVERIFY2(asked[0].startsWith(wording.left(wording.indexOf(u"%s"_qs))), qPrintable(asked[0]));
        QVERIFY2(asked[0].contains(QDir::toNativeSeparators(path)), qPrintable(asked[0]));
        // For reason 0 the words come from the system and may differ, so the check is only that
        // the message does not break off where the reason should stand.
        if (reason != 0)
            QVERIFY2(asked[0].endsWith(UiText(reason)), qPrintable(asked[0]));
        else
            QVERIFY2(!asked[0].endsWith(u'\n'), qPrintable(asked[0]));
        // Apart from the message box, the problem is also kept as a sentence with the file's name
        // in it, whose beginning is fixed in English.
        QVERIFY2(f.window->files().LastLoadProblem().startsWith(u"the file "_qs + QDir::toNativeSeparators(path) +
                                                                 u" could not be read: "_qs),
                 qPrintable(f.window->files().LastLoadProblem()));
        QVERIFY(!f.window->files().IsLoading());
    }

    void embeddedLoadErrorIsNotified()
    {
        WindowFixture f({u"-hidden"_qs});
        TMacroFile embedded;
        embedded.fFileName = u"/x/inner.qvf"_qs;
        // Reports an error for a document other than the window's own. It must neither open a
        // message box nor mark the window's last load as failed.
        OnLoadError(&embedded, 0, QString());
        QVERIFY(f.dialogs.buttonsDialogs().empty());
        QVERIFY(!f.window->files().LastLoadFailed());
    }

    void saveFailureKeepsEverything()
    {
        WindowFixture f({u"-hidden"_qs});
        const QString path = f.home.filePath(u"keep.qvf"_qs);
        writeFile(path, macroBytes(2));
        f.window->files().LoadFromFile(path);
        const QByteArray before = readAll(path);
        const QStringList recentBefore = f.window->files().RecentFiles();
        // 200 more actions need far more than the 16 extra bytes allowed below, so the save is
        // certain to reach the limit.
        for (int i = 0; i < 200; ++i)
            f.addKeyPress(3);
        QVERIFY(f.window->Modified());
        bool saved = true;
        {
            // The limit lives only in this block. It has to be gone before the checks, which read
            // files and attempt another save.
            FileSizeLimit limit(rlim_t(before.size() + 16));
            if (!limit.active())
                QSKIP("the file size limit cannot be set here");
            saved = f.window->files().SaveActExecute();
        }
        QVERIFY(!saved);
        // The old content must survive a save that broke off midway, so the new bytes cannot have
        // gone straight into the existing file.
        QCOMPARE(readAll(path), before);
        QVERIFY(f.window->Modified());
        QCOMPARE(f.window->CurrentFileName(), path);
        QCOMPARE(f.window->files().RecentFiles(), recentBefore);
        const QStringList asked = questionTexts(f.dialogs);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(QDir::toNativeSeparators(path)), qPrintable(asked[0]));
        // The system's own reason for a file above the size limit, in any letter case.
        QVERIFY2(asked[0].contains(u"too large"_qs, Qt::CaseInsensitive), qPrintable(asked[0]));
        // No partly written file may stay beside the document, not even a hidden one, so hidden
        // entries are listed too.
        QVERIFY(QDir(f.home.path()).entryList({u"keep.qvf.*"_qs}, QDir::Files | QDir::Hidden).isEmpty());

        // A save-as to another name that fails keeps the document's own name too.
        f.dialogs.answerSaveDlg({f.home.filePath(u"missing/x.qvf"_qs)});
        // The folder of the chosen name does not exist, so the write fails after the panel was
        // confirmed. The new name must not be taken over by the window or by the document.
        QVERIFY(!f.window->files().SaveAsActExecute());
        QCOMPARE(f.window->CurrentFileName(), path);
        QCOMPARE(f.doc().FileName(), path);
    }

    void defaultNames_data()
    {
        QTest::addColumn<QString>("locale");
        // These locales write dates and times differently, for example with slashes and colons in
        // en_US. DefaultMacroFileName() has to give a usable file name for each of them.
        for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP", "en_ZA", "fa_IR", "C"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void defaultNames()
    {
        QFETCH(QString, locale);
        // A fixed moment, so the result does not depend on when the test runs.
        const QDateTime now(QDate(2026, 12, 5), QTime(21, 4, 9));
        const QString name = DefaultMacroFileName(now, QLocale(locale));
        QVERIFY(name.startsWith(u"Macro_"_qs));
        // The characters that Windows forbids in file names. The slash is also the path separator
        // on Linux, where it would turn the name into a folder and a file.
        for (const QChar c : u":/\\|?*\"<>"_qs)
            QVERIFY2(!name.contains(c), qPrintable(name));
        // "Macro_" alone has 6 characters, so at least three more must follow and the date part
        // cannot have been lost.
        QVERIFY(name.size() > 8);
    }

    void saveOfANamedDocumentShowsNoPanel()
    {
        WindowFixture f({u"-hidden"_qs});
        const QString path = f.home.filePath(u"named.qvf"_qs);
        writeFile(path, macroBytes(1));
        f.window->files().LoadFromFile(path);
        f.addKeyPress(2);
        QVERIFY(f.window->files().SaveActExecute());
        // The document has a name from the load, so the save goes to that file without asking.
        QVERIFY(f.dialogs.saveDialogs().empty());
        TMacroFile back;
        back.LoadFromFile(path);
        QCOMPARE(back.ActionList().Count(), 2);

        // An unnamed document: the panel proposes a default name in the documents folder.
        WindowFixture g({u"-hidden"_qs});
        g.window->files().RecentFiles().clear();
        g.addKeyPress(1);
        // No answer was prepared for the panel, so the save does not happen. The request is
        // recorded all the same and can be examined.
        QVERIFY(!g.window->files().SaveActExecute());
        QCOMPARE(int(g.dialogs.saveDialogs().size()), 1);
        const FileDlgRequest& panel = g.dialogs.saveDialogs()[0];
        QCOMPARE(panel.Title, UiText(1100));
        QCOMPARE(panel.DefaultSuffix, u"qvf"_qs);
        QCOMPARE(panel.StartFolder, DocumentsPath());
        QVERIFY(panel.FileName.startsWith(u"Macro_"_qs));
    }

    /// A file saved without mouse paths keeps that for itself: the user's default for new documents stays.
    void openedFileKeepsItsMousePathFlagToItself()
    {
        WindowFixture f({u"-hidden"_qs});
        // Set to the opposite of the flag in the file, so that a value carried over in either
        // direction would show.
        f.window->settings().DefaultSaveMousePath = true;
        const QString path = f.home.filePath(u"nopaths.qvf"_qs);
        writeFile(path, macroBytes(2, [](TMacroFile& doc) { doc.SetSaveMousePath(false); }));
        f.window->files().LoadFromFile(path);
        QCOMPARE(f.window->CurrentFileName(), path);
        QVERIFY(!f.doc().SaveMousePath());
        // Reading the file changed the flag of the open document only. The user's setting must
        // still hold its own value.
        QVERIFY(f.window->settings().DefaultSaveMousePath);
        QVERIFY(f.window->files().DoNewFile());
        // The new document takes its flag from the setting again and not from the file that was
        // open before it.
        QVERIFY(f.doc().SaveMousePath());
    }

    void drops_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("emptyDocument");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("embeds");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("dropRow"); // on a document with rows; -1 outside them
        QTest::newRow("one file, empty document") << QStringList{u"a.qvf"_qs} << true << true << 0 << true << -1;
        QTest::newRow("lone .QVF, empty document") << QStringList{u"A.QVF"_qs} << true << true << 0 << true << -1;
        // Only a single file on an empty document is opened. Two files are both embedded, and the
        // document stays without a name.
        QTest::newRow("two files, empty document")
            << QStringList{u"a.qvf"_qs, u"b.Qvf"_qs} << true << true << 2 << false << -1;
        QTest::newRow("one file, document with rows") << QStringList{u"a.qvf"_qs} << false << true << 1 << false << 1;
        // Below the last row: at the end, not behind the row that happens to be current.
        QTest::newRow("one file outside the rows") << QStringList{u"a.qvf"_qs} << false << true << 1 << false << -1;
        // The list is accepted as a whole here and the text file is embedded with the other one,
        // although the next row shows a text file being refused when it comes alone.
        QTest::newRow("sibling file and text") << QStringList{u"x.LXBDB"_qs, u"n.txt"_qs} << false << true << 2
                                               << false << 1;
        QTest::newRow("text only") << QStringList{u"n.txt"_qs} << false << false << 0 << false << 1;
    }
    void drops()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, emptyDocument);
        QFETCH(bool, accepted);
        QFETCH(int, embeds);
        QFETCH(bool, opens);
        QFETCH(int, dropRow);
        WindowFixture f({u"-hidden"_qs});
        for (QString& file : files) {
            // The names become full paths in place, so the checks below can compare files[i]
            // directly with what was opened or embedded.
            file = f.home.filePath(file);
            // Even the .txt file gets a readable macro, so the outcome depends on the names and
            // not on the contents.
            writeFile(file, macroBytes(4));
        }
        if (!emptyDocument) {
            for (int i = 0; i < 3; ++i)
                f.addKeyPress(10 + i);
            // Makes row 0 the current row. An embed wrongly put behind the current row would land
            // at index 1, which differs from both expected places, 2 behind row 1 and 3 at the
            // end.
            f.window->actionList().Controller().SelectRow(0, true);
        }
        TFileCommands& commands = f.window->files();
        QCOMPARE(commands.DragOver(files, dropRow), accepted);
        // DragOver() remembers the row for the drop that follows. A refused drag leaves -1.
        QCOMPARE(commands.DropRow(), accepted ? dropRow : -1);
        if (!accepted)
            return;
        // Takes no row of its own: the place comes from the DragOver() call above, so the two have
        // to be called in this order. Afterwards the remembered row is back at -1.
        commands.DragDrop(files);
        QCOMPARE(commands.DropRow(), -1);
        if (opens) {
            QCOMPARE(f.window->CurrentFileName(), files[0]);
            QCOMPARE(f.doc().ActionList().Count(), 4);
            return;
        }
        const int before = emptyDocument ? 0 : 3;
        QCOMPARE(f.doc().ActionList().Count(), before + embeds);
        // With three rows, a drop on row 1 puts the first embed at index 2, and a drop outside the
        // rows puts it at index 3. On an empty document it is index 0. Further files follow in the
        // order they were dropped.
        const int first = emptyDocument ? 0 : dropRow < 0 ? before : dropRow + 1; // behind the drop row
        for (int i = 0; i < embeds; ++i) {
            const TMacroAction* act = f.doc().ActionList()[first + i];
            QCOMPARE(int(act->ActionType()), ak::EmbedMacro);
            QCOMPARE(act->Text(), files[i]);
        }
        // Embedding changes the document's content but does not give it the name of a dropped
        // file.
        QVERIFY(f.window->CurrentFileName().isEmpty());
    }

    void csvLines()
    {
        // Each field is put in quotes, the quotes inside it are doubled, and each field is
        // followed by a semicolon. So a""b, with two quotes inside, comes out as "a""""b", with
        // four.
        QCOMPARE(CSVLine(u"Say \"hi\""_qs, u"a\"\"b"_qs), u"\"Say \"\"hi\"\"\";\"a\"\"\"\"b\";\r\n"_qs);
        // Empty fields keep their quotes, so each line has two fields whatever they hold.
        QCOMPARE(CSVLine(QString(), QString()), u"\"\";\"\";\r\n"_qs);
    }

    void csvFile()
    {
        WindowFixture f({u"-hidden"_qs});
        TFileCommands& files = f.window->files();
        // An empty document still gives the UTF-8 byte order mark, and nothing after it.
        QCOMPARE(files.CSVBytes(), QByteArray("\xEF\xBB\xBF"));

        // A path of three points is one line with its combined value; a collapsed group only its leader.
        const QString path = f.home.filePath(u"rows.qvf"_qs);
        writeFile(path, macroBytes(0, [](TMacroFile& doc) {
                      addMove(doc, 1, 2);
                      addMove(doc, 3, 4);
                      addMove(doc, 5, 6);
                      auto leader = std::make_unique<TMacroAction>(&doc);
                      leader->SetActionType(TActionType(ak::KeyPress));
                      leader->SetParam1(4);
                      leader->SetGroup(u"{0A1B}"_qs);
                      leader->SetExpanded(false);
                      doc.ActionList().Add(std::move(leader));
                      auto member = std::make_unique<TMacroAction>(&doc);
                      member->SetActionType(TActionType(ak::KeyPress));
                      member->SetParam1(5);
                      // Closes the group that the leader opened. The leader is collapsed, so this
                      // action gets neither a row nor a CSV line.
                      member->SetEndOfGroup(true);
                      doc.ActionList().Add(std::move(member));
                  }));
        files.LoadFromFile(path);
        QCOMPARE(f.window->run().RowCount(), 2);
        const QByteArray bytes = files.CSVBytes();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Equal counts of "\r" and "\r\n" show that each carriage return belongs to a line end and
        // none stands alone in the text.
        QCOMPARE(bytes.count('\r'), 2);
        QCOMPARE(bytes.count("\r\n"), 2);
        // The three bytes of the byte order mark are skipped. Splitting two finished lines at "\n"
        // gives a third, empty piece behind the last line end.
        const QList<QByteArray> lines = bytes.mid(3).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[2].isEmpty());
        const QString move = QString::fromUtf8(lines[0]);
        // The split removes only the "\n", so the "\r" is still at the end of the piece. The
        // combined value runs from the first point, 1, 2, to the last one, 5, 6.
        QVERIFY2(move.endsWith(u"\u00BB 5, 6\";\r"_qs), qPrintable(move));
        QVERIFY2(move.contains(u"\"1, 2 \u00BB"_qs), qPrintable(move));

        // Written through the command: the same bytes, and a failing file says why.
        const QString csv = f.home.filePath(u"list.csv"_qs);
        f.dialogs.answerSaveDlg({csv});
        QVERIFY(files.ExportCSVActExecute());
        QCOMPARE(readAll(csv), bytes);
        QCOMPARE(f.dialogs.saveDialogs().back().Title, UiText(1107));
        QCOMPARE(f.dialogs.saveDialogs().back().DefaultSuffix, u"csv"_qs);
        f.dialogs.answerSaveDlg({f.home.filePath(u"missing/list.csv"_qs)});
        QVERIFY(!files.ExportCSVActExecute());
        // One box in the whole test: the successful export showed none, and the failing one names
        // its file.
        QCOMPARE(int(f.dialogs.buttonsDialogs().size()), 1);
        QVERIFY(f.dialogs.buttonsDialogs()[0].Text.contains(u"list.csv"_qs));
    }

    void csvUtf8()
    {
        WindowFixture f({u"-hidden"_qs});
        f.add(ak::KeyPress, [](TMacroAction& a) {
            a.SetParam1(1);
            a.SetComment(u"x"_qs);
        });
        const QString line = f.window->files().ActionToCSVLine(f.doc().ActionList()[0]);
        // The file is the byte order mark followed by the same line that ActionToCSVLine() gives
        // for the action, encoded as UTF-8.
        QCOMPARE(f.window->files().CSVBytes(), QByteArray("\xEF\xBB\xBF") + line.toUtf8());
        // Characters outside ASCII take several bytes here: é and ü two each, the euro sign three.
        QCOMPARE(CSVLine(u"\u00E9\u20AC"_qs, u"\u00FC"_qs).toUtf8(), QByteArray("\"\xC3\xA9\xE2\x82\xAC\";\"\xC3\xBC\";\r\n"));
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc output
// has to be included behind it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestFileCommands)
#include "TestFileCommands.moc"
