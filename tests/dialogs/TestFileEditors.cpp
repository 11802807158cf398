// SPDX-License-Identifier: GPL-3.0-or-later
// The editors that name a file: save variable (39), run program (16) and embed macro (32), driven through the
// routines the program opens them with, with a scripted dialog service standing in for the file panels.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/PathFields.h"
#include "dialogs/RunDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace qv;
using namespace qv::test;

// Makes Fills usable as a QTest data column; it has to stand outside any namespace and before the
// first addColumn<Fills>.
Q_DECLARE_METATYPE(qv::test::Fills)

namespace {

// Installed as the documents folder by init, so a panel that starts here shows that neither a path
// nor a last folder was used.
const QString kDocs = QStringLiteral("/home/user/Documents");

// Gives one folder per request in the order asked, so comparing the list checks the number of
// panels as well as where each one started.
QStringList pickerFolders(const std::vector<FileDlgRequest>& requests)
{
    QStringList folders;
    for (const FileDlgRequest& r : requests)
        folders.append(r.StartFolder);
    return folders;
}

/// Types into a line edit as a user would and lets the typing delay run out.
void typeAndSettle(TMacroDlg& editor, const char* name, const QString& text)
{
    // Sends real key events instead of calling setText, so the editor sees the typing that starts
    // its delay timer. A QVERIFY that fails in here marks the test as failed but returns only from
    // this helper; the calling step goes on.
    auto* edit = editor.findChild<QLineEdit*>(QLatin1String(name));
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    // The selection is deleted by key first, so an empty text also works: keyClicks then sends
    // nothing and the field stays empty.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    // The delay timer is found as a child of the line edit under the name "Timer"; renaming it in
    // the editor breaks this helper and runTypingDelay.
    auto* timer = edit->findChild<QTimer*>(QStringLiteral("Timer"));
    QVERIFY(timer);
    // QTRY_VERIFY keeps the event loop running while it polls, which lets the timer fire. If no
    // timer was started it passes at once.
    QTRY_VERIFY(!timer->isActive());
}

// Makes an empty file together with the folders above it.
void touch(const QString& path)
{
    QDir().mkpath(FolderPart(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The defaults describe a refused drag, which is also what a test sees if its step stopped before
// the drag.
struct DropResult {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

/// A drag of `data` entering `target`, moving over it and dropped: what the enter offered.
DropResult dragAndDrop(QWidget* target, QMimeData& data)
{
    const QPoint at = target->rect().center();
    // All three actions are offered, so the one reported is the target's own choice.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // The action is read only from an accepted enter; a refused one counts as IgnoreAction, which
    // gives the data rows one plain value to expect.
    DropResult result{enter.isAccepted(), enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction};
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // The drop is sent only when the move was accepted, as in a real drag. The result does not
    // tell whether the drop was taken, so callers read the field for that.
    if (move.isAccepted()) {
        QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    }
    return result;
}

} // namespace

class TestFileEditors : public QObject
{
    Q_OBJECT

private:
    // init assigns a new value to this same object for every row, so queued answers and recorded
    // requests do not carry over.
    FakeDialogService m_dialogs;

private slots:
    void init()
    {
        // The context is reset first and filled afterwards; in the other order the reset could
        // take away the service and the folder set here.
        ResetEditorContext();
        ResetVariableStore();
        m_dialogs = FakeDialogService();
        EditorContext().DialogService = &m_dialogs;
        EditorContext().DocumentsPath = kDocs;
    }

    // ---- save variable ----

    void saveVariableRoundTrip_data()
    {
        QTest::addColumn<int>("presetMode"); // -1: a new action; else an existing action with this fParam1
        QTest::addColumn<QString>("presetText");
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<QJsonObject>("expected");
        // Builds the expected action: p1 is 0 for a file and 1 for the clipboard, p2 is 1 for
        // appending and 0 for replacing.
        const auto expect = [](const char* var, const char* text, int p1, int p2) {
            return QJsonObject{{u"kind"_qs, 39}, {u"targetLabel"_qs, QString::fromUtf8(var)},
                               {u"text"_qs, QString::fromUtf8(text)}, {u"params"_qs, ints({p1, p2, 0, 0, 0, 0})},
                               {u"count"_qs, 1}};
        };
        QTest::newRow("new: clipboard") << -1 << "" << Fills{{u"ClbRadio"_qs, true}, {u"VarCombo"_qs, u"result"_qs}}
                                        << expect("result", "", 1, 0);
        // The path comes before the File radio in the fills, because a switch to File with an
        // empty path opens a save panel, and this test allows none.
        QTest::newRow("new: file, replace")
            << -1 << "" << Fills{{u"FileEdit"_qs, u"/tmp/out.txt"_qs}, {u"FileRadio"_qs, true}, {u"VarCombo"_qs, u"v"_qs}}
            << expect("v", "/tmp/out.txt", 0, 0);
        QTest::newRow("new: file, append")
            << -1 << ""
            << Fills{{u"FileEdit"_qs, u"/tmp/{#get name}.txt"_qs}, {u"FileRadio"_qs, true}, {u"AppendFileCheck"_qs, true},
                     {u"VarCombo"_qs, u"v"_qs}}
            << expect("v", "/tmp/{#get name}.txt", 0, 1);
        // The append check is ticked but the target is the clipboard, so the second parameter is
        // stored as 0.
        QTest::newRow("append is for files only")
            << -1 << ""
            << Fills{{u"AppendFileCheck"_qs, true}, {u"ClbRadio"_qs, true}, {u"VarCombo"_qs, u"v"_qs}}
            << expect("v", "", 1, 0);
        // A path already stored with a clipboard action is dropped on load. Compare the last row,
        // where a file action is switched to the clipboard in the editor: its path "/a/b.txt" was
        // shown and is saved, while append falls from 1 to 0.
        QTest::newRow("existing clipboard action: the old path is not shown, nor saved")
            << 1 << "/old/path.txt" << Fills{} << expect("w", "", 1, 0);
        QTest::newRow("existing file action kept") << 0 << "/a/{#get f}.txt" << Fills{} << expect("w", "/a/{#get f}.txt", 0, 1);
        QTest::newRow("existing file action to clipboard")
            << 0 << "/a/b.txt" << Fills{{u"ClbRadio"_qs, true}} << expect("w", "/a/b.txt", 1, 0);
    }

    void saveVariableRoundTrip()
    {
        QFETCH(int, presetMode);
        QFETCH(QString, presetText);
        QFETCH(Fills, fills);
        QFETCH(QJsonObject, expected);
        EditorHarness harness;
        std::unique_ptr<TMacroAction> action;
        if (presetMode < 0) {
            action = harness.runNew(39, fills);
        } else {
            action = std::make_unique<TMacroAction>();
            action->SetActionType(39);
            action->fParam1 = presetMode;
            // Existing file actions start with append on, existing clipboard actions with it off,
            // so mode 0 gives the parameters 0 and 1, and mode 1 gives 1 and 0.
            action->fParam2 = presetMode == 0 ? 1 : 0;
            action->fText = presetText;
            action->fTargetLabel = QStringLiteral("w");
            QVERIFY(harness.runEdit(*action, fills));
        }
        QVERIFY(action);
        QCOMPARE(harness.mismatches(*action, expected), QString());
        // Neither loading nor any of the fills may open a save panel.
        QCOMPARE(m_dialogs.saveDialogs().size(), std::size_t(0));
    }

    /// A new action starts on File; OK without a path explains what is missing and keeps the editor open, and
    /// a path then typed is what is saved.
    void saveVariableRefusesAFileWithoutPath()
    {
        EditorHarness harness;
        bool openAfterOk = false;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"VarCombo"_qs, u"result"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
            // Waits for the message before looking at the editor, so that openAfterOk is read
            // after the refusal.
            QTRY_COMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
            openAfterOk = editor.isVisible();
            EditorHarness::apply(editor, {u"FileEdit"_qs, u"/tmp/out.txt"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(39, multi, false);
        QVERIFY(action);
        QVERIFY(openAfterOk);
        // All parameters at 0 mean a file that is replaced, which shows that the new action was on
        // File without the radio being clicked.
        QCOMPARE(harness.mismatches(*action, QJsonObject{{u"targetLabel"_qs, u"result"_qs}, {u"text"_qs, u"/tmp/out.txt"_qs},
                                                          {u"params"_qs, ints({0, 0, 0, 0, 0, 0})}}),
                 QString());
        QCOMPARE(m_dialogs.saveDialogs().size(), std::size_t(0));
    }

    // The rows give the order of preference: the folder of the path in the field, then the folder
    // chosen last, then the documents folder. The first row sets a last folder too, to show that
    // the path wins.
    void saveVariableStartFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("lastFolder");
        QTest::addColumn<QString>("startFolder");
        QTest::newRow("the path's folder") << "/data/out/values.txt" << "/last" << "/data/out";
        QTest::newRow("the folder chosen last") << "" << "/last" << "/last";
        QTest::newRow("the documents folder") << "" << "" << kDocs;
    }

    void saveVariableStartFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, lastFolder);
        QFETCH(QString, startFolder);
        EditorContext().LastSaveFolder = lastFolder;
        // Answers are queued before the editor opens, since the panel is asked for while the step
        // runs.
        m_dialogs.answerSaveDlg({u"/chosen/place/v.txt"_qs});
        TMacroAction action;
        action.SetActionType(39);
        action.fParam1 = 0;
        action.fText = path;
        action.fTargetLabel = QStringLiteral("v");
        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            EditorHarness::click(editor, u"BrowseBtn"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(pickerFolders(m_dialogs.saveDialogs()), QStringList{startFolder});
        QCOMPARE(action.fText, u"/chosen/place/v.txt"_qs);
        // The folder of the chosen file is remembered, not the one the panel started in.
        QCOMPARE(EditorContext().LastSaveFolder, u"/chosen/place"_qs);
    }

    /// Within one run, a second editor with an empty path starts where the first panel ended; a cancelled
    /// panel changes nothing (that editor goes back to the clipboard, as File without a path is refused).
    void saveVariableRemembersTheFolder()
    {
        // One answer for each round; nullopt stands for a cancelled panel.
        m_dialogs.answerSaveDlg({u"/first/run/a.txt"_qs, std::nullopt, u"/second/b.txt"_qs});
        EditorHarness harness;
        for (int i = 0; i < 3; ++i) {
            // A new action is already on File, so clicking File alone would be no switch. Going to
            // the clipboard and back makes one, and with the path still empty it opens one panel
            // per round.
            Fills fills{{u"VarCombo"_qs, u"v"_qs}, {u"ClbRadio"_qs, true}, {u"FileRadio"_qs, true}};
            if (i == 1)
                fills.push_back({u"ClbRadio"_qs, true});
            std::unique_ptr<TMacroAction> action = harness.runNew(39, fills);
            QVERIFY(action);
        }
        // Round one has no last folder and starts in the documents; its choice leaves
        // "/first/run". Round two starts there and is cancelled, so round three starts there
        // again, and its choice leaves "/second".
        QCOMPARE(pickerFolders(m_dialogs.saveDialogs()), (QStringList{kDocs, u"/first/run"_qs, u"/first/run"_qs}));
        QCOMPARE(EditorContext().LastSaveFolder, u"/second"_qs);
    }

    void saveVariablePanelOnSwitchToFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("clickFile");
        QTest::addColumn<int>("panels");
        // Loading an action that is on File with an empty path opens no panel; only the user's
        // switch does.
        QTest::newRow("loading a file action") << 0 << "" << false << 0;
        QTest::newRow("File with an empty path") << 1 << "" << true << 1;
        QTest::newRow("File with a path") << 1 << "/x/y.txt" << true << 0;
    }

    void saveVariablePanelOnSwitchToFile()
    {
        QFETCH(int, mode);
        QFETCH(QString, path);
        QFETCH(bool, clickFile);
        QFETCH(int, panels);
        TMacroAction action;
        action.SetActionType(39);
        action.fParam1 = mode;
        action.fText = path;
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            if (clickFile) {
                // The path has to be put in by hand: the action is in clipboard mode, and for that
                // the editor does not show the stored path. It must be there before the radio is
                // clicked, as the switch looks at the field.
                editor.findChild<VarRichEdit*>(u"FileEdit"_qs)->SetTextWithVariables(path);
                EditorHarness::click(editor, u"FileRadio"_qs);
            }
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(int(m_dialogs.saveDialogs().size()), panels);
    }

    // ---- run program ----

    void runParameters_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "" << true << "????|-v x";
        QTest::newRow("a program with its folder") << "/usr/bin/ls" << true << "/usr/bin/ls|-v x";
        QTest::newRow("a bundle, any case") << "/A/X.APP" << true << "/A/X.APP|-v x";
        QTest::newRow("a bundle in quotes") << "\"/A/X.APP\"" << true << "\"/A/X.APP\"|-v x";
        // Blanks before the program are dropped from the stored text, while the one after it stays
        // in front of the bar.
        QTest::newRow("blanks around") << "  /usr/bin/ls " << true << "  /usr/bin/ls |-v x";
        QTest::newRow("a bundle without folder") << "X.app" << true << "X.app|-v x";
        // The pair to compare is this row and the bare name "xterm": neither has a folder, yet
        // only the latter takes parameters. Where they are not taken, the stored text has no bar
        // at all.
        QTest::newRow("a script without folder") << "backup.sh" << false << "backup.sh";
        QTest::newRow("a document") << "/opt/doc/notes.txt" << false << "/opt/doc/notes.txt";
        QTest::newRow("a bare name, looked up on PATH") << "xterm" << true << "xterm|-v x";
        QTest::newRow("a web address") << "https://example.com/run" << false << "https://example.com/run";
    }

    void runParameters()
    {
        QFETCH(QString, program);
        QFETCH(bool, enabled);
        QFETCH(QString, stored);
        // An empty program is the one case where function and field differ: TakesParameters says
        // no, but the editor leaves the field enabled.
        QCOMPARE(TakesParameters(program), enabled && !program.isEmpty());
        EditorHarness harness;
        // Starts as the opposite of what is expected, so the test fails if the step ends before
        // reading the field.
        bool shownEnabled = !enabled;
        harness.script([&](TMacroDlg& editor) {
            // The parameters go in while the field is still enabled. For "backup.sh" they are then
            // there when the check disables the field, and the stored text shows that they are
            // left out.
            editor.findChild<QLineEdit*>(u"ParamsEdit"_qs)->setText(u"-v x"_qs);
            typeAndSettle(editor, "AppEdit", program);
            shownEnabled = editor.findChild<QLineEdit*>(u"ParamsEdit"_qs)->isEnabled();
            QCOMPARE(editor.findChild<QLabel*>(u"ParamsLbl"_qs)->isEnabled(), shownEnabled);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(16, multi, false);
        QVERIFY(action);
        QCOMPARE(shownEnabled, enabled);
        QCOMPARE(action->fText, stored);
    }

    /// The check runs after the typing stops, and OK right after a keystroke saves what the finished check says.
    void runTypingDelay()
    {
        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            auto* app = editor.findChild<QLineEdit*>(u"AppEdit"_qs);
            auto* params = editor.findChild<QLineEdit*>(u"ParamsEdit"_qs);
            params->setText(u"p"_qs);
            app->setFocus();
            QTest::keyClicks(app, u"notes.txt"_qs);
            // Straight after the last key the field is still enabled, since the check waits for
            // the timer, which the next line finds running.
            QVERIFY(params->isEnabled());
            QVERIFY(app->findChild<QTimer*>(u"Timer"_qs)->isActive());
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(16, multi, false);
        QVERIFY(action);
        // The parameter "p" is missing although its field was enabled when OK was clicked, so OK
        // must have acted on the outcome of the pending check.
        QCOMPARE(action->fText, u"notes.txt"_qs);
    }

    void runBarsRoundTrip_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("stored");
        // A bar inside either part is doubled and a single bar separates the parts: "x|y||z"
        // becomes "x||y||||z".
        QTest::newRow("bars in both") << "/opt/a|b/run" << "x|y||z" << "/opt/a||b/run|x||y||||z";
        // Three bars in a row are read from the left: the first two are the bar that ends the
        // program, the third is the separator, and "x" is left as the parameters.
        QTest::newRow("a bar ending the program") << "/opt/run|" << "x" << "/opt/run|||x";
        QTest::newRow("a bar ending the parameters") << "/opt/run" << "x|" << "/opt/run|x||";
        // Without parameters no separator is written, only the doubled bar of the program.
        QTest::newRow("no parameters") << "/opt/a|b" << "" << "/opt/a||b";
        QTest::newRow("parameters without program") << "" << "a|b" << "????|a||b";
    }

    void runBarsRoundTrip()
    {
        QFETCH(QString, program);
        QFETCH(QString, params);
        QFETCH(QString, stored);
        EditorHarness harness;
        // The first round checks the way from the fields to the stored text; the second opens that
        // text, reads both fields back and confirms, which must leave the text as it was.
        std::unique_ptr<TMacroAction> action =
            harness.runNew(16, {{u"ParamsEdit"_qs, params}, {u"AppEdit"_qs, program}});
        QVERIFY(action);
        QCOMPARE(action->fText, stored);
        QString shownProgram, shownParams;
        harness.script([&](TMacroDlg& editor) {
            shownProgram = editor.findChild<QLineEdit*>(u"AppEdit"_qs)->text();
            shownParams = editor.findChild<QLineEdit*>(u"ParamsEdit"_qs)->text();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shownProgram, program);
        QCOMPARE(shownParams, params);
        QCOMPARE(action->fText, stored);
    }

    /// Parameters a file already holds stay as they are when the editor is opened and confirmed, also for a
    /// program the editor would not offer them for; changing the program drops them.
    void runKeepsLoadedParameters_data()
    {
        QTest::addColumn<QString>("retyped"); // null: the program is left as loaded
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("stored");
        QTest::newRow("left alone") << QString() << true << "/opt/x/run.sh|--fast";
        // Once the program differs from the loaded one the usual rule applies: a script with this
        // ending takes no parameters, so "--fast" is gone from the stored text.
        QTest::newRow("another document") << "/opt/x/other.sh" << false << "/opt/x/other.sh";
        // Typing the loaded program again brings the parameters back, although the field was
        // emptied and changed letter by letter on the way.
        QTest::newRow("typed back as it was") << "/opt/x/run.sh" << true << "/opt/x/run.sh|--fast";
    }

    void runKeepsLoadedParameters()
    {
        QFETCH(QString, retyped);
        QFETCH(bool, enabled);
        QFETCH(QString, stored);
        TMacroAction action;
        action.SetActionType(16);
        action.fText = u"/opt/x/run.sh|--fast"_qs;
        EditorHarness harness;
        bool shownEnabled = !enabled;
        harness.script([&](TMacroDlg& editor) {
            // Tests for null rather than empty, so that "leave the program alone" stays distinct
            // from typing an empty text.
            if (!retyped.isNull())
                typeAndSettle(editor, "AppEdit", retyped);
            shownEnabled = editor.findChild<QLineEdit*>(u"ParamsEdit"_qs)->isEnabled();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shownEnabled, enabled);
        QCOMPARE(action.fText, stored);
    }

    /// Parameters that begin with a bar would be read back as the end of the program: OK explains it and
    /// keeps the editor open; nothing is stored.
    void runRefusesALeadingBar()
    {
        TMacroAction action;
        action.SetActionType(16);
        action.fText = u"/usr/bin/env|A=1"_qs;
        EditorHarness harness;
        bool stayedOpen = false;
        harness.script([&](TMacroDlg& editor) {
            auto* params = editor.findChild<QLineEdit*>(u"ParamsEdit"_qs);
            // Stored, this would read "/usr/bin/env|||sort", which comes back as the program
            // "/usr/bin/env|" with the parameters "sort". The rule of doubled bars cannot express
            // a leading bar.
            params->setText(u"|sort"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
            // Gives the editor time to close if it were going to, so that the visibility read next
            // means something.
            QTest::qWait(400);
            stayedOpen = editor.isVisible();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QVERIFY(stayedOpen);
        QCOMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
        // The message has to show the bar itself, so the user can tell what was refused.
        QVERIFY(m_dialogs.buttonsDialogs().front().Text.contains(u'|'));
        QCOMPARE(action.fText, u"/usr/bin/env|A=1"_qs);
    }

    void runBrowseStartFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("startFolder");
        // The "@" is replaced by the path of a temporary folder, which is known only when the test
        // runs. The folder exists but the file "tool" does not: only the folder matters for the
        // start.
        QTest::newRow("the typed program's folder") << "@/tool" << "@";
        QTest::newRow("in quotes") << "\"@/tool\"" << "@";
        // An existing folder is required here: a missing one falls back to "/usr/bin", as an empty
        // field does.
        QTest::newRow("a folder that does not exist") << "/no/such/folder/tool" << "/usr/bin";
        QTest::newRow("nothing typed") << "" << "/usr/bin";
    }

    void runBrowseStartFolder()
    {
        QFETCH(QString, program);
        QFETCH(QString, startFolder);
        QTemporaryDir dir;
        program.replace(u'@', dir.path());
        startFolder.replace(u'@', dir.path());
        m_dialogs.answerOpenDlg({u"/usr/bin/env"_qs});
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            // Set directly and followed at once by Browse, so the start folder comes from the text
            // in the field, without waiting for the typing delay.
            editor.findChild<QLineEdit*>(u"AppEdit"_qs)->setText(program);
            EditorHarness::click(editor, u"BrowseBtn"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(16, multi, false);
        QVERIFY(action);
        QCOMPARE(pickerFolders(m_dialogs.openDialogs()), QStringList{startFolder});
        // The picked file replaces the whole typed program, quotes included.
        QCOMPARE(action->fText, u"/usr/bin/env"_qs);
    }

    // ---- embed macro ----

    void embedWarning_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("warning");
        QTest::newRow("missing") << "missing.qvf" << true;
        QTest::newRow("beside the macro") << "other.qvf" << false;
        QTest::newRow("relative to the macro's folder") << "sub/inner.qvf" << false;
        QTest::newRow("absolute") << "@/other.qvf" << false;
        // "other.qvf" is created beside the macro and not in "sub", so this path leads to nothing.
        QTest::newRow("absolute, missing") << "@/sub/other.qvf" << true;
        QTest::newRow("a folder is no macro") << "sub" << true;
        // No file "ab" exists either, but two characters are too short to warn about. The next row
        // shows that blanks around do not count: "  ab  " has six characters and still gives no
        // warning.
        QTest::newRow("2 characters") << "ab" << false;
        QTest::newRow("2 characters between blanks") << "  ab  " << false;
        QTest::newRow("empty") << "" << false;
    }

    void embedWarning()
    {
        QFETCH(QString, typed);
        QFETCH(bool, warning);
        QTemporaryDir dir;
        typed.replace(u'@', dir.path());
        TMacroFile document;
        // The document is saved first because relative names are looked up from its folder; the
        // action gets the document through its constructor.
        QVERIFY(document.SaveToFile(dir.filePath(u"main.qvf"_qs)));
        touch(dir.filePath(u"other.qvf"_qs));
        touch(dir.filePath(u"sub/inner.qvf"_qs));

        // Typed into an existing action: after the typing delay.
        TMacroAction action(&document);
        action.SetActionType(32);
        // The action starts with a file that exists, so a warning seen later must come from the
        // typing.
        action.fText = u"other.qvf"_qs;
        EditorHarness harness;
        // Both start as the opposite of what is expected, so a step that ends early cannot pass.
        bool shownAtLoad = true, shownTyped = !warning;
        harness.script([&](TMacroDlg& editor) {
            shownAtLoad = editor.findChild<QLabel*>(u"WarnLbl"_qs)->isVisible();
            typeAndSettle(editor, "FileEdit", typed);
            shownTyped = editor.findChild<QLabel*>(u"WarnLbl"_qs)->isVisible();
            // The warning picture and its text have to appear and disappear together.
            QCOMPARE(editor.findChild<QLabel*>(u"WarnImg"_qs)->isVisible(), shownTyped);
            // The warning wraps onto lines the form had no room for when it opened: it gets them.
            const auto* label = editor.findChild<QLabel*>(u"WarnLbl"_qs);
            if (shownTyped)
                QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QVERIFY(!shownAtLoad);
        QCOMPARE(shownTyped, warning);
        // The text is stored exactly as typed, blanks included and also when the warning shows;
        // the warning does not hold up OK.
        QCOMPARE(action.fText, typed);

        // Stored that way: at once when the editor opens.
        harness.script([&](TMacroDlg& editor) {
            // The action now holds the typed path. The label is read without any wait, so the
            // check on load must not depend on the typing delay.
            shownAtLoad = editor.findChild<QLabel*>(u"WarnLbl"_qs)->isVisible();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shownAtLoad, warning);
    }

    void embedStartFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("lastFolder");
        QTest::addColumn<QString>("startFolder");
        QTest::newRow("the path's folder") << "/macros/all/m.qvf" << "/last" << "/macros/all";
        // A relative path counts from the macro's own folder. The folder "sub" is not created in
        // this test, so the panel is asked to start there without its having to exist, unlike the
        // Browse button of the run editor.
        QTest::newRow("a relative path's folder") << "sub/m.qvf" << "/last" << "@/sub";
        QTest::newRow("the folder chosen last") << "" << "/last" << "/last";
        QTest::newRow("the documents folder") << "" << "" << kDocs;
    }

    void embedStartFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, lastFolder);
        QFETCH(QString, startFolder);
        QTemporaryDir dir;
        startFolder.replace(u'@', dir.path());
        TMacroFile document;
        QVERIFY(document.SaveToFile(dir.filePath(u"main.qvf"_qs)));
        EditorContext().LastEmbedFolder = lastFolder;
        // The first panel picks a file and the second is cancelled.
        m_dialogs.answerOpenDlg({u"/picked/there/x.qvf"_qs, std::nullopt});
        TMacroAction action(&document);
        action.SetActionType(32);
        action.fText = path;
        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            EditorHarness::click(editor, u"BrowseBtn"_qs);
            EditorHarness::click(editor, u"BrowseBtn"_qs); // cancelled: nothing changes
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(m_dialogs.openDialogs().size(), std::size_t(2));
        QCOMPARE(m_dialogs.openDialogs().front().StartFolder, startFolder);
        QCOMPARE(m_dialogs.openDialogs().front().Filter, u"Quorvel files (*.qvf);;All files (*)"_qs);
        // The second panel starts in the folder of the file just picked, because that path now
        // stands in the field.
        QCOMPARE(m_dialogs.openDialogs().back().StartFolder, u"/picked/there"_qs);
        // The cancelled second panel left the first choice in place, and the same goes for the
        // remembered folder below.
        QCOMPARE(action.fText, u"/picked/there/x.qvf"_qs);
        QCOMPARE(EditorContext().LastEmbedFolder, u"/picked/there"_qs);
    }

    // ---- dropped files ----

    void drops_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target"); // empty: the dialog itself
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("taken"); // what the field holds after the drop
        QTest::addColumn<int>("action"); // Qt::DropAction offered; Qt::IgnoreAction: refused
        // Held as int because the column is declared as int: QTest needs the streamed type to
        // match the column's.
        const int link = Qt::LinkAction, copy = Qt::CopyAction, none = Qt::IgnoreAction;
        QTest::newRow("run: a bundle") << 16 << "AppEdit" << QStringList{u"/Apps/Tool.app"_qs} << "AppEdit" << "/Apps/Tool.app" << link;
        QTest::newRow("run: an executable") << 16 << "AppEdit" << QStringList{u"/usr/bin/ls"_qs} << "AppEdit" << "/usr/bin/ls" << link;
        // Offering and taking are separate here: the drag is accepted as a link, but a text file
        // is no program, so the field stays empty.
        QTest::newRow("run: a text file") << 16 << "AppEdit" << QStringList{u"/tmp/notes.txt"_qs} << "AppEdit" << "" << link;
        QTest::newRow("embed: .qvf on the dialog") << 32 << "" << QStringList{u"/m/a.qvf"_qs} << "FileEdit" << "/m/a.qvf" << copy;
        QTest::newRow("embed: .QVF on the label") << 32 << "Label1" << QStringList{u"/m/A.QVF"_qs} << "FileEdit" << "/m/A.QVF" << copy;
        QTest::newRow("embed: .qvf on the field") << 32 << "FileEdit" << QStringList{u"/m/a.qvf"_qs} << "FileEdit" << "/m/a.qvf" << copy;
        QTest::newRow("embed: .txt") << 32 << "" << QStringList{u"/m/a.txt"_qs} << "FileEdit" << "" << none;
        // Files that do not fit are passed over, and the first one that does is taken.
        QTest::newRow("embed: .txt first, then .qvf")
            << 32 << "" << QStringList{u"/m/a.txt"_qs, u"/m/b.qvf"_qs} << "FileEdit" << "/m/b.qvf" << copy;
        QTest::newRow("save: any file on the dialog") << 39 << "" << QStringList{u"/m/any.bin"_qs} << "FileEdit" << "/m/any.bin" << copy;
        // Any file fits, so the first of the two is taken, and it lands in the path field even
        // when dropped on another control.
        QTest::newRow("save: on the variable combo")
            << 39 << "VarCombo" << QStringList{u"/m/a.csv"_qs, u"/m/b.csv"_qs} << "FileEdit" << "/m/a.csv" << copy;
    }

    void drops()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(QStringList, files);
        QFETCH(QString, field);
        QFETCH(QString, taken);
        QFETCH(int, action);
        EditorHarness harness;
        DropResult result;
        QString fieldText;
        harness.script([&](TMacroDlg& editor) {
            QWidget* widget = target.isEmpty() ? &editor : editor.findChild<QWidget*>(target);
            QVERIFY(widget);
            // A rich edit is a scroll area, and drag events reach it through its viewport, so they
            // are sent there.
            if (auto* rich = qobject_cast<VarRichEdit*>(widget))
                widget = rich->viewport();
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& f : files)
                urls.append(QUrl::fromLocalFile(f));
            data.setUrls(urls);
            result = dragAndDrop(widget, data);
            QWidget* edit = editor.findChild<QWidget*>(field);
            // The path field is a line edit in some editors and a rich edit in others, so the text
            // is read by its actual class.
            if (auto* line = qobject_cast<QLineEdit*>(edit))
                fieldText = line->text();
            else if (auto* rich = qobject_cast<VarRichEdit*>(edit))
                fieldText = rich->GetText();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(TActionType(kind), multi, false));
        QCOMPARE(result.accepted, action != Qt::IgnoreAction);
        QCOMPARE(int(result.action), action);
        // The action is new, so its field starts empty and an expected empty text means that
        // nothing was taken.
        QCOMPARE(fieldText, taken);
    }

    /// A drag without files is the field's own business: text dropped on a path field goes in as text.
    void dragsWithoutFilesAreLeftToQt()
    {
        EditorHarness harness;
        QString fieldText;
        harness.script([&](TMacroDlg& editor) {
            auto* edit = editor.findChild<QLineEdit*>(u"FileEdit"_qs);
            QMimeData data;
            // With text and no URLs the editor's file handling must step aside; the line edit
            // itself then accepts the drag and inserts the text.
            data.setText(u"typed.qvf"_qs);
            const DropResult result = dragAndDrop(edit, data);
            QVERIFY(result.accepted);
            fieldText = edit->text();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(32, multi, false));
        QCOMPARE(fieldText, u"typed.qvf"_qs);
    }
};

QTEST_MAIN(TestFileEditors)
#include "TestFileEditors.moc"
