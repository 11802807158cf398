// SPDX-License-Identifier: GPL-3.0-or-later
// The image and barcode capture editors: the area and the variable, the barcode timeout with its memory and
// jump target, and the barcode test on a fake hook and dialog service.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/GetImageDlg.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MacroDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

/// What the barcode editor shows: the seconds and the jump target's text.
struct TimeoutShown {
    // Starts at -1 with an empty target, so a script that never ran fails the comparisons instead
    // of passing by chance.
    int seconds = -1;
    QString target;
};

// Looks both fields up by object name and uses the pointers at once, so the editor passed in must
// be one that has "TimeoutEdit" and "JumpCombo". The target is read as shown text, so a typed
// label is read the same way as a list entry.
TimeoutShown timeoutOf(TMacroDlg& editor)
{
    return {editor.findChild<QSpinBox*>(u"TimeoutEdit"_qs)->value(),
            editor.findChild<QComboBox*>(u"JumpCombo"_qs)->currentText()};
}

} // namespace

// The tests share one pattern: the harness is given a script, the Execute... call opens the editor
// and the script runs on it, copying what it sees into locals. The checks on those locals and on
// the resulting action follow once the editor has closed. A failed check inside a script leaves
// that lambda alone, not the test, which is why the important values are carried out.
class TestCaptureDlgs : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeDialogService> m_dialogService;
    // Holds the window calls and the hook's read in the order they happen, so barcodeTest can
    // compare the whole sequence in one go.
    QStringList m_log;

private slots:
    // Qt Test runs this before each test function and each data row. The resets come first and the
    // fakes are installed afterwards, so every row starts with the same context, an empty log and
    // no barcode hook.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        OnExecGetBarcode = nullptr;
        // The fixture owns the service and the context gets a bare pointer to it, so a new service
        // must be put into the context each time the old one is replaced here.
        m_dialogService = std::make_unique<FakeDialogService>();
        m_log.clear();
        TEditorContext& context = EditorContext();
        context.DialogService = m_dialogService.get();
        context.MinimizeWindows = [this](QWidget&, bool minimize) { m_log << (minimize ? u"minimize"_qs : u"restore"_qs); };
        context.ActivateProcess = [this](std::int64_t) {
            m_log << u"front"_qs;
            return 0;
        };
        // "L1" is the one label offered to the editors. That makes "Elsewhere" in
        // barcodeTypedLabelRoundTrips a label the list does not know.
        EditorContext().OnGetLabelNames = [](QStringList& names) { names << u"L1"_qs; };
    }

    // The hook set in barcodeTest captures that function's locals by reference. Clearing it here
    // also covers a test that returned early from a failed check, so a later test can't call into
    // a dead stack frame.
    void cleanup() { OnExecGetBarcode = nullptr; }

    void newActionsOpenOnTheEntireDesktop_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("image") << 28;
        QTest::newRow("barcode") << 29;
    }

    /// A new action opens on "Entire desktop" even when a preset gave it an area; the variable typed is the
    /// target label.
    void newActionsOpenOnTheEntireDesktop()
    {
        QFETCH(int, kind);
        VariableStore().AddVarName(u"known"_qs);
        EditorHarness harness;
        int where = -1;
        QStringList names;
        harness.script([&](TMacroDlg& editor) {
            auto* combo = editor.findChild<QComboBox*>(u"WhereCombo"_qs);
            where = combo->currentIndex();
            auto* var = editor.findChild<QComboBox*>(u"VarCombo"_qs);
            for (int i = 0; i < var->count(); ++i)
                names << var->itemText(i);
            // The opening state is copied before this line changes it. The script then picks entry
            // 1 of the area list, and the finished action must carry the preset's area: 10, 20,
            // 30, 40 come back, while the preset's fifth number 1 becomes 0.
            EditorHarness::fillAndClose({{u"VarCombo"_qs, u"shot"_qs}, {u"WhereCombo"_qs, 1}})(editor);
        });
        EditorContext().NewActionPreset = {true, QString(), 10, 20, 30, 40, 1, 0};
        bool multi = false;
        const std::unique_ptr<TMacroAction> a = ExecuteNewActionDialog(TActionType(kind), multi, false);
        QVERIFY(a);
        QCOMPARE(where, 0);
        QVERIFY(names.contains(u"known"_qs));
        QCOMPARE(harness.mismatches(*a, {{u"kind"_qs, kind}, {u"targetLabel"_qs, u"shot"_qs},
                                         {u"params"_qs, ints({10, 20, 30, 40, 0, 0})}}),
                 QString());
        // The low 16 bits are compared alone, so this check says nothing about the high word.
        QCOMPARE(a->ExtraData() & 0xFFFF, 3);
        QVERIFY(VariableStore().VarNames().contains(u"shot"_qs));
    }

    /// The image capture editor leaves the timeout fields as they are.
    void imageCaptureKeepsDelayAndTimeoutLabel()
    {
        TMacroAction a;
        a.SetActionType(28);
        // Both halves of this number are non-zero (1 * 65536 + 0x2345), so an editor that rewrote
        // just one of them would be noticed. The script changes the variable name and nothing
        // else, and every other field must come back as set here.
        a.SetDelay(0x12345);
        a.SetTimeoutLabel(u"$START"_qs);
        a.SetExtraData(2);
        a.SetParam1(5);
        a.SetParam3(50);
        a.SetParam4(60);
        a.SetTargetLabel(u"pic"_qs);
        EditorHarness harness;
        QVERIFY(harness.runEdit(a, {{u"VarCombo"_qs, u"pic2"_qs}}));
        QCOMPARE(harness.mismatches(a, {{u"delay"_qs, 0x12345}, {u"timeoutLabel"_qs, u"$START"_qs},
                                        {u"targetLabel"_qs, u"pic2"_qs}, {u"extra"_qs, 2},
                                        {u"params"_qs, ints({5, 0, 50, 60, 0, 0})}}),
                 QString());
    }

    /// A fresh run proposes 120 seconds and "Next"; after confirming 30 seconds and "Start", the next new
    /// action proposes 30 seconds but still "Next".
    void barcodeRemembersTheTimeout()
    {
        EditorHarness harness;
        TimeoutShown first, second;
        harness.script([&](TMacroDlg& editor) {
            first = timeoutOf(editor);
            EditorHarness::fillAndClose({{u"TimeoutEdit"_qs, 30}, {u"JumpCombo"_qs, u"Start"_qs}})(editor);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> a = ExecuteNewActionDialog(29, multi, false);
        QVERIFY(a);
        // The delay packs two values: the high word is the kind of jump and the low word the
        // seconds. "Start" is stored as kind 4 with the label $START, giving 4 * 65536 + 30 =
        // 262174.
        QCOMPARE(harness.mismatches(*a, {{u"delay"_qs, 4 * 65536 + 30}, {u"timeoutLabel"_qs, u"$START"_qs}}), QString());
        // The second editor is cancelled, so it yields no action. What it shows can come from
        // nothing but the first confirmation.
        harness.script([&](TMacroDlg& editor) {
            second = timeoutOf(editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteNewActionDialog(29, multi, false));
        QCOMPARE(first.seconds, 120);
        QCOMPARE(first.target, u"Next"_qs);
        QCOMPARE(second.seconds, 30);
        QCOMPARE(second.target, u"Next"_qs);
    }

    // The high word picks the shown target: 1 to 3 are the fixed entries, 4 shows the action's own
    // label, and a number outside that range, here 7, falls back to "End".
    void barcodeLoadsTheTarget_data()
    {
        QTest::addColumn<int>("highWord");
        QTest::addColumn<QString>("target");
        QTest::newRow("1") << 1 << "Next";
        QTest::newRow("2") << 2 << "Start";
        QTest::newRow("3") << 3 << "End";
        QTest::newRow("4") << 4 << "L1";
        QTest::newRow("other") << 7 << "End";
    }

    void barcodeLoadsTheTarget()
    {
        QFETCH(int, highWord);
        QFETCH(QString, target);
        TMacroAction a;
        a.SetActionType(29);
        a.SetDelay(highWord * 65536 + 45);
        // The label is set in every row but may show up in row "4" alone, which proves that the
        // high word decides and not the presence of a label. For row "other" the delay is 7 *
        // 65536 + 45, and the seconds must still read 45.
        a.SetTimeoutLabel(u"L1"_qs);
        EditorHarness harness;
        TimeoutShown shown;
        harness.script([&](TMacroDlg& editor) {
            shown = timeoutOf(editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(a, QString(), false));
        QCOMPARE(shown.seconds, 45);
        QCOMPARE(shown.target, target);
    }

    /// A label typed that the list does not know is stored as the target and shown again.
    void barcodeTypedLabelRoundTrips()
    {
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> a = harness.runNew(29, {{u"JumpCombo"_qs, u"Elsewhere"_qs}});
        QVERIFY(a);
        QCOMPARE(a->TimeoutLabel(), u"Elsewhere"_qs);
        TimeoutShown shown;
        harness.script([&](TMacroDlg& editor) {
            shown = timeoutOf(editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(*a, QString(), false));
        QCOMPARE(shown.target, u"Elsewhere"_qs);
    }

    void barcodeTest_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("found") << true << "ABC" << "Found QR/Barcode:\nABC";
        QTest::newRow("none") << false << "" << "QR/Barcode not found!";
    }

    /// Test saves, minimizes, reads once 300 ms later through the hook (waiting allowed), restores and brings
    /// the program to the front, then says what it found.
    void barcodeTest()
    {
        QFETCH(bool, found);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QString readVariable;
        // Starts as true, the opposite of what the last check wants, so the test fails if the hook
        // is never called. The hook's third argument is called wait below but lands in this
        // variable: false is the value under which waiting is allowed.
        bool noWait = true;
        OnExecGetBarcode = [&](TMacroAction* act, int&, bool wait, const TSearchTextResultProc& result) {
            m_log << u"read"_qs;
            readVariable = act->TargetLabel();
            noWait = wait;
            result(found, value);
            return found ? TWaitCheckResult::wcrOK : TWaitCheckResult::wcrTimeout;
        };
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"VarCombo"_qs, u"code"_qs});
            EditorHarness::click(editor, u"TestBtn"_qs);
            // Straight after the click only the minimizing has happened; the read must come later
            // from the event loop. The next line keeps that loop running until the message
            // appears.
            QCOMPARE(m_log, QStringList{u"minimize"_qs});
            QTRY_COMPARE(m_dialogService->buttonsDialogs().size(), std::size_t(1));
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(29, multi, false));
        // The message alone would not show the order. This compares the complete log, so a second
        // read or a restore before the read fails too.
        QCOMPARE(m_log, (QStringList{u"minimize"_qs, u"read"_qs, u"restore"_qs, u"front"_qs}));
        QCOMPARE(readVariable, u"code"_qs);
        QVERIFY(!noWait);
        QCOMPARE(m_dialogService->buttonsDialogs().front().Text, message);
    }

    /// Without the barcode hook Test does nothing.
    void barcodeTestWithoutHook()
    {
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::click(editor, u"TestBtn"_qs);
            // Waits 100 ms beyond the editor's own delay, so a read that had been scheduled would
            // have run by now. The empty log afterwards also rules out that the windows were
            // minimized.
            QTest::qWait(TGetBQRCodeDlg::FindDelayMs + 100);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(29, multi, false));
        QVERIFY(m_log.isEmpty());
        QVERIFY(m_dialogService->buttonsDialogs().empty());
    }
};

// The class with Q_OBJECT lives in this source file, so the generated moc code is included below
// it, where the class is already known.
QTEST_MAIN(TestCaptureDlgs)
#include "TestCaptureDlgs.moc"
