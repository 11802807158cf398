// SPDX-License-Identifier: GPL-3.0-or-later
// The wait editor (fixed or random waits, units, remembered limits) and the wait-until-time editor.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/EditorHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimeEdit>

using namespace qv;
using namespace qv::test;

// QTest data columns carry Fills values through QVariant, so the type must be known to the
// meta-type system before addColumn and QFETCH use it. The macro specialises a template of Qt and
// therefore stands at global scope, outside the qv::test namespace.
Q_DECLARE_METATYPE(qv::test::Fills)

namespace {

constexpr int kWait = 7;
constexpr int kWaitTime = 45;

/// What a wait editor shows: the two limits, Randomize, and both unit labels.
struct WaitView {
    QString min, max, unit1, unit2;
    bool random = false;
    bool maxShown = false;
    QString checkedItem;
};

// Reads the widgets by object name without changing a value. The findChild results are used
// unchecked, so a renamed widget crashes here instead of failing a comparison.
WaitView viewOf(const TMacroDlg& editor)
{
    WaitView v;
    v.min = editor.findChild<QComboBox*>(u"ValCombo"_qs)->currentText();
    v.max = editor.findChild<QComboBox*>(u"ValComboMax"_qs)->currentText();
    v.random = editor.findChild<QCheckBox*>(u"RndCheck"_qs)->isChecked();
    // isHidden() reports the widget's own hide flag, so the answer does not depend on whether the
    // dialog itself is on screen yet.
    v.maxShown = !editor.findChild<QComboBox*>(u"ValComboMax"_qs)->isHidden();
    v.unit1 = editor.findChild<QLabel*>(u"msLbl1"_qs)->text();
    v.unit2 = editor.findChild<QLabel*>(u"msLbl2"_qs)->text();
    auto* menu = editor.findChild<QMenu*>(u"MeasurePopup"_qs);
    // The check marks are brought up to date when the menu is about to open. Emitting the signal
    // by hand runs that update without showing a popup, which would need closing again.
    emit menu->aboutToShow();
    // Texts of checked items are joined, so two ticked units would give something like "mss" and
    // fail the comparison. No ticked unit gives an empty string.
    for (QAction* item : menu->actions())
        if (item->isChecked())
            v.checkedItem += item->text();
    return v;
}

/// A step that records what the editor shows, then applies the fills and presses OK.
EditorHarness::Step look(WaitView& view, Fills fills = {})
{
    return [&view, fills = std::move(fills)](TMacroDlg& editor) {
        view = viewOf(editor);
        EditorHarness::fillAndClose(fills)(editor);
    };
}

// Gives the name of the variable bound to a field. A null result of the lookup becomes an empty
// string, so a data row can write "no variable" as an empty name. The const_cast is there because
// the lookup is not a const method.
QString bound(const TMacroAction& action, TActionField field)
{
    const TMacroAction* binding = const_cast<TMacroAction&>(action).VarSubActionForField(field, false);
    return binding ? binding->Text() : QString();
}

// Builds a stored wait for the edit tests. The minimum goes into both Param1 and the delay, the
// same pairing that waitSaves expects from a saved editor; a maximum of 0 stands for a fixed wait.
std::unique_ptr<TMacroAction> waitAction(int min, int max, int unit = 0)
{
    auto action = std::make_unique<TMacroAction>();
    action->SetActionType(kWait);
    action->SetParam1(min);
    action->SetParam2(max);
    action->SetParam5(unit);
    action->SetDelay(min);
    return action;
}

} // namespace

// The tests share one pattern: hand the harness a step, open the editor, then compare what the
// step saw and what the action now holds. The step comes first because the dialog call returns
// only when the dialog has been closed.
class TestWaitEditors : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each test function and also before each data row, so limits
    // remembered by one row cannot show up in the next.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
    }

    void waitSaves_data()
    {
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<int>("param1");
        QTest::addColumn<int>("param2");
        QTest::addColumn<QString>("minVar");
        QTest::addColumn<QString>("maxVar");
        // Builds one row from the two typed limits and the Randomize state. The variable names
        // default to empty, so rows with plain numbers also check that no variable was bound.
        const auto row = [](const char* name, const QString& min, const QString& max, bool random, int p1, int p2,
                            const QString& minVar = {}, const QString& maxVar = {}) {
            QTest::newRow(name) << Fills{{u"RndCheck"_qs, random}, {u"ValCombo"_qs, min}, {u"ValComboMax"_qs, max}}
                                << p1 << p2 << minVar << maxVar;
        };
        // Limits typed the wrong way round are put in order: 900 and 500 are saved as 500 and 900.
        row("random, limits swapped", u"900"_qs, u"500"_qs, true, 500, 900);
        row("random in order", u"100"_qs, u"300"_qs, true, 100, 300);
        // An empty maximum is saved as 0 and takes no part in the ordering. Otherwise 300 and 0
        // would come out as 0 and 300.
        row("random without max", u"300"_qs, u""_qs, true, 300, 0);
        // Without Randomize the maximum is dropped even though the field still holds 900.
        row("fixed ignores hidden max", u"300"_qs, u"900"_qs, false, 300, 0);
        // Text that is no number leaves the parameter at 0 and is stored as the name of the
        // variable for that limit.
        row("not a number names a variable", u"abc"_qs, u""_qs, false, 0, 0, u"abc"_qs);
        // The prompt is not a number either, so without special treatment it would be saved as a
        // variable name like "abc" above.
        row("the prompt is no variable", u"Value or variable…"_qs, u""_qs, false, 0, 0);
        row("trimmed", u" 42 "_qs, u""_qs, false, 42, 0);
        // A maximum can come from a variable too: Param2 stays 0 and the name is bound to the
        // maximum field, while the minimum keeps its number 200.
        row("variable maximum", u"200"_qs, u"top"_qs, true, 200, 0, QString(), u"top"_qs);
        // Randomize unticked: a variable left in the hidden max must not make playback random.
        row("fixed drops hidden max variable", u"200"_qs, u"top"_qs, false, 200, 0);
    }

    void waitSaves()
    {
        QFETCH(Fills, fills);
        QFETCH(int, param1);
        QFETCH(int, param2);
        QFETCH(QString, minVar);
        QFETCH(QString, maxVar);
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action = harness.runNew(kWait, fills);
        QVERIFY(action);
        // The harness returns a text describing the differences, so an empty string means that the
        // listed fields match. The delay is compared with param1 after sorting: for the swapped
        // row it must be 500, not the 900 typed first.
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, kWait},
                                              {u"params"_qs, ints({param1, param2, 0, 0, 0, 0})},
                                              {u"delay"_qs, param1},
                                              {u"count"_qs, 1}}),
                 QString());
        // Both bindings are checked in each row, so a name that landed on the wrong limit fails as
        // well as a missing one.
        QCOMPARE(bound(*action, Field::WaitMin), minVar);
        QCOMPARE(bound(*action, Field::WaitMax), maxVar);
    }

    /// Remembered limits are offered to new waits only; the unit is not remembered.
    void rememberedLimits()
    {
        EditorHarness harness;
        WaitView view;
        // The first editor is read before anything is entered, then confirmed with seconds as unit
        // and random limits of 500 and 900. Confirming it is what makes these limits available to
        // the next new wait.
        harness.script([&view](TMacroDlg& editor) {
            view = viewOf(editor);
            editor.findChild<QAction*>(u"sItem"_qs)->trigger();
            EditorHarness::fillAndClose(
                {{u"RndCheck"_qs, true}, {u"ValCombo"_qs, u"500"_qs}, {u"ValComboMax"_qs, u"900"_qs}})(editor);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> first = ExecuteNewActionDialog(kWait, multi, false);
        QVERIFY(first);
        QCOMPARE(view.min, QString());
        QCOMPARE(view.max, QString());
        QVERIFY(!view.random);
        QVERIFY(!view.maxShown);
        QCOMPARE(view.unit1, u"ms"_qs);
        // The unit really was saved as seconds (1). Without this check, the "ms" seen in the next
        // new editor would prove nothing about the unit being forgotten.
        QCOMPARE(first->Param5(), 1);

        // No fills this time: the editor is confirmed as it opens, so the offered limits must also
        // be the ones that get saved.
        harness.script(look(view));
        const std::unique_ptr<TMacroAction> third = ExecuteNewActionDialog(kWait, multi, false);
        QVERIFY(third);
        QCOMPARE(view.min, u"500"_qs);
        QCOMPARE(view.max, u"900"_qs);
        QVERIFY(view.random);
        QVERIFY(view.maxShown);
        QCOMPARE(view.unit1, u"ms"_qs);
        QCOMPARE(third->Param1(), 500);
        QCOMPARE(third->Param2(), 900);

        // The remembered limits are still 500 and 900 with Randomize on, but a stored wait must
        // show its own values. Its maximum of 0 appears as an empty field, and confirming leaves
        // the action as it was.
        const auto fixed = waitAction(300, 0);
        harness.script(look(view));
        QVERIFY(ExecuteEditActionDialog(*fixed, QString(), false));
        QCOMPARE(view.min, u"300"_qs);
        QCOMPARE(view.max, QString());
        QVERIFY(!view.random);
        QCOMPARE(harness.mismatches(*fixed, {{u"params"_qs, ints({300, 0, 0, 0, 0, 0})}, {u"delay"_qs, 300}}), QString());

        // An existing wait of 0 shows the fallback 200, not the remembered minimum.
        const auto zero = waitAction(0, 0);
        harness.script(look(view));
        QVERIFY(ExecuteEditActionDialog(*zero, QString(), false));
        QCOMPARE(view.min, u"200"_qs);
        // The remembered Randomize state must not leak into this existing wait either.
        QVERIFY(!view.random);
    }

    // The stored numbers are 0 for ms, 1 for s, 2 for m, 3 for h and 4 for days. An empty pick
    // leaves the unit menu alone.
    void units_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("saved");
        QTest::newRow("pick s") << 0 << u"sItem"_qs << u"s"_qs << u"s"_qs << 1;
        QTest::newRow("pick h") << 1 << u"hItem"_qs << u"h"_qs << u"h"_qs << 3;
        QTest::newRow("stored m") << 2 << QString() << u"m"_qs << u"m"_qs << 2;
        // Days can be stored but have no menu entry. The labels still show the unit, no item is
        // checked, and OK must keep the 4 instead of falling back to an offered unit.
        QTest::newRow("stored days, not offered") << 4 << QString() << u"days"_qs << QString() << 4;
        QTest::newRow("days, then pick ms") << 4 << u"msItem"_qs << u"ms"_qs << u"ms"_qs << 0;
    }

    /// The unit menu sets both labels and checks the current unit as it opens again.
    void units()
    {
        QFETCH(int, stored);
        QFETCH(QString, pick);
        QFETCH(QString, shown);
        QFETCH(QString, checked);
        QFETCH(int, saved);
        const auto action = waitAction(300, 0, stored);
        EditorHarness harness;
        // First pass: change the unit, or leave it, and confirm. The labels are read in a second
        // editor, so they come from the saved action and not from the click.
        harness.script([&pick](TMacroDlg& editor) {
            if (!pick.isEmpty())
                editor.findChild<QAction*>(pick)->trigger();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(action->Param5(), saved);
        WaitView view;
        harness.script(look(view));
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(view.unit1, shown);
        QCOMPARE(view.unit2, shown);
        QCOMPARE(view.checkedItem, checked);
        // The second editor was confirmed without a change, so this shows that opening and saving
        // again keeps the unit.
        QCOMPARE(action->Param5(), saved);
    }

    // Times are saved as seconds since midnight: 7:08:09 is 7 * 3600 + 8 * 60 + 9 = 25689. A
    // default QTime() is invalid and means that the test leaves the field alone.
    void waitTime_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QTime>("shown");
        QTest::addColumn<QTime>("set");
        QTest::addColumn<int>("saved");
        QTest::newRow("new shows the clock") << true << 0 << QTime(7, 8, 9) << QTime() << 25689;
        QTest::newRow("new, set") << true << 0 << QTime(7, 8, 9) << QTime(14, 30, 15) << 52215;
        QTest::newRow("existing") << false << 52215 << QTime(14, 30, 15) << QTime() << 52215;
        // 1:00:00 lies before the fake clock's 7:08:09. A stored time must be shown as it is, not
        // moved up to the current time.
        QTest::newRow("existing, before now") << false << 3600 << QTime(1, 0, 0) << QTime() << 3600;
        // Midnight is a valid QTime, unlike QTime(), so it is really entered and saves 0.
        QTest::newRow("existing, last second") << false << 86399 << QTime(23, 59, 59) << QTime(0, 0, 0) << 0;
        // 100000 exceeds the last second of a day, 86399. The field shows 23:59:59, and OK saves
        // that limited value even though nothing was edited.
        QTest::newRow("existing, beyond a day") << false << 100000 << QTime(23, 59, 59) << QTime() << 86399;
    }

    void waitTime()
    {
        QFETCH(bool, isNew);
        QFETCH(int, stored);
        QFETCH(QTime, shown);
        QFETCH(QTime, set);
        QFETCH(int, saved);
        const std::unique_ptr<platform::FakePlatform> platform = platform::createFakePlatform();
        platform->fakeClock().setNow(QDateTime(QDate(2026, 3, 4), QTime(7, 8, 9)));
        // The context gets a plain pointer; the local unique_ptr remains the owner. The clock is
        // set beforehand because a new editor takes its start time from it.
        EditorContext().Platform = platform.get();
        EditorHarness harness;
        QTime seen;
        harness.script([&](TMacroDlg& editor) {
            auto* edit = editor.findChild<QTimeEdit*>(u"TimeEdit"_qs);
            seen = edit->time();
            if (set.isValid())
                edit->setTime(set);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        std::unique_ptr<TMacroAction> action;
        // The two ways hand back their result differently: a new action is returned as an object,
        // while an existing one is changed in place and the call reports whether it was confirmed.
        if (isNew) {
            bool multi = false;
            action = ExecuteNewActionDialog(kWaitTime, multi, false);
        } else {
            action = std::make_unique<TMacroAction>();
            action->SetActionType(kWaitTime);
            action->SetDelay(stored);
            QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        }
        QVERIFY(action);
        QCOMPARE(seen, shown);
        QCOMPARE(harness.mismatches(*action, {{u"kind"_qs, kWaitTime}, {u"delay"_qs, saved}, {u"count"_qs, 1}}),
                 QString());
        // Cleared before the local platform is destroyed at the end of the function, so the
        // context does not keep a dangling pointer.
        EditorContext().Platform = nullptr;
    }

    /// The time field takes typed digits section by section: at once when the editor opens (it has the
    /// focus), and after a click into a section.
    void typedTime()
    {
        EditorHarness harness;
        QTime typed;
        QTime retyped;
        harness.script([&](TMacroDlg& editor) {
            auto* edit = editor.findChild<QTimeEdit*>(u"TimeEdit"_qs);
            // Focus arrives through the event loop, so the check retries for a while. Keys sent
            // earlier could miss the field.
            QTRY_VERIFY(edit->hasFocus());
            // The digits fill hours, minutes and seconds in turn without separators or arrow keys:
            // 09, 30, 05.
            QTest::keyClicks(edit, u"093005"_qs);
            typed = edit->time();
            // The click goes to the line edit inside the time field, since that child widget
            // receives the mouse. An x of 4 is near the left edge, where the hours stand.
            auto* text = edit->findChild<QLineEdit*>();
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2)); // into the hours
            QTest::qWait(20);
            // Just the hours are typed again. Minutes and seconds must survive, so 9:30:05 becomes
            // 18:30:05, which is 18 * 3600 + 30 * 60 + 5 = 66605 seconds.
            QTest::keyClicks(edit, u"18"_qs);
            retyped = edit->time();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        auto action = std::make_unique<TMacroAction>();
        action->SetActionType(kWaitTime);
        action->SetDelay(52215);
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(typed, QTime(9, 30, 5));
        QCOMPARE(retyped, QTime(18, 30, 5));
        QCOMPARE(action->Delay(), 66605);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below it to
// supply its meta-object code.
QTEST_MAIN(TestWaitEditors)
#include "TestWaitEditors.moc"
