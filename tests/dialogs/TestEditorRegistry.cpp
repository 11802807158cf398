// SPDX-License-Identifier: GPL-3.0-or-later
// Which editor opens for which kind, and the two routines that open editors for new and existing actions.
#include "TestEditors.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/EditorHarness.h"

#include <QBuffer>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Checks the lookup from action kind to editor, then runs ExecuteNewActionDialog and
// ExecuteEditActionDialog through that lookup. Lookup tests call FindEditorRow directly and open
// no window; the others queue a script on an EditorHarness, call one of the two routines and
// compare the action, often as streamed bytes or JSON, with what was expected. The editor context,
// the variable store and the factory table are shared by the tests: init resets the first two and
// installs a counter for bringing the main window to the front, while a test that sets the factory
// for kind 0 clears it at its own end.
QByteArray streamBytes(const TMacroAction& a)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    a.SaveToStream(buffer);
    return buffer.data();
}

/// Changes every input control of an editor the way a user could, then presses Cancel.
void changeEverythingThenCancel(TMacroDlg& editor)
{
    // The search is recursive and ignores visibility, so controls on hidden pages are changed too.
    // It also returns the line edits inside combo boxes and spin boxes; the line edit branch skips
    // those, as their owners are changed through their own branches.
    for (QWidget* w : editor.findChildren<QWidget*>()) {
        // Steps to a value that differs from the present one: with a range of 0 to 99, 5 becomes 6
        // and 99 wraps to 0. Fixed combo boxes wrap in the same way, so with three entries index 2
        // goes to 0.
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(spin->value() == spin->maximum() ? spin->minimum() : spin->value() + 1);
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            check->toggle();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->isEditable() ? combo->setEditText(QStringLiteral("changed"))
                                : combo->setCurrentIndex(combo->count() > 1 ? (combo->currentIndex() + 1) % combo->count() : 0);
        else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !qobject_cast<QComboBox*>(w->parent()) &&
                                                           !qobject_cast<QAbstractSpinBox*>(w->parent()))
            edit->setText(QStringLiteral("changed"));
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            memo->setPlainText(QStringLiteral("changed"));
        else if (auto* rich = qobject_cast<VarRichEdit*>(w))
            rich->SetTextWithVariables(QStringLiteral("changed {#get v}"));
        else if (auto* radio = qobject_cast<QRadioButton*>(w); radio && !radio->isChecked())
            radio->setChecked(true);
    }
    editor.SaveMacroAction(); // even a copy written through must not reach the original
    EditorHarness::click(editor, QStringLiteral("CancelBtn"));
}

// Returns the base class pointer so that the function can be handed to SetEditorFactory as it is.
std::unique_ptr<TMacroDlg> makeTestDlg()
{
    return std::make_unique<TTestDlg>();
}

} // namespace

class TestEditorRegistry : public QObject
{
    Q_OBJECT

private:
    // Calls of BringMainWindowToFront since the last init. One test object serves the whole run,
    // so the counter has to be set back for each test.
    int m_fronts = 0;

private slots:
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        m_fronts = 0;
        // Installed after ResetEditorContext, which would otherwise discard the hook and leave the
        // counter at 0.
        EditorContext().BringMainWindowToFront = [this] { ++m_fronts; };
    }

    void factoryTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("keyword");
        // Empty strings stand for a kind that must have no row: -1, 34, 36 and 46. Some kinds
        // share an editor, such as 1 and 3 with TMouseBtnDlg, so the class name does not identify
        // the kind.
        struct Row {
            int kind;
            const char* cls;
            const char* keyword;
        };
        // clang-format off
        const Row rows[] = {
            {-1, "", ""}, {0, "TMouseMoveDlg", "move"}, {1, "TMouseBtnDlg", "click"}, {2, "TMouseWheelDlg", "wheel"},
            {3, "TMouseBtnDlg", "click"}, {4, "TKeyDlg", "key"}, {5, "TKeyDlg", "key"}, {6, "TCharsDlg", "text"},
            {7, "TSleepDlg", "wait"}, {8, "TWindowDlg", "window"}, {9, "TPixelDlg", "pixel"},
            {10, "TCharsDlg", "text"}, {11, "TGotoDlg", "goto"}, {12, "TRepeatDlg", "repeat"},
            {13, "THotkeyDlg", "hk"}, {14, "TWaitKeyDlg", "waitkey"}, {15, "TWaitTextDlg", "waittext"},
            {16, "TRunDlg", "run"}, {17, "TFindPicDlg", "findpic"}, {18, "TSmartClickDlg", "smartclick"},
            {19, "TWaitFileDlg", "waitfile"}, {20, "TOCRDlg", "ocr"}, {21, "TRandomDlg", "random"},
            {22, "TIncDlg", "inc"}, {23, "TLoopTextParamDlg", "paramlist"}, {24, "TSetVarDlg", "setvar"},
            {25, "TGetVarDlg", "getvar"}, {26, "TVarCondDlg", "cond"}, {27, "TGetTextDlg", "textcapture"},
            {28, "TGetImageDlg", "bitmapcapture"}, {29, "TGetBQRCodeDlg", "barcode"},
            {30, "TNotifDlg", "notification"}, {31, "TMsgBoxDlg", "msgbox"}, {32, "TExecMacroDlg", "embed"},
            {33, "TOpenAITextDlg", "ai_text"}, {34, "", ""}, {35, "TCalcDlg", "calc"}, {36, "", ""},
            {37, "TOAIPicDlg", "ai_image"}, {38, "TOAIGenPicDlg", "ai_imagegenerate"},
            {39, "TSaveFileMacroDlg", "save"}, {40, "TOAIEditPicDlg", "ai"},
            {41, "TWaitScreenChangeDlg", "waitchange"}, {42, "THTTPReqDlg", "httpreq"},
            {43, "TLoopTextDlg", "datalist"}, {44, "TAIMouseDlg", "aimouse"}, {45, "TWaitTimeDlg", "waittime"},
            {46, "", ""},
        };
        // clang-format on
        for (const Row& row : rows)
            QTest::addRow("kind %d", row.kind) << row.kind << row.cls << row.keyword;
    }

    void factoryTable()
    {
        QFETCH(int, kind);
        QFETCH(QString, className);
        QFETCH(QString, keyword);
        const EditorRow* row = FindEditorRow(kind);
        // Both sides must agree: a kind with a class name needs a row, and a kind without one must
        // give null. Only then is the row read.
        QCOMPARE(row != nullptr, !className.isEmpty());
        if (row) {
            QCOMPARE(QString::fromLatin1(row->className), className);
            QCOMPARE(QString::fromLatin1(row->helpKeyword), keyword);
        }
    }

    void dataListRuleForKind23_data()
    {
        QTest::addColumn<int>("highHalf");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("className");
        // Only an existing action whose high half is exactly 1 gets TLoopTextDlg. The rows with 0
        // and 2 rule out a test for "not zero" or "at least 1".
        QTest::newRow("edit, high 1") << 1 << true << "TLoopTextDlg";
        QTest::newRow("edit, high 0") << 0 << true << "TLoopTextParamDlg";
        QTest::newRow("edit, high 2") << 2 << true << "TLoopTextParamDlg";
        QTest::newRow("new") << 1 << false << "TLoopTextParamDlg";
    }

    void dataListRuleForKind23()
    {
        QFETCH(int, highHalf);
        QFETCH(bool, editing);
        QFETCH(QString, className);
        TMacroAction action;
        action.SetActionType(23);
        // The half under test goes above a low half of 7: for 1 the value is 65536 + 7 = 65543.
        // The low half is not zero, so a comparison of the whole number with 1 would fail.
        action.SetParam5(MakeLong(7, std::uint16_t(highHalf)));
        // A null action stands for a new one. In the "new" row the action still carries a high
        // half of 1, but the lookup never sees it.
        const EditorRow* row = FindEditorRow(23, editing ? &action : nullptr);
        QVERIFY(row);
        QCOMPARE(QString::fromLatin1(row->className), className);
    }

    void kindsWithoutEditorShowNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("beep") << 34;
        QTest::newRow("phrase") << 36;
        QTest::newRow("none") << -1;
    }

    void kindsWithoutEditorShowNothing()
    {
        QFETCH(int, kind);
        EditorHarness harness;
        // Starts as true so that the check below proves the call itself cleared it.
        bool multi = true;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(TActionType(kind), multi, false);
        // A kind without an editor still yields a new action of that kind, whereas editing such an
        // action returns false because there is nothing to confirm.
        QVERIFY(action);
        QCOMPARE(int(action->ActionType()), kind);
        QVERIFY(!multi);
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(harness.runs(), 0);
        // One for each of the two calls, although neither opened a window.
        QCOMPARE(m_fronts, 2);
    }

    /// Every kind with an editor opens one (its own or the placeholder); OK keeps the kind, Cancel returns
    /// nothing. The editors whose OK waits for a captured shortcut open with OK disabled.
    void everyKindOpens()
    {
        const QList<int> okWaitsForInput{13, 14};
        EditorHarness harness;
        for (int kind = 0; kind <= kMaxActionType; ++kind) {
            // No window opens for such a kind, so a script queued for it would stay in the queue
            // and be played in the next kind's editor.
            if (!FindEditorRow(kind))
                continue;
            bool okEnabled = false;
            harness.script([&okEnabled, kind](TMacroDlg& editor) {
                // Read before any field is filled, so it shows the state in which the editor
                // opens.
                okEnabled = editor.OKBtn()->isEnabled();
                if (kind == 39) // a new save-variable action starts on File, which needs a path
                    EditorHarness::apply(editor, {u"ClbRadio"_qs, true});
                // The variable these kinds cannot do without, and an expression that calculates.
                if (kind == 24)
                    EditorHarness::apply(editor, {u"VarEdit"_qs, u"v"_qs});
                if (kind == 26 || kind == 35 || kind == 39)
                    EditorHarness::apply(editor, {u"VarCombo"_qs, u"v"_qs});
                if (kind == 35)
                    EditorHarness::apply(editor, {u"InputEdit"_qs, u"1"_qs});
                // Where OK is disabled a click on it would do nothing and the modal editor would
                // stay open, so these kinds leave through Cancel.
                EditorHarness::click(editor, okEnabled ? QStringLiteral("OKBtn") : QStringLiteral("CancelBtn"));
            });
            bool multi = false;
            std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(TActionType(kind), multi, false);
            QVERIFY(!harness.lastTimedOut());
            // The two sides must differ: kind 7 gives true against false, kind 13 gives false
            // against true. The kind is printed on failure because the loop has no data rows to
            // name it.
            QVERIFY2(okEnabled != okWaitsForInput.contains(kind), qPrintable(QString::number(kind)));
            QCOMPARE(action != nullptr, okEnabled);
            if (action)
                QCOMPARE(int(action->ActionType()), kind);
            const EditorRow* row = FindEditorRow(kind);
            QCOMPARE(harness.lastHelpKeyword(), QString::fromLatin1(row->helpKeyword));
            // The meta-object's class name includes the namespace, while the table holds the bare
            // name, hence the added prefix. A row without a factory opens the placeholder.
            QCOMPARE(harness.lastClassName(), row->factory ? u"qv::"_qs + QLatin1String(row->className)
                                                           : u"qv::TPlaceholderDlg"_qs);
            // Comes last because it opens the editor once more, and the harness's record of the
            // last run is needed by the checks above.
            QVERIFY(!harness.runNew(kind, {}, false));
        }
    }

    void editThenCancelLeavesActionAlone_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind = 0; kind <= kMaxActionType; ++kind)
            if (FindEditorRow(kind))
                QTest::addRow("kind %d", kind) << kind;
        // 100 is no action kind but a marker within this test, which turns it into kind 0 with
        // TTestDlg as the editor.
        QTest::newRow("test editor") << 100;
    }

    void editThenCancelLeavesActionAlone()
    {
        QFETCH(int, kind);
        const bool testEditor = kind == 100;
        if (testEditor) {
            kind = 0;
            SetEditorFactory(0, makeTestDlg);
        }
        TMacroAction action;
        action.SetActionType(TActionType(kind));
        action.SetText(QStringLiteral("text"));
        action.SetParam1(5);
        action.SetTargetLabel(QStringLiteral("L1"));
        // Gives the action a nested sub-action, so an editor working on a copy that shares
        // sub-actions with the original would show up in the bytes.
        action.VarSubActionForField(Field::X, true)->SetText(QStringLiteral("xpos"));
        const QByteArray before = streamBytes(action);
        EditorHarness harness;
        harness.script(changeEverythingThenCancel);
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        // Without this check, unchanged bytes would prove nothing, as an editor that never opened
        // changes nothing either.
        QCOMPARE(harness.runs(), 1);
        QCOMPARE(streamBytes(action), before);
        SetEditorFactory(0, nullptr);
    }

    void editOkTakesOverTheCopy()
    {
        SetEditorFactory(0, makeTestDlg);
        TMacroAction action;
        action.SetActionType(0);
        EditorHarness harness;
        QVERIFY(harness.runEdit(action, {{u"Edit"_qs, u"typed"_qs}, {u"Spin"_qs, 77}, {u"XVarCombo"_qs, u"xpos"_qs}}));
        // An empty result means no mismatch. The spin box value 77 arrives as the first parameter
        // and the other five stay 0.
        QCOMPARE(harness.mismatches(action, QJsonObject{{u"text"_qs, u"typed"_qs}, {u"params"_qs, ints({77, 0, 0, 0, 0, 0})}}),
                 QString());
        // The one sub-action comes from the variable "xpos" entered for X; the plain fields add
        // none.
        QCOMPARE(action.TrueSubActions().Count(), 1);
        SetEditorFactory(0, nullptr);
    }

    void presetAppliedAndKept()
    {
        SetEditorFactory(0, makeTestDlg);
        TNewActionPreset& preset = EditorContext().NewActionPreset;
        // The numbers are all different so that a swapped field shows: 1 to 4 become the first
        // four parameters, 5 the count and 6 the delay, while the last two parameters stay 0.
        preset = {true, QStringLiteral("label"), 1, 2, 3, 4, 5, 6};
        EditorHarness harness;
        QString shownText;
        int shownSpin = 0;
        bool isNew = false;
        // The values are copied out while the editor is open, to show that the preset is in place
        // before the controls are filled and not merely added to the result after OK.
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TTestDlg&>(editor);
            shownText = dlg.edit->text();
            shownSpin = dlg.spin->value();
            isNew = dlg.IsNewAction();
            EditorHarness::click(editor, QStringLiteral("OKBtn"));
        });
        bool multi = true;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(0, multi, false);
        QVERIFY(action);
        QVERIFY(!multi);
        QCOMPARE(shownText, QStringLiteral("label"));
        QCOMPARE(shownSpin, 1);
        QVERIFY(isNew);
        QCOMPARE(harness.mismatches(*action, QJsonObject{{u"text"_qs, u"label"_qs},
                                                         {u"params"_qs, ints({1, 2, 3, 4, 0, 0})},
                                                         {u"count"_qs, 5},
                                                         {u"delay"_qs, 6}}),
                 QString());
        // Applying the preset does not use it up; it stays active until something else clears it,
        // here the context reset in the next init.
        QVERIFY(EditorContext().NewActionPreset.Active);
        SetEditorFactory(0, nullptr);
    }

    void devFlagReachesTheEditor()
    {
        EditorHarness harness;
        bool dev = false;
        harness.script([&](TMacroDlg& editor) {
            dev = editor.IsDevAction();
            EditorHarness::click(editor, QStringLiteral("OKBtn"));
        });
        bool multi = false;
        QVERIFY(ExecuteNewActionDialog(7, multi, true));
        QVERIFY(dev);
    }

    void resultNameRegistration_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("registered");
        // Kinds 24, 35 and 39 cannot be confirmed without their variable (a refusal of their editors).
        for (const int kind : {33, 35, 37, 38, 39, 40, 42}) {
            // These kinds keep the name of their result variable in the target label, the second
            // group in the text field. An empty name must not be registered as a variable.
            QTest::addRow("kind %d target label", kind) << kind << "result" << true;
            if (kind != 35 && kind != 39)
                QTest::addRow("kind %d empty", kind) << kind << "" << false;
        }
        for (const int kind : {24, 27, 28, 29}) {
            QTest::addRow("kind %d text field", kind) << kind << "result" << true;
            if (kind != 24)
                QTest::addRow("kind %d empty", kind) << kind << "" << false;
        }
        // Carries a name in its target label like the first group, which shows that the kind
        // decides about registration and not the mere presence of a label.
        QTest::newRow("kind 26 is no result kind") << 26 << "result" << false;
    }

    void resultNameRegistration()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(bool, registered);
        TMacroAction action;
        action.SetActionType(TActionType(kind));
        // Has to list the same kinds as the text field group in the data function; otherwise the
        // name lands in the wrong field and the test looks for a variable nobody set.
        const bool inText = kind == 24 || kind == 27 || kind == 28 || kind == 29;
        if (inText)
            action.SetFieldValueText(Field::Text, name);
        else
            action.SetTargetLabel(name);
        // Kinds 39, 35 and 26 hold the name in the target label, so writing the text here does not
        // overwrite it.
        if (kind == 39)
            action.fText = u"/tmp/value.txt"_qs; // File needs a path to be confirmed
        if (kind == 35)
            action.fText = u"1 + 2"_qs; // an expression that calculates
        if (kind == 26)
            action.fText = u"v|x"_qs; // the condition's variable
        EditorHarness harness;
        QVERIFY(harness.runEdit(action, {}));
        // The store was emptied in init, so the name can only come from this OK.
        QCOMPARE(VariableStore().VarNames().count(QStringLiteral("result")), std::size_t(registered ? 1 : 0));
    }

    void captionOverride_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("given") << "Edit all selected actions";
        QTest::newRow("empty keeps the editor's title") << "";
    }

    void captionOverride()
    {
        QFETCH(QString, caption);
        TMacroAction action;
        action.SetActionType(7);
        EditorHarness harness;
        // The title is recorded even though the editor is cancelled, so nothing has to be filled
        // in to check the caption.
        QVERIFY(!harness.runEdit(action, {}, false, caption));
        QCOMPARE(harness.lastTitle(), caption.isEmpty() ? QStringLiteral("Wait time") : caption);
    }

    void frontAfterEveryCall()
    {
        EditorHarness harness;
        TMacroAction action;
        action.SetActionType(7);
        QVERIFY(harness.runNew(7, {}));
        QVERIFY(!harness.runNew(7, {}, false));
        QVERIFY(harness.runEdit(action, {}));
        QVERIFY(!harness.runEdit(action, {}, false));
        // New and edit, each with OK and with Cancel, make four calls and one count for each,
        // whatever the outcome.
        QCOMPARE(m_fronts, 4);
    }

    /// An editor opened from inside another (the sub-action list does this) takes the next script.
    void nestedRuns()
    {
        EditorHarness harness;
        std::unique_ptr<TMacroAction> inner;
        // The inner call blocks inside this script until its own editor has closed, so the outer
        // OK is clicked only after inner has been set.
        harness.script([&](TMacroDlg& outer) {
            bool multi = false;
            inner = ExecuteNewActionDialog(7, multi, true);
            EditorHarness::click(outer, QStringLiteral("OKBtn"));
        });
        // Queued before the first editor opens. Kind 11 takes the first script, which opens kind
        // 7, and that editor takes this one, which makes two runs.
        harness.script(EditorHarness::fillAndClose({}, true));
        bool multi = false;
        QVERIFY(ExecuteNewActionDialog(11, multi, false));
        QVERIFY(inner);
        QCOMPARE(harness.runs(), 2);
    }
};

QTEST_MAIN(TestEditorRegistry)
#include "TestEditorRegistry.moc"
