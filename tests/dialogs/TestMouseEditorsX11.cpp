// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse editors and the region selection on a real X server, bare and under openbox, with the program's
// real hook, pointer, overlays and window list: xdotool plays the user, qv-testapp is the other program.
// With QV_SHOT_DIR set, the screen is saved there mid-drag (overlay-mid-drag.png).
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/GetImageDlg.h"
#include "dialogs/MouseBtnDlg.h"
#include "dialogs/MouseMoveDlg.h"
#include "engine/ui/OverlayForms.h"
#include "model/MacroActions.h"
#include "tests/dialogs/X11EditorFixture.h"
#include "tests/support/EditorHarness.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

// Counts top-level widgets by C++ type, hidden ones included, so an overlay that was merely hidden
// and not destroyed still counts. That makes a result of 0 stronger than "nothing on screen".
template <typename Form>
int liveForms()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<Form*>(w))
            ++n;
    return n;
}

// The first visible form of the type, or null when there is none. The null lets it serve as the
// condition of a polling wait; a result may be used once that wait has succeeded.
template <typename Form>
Form* visibleForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<Form*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

} // namespace

// The tests here share one shape. A script is handed to the harness first, then
// ExecuteNewActionDialog opens the editor and the script drives it, so the lambda stands above the
// call but runs inside it. Results travel through locals captured by reference and are compared
// after the dialog has closed. A QVERIFY within the lambda leaves the lambda and not the test
// function, so the locals start with values that fail the later comparisons if the script stops
// early.
class TestMouseEditorsX11 : public QObject
{
    Q_OBJECT

    X11EditorFixture m_x11;

    /// qv-testapp at (500, 300), 400 × 300; its origin on the screen.
    QPoint startApp(TestApp& app)
    {
        // An empty answer means no report came; it turns into (-1, -1), which the callers reject
        // with origin.x() >= 0.
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        return ready.isEmpty() ? QPoint(-1, -1) : QPoint(ready[u"x"].toInt(), ready[u"y"].toInt());
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a machine without the needed X11 setup
        // reports the reason and no failures.
        if (const QString why = m_x11.setUp(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void cleanupTestCase() { m_x11.tearDown(); }

    void clickEditorCaptures_data() { X11EditorFixture::addManagerRows(); }

    /// A click on qv-testapp fills the position and the button; two quick clicks make a double click; a
    /// click on the editor itself changes nothing.
    void clickEditorCaptures()
    {
        QFETCH(bool, managed);
        // The manager is settled before the app starts, so the app's window opens under the setup
        // of this row. Positions below are built on the origin the app reports, not on the
        // requested 500,300, since a manager may place the window elsewhere.
        QV_USE_WINDOW_MANAGER(m_x11, managed);
        TestApp app({u"--frame"_qs, u"500,300,400,300"_qs});
        const QPoint origin = startApp(app);
        QVERIFY(origin.x() >= 0);
        EditorHarness harness;
        QString first, second, afterOwn;
        QPoint firstAt;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TMouseBtnDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            // Clicks sent before the editor records would be lost, and the waits below would then
            // run out.
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Recording(), kPatience);
            const QPoint p = origin + QPoint(120, 80);
            QVERIFY(moveTo(p));
            QVERIFY(xdotool({u"click"_qs, u"3"_qs}));
            // xdotool returns before the editor has handled the event, hence the polling. With an
            // origin of (500, 300) the click is at (620, 380) and the field must read 620.
            QTRY_COMPARE_WITH_TIMEOUT(dlg.XVarCombo()->currentText(), num(p.x()), kPatience);
            firstAt = QPoint(dlg.XVarCombo()->currentText().toInt(), dlg.YVarCombo()->currentText().toInt());
            first = dlg.BtnCombo()->currentText() + u" "_qs + dlg.ActCombo()->currentText();
            QTest::qWait(700); // the next two clicks are a pair of their own
            const QPoint q = origin + QPoint(200, 150);
            QVERIFY(moveTo(q));
            QVERIFY(xdotool({u"click"_qs, u"--repeat"_qs, u"2"_qs, u"--delay"_qs, u"120"_qs, u"1"_qs}));
            // Waits on the action and not on the position: the first click of the pair already
            // fills the position, so a wait on that could end between the two.
            QTRY_COMPARE_WITH_TIMEOUT(dlg.ActCombo()->currentText(), u"Double-Click"_qs, kPatience);
            second = dlg.BtnCombo()->currentText() + u" "_qs + dlg.XVarCombo()->currentText();
            // A click on the editor's own window.
            const QPoint own = dlg.mapToGlobal(dlg.rect().center());
            QVERIFY(moveTo(own));
            QTest::qWait(700);
            QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
            // No change is expected, so there is no condition to poll; the fixed pause gives a
            // wrongly captured click time to show up in the field.
            QTest::qWait(500);
            afterOwn = dlg.XVarCombo()->currentText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(3, multi, false);
        QVERIFY(action);
        // Compared with the raw screen position, so an offset from a frame or from the editor's
        // own coordinates would show here.
        QCOMPARE(firstAt, origin + QPoint(120, 80));
        QCOMPARE(first, u"Right Click"_qs);
        QCOMPARE(second, u"Left "_qs + num(origin.x() + 200));
        QCOMPARE(afterOwn, num(origin.x() + 200));
        // The double click is stored as a count of 2, with 0 in Param1 for the left button. The
        // earlier right click must leave no trace.
        QCOMPARE(action->Count(), 2);
        QCOMPARE(action->Param1(), 0);
    }

    void clickEditorCaptureKey_data() { X11EditorFixture::addManagerRows(); }

    /// Space as the capture hot key, with the focus on OK: over qv-testapp it takes the position and the
    /// editor stays open; over the editor itself it does nothing at all. With QV_SHOT_DIR set, the editor is
    /// saved after the capture (click-editor-space.png).
    void clickEditorCaptureKey()
    {
        QFETCH(bool, managed);
        QV_USE_WINDOW_MANAGER(m_x11, managed);
        constexpr TExShortcut kSpace = 49;
        // The context outlives this test, so the key set here applies to later editors until it is
        // cleared below.
        EditorContext().CaptureHotkey = kSpace;
        TestApp app({u"--frame"_qs, u"500,300,400,300"_qs});
        const QPoint origin = startApp(app);
        QVERIFY(origin.x() >= 0);
        EditorHarness harness;
        bool openAfterCapture = false;
        bool openAfterOwn = false;
        QString afterOwn;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TMouseBtnDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Recording(), kPatience);
            // Qt presses a focused button on Space. If the key reached OK as well as the capture,
            // the editor would close, which is what openAfterCapture detects.
            dlg.OKBtn()->setFocus();
            const QPoint p = origin + QPoint(120, 80);
            QVERIFY(moveTo(p));
            QVERIFY(xdotool({u"key"_qs, u"space"_qs}));
            QTRY_COMPARE_WITH_TIMEOUT(dlg.XVarCombo()->currentText(), num(p.x()), kPatience);
            // Leaves time for a key press that slipped through to close the editor before its
            // visibility is read.
            QTest::qWait(400);
            openAfterCapture = dlg.isVisible();
            // Only the bare row saves the picture, so the managed row does not write over it.
            if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty() && !managed)
                QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u"/click-editor-space.png"_qs);
            QVERIFY(moveTo(dlg.mapToGlobal(dlg.rect().center())));
            QVERIFY(xdotool({u"key"_qs, u"space"_qs}));
            QTest::qWait(400);
            openAfterOwn = dlg.isVisible();
            afterOwn = dlg.XVarCombo()->currentText();
            // Closes through Cancel, so the call below must return no action; a Space that had
            // pressed OK would have returned one.
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(3, multi, false));
        // Cleared ahead of the result checks, because a failing QVERIFY or QCOMPARE returns at
        // once and would leave the key set for the next test.
        EditorContext().CaptureHotkey = 0;
        QVERIFY(openAfterCapture);
        QVERIFY(openAfterOwn);
        QCOMPARE(afterOwn, num(origin.x() + 120));
    }

    void moveAndWheelCapture_data() { X11EditorFixture::addManagerRows(); }

    /// Two clicks set the move's start and end; three wheel steps down count 3.
    void moveAndWheelCapture()
    {
        QFETCH(bool, managed);
        QV_USE_WINDOW_MANAGER(m_x11, managed);
        TestApp app({u"--frame"_qs, u"500,300,400,300"_qs});
        const QPoint origin = startApp(app);
        QVERIFY(origin.x() >= 0);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TMouseMoveDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Recording(), kPatience);
            QVERIFY(moveTo(origin + QPoint(50, 60)));
            QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
            // IsStart() tells which end the next click sets: true at first, false after the first
            // click, true again after the second. Waiting for each flip keeps the second click
            // from being sent while the editor still expects the start.
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsStart(), kPatience);
            QVERIFY(moveTo(origin + QPoint(250, 160)));
            QVERIFY(xdotool({u"click"_qs, u"1"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.IsStart(), kPatience);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> move = ExecuteNewActionDialog(0, multi, false);
        QVERIFY(move);
        QCOMPARE(QPoint(move->Param1(), move->Param2()), origin + QPoint(50, 60));
        // With an origin of (500, 300) the four parameters are 550, 360, 750, 460: two corner
        // points, not a point and a size.
        QCOMPARE(QPoint(move->Param3(), move->Param4()), origin + QPoint(250, 160));

        int count = 0;
        // The same harness takes a new script for the next dialog. The wheel editor is reached
        // through the base class alone, as recording and the edited action are available there.
        harness.script([&](TMacroDlg& editor) {
            QVERIFY(m_x11.placeEditor(editor));
            QTRY_VERIFY_WITH_TIMEOUT(editor.Recording(), kPatience);
            QVERIFY(moveTo(origin + QPoint(200, 150)));
            // X reports a wheel step down as a click of button 5. The steps are sent one by one
            // and must add up in the action's count.
            for (int i = 0; i < 3; ++i)
                QVERIFY(xdotool({u"click"_qs, u"5"_qs}));
            QTRY_COMPARE_WITH_TIMEOUT(editor.MacroAction()->Count(), 3, kPatience);
            count = editor.MacroAction()->Count();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        const std::unique_ptr<TMacroAction> wheel = ExecuteNewActionDialog(2, multi, false);
        QVERIFY(wheel);
        QCOMPARE(count, 3);
        QCOMPARE(wheel->Param1(), 2048);
        // The direction is in the sign: a turn down gives a negative value, while the number of
        // steps stays in Count.
        QVERIFY(wheel->Param2() < 0);
    }

    void regionDrag_data() { X11EditorFixture::addManagerRows(); }

    /// "Define", then a drag over qv-testapp stores the rectangle; "Show region" flashes it; Escape in a
    /// second drag leaves no overlay.
    void regionDrag()
    {
        QFETCH(bool, managed);
        QV_USE_WINDOW_MANAGER(m_x11, managed);
        TestApp app({u"--frame"_qs, u"500,300,400,300"_qs});
        const QPoint origin = startApp(app);
        QVERIFY(origin.x() >= 0);
        EditorHarness harness;
        QRect stored, flashed;
        // Starts at -1 because 0 is the expected result; a script that ended early would otherwise
        // pass.
        int overlaysMidDrag = 0, overlaysAfterEscape = -1;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TGetImageDlg&>(editor);
            QVERIFY(m_x11.placeEditor(editor));
            dlg.findChild<QComboBox*>(u"WhereCombo"_qs)->setCurrentIndex(1);
            const QPoint from = origin + QPoint(40, 30), to = origin + QPoint(240, 180);
            // The pointer is in place before the overlay opens, since the rectangle starts from
            // the position reported at that moment.
            QVERIFY(moveTo(from));
            EditorHarness::click(editor, u"RegionBtn"_qs);
            QTRY_COMPARE_WITH_TIMEOUT(dlg.Region().OverlayCount(), std::size_t(1), kPatience);
            // The overlays are up and the first position is reported: the synthetic move put the pointer one
            // point down and right, where the rectangle starts.
            QTRY_COMPARE_WITH_TIMEOUT(EditorContext().GetMousePos(), from + QPoint(1, 1), kPatience);
            QTest::qWait(100);
            QVERIFY(xdotool({u"mousedown"_qs, u"1"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Region().IsSelecting(), kPatience);
            QVERIFY(moveTo(from + QPoint(100, 70)));
            // The drag goes through a point in between, so the selection has to follow movement
            // rather than see a single jump.
            QVERIFY(moveTo(to));
            // With an origin of (500, 300), from is (540, 330) and to is (740, 480). The corners
            // become (541, 331) and (739, 479), and as QRect counts both corners in, the size is
            // 199 × 149.
            QTRY_COMPARE_WITH_TIMEOUT(dlg.Region().SelRect(), QRect(from + QPoint(1, 1), to - QPoint(1, 1)), kPatience);
            overlaysMidDrag = liveForms<TSelectForm>();
            if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
                // Lets the last repaint of the overlay reach the screen before it is grabbed.
                QTest::qWait(200);
                QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u"/overlay-mid-drag.png"_qs);
            }
            QVERIFY(xdotool({u"mouseup"_qs, u"1"_qs}));
            QTRY_COMPARE_WITH_TIMEOUT(dlg.Region().SearchRect(), QRect(from + QPoint(1, 1), to - QPoint(1, 1)), kPatience);
            stored = dlg.Region().SearchRect();
            // The editor is minimized during the selection; its next button is clicked once it is
            // back.
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.isMinimized(), kPatience);
            EditorHarness::click(editor, u"ShowRectBtn"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(visibleForm<TRectForm>(), kPatience);
            flashed = visibleForm<TRectForm>()->geometry();
            // A second drag, ended by Escape.
            EditorHarness::click(editor, u"RegionBtn"_qs);
            QTRY_COMPARE_WITH_TIMEOUT(dlg.Region().OverlayCount(), std::size_t(1), kPatience);
            QTest::qWait(300);
            QVERIFY(xdotool({u"mousedown"_qs, u"1"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(dlg.Region().IsSelecting(), kPatience);
            QVERIFY(moveTo(from + QPoint(20, 20)));
            // Escape comes while the button is still held. The release follows afterwards, so that
            // the server is not left with a pressed button and the late release can be seen to
            // store nothing.
            QVERIFY(xdotool({u"key"_qs, u"Escape"_qs}));
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.Region().IsRecordingDesktop(), kPatience);
            QVERIFY(xdotool({u"mouseup"_qs, u"1"_qs}));
            overlaysAfterEscape = liveForms<TSelectForm>();
            QTest::qWait(300);
            // A cancelled drag must keep the rectangle of the one before.
            QCOMPARE(dlg.Region().SearchRect(), stored);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(28, multi, false);
        QVERIFY(action);
        // There is one selection form for each screen.
        QCOMPARE(overlaysMidDrag, int(QGuiApplication::screens().size()));
        QCOMPARE(overlaysAfterEscape, 0);
        QCOMPARE(flashed, stored);
        // Here the last two parameters are width and height, unlike the mouse move's second point:
        // (541, 331, 199, 149) for an origin of (500, 300).
        QCOMPARE(QRect(action->Param1(), action->Param2(), action->Param3(), action->Param4()), stored);
        QCOMPARE(action->ExtraData() & 0xFFFF, 3);
    }
};

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestMouseEditorsX11)
#include "TestMouseEditorsX11.moc"
