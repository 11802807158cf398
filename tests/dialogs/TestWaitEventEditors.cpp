// SPDX-License-Identifier: GPL-3.0-or-later
// The wait-for-text and wait-for-file editors, and the remembered values of every waiting editor's kind.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/WaitEventDlgs.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

// The members are filled by position in shownIn() and in the expected values. Both targets are
// strings, so swapping them compiles; keep the order seconds, timeout target, found target. The -1
// marks a value that was not read.
struct Shown {
    int seconds = -1;
    QString timeoutTarget;
    QString foundTarget;
    bool operator==(const Shown&) const = default;
};

// QCOMPARE finds this overload through the argument type and uses it to print a mismatch. The
// found target is printed before the timeout target, the reverse of the member order. QTest frees
// the returned buffer.
char* toString(const Shown& s)
{
    return QTest::toString(QStringLiteral("%1 / %2 / %3").arg(s.seconds).arg(s.foundTarget, s.timeoutTarget));
}

// JumpCombo holds the target for the timeout and LabelCombo the one for a successful wait. The
// order here must follow the members of Shown.
Shown shownIn(TMacroDlg& editor)
{
    return {editor.findChild<QSpinBox*>(u"TimeoutEdit"_qs)->value(),
            editor.findChild<JumpTargetCombo*>(u"JumpCombo"_qs)->currentText(),
            editor.findChild<JumpTargetCombo*>(u"LabelCombo"_qs)->currentText()};
}

} // namespace

class TestWaitEventEditors : public QObject
{
    Q_OBJECT

private:
    // QTest uses one test object for the whole run, so this service lives across tests. The editor
    // context points to it, and init() replaces its contents.
    FakeDialogService m_dialogs;

    /// What a new editor of `kind` proposes; then confirms it with `fills` (or cancels without).
    Shown openNew(int kind, const Fills& fills = {}, bool ok = false)
    {
        EditorHarness harness;
        Shown shown;
        harness.script([&](TMacroDlg& editor) {
            shown = shownIn(editor);
            for (const Fill& fill : fills)
                EditorHarness::apply(editor, fill);
            EditorHarness::click(editor, ok ? u"OKBtn"_qs : u"CancelBtn"_qs);
        });
        // The created action is dropped: callers want the proposal and, after OK, the effect on
        // the remembered values.
        bool multi = false;
        (void)ExecuteNewActionDialog(TActionType(kind), multi, false);
        return shown;
    }

private slots:
    // Assigning a new service drops queued answers and recorded dialogs of the previous test. The
    // pointer is set after the context reset so that the reset cannot undo it.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        m_dialogs = FakeDialogService();
        EditorContext().DialogService = &m_dialogs;
    }

    /// Each kind keeps its own last confirmed timeout and found target.
    void memoryPerKind()
    {
        const Shown fresh{120, u"End"_qs, u"Next"_qs};
        QCOMPARE(openNew(19), fresh);
        // Confirms 30 seconds and the target Start for kind 19. The timeout target is left alone,
        // so End is expected again in the next proposal.
        openNew(19, {{u"FileEdit"_qs, u"/tmp/x"_qs}, {u"TimeoutEdit"_qs, 30}, {u"LabelCombo"_qs, u"Start"_qs}}, true);
        QCOMPARE(openNew(19), (Shown{30, u"End"_qs, u"Start"_qs}));
        // Kinds 15 and 9 still propose 120 seconds and Next, although kind 19 has just been
        // confirmed with other values.
        QCOMPARE(openNew(15), fresh);
        QCOMPARE(openNew(9), fresh);
        // An existing action shows its own values.
        TMacroAction action;
        action.SetActionType(19);
        // The seconds sit in the low word, so MakeLong(5, 4) is 4 * 65536 + 5 = 262149 and the
        // editor must show 5. The remembered 30 must not appear.
        action.fDelay = MakeLong(5, 4);
        action.fTimeoutLabel = QStringLiteral("L2");
        // An empty stored target is shown as Next, not as the remembered Start.
        action.fTargetLabel = QString();
        EditorHarness harness;
        Shown shown;
        harness.script([&](TMacroDlg& editor) {
            shown = shownIn(editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shown, (Shown{5, u"L2"_qs, u"Next"_qs}));
    }

    // The number serves both as the index in the combo box and as the value saved in Param1, so
    // the order of the combo entries is part of the stored format.
    void fileChangeKinds_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("existence") << 0;
        QTest::newRow("non-existence") << 1;
        QTest::newRow("change") << 2;
        QTest::newRow("attribute change") << 3;
    }

    void fileChangeKinds()
    {
        QFETCH(int, change);
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action =
            harness.runNew(19, {{u"ChangeCombo"_qs, change}, {u"TimeoutEdit"_qs, 9}});
        QVERIFY(action);
        // The targets were not touched, and what is stored differs from what is shown: Next is
        // saved as $NEXT and End as $END. The delay packs 9 seconds as 4 * 65536 + 9 = 262153.
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, 19}, {u"count"_qs, 1}, {u"delay"_qs, MakeLong(9, 4)},
                                              {u"targetLabel"_qs, u"$NEXT"_qs}, {u"timeoutLabel"_qs, u"$END"_qs}}),
                 QString());
        QCOMPARE(action->Param1(), change);
        QString shown;
        // Opens the saved action again to test the reading direction, and cancels since the text
        // of the selected entry is enough.
        harness.script([&](TMacroDlg& editor) {
            shown = editor.findChild<QComboBox*>(u"ChangeCombo"_qs)->currentText();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shown, (QStringList{u"File existence"_qs, u"File non-existence"_qs, u"File change"_qs,
                                     u"File attribute change"_qs}.at(change)));
    }

    void textWithVariableRoundTrips_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("wait for text") << 15 << "say {#get x} twice";
        QTest::newRow("wait for file") << 19 << "/tmp/{#get folder}/done.txt";
    }

    // Opens a stored text, confirms it untouched and expects the same text back. In between, the
    // variable reference exists as an embedded object in the field, so saving has to turn it back
    // into its written form.
    void textWithVariableRoundTrips()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        TMacroAction action;
        action.SetActionType(TActionType(kind));
        action.fText = text;
        EditorHarness harness;
        QString plain;
        harness.script([&](TMacroDlg& editor) {
            auto* field = editor.findChild<VarRichEdit*>(kind == 15 ? u"CharsEdit"_qs : u"FileEdit"_qs);
            plain = field->toPlainText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(plain.count(QChar::ObjectReplacementCharacter), 1); // the variable shows as one label
        // A label beside leftover markup would satisfy the count above, so the raw reference must
        // also be gone from the visible text.
        QVERIFY(!plain.contains(u"{#get"_qs));
        QCOMPARE(action.fText, text);
        QCOMPARE(int(action.ActionType()), kind);
    }

    void browseStartsInTheApplicationsFolder_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void browseStartsInTheApplicationsFolder()
    {
        QFETCH(bool, chosen);
        // The answer has to be queued before the editor opens, because Browse is clicked while the
        // dialog call is still running. An empty optional plays a cancelled file dialog.
        m_dialogs.answerOpenDlg({chosen ? std::optional<QString>(u"/opt/app/watched.log"_qs) : std::nullopt});
        TMacroAction action;
        action.SetActionType(19);
        action.fText = QStringLiteral("/old/path");
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::click(editor, u"BrowseBtn"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(m_dialogs.openDialogs().size(), std::size_t(1));
        // The start folder does not follow the path already in the field, /old/path. Cancelling
        // the file dialog leaves that path as it was.
        QCOMPARE(m_dialogs.openDialogs().front().StartFolder, ApplicationsFolder());
        QCOMPARE(action.fText, chosen ? u"/opt/app/watched.log"_qs : u"/old/path"_qs);
    }

    void enterConfirmsOnlyFromTheSingleLinePath()
    {
        EditorHarness harness;
        QList<bool> open;
        harness.script([&](TMacroDlg& editor) {
            auto* text = editor.findChild<VarRichEdit*>(u"CharsEdit"_qs);
            text->setFocus();
            QTest::keyClicks(text, u"ab"_qs);
            // In the multi-line text field Return must insert a line break. The letters typed
            // afterwards show that the field still takes input.
            QTest::keyClick(text, Qt::Key_Return);
            QTest::keyClicks(text, u"cd"_qs);
            // Gives a close that was triggered by Return time to take effect before the visibility
            // is recorded.
            QTest::qWait(200);
            open << editor.isVisible();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(15, multi, false);
        QVERIFY(action);
        QCOMPARE(open, QList<bool>{true});
        // The line break is stored as CR LF, not as the single line feed of the widget's plain
        // text.
        QCOMPARE(action->fText, u"ab\r\ncd"_qs);

        // This step does not click OK. Return in the path field has to confirm the editor by
        // itself, and the action returned below shows that it did.
        harness.script([&](TMacroDlg& editor) {
            auto* path = editor.findChild<VarRichEdit*>(u"FileEdit"_qs);
            path->setFocus();
            QTest::keyClicks(path, u"/tmp/f"_qs);
            QTest::keyClick(path, Qt::Key_Return);
        });
        const std::unique_ptr<TMacroAction> file = ExecuteNewActionDialog(19, multi, false);
        QVERIFY(file);
        QCOMPARE(file->fText, u"/tmp/f"_qs);
    }
};

QTEST_MAIN(TestWaitEventEditors)
#include "TestWaitEventEditors.moc"
