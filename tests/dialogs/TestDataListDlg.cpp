// SPDX-License-Identifier: GPL-3.0-or-later
// The data-list editors: a variable from a data list (43) and its deprecated twin that sets a field of the
// following actions (23), driven through the routines the program opens them with.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MacroDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using namespace qv::test;

// Runs the two data-list editors from opening to saving and compares the stored action, field by
// field, with an expected JSON object. Scripts given to the harness act on the open editor and
// note what it shows; runNew and runEdit cover the cases that only need fills and OK. Many tests
// open the saved action a second time, to prove that loading and saving agree. Message boxes, file
// panels and opened folders end in fakes that the global editor context points to, so init has to
// set them up before an editor opens and cleanup takes the platform out again.
Q_DECLARE_METATYPE(qv::test::Fills)

class TestDataListDlg : public QObject
{
    Q_OBJECT

private:
    FakeDialogService m_dialogs;
    // Owned here, while the context holds only a plain pointer to it; init makes a new one for
    // each test and row.
    std::unique_ptr<platform::FakePlatform> m_platform;

    // The expected form of a saved data list. The third parameter is the order, the fourth is 1
    // when the text is a file path, and the fifth is the data-list mark: 14 in the low half and 1
    // in the high half. The target is fixed at $NONE, so a label left over from loading shows up
    // as a mismatch.
    static QJsonObject list43(const QString& text, int order, int fromFile)
    {
        return {{u"kind"_qs, 43}, {u"text"_qs, text}, {u"params"_qs, ints({0, 0, order, fromFile, MakeLong(14, 1), 0})},
                {u"targetLabel"_qs, u"$NONE"_qs}, {u"count"_qs, 1}};
    }

private slots:
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        m_dialogs = FakeDialogService();
        m_platform = platform::createFakePlatform();
        EditorContext().DialogService = &m_dialogs;
        EditorContext().Platform = m_platform.get();
        // The file panel starts here when no file has been chosen yet; fileSource checks it.
        EditorContext().DocumentsPath = u"/home/user/Documents"_qs;
    }

    void cleanup()
    {
        // The pointer is cleared before the platform is destroyed, so the context never points at
        // a freed object.
        EditorContext().Platform = nullptr;
        m_platform.reset();
    }

    // Whatever line break comes in, one carriage return is stored for it.
    void typedLists_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Windows line breaks") << "a\r\nb" << "a\rb";
        QTest::newRow("Unix line breaks") << "a\nb" << "a\rb";
        QTest::newRow("carriage returns") << "a\rb" << "a\rb";
        // The pair \r\n counts as one break, \n as one, and \r\r as two, which keeps the empty
        // line between c and d.
        QTest::newRow("mixed, with an empty line") << "a\r\nb\nc\r\rd" << "a\rb\rc\r\rd";
        QTest::newRow("a variable") << "x {#get item}\ny" << "x {#get item}\ry";
        QTest::newRow("one line") << "only" << "only";
    }

    void typedLists()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        EditorHarness harness;
        std::unique_ptr<TMacroAction> action = harness.runNew(43, {{u"ValuesMemo"_qs, typed}});
        QVERIFY(action);
        QCOMPARE(harness.mismatches(*action, list43(stored, 0, 0)), QString());
        // Shown again as it was stored.
        QVERIFY(harness.runEdit(*action, {}));
        // Saving without a change must not convert the breaks again or add any.
        QCOMPARE(action->fText, stored);
    }

    // The order is one number: 0 line by line, 1 line by line and repeated, 2 random. Random has
    // no repeated form, so a tick set earlier is dropped and the box is disabled.
    void order_data()
    {
        QTest::addColumn<bool>("random");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("repeatEnabled");
        QTest::newRow("line by line") << false << false << 0 << true;
        QTest::newRow("line by line, repeated") << false << true << 1 << true;
        QTest::newRow("random") << true << false << 2 << false;
        QTest::newRow("random ignores repeat") << true << true << 2 << false;
    }

    void order()
    {
        QFETCH(bool, random);
        QFETCH(bool, repeat);
        QFETCH(int, stored);
        QFETCH(bool, repeatEnabled);
        EditorHarness harness;
        bool enabled = !repeatEnabled;
        harness.script([&](TMacroDlg& editor) {
            // Repeat is set before the order, because choosing random disables the box. The last
            // row thus gets a ticked box that random then overrules.
            EditorHarness::apply(editor, {u"RepeatCheck"_qs, repeat});
            EditorHarness::apply(editor, {random ? u"RndRadio"_qs : u"OrderRadio"_qs, true});
            enabled = editor.findChild<QCheckBox*>(u"RepeatCheck"_qs)->isEnabled();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(43, multi, false);
        QVERIFY(action);
        QCOMPARE(enabled, repeatEnabled);
        QCOMPARE(action->fParam3, stored);
        // Loaded back into the same choices.
        bool shownRandom = !random, shownRepeat = false;
        // The harness takes a new script for the next editor it meets, here the one that edits the
        // action just made.
        harness.script([&](TMacroDlg& editor) {
            shownRandom = editor.findChild<QRadioButton*>(u"RndRadio"_qs)->isChecked();
            shownRepeat = editor.findChild<QCheckBox*>(u"RepeatCheck"_qs)->isChecked();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shownRandom, random);
        // Only 1 shows the tick again. In the row where random overruled repeat, 2 was stored and
        // the box comes back empty.
        QCOMPARE(shownRepeat, stored == 1);
        QCOMPARE(action->fParam3, stored);
    }

    /// Clicking File without a file opens the panel; Cancel leaves File ticked with no path (OK then explains
    /// that a file is missing and keeps the editor, with the typed values, open), OK chooses the file and shows
    /// it; a file that exists opens no panel.
    void fileSource_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::newRow("cancelled") << false;
        QTest::newRow("chosen") << true;
    }

    void fileSource()
    {
        QFETCH(bool, picked);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"names.txt"_qs);
        // The file is made empty but real, since only a file that exists keeps the second click
        // from opening a panel.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.close();
        // An empty optional stands for Cancel in the panel.
        m_dialogs.answerOpenDlg({picked ? std::optional<QString>(file) : std::nullopt});
        EditorHarness harness;
        bool fileTicked = false, labelShown = !picked, memoEnabled = true, openAfterOk = false;
        QString labelText;
        harness.script([&](TMacroDlg& editor) {
            // Typed before the source changes, so the cancelled row can show that the values
            // outlast the switch to File and back.
            EditorHarness::apply(editor, {u"ValuesMemo"_qs, u"a\nb"_qs});
            EditorHarness::click(editor, u"FileRadio"_qs);
            fileTicked = editor.findChild<QRadioButton*>(u"FileRadio"_qs)->isChecked();
            auto* label = editor.findChild<QLabel*>(u"FileLbl"_qs);
            labelShown = label->isVisible();
            labelText = label->text();
            memoEnabled = editor.findChild<QWidget*>(u"ValuesMemo"_qs)->isEnabled();
            EditorHarness::click(editor, u"FileRadio"_qs); // again: opens a panel only without a file
            EditorHarness::click(editor, u"OKBtn"_qs);
            if (!picked) {
                // Waits for the message box, which may appear only after the click has returned.
                // The macro returns on failure, but only out of this script, so the checks below
                // still run.
                QTRY_COMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
                openAfterOk = editor.isVisible();
                // Going back to typed values removes the need for a file, and the second OK can
                // close the editor.
                EditorHarness::click(editor, u"ValsRadio"_qs);
                EditorHarness::click(editor, u"OKBtn"_qs);
            }
        });
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(43, multi, false);
        QVERIFY(action);
        // Cancelled, both clicks on File open a panel, which makes 2; with a file chosen by the
        // first click, the second opens none.
        QCOMPARE(m_dialogs.openDialogs().size(), std::size_t(picked ? 1 : 2));
        QCOMPARE(m_dialogs.openDialogs().front().StartFolder, u"/home/user/Documents"_qs);
        QVERIFY(fileTicked);
        QVERIFY(!memoEnabled);
        QCOMPARE(labelShown, picked);
        QCOMPARE(labelText, picked ? file : QString());
        QCOMPARE(openAfterOk, !picked);
        // With a file the text is its path and the typed values are gone; without one the typed
        // lines are saved as "a\rb" and the file flag is 0.
        QCOMPARE(harness.mismatches(*action, picked ? list43(file, 0, 1) : list43(u"a\rb"_qs, 0, 0)), QString());

        // An existing file action shows its path and, for the panel, starts in its folder.
        if (picked) {
            // Browse opens the panel even though a file is set, and cancelling it must leave the
            // path as it was.
            m_dialogs.answerOpenDlg({std::nullopt});
            harness.script([&](TMacroDlg& editor) {
                labelText = editor.findChild<QLabel*>(u"FileLbl"_qs)->text();
                EditorHarness::click(editor, u"BrowseBtn"_qs);
                EditorHarness::click(editor, u"OKBtn"_qs);
            });
            QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
            QCOMPARE(labelText, file);
            // The list also holds the panel from the first editor, so the last entry is the one
            // Browse opened.
            QCOMPARE(m_dialogs.openDialogs().back().StartFolder, dir.path());
            QCOMPARE(action->fText, file);
        }
    }

    void clickingTheFileLabelOpensItsFolder()
    {
        TMacroAction action;
        action.SetActionType(43);
        action.fParam4 = 1;
        // The path is never created on disk: the fake workspace only records what it was asked to
        // open, and that must be the folder, without the file name.
        action.fText = u"/srv/lists/names.txt"_qs;
        EditorHarness harness;
        harness.script([](TMacroDlg& editor) {
            QTest::mouseClick(editor.findChild<QLabel*>(u"FileLbl"_qs), Qt::LeftButton);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(m_platform->fakeWorkspace().openedDocuments, QStringList{u"/srv/lists"_qs});
    }

    /// The variable is a set-variable sub-action of the manual source, shown again when the action is edited.
    void variableIsASubAction()
    {
        EditorHarness harness;
        std::unique_ptr<TMacroAction> action = harness.runNew(43, {{u"VarCombo"_qs, u"item"_qs}, {u"ValuesMemo"_qs, u"a"_qs}});
        QVERIFY(action);
        // The count is checked before the first sub-action is read, as index 0 needs one to exist.
        QCOMPARE(action->TrueSubActions().Count(), 1);
        const TMacroAction& sub = *action->TrueSubActions()[0];
        QCOMPARE(int(sub.ActionType()), 24);
        QCOMPARE(sub.Param1(), int(vsManualInput));
        QCOMPARE(sub.Text(), u"item"_qs);
        // Naming a variable in the editor also enters it in the global store, once. The store was
        // reset in init, so the entry can only come from this editor.
        QCOMPARE(VariableStore().VarNames().count(u"item"_qs), std::size_t(1));
        QString shown;
        harness.script([&](TMacroDlg& editor) {
            shown = editor.findChild<QComboBox*>(u"VarCombo"_qs)->currentText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shown, u"item"_qs);
        // Saving again must replace the sub-action; adding another would make 2 here.
        QCOMPARE(action->TrueSubActions().Count(), 1);
    }

    /// An existing kind-23 action marked as a data list opens in the data-list editor and becomes kind 43.
    void markedKind23BecomesADataList()
    {
        TMacroAction action;
        action.SetActionType(23);
        // The mark is the same value that list43 expects in a saved kind 43, so it passes through
        // unchanged while the kind changes and the label L1 gives way to $NONE.
        action.fParam5 = MakeLong(14, 1);
        action.fParam3 = 2;
        action.fText = u"x\ry"_qs;
        action.fTargetLabel = u"L1"_qs;
        EditorHarness harness;
        QVERIFY(harness.runEdit(action, {}));
        // The class name proves which editor was opened; the saved fields alone would not.
        QCOMPARE(harness.lastClassName(), u"qv::TLoopTextDlg"_qs);
        QCOMPARE(harness.mismatches(action, list43(u"x\ry"_qs, 2, 0)), QString());
    }

    // The low half of param5 is the field counted from 1, while the combo box counts from 0: 3 is
    // shown at index 2 and saved as 3 again. The high half is 0 for a plain parameter list. Shown
    // values are those on loading, before the fills.
    void parameterList_data()
    {
        QTest::addColumn<int>("param5");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("isDev");
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<int>("shownField");
        QTest::addColumn<QString>("shownTarget");
        QTest::addColumn<bool>("targetShown");
        QTest::addColumn<int>("savedParam5");
        QTest::addColumn<QString>("savedTarget");
        QTest::newRow("field 3 up to a label") << MakeLong(3, 0) << "L1" << false << Fills{} << 2 << "L1" << true
                                               << MakeLong(3, 0) << "L1";
        QTest::newRow("end") << MakeLong(16, 0) << "$END" << false << Fills{} << 15 << "End" << true
                             << MakeLong(16, 0) << "$END";
        // Field 0 names no entry, so the first one is shown and 1 is saved. The empty target shows
        // as empty but is saved as $NEXT.
        QTest::newRow("field 0 shows the first") << 0 << "" << false << Fills{} << 0 << "" << true << MakeLong(1, 0)
                                                 << "$NEXT";
        // Index 9 is saved as field 10, and the target typed in place of L1 is stored under its
        // own name.
        QTest::newRow("another field, another label")
            << MakeLong(1, 0) << "L1" << false << Fills{{u"FieldCombo"_qs, 9}, {u"LabelCombo"_qs, u"L2"_qs}} << 0
            << "L1" << true << MakeLong(10, 0) << "L2";
        // With 2 in the high half, field 5 and label L1 are both passed over: the editor shows the
        // first field and Next, and saving clears the high half.
        QTest::newRow("high half 2: only Next") << MakeLong(5, 2) << "L1" << false << Fills{} << 0 << "Next" << true
                                                << MakeLong(1, 0) << "$NEXT";
        // The target row is hidden for a sub-action. The combo box still holds L1, but $THIS is
        // what gets saved.
        QTest::newRow("sub-action") << MakeLong(4, 0) << "L1" << true << Fills{} << 3 << "L1" << false
                                    << MakeLong(4, 0) << "$THIS";
    }

    void parameterList()
    {
        QFETCH(int, param5);
        QFETCH(QString, target);
        QFETCH(bool, isDev);
        QFETCH(Fills, fills);
        QFETCH(int, shownField);
        QFETCH(QString, shownTarget);
        QFETCH(bool, targetShown);
        QFETCH(int, savedParam5);
        QFETCH(QString, savedTarget);
        TMacroAction action;
        action.SetActionType(23);
        action.fParam5 = param5;
        action.fTargetLabel = target;
        action.fText = u"1\r2"_qs;
        EditorHarness harness;
        int field = -1;
        QString shown;
        // Starts at the opposite of the expected value, like the index -1 above, so a script that
        // did not run cannot pass.
        bool rowShown = !targetShown;
        harness.script([&](TMacroDlg& editor) {
            field = editor.findChild<QComboBox*>(u"FieldCombo"_qs)->currentIndex();
            auto* labels = editor.findChild<JumpTargetCombo*>(u"LabelCombo"_qs);
            shown = labels->currentText();
            // The combo box and the label beside it must be visible together; one left behind
            // alone counts as hidden and fails the rows that expect the row shown.
            rowShown = labels->isVisible() && editor.findChild<QLabel*>(u"EndLbl"_qs)->isVisible();
            // The fills come after the readings above, so those describe only what loading
            // produced.
            for (const Fill& fill : fills)
                EditorHarness::apply(editor, fill);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        // The flag in the last argument decides whether the action is edited as a sub-action,
        // which hides the target.
        QVERIFY(ExecuteEditActionDialog(action, QString(), isDev));
        QCOMPARE(harness.lastClassName(), u"qv::TLoopTextParamDlg"_qs);
        QCOMPARE(field, shownField);
        QCOMPARE(shown, shownTarget);
        QCOMPARE(rowShown, targetShown);
        QCOMPARE(harness.mismatches(action, QJsonObject{{u"kind"_qs, 23},
                                                         {u"text"_qs, u"1\r2"_qs},
                                                         {u"params"_qs, ints({0, 0, 0, 0, savedParam5, 0})},
                                                         {u"targetLabel"_qs, savedTarget},
                                                         {u"count"_qs, 1}}),
                 QString());
    }

    void newParameterListAsSubAction()
    {
        EditorHarness harness;
        std::unique_ptr<TMacroAction> action = harness.runNew(23, {{u"FieldCombo"_qs, 1}}, true, true);
        QVERIFY(action);
        // Index 1 in the combo box is the second field, stored as 2 with a high half of 0. The
        // target was never chosen; a sub-action gets $THIS by itself.
        QCOMPARE(action->fParam5, MakeLong(2, 0));
        QCOMPARE(action->fTargetLabel, u"$THIS"_qs);
    }
};

QTEST_MAIN(TestDataListDlg)
#include "TestDataListDlg.moc"
