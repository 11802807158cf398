// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of the waiting and searching editors: the timeout word and its target, the found target, the mouse
// action word, the position variables, the tolerance warning and the test runner, on a small editor built from
// the frame alone.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/SearchFrame.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "tests/support/EditorHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

// Checks the rows shared by the waiting and searching editors on a form that holds little else.
// Most tests queue a script with the harness, then open a new or existing action through the
// dialog functions; the script reads and changes controls and ends by clicking OK or Cancel. What
// it read goes into locals captured by reference, which are compared with the action once the
// dialog call has returned. The editor is found through a factory registered under this kind, so
// init has to run first. The labels, search hooks and window callbacks come from global state that
// init and cleanup put back between data rows.
constexpr int kKind = 17;

/// Every piece of the frame on one form, as the picture search editor has them.
class TFrameDlg : public TMacroDlg
{
public:
    // Static because the registered factory takes no arguments. The constructor reads it once, so
    // a test has to set it before the dialog is opened.
    static inline TSearchTestRunner::THook hook = TSearchTestRunner::THook::FindImage;

    // The rows are built first because the bindings and the test runner are handed the row
    // structures that the builders return; created earlier, they would receive empty ones. The
    // first two groups give the rows a parent, while tolerance and test sit directly on the form.
    TFrameDlg()
    {
        FormBuilder form(*this);
        FormBuilder foundGroup = form.group("FoundGroup", 873);
        found = BuildFoundRow(foundGroup);
        mouse = BuildMouseActionRow(foundGroup);
        vars = BuildPositionVarsRow(foundGroup);
        FormBuilder timeoutGroup = form.group("TimeoutGroup", 868);
        timeout = BuildTimeoutRow(timeoutGroup);
        tolerance = BuildToleranceRow(form);
        test = BuildTestRow(form);
        addBinding(new FoundTargetBinding(*this, found.LabelCombo, kKind));
        addBinding(new MouseActionBinding(*this, mouse));
        addBinding(new PositionVarsBinding(*this, vars));
        addBinding(new TimeoutBinding(*this, timeout, kKind, 3));
        // The tolerance lives in the high 16 bits of fExtraData. The pointer is kept because
        // toleranceWarning switches the search method through it.
        slider = addBinding(new ToleranceBinding(*this, tolerance, Slot::Hi16(&TMacroAction::fExtraData)));
        runner = new TSearchTestRunner(*this, test, hook);
    }
    void UpdateUI() override {}

    FoundRow found;
    MouseActionRow mouse;
    PositionVarsRow vars;
    TimeoutRow timeout;
    ToleranceRow tolerance;
    TestRow test;
    ToleranceBinding* slider = nullptr;
    TSearchTestRunner* runner = nullptr;
};

// A plain function, so that init can register it and cleanup can take it out again with nullptr.
std::unique_ptr<TMacroDlg> makeFrameDlg()
{
    return std::make_unique<TFrameDlg>();
}

// The cast is unchecked. It holds because init registers makeFrameDlg for kKind and the scripts
// that use it run on editors opened with that kind.
TFrameDlg& frame(TMacroDlg& editor)
{
    return static_cast<TFrameDlg&>(editor);
}

} // namespace

// Qt Test runs init before and cleanup after each data row, not just once per function. A slot
// whose name ends in _data supplies the rows for the slot of the same name.
class TestSearchFrame : public QObject
{
    Q_OBJECT

private slots:
    // Labels, colours, variable names and the chosen hook are global, so they are reset here;
    // otherwise one row's setup would decide the result of the next.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        SetEditorFactory(kKind, makeFrameDlg);
        TFrameDlg::hook = TSearchTestRunner::THook::FindImage;
    }

    // Runs even when a check has ended the test early. The search hooks capture locals of the test
    // function by reference, so they must be gone before something could call them again.
    void cleanup()
    {
        SetEditorFactory(kKind, nullptr);
        OnExecFindImage = nullptr;
        OnExecFindText = nullptr;
    }

    // highWord is the upper half of fDelay and timeoutLabel is what the action holds beside it.
    // The label counts for word 4 only: with word 3 or the unknown 7, "L1" is ignored and End is
    // shown. An empty label under word 4 shows blank, yet is saved as $END.
    void timeoutWordLoadsAllFourAndSavesFour_data()
    {
        QTest::addColumn<int>("highWord");
        QTest::addColumn<QString>("timeoutLabel");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        QTest::newRow("1 next") << 1 << "" << "Next" << "$NEXT";
        QTest::newRow("2 start") << 2 << "" << "Start" << "$START";
        QTest::newRow("3 end") << 3 << "L1" << "End" << "$END";
        QTest::newRow("4 label") << 4 << "L1" << "L1" << "L1";
        QTest::newRow("4 special") << 4 << "$START" << "Start" << "$START";
        QTest::newRow("4 empty") << 4 << "" << "" << "$END";
        QTest::newRow("7 unknown") << 7 << "L1" << "End" << "$END";
    }

    // Four ways of loading end in one way of saving. For "1 next" fDelay starts as 0x0001001E, 30
    // seconds below the word 1, and comes back as 0x0004001E with "$NEXT" in fTimeoutLabel.
    void timeoutWordLoadsAllFourAndSavesFour()
    {
        QFETCH(int, highWord);
        QFETCH(QString, timeoutLabel);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        TMacroAction action;
        action.SetActionType(kKind);
        action.fDelay = MakeLong(30, std::uint16_t(highWord));
        action.fTimeoutLabel = timeoutLabel;
        EditorHarness harness;
        QString shownText;
        // No valid timeout is negative, so a script that never ran cannot pass for one that read
        // the box.
        int shownSeconds = -1;
        harness.script([&](TMacroDlg& editor) {
            shownText = frame(editor).timeout.JumpCombo->currentText();
            shownSeconds = frame(editor).timeout.TimeoutEdit->value();
            // OK follows without an edit, so any difference in the action comes from loading and
            // saving alone.
            EditorHarness::click(editor, QStringLiteral("OKBtn"));
        });
        // The script has to be queued before this call, which comes back after the script has
        // closed the editor. True means the edit was confirmed.
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shownText, shown);
        QCOMPARE(shownSeconds, 30);
        QCOMPARE(HiWord(action.fDelay), std::uint16_t(4));
        QCOMPARE(LoWord(action.fDelay), std::uint16_t(30));
        QCOMPARE(action.fTimeoutLabel, saved);
    }

    // The reserved words are typed as the user sees them and stored as their $ tokens, while a
    // name that matches no label is kept as typed. The two combos differ when left empty: the
    // timeout target becomes $END, the found target $NEXT.
    void typedTargetsAreStored_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("timeout End") << "JumpCombo" << "End" << "$END";
        QTest::newRow("timeout Next") << "JumpCombo" << "Next" << "$NEXT";
        QTest::newRow("timeout empty") << "JumpCombo" << "" << "$END";
        QTest::newRow("timeout unknown label") << "JumpCombo" << "Nowhere" << "Nowhere";
        QTest::newRow("found empty") << "LabelCombo" << "" << "$NEXT";
        QTest::newRow("found Start") << "LabelCombo" << "Start" << "$START";
        QTest::newRow("found unknown label") << "LabelCombo" << "Later" << "Later";
    }

    void typedTargetsAreStored()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action = harness.runNew(kKind, {{control, typed}});
        QVERIFY(action);
        // The control under test decides the field: JumpCombo is stored in fTimeoutLabel,
        // LabelCombo in fTargetLabel.
        QCOMPARE(control == u"JumpCombo" ? action->fTimeoutLabel : action->fTargetLabel, stored);
    }

    // The three reserved targets come first, then the macro's labels in the order the callback
    // gave them. The callback is set before the dialog opens, since the combo is filled from it.
    void labelsOfTheMacroAreOffered()
    {
        EditorContext().OnGetLabelNames = [](QStringList& names) { names << QStringLiteral("L1") << QStringLiteral("L2"); };
        EditorHarness harness;
        QStringList items;
        harness.script([&](TMacroDlg& editor) {
            for (int i = 0; i < frame(editor).timeout.JumpCombo->count(); ++i)
                items << frame(editor).timeout.JumpCombo->itemText(i);
            EditorHarness::click(editor, QStringLiteral("CancelBtn"));
        });
        bool multi = false;
        // A cancelled new action yields no object, so the returned pointer tests as false.
        QVERIFY(!ExecuteNewActionDialog(kKind, multi, false));
        QCOMPARE(items, QStringList({u"Start"_qs, u"End"_qs, u"Next"_qs, u"L1"_qs, u"L2"_qs}));
    }

    /// Every editable combo of the frame behaves as a combo made editable by Qt: typed text completes inline
    /// from its items, case-insensitively, and its list, built when it first drops down, is the list of an
    /// editable combo (its delegate and scroll bars).
    void editableCombosCompleteAndDropDownAsQtMakesThem_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The typed letters stay as typed; the rest of the item is appended.
        QTest::newRow("timeout target") << "JumpCombo" << "st" << "start";
        QTest::newRow("found target") << "LabelCombo" << "NE" << "NExt";
        QTest::newRow("found X") << "XVarCombo" << "po" << "posX";
        // "pO" matches posX regardless of case and gains "sX". A completer that replaced the whole
        // text would show "posX" and fail here.
        QTest::newRow("found Y") << "YVarCombo" << "pO" << "pOsX";
    }

    void editableCombosCompleteAndDropDownAsQtMakesThem()
    {
        QFETCH(QString, combo);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The X and Y combos have nothing to complete from until a variable exists, so the name is
        // added before the editor is created.
        VariableStore().AddVarName(u"posX"_qs);
        // An ordinary combo made editable by Qt serves as the yardstick. Comparing with it rather
        // than with fixed values lets the test hold under whichever style is running.
        QComboBox reference;
        reference.setEditable(true);
        reference.addItem(u"posX"_qs);
        EditorHarness harness;
        QString completed;
        QString delegate;
        Qt::ScrollBarPolicy scrollBars = Qt::ScrollBarAlwaysOn;
        // An editable Qt combo completes inline by default, so this opposite starting value would
        // fail the comparison if the script never filled it in.
        QCompleter::CompletionMode mode = QCompleter::PopupCompletion;
        harness.script([&](TMacroDlg& editor) {
            auto* box = editor.findChild<QComboBox*>(combo);
            QVERIFY(box && box->isEditable() && box->completer());
            mode = box->completer()->completionMode();
            // Starts from an empty, focused line edit, so whatever follows the typed letters was
            // added by the completer.
            box->setFocus();
            box->lineEdit()->clear();
            QTest::keyClicks(box->lineEdit(), typed);
            completed = box->currentText();
            // The two combos have separate delegate objects, so their class names are compared
            // instead of the pointers.
            delegate = QString::fromLatin1(box->view()->itemDelegate()->metaObject()->className());
            scrollBars = box->view()->verticalScrollBarPolicy();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(kKind, multi, false));
        QCOMPARE(completed, shown);
        QCOMPARE(mode, reference.completer()->completionMode());
        QCOMPARE(delegate, QString::fromLatin1(reference.view()->itemDelegate()->metaObject()->className()));
        QCOMPARE(scrollBars, reference.view()->verticalScrollBarPolicy());
    }

    /// A label added to the macro between the editor's creation and its loading is offered, and the target
    /// shown stays; an unchanged list leaves the combo as it was.
    void targetsAreListedAgainOnlyWhenTheyChanged_data()
    {
        // The target shown is L1 in each row. In "one renamed" and "all gone" it is missing from
        // the second list and must still survive as text.
        QTest::addColumn<QStringList>("atCreation");
        QTest::addColumn<QStringList>("atLoad");
        QTest::newRow("unchanged") << QStringList{u"L1"_qs} << QStringList{u"L1"_qs};
        QTest::newRow("one added") << QStringList{u"L1"_qs} << QStringList{u"L1"_qs, u"L2"_qs};
        QTest::newRow("one renamed") << QStringList{u"L1"_qs} << QStringList{u"L9"_qs};
        QTest::newRow("all gone") << QStringList{u"L1"_qs} << QStringList{};
    }

    void targetsAreListedAgainOnlyWhenTheyChanged()
    {
        QFETCH(QStringList, atCreation);
        QFETCH(QStringList, atLoad);
        QStringList labels = atCreation;
        // The list is captured by reference, so assigning to labels later changes what the next
        // FillTargets call receives without setting a new callback.
        EditorContext().OnGetLabelNames = [&labels](QStringList& names) { names << labels; };
        JumpTargetCombo combo{QString(kTargetEnd)};
        combo.SetTarget(u"L1"_qs);
        const int index = combo.currentIndex();
        labels = atLoad;
        combo.FillTargets();
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        QCOMPARE(items, QStringList({u"Start"_qs, u"End"_qs, u"Next"_qs}) + atLoad);
        // Holds even when L1 is no longer an item: the combo is editable, and refilling must not
        // swap the user's target for another entry.
        QCOMPARE(combo.currentText(), u"L1"_qs);
        QCOMPARE(combo.Target(), u"L1"_qs);
        // The index is compared just for the unchanged list. After a refill it may rightly differ;
        // with L9 in place of L1, for example, no item matches the text.
        if (atLoad == atCreation)
            QCOMPARE(combo.currentIndex(), index);
    }

    /// A new action: the remembered values; only a confirmed editor changes them.
    void newActionTakesTheConfirmedValues()
    {
        EditorHarness harness;
        // Opens one new editor and returns what it showed before the script touched it. The script
        // then always changes the timeout and the found target and saves inside the dialog; ok
        // decides only how the editor is closed.
        const auto shownOfNew = [&](bool ok) {
            QPair<int, QString> shown;
            QString found;
            harness.script([&](TMacroDlg& editor) {
                shown = {frame(editor).timeout.TimeoutEdit->value(), frame(editor).timeout.JumpCombo->currentText()};
                found = frame(editor).found.LabelCombo->currentText();
                EditorHarness::apply(editor, {u"TimeoutEdit"_qs, 30});
                EditorHarness::apply(editor, {u"LabelCombo"_qs, u"Start"_qs});
                editor.SaveMacroAction(); // a save inside the dialog, as a test run does
                EditorHarness::click(editor, ok ? u"OKBtn"_qs : u"CancelBtn"_qs);
            });
            bool multi = false;
            (void)ExecuteNewActionDialog(kKind, multi, false);
            return std::make_tuple(shown.first, shown.second, found);
        };
        // The order of the three calls is the test, as each shows what the one before left behind.
        // The first is cancelled, so the second still shows 120 and Next; the second is confirmed,
        // so the third shows 30 and Start. The timeout target was never edited and stays End.
        QCOMPARE(shownOfNew(false), std::make_tuple(120, u"End"_qs, u"Next"_qs));
        QCOMPARE(shownOfNew(true), std::make_tuple(120, u"End"_qs, u"Next"_qs));
        QCOMPARE(shownOfNew(true), std::make_tuple(30, u"End"_qs, u"Start"_qs));
    }

    void mouseActionWord_data()
    {
        QTest::addColumn<int>("act");
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("word");
        // The high half per action: clicks in the low byte, the button in the high byte.
        const int high[] = {0x0000, 0x0001, 0x0101, 0x0201, 0x0002};
        // Both name lists follow the item order of their combos, because the row's act and place
        // are applied as combo indexes.
        const char* acts[] = {"Positioning", "Left-Click", "Right-Click", "Middle-Click", "Double-Click"};
        const char* places[] = {"Centered", "Top-left", "Top-right", "Bottom-left", "Bottom-right"};
        // The low half is the place index plus one, so a ticked action is never zero: Positioning
        // at Centered gives 0x00000001 and Double-Click at Top-left gives 0x00020002. Zero is left
        // to mean that the mouse action is off.
        for (int act = 0; act < 5; ++act)
            for (int place = 0; place < 5; ++place)
                QTest::addRow("%s at %s", acts[act], places[place]) << act << place << (high[act] << 16 | (place + 1));
        // Written out as a literal, so that one row does not depend on the formula in the loop
        // above.
        QTest::newRow("Right-Click at Bottom-right") << 2 << 4 << 0x01010005;
    }

    // Works in both directions: the controls are set and the stored word is compared, then the
    // same action is opened again and the combos must return to the same indexes.
    void mouseActionWord()
    {
        QFETCH(int, act);
        QFETCH(int, place);
        QFETCH(int, word);
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action =
            harness.runNew(kKind, {{u"MousePosCheck"_qs, true}, {u"ActCombo"_qs, act}, {u"MousePosCombo"_qs, place}});
        QVERIFY(action);
        QCOMPARE(action->fCount, word);
        int shownAct = -1, shownPlace = -1;
        harness.script([&](TMacroDlg& editor) {
            shownAct = frame(editor).mouse.ActCombo->currentIndex();
            shownPlace = frame(editor).mouse.MousePosCombo->currentIndex();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(shownAct, act);
        QCOMPARE(shownPlace, place);
    }

    // An unticked box stores zero whatever the combos say. The box is cleared last, after both
    // combos were moved off their first item, so the zero cannot come from untouched combos. The
    // place chosen is lost with it, and reopening shows Centered, disabled.
    void mouseActionOff()
    {
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action =
            harness.runNew(kKind, {{u"ActCombo"_qs, 2}, {u"MousePosCombo"_qs, 3}, {u"MousePosCheck"_qs, false}});
        QVERIFY(action);
        QCOMPARE(action->fCount, 0);
        action->fCount = 0;
        bool checked = true, placeEnabled = true;
        QString place;
        harness.script([&](TMacroDlg& editor) {
            checked = frame(editor).mouse.MousePosCheck->isChecked();
            placeEnabled = frame(editor).mouse.MousePosCombo->isEnabled();
            place = frame(editor).mouse.MousePosCombo->currentText();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
        QVERIFY(!checked);
        QVERIFY(!placeEnabled);
        QCOMPARE(place, u"Centered"_qs);
    }

    // untick clears the box after the name has been entered, which separates a name that is merely
    // typed from one that is to be stored.
    void positionVariables_data()
    {
        QTest::addColumn<QString>("xName");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<bool>("stored");
        QTest::newRow("a typed name ticks and is stored") << "px" << false << true;
        QTest::newRow("unticked stores none") << "px" << true << false;
        QTest::newRow("no name") << "" << false << false;
    }

    void positionVariables()
    {
        QFETCH(QString, xName);
        QFETCH(bool, untick);
        QFETCH(bool, stored);
        EditorHarness harness;
        bool tickedByName = false;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"XVarCombo"_qs, xName});
            // Read before the optional untick, because this is the state that typing the name
            // alone produced.
            tickedByName = frame(editor).vars.SaveVarCheck->isChecked();
            if (untick)
                EditorHarness::apply(editor, {u"SaveVarCheck"_qs, false});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(kKind, multi, false);
        QVERIFY(action);
        QCOMPARE(tickedByName, !xName.isEmpty());
        // The variable name is not a field of the action but a sub action attached to it, looked
        // up by its source. A null result means that no name was stored.
        const TMacroAction* sub = action->SetVarSubActionForSource(vsLastFoundX, false);
        QCOMPARE(sub != nullptr, stored);
        if (stored) {
            QCOMPARE(sub->Text(), xName);
            bool ticked = false;
            // Opens the stored action again: a sub action that exists must tick the box without
            // anything being typed.
            harness.script([&](TMacroDlg& editor) {
                ticked = frame(editor).vars.SaveVarCheck->isChecked();
                EditorHarness::click(editor, u"CancelBtn"_qs);
            });
            QVERIFY(!ExecuteEditActionDialog(*action, QString(), false));
            QVERIFY(ticked);
        }
    }

    void toleranceWarning_data()
    {
        QTest::addColumn<bool>("feature");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("warned");
        // Each entry holds the value, whether pixel comparison warns and whether feature matching
        // warns. The values sit on both sides of the limits: pixel comparison warns from 31 up,
        // feature matching below 10 and above 90. Each entry makes two rows.
        for (const auto& [value, pixel, feature] : {std::tuple{9, false, true}, {10, false, false}, {30, false, false},
                                                    {31, true, false}, {90, true, false}, {91, true, true}}) {
            QTest::addRow("pixel %d", value) << false << value << pixel;
            QTest::addRow("feature %d", value) << true << value << feature;
        }
    }

    void toleranceWarning()
    {
        QFETCH(bool, feature);
        QFETCH(int, value);
        QFETCH(bool, warned);
        // Built directly and never shown, so a child's isVisible would be false in any case. That
        // is why the check below asks isHidden, which reports the widget's own state.
        TFrameDlg dlg;
        // The method comes before the value, so that the value is judged by the limits of the
        // method under test.
        dlg.slider->SetMethod(feature ? TSearchMethod::Feature : TSearchMethod::Pixel);
        dlg.tolerance.ColorDifEdit->setValue(value);
        QCOMPARE(!dlg.tolerance.WarnDifImg->isHidden(), warned);
        QCOMPARE(dlg.tolerance.ColorDifLbl1->text(), feature ? u"Precision:"_qs : u"Color tolerance:"_qs);
        QCOMPARE(dlg.tolerance.TolPrecValLbl->text(), QStringLiteral("%1 %").arg(value));
    }

    // textId is the number of the message expected in the result label; it differs by kind of
    // search as well as by outcome.
    void testRunner_data()
    {
        QTest::addColumn<bool>("textSearch");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("textId");
        QTest::newRow("picture found") << false << true << 113;
        QTest::newRow("picture not found") << false << false << 111;
        QTest::newRow("text found") << true << true << 114;
        QTest::newRow("text not found") << true << false << 112;
    }

    void testRunner()
    {
        QFETCH(bool, textSearch);
        QFETCH(bool, found);
        QFETCH(int, textId);
        // Has to precede the dialog, whose constructor hands the hook to the runner.
        TFrameDlg::hook = textSearch ? TSearchTestRunner::THook::FindText : TSearchTestRunner::THook::FindImage;
        QStringList log;
        TEditorContext& context = EditorContext();
        // Windows, search and flash write to one list, so a single comparison at the end proves
        // the order between them.
        context.MinimizeWindows = [&log](QWidget&, bool minimize) { log << (minimize ? u"minimize"_qs : u"restore"_qs); };
        QRect flashed;
        std::uint32_t flashColor = 0;
        context.ShowRegionFlash = [&](const QRect& r, std::uint32_t color, std::function<void()>) {
            log << u"flash"_qs;
            flashed = r;
            flashColor = color;
        };
        const QRect rect(10, 20, 30, 40);
        int timeout = -1;
        // Shared by both hooks, whose parameter lists differ. It reports through the callback
        // first and then returns the matching code, and it takes the seconds from the low half of
        // fDelay.
        const auto answer = [&](TMacroAction* act, const TSearchResultProc& result) {
            log << u"search"_qs;
            timeout = LoWord(act->fDelay);
            result(found, rect);
            return found ? TWaitCheckResult::wcrOK : TWaitCheckResult::wcrTimeout;
        };
        bool waited = false;
        OnExecFindImage = [&](TMacroAction* act, int&, bool, bool noWait, const TSearchResultProc& result) {
            // Gathers over all calls, so a single search allowed to wait would leave the flag set.
            waited |= !noWait;
            return answer(act, result);
        };
        OnExecFindText = [&](TMacroAction* act, int&, bool noWait, const TSearchResultProc& result) {
            waited |= !noWait;
            return answer(act, result);
        };
        // The result shows in the colours of the look in force (here the dark one's).
        context.SuccessColor = QColor(0x56, 0xAD, 0x89);
        context.ErrorColor = QColor(0xCC, 0x4C, 0x33);
        EditorHarness harness;
        QString shown;
        QColor colour;
        bool okIcon = false, failIcon = false;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"TimeoutEdit"_qs, 7});
            EditorHarness::click(editor, u"TestBtn"_qs);
            QCOMPARE(log, QStringList{u"minimize"_qs}); // the search waits for the windows to go
            // The search starts from the event loop, so this keeps processing events until the
            // label appears.
            QTRY_VERIFY(frame(editor).test.TestResLbl->isVisible());
            shown = frame(editor).test.TestResLbl->text();
            colour = frame(editor).test.TestResLbl->palette().color(QPalette::WindowText);
            okIcon = frame(editor).test.OKImg->isVisible();
            failIcon = frame(editor).test.FailImg->isVisible();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(kKind, multi, false));
        QCOMPARE(shown, UiText(textId));
        QCOMPARE(colour, found ? QColor(0x56, 0xAD, 0x89) : QColor(0xCC, 0x4C, 0x33));
        QCOMPARE(okIcon, found);
        QCOMPARE(failIcon, !found);
        QCOMPARE(timeout, 7); // the search saw what the dialog showed
        QVERIFY(!waited);
        // The windows are restored before the found region flashes, and a search that finds
        // nothing ends with the restore.
        QStringList expected{u"minimize"_qs, u"search"_qs, u"restore"_qs};
        if (found)
            expected << u"flash"_qs;
        QCOMPARE(log, expected);
        if (found) {
            QCOMPARE(flashed, rect);
            QCOMPARE(flashColor, 0xFFC0DCC0u);
        }
    }

    // Neither search hook is set here, so a click on Test must show no result and must not even
    // minimize the windows.
    void testRunnerWithoutHookDoesNothing()
    {
        QStringList log;
        EditorContext().MinimizeWindows = [&log](QWidget&, bool) { log << u"window"_qs; };
        EditorHarness harness;
        bool shown = true;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::click(editor, u"TestBtn"_qs);
            // An absence cannot be polled for, so the event loop runs for a fixed time in which a
            // delayed start would show up.
            QTest::qWait(400);
            shown = frame(editor).test.TestResLbl->isVisible();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(kKind, multi, false));
        QVERIFY(!shown);
        QVERIFY(log.isEmpty());
    }

    /// A search that ends without an answer still gives the windows back.
    /// The editors' icons are decoded once and shared by the next editor; a change of the look gives the other
    /// variant rather than the icon of the look before, and a new style its own standard icons.
    void iconsFollowTheLook()
    {
        const QString name = u"RIBBON_ICON_31"_qs;
        const QPalette light = QApplication::palette();
        // Icons loaded by separate calls have different cache keys even for the same picture, so
        // pictures are compared pixel by pixel. Equal keys are expected only where the icon itself
        // is shared.
        const auto pictureOf = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
        const QIcon first = EditorResourceIcon(name, 16);
        QCOMPARE(EditorResourceIcon(name, 16).cacheKey(), first.cacheKey());
        QCOMPARE(pictureOf(first), pictureOf(ResourceIcon(name, 16, false)));
        QPalette dark = light;
        dark.setColor(QPalette::Window, Qt::black);
        QApplication::setPalette(dark);
        const QIcon darkIcon = EditorResourceIcon(name, 16);
        // The palette goes back before any further check, because a failing check leaves the
        // function and would keep the application dark for the tests that follow.
        QApplication::setPalette(light);
        QCOMPARE(pictureOf(darkIcon), pictureOf(ResourceIcon(name, 16, true)));
        // Without this, one picture used for both looks would satisfy the comparisons above.
        QVERIFY(pictureOf(darkIcon) != pictureOf(first));

        QWidget widget;
        const QIcon warning = EditorStandardIcon(&widget, QStyle::SP_MessageBoxWarning);
        QCOMPARE(EditorStandardIcon(&widget, QStyle::SP_MessageBoxWarning).cacheKey(), warning.cacheKey());
        auto* style = QStyleFactory::create(u"Fusion"_qs);
        widget.setStyle(style);
        const QIcon ownStyle = EditorStandardIcon(&widget, QStyle::SP_MessageBoxWarning);
        QVERIFY(ownStyle.cacheKey() != warning.cacheKey());
        QVERIFY(!ownStyle.isNull());
        // A widget does not take ownership of a style set on it. It has to let go of the style
        // before the style is deleted by hand.
        widget.setStyle(nullptr);
        delete style;
    }

    void testRunnerRestoresWithoutAnswer()
    {
        QStringList log;
        EditorContext().MinimizeWindows = [&log](QWidget&, bool minimize) { log << (minimize ? u"minimize"_qs : u"restore"_qs); };
        // Returns a timeout without ever calling the result callback, so the restore cannot depend
        // on a result being reported.
        OnExecFindImage = [](TMacroAction*, int&, bool, bool, const TSearchResultProc&) { return TWaitCheckResult::wcrTimeout; };
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::click(editor, u"TestBtn"_qs);
            QTRY_COMPARE(log.size(), 2);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(kKind, multi, false));
        QCOMPARE(log, QStringList({u"minimize"_qs, u"restore"_qs}));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSearchFrame)
#include "TestSearchFrame.moc"
