// SPDX-License-Identifier: GPL-3.0-or-later
// The go-to editor and the repeat editor: targets, modes, the field-9 variable, the data-list mode, the OK
// rule and the values the 16-bit low half cannot hold.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MacroDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

// Lets a list of fills be a test data column, read back with QFETCH. The macro has to stand
// outside any namespace, which is why the type is fully qualified.
Q_DECLARE_METATYPE(qv::test::Fills)

namespace {

// Action types passed to the dialog functions to open the go-to editor and the repeat editor.
constexpr int kGoto = 11;
constexpr int kRepeat = 12;

// Builds a stored repeat action. Modes as the rows below use them: 0 seconds, 1 count, 2 infinite,
// 3 time of day, 4 last list item. `delay` packs two 16-bit halves: the value in the low one and
// where to go afterwards in the high one. The label to repeat from stays unset, so callers that
// need one call SetText themselves.
std::unique_ptr<TMacroAction> repeatAction(int mode, std::int32_t delay, const QString& timeoutLabel = {})
{
    auto action = std::make_unique<TMacroAction>();
    action->SetActionType(kRepeat);
    action->SetParam1(mode);
    action->SetDelay(delay);
    action->SetTimeoutLabel(timeoutLabel);
    return action;
}

// Finds a widget of class W by object name anywhere below the editor; the result is null unless
// both match.
template <typename W>
W* child(const TMacroDlg& editor, const char* name)
{
    return editor.findChild<W*>(QLatin1String(name));
}

/// Fills, with a time of day for the time picker (a null time: none), then OK.
EditorHarness::Step fillTimeAndOk(Fills fills, QTime time)
{
    // The fills are moved into the returned step because it runs later, once the editor is open,
    // when the parameter no longer exists.
    return [fills = std::move(fills), time](TMacroDlg& editor) {
        for (const Fill& fill : fills)
            EditorHarness::apply(editor, fill);
        // A default-constructed QTime is invalid, so rows without a time leave the picker, and
        // with it the mode, untouched.
        if (time.isValid()) {
            auto* edit = child<QTimeEdit>(editor, "TimeEdit");
            edit->setFocus();
            edit->setTime(time);
        }
        EditorHarness::click(editor, u"OKBtn"_qs);
    };
}

} // namespace

// Checks both editors through the harness: a script is queued, the dialog call opens the editor
// and runs it, and the results are compared after the call returns. Many tests start from an
// action built by repeatAction and compare the packed delay, the mode and the destination label,
// which must change together; others save a new action and open it again to see that the display
// matches what was stored.
class TestJumpEditors : public QObject
{
    Q_OBJECT

private:
    // Receives the messages of the editors under test. Its address is handed to the editor context
    // in init(), and its count is compared with exact numbers, so it must be fresh for each row.
    FakeDialogService m_dialogs;

private slots:
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        // Fixes the decimal sign after the store reset, so that the "1.5" typed in repeatSaves
        // reads as a number and not as something else.
        VariableStore().SetDecimalSeparator(u'.');
        m_dialogs = FakeDialogService();
        EditorContext().DialogService = &m_dialogs;
    }

    void gotoTargets_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // The go-to editor accepts an empty label and stores it as such, unlike the repeat editor,
        // where emptyLabelBlocksOk expects OK to be disabled.
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("End") << u"End"_qs << u"$END"_qs;
        QTest::newRow("Start") << u"Start"_qs << u"$START"_qs;
        QTest::newRow("typed label") << u"L2"_qs << u"L2"_qs;
    }

    void gotoTargets()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Offers only "L1", so the typed "L2" is a label the list does not know and must still be
        // kept.
        EditorContext().OnGetLabelNames = [](QStringList& names) { names << u"L1"_qs; };
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action = harness.runNew(kGoto, {{u"LabelCombo"_qs, typed}});
        QVERIFY(action);
        QCOMPARE(action->Text(), stored);
        QString shown;
        // Reopens the saved action: "$END" has to be shown as "End" again, and OK without an edit
        // must store the same text.
        harness.script([&shown](TMacroDlg& editor) {
            shown = child<QComboBox>(editor, "LabelCombo")->currentText();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shown, typed);
        QCOMPARE(action->Text(), stored);
    }

    void repeatSaves_data()
    {
        // The first two columns are the action before the edit, `fills` and `time` are the edit,
        // and the last three are the expected mode, low half and destination.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("delay");
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("param1");
        QTest::addColumn<int>("low");
        QTest::addColumn<QString>("after");
        // No radio is clicked here: typing a count alone must move the mode from 0 to 1.
        QTest::newRow("count 3, then End")
            << 0 << MakeLong(0, 1) << Fills{{u"CountCombo"_qs, u"3"_qs}, {u"JumpCombo"_qs, u"End"_qs}} << QTime() << 1
            << 3 << u"$END"_qs;
        // The reverse direction: the action starts as a count of 5, and typing 30 seconds switches
        // it to mode 0 with 30 in the low half.
        QTest::newRow("seconds typed ticks seconds")
            << 1 << MakeLong(5, 1) << Fills{{u"TimeoutCombo"_qs, u"30"_qs}, {u"JumpCombo"_qs, u"Next"_qs}} << QTime()
            << 0 << 30 << u"$NEXT"_qs;
        // A fraction does not go into the low half: it becomes 0, neither a rounded value nor the
        // earlier 5.
        QTest::newRow("seconds, not whole") << 0 << MakeLong(5, 1) << Fills{{u"TimeoutCombo"_qs, u"1.5"_qs}}
                                               << QTime() << 0 << 0 << u"$NEXT"_qs;
        // Infinite has no value of its own, so the 77 already in the low half must stay. The high
        // half 3 is the end, which is saved as "$END".
        QTest::newRow("infinite keeps the low half")
            << 0 << MakeLong(77, 3) << Fills{{u"InfiniteRadio"_qs, true}} << QTime() << 2 << 77 << u"$END"_qs;
        // The time is kept as seconds since midnight: 10 * 3600 = 36000. The high half 2 is the
        // start, saved as "$START".
        QTest::newRow("time of day") << 0 << MakeLong(0, 2) << Fills{} << QTime(10, 0, 0) << 3 << 36000
                                     << u"$START"_qs;
        QTest::newRow("last item keeps the low half, label after")
            << 4 << MakeLong(9, 4) << Fills{{u"JumpCombo"_qs, u"L7"_qs}} << QTime() << 4 << 9 << u"L7"_qs;
        // The action comes in with high half 1, which is Next; clearing the box must therefore
        // change it to End and not leave it alone.
        QTest::newRow("empty jump is End") << 2 << MakeLong(0, 1) << Fills{{u"JumpCombo"_qs, u""_qs}} << QTime() << 2
                                           << 0 << u"$END"_qs;
    }

    void repeatSaves()
    {
        QFETCH(int, mode);
        QFETCH(int, delay);
        QFETCH(Fills, fills);
        QFETCH(QTime, time);
        QFETCH(int, param1);
        QFETCH(int, low);
        QFETCH(QString, after);
        // The label "L7" is present in each row, even where the high half does not point to it, so
        // a stale label left behind by saving would show.
        const auto action = repeatAction(mode, delay, u"L7"_qs);
        action->SetText(u"$START"_qs);
        EditorHarness harness;
        harness.script(fillTimeAndOk(fills, time));
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        // Whatever the high half was, saving sets it to 4 and writes the destination to the
        // timeout label, also for Next, Start and End. For "count 3, then End" the delay is
        // MakeLong(3, 4), that is 4 * 65536 + 3 = 262147.
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, kRepeat},
                                              {u"text"_qs, u"$START"_qs},
                                              {u"params"_qs, ints({param1, 0, 0, 0, 0, 0})},
                                              {u"delay"_qs, MakeLong(std::uint16_t(low), 4)},
                                              {u"timeoutLabel"_qs, after}}),
                 QString());
    }

    /// The count's variable becomes the field-9 binding; a mode without a value removes it.
    void countVariable()
    {
        VariableStore().AddVarName(u"n"_qs);
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action = harness.runNew(kRepeat, {{u"CountCombo"_qs, u"n"_qs}});
        QVERIFY(action);
        QCOMPARE(action->Param1(), 1);
        // With a variable the low half stays 0; the variable's name is held as the text of the
        // binding for the delay field.
        QCOMPARE(LoWord(action->Delay()), 0);
        const TMacroAction* binding = action->VarSubActionForField(Field::Delay, false);
        QVERIFY(binding);
        QCOMPARE(binding->Text(), u"n"_qs);

        QString shownCount, shownSeconds;
        harness.script([&](TMacroDlg& editor) {
            shownCount = child<QComboBox>(editor, "CountCombo")->currentText();
            shownSeconds = child<QComboBox>(editor, "TimeoutCombo")->currentText();
            EditorHarness::fillAndClose({{u"InfiniteRadio"_qs, true}})(editor);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shownCount, u"n"_qs);
        // Count and seconds share the delay field, so the mode has to decide which box shows the
        // variable; the other one stays empty.
        QCOMPARE(shownSeconds, QString());
        QCOMPARE(action->Param1(), 2);
        QVERIFY(!action->VarSubActionForField(Field::Delay, false));
    }

    // Unlike in countVariable, the name is not added to the store beforehand: a typed name that is
    // not yet known is bound all the same.
    void secondsVariable()
    {
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action = harness.runNew(kRepeat, {{u"TimeoutCombo"_qs, u"secs"_qs}});
        QVERIFY(action);
        QCOMPARE(action->Param1(), 0);
        const TMacroAction* binding = action->VarSubActionForField(Field::Delay, false);
        QVERIFY(binding);
        QCOMPARE(binding->Text(), u"secs"_qs);
    }

    void jumpLoads_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1 next") << 1 << u"Next"_qs;
        QTest::newRow("2 start") << 2 << u"Start"_qs;
        QTest::newRow("3 end") << 3 << u"End"_qs;
        QTest::newRow("4 label") << 4 << u"L9"_qs;
        // A high half outside 1 to 4 is shown as Next.
        QTest::newRow("7 other") << 7 << u"Next"_qs;
    }

    void jumpLoads()
    {
        QFETCH(int, high);
        QFETCH(QString, shown);
        // "L9" is set in each row, which also proves that the label is shown only when the high
        // half is 4.
        const auto action = repeatAction(2, MakeLong(0, std::uint16_t(high)), u"L9"_qs);
        action->SetText(u"$START"_qs);
        EditorHarness harness;
        QString seen;
        harness.script([&seen](TMacroDlg& editor) {
            seen = child<QComboBox>(editor, "JumpCombo")->currentText();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        // Only loading is tested, so the script cancels and the call must return false.
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(seen, shown);
    }

    void dataListMode_data()
    {
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("existingLastItem");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("warning");
        // The walk starts at the selected row and goes up: from row 2 it meets 12, then 0, then
        // 23, which counts as a data list here, as 43 does in the other rows.
        QTest::newRow("list above") << QList<int>{23, 0, 12} << 2 << false << true << false;
        QTest::newRow("list at the selected row") << QList<int>{0, 43} << 1 << false << true << false;
        // The list in row 2 lies below the selected row 1, so a walk upwards does not meet it and
        // the mode is not offered.
        QTest::newRow("list below") << QList<int>{0, 12, 43} << 1 << false << false << false;
        QTest::newRow("none") << QList<int>{0, 12} << 1 << false << false << false;
        // An action that already uses the last-item mode keeps its radio button even without a
        // list, together with a warning; otherwise its stored mode could not be shown.
        QTest::newRow("none, existing last-item") << QList<int>{0, 12} << 1 << true << true << true;
        QTest::newRow("list above, existing last-item") << QList<int>{43, 12} << 1 << true << true << false;
    }

    void dataListMode()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(int, selected);
        QFETCH(bool, existingLastItem);
        QFETCH(bool, offered);
        QFETCH(bool, warning);
        std::vector<std::unique_ptr<TMacroAction>> macro;
        for (const int kind : kinds) {
            macro.push_back(std::make_unique<TMacroAction>());
            macro.back()->SetActionType(kind);
        }
        // Plays the part of the macro list. It begins with the selected row itself, moves down or
        // up, and ends when the visitor returns false or the list runs out. Including the selected
        // row is what makes the "list at the selected row" row work.
        EditorContext().OnIterateActions = [&](bool forward, const std::function<bool(TMacroAction&)>& visit) {
            for (int i = selected; i >= 0 && i < int(macro.size()); i += forward ? 1 : -1)
                if (!visit(*macro[std::size_t(i)]))
                    return;
        };
        EditorHarness harness;
        bool radioShown = false, warningShown = false;
        harness.script([&](TMacroDlg& editor) {
            // isHidden tells whether the widget itself was hidden and, unlike isVisible, does not
            // depend on its parents being on screen.
            radioShown = !child<QRadioButton>(editor, "LastItemRadio")->isHidden();
            warningShown = !child<QToolButton>(editor, "WarnListImg")->isHidden();
            // The click asks for the explanation, which is the single message counted below;
            // without a warning there must be none.
            if (warningShown)
                EditorHarness::click(editor, u"WarnListImg"_qs);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        std::unique_ptr<TMacroAction> action;
        if (existingLastItem) {
            action = repeatAction(4, MakeLong(0, 4), u"$END"_qs);
            action->SetText(u"$START"_qs);
            QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        } else {
            bool multi = false;
            action = ExecuteNewActionDialog(kRepeat, multi, false);
            QVERIFY(action);
        }
        QCOMPARE(radioShown, offered);
        QCOMPARE(warningShown, warning);
        QCOMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(warning ? 1 : 0));
        if (warning)
            QCOMPARE(m_dialogs.buttonsDialogs().front().Text, u"No data list exists!"_qs);
        // OK without an edit keeps the mode: 4 for the existing action, and 0 for a new one even
        // where last-item is offered.
        QCOMPARE(action->Param1(), existingLastItem ? 4 : 0);
    }

    void newRepeatDefaults()
    {
        EditorHarness harness;
        QString label, seconds, placeholder, after, count;
        bool secondsMode = false;
        harness.script([&](TMacroDlg& editor) {
            label = child<QComboBox>(editor, "LabelCombo")->currentText();
            auto* timeout = child<QComboBox>(editor, "TimeoutCombo");
            seconds = timeout->currentText();
            placeholder = timeout->lineEdit()->placeholderText();
            count = child<QComboBox>(editor, "CountCombo")->currentText();
            after = child<QComboBox>(editor, "JumpCombo")->currentText();
            secondsMode = child<QRadioButton>(editor, "TimeRadio")->isChecked();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(kRepeat, multi, false);
        QVERIFY(action);
        QCOMPARE(label, u"Start"_qs);
        QVERIFY(secondsMode);
        QCOMPARE(seconds, QString());
        QCOMPARE(placeholder, u"Value or variable…"_qs);
        QCOMPARE(count, QString());
        QCOMPARE(after, u"Next"_qs);
        // Empty seconds do not block OK: they are saved as 0 in the low half with mode 0, and the
        // shown Next becomes "$NEXT" with high half 4.
        QCOMPARE(harness.mismatches(*action, {{u"text"_qs, u"$START"_qs},
                                              {u"params"_qs, ints({0, 0, 0, 0, 0, 0})},
                                              {u"delay"_qs, MakeLong(0, 4)},
                                              {u"timeoutLabel"_qs, u"$NEXT"_qs}}),
                 QString());
    }

    /// OK and Enter follow the label at once: an empty label cannot be confirmed.
    void emptyLabelBlocksOk()
    {
        EditorHarness harness;
        // The flags start with the opposite of what is expected, so a script that did not run
        // cannot pass.
        bool enabledEmpty = true, stillOpen = false, enabledAgain = false;
        harness.script([&](TMacroDlg& editor) {
            auto* label = child<QComboBox>(editor, "LabelCombo");
            label->setFocus();
            label->setEditText(QString());
            // Joined with "or", so the check passes only if the button and OKEnabled() both
            // refuse; below, "and" demands that both agree again.
            enabledEmpty = editor.OKBtn()->isEnabled() || editor.OKEnabled();
            QTest::keyClick(label->lineEdit(), Qt::Key_Return);
            // Gives an editor closed by Enter the time to disappear before its visibility is read.
            QTest::qWait(250);
            stillOpen = editor.isVisible();
            QTest::keyClicks(label->lineEdit(), u"L1"_qs);
            enabledAgain = editor.OKBtn()->isEnabled() && editor.OKEnabled();
            // This Enter is what ends the dialog, so getting an action back proves that Enter
            // confirms again.
            QTest::keyClick(label->lineEdit(), Qt::Key_Return);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(kRepeat, multi, false);
        QVERIFY(!enabledEmpty);
        QVERIFY(stillOpen);
        QVERIFY(enabledAgain);
        QVERIFY(action);
        QCOMPARE(action->Text(), u"L1"_qs);
    }

    void lowHalfLimits_data()
    {
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("limit"); // empty: accepted
        QTest::addColumn<int>("low");
        // 65535 is 2^16 - 1, the largest value the low half can hold. `low` is compared for
        // accepted rows only.
        QTest::newRow("count 65535") << Fills{{u"CountCombo"_qs, u"65535"_qs}} << QTime() << QString() << 65535;
        QTest::newRow("count 65536") << Fills{{u"CountCombo"_qs, u"65536"_qs}} << QTime() << u"65535"_qs << 0;
        // Cut to 16 bits, -1 would turn into 65535 and 65536 into 0, both looking like valid
        // counts, so the typed number must be checked before it is packed.
        QTest::newRow("count -1") << Fills{{u"CountCombo"_qs, u"-1"_qs}} << QTime() << u"65535"_qs << 0;
        QTest::newRow("seconds 65536") << Fills{{u"TimeoutCombo"_qs, u"65536"_qs}} << QTime() << u"65535"_qs << 0;
        // Too large even for a 32-bit integer, so a failed or wrapped conversion must not pass for
        // a small value.
        QTest::newRow("seconds beyond 32 bits") << Fills{{u"TimeoutCombo"_qs, u"99999999999"_qs}} << QTime()
                                                << u"65535"_qs << 0;
        // 18 * 3600 + 12 * 60 + 15 = 65535, the last second that fits; one second later is 65536
        // and is refused with the limit given as a time.
        QTest::newRow("time 18:12:15") << Fills{} << QTime(18, 12, 15) << QString() << 65535;
        QTest::newRow("time 18:12:16") << Fills{} << QTime(18, 12, 16) << u"18:12:15"_qs << 0;
        // The count is typed first and the mode changed afterwards, so 70000 is still in its box
        // at OK but is not going to be saved.
        QTest::newRow("infinite ignores the count") << Fills{{u"CountCombo"_qs, u"70000"_qs}, {u"InfiniteRadio"_qs, true}}
                                                    << QTime() << QString() << 0;
    }

    /// A value the low half cannot hold is refused on OK with a message naming the limit; the editor stays
    /// open and the action unchanged until the value fits.
    void lowHalfLimits()
    {
        QFETCH(Fills, fills);
        QFETCH(QTime, time);
        QFETCH(QString, limit);
        QFETCH(int, low);
        const auto action = repeatAction(0, MakeLong(0, 1));
        action->SetText(u"$START"_qs);
        EditorHarness harness;
        bool openAfterOk = false;
        harness.script([&](TMacroDlg& editor) {
            fillTimeAndOk(fills, time)(editor);
            // In accepted rows the OK has already closed the editor, so the script must not wait
            // for a message.
            if (limit.isEmpty())
                return;
            QTRY_COMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
            QTest::qWait(150);
            openAfterOk = editor.isVisible();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        const bool accepted = ExecuteEditActionDialog(*action, QString(), false);
        QCOMPARE(accepted, limit.isEmpty());
        if (accepted) {
            QVERIFY(m_dialogs.buttonsDialogs().empty());
            QCOMPARE(LoWord(action->Delay()), low);
            return;
        }
        QVERIFY(openAfterOk);
        QVERIFY2(m_dialogs.buttonsDialogs().front().Text.contains(limit),
                 qPrintable(m_dialogs.buttonsDialogs().front().Text));
        // The high half is part of the proof: a save would have turned the 1 into 4, so even a
        // write with an unchanged low half would be noticed.
        QCOMPARE(action->Delay(), MakeLong(0, 1));
    }
};

QTEST_MAIN(TestJumpEditors)
#include "TestJumpEditors.moc"
