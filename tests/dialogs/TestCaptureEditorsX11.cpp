// SPDX-License-Identifier: GPL-3.0-or-later
// The capturing editors on a real X server, with the program's real hook, blocking, pointer and screen:
// xdotool plays the user, qv-testapp is the other program behind the editor.
#include "app/ProcessHooks.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/HotkeyDlg.h"
#include "dialogs/KeyDlg.h"
#include "dialogs/PixelDlg.h"
#include "dialogs/WaitEventDlgs.h"
#include "model/ExShortcuts.h"
#include "model/MacroActions.h"
#include "model/ui/ExHotkeyEdit.h"
#include "platform/Platform.h"
#include "tests/platform/X11TestApp.h"
#include "tests/support/EditorHarness.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

/// Only reached on a failure or a very busy machine.
constexpr int kPatience = 20000;
constexpr int kKeyK = 40;

/// The editor out of qv-testapp's way, focused as its show left it.
void placeEditor(TMacroDlg& editor)
{
    editor.move(0, 0);
    QTest::qWait(100);
}

} // namespace

class TestCaptureEditorsX11 : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::PlatformServices> m_platform;

private slots:
    void initTestCase()
    {
        if (!xdotool({u"version"_qs}))
            QSKIP("xdotool is not installed");
        m_platform = platform::createPlatform();
        if (m_platform->backendName != u"x11")
            QSKIP("no X server with XTEST and XInput2");
        BindProcessHooks(*m_platform);
    }

    void cleanupTestCase()
    {
        UnbindProcessHooks();
        m_platform.reset();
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
            placeEditor(editor);
            QTRY_VERIFY_WITH_TIMEOUT(dlg.KeyCombo()->hasFocus() && dlg.Recording(), kPatience);
            QVERIFY(xdotool({u"key"_qs, u"F5"_qs}));
            QTRY_COMPARE_WITH_TIMEOUT(dlg.KeyCombo()->currentText(), u"F5"_qs, kPatience);
            selected = dlg.KeyCombo()->currentText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(5, multi, false);
        QVERIFY(action);
        QCOMPARE(action->Param1(), 96);
        QTest::qWait(300);
        QVERIFY2(app.named(u"keypress"_qs).isEmpty(), qPrintable(app.report(u"no key"_qs)));
    }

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
            placeEditor(editor);
            QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus() && editor.Recording(), kPatience);
            QVERIFY(xdotool({u"key"_qs, u"ctrl+shift+k"_qs}));
            QTRY_COMPARE_WITH_TIMEOUT(field->Hotkey(), TExShortcut(ExShortcut::Control | ExShortcut::Shift | kKeyK),
                                      kPatience);
            QTest::qWait(THotkeyDlg::CloseQuietMs + 100); // the hot-key press editor waits for quiet keys
            shown = field->text();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(TActionType(kind), multi, false);
        QVERIFY(action);
        QCOMPARE(shown, u"Shift-Ctrl-K"_qs);
        QCOMPARE(action->Param1(), int(ExShortcut::Control | ExShortcut::Shift | kKeyK));
        QVERIFY2(app.named(u"keypress"_qs).isEmpty(), qPrintable(app.report(u"no key"_qs)));
    }

    /// The editor follows the pointer over qv-testapp's colours until the capture hot key freezes a pixel.
    void pixelEditorFollowsAndFreezes()
    {
        TestApp app({u"--frame"_qs, u"600,300,400,300"_qs, u"--colour"_qs, u"0,0,200,300,#ff8000"_qs, u"--colour"_qs,
                     u"200,0,200,300,#2080c0"_qs});
        const QJsonObject ready = app.waitFor(u"ready"_qs);
        QVERIFY(!ready.isEmpty());
        const QPoint origin(ready[u"x"].toInt(), ready[u"y"].toInt());
        EditorContext().CaptureHotkey = TExShortcut(ExShortcut::Control | kKeyK);
        int overlays = 0;
        EditorContext().OnShowActionOverlay = [&overlays](const TMacroAction&) { ++overlays; };
        EditorHarness harness;
        QString frozen, later;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TPixelDlg&>(editor);
            placeEditor(editor);
            auto* colour = dlg.findChild<QLineEdit*>(u"ColorEdit"_qs);
            auto* x = dlg.findChild<QSpinBox*>(u"xEdit"_qs);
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
            QTest::qWait(3 * TPixelDlg::RecIntervalMs);
            later = colour->text();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(9, multi, false);
        QVERIFY(action);
        QCOMPARE(frozen, u"2080C0"_qs);
        QCOMPARE(later, u"2080C0"_qs);
        QCOMPARE(quint32(action->Param3()), 0xFF2080C0u);
        QCOMPARE(action->Param1(), origin.x() + 300);
    }
};

QTEST_MAIN(TestCaptureEditorsX11)
#include "TestCaptureEditorsX11.moc"
