// SPDX-License-Identifier: GPL-3.0-or-later
// The capturing editors on a real X server, with the program's real hook, blocking, pointer and screen:
// xdotool plays the user, qv-testapp is the other program behind the editor. The OCR editors' tests run
// through a Player on this platform, bound to the executor hooks as the main window binds them, with the
// real Tesseract. With QV_SHOT_DIR set, the screen is saved there once the SmartClick case's window has moved
// (smartclick-moved.png), and in the dark-look case after the reduction and after the test.
#include "app/settings/Theme.h"
#include "dialogs/AIDlgs.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/FindPicDlg.h"
#include "dialogs/HotkeyDlg.h"
#include "dialogs/PictureBox.h"
#include "dialogs/RegionSelect.h"
#include "dialogs/KeyDlg.h"
#include "dialogs/PixelDlg.h"
#include "dialogs/SmartClickDlg.h"
#include "dialogs/WaitEventDlgs.h"
#include "dialogs/WindowDlg.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "engine/screen/ScreenUtils.h"
#include "engine/screen/WindowUtils.h"
#include "model/ExShortcuts.h"
#include "model/MacroActions.h"
#include "model/OcrLanguages.h"
#include "model/Translate.h"
#include "model/ui/ExHotkeyEdit.h"
#include "model/ui/VarRichEdit.h"
#include "tests/dialogs/X11EditorFixture.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>

#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

// The key number a shortcut holds for K. It is combined with modifier bits, so ctrl+shift+k sent
// by xdotool must arrive as Control | Shift | 40.
constexpr int kKeyK = 40;

} // namespace

// The cases follow one course. A TestApp is started and awaited, a script is handed to the
// harness, and the Execute... call opens the editor and runs the script, which drives pointer and
// keys through xdotool. Values seen in the editor are copied to locals and checked after it
// closed, together with the action and the events the test app logged. Hooks and callbacks that
// capture locals by reference are put back before those checks, because a failing check returns
// from the test at once.
class TestCaptureEditorsX11 : public QObject
{
    Q_OBJECT

    X11EditorFixture m_x11;

private slots:
    void initTestCase()
    {
        // setUp returns an empty text when it succeeded and the reason otherwise. Skipping here
        // skips all the tests of the class, so a machine without a usable display reports a skip
        // and not failures.
        if (const QString why = m_x11.setUp(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void cleanupTestCase() { m_x11.tearDown(); }

    /// Only the window editor's managed row runs under openbox.
    void cleanup() { m_x11.manager.stop(); }

    // The rows come from the fixture and must supply the "managed" column that the test fetches.
    void windowEditorCapturesAWindow_data() { X11EditorFixture::addManagerRows(); }

    /// "Capture", then a click on qv-testapp: its name, title and frame fill the editor, and the click is the
    /// editor's: qv-testapp logs no press.
    void windowEditorCapturesAWindow()
    {
        QFETCH(bool, managed);
        // The window manager has to be running before the test app opens its window, because the
        // test expects a framed window in the managed row.
        QV_USE_WINDOW_MANAGER(m_x11, managed);
        const QRect client(600, 300, 400, 250);
        TestApp app({u"--frame"_qs, u"600,300,400,250"_qs, u"--title"_qs, u"Quarterly Report"_qs});
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        const QPoint inside = client.center();
        // The frame as the window list reports it once the manager (if any) has framed the window.
        TOSXWindowInfo listed;
        // The assignment sits inside the polled condition, so each poll takes a fresh reading, and
        // && makes sure the height belongs to the same reading as the title. In the managed row
        // the wait goes on until the reported height exceeds the client's 250 pixels, which means
        // that the frame is counted in.
        QTRY_VERIFY_WITH_TIMEOUT((listed = WindowAtPoint(*m_x11.platform->windows, inside)).WndName == u"Quarterly Report"_qs
                                     && (!managed || listed.Bounds.height() > client.height()),
                                 kPatience);
        EditorHarness harness;
        QString appName, title;
        int match = -1;
        QRect bounds;
        harness.script([&](TMacroDlg& editor) {
            // The cast is unchecked, so it relies on action type 8 opening the window editor.
            auto& dlg = static_cast<TWindowDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            EditorHarness::click(editor, u"RecBtn"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Recording(), kPatience);
            QTest::qWait(200); // the hook thread is listening
            // QRect's centre rounds down: for 600,300 with 400 x 250 the click lands at 799,424,
            // well inside the client area with or without a frame.
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(inside.x()), QString::number(inside.y()), u"click"_qs, u"1"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.Recording(), kPatience);
            QTest::qWait(300); // a press that reached qv-testapp is in its log by now
            appName = editor.findChild<QLineEdit*>(u"AppEdit"_qs)->text();
            title = editor.findChild<VarRichEdit*>(u"TitleEdit"_qs)->GetText();
            match = editor.findChild<QComboBox*>(u"TitleCombo"_qs)->currentIndex();
            // The four numbers are read from the spin boxes before OK closes the editor, and are
            // later compared with what the window list reported for the same window.
            bounds = QRect(editor.findChild<QSpinBox*>(u"xEdit"_qs)->value(), editor.findChild<QSpinBox*>(u"yEdit"_qs)->value(),
                           editor.findChild<QSpinBox*>(u"WidthEdit"_qs)->value(),
                           editor.findChild<QSpinBox*>(u"HeightEdit"_qs)->value());
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(8, multi, false);
        QVERIFY(action);
        QCOMPARE(appName, listed.AppName);
        QVERIFY2(appName.contains(u"qv-testapp"_qs), qPrintable(appName));
        QCOMPARE(title, u"Quarterly Report"_qs);
        QCOMPARE(match, int(TTitleMatch::Contains));
        QCOMPARE(bounds, listed.Bounds);
        // Without a manager the window has no frame, so its bounds are exactly the requested
        // rectangle. With one, the frame lies around it and the bounds may only be required to
        // contain it.
        QVERIFY(managed ? bounds.contains(client) : bounds == client);
        // The action keeps program and title in one text separated by bars. The asterisks on both
        // sides of the title go with the "contains" match checked above.
        QCOMPARE(action->fText, appName + u"|*Quarterly Report*|"_qs);
        QCOMPARE(app.named(u"press"_qs).size(), qsizetype(0));
    }

    /// The editors' Test buttons run the real OCR through a Player, as the main window binds them.
    void ocrEditorsTestOnTheScreen_data()
    {
        // The two kinds report differently: 20 writes its result into a label of the editor, 27
        // shows it through the dialog service. The script and the final checks branch on this.
        QTest::addColumn<int>("kind");
        QTest::newRow("text search") << 20;
        QTest::newRow("text capture") << 27;
    }

    void ocrEditorsTestOnTheScreen()
    {
        QFETCH(int, kind);
        // Host, player and document are locals that the hooks and the current macro point to. They
        // must outlive the editor, and the hooks and the pointer must be cleared before this
        // function ends.
        ConsoleHost host([](const QString&) {});
        Player player(*m_x11.platform, host);
        TMacroFile document;
        SetCurrentMacro(&document);
        OnExecFindText = [&player](TMacroAction* act, int& n, bool noWait, const TSearchResultProc& done) {
            return player.ExecuteFindText(act, n, noWait, done);
        };
        OnExecGetText = [&player](TMacroAction* act, int& n, bool noWait, const TSearchTextResultProc& done) {
            return player.ExecuteGetText(act, n, noWait, done);
        };
        FakeDialogService dialogs;
        // Keeps the service in place so far, so it can be restored after the editor closed. The
        // fake is a local and must not stay in the shared context.
        IDialogService* previous = EditorContext().DialogService;
        EditorContext().DialogService = &dialogs;
        QRect flashed;
        const auto previousFlash = EditorContext().ShowRegionFlash;
        // Notes the highlighted rectangle and then passes the call on, so the real highlight still
        // appears and its callback still runs. The earlier function is captured by value because
        // the context's own copy is being overwritten here.
        EditorContext().ShowRegionFlash = [&flashed, previousFlash](const QRect& r, std::uint32_t c, std::function<void()> h) {
            flashed = r;
            previousFlash(r, c, std::move(h));
        };
        // "Save As" on white, where the editor does not cover it; Tesseract reads nothing on the black root.
        const QRect desktop = GetDesktopRect(*m_x11.platform->displays);
        TestApp app({u"--frame"_qs, QStringLiteral("0,0,%1,%2").arg(desktop.width()).arg(desktop.height()), u"--font"_qs,
                     u"DejaVu Sans,16"_qs, u"--text"_qs, u"120,120,Save As"_qs});
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        EditorHarness harness;
        QString result;
        harness.script([&](TMacroDlg& editor) {
            // Puts the editor in the bottom right corner with a 10 pixel margin, away from the
            // text drawn near 120,120 that the search has to see.
            editor.move(desktop.width() - editor.width() - 10, desktop.height() - editor.height() - 10);
            QTest::qWait(100);
            // A short timeout of 5 keeps a search that finds nothing from holding up the test for
            // long.
            EditorHarness::apply(editor, {u"TimeoutEdit"_qs, 5});
            if (kind == 20)
                EditorHarness::apply(editor, {u"TextMemo"_qs, u"Save As"_qs});
            EditorHarness::click(editor, u"TestBtn"_qs);
            if (kind == 20) {
                auto* label = editor.findChild<QLabel*>(u"TestResLbl"_qs);
                QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), kPatience);
                result = label->text();
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!dialogs.buttonsDialogs().empty(), kPatience);
                result = dialogs.buttonsDialogs().front().Text;
            }
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(TActionType(kind), multi, false));
        OnExecFindText = nullptr;
        OnExecGetText = nullptr;
        EditorContext().DialogService = previous;
        EditorContext().ShowRegionFlash = previousFlash;
        SetCurrentMacro(nullptr);
        if (kind == 20) {
            QCOMPARE(result, u"Text found at highlighted position!"_qs);
            // The text was placed with 120,120. The point checked lies 5 pixels to the right of
            // that and 5 above it, and the highlight has to cover it; its exact size is left open,
            // since that depends on what the OCR reads.
            QVERIFY2(flashed.contains(QPoint(125, 115)), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(flashed.x()).arg(flashed.y()).arg(flashed.width()).arg(flashed.height())));
        } else {
            // Only the heading and the words are required, so further text recognized elsewhere on
            // the screen does not fail the case.
            QVERIFY2(result.startsWith(u"Found Text:\n"_qs) && result.contains(u"Save As"_qs), qPrintable(result));
        }
    }

    /// The text search editor's Test over an area drawn on xcalc's display finds its small text ("DEG" of
    /// about 9 pixels, the "42" typed into it), as the tesseract program reads a screenshot of that area.
    void ocrEditorTestReadsSmallText_data()
    {
        QTest::addColumn<QString>("find");
        // This number becomes the action's fifth parameter. The two "42" rows differ in nothing
        // else, so they run the same search with and without the short-text option.
        QTest::addColumn<int>("options");
        QTest::newRow("DEG") << u"DEG"_qs << 0;
        QTest::newRow("42") << u"42"_qs << 0;
        QTest::newRow("42, short text") << u"42"_qs << 256;
    }

    void ocrEditorTestReadsSmallText()
    {
        QFETCH(QString, find);
        QFETCH(int, options);
        // The case needs a separate program as its target, so a machine without it skips the row.
        if (QStandardPaths::findExecutable(u"xcalc"_qs).isEmpty())
            QSKIP("xcalc (x11-apps) is not installed");
        QProcess xcalc;
        xcalc.start(u"xcalc"_qs, {u"-geometry"_qs, u"260x330+700+300"_qs});
        // With --sync xdotool waits until a matching window exists, which makes this the wait for
        // the calculator's start as well.
        QVERIFY(xdotool({u"search"_qs, u"--sync"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Calculator$"_qs}));
        // The "%1" is xdotool's own notation for the first window its search found and not a Qt
        // placeholder. It must be passed on unchanged.
        QVERIFY(xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Calculator$"_qs, u"type"_qs,
                         u"--window"_qs, u"%1"_qs, u"42"_qs}));
        QTest::qWait(300);
        // The display's area (the calculator's frame decides where it lands under a window manager).
        QProcess probe;
        // The shell form prints one NAME=value pair on a line. Taking what follows "X=" and
        // cutting it at the line break turns "X=708" into 708, and the same is done for Y.
        probe.start(u"xdotool"_qs, {u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"^Calculator$"_qs,
                                    u"getwindowgeometry"_qs, u"--shell"_qs});
        QVERIFY(probe.waitForFinished(5000));
        const QString geometry = QString::fromUtf8(probe.readAllStandardOutput());
        const QPoint at(geometry.section(u"X="_qs, 1).section(u'\n', 0, 0).toInt(),
                        geometry.section(u"Y="_qs, 1).section(u'\n', 0, 0).toInt());
        // The display starts 8 pixels in and 6 down from the window's corner. Its 244 pixels leave
        // the same 8 pixels free on the right of the 260 pixel wide window.
        const QRect display(at + QPoint(8, 6), QSize(244, 36));

        ConsoleHost host([](const QString&) {});
        Player player(*m_x11.platform, host);
        TMacroFile document;
        SetCurrentMacro(&document);
        OnExecFindText = [&player](TMacroAction* act, int& n, bool noWait, const TSearchResultProc& done) {
            return player.ExecuteFindText(act, n, noWait, done);
        };
        TMacroAction action(&document);
        action.SetActionType(TActionType(20));
        action.SetText(find);
        action.SetExtraData(MakeLong(3, uint16_t(TOcrLanguage::lgEnglish)));
        // The area goes into the first four parameters and the options into the fifth, so the
        // editor opens ready to search and the script has only to press Test.
        action.SetParam1(display.x());
        action.SetParam2(display.y());
        action.SetParam3(display.width());
        action.SetParam4(display.height());
        action.SetParam5(options);
        action.SetDelay(MakeLong(5, 1));
        EditorHarness harness;
        QString result;
        harness.script([&](TMacroDlg& editor) {
            // The top left corner keeps the editor away from the calculator, which was asked to
            // open at 700,300.
            editor.move(20, 20);
            QTest::qWait(100);
            EditorHarness::click(editor, u"TestBtn"_qs);
            auto* label = editor.findChild<QLabel*>(u"TestResLbl"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), kPatience);
            result = label->text();
            // The picture is taken while the result is on show. Options and search text go into
            // the file name, as in ocr-small-256-42.png, so that the rows don't overwrite each
            // other.
            if (!qEnvironmentVariableIsEmpty("QV_SCREENSHOTS"))
                m_x11.platform->screenCapture->capture(QRect(0, 0, 1280, 1024))
                    .save(qEnvironmentVariable("QV_SCREENSHOTS") + u"/ocr-small-"_qs + QString::number(options) + u'-' + find + u".png");
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        // The hook refers to the local player and the current macro to the local document, so both
        // are let go before the result is checked.
        OnExecFindText = nullptr;
        SetCurrentMacro(nullptr);
        xcalc.kill();
        xcalc.waitForFinished(2000);
        QCOMPARE(result, u"Text found at highlighted position!"_qs);
    }

    /// F5 selects its entry and reaches no program, qv-testapp behind the editor included.
    void keyEditorTakesTheKey()
    {
        TestApp app({u"--frame"_qs, u"500,400,400,200"_qs, u"--edit"_qs, u"line,20,20,300,40"_qs});
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        EditorHarness harness;
        QString selected;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TKeyDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            // Both conditions matter before a key is sent: the list needs the focus, and the
            // editor must be recording, or F5 could go to another window.
            QTRY_VERIFY_WITH_TIMEOUT(dlg.KeyCombo()->hasFocus() && dlg.Recording(), kPatience);
            QVERIFY(xdotool({u"key"_qs, u"F5"_qs}));
            QTRY_COMPARE_WITH_TIMEOUT(dlg.KeyCombo()->currentText(), u"F5"_qs, kPatience);
            selected = dlg.KeyCombo()->currentText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(5, multi, false);
        QVERIFY(action);
        // The chosen entry is stored as a key number, and F5 is 96.
        QCOMPARE(action->Param1(), 96);
        // The test app would log a leaked key with some delay, so the log is read after a pause.
        // Without it, an empty log would prove nothing.
        QTest::qWait(300);
        QVERIFY2(app.named(u"keypress"_qs).isEmpty(), qPrintable(app.report(u"no key"_qs)));
    }

    // Both kinds hold their shortcut in a field named "KeyEdit" and store it in the first
    // parameter, so one test body serves them.
    void hotkeyFieldsShowTheCombination_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("hot-key press") << 13;
        QTest::newRow("wait for hot key") << 14;
    }

    void hotkeyFieldsShowTheCombination()
    {
        QFETCH(int, kind);
        TestApp app({u"--frame"_qs, u"500,400,400,200"_qs, u"--edit"_qs, u"line,20,20,300,40"_qs});
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        EditorHarness harness;
        QString shown;
        harness.script([&](TMacroDlg& editor) {
            auto* field = editor.findChild<TExHotkeyEditFMX*>(u"KeyEdit"_qs);
            QVERIFY(m_x11.placeEditor(editor));
            QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus() && editor.Recording(), kPatience);
            QVERIFY(xdotool({u"key"_qs, u"ctrl+shift+k"_qs}));
            // Compares the stored number and not the text, so the modifiers and the key must all
            // have arrived. A partial combination seen while the keys go down does not end the
            // wait.
            QTRY_COMPARE_WITH_TIMEOUT(field->Hotkey(), TExShortcut(ExShortcut::Control | ExShortcut::Shift | kKeyK),
                                      kPatience);
            QTest::qWait(THotkeyDlg::CloseQuietMs + 100); // the hot-key press editor waits for quiet keys
            shown = field->text();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(TActionType(kind), multi, false);
        QVERIFY(action);
        // The text has an order of its own: keys sent as ctrl+shift+k are shown with Shift first.
        // The number stored below is the same combination whatever the order.
        QCOMPARE(shown, u"Shift-Ctrl-K"_qs);
        QCOMPARE(action->Param1(), int(ExShortcut::Control | ExShortcut::Shift | kKeyK));
        QVERIFY2(app.named(u"keypress"_qs).isEmpty(), qPrintable(app.report(u"no key"_qs)));
    }

    /// Reopened, the wait for a hot key shows the key it waits for (not the prompt), and the wait-until-time
    /// field takes the digits the user types. With QV_SHOT_DIR set, both editors are saved
    /// (waitkey-reopened.png, waittime-typed.png).
    void reopenedEditorsShowAndTakeTheirValues()
    {
        const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        // Here 4 is the key number for H, combined with the two modifiers like the K shortcuts
        // elsewhere in these tests.
        const TExShortcut ctrlAltH = ExShortcut::Control | ExShortcut::Option | 4;
        TMacroAction waitKey;
        waitKey.SetActionType(14);
        waitKey.SetParam1(ctrlAltH);
        EditorHarness harness;
        QString shown;
        harness.script([&](TMacroDlg& editor) {
            auto* field = editor.findChild<TExHotkeyEditFMX*>(u"KeyEdit"_qs);
            QVERIFY(m_x11.placeEditor(editor));
            QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus() && editor.Recording(), kPatience);
            // Read without sending a key, so the text can only come from the action the editor was
            // opened with.
            shown = field->text();
            if (!dir.isEmpty())
                editor.grab().save(dir + u"/waitkey-reopened.png"_qs);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(waitKey, QString(), false));
        QCOMPARE(shown, ShortcutToText(ctrlAltH));

        TMacroAction waitTime;
        waitTime.SetActionType(45);
        // The delay counts seconds since midnight: 52215 is 14 * 3600 + 30 * 60 + 15, or 14:30:15.
        // All three parts differ from the time typed below, hour 9 and second 5, or sit at the
        // same 30 minutes.
        waitTime.SetDelay(52215);
        QTime typed;
        harness.script([&](TMacroDlg& editor) {
            auto* field = editor.findChild<QTimeEdit*>(u"TimeEdit"_qs);
            QVERIFY(m_x11.placeEditor(editor));
            QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), kPatience);
            // The digits go in without separators, so the field has to move from hours to minutes
            // to seconds by itself. The 80 ms between the keys give it time to handle each one.
            QVERIFY(xdotool({u"type"_qs, u"--delay"_qs, u"80"_qs, u"093005"_qs}));
            QTRY_COMPARE_WITH_TIMEOUT(field->time(), QTime(9, 30, 5), kPatience);
            typed = field->time();
            if (!dir.isEmpty())
                editor.grab().save(dir + u"/waittime-typed.png"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(waitTime, QString(), false));
        QCOMPARE(typed, QTime(9, 30, 5));
        // The edited action itself is changed on OK: 9 * 3600 + 30 * 60 + 5 = 34205.
        QCOMPARE(waitTime.Delay(), 34205);
    }

    /// The editor follows the pointer over qv-testapp's colours until the capture hot key freezes a pixel.
    void pixelEditorFollowsAndFreezes()
    {
        TestApp app({u"--frame"_qs, u"600,300,400,300"_qs, u"--colour"_qs, u"0,0,200,300,#ff8000"_qs, u"--colour"_qs,
                     u"200,0,200,300,#2080c0"_qs});
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());
        // The points are worked out from the position the test app reports and not from the one
        // asked for, so they stay right if the window ended up elsewhere.
        const QPoint origin(ready[u"x"].toInt(), ready[u"y"].toInt());
        EditorContext().CaptureHotkey = TExShortcut(ExShortcut::Control | kKeyK);
        // Counts the overlay calls, which serve as the sign that the hot key was handled. The
        // script waits for the first one before it reads the frozen colour.
        int overlays = 0;
        EditorContext().OnShowActionOverlay = [&overlays](const TMacroAction&) { ++overlays; };
        EditorHarness harness;
        QString frozen, later;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TPixelDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            auto* colour = dlg.findChild<QLineEdit*>(u"ColorEdit"_qs);
            auto* x = dlg.findChild<QSpinBox*>(u"xEdit"_qs);
            // The window is split at 200 pixels into an orange left half and a blue right half.
            // These points lie in the middle of each, at 100 and 300.
            const QPoint orange = origin + QPoint(100, 150);
            const QPoint blue = origin + QPoint(300, 150);
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(orange.x()), QString::number(orange.y())}));
            QTRY_COMPARE_WITH_TIMEOUT(colour->text(), u"FF8000"_qs, kPatience);
            QTRY_COMPARE_WITH_TIMEOUT(x->value(), orange.x(), kPatience);
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(blue.x()), QString::number(blue.y())}));
            QTRY_COMPARE_WITH_TIMEOUT(colour->text(), u"2080C0"_qs, kPatience);
            QVERIFY(xdotool({u"key"_qs, u"ctrl+k"_qs}));
            QTRY_COMPARE_WITH_TIMEOUT(overlays, 1, kPatience);
            frozen = colour->text();
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(orange.x()), QString::number(orange.y())}));
            // The pointer is back on orange by now. Three recording intervals are long enough for
            // an editor still following it to pick up that colour, so an unchanged blue shows that
            // the pixel is frozen.
            QTest::qWait(3 * TPixelDlg::RecIntervalMs);
            later = colour->text();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(9, multi, false);
        QVERIFY(action);
        QCOMPARE(frozen, u"2080C0"_qs);
        QCOMPARE(later, u"2080C0"_qs);
        // The colour is stored with a full alpha byte on top: 2080C0 becomes 0xFF2080C0. The
        // parameter is compared as unsigned because that value does not fit a positive 32-bit int.
        QCOMPARE(quint32(action->Param3()), 0xFF2080C0u);
        QCOMPARE(action->Param1(), origin.x() + 300);
    }

    /// A drag over qv-testapp's icon cuts exactly its painted pixels; after the window moved, Test finds the
    /// picture there; the capture hot key with qv-testapp in front starts a capture.
    void findPicCutTestAndHotkey()
    {
        // Three patches form one icon of 60 x 50 pixels at 100,100: red and blue squares of 30
        // side by side, and a green bar 60 wide and 20 high below them.
        TestApp app({u"--frame"_qs, u"600,300,400,300"_qs, u"--colour"_qs, u"0,0,400,300,#f4f4f4"_qs,
                     u"--colour"_qs, u"100,100,30,30,#d02020"_qs, u"--colour"_qs, u"130,100,30,30,#2050d0"_qs,
                     u"--colour"_qs, u"100,130,60,20,#20a040"_qs});
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());
        const QPoint origin(ready[u"x"].toInt(), ready[u"y"].toInt());
        // The X window is found through the process and kept, because xdotool needs its number to
        // move it later.
        const QString window = windowOfProcess(app.processId());
        QVERIFY(!window.isEmpty());
        ConsoleHost host([](const QString&) {});
        Player player(*m_x11.platform, host);
        OnExecFindImage = [&player](TMacroAction* act, int& n, bool grey, bool noWait, const TSearchResultProc& done) {
            return player.ExecuteFindImage(act, n, grey, noWait, done);
        };
        EditorContext().CaptureHotkey = TExShortcut(ExShortcut::Control | kKeyK);
        EditorHarness harness;
        QImage cut;
        QString testText;
        QRect flashed;
        bool hotkeyCapture = false;
        const auto previousFlash = EditorContext().ShowRegionFlash;
        // Records where the result is highlighted and forwards the call if there was a function to
        // forward to.
        EditorContext().ShowRegionFlash = [&](const QRect& r, std::uint32_t colour, std::function<void()> hidden) {
            flashed = r;
            if (previousFlash)
                previousFlash(r, colour, std::move(hidden));
        };
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TFindPicDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            const QPoint from = origin + QPoint(100, 100);
            const QPoint to = origin + QPoint(160, 150);
            EditorHarness::click(editor, u"CaptureImgBtn"_qs);
            // The drag must not start before the editor records the desktop, or the test app would
            // get the mouse instead.
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Region().IsRecordingDesktop(), kPatience);
            QVERIFY(dragFromTo(from, to));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Source().HasImage(), kPatience);
            cut = dlg.Source().SelectedImage();
            // The editor gets out of the way during a capture. The script waits for it to come
            // back before it goes on to Test.
            QTRY_VERIFY_WITH_TIMEOUT(!editor.isMinimized(), kPatience);
            QTest::qWait(500);

            // Shifts the window by 150 and 50, so a match at the old place can be told from one at
            // the new place. The pause after it lets the screen catch up.
            QVERIFY(xdotool({u"windowmove"_qs, window, QString::number(origin.x() + 150), QString::number(origin.y() + 50)}));
            QTest::qWait(800);
            EditorHarness::click(editor, u"TestBtn"_qs);
            auto* result = editor.findChild<QLabel*>(u"TestResLbl"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(result->isVisibleTo(&editor), kPatience);
            testText = result->text();
            QTest::qWait(300);

            // qv-testapp in front: a click on its background.
            const QPoint moved = QPoint(origin.x() + 150, origin.y() + 50) + QPoint(350, 250);
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(moved.x()), QString::number(moved.y()), u"click"_qs, u"1"_qs}));
            QTest::qWait(300);
            QVERIFY(xdotool({u"key"_qs, u"ctrl+k"_qs}));
            // The keys were sent with another program in front, so a recording that starts now
            // shows that the hot key works without the editor having the focus.
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Region().IsRecordingDesktop(), kPatience);
            hotkeyCapture = dlg.SelCapture();
            // Escape ends the capture that the hot key began. The script waits for that and then
            // confirms the editor with OK.
            QVERIFY(xdotool({u"key"_qs, u"Escape"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.Region().IsRecordingDesktop(), kPatience);
            QTest::qWait(600);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(17, multi, false);
        OnExecFindImage = nullptr;
        EditorContext().ShowRegionFlash = previousFlash;
        QVERIFY(action);
        QCOMPARE(cut.size(), QSize(60, 50));
        // One pixel is taken from each patch. In the cut, 5,5 is red, 45,5 is past the 30 pixel
        // border and so blue, and 30,40 lies below it in the green bar. An offset or swapped
        // channels would show.
        QCOMPARE(QColor(cut.pixel(5, 5)), QColor(0xd0, 0x20, 0x20));
        QCOMPARE(QColor(cut.pixel(45, 5)), QColor(0x20, 0x50, 0xd0));
        QCOMPARE(QColor(cut.pixel(30, 40)), QColor(0x20, 0xa0, 0x40));
        QCOMPARE(testText, UiText(113));
        // The highlight's corner is the window's new origin plus the icon's place in it: 150 + 100
        // across and 50 + 100 down.
        QCOMPARE(flashed.topLeft(), QPoint(origin.x() + 150 + 100, origin.y() + 50 + 100));
        QVERIFY(hotkeyCapture);
    }

    /// "Define" in the image analysis editor, then a drag over qv-testapp: the dragged area is stored in the
    /// packed halves, with the screenshot source.
    void aiPictureDragStoresTheArea()
    {
        TestApp app({u"--frame"_qs, u"600,300,400,300"_qs, u"--colour"_qs, u"0,0,400,300,#f4f4f4"_qs});
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());
        const QPoint origin(ready[u"x"].toInt(), ready[u"y"].toInt());
        // The drag runs from 40,30 to 240,130 in the window, an area of 200 x 100.
        const QPoint from = origin + QPoint(40, 30);
        const QPoint to = origin + QPoint(240, 130);
        EditorHarness harness;
        QRect shown;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TOAIPicDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            EditorHarness::click(editor, u"RegionBtn"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Region().IsRecordingDesktop(), kPatience);
            QVERIFY(dragFromTo(from, to));
            // The rectangle's width turns positive once the drag has been taken over, which makes
            // it the sign to wait for.
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Region().SearchRect().width() > 0, kPatience);
            shown = dlg.Region().SearchRect();
            QTRY_VERIFY_WITH_TIMEOUT(!editor.isMinimized(), kPatience);
            QTest::qWait(300);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(37, multi, false);
        QVERIFY(action);
        // Built from a corner and a size on purpose: QRect made from two points counts the second
        // one as inside and would be 201 x 101 here.
        const QRect dragged(from, QSize(to.x() - from.x(), to.y() - from.y()));
        QCOMPARE(shown, dragged);
        QCOMPARE(action->Param5(), 1);
        // Two 16-bit halves share each parameter: x and y in the third, width and height in the
        // fourth. The same helper packs the expected values, so the order of the halves has to
        // agree with it.
        QCOMPARE(action->Param3(), MakeLong(std::uint16_t(dragged.x()), std::uint16_t(dragged.y())));
        QCOMPARE(action->Param4(), MakeLong(std::uint16_t(dragged.width()), std::uint16_t(dragged.height())));
        QCOMPARE(action->ExtraData() & 0xFFFF, 3);
    }

    /// The image edit editor's capture: a drag over qv-testapp cuts its painted pixels, which the action
    /// then holds.
    void aiEditCapturesTheTestAppsPixels()
    {
        TestApp app({u"--frame"_qs, u"600,300,400,300"_qs, u"--colour"_qs, u"0,0,400,300,#f4f4f4"_qs,
                     u"--colour"_qs, u"100,100,30,30,#d02020"_qs, u"--colour"_qs, u"130,100,30,30,#2050d0"_qs,
                     u"--colour"_qs, u"100,130,60,20,#20a040"_qs});
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());
        const QPoint origin(ready[u"x"].toInt(), ready[u"y"].toInt());
        EditorHarness harness;
        // The script copies nothing out of the editor. The picture is read from the action after
        // the dialog closed, which tests that the cut gets from the editor into the action.
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TOAIEditPicDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            const QPoint from = origin + QPoint(100, 100);
            const QPoint to = origin + QPoint(160, 150);
            EditorHarness::click(editor, u"CaptureImgBtn"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Region().IsRecordingDesktop(), kPatience);
            QVERIFY(dragFromTo(from, to));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Source().HasImage(), kPatience);
            QTRY_VERIFY_WITH_TIMEOUT(!editor.isMinimized(), kPatience);
            QTest::qWait(500);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(40, multi, false);
        QVERIFY(action);
        const QImage cut = action->ImageData();
        // The drag covers the three patches exactly, so the size is 60 x 50, and a pixel from each
        // patch confirms the position and the colours.
        QCOMPARE(cut.size(), QSize(60, 50));
        QCOMPARE(QColor(cut.pixel(5, 5)), QColor(0xd0, 0x20, 0x20));
        QCOMPARE(QColor(cut.pixel(45, 5)), QColor(0x20, 0x50, 0xd0));
        QCOMPARE(QColor(cut.pixel(30, 40)), QColor(0x20, 0xa0, 0x40));
    }

    void smartClickCaptureClickPressesNothing_data()
    {
        QTest::addColumn<bool>("managed");
        QTest::addColumn<int>("approach");
        // The index into this list is the value the test switches on, so the order of the names
        // must match its cases.
        const char* approaches[] = {"moved, then clicked", "moved and clicked at once", "resting on the button",
                                    "from the editor, at once"};
        // Crosses both window setups with the four approaches, which gives eight rows such as
        // "openbox, resting on the button".
        for (const bool managed : {false, true})
            for (int approach = 0; approach < 4; ++approach)
                QTest::addRow("%s, %s", managed ? "openbox" : "bare", approaches[approach]) << managed << approach;
    }

    /// A click on qv-testapp's button: the editor cuts the click area round it, and the click is the editor's:
    /// the button receives no press and no release, however the pointer got there: moved and then clicked,
    /// moved and clicked in one go, already resting on the button when the editor opens, or coming straight
    /// from the editor's own window.
    void smartClickCaptureClickPressesNothing()
    {
        QFETCH(bool, managed);
        QFETCH(int, approach);
        QV_USE_WINDOW_MANAGER(m_x11, managed);
        TestApp app({u"--frame"_qs, u"500,300,400,300"_qs, u"--colour"_qs, u"0,0,400,300,#f0f0f0"_qs,
                     u"--colour"_qs, u"20,20,60,60,#c03030"_qs, u"--colour"_qs, u"300,200,70,40,#3060c0"_qs,
                     u"--button"_qs, u"go,150,120,100,40,Go"_qs});
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        // The button is 100 x 40, so adding 50 and 20 to its corner gives its centre.
        const QPoint button = app.widgetPos(u"go"_qs) + QPoint(50, 20);
        const QStringList moveThere = {u"mousemove"_qs, QString::number(button.x()), QString::number(button.y())};
        // For this approach the pointer has to be on the button before the editor opens, so the
        // move is made here and not in the script.
        if (approach == 2) {
            QVERIFY(xdotool(moveThere));
            QTest::qWait(300);
        }
        EditorHarness harness;
        bool captured = false;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TSmartClickDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Recording(), kPatience);
            switch (approach) {
            case 0:
                QVERIFY(xdotool(moveThere));
                QTest::qWait(300);
                QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
                break;
            case 1:
                // Move and click go in a single xdotool call, leaving the editor no pause between
                // noticing the pointer over the other program and having to hold back the click.
                QVERIFY(xdotool(moveThere + QStringList{u"click"_qs, u"1"_qs}));
                break;
            case 2:
                QTest::qWait(300);
                QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
                break;
            case 3: {
                // Starts from a point 8 pixels below the editor's top edge. The pause lets the
                // editor notice its own window under the pointer before the jump and click follow
                // in one call.
                const QPoint inside = editor.mapToGlobal(QPoint(editor.width() / 2, 8));
                QVERIFY(xdotool({u"mousemove"_qs, QString::number(inside.x()), QString::number(inside.y())}));
                QTest::qWait(300);
                QVERIFY(xdotool(moveThere + QStringList{u"click"_qs, u"1"_qs}));
                break;
            }
            }
            if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
                QTest::qWait(100);
                QGuiApplication::primaryScreen()->grabWindow(0).save(
                    dir + u"/smartclick-through-%1-%2.png"_qs.arg(managed ? u"openbox"_qs : u"bare"_qs).arg(approach));
            }
            // A warning ends the wait as well as a picture does, so a failed capture is reported
            // at once and not after the full patience. What follows must therefore check which of
            // the two happened.
            QTRY_VERIFY_WITH_TIMEOUT(dlg.HasImage() || dlg.StatusIcon() == TStatusImage::Warning, kPatience);
            captured = dlg.HasImage();
            QTest::qWait(500);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(18, multi, false);
        QVERIFY(action);
        QVERIFY2(captured, qPrintable(app.report(u"a click area"_qs)));
        QVERIFY(!action->ImageData().isNull());
        // Press, release and click are checked one by one. A press held back while its release got
        // through would still leave a trace in the second.
        QCOMPARE(app.named(u"press"_qs).size(), qsizetype(0));
        QCOMPARE(app.named(u"release"_qs).size(), qsizetype(0));
        QCOMPARE(app.named(u"clicked"_qs).size(), qsizetype(0));
    }

    /// A SmartClick captured on qv-testapp's real push button while its window is in the background (no
    /// focus frame) finds the button at its place once the window is in front and the button shows its focus
    /// frame after a Tab. With QV_SHOT_DIR set the screen is saved with the frame (smartclick-focused.png).
    /// Under openbox, which activates windows.
    void smartClickFindsAFocusedButton()
    {
        QV_USE_WINDOW_MANAGER(m_x11, true);
        TestApp app({u"--frame"_qs, u"520,340,400,300"_qs, u"--button"_qs, u"go,150,110,100,36,Go"_qs,
                     u"--button"_qs, u"other,150,200,100,36,Other"_qs});
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        const QString window = windowOfProcess(app.processId());
        QVERIFY(!window.isEmpty());
        const QPoint topLeft = app.widgetPos(u"go"_qs);
        const QRect button(topLeft, QSize(100, 36));
        const QPoint centre = button.center();
        // Takes the whole screen and cuts out the button, so it sees what is really displayed. The
        // same function is used before and after, which makes the two pictures comparable.
        const auto look = [&button] { return QGuiApplication::primaryScreen()->grabWindow(0).copy(button).toImage(); };
        EditorHarness harness;
        QImage plain;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TSmartClickDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Recording(), kPatience);
            QVERIFY(moveTo(centre));
            QTest::qWait(300);
            // The reference look is taken before the click, with the window still in the
            // background.
            plain = look();
            QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.HasImage() || dlg.StatusIcon() == TStatusImage::Warning, kPatience);
            QVERIFY2(dlg.HasImage(), qPrintable(app.report(u"a click area"_qs)));
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(18, multi, false);
        QVERIFY(action);
        QCOMPARE(app.named(u"clicked"_qs).size(), qsizetype(0));

        // qv-testapp in front, the focus moved away from the button and back by the keyboard: the frame shows.
        QVERIFY(moveTo(button.bottomRight() + QPoint(60, 60)));
        // With --sync the call returns once the window is active, so the Tab keys that follow find
        // it in front.
        QVERIFY(xdotool({u"windowactivate"_qs, u"--sync"_qs, window}));
        // The window has two buttons, so the first Tab moves the focus on and the second brings it
        // back to the one that was captured.
        QVERIFY(xdotool({u"key"_qs, u"--window"_qs, window, u"Tab"_qs}));
        QVERIFY(xdotool({u"key"_qs, u"--window"_qs, window, u"Tab"_qs}));
        // Waits for a visible change against the reference. Without it the search could run on the
        // old look and would not test the case at all.
        QTRY_VERIFY_WITH_TIMEOUT(look() != plain, kPatience);
        if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u"/smartclick-focused.png"_qs);

        ConsoleHost host([](const QString&) {});
        Player player(*m_x11.platform, host);
        bool found = false;
        QRect where;
        int index = 0;
        // The player is called directly, without an editor. The arguments after the index ask for
        // a search in colour and without waiting, and the outcome arrives in the callback.
        player.ExecuteFindImage(action.get(), index, false, true, [&](bool ok, const QRect& r) {
            found = ok;
            where = r;
        });
        // The found area need not equal the button, since the editor chose how much to cut; it
        // must contain the point that was clicked.
        QVERIFY2(found && where.contains(centre),
                 qPrintable(QStringLiteral("found %1 at %2,%3 %4x%5").arg(found).arg(where.x()).arg(where.y())
                                .arg(where.width()).arg(where.height())));
    }

    /// A click between two patches of qv-testapp cuts the area round it; after the window moved, Test finds
    /// the area at its new place and says so.
    void smartClickTestFindsItAfterTheWindowMoved()
    {
        // Colours no other case paints, so the pixels read back are this window's and not an earlier one's.
        const QColor violet(0x8a, 0x2b, 0xe2), green(0x2b, 0xe2, 0x8a);
        TestApp app({u"--frame"_qs, u"700,500,400,300"_qs, u"--colour"_qs, u"0,0,400,300,#f0f0f0"_qs,
                     u"--colour"_qs, u"40,40,40,40,"_qs + violet.name(), u"--colour"_qs,
                     u"80,40,40,40,"_qs + green.name(), u"--colour"_qs, u"40,80,80,20,#e28a2b"_qs});
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());
        const QPoint origin(ready[u"x"].toInt(), ready[u"y"].toInt());
        const QString window = windowOfProcess(app.processId());
        QVERIFY(!window.isEmpty());
        const QPoint shift(150, 50);
        // The violet patch spans 40 to 80 and the green one 80 to 120, so the click at 80,60 falls
        // on their common edge and the area cut round it has something distinctive in it.
        const QPoint target = origin + QPoint(80, 60); // where the two patches meet
        ConsoleHost host([](const QString&) {});
        Player player(*m_x11.platform, host);
        OnExecFindImage = [&player](TMacroAction* act, int& n, bool grey, bool noWait, const TSearchResultProc& done) {
            return player.ExecuteFindImage(act, n, grey, noWait, done);
        };
        TEditorContext& context = EditorContext();
        const auto previousFlash = context.ShowRegionFlash;
        const auto previousBlock = context.SetHookBlockMouseKeys;
        QRect flashed;
        bool swallowing = false;
        context.ShowRegionFlash = [&](const QRect& r, std::uint32_t colour, std::function<void()> hidden) {
            flashed = r;
            previousFlash(r, colour, std::move(hidden));
        };
        // Follows whether the buttons are being held back and passes the call on, so the real
        // blocking still takes place. The script uses the flag to know when a click may be sent.
        context.SetHookBlockMouseKeys = [&](bool on) {
            swallowing = on;
            previousBlock(on);
        };
        // Reads one pixel of the real screen. QColor::fromRgb ignores the alpha byte, so the
        // result compares equal to the opaque colours above.
        const auto colourAt = [&context](const QPoint& p) { return QColor::fromRgb(context.ScreenPixelColor(p.x(), p.y())); };
        EditorHarness harness;
        bool captured = false;
        QString testText;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TSmartClickDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Recording(), kPatience);
            // The hook has seen the pointer over qv-testapp once the editor swallows the buttons there.
            // The hook has seen the pointer over qv-testapp once the editor swallows the buttons there; the
            // pointer nudges until then, in case the hook was not listening yet at the first move.
            int polls = 0;
            // Every tenth poll moves the pointer, by turns to the target and one pixel beside it:
            // the count is 1, 11 and 21 after those polls, giving offsets of 0, 1 and 0. The
            // change matters, because moving to the same spot again would cause no motion for the
            // hook to see.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    if (!swallowing && polls++ % 10 == 0)
                        moveTo(target + QPoint(polls / 10 % 2, 0));
                    return swallowing;
                },
                kPatience));
            // The last nudge may have left the pointer one pixel off, so it is put back on the
            // exact target before the click.
            QVERIFY(moveTo(target));
            QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.HasImage() || dlg.StatusIcon() == TStatusImage::Warning, kPatience);
            captured = dlg.HasImage();
            QVERIFY2(captured, qPrintable(app.report(u"a click area"_qs)));

            // The patches at the new place, and the old place bare: the server shows the moved window.
            QVERIFY(xdotool({u"windowmove"_qs, window, num(origin.x() + shift.x()), num(origin.y() + shift.y())}));
            // Points 20 pixels left and right of the target lie inside the violet and the green
            // patch. Both must show at the new place and violet must be gone from the old one
            // before Test may search.
            QTRY_VERIFY_WITH_TIMEOUT(colourAt(target + shift - QPoint(20, 0)) == violet
                                         && colourAt(target + shift + QPoint(20, 0)) == green
                                         && colourAt(target - QPoint(20, 0)) != violet,
                                     kPatience);
            if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u"/smartclick-moved.png"_qs);
            EditorHarness::click(editor, u"TestBtn"_qs);
            auto* result = editor.findChild<QLabel*>(u"TestResLbl"_qs);
            // The label alone is not enough; the test run must also be over, so that the text read
            // next is the final one.
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.Testing() && result->isVisibleTo(&editor), kPatience);
            testText = result->text();
            QTRY_VERIFY_WITH_TIMEOUT(!editor.isMinimized(), kPatience);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(18, multi, false);
        // The hook and both wrappers capture locals of this test by reference, so they are taken
        // out before the first check that could return early.
        OnExecFindImage = nullptr;
        context.ShowRegionFlash = previousFlash;
        context.SetHookBlockMouseKeys = previousBlock;
        QVERIFY(!action);
        QVERIFY(captured);
        QCOMPARE(testText, UiText(113));
        // The window moved by 150 and 50. Requiring the new point and excluding the old one rules
        // out both a match at the former place and a highlight large enough to cover the two.
        QVERIFY2(flashed.contains(target + shift) && !flashed.contains(target),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(flashed.x()).arg(flashed.y()).arg(flashed.width()).arg(flashed.height())));
    }

    /// In the dark look: a click on one of two like patches of qv-testapp, placed alike in its window, with the
    /// slider at its top cuts the area only after lowering the tolerance below their difference; "Capture
    /// again" then takes the very next click over qv-testapp (which gets neither click), and Test shows its
    /// result in the dark look's success colour. With QV_SHOT_DIR set the screen
    /// is saved after the reduction (smartclick-reduced.png) and after the test (search-result-dark.png).
    void smartClickCaptureAgainInTheDarkLook()
    {
        TTheme theme;
        // The dark look is switched on before the editor is built and must be switched off again
        // below, because it reaches beyond this test.
        theme.SetAppsLight(false);
        // Colours no other case paints; the two patches differ by 48 in each channel.
        TestApp app({u"--frame"_qs, u"600,420,400,300"_qs, u"--colour"_qs, u"0,0,400,300,#f0f0f0"_qs,
                     u"--colour"_qs, u"60,130,40,40,#a03070"_qs, u"--colour"_qs, u"300,130,40,40,#d060a0"_qs});
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());
        // The patch covers 60 to 100 across and 130 to 170 down, so 80,150 is its centre.
        const QPoint target = QPoint(ready[u"x"].toInt(), ready[u"y"].toInt()) + QPoint(80, 150);
        ConsoleHost host([](const QString&) {});
        Player player(*m_x11.platform, host);
        OnExecFindImage = [&player](TMacroAction* act, int& n, bool grey, bool noWait, const TSearchResultProc& done) {
            return player.ExecuteFindImage(act, n, grey, noWait, done);
        };
        const auto shot = [](const QString& name) {
            if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u'/' + name + u".png"_qs);
        };
        const auto clickTarget = [&] {
            // The pointer nudges until the hook has seen it over qv-testapp, then clicks.
            for (int i = 0; i < 3; ++i) {
                // The pointer alternates by one pixel, since a move to the place it is already at
                // would give the hook nothing to notice.
                moveTo(target + QPoint(i % 2, 0));
                QTest::qWait(150);
            }
            return moveTo(target) && xdotool({u"click"_qs, u"1"_qs});
        };
        EditorHarness harness;
        int slider = -1;
        bool warned = false;
        qsizetype clicksAfterFirst = -1;
        QString testText;
        QColor testColour;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TSmartClickDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            EditorHarness::apply(editor, {u"AlgoCombo"_qs, 0});
            // Sets the tolerance to its top before recording starts. At that setting the two
            // patches count as alike, and the editor has to come down on its own to tell them
            // apart.
            editor.findChild<QSlider*>(u"ColorDifEdit"_qs)->setValue(100);
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Recording(), kPatience);
            QVERIFY(clickTarget());
            QTRY_VERIFY_WITH_TIMEOUT(dlg.HasImage() && !dlg.Recording(), kPatience);
            slider = editor.findChild<QSlider*>(u"ColorDifEdit"_qs)->value();
            auto* warning = editor.findChild<QToolButton*>(u"WarnDifImg"_qs);
            // Visibility is asked relative to the editor, so the answer does not depend on whether
            // the editor itself is on screen at that moment. The tool tip pins down which warning
            // it is.
            warned = warning->isVisibleTo(&editor) && warning->toolTip() == UiText(1544);
            shot(u"smartclick-reduced"_qs);

            editor.findChild<QToolButton*>(u"RedoBtn"_qs)->click();
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Recording(), kPatience);
            QVERIFY(clickTarget());
            // This wait watches the end of the recording alone, as a picture from the first
            // capture is no sign that the second click was taken.
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.Recording(), kPatience);
            // Read after the second capture, so the sum covers both clicks. It starts at -1, which
            // keeps a script that stopped earlier from passing as zero.
            clicksAfterFirst = app.named(u"press"_qs).size() + app.named(u"release"_qs).size();

            EditorHarness::click(editor, u"TestBtn"_qs);
            auto* result = editor.findChild<QLabel*>(u"TestResLbl"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.Testing() && result->isVisibleTo(&editor), kPatience);
            QTRY_VERIFY_WITH_TIMEOUT(!editor.isMinimized(), kPatience);
            testText = result->text();
            testColour = result->palette().color(QPalette::WindowText);
            QTest::qWait(300);
            shot(u"search-result-dark"_qs);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(18, multi, false);
        OnExecFindImage = nullptr;
        // The light look returns before the checks, so a failing one can't leave the following
        // tests in the dark look.
        theme.SetAppsLight(true);
        QVERIFY(!action);
        QVERIFY2(slider < 100 && warned, qPrintable(QString::number(slider)));
        QCOMPARE(clicksAfterFirst, qsizetype(0)); // the capture clicks are the editor's
        QCOMPARE(testText, UiText(113));
        QCOMPARE(testColour, QColor(0x56, 0xAD, 0x89));
    }

    /// Escape with qv-testapp in front closes the idle editor as cancelled.
    void smartClickEscapeClosesIdle()
    {
        TestApp app({u"--frame"_qs, u"500,300,300,200"_qs, u"--edit"_qs, u"line,20,20,200,30"_qs});
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        TMacroAction action;
        action.SetActionType(18);
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        // The action already has a picture, so the editor opens idle and not waiting for a click;
        // the script confirms that before it goes on.
        action.SetImageData(picture);
        const QPoint line = app.widgetPos(u"line"_qs) + QPoint(20, 10);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            QVERIFY(m_x11.placeEditor(editor));
            QVERIFY(!editor.Recording());
            // The click brings the test app to the front, so the Escape that follows is sent while
            // another program has the focus.
            QVERIFY(xdotool({u"mousemove"_qs, QString::number(line.x()), QString::number(line.y()), u"click"_qs, u"1"_qs}));
            QTest::qWait(300);
            QVERIFY(xdotool({u"key"_qs, u"Escape"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(!editor.isVisible(), kPatience);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        // The harness can also end an editor by its own time limit. This check makes sure that
        // Escape closed it and not that limit.
        QVERIFY(!harness.lastTimedOut());
    }
};

// The generated moc code is included after the class because Q_OBJECT is used in this source file
// and not in a header.
QTEST_MAIN(TestCaptureEditorsX11)
#include "TestCaptureEditorsX11.moc"
