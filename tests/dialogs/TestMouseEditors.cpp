// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse click, move and wheel editors: their fields, and their capture on a fake hook, pointer and clock.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/MouseBtnDlg.h"
#include "dialogs/MouseCapture.h"
#include "dialogs/MouseMoveDlg.h"
#include "model/ExShortcuts.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "tests/support/EditorHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

constexpr intptr_t kKeyK = 40;
constexpr intptr_t kHookControl = 4;

std::unique_ptr<TMacroAction> actionOf(int kind, QList<int> params, int count = 1, int delay = 0)
{
    auto a = std::make_unique<TMacroAction>();
    a->SetActionType(TActionType(kind));
    params.resize(6);
    a->SetParam1(params[0]);
    a->SetParam2(params[1]);
    a->SetParam3(params[2]);
    a->SetParam4(params[3]);
    a->SetParam5(params[4]);
    a->SetCount(count);
    a->SetDelay(delay);
    return a;
}

bool bold(const QLabel* label)
{
    return label->font().bold();
}

} // namespace

class TestMouseEditors : public QObject
{
    Q_OBJECT

    THookCallback m_hook;
    QPoint m_pointer{500, 400};
    std::int64_t m_now = 1000000;
    int m_overlays = 0;

    void press(int button)
    {
        QVERIFY(m_hook);
        m_hook(THookActionType::MouseButton, button, 0, 0, 1, false);
        m_hook(THookActionType::MouseButton, button, 0, 0, 0, false);
    }
    void hotkey()
    {
        QVERIFY(m_hook);
        m_hook(THookActionType::ModifierChange, kHookControl, 0, 0, 0, false);
        m_hook(THookActionType::Key, kKeyK, 0, 0, 1, false);
        m_hook(THookActionType::Key, kKeyK, 0, 0, 0, false);
        m_hook(THookActionType::ModifierChange, 0, 0, 0, 0, false);
    }

private slots:
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        m_hook = nullptr;
        m_pointer = QPoint(500, 400);
        m_now = 1000000;
        m_overlays = 0;
        TEditorContext& context = EditorContext();
        context.InstallInputHook = [this](THookCallback cb) {
            m_hook = std::move(cb);
            return true;
        };
        context.RemoveInputHook = [this] { m_hook = nullptr; };
        context.GetMousePos = [this] { return m_pointer; };
        // The program's own windows cover x < 100.
        context.IsOwnWindowAtPoint = [](const QPoint& p) { return p.x() < 100; };
        context.TickCount = [this] { return m_now; };
        context.OnShowActionOverlay = [this](const TMacroAction&) { ++m_overlays; };
        context.CaptureHotkey = TExShortcut(ExShortcut::Control | kKeyK);
    }

    // ---- click ----

    void clickFields_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("params");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("xLabel");
        QTest::newRow("double click") << 3 << QList<int>{1, 0, 10, 20} << 2 << "Double-Click" << "10" << "X:";
        QTest::newRow("release") << 1 << QList<int>{2, 0, 10, 20} << 1 << "Up" << "10" << "X:";
        QTest::newRow("press") << 1 << QList<int>{4, 1, 10, 20} << 1 << "Down" << "10" << "X:";
        QTest::newRow("relative and wiggle") << 3 << QList<int>{0, 0, -5, 7, 0x10001} << 1 << "Click" << "-5"
                                             << "Delta X:";
    }

    /// Each kind of click loads into the controls and saves back unchanged.
    void clickFields()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, params);
        QFETCH(int, count);
        QFETCH(QString, action);
        QFETCH(QString, x);
        QFETCH(QString, xLabel);
        const auto a = actionOf(kind, params, count);
        EditorHarness harness;
        QString shownAction, shownX, shownLabel;
        int button = -1;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TMouseBtnDlg&>(editor);
            shownAction = dlg.ActCombo()->currentText();
            shownX = dlg.XVarCombo()->currentText();
            shownLabel = dlg.XLbl()->text();
            button = dlg.BtnCombo()->currentIndex();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*a, QString(), false));
        QCOMPARE(shownAction, action);
        QCOMPARE(shownX, x);
        QCOMPARE(shownLabel, xLabel);
        QCOMPARE(button, params[0]);
        params.resize(6);
        QCOMPARE(harness.mismatches(*a, {{u"kind"_qs, kind}, {u"count"_qs, count},
                                         {u"params"_qs, ints({params[0], params[1], params[2], params[3], params[4], 0})}}),
                 QString());
    }

    /// A variable name typed into X binds field 10 and saves X as 0; a new click opens with empty coordinates.
    void clickVariableInX()
    {
        EditorHarness harness;
        QString xAtOpen = u"?"_qs;
        harness.script([&](TMacroDlg& editor) {
            xAtOpen = static_cast<TMouseBtnDlg&>(editor).XVarCombo()->currentText();
            EditorHarness::fillAndClose({{u"RelativeCheck"_qs, true}, {u"WiggleCheck"_qs, true},
                                         {u"XVarCombo"_qs, u"counter"_qs}, {u"YVarCombo"_qs, u"33"_qs},
                                         {u"ActCombo"_qs, 0}})(editor);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> a = ExecuteNewActionDialog(3, multi, false);
        QVERIFY(a);
        QCOMPARE(xAtOpen, QString());
        QCOMPARE(a->Param3(), 0);
        QCOMPARE(a->Param4(), 33);
        QCOMPARE(a->Param5(), 0x10001);
        const TMacroAction* binding = a->VarSubActionForField(Field::X, false);
        QVERIFY(binding);
        QCOMPARE(binding->Text(), u"counter"_qs);
        QVERIFY(VariableStore().VarNames().contains(u"counter"_qs));
    }

    void clickCapture_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("msSinceFirst");
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("useHotkey");
        QTest::addColumn<bool>("captured");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("param1");
        QTest::addColumn<int>("count");
        const QPoint out(640, 480), own(50, 480);
        QTest::newRow("single") << -1 << 0 << 1 << out << false << false << true << 3 << 1 << 1;
        QTest::newRow("same within 0.4 s") << 1 << 400 << 1 << out << false << false << true << 3 << 1 << 2;
        QTest::newRow("same after 0.6 s") << 1 << 600 << 1 << out << false << false << true << 3 << 1 << 1;
        QTest::newRow("other button within 0.4 s") << 2 << 400 << 1 << out << false << false << true << 3 << 1 << 1;
        QTest::newRow("over an own window") << -1 << 0 << 0 << own << false << false << false << 1 << 3 << 1;
        QTest::newRow("relative") << -1 << 0 << 0 << out << true << false << false << 1 << 3 << 1;
        QTest::newRow("hot key: position only") << -1 << 0 << -1 << out << false << true << true << 1 << 3 << 1;
    }

    /// A press outside our windows (or the capture hot key) fills the click; a second press of the same
    /// button within half a second makes it a double click. The starting action is a release of X1 at
    /// (7, 8).
    void clickCapture()
    {
        QFETCH(int, first);
        QFETCH(int, msSinceFirst);
        QFETCH(int, button);
        QFETCH(QPoint, at);
        QFETCH(bool, relative);
        QFETCH(bool, useHotkey);
        QFETCH(bool, captured);
        QFETCH(int, kind);
        QFETCH(int, param1);
        QFETCH(int, count);
        const auto a = actionOf(1, {3, 0, 7, 8, relative ? 1 : 0});
        EditorHarness harness;
        int overlays = -1;
        harness.script([&](TMacroDlg& editor) {
            QVERIFY(editor.Recording());
            m_now += 3000;
            if (first >= 0) {
                m_pointer = QPoint(600, 450);
                press(first);
            }
            m_now += msSinceFirst;
            m_pointer = at;
            useHotkey ? hotkey() : press(button);
            overlays = m_overlays;
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*a, QString(), false));
        QCOMPARE(int(a->ActionType()), kind);
        QCOMPARE(a->Param1(), param1);
        QCOMPARE(a->Count(), count);
        QCOMPARE(QPoint(a->Param3(), a->Param4()), captured ? at : QPoint(7, 8));
        QCOMPARE(overlays, (captured ? 1 : 0) + (first >= 0 ? 1 : 0));
        if (useHotkey)
            QCOMPARE(a->Param2(), 0); // still a release
    }

    void captureKeyStaysOffButtons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("captured");
        QTest::newRow("click editor, other window") << 3 << QPoint(600, 450) << true;
        QTest::newRow("click editor, own window") << 3 << QPoint(50, 450) << false;
        QTest::newRow("move editor, other window") << 0 << QPoint(600, 450) << true;
        QTest::newRow("move editor, own window") << 0 << QPoint(50, 450) << false;
    }

    /// The capture hot key (here Space) reaches the capture only: the focused OK button never sees it, so the
    /// editor stays open, over another program's window and over our own alike.
    void captureKeyStaysOffButtons()
    {
        QFETCH(int, kind);
        QFETCH(QPoint, at);
        QFETCH(bool, captured);
        constexpr intptr_t kKeySpace = 49;
        EditorContext().CaptureHotkey = TExShortcut(kKeySpace);
        const auto a = actionOf(kind, {3, 0, 7, 8});
        EditorHarness harness;
        bool openAfterKey = false;
        QPoint shown;
        harness.script([&](TMacroDlg& editor) {
            QVERIFY(editor.Recording());
            m_pointer = at;
            editor.OKBtn()->setFocus();
            QTest::keyPress(editor.OKBtn(), Qt::Key_Space);
            m_hook(THookActionType::Key, kKeySpace, 0, 0, 1, false);
            m_hook(THookActionType::Key, kKeySpace, 0, 0, 0, false);
            QTest::keyRelease(editor.OKBtn(), Qt::Key_Space);
            QTest::qWait(250);
            openAfterKey = editor.isVisible();
            const char* x = kind == 3 ? "XVarCombo" : "StartXVarCombo";
            const char* y = kind == 3 ? "YVarCombo" : "StartYVarCombo";
            shown = QPoint(editor.findChild<QComboBox*>(QLatin1String(x))->currentText().toInt(),
                           editor.findChild<QComboBox*>(QLatin1String(y))->currentText().toInt());
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(*a, QString(), false));
        QVERIFY(openAfterKey);
        QCOMPARE(shown == at, captured);
    }

    /// The captured fields flash: highlighted and bold on the first tick, back on the second, then still.
    void clickCaptureFlashes()
    {
        EditorHarness harness;
        QList<bool> bolds;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TMouseBtnDlg&>(editor);
            press(0);
            QVERIFY(dlg.Flash().AnimTimer().isActive());
            QTRY_COMPARE_WITH_TIMEOUT(dlg.Flash().AnimCount(), 1, 2000);
            bolds << dlg.XVarCombo()->lineEdit()->font().bold();
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.Flash().AnimTimer().isActive(), 2000);
            bolds << dlg.XVarCombo()->lineEdit()->font().bold();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        QVERIFY(ExecuteNewActionDialog(3, multi, false));
        QCOMPARE(bolds, (QList<bool>{true, false}));
    }

    /// The absolute and the relative pair are kept apart: switching shows the other pair and its labels.
    void clickRelativeToggle()
    {
        const auto a = actionOf(3, {0, 0, 100, 200});
        EditorHarness harness;
        QStringList seen;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TMouseBtnDlg&>(editor);
            const auto shown = [&] {
                seen << dlg.XLbl()->text() + dlg.XVarCombo()->currentText() + u"/"_qs + dlg.YVarCombo()->currentText();
            };
            shown();
            dlg.RelativeCheck()->setChecked(true);
            shown();
            dlg.XVarCombo()->setEditText(u"5"_qs);
            dlg.RelativeCheck()->setChecked(false);
            shown();
            dlg.RelativeCheck()->setChecked(true);
            shown();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(*a, QString(), false));
        QCOMPARE(seen, (QStringList{u"X:100/200"_qs, u"Delta X:0/0"_qs, u"X:100/200"_qs, u"Delta X:5/0"_qs}));
    }

    // ---- move ----

    /// Four clicks set start, end, start, end; the bold labels show which point comes next.
    void moveFourClicks()
    {
        EditorHarness harness;
        QList<QList<int>> points;
        QList<bool> startBold;
        QList<bool> endBold;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TMouseMoveDlg&>(editor);
            QVERIFY(dlg.Recording());
            for (int i = 0; i < 4; ++i) {
                startBold << bold(dlg.StartXLbl());
                endBold << bold(dlg.EndXLbl());
                m_pointer = QPoint(200 + 10 * i, 300 + 10 * i);
                press(0);
                const TMacroAction& a = *dlg.MacroAction();
                points << QList<int>{a.Param1(), a.Param2(), a.Param3(), a.Param4()};
            }
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> a = ExecuteNewActionDialog(0, multi, false);
        QVERIFY(a);
        QCOMPARE(points, (QList<QList<int>>{{200, 300, 0, 0}, {200, 300, 210, 310}, {220, 320, 210, 310},
                                            {220, 320, 230, 330}}));
        QCOMPARE(startBold, (QList<bool>{true, false, true, false}));
        QCOMPARE(endBold, (QList<bool>{false, true, false, true}));
        QCOMPARE(m_overlays, 2); // after each end point
        QCOMPARE(harness.mismatches(*a, {{u"kind"_qs, 0}, {u"count"_qs, 1}, {u"params"_qs, ints({220, 320, 230, 330, 0, 0})}}),
                 QString());
    }

    /// Relative mode hides the end row, relabels the start and captures nothing; back in absolute mode the
    /// capture runs again.
    void moveRelative()
    {
        EditorHarness harness;
        bool endShown = true, recording = true, recordingAgain = false;
        QString label;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TMouseMoveDlg&>(editor);
            EditorHarness::apply(editor, {u"RelativeCheck"_qs, true});
            endShown = dlg.EndXLbl()->isVisibleTo(&dlg);
            recording = dlg.Recording();
            label = dlg.StartXLbl()->text();
            EditorHarness::apply(editor, {u"RelativeCheck"_qs, false});
            recordingAgain = dlg.Recording() && dlg.IsStart();
            EditorHarness::apply(editor, {u"RelativeCheck"_qs, true});
            EditorHarness::fillAndClose({{u"StartXVarCombo"_qs, u"-40"_qs}, {u"StartYVarCombo"_qs, u"15"_qs},
                                         {u"DelayCombo"_qs, u"abc"_qs}})(editor);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> a = ExecuteNewActionDialog(0, multi, false);
        QVERIFY(a);
        QVERIFY(!endShown);
        QVERIFY(!recording);
        QVERIFY(recordingAgain);
        QCOMPARE(label, u"Delta X:"_qs);
        QVERIFY(!m_hook);
        QCOMPARE(harness.mismatches(*a, {{u"delay"_qs, 50}, {u"params"_qs, ints({-40, 15, 0, 0, 1, 0})}}), QString());
    }

    void moveOkResult_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QList<int>>("params");
        QTest::addColumn<QString>("typedX");
        QTest::addColumn<QString>("typedDelay");
        QTest::addColumn<bool>("withSub");
        QTest::addColumn<bool>("accepted");
        const QList<int> stored{10, 20, 30, 40};
        QTest::newRow("new") << true << stored << "" << "" << false << true;
        QTest::newRow("unchanged") << false << stored << "" << "" << false << false;
        QTest::newRow("coordinate changed") << false << stored << "11" << "" << false << true;
        QTest::newRow("a coordinate 0") << false << QList<int>{10, 0, 30, 40} << "" << "" << false << true;
        QTest::newRow("duration text changed") << false << stored << "" << "0300" << false << true;
        QTest::newRow("sub-actions") << false << stored << "" << "" << true << true;
    }

    /// OK says Accepted only for a new or a changed move.
    void moveOkResult()
    {
        QFETCH(bool, isNew);
        QFETCH(QList<int>, params);
        QFETCH(QString, typedX);
        QFETCH(QString, typedDelay);
        QFETCH(bool, withSub);
        QFETCH(bool, accepted);
        EditorHarness harness;
        Fills fills;
        if (!typedX.isEmpty())
            fills.push_back({u"StartXVarCombo"_qs, typedX});
        if (!typedDelay.isEmpty())
            fills.push_back({u"DelayCombo"_qs, typedDelay});
        if (isNew) {
            EditorContext().NewActionPreset = {true, QString(), params[0], params[1], params[2], params[3], 1, 300};
            const std::unique_ptr<TMacroAction> a = harness.runNew(0, fills);
            QCOMPARE(a != nullptr, accepted);
            return;
        }
        const auto a = actionOf(0, params, 1, 300);
        if (withSub)
            a->SetVarSubActionForSource(vsLastFoundX, true)->SetText(u"fx"_qs);
        QCOMPARE(harness.runEdit(*a, fills), accepted);
    }

    // ---- wheel ----

    void wheelFields_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("axis");
        QTest::newRow("horizontal") << "Horizontal" << -120 << 4096;
        QTest::newRow("vertical") << "Vertical" << 360 << 2048;
    }

    void wheelFields()
    {
        QFETCH(QString, orientation);
        QFETCH(int, value);
        QFETCH(int, axis);
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> a =
            harness.runNew(2, {{u"WheelCombo"_qs, orientation == u"Horizontal" ? 1 : 0}, {u"ValEdit"_qs, value}});
        QVERIFY(a);
        QCOMPARE(harness.mismatches(*a, {{u"kind"_qs, 2}, {u"params"_qs, ints({axis, value, 0, 0, 0, 0})}}), QString());
        QString shown;
        int shownValue = 0;
        harness.script([&](TMacroDlg& editor) {
            shown = editor.findChild<QComboBox*>(u"WheelCombo"_qs)->currentText();
            shownValue = editor.findChild<QSpinBox*>(u"ValEdit"_qs)->value();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(*a, QString(), false));
        QCOMPARE(shown, orientation);
        QCOMPARE(shownValue, value);
    }

    /// Equal consecutive wheel turns count up; another delta starts again at 1.
    void wheelCounts()
    {
        EditorHarness harness;
        QList<int> counts;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TMouseWheelDlg&>(editor);
            for (int i = 0; i < 3; ++i) {
                m_hook(THookActionType::MouseWheel, HookWheelAxis::Vertical, -120, 0, 0, false);
                counts << dlg.MacroAction()->Count();
            }
            m_hook(THookActionType::MouseWheel, HookWheelAxis::Vertical, 240, 0, 0, false);
            counts << dlg.MacroAction()->Count();
            m_hook(THookActionType::MouseWheel, HookWheelAxis::Horizontal, 240, 0, 0, false);
            counts << dlg.MacroAction()->Count();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> a = ExecuteNewActionDialog(2, multi, false);
        QVERIFY(a);
        QCOMPARE(counts, (QList<int>{1, 2, 3, 1, 1}));
        QCOMPARE(harness.mismatches(*a, {{u"count"_qs, 1}, {u"params"_qs, ints({4096, 240, 0, 0, 0, 0})}}), QString());
    }
};

QTEST_MAIN(TestMouseEditors)
#include "TestMouseEditors.moc"
