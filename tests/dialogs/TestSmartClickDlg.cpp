// SPDX-License-Identifier: GPL-3.0-or-later
// The SmartClick editor on fakes: the fields it stores, the capture hot key's states, Escape in each state,
// the click handed on after a capture, the tolerance loop of the cut, and the default colour tolerance.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/SmartClickDlg.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

// Runs the SmartClick editor against fakes that replace the mouse, the hot keys, the input hook
// and the screen. During init the editor context is filled with callbacks that record what they
// are asked to do in m_log; the editor hands its own callbacks back through them, and the tests
// fire these as if the user had pressed a key or released a button. A harness script acts on the
// open editor, and the log, the tolerances tried and the action are compared afterwards. A new
// action opens with capturing on, while one that already has a picture opens idle.
constexpr int kCaptureKey = 0x0400 | 40; // Control-K
constexpr int kEscape = TSmartClickDlg::EscapeKey;

// Keeps the registered shortcuts in a list owned by the test class, so the list can still be
// examined after the editor has destroyed this helper. Registration never fails here.
class FakeHotkeys final : public IEditorHotkeys
{
public:
    explicit FakeHotkeys(QList<int>& registered) : m_registered(registered) {}
    bool HotKeyRegister(std::uint16_t Shortcut) override
    {
        m_registered << Shortcut;
        return true;
    }
    void HotKeyUnRegister(std::uint16_t Shortcut) override { m_registered.removeAll(Shortcut); }

private:
    QList<int>& m_registered;
};

// Gives equal content on each call, so an image stored in an action can be compared with a fresh
// one.
QImage cutPicture()
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    return picture;
}

} // namespace

// The members are the fake world and are shared by all tests, so init sets them afresh for each
// data row. The helpers stand outside the slots section, which keeps Qt Test from running them as
// tests.
class TestSmartClickDlg : public QObject
{
    Q_OBJECT

private:
    FakeDialogService m_dialogs;
    // Holds the editor's input callback while its hook is installed and is empty otherwise, so
    // testing it tells whether mouse input is being watched.
    THookCallback m_hook;
    std::function<void(std::uint16_t)> m_hotkey;
    QList<int> m_hotkeys;
    QStringList m_log;
    // Where the fake mouse is. Simulated moves change it too, so the editor sees the effect of its
    // own moves.
    QPoint m_pointer{500, 300};
    // One entry per attempt at a cut, which makes its size the number of the current try.
    QList<float> m_tolerances;
    int m_foundAtTry = 1; ///< the cut finds a square at this try (0: never)
    bool m_escapeInSearch = false;

    static TSmartClickDlg& dlg(TMacroDlg& editor) { return static_cast<TSmartClickDlg&>(editor); }
    template <typename W>
    static W* child(TMacroDlg& editor, const char* name)
    {
        return editor.findChild<W*>(QLatin1String(name));
    }
    // Calls the editor's hot key callback directly and does not look whether the key is
    // registered; tests that care about that examine m_hotkeys.
    void press(int word) { m_hotkey(std::uint16_t(word)); }
    // Reports a movement without changing m_pointer, so a test that wants both to agree sets the
    // pointer as well.
    void hookMove(const QPoint& p) { m_hook(THookActionType::MouseMove, p.x(), p.y(), 0, 0, false); }
    // The event carries 0,0 as its position, so the tests report a move to the target first.
    void hookLeftRelease() { m_hook(THookActionType::MouseButton, 0, 0, 0, 0, false); }

    // With a picture present the editor opens idle. Tests of stored fields and of Escape at rest
    // use it to keep capturing out of the way.
    static void withPicture(TMacroAction& action)
    {
        action.SetActionType(18);
        action.SetImageData(cutPicture());
    }

private slots:
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        // Global defaults that outlive an editor. Confirming one can change the colour tolerance,
        // so they are set back before each row.
        DefImgSearchAlgo = 1;
        DefClickColorTolerance = 0;
        DefUseGreyScaleForClicks = false;
        m_dialogs = FakeDialogService();
        m_hook = nullptr;
        m_hotkey = nullptr;
        m_hotkeys.clear();
        m_log.clear();
        m_pointer = QPoint(500, 300);
        m_tolerances.clear();
        m_foundAtTry = 1;
        m_escapeInSearch = false;
        TEditorContext& context = EditorContext();
        context.DialogService = &m_dialogs;
        context.CaptureHotkey = kCaptureKey;
        context.InstallInputHook = [this](THookCallback cb) {
            m_hook = std::move(cb);
            return true;
        };
        context.RemoveInputHook = [this] { m_hook = nullptr; };
        context.CreateHotkeyHelper = [this](std::function<void(std::uint16_t)> callback) -> std::unique_ptr<IEditorHotkeys> {
            m_hotkey = std::move(callback);
            return std::make_unique<FakeHotkeys>(m_hotkeys);
        };
        context.GetMousePos = [this] { return m_pointer; };
        // Splits the screen at x = 100: (50, 50) counts as the editor, (500, 300) as another
        // program.
        context.IsOwnWindowAtPoint = [](const QPoint& p) { return p.x() < 100; }; // the editor
        context.SetHookBlockMouseKeys = [this](bool v) { m_log << (v ? u"block"_qs : u"pass"_qs); };
        context.SimulateMouseMove = [this](int x, int y) {
            m_log << QStringLiteral("move %1,%2").arg(x).arg(y);
            m_pointer = QPoint(x, y);
        };
        // Reports the same window for any point, with its corner at (200, 100) and 400 by 300
        // points in size.
        context.WindowAtPoint = [](const QPoint&) {
            TOSXWindowInfo w;
            w.PID = 42;
            w.WID = 9;
            w.Bounds = QRect(200, 100, 400, 300);
            return w;
        };
        context.ActivateProcess = [this](std::int64_t pid) {
            m_log << QStringLiteral("activate %1").arg(pid);
            return 0;
        };
        context.CaptureWindow = [this](const TOSXWindowInfo& w) {
            m_log << QStringLiteral("capture %1").arg(w.WID);
            // The picture is 800 by 600 for a window of 400 by 300, so a point handed on without
            // scaling would show as a wrong cut position in the log.
            QImage screen(w.Bounds.size() * 2, QImage::Format_ARGB32); // two pixels per point
            screen.fill(Qt::gray);
            return screen;
        };
        context.SmartCaptureAtPoint = [this](QImage&, const QPoint& p, const bool* cancel, bool, int, float t) {
            m_log << QStringLiteral("cut %1,%2").arg(p.x()).arg(p.y());
            m_tolerances << t;
            // Presses Escape while the editor is still inside this call. The cancel flag is read
            // after that, through the pointer, so the fake sees the change at once.
            if (m_escapeInSearch)
                press(kEscape);
            if (*cancel)
                return QImage();
            // Compares the number of this try with the one set by the test. The current try has
            // already been counted, so the size is at least 1 and a setting of 0 never matches.
            return m_tolerances.size() == m_foundAtTry ? cutPicture() : QImage();
        };
        context.ShowPositionMarker = [this](const QPoint& p) { m_log << QStringLiteral("marker %1,%2").arg(p.x()).arg(p.y()); };
        context.HidePositionMarker = [] {};
        context.MinimizeWindows = [this](QWidget&, bool minimize) { m_log << (minimize ? u"minimize"_qs : u"restore"_qs); };
    }

    // The hook captures locals of a test and the context callbacks capture this object, so both
    // are dropped as soon as the row is over.
    void cleanup()
    {
        OnExecFindImage = nullptr;
        ResetEditorContext();
    }

    // ---- fields ----

    void roundTrip()
    {
        TMacroAction action;
        withPicture(action);
        action.SetParam1(7);
        action.SetParam2(2);
        // The low half is the duration of the move in milliseconds, the high half the wiggle flag.
        action.SetParam5(MakeLong(300, 0));
        action.SetParam6(0);
        action.SetExtraData(MakeLong(0, 15));
        action.SetCount(4);
        EditorHarness harness;
        QString button;
        bool restricted = false;
        harness.script([&](TMacroDlg& editor) {
            button = child<QComboBox>(editor, "BtnCombo")->currentText();
            restricted = child<QCheckBox>(editor, "RestrictCheck")->isChecked();
            // The method is stored as its index plus one, so a stored 0 selects nothing.
            QCOMPARE(child<QComboBox>(editor, "AlgoCombo")->currentIndex(), -1);
            QCOMPARE(child<QComboBox>(editor, "ActCombo")->currentIndex(), 1);
            QCOMPARE(child<QSpinBox>(editor, "DelayEdit")->value(), 300);
            EditorHarness::apply(editor, {u"MoveCheck"_qs, false});
            EditorHarness::apply(editor, {u"WiggleCheck"_qs, true});
            EditorHarness::apply(editor, {u"RestrictCheck"_qs, false});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(button, UiText(741));
        QVERIFY(restricted);
        // Unticking the move clears the low half of parameter 5 and the wiggle sets its high half,
        // giving 0x00010000. The restriction is stored the other way round: 0 in the low half of
        // the extra data showed a ticked box, and unticking it stores 1 beneath the tolerance of
        // 15. The 7 in parameter 1 and the count of 4 are saved as 0 and 1, although the script
        // touched neither.
        QCOMPARE(harness.mismatches(action, {{u"params"_qs, ints({0, 2, 0, 0, MakeLong(0, 1), 0})},
                                             {u"count"_qs, 1}, {u"extra"_qs, MakeLong(1, 15)}}),
                 QString());
        QVERIFY(m_hotkeys.isEmpty()); // both hot keys unregistered at the end
    }

    /// The default colour tolerance follows a confirmed pixel comparison, never a feature precision.
    void defaultTolerance_data()
    {
        // The default starts at 0 from init, so the feature row proves that it was left alone and
        // the pixel row that it moved.
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("defaultAfter");
        QTest::newRow("pixel") << 0 << 14 << 14;
        QTest::newRow("feature") << 1 << 60 << 0;
    }

    void defaultTolerance()
    {
        QFETCH(int, method);
        QFETCH(int, slider);
        QFETCH(int, defaultAfter);
        TMacroAction action;
        withPicture(action);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"AlgoCombo"_qs, method});
            child<QSlider>(editor, "ColorDifEdit")->setValue(slider);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        // Index 0 is stored as 1 and index 1 as 2, which keeps 0 free for an action without a
        // method.
        QCOMPARE(action.Param6(), method + 1);
        QCOMPARE(int(HiWord(action.ExtraData())), slider);
        QCOMPARE(DefClickColorTolerance, defaultAfter);
    }

    // ---- capture ----

    /// rsClick → rsPosition → rsImage (the marker at the fixed point) → rsRecording → the cut there 100 ms
    /// later, without click-through.
    void hotkeyStates()
    {
        EditorHarness harness;
        QList<TRecordingState> states;
        QList<TStatusImage> icons;
        bool recordingAfter = true;
        bool hasImage = false;
        harness.script([&](TMacroDlg& editor) {
            TSmartClickDlg& d = dlg(editor);
            // A new action has no picture, so the editor is already capturing when the script
            // begins.
            QVERIFY(d.Recording());
            states << d.State();
            icons << d.StatusIcon();
            press(kCaptureKey);
            states << d.State();
            icons << d.StatusIcon();
            m_pointer = QPoint(300, 250);
            press(kCaptureKey);
            states << d.State();
            icons << d.StatusIcon();
            // The second press fixes the point. It lies (100, 150) inside the window, and two
            // pixels per point make that the cut at 200,300 in the log.
            QCOMPARE(d.DelayedPt(), QPoint(300, 250));
            m_pointer = QPoint(700, 700); // moved away meanwhile
            press(kCaptureKey);
            states << d.State();
            icons << d.StatusIcon();
            // Nothing may be cut within the key press itself; the cut has to come later, from the
            // event loop.
            QVERIFY(m_log.filter(u"cut"_qs).isEmpty());
            QTRY_VERIFY(d.HasImage());
            states << d.State();
            icons << d.StatusIcon();
            hasImage = d.HasImage();
            recordingAfter = d.Recording();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(18, multi, false);
        QVERIFY(action);
        using S = TRecordingState;
        using I = TStatusImage;
        QCOMPARE(states, (QList<S>{S::rsClick, S::rsPosition, S::rsImage, S::rsRecording, S::rsClick}));
        QCOMPARE(icons, (QList<I>{I::Info, I::Position, I::Window, I::Recording, I::Success}));
        // Buttons swallowed from the start of the capture, let pass for the setup; point (300, 250) in the
        // window at (200, 100), two pixels per point.
        QCOMPARE(m_log, (QStringList{u"block"_qs, u"pass"_qs, u"marker 300,250"_qs, u"capture 9"_qs,
                                     u"cut 200,300"_qs}));
        QVERIFY(hasImage);
        QVERIFY(!recordingAfter);
        QVERIFY(action->ImageData() == cutPicture());
    }

    /// The click that marks the target is the editor's: buttons are swallowed from the start of the capture,
    /// wherever the pointer rests (the platform spares this program's own windows); a release over another
    /// program's window is cut with the pointer parked, the pointer comes back, and no click is posted. A
    /// release over the editor is ignored.
    void captureClickIsTheEditors_data()
    {
        QTest::addColumn<QPoint>("start");
        QTest::newRow("from the editor") << QPoint(50, 50);
        QTest::newRow("resting on the target") << QPoint(500, 300);
    }
    // No square is ever found, so the editor stays in its capturing state and its handling of the
    // mouse can be followed past the first click. Both starting points must give the same log.
    void captureClickIsTheEditors()
    {
        QFETCH(QPoint, start);
        m_foundAtTry = 0; // no square: capturing goes on
        m_pointer = start;
        EditorHarness harness;
        QStringList atShow, beforeCancel;
        harness.script([&](TMacroDlg& editor) {
            QVERIFY(m_hook);
            // Taken before any input, to prove that blocking begins with the capture and does not
            // wait for a mouse movement.
            atShow = m_log;
            const auto* status = editor.findChild<QLabel*>(u"StatusLbl"_qs);
            // Compares the label's height with the height its wrapped text needs at the current
            // width. The layout may settle later, so the callers poll it.
            const auto hasItsLines = [status] { return status->height() >= status->heightForWidth(status->width()); };
            QTRY_VERIFY(hasItsLines()); // the long prompt: no line cut off
            m_pointer = QPoint(50, 50);
            hookMove(m_pointer);
            hookLeftRelease(); // over the editor
            m_pointer = QPoint(500, 300);
            hookMove(m_pointer);
            hookLeftRelease();
            QTRY_COMPARE(dlg(editor).StatusIcon(), TStatusImage::Warning);
            QCOMPARE(dlg(editor).StatusText(), UiText(1537));
            QTRY_VERIFY(hasItsLines());
            QVERIFY(editor.Recording());
            // Copied before Cancel, because closing the editor may let the buttons pass again, and
            // the check below concerns the capture alone.
            beforeCancel = m_log;
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(18, multi, false));
        QCOMPARE(atShow, QStringList{u"block"_qs});
        // Only the first seven entries are compared, since a cut that fails may be tried again at
        // lower tolerances and log more. The point (500, 300) lies (300, 200) inside the window,
        // hence the cut at 600,400.
        QCOMPARE(m_log.mid(0, 7), (QStringList{u"block"_qs, u"activate 42"_qs, u"move 32767,32767"_qs, u"capture 9"_qs,
                                              u"move 500,300"_qs, u"move 500,300"_qs, u"cut 600,400"_qs}));
        // One capture shows two things: the release over the editor took no picture, and repeated
        // cuts work on the picture already taken.
        QCOMPARE(m_log.filter(u"capture"_qs).size(), 1);
        QVERIFY(!beforeCancel.contains(u"pass"_qs)); // still capturing after the failed cut: still swallowed
    }

    /// After a cut, or after Escape during the wait before the picture, "Capture again" takes the user's
    /// first click.
    void captureAgainTakesTheFirstClick_data()
    {
        // cuts is the total over both rounds. Escape stops the first round before its cut, which
        // leaves just the one made after capturing again.
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("cuts");
        QTest::newRow("after a capture") << false << 2;
        QTest::newRow("after Escape while waiting") << true << 1;
    }
    void captureAgainTakesTheFirstClick()
    {
        QFETCH(bool, escape);
        QFETCH(int, cuts);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            hookMove(m_pointer);
            hookLeftRelease(); // over another program's window
            if (escape)
                press(kEscape);
            // Each round brings the pointer back with two moves, so two entries mark the end of
            // the first round and four the end of the second.
            QTRY_COMPARE(m_log.count(u"move 500,300"_qs), 2); // the pointer is back: the cut is over
            QTRY_VERIFY(!editor.Recording());
            QCOMPARE(dlg(editor).HasImage(), !escape);
            // The way back into capturing depends on whether a picture was kept: the redo button
            // after a cut, the capture button when there is none.
            child<QToolButton>(editor, escape ? "CaptureImgBtn" : "RedoBtn")->click();
            QVERIFY(m_hook);
            hookMove(m_pointer);
            hookLeftRelease();
            QTRY_COMPARE(m_log.filter(u"cut"_qs).size(), cuts);
            QTRY_COMPARE(m_log.count(u"move 500,300"_qs), 4);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(18, multi, false));
    }

    /// The move's duration is stored in 16 bits: the box takes no more than 65535 ms.
    void moveDurationFitsItsField()
    {
        TMacroAction action;
        withPicture(action);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            auto* box = child<QSpinBox>(editor, "DelayEdit");
            QCOMPARE(box->maximum(), 65535);
            EditorHarness::apply(editor, {u"MoveCheck"_qs, true});
            box->setValue(65536);
            QCOMPARE(box->value(), 65535);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        // The field keeps the low 16 bits, where 65536 would become 0 and the move would lose its
        // duration. The limit of the box prevents that.
        QCOMPARE(action.Param5() & 0xFFFF, 65535);
    }

    /// Pixel comparison with slider 20 starts at 25.5 (rounded 26), finds at 15.5 (rounded 16) and lowers the
    /// slider to 12 with the warning; feature matching tries once.
    void toleranceLoop_data()
    {
        // The tolerances are listed as the fake receives them, already rounded. The pixel rows fit
        // a factor of 1.275 per slider step: 20 gives 25.5, 4 gives 5.1, and 15.5 leads back to
        // about 12. Each retry is 10 lower and the last is 0. If nothing is found, the slider
        // stays where it was and no warning appears.
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("foundAt");
        QTest::addColumn<QList<float>>("tolerances");
        QTest::addColumn<int>("sliderAfter");
        QTest::addColumn<bool>("warned");
        QTest::newRow("pixel 20, second try") << 0 << 20 << 2 << QList<float>{26, 16} << 12 << true;
        QTest::newRow("pixel 4, first try") << 0 << 4 << 1 << QList<float>{5} << 4 << false;
        QTest::newRow("pixel 20, never") << 0 << 20 << 0 << QList<float>{26, 16, 6, 0} << 20 << false;
        QTest::newRow("feature, one try") << 1 << 40 << 0 << QList<float>{40} << 40 << false;
    }

    void toleranceLoop()
    {
        QFETCH(int, method);
        QFETCH(int, slider);
        QFETCH(int, foundAt);
        QFETCH(QList<float>, tolerances);
        QFETCH(int, sliderAfter);
        QFETCH(bool, warned);
        m_foundAtTry = foundAt;
        EditorHarness harness;
        int after = -1;
        bool warning = false;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"AlgoCombo"_qs, method});
            // Set after the method, so that the value is entered under the method that will use
            // it.
            child<QSlider>(editor, "ColorDifEdit")->setValue(slider);
            press(kCaptureKey);
            press(kCaptureKey);
            press(kCaptureKey);
            QTRY_VERIFY(!m_tolerances.isEmpty());
            // Lets the editor finish with the result before the slider and the warning are read.
            QTest::qWait(20);
            after = child<QSlider>(editor, "ColorDifEdit")->value();
            warning = child<QToolButton>(editor, "WarnDifImg")->isVisibleTo(&editor)
                && child<QToolButton>(editor, "WarnDifImg")->toolTip() == UiText(1544);
            // The click opens the hint as a dialog, which is looked up among the recorded ones at
            // the end.
            if (warning)
                child<QToolButton>(editor, "WarnDifImg")->click();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(18, multi, false));
        QCOMPARE(m_tolerances, tolerances);
        QCOMPARE(after, sliderAfter);
        QCOMPARE(warning, warned);
        // The bubble must appear once for a lowered slider and not at all otherwise.
        QCOMPARE(m_dialogs.bubblesShown(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(m_dialogs.bubble()->text, UiText(1544));
            // A click on the icon shows the same hint.
            QCOMPARE(m_dialogs.buttonsDialogs().back().Text, UiText(1544));
        }
    }

    // ---- Escape ----

    /// Idle: the editor closes as cancelled.
    void escapeIdleCloses()
    {
        TMacroAction action;
        withPicture(action);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            QVERIFY(!editor.Recording());
            // Escape arrives as a hot key too, and it must be registered even while nothing is
            // being captured.
            QVERIFY(m_hotkeys.contains(kEscape));
            press(kEscape);
            QTRY_VERIFY(!editor.isVisible());
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        // A harness that gave up waiting could also end in a cancelled dialog. This check makes
        // sure that Escape closed the editor.
        QVERIFY(!harness.lastTimedOut());
    }

    /// Capturing (waiting for a click, or in the hot-key steps): back to rsClick, capturing off.
    void escapeWhileCapturing_data()
    {
        // The number of presses of the capture key before Escape: none leaves the editor in
        // rsClick, one in rsPosition and two in rsImage.
        QTest::addColumn<int>("presses");
        QTest::newRow("waiting for a click") << 0;
        QTest::newRow("position") << 1;
        QTest::newRow("adjusting") << 2;
    }

    void escapeWhileCapturing()
    {
        QFETCH(int, presses);
        EditorHarness harness;
        bool visible = false;
        // These start at values opposite to the expected ones, so a script that did not run cannot
        // pass.
        TRecordingState state = TRecordingState::rsRecording;
        bool recording = true;
        bool redo = false;
        harness.script([&](TMacroDlg& editor) {
            for (int i = 0; i < presses; ++i)
                press(kCaptureKey);
            press(kEscape);
            // Longer than the 100 ms between the last key press and the cut, so a cut that Escape
            // failed to stop would be in the log by the time it is checked.
            QTest::qWait(150);
            visible = editor.isVisible();
            state = dlg(editor).State();
            recording = editor.Recording();
            redo = child<QToolButton>(editor, "RedoBtn")->isVisibleTo(&editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(18, multi, false));
        QVERIFY(visible);
        QCOMPARE(state, TRecordingState::rsClick);
        QVERIFY(!recording);
        QVERIFY(redo);
        QVERIFY(m_log.filter(u"cut"_qs).isEmpty());
    }

    /// Escape inside the cut stops it: nothing is kept and the prompt returns.
    void escapeDuringCut()
    {
        // The fake would find a square at the first try, so an empty result here is owed to the
        // cancel flag alone.
        m_escapeInSearch = true;
        EditorHarness harness;
        bool hasImage = true;
        QString status;
        harness.script([&](TMacroDlg& editor) {
            press(kCaptureKey);
            press(kCaptureKey);
            press(kCaptureKey);
            QTRY_VERIFY(!m_tolerances.isEmpty());
            QTest::qWait(20);
            hasImage = dlg(editor).HasImage();
            status = dlg(editor).StatusText();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(18, multi, false));
        QVERIFY(!hasImage);
        // One entry means that the loop ended with the cancelled try and did not go on to a lower
        // tolerance.
        QCOMPARE(m_tolerances.size(), 1);
        QCOMPARE(status, UiText(1531).replace(u"%s"_qs, ShortcutToText(kCaptureKey)));
    }

    /// Testing: Escape cancels; the result that arrives afterwards shows nothing. Test finds without grey
    /// and without waiting, and a result hides itself after 3200 ms.
    void escapeCancelsTest()
    {
        bool escape = true;
        QStringList searches;
        // Presses Escape in the middle of the search and still reports a match afterwards, as a
        // late answer would. The second run leaves Escape out and must show the same match.
        OnExecFindImage = [&](TMacroAction*, int&, bool grey, bool noWait, const TSearchResultProc& result) {
            searches << QStringLiteral("grey=%1 nowait=%2").arg(grey).arg(noWait);
            if (escape)
                press(kEscape);
            result(true, QRect(1, 2, 3, 4));
            return TWaitCheckResult::wcrOK;
        };
        TMacroAction action;
        withPicture(action);
        EditorHarness harness;
        bool cancelledShown = true;
        bool canceled = false;
        bool foundShown = false;
        bool timerRunning = false;
        harness.script([&](TMacroDlg& editor) {
            auto* result = child<QLabel>(editor, "TestResLbl");
            EditorHarness::click(editor, u"TestBtn"_qs);
            QTRY_COMPARE(searches.size(), 1);
            // Gives a late result time to appear before its absence is noted.
            QTest::qWait(20);
            cancelledShown = result->isVisibleTo(&editor);
            canceled = dlg(editor).TestCanceled();
            QVERIFY(editor.isVisible()); // Escape cancelled the test, it did not close the editor
            escape = false;
            EditorHarness::click(editor, u"TestBtn"_qs);
            QTRY_VERIFY(result->isVisibleTo(&editor));
            foundShown = result->text() == UiText(113);
            // An active timer is enough to show that hiding is scheduled; the test does not wait
            // for it to run out.
            timerRunning = dlg(editor).Runner().TestTimer().isActive();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QVERIFY(!cancelledShown);
        QVERIFY(canceled);
        QVERIFY(foundShown);
        QVERIFY(timerRunning);
        QCOMPARE(searches, (QStringList{u"grey=0 nowait=1"_qs, u"grey=0 nowait=1"_qs}));
    }
};

// Creates the QApplication and runs the slots. The moc file has to be included here because the
// class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestSmartClickDlg)
#include "TestSmartClickDlg.moc"
