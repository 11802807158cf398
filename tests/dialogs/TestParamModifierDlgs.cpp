// SPDX-License-Identifier: GPL-3.0-or-later
// The randomize, increment and value-from-variable editors: field lists, targets, sub-action form, values.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/ParamModifierDlgs.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "tests/support/EditorHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace qv;
using namespace qv::test;

// Opens the editors for action types 21, 22 and 25 under a script and checks both what they show
// for stored values and what they write back on OK. Each data function supplies rows to the test
// function of the same name, which builds a TMacroAction and hands it to edit(); tests of new
// actions go through EditorHarness::runNew instead. The editor context and the variable store are
// shared by the tests, so init() resets them before each row, and a test that needs a preset or a
// known variable sets it up before the editor opens.
class TestParamModifierDlgs : public QObject
{
    Q_OBJECT

private:
    /// Edits an action of `kind`, records what `look` sees, applies `fills` and presses OK.
    static bool edit(TMacroAction& action, const Fills& fills, const std::function<void(TParamModifierDlg&)>& look,
                     bool isDev = false)
    {
        EditorHarness harness;
        // The script has to be registered before the dialog call below, which returns only when
        // the editor has closed. The references it captures stay valid for that whole call.
        harness.script([&](TMacroDlg& editor) {
            // The cast is unchecked, so callers must set the action type to 21, 22 or 25 before
            // calling edit().
            look(static_cast<TParamModifierDlg&>(editor));
            // Fills are applied after look has run, so look sees the loaded values and not the
            // typed ones.
            for (const Fill& fill : fills)
                EditorHarness::apply(editor, fill);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        return ExecuteEditActionDialog(action, QString(), isDev);
    }

private slots:
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        // L1 is the one label offered to the editors; target() also uses L9, which is not in this
        // list, to check that free text is accepted.
        EditorContext().OnGetLabelNames = [](QStringList& names) { names << QStringLiteral("L1"); };
    }

    void fieldMapping_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("entryText");
        QTest::addColumn<int>("saved");
        // For types 21 and 22 the list starts at field code 9, so code 12 is entry 12 - 9 = 3 and
        // code 16 is entry 7. Text, code 1, breaks the pattern and sits last at entry 8. A stored
        // 0 falls back to entry 0 and is saved as 9, so pressing OK changes such an action even
        // when nothing is edited.
        for (const int kind : {21, 22}) {
            QTest::addRow("%d text", kind) << kind << 1 << 8 << "Text" << 1;
            QTest::addRow("%d none", kind) << kind << 0 << 0 << "Delay / Timeout" << 9;
            QTest::addRow("%d delay", kind) << kind << 9 << 0 << "Delay / Timeout" << 9;
            QTest::addRow("%d end x", kind) << kind << 12 << 3 << "End X" << 12;
            QTest::addRow("%d duration", kind) << kind << 16 << 7 << "Mouse movement duration" << 16;
        }
        // Type 25 keeps its fields in code order from 1, so code 17 is entry 16. Here a stored 0
        // also falls back to entry 0, but that entry is Text and is saved as 1.
        QTest::newRow("25 none") << 25 << 0 << 0 << "Text" << 1;
        QTest::newRow("25 text") << 25 << 1 << 0 << "Text" << 1;
        QTest::newRow("25 image") << 25 << 17 << 16 << "Image" << 17;
    }

    void fieldMapping()
    {
        QFETCH(int, kind);
        QFETCH(int, stored);
        QFETCH(int, entry);
        QFETCH(QString, entryText);
        QFETCH(int, saved);
        TMacroAction action;
        action.SetActionType(TActionType(kind));
        action.SetParam5(stored);
        // No entry has index -1, so the test fails if the callback never ran.
        int shown = -1;
        QString shownText;
        int entries = 0;
        QVERIFY(edit(action, {}, [&](TParamModifierDlg& dlg) {
            shown = dlg.FieldCombo->currentIndex();
            shownText = dlg.FieldCombo->currentText();
            entries = dlg.FieldCombo->count();
        }));
        QCOMPARE(shown, entry);
        QCOMPARE(shownText, entryText);
        // Type 25 offers codes 1 to 17; the other two offer codes 9 to 16 plus Text, which makes
        // 9.
        QCOMPARE(entries, kind == 25 ? 17 : 9);
        QCOMPARE(action.Param5(), saved);
        QCOMPARE(action.Count(), 1);
    }

    void target_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed"); // null: left as shown
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        // The combo shows Start, End and Next for the stored words $START, $END and $NEXT, and
        // translates back on OK: choosing End over L1 saves $END. Other text is saved as it
        // stands, and an empty target, whether stored or typed, becomes $NEXT.
        for (const int kind : {21, 22, 25}) {
            QTest::addRow("%d empty", kind) << kind << "" << QString() << "Next" << "$NEXT";
            QTest::addRow("%d start", kind) << kind << "$START" << QString() << "Start" << "$START";
            QTest::addRow("%d end", kind) << kind << "$END" << QString() << "End" << "$END";
            QTest::addRow("%d next", kind) << kind << "$NEXT" << QString() << "Next" << "$NEXT";
            QTest::addRow("%d label", kind) << kind << "L1" << QString() << "L1" << "L1";
            QTest::addRow("%d typed", kind) << kind << "$NEXT" << "L9" << "Next" << "L9";
            QTest::addRow("%d End chosen", kind) << kind << "L1" << "End" << "L1" << "$END";
            QTest::addRow("%d emptied", kind) << kind << "$END" << "" << "End" << "$NEXT";
        }
    }

    void target()
    {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        TMacroAction action;
        action.SetActionType(TActionType(kind));
        action.SetTargetLabel(stored);
        QString got;
        Fills fills;
        // A null string means the row does not touch the combo, while an empty one means the text
        // is cleared. Testing isEmpty() here would skip the "emptied" rows' fill and they would
        // save $END instead of $NEXT.
        if (!typed.isNull())
            fills.push_back({u"LabelCombo"_qs, typed});
        QVERIFY(edit(action, fills, [&](TParamModifierDlg& dlg) {
            got = dlg.LabelCombo->currentText();
            // Visibility can only be checked while the editor is open, because a child of a hidden
            // window reports itself as not visible. A failure here leaves only the callback, but
            // the test is still marked as failed.
            QVERIFY(dlg.LabelCombo->isVisible());
        }));
        QCOMPARE(got, shown);
        QCOMPARE(action.TargetLabel(), saved);
    }

    void subAction_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("randomize") << 21;
        QTest::newRow("increment") << 22;
        QTest::newRow("from variable") << 25;
    }

    /// A sub-action applies to its own action: no label row, and "$THIS" whatever the combo holds.
    void subAction()
    {
        QFETCH(int, kind);
        TMacroAction action;
        action.SetActionType(TActionType(kind));
        action.SetTargetLabel(QStringLiteral("L1"));
        // Starts as true so that a callback that never ran cannot pass for a hidden row.
        bool rowShown = true;
        // L9 is put into the hidden combo on purpose: the saved $THIS must replace both the loaded
        // L1 and this text. The final true is isDev, which selects the sub-action form.
        QVERIFY(edit(action, {{u"LabelCombo"_qs, u"L9"_qs}}, [&](TParamModifierDlg& dlg) {
            rowShown = dlg.EndLbl->isVisible() || dlg.LabelCombo->isVisible();
        }, true));
        QVERIFY(!rowShown);
        QCOMPARE(action.TargetLabel(), QStringLiteral("$THIS"));
    }

    void newActions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QJsonArray>("params");
        // The array holds the parameters in order from Param1. The fifth is the field code, with
        // the same defaults that fieldMapping() gets for a stored 0: 9 for types 21 and 22, 1 for
        // type 25.
        QTest::newRow("randomize") << 21 << ints({2000, 2000, 0, 0, 9, 0});
        QTest::newRow("increment") << 22 << ints({2000, 0, 0, 0, 9, 0});
        QTest::newRow("from variable") << 25 << ints({0, 0, 0, 0, 1, 0});
    }

    void newActions()
    {
        QFETCH(int, kind);
        QFETCH(QJsonArray, params);
        EditorHarness harness;
        std::unique_ptr<TMacroAction> action = harness.runNew(kind, {});
        QVERIFY(action);
        // The harness returns its differences as text, so an empty string means that every listed
        // property matched.
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, kind},
                                              {u"params"_qs, params},
                                              {u"targetLabel"_qs, u"$NEXT"_qs},
                                              {u"count"_qs, 1}}),
                 QString());
    }

    /// A preset new action shows its own values, not the form's 2000.
    void presetNewAction()
    {
        // The six numbers are the parameters, so 5 lands in Param1 and 6 in Param2. The preset has
        // to survive the first runNew call, since the second editor is expected to show 5 as well.
        EditorContext().NewActionPreset = {true, QString(), 5, 6, 0, 0, 0, 0};
        EditorHarness harness;
        std::unique_ptr<TMacroAction> random = harness.runNew(21, {});
        std::unique_ptr<TMacroAction> increment = harness.runNew(22, {});
        QVERIFY(random && increment);
        QCOMPARE(random->Param1(), 5);
        QCOMPARE(random->Param2(), 6);
        QCOMPARE(increment->Param1(), 5);
    }

    void randomFlags_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("same");
        // Bit 0 is the relative tick. Bit 16 is inverted: it is set when SameCheck is not ticked,
        // so a stored 0 shows SameCheck ticked and 0x10000 shows it clear.
        QTest::newRow("replace, one value") << 0 << false << true;
        QTest::newRow("relative") << 1 << true << true;
        QTest::newRow("value per action") << 0x10000 << false << false;
        QTest::newRow("both") << 0x10001 << true << false;
    }

    /// Loaded flags show as stored, and the same ticks save the same word.
    void randomFlags()
    {
        QFETCH(int, stored);
        QFETCH(bool, relative);
        QFETCH(bool, same);
        TMacroAction action;
        action.SetActionType(21);
        action.SetParam1(-5);
        // The largest 32-bit signed value must come through loading and saving without being
        // clamped, as must the negative lower value.
        action.SetParam2(2147483647);
        action.SetParam4(stored);
        // Both start as the opposite of what is expected, so the comparisons fail unless the
        // callback really read the boxes.
        bool shownRelative = !relative, shownSame = !same;
        QVERIFY(edit(action, {}, [&](TParamModifierDlg& dlg) {
            auto& random = static_cast<TRandomDlg&>(dlg);
            shownRelative = random.IncCheck->isChecked();
            shownSame = random.SameCheck->isChecked();
        }));
        QCOMPARE(shownRelative, relative);
        QCOMPARE(shownSame, same);
        QCOMPARE(action.Param4(), stored);
        QCOMPARE(action.Param1(), -5);
        QCOMPARE(action.Param2(), 2147483647);
        // This second edit starts from the action the first one saved, which still holds the
        // stored word. Flipping both ticks must flip exactly bits 0 and 16, for example 1 becomes
        // 0x10000 and 0x10001 becomes 0.
        QVERIFY(edit(action, {{u"IncCheck"_qs, !relative}, {u"SameCheck"_qs, !same}}, [](TParamModifierDlg&) {}));
        QCOMPARE(action.Param4(), stored ^ 0x10001);
    }

    void incrementRandomizeShownOnlyWhenUsed_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("unused") << 0;
        QTest::newRow("used") << 1;
    }

    void incrementRandomizeShownOnlyWhenUsed()
    {
        QFETCH(int, stored);
        TMacroAction action;
        action.SetActionType(22);
        action.SetParam1(-65534);
        action.SetParam4(stored);
        bool shown = false;
        QVERIFY(edit(action, {}, [&](TParamModifierDlg& dlg) {
            shown = static_cast<TIncDlg&>(dlg).RndCheck->isVisible();
        }));
        QCOMPARE(shown, stored == 1);
        // Param4 must keep its value in both rows, also when the box that shows it is hidden.
        QCOMPARE(action.Param4(), stored);
        QCOMPARE(action.Param1(), -65534);
    }

    void variableName()
    {
        // The name is added before the editor opens so that the combo can offer it. The action's
        // own name, old, is shown as the current text without joining the list, and counter is
        // saved although the store does not know it.
        VariableStore().AddVarName(QStringLiteral("known"));
        TMacroAction action;
        action.SetActionType(25);
        action.SetText(QStringLiteral("old"));
        QString shown;
        QStringList offered;
        QVERIFY(edit(action, {{u"VarCombo"_qs, u"counter"_qs}}, [&](TParamModifierDlg& dlg) {
            auto& getVar = static_cast<TGetVarDlg&>(dlg);
            shown = getVar.VarCombo->currentText();
            for (int i = 0; i < getVar.VarCombo->count(); ++i)
                offered << getVar.VarCombo->itemText(i);
        }));
        QCOMPARE(shown, QStringLiteral("old"));
        QCOMPARE(offered, QStringList{QStringLiteral("known")});
        QCOMPARE(action.Text(), QStringLiteral("counter"));
    }
};

// Supplies main(), which runs the private slots as tests. The moc include has to follow because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestParamModifierDlgs)
#include "TestParamModifierDlgs.moc"
