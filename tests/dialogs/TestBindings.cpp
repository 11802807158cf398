// SPDX-License-Identifier: GPL-3.0-or-later
// The binding layer: slots, codecs, escaped parts, the FormBuilder and its rules, and the jump-target combo.
#include "TestEditors.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "model/i18n/ui/FormTranslator.h"
#include "tests/support/EditorHarness.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace qv;
using namespace qv::test;

// Lets Fills be a column type for addColumn() and QFETCH. The macro has to stand outside any
// namespace, hence the full name.
Q_DECLARE_METATYPE(qv::test::Fills)

namespace {

// Turns the name in a data row into a Slot. All of them view the same member, fParam5, so the rows
// can compare what each part reads and what it leaves alone.
Slot slotNamed(const QString& name)
{
    if (name == u"whole")
        return Slot::Whole(&TMacroAction::fParam5);
    if (name == u"lo16")
        return Slot::Lo16(&TMacroAction::fParam5);
    if (name == u"hi16")
        return Slot::Hi16(&TMacroAction::fParam5);
    if (name == u"lo16 signed")
        return Slot::Lo16(&TMacroAction::fParam5, true);
    if (name == u"hi16 signed")
        return Slot::Hi16(&TMacroAction::fParam5, true);
    // Any other name ends up here and its last character is the byte index: "byte3" gives 3. A
    // misspelled name would pass a wrong index, or -1 if it doesn't end in a digit.
    return Slot::Byte(&TMacroAction::fParam5, name.back().digitValue());
}

std::unique_ptr<TMacroDlg> makeDemo()
{
    return std::make_unique<TFormDemoDlg>();
}

} // namespace

class TestBindings : public QObject
{
    Q_OBJECT

private slots:
    // The editor context and the factory table outlive a single test, so each test starts from a
    // reset context and a freshly registered demo form.
    void init()
    {
        // Also removes the label hook of an earlier test; jumpTargetsWithoutLabelHook() relies on
        // that.
        ResetEditorContext();
        // Actions of type 8 open the demo form from here on, which is why the tests below call
        // SetActionType(8).
        SetEditorFactory(8, makeDemo);
    }
    void cleanup() { SetEditorFactory(8, nullptr); }

    void slotParts_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<qint64>("member");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("written");
        QTest::addColumn<qint64>("after");
        // All four bytes differ, so reading or writing the wrong part can't pass by chance.
        const qint64 m = 0x1234ABCD;
        QTest::newRow("whole") << "whole" << m << 0x1234ABCD << -5 << qint64(-5);
        QTest::newRow("lo16") << "lo16" << m << 0xABCD << 7 << qint64(0x12340007);
        // The new value has its top bit set. The cast through qint32 makes the expected number
        // negative, as the 32-bit member is when it is widened for the comparison.
        QTest::newRow("hi16") << "hi16" << m << 0x1234 << 0xFFFF << qint64(qint32(0xFFFFABCD));
        // Read as signed, 0xABCD is 43981 - 65536 = -21555. Writing -2 stores 0xFFFE in the low
        // half, and its sign must not spill into 0x1234.
        QTest::newRow("lo16 signed") << "lo16 signed" << m << 0xABCD - 0x10000 << -2 << qint64(0x1234FFFE);
        // The upper half 0xFFF6 reads as -10; writing 3 must clear the old sign bits and keep
        // 0xABCD.
        QTest::newRow("hi16 signed negative") << "hi16 signed" << qint64(qint32(0xFFF6ABCD)) << -10 << 3
                                              << qint64(0x0003ABCD);
        // 0x101 doesn't fit into a byte: 0x01 is stored and nothing carries over into byte 1.
        QTest::newRow("byte0") << "byte0" << m << 0xCD << 0x101 << qint64(0x1234AB01);
        QTest::newRow("byte1") << "byte1" << m << 0xAB << 1 << qint64(0x123401CD);
        QTest::newRow("byte3") << "byte3" << m << 0x12 << 0xFF << qint64(qint32(0xFF34ABCD));
    }

    void slotParts()
    {
        QFETCH(QString, slot);
        QFETCH(qint64, member);
        QFETCH(int, read);
        QFETCH(int, written);
        QFETCH(qint64, after);
        TMacroAction action;
        action.fParam5 = std::int32_t(member);
        const Slot s = slotNamed(slot);
        QCOMPARE(s.read(action), read);
        // Replaces the slot's own bits and keeps the others, so several controls can share one
        // member in any save order.
        s.write(action, written);
        QCOMPARE(qint64(action.fParam5), after);
    }

    void codecs()
    {
        // The position in the list is the item, the number there is the stored value: stored 3 is
        // item 1, and item 3 stores 2. The last two arguments are the item for an unknown value
        // and the value for no item.
        const Codec map = Codec::IndexMap({1, 3, 0, 2}, 0, 9);
        QCOMPARE(map.toWidget(3), 1);
        QCOMPARE(map.toWidget(7), 0); // unknown stored value: the fallback item
        QCOMPARE(map.toField(3), 2);
        QCOMPARE(map.toField(-1), 9); // no item
        // The offset is added on the way to the widget and taken off on the way back: 1 - 1 = 0,
        // and 0 + 1 = 1.
        const Codec offset = Codec::Offset(-1);
        QCOMPARE(offset.toWidget(1), 0);
        QCOMPARE(offset.toField(0), 1);
        // The first number is stored for a set flag, the second for a cleared one.
        const Codec flag = Codec::Flag(2, 1);
        QCOMPARE(flag.toWidget(2), 1);
        QCOMPARE(flag.toWidget(1), 0);
        QCOMPARE(flag.toField(1), 2);
        QCOMPARE(flag.toField(0), 1);
    }

    void escapedParts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("saved");
        QTest::newRow("two parts") << u"app|title"_qs << QStringList{u"app"_qs, u"title"_qs} << u"app|title"_qs;
        // A doubled separator stands for one literal "|" inside a part and doesn't split.
        QTest::newRow("separator inside") << u"a||b|c"_qs << QStringList{u"a|b"_qs, u"c"_qs} << u"a||b|c"_qs;
        // An empty first part has its own marker in the stored text, which loads as an empty
        // control and is written again on saving.
        QTest::newRow("empty first part") << u"????|title"_qs << QStringList{u""_qs, u"title"_qs} << u"????|title"_qs;
        // A missing last part loads as empty. Saving writes the separator anyway, so the text
        // changes from "app" to "app|" while the parts stay the same.
        QTest::newRow("empty last part") << u"app"_qs << QStringList{u"app"_qs, u""_qs} << u"app|"_qs;
        QTest::newRow("both empty") << u""_qs << QStringList{u""_qs, u""_qs} << u"????|"_qs;
        // Two controls can't take three parts, so the rest goes into the last one with its
        // separator, which is then doubled on saving: "b|c" becomes "b||c".
        QTest::newRow("extra parts join the last") << u"a|b|c"_qs << QStringList{u"a"_qs, u"b|c"_qs} << u"a|b||c"_qs;
    }

    /// Load splits into the controls; save joins so that loading again gives the same parts.
    void escapedParts()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, parts);
        QFETCH(QString, saved);
        QLineEdit first, second;
        // The binding works on line edits that live on the stack; they are declared before it and
        // so outlive it.
        EscapedParts binding(&TMacroAction::fText, QLatin1Char('|'), {&first, &second});
        TMacroAction action;
        action.fText = stored;
        binding.load(action);
        QCOMPARE((QStringList{first.text(), second.text()}), parts);
        binding.save(action);
        QCOMPARE(action.fText, saved);
        // Emptied so that the second load has to fill them; otherwise the old texts would pass the
        // check.
        first.clear();
        second.clear();
        binding.load(action);
        QCOMPARE((QStringList{first.text(), second.text()}), parts);
    }

    void formBuilderNamesAndTags()
    {
        TFormDemoDlg dlg;
        struct Expect {
            const char* name;
            int tag;
        };
        for (const Expect e : {Expect{"AppGroup", 783}, Expect{"SetPosCheck", 778}, Expect{"Label5", 784},
                               Expect{"TimeoutLbl2", 797}, Expect{"OKBtn", 14}, Expect{"CancelBtn", 15},
                               Expect{"HelpBtn", 17}}) {
            // Searches nested children too, so controls inside group boxes are found by name. The
            // check below leaves the test on null, before Tag() uses the pointer.
            auto* w = dlg.findChild<QWidget*>(QLatin1String(e.name));
            QVERIFY2(w, e.name);
            QCOMPARE(Tag(w), e.tag);
        }
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("Label5"))->text(), QStringLiteral("Width:"));
        QCOMPARE(dlg.labelCombo->itemText(0), QStringLiteral("Start"));
    }

    void formRoundTrip_data()
    {
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<QJsonObject>("expected");
        // Opening and accepting the form without a change must give back each packed value bit for
        // bit.
        QTest::newRow("unchanged") << Fills{} << QJsonObject{
            {u"text"_qs, u"Editor|Untitled"_qs}, {u"params"_qs, ints({0, 0, 640, 480, 0x0101, 0})},
            {u"targetLabel"_qs, u"$START"_qs}, {u"timeoutLabel"_qs, u"L2"_qs}, {u"delay"_qs, 0x00030014}};
        // Packed members change in part: the delay's low half goes from 0x14 to 7 and its high
        // half from 3 to 2, while fParam5 goes from 0x0101 to 0x0100 and keeps its second byte.
        // The "|" in the title is doubled in the stored text.
        QTest::newRow("all changed") << Fills{{u"AppEdit"_qs, u"Mail"_qs}, {u"TitleEdit"_qs, u"In|box"_qs}, {u"SetPosCheck"_qs, false},
                                              {u"WidthEdit"_qs, 800}, {u"LabelCombo"_qs, u"Next"_qs}, {u"TimeoutEdit"_qs, 7},
                                              {u"JumpCombo"_qs, u"typed"_qs}, {u"StartRadio"_qs, true}}
                                     << QJsonObject{{u"text"_qs, u"Mail|In||box"_qs},
                                                    {u"params"_qs, ints({0, 0, 800, 480, 0x0100, 0})},
                                                    {u"targetLabel"_qs, u"$NEXT"_qs}, {u"timeoutLabel"_qs, u"typed"_qs},
                                                    {u"delay"_qs, 0x00020007}};
        // Each combo has its own default for an empty text: "$NEXT" for the first, "$END" for the
        // other.
        QTest::newRow("empty targets take their defaults")
            << Fills{{u"LabelCombo"_qs, u""_qs}, {u"JumpCombo"_qs, u""_qs}}
            << QJsonObject{{u"targetLabel"_qs, u"$NEXT"_qs}, {u"timeoutLabel"_qs, u"$END"_qs}};
    }

    void formRoundTrip()
    {
        QFETCH(Fills, fills);
        QFETCH(QJsonObject, expected);
        // Has to be set before the form is built, because a jump combo collects its labels in its
        // constructor.
        EditorContext().OnGetLabelNames = [](QStringList& names) { names << QStringLiteral("L1") << QStringLiteral("L2"); };
        TMacroAction action;
        action.SetActionType(8);
        action.fText = QStringLiteral("Editor|Untitled");
        action.fParam3 = 640;
        action.fParam4 = 480;
        action.fParam5 = 0x0101;
        action.fTargetLabel = QStringLiteral("$START");
        action.fTimeoutLabel = QStringLiteral("L2");
        action.fDelay = 0x00030014;
        EditorHarness harness;
        QVERIFY(harness.runEdit(action, fills));
        // The result is a text that is empty when all agrees, so a failure prints what differs.
        QCOMPARE(harness.mismatches(action, expected), QString());
    }

    void loadShowsStoredValuesThenAfterLoad()
    {
        EditorContext().OnGetLabelNames = [](QStringList& names) { names << QStringLiteral("L1"); };
        TMacroAction action;
        action.SetActionType(8);
        action.fText = QStringLiteral("Editor|Untitled");
        action.fTargetLabel = QStringLiteral("$END");
        action.fTimeoutLabel = QStringLiteral("L1");
        EditorHarness harness;
        // Set up before the dialog is opened below, since that call doesn't return until the
        // dialog is closed. The cast holds because the factory for type 8 builds this class.
        harness.script([](TMacroDlg& editor) {
            auto& dlg = static_cast<TFormDemoDlg&>(editor);
            QCOMPARE(dlg.appEdit->text(), QStringLiteral("Editor"));
            QCOMPARE(dlg.titleEdit->text(), QStringLiteral("Untitled"));
            QCOMPARE(dlg.labelCombo->currentText(), QStringLiteral("End"));
            QCOMPARE(dlg.jumpCombo->currentText(), QStringLiteral("L1"));
            // The three special targets plus the one label from the hook.
            QCOMPARE(dlg.jumpCombo->count(), 4);
            QCOMPARE(dlg.afterLoads, 1);
            // Closes the dialog, and makes the call below return false.
            EditorHarness::click(editor, QStringLiteral("CancelBtn"));
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
    }

    /// The rules follow every change at once.
    void rulesRunOnEveryChange()
    {
        TFormDemoDlg dlg;
        // The form is built by hand here, not through the factory, so the test itself creates it,
        // gives it the action and then shows it.
        dlg.FormCreate();
        TMacroAction action;
        action.SetActionType(8);
        dlg.SetMacroAction(&action);
        dlg.show();
        // The isVisible() checks below need a window that is really shown; in a hidden one they
        // would be false whatever the rules say.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // State for an empty action: the size box is off, so the width is disabled and the label
        // combo hidden, and the empty application text blocks OK.
        QVERIFY(!dlg.widthEdit->isEnabled());
        QVERIFY(!dlg.labelCombo->isVisible());
        QVERIFY(!dlg.OKBtn()->isEnabled());
        QVERIFY(!dlg.OKEnabled());
        // This one change must enable both size fields and show the combo, with no further call
        // from the test.
        dlg.sizeCheck->setChecked(true);
        QVERIFY(dlg.widthEdit->isEnabled());
        QVERIFY(dlg.heightEdit->isEnabled());
        QVERIFY(dlg.labelCombo->isVisible());
        QTest::keyClicks(dlg.appEdit, QStringLiteral("x"));
        QVERIFY(dlg.OKBtn()->isEnabled());
        QVERIFY(dlg.OKEnabled());
        dlg.appEdit->clear();
        QVERIFY(!dlg.OKEnabled());
        QTest::keyClick(dlg.appEdit, Qt::Key_Return); // refused: OK is disabled
        // Gives a delayed close time to happen; checked at once, the form could still be visible
        // by chance.
        QTest::qWait(300);
        QVERIFY(dlg.isVisible());
    }

    void jumpTargets_data()
    {
        QTest::addColumn<QString>("emptyDefault");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed"); // null: keep the shown text
        QTest::addColumn<QString>("saved");
        // An empty combo stays empty on screen; the default is filled in when the target is read.
        QTest::newRow("empty, next default") << "$NEXT" << "" << "" << QString() << "$NEXT";
        QTest::newRow("empty, end default") << "$END" << "" << "" << QString() << "$END";
        QTest::newRow("empty, no default") << "" << "" << "" << QString() << "";
        QTest::newRow("start") << "$NEXT" << "$START" << "Start" << QString() << "$START";
        QTest::newRow("end") << "$NEXT" << "$END" << "End" << QString() << "$END";
        QTest::newRow("next") << "$END" << "$NEXT" << "Next" << QString() << "$NEXT";
        QTest::newRow("stored label") << "$NEXT" << "L1" << "L1" << QString() << "L1";
        // A label that is not in the list is kept as it is, so editing an action doesn't lose its
        // target.
        QTest::newRow("unknown stored label stays") << "$NEXT" << "Gone" << "Gone" << QString() << "Gone";
        QTest::newRow("typed label") << "$NEXT" << "" << "" << "Later" << "Later";
        // Typed text is matched against the special entries too: "End" is saved as "$END", not as
        // a label of that name.
        QTest::newRow("typed special text") << "$NEXT" << "L1" << "L1" << "End" << "$END";
    }

    void jumpTargets()
    {
        QFETCH(QString, emptyDefault);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        EditorContext().OnGetLabelNames = [](QStringList& names) {
            names << QStringLiteral("L1") << QStringLiteral("L2") << QStringLiteral("L1");
        };
        JumpTargetCombo combo(emptyDefault);
        QCOMPARE(combo.count(), 5); // Start, End, Next, L1, L2: each label once
        combo.SetTarget(stored);
        QCOMPARE(combo.currentText(), shown);
        // Null and empty differ here: null leaves the shown text alone, while an empty text would
        // be typed in and clear it.
        if (!typed.isNull())
            combo.setEditText(typed);
        QCOMPARE(combo.Target(), saved);
    }

    void jumpTargetsWithoutLabelHook()
    {
        // init() has removed the hook, so the special targets Start, End and Next are all that
        // remains; a missing hook must not be called.
        JumpTargetCombo combo;
        QCOMPARE(combo.count(), 3);
    }
};

QTEST_MAIN(TestBindings)
#include "TestBindings.moc"
