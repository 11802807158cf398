// SPDX-License-Identifier: GPL-3.0-or-later
// One sweep over every editor the program opens: a new action of each kind filled in a little and confirmed
// keeps its kind and the fields filled, and confirming it again unchanged changes nothing; every text an editor
// shows comes from the language table.
#include "EditorFixture.h"

#include "ai/AIPresets.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "model/ExShortcuts.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/ExHotkeyEdit.h"
#include "tests/support/ActionJson.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeAIEngine.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// One row of the sweep: the editor to open, what to enter and what must be stored. everyEditor
// uses all three parts; wrappedTextsGetTheirLines opens the same kinds but enters nothing, so it
// reads the kind alone.
struct SweepRow {
    int kind;
    // Applied in the order listed, before the shortcut is set and OK is clicked.
    Fills fills;
    // Fields the stored action must show. An empty object still checks something, because
    // everyEditor adds the row's own kind unless the row names another one, as the row of kind 6
    // does with 10.
    QJsonObject expected;
};

/// The kinds with an editor (all but 34 and 36), each with the few fields a user fills first.
std::vector<SweepRow> sweepRows()
{
    // clang-format off
    return {
        { 0, {}, {{u"count"_qs, 1}}},
        { 1, {{u"BtnCombo"_qs, 1}}, {}},
        { 2, {{u"ValEdit"_qs, 3}}, {}},
        { 3, {{u"BtnCombo"_qs, 1}}, {}},
        { 4, {{u"CountEdit"_qs, 3}}, {}},
        { 5, {{u"CountEdit"_qs, 3}}, {}},
        // the older text output kind is stored as the current one
        { 6, {{u"CharsEdit"_qs, u"hello {#get name}"_qs}, {u"KbkRadio"_qs, true}},
             {{u"kind"_qs, 10}, {u"text"_qs, u"hello {#get name}"_qs}}},
        { 7, {{u"ValCombo"_qs, u"1500"_qs}}, {{u"delay"_qs, 1500}, {u"params"_qs, ints({1500, 0, 0, 0, 0, 0})}}},
        { 8, {{u"AppEdit"_qs, u"firefox"_qs}}, {{u"targetLabel"_qs, u"$NEXT"_qs}, {u"timeoutLabel"_qs, u"$END"_qs}}},
        { 9, {{u"xEdit"_qs, 12}, {u"yEdit"_qs, 34}}, {{u"targetLabel"_qs, u"$NEXT"_qs}}},
        {10, {{u"CharsEdit"_qs, u"hello"_qs}, {u"ClbRadio"_qs, true}}, {{u"text"_qs, u"hello"_qs}}},
        {11, {{u"LabelCombo"_qs, u"L1"_qs}}, {{u"text"_qs, u"L1"_qs}}},
        {12, {{u"CountRadio"_qs, true}, {u"CountCombo"_qs, u"3"_qs}}, {}},
        {13, {}, {}},
        {14, {}, {{u"timeoutLabel"_qs, u"$END"_qs}}},
        {15, {{u"CharsEdit"_qs, u"done"_qs}}, {{u"text"_qs, u"done"_qs}}},
        {16, {{u"AppEdit"_qs, u"/usr/bin/true"_qs}, {u"ParamsEdit"_qs, u"-x"_qs}}, {}},
        {17, {}, {{u"targetLabel"_qs, u"$NEXT"_qs}, {u"timeoutLabel"_qs, u"$END"_qs}}},
        {18, {}, {{u"timeoutLabel"_qs, u"$NEXT"_qs}}},
        {19, {{u"FileEdit"_qs, u"/tmp/{#get folder}/a.txt"_qs}}, {{u"text"_qs, u"/tmp/{#get folder}/a.txt"_qs}}},
        {20, {{u"TextMemo"_qs, u"Total"_qs}}, {{u"text"_qs, u"Total"_qs}}},
        {21, {{u"FromValueEdit"_qs, 1}, {u"ToValueEdit"_qs, 9}}, {}},
        {22, {{u"ValueEdit"_qs, 5}}, {}},
        {23, {{u"ValuesMemo"_qs, u"a"_qs}}, {}},
        {24, {{u"VarEdit"_qs, u"total"_qs}, {u"ValEdit"_qs, u"1"_qs}}, {}},
        {25, {{u"VarCombo"_qs, u"v"_qs}}, {}},
        {26, {{u"VarCombo"_qs, u"v"_qs}, {u"ValEdit"_qs, u"3"_qs}}, {{u"timeoutLabel"_qs, u"$END"_qs}}},
        {27, {{u"VarCombo"_qs, u"t"_qs}}, {}},
        {28, {{u"VarCombo"_qs, u"img"_qs}}, {{u"targetLabel"_qs, u"img"_qs}, {u"extra"_qs, 1}}},
        {29, {{u"VarCombo"_qs, u"code"_qs}}, {{u"targetLabel"_qs, u"code"_qs}}},
        {30, {{u"CharsEdit"_qs, u"note"_qs}}, {{u"text"_qs, u"note"_qs}}},
        {31, {{u"CharsEdit"_qs, u"msg"_qs}}, {{u"text"_qs, u"msg"_qs}}},
        {32, {{u"FileEdit"_qs, u"/tmp/m.qvf"_qs}}, {{u"text"_qs, u"/tmp/m.qvf"_qs}}},
        {33, {{u"InputEdit"_qs, u"ask"_qs}, {u"VarCombo"_qs, u"answer"_qs}},
             {{u"text"_qs, u"ask|||100|80|80|m1|0"_qs}, {u"targetLabel"_qs, u"answer"_qs}, {u"count"_qs, 1}}},
        {35, {{u"InputEdit"_qs, u"1+2"_qs}, {u"VarCombo"_qs, u"sum"_qs}}, {{u"text"_qs, u"1+2"_qs}, {u"targetLabel"_qs, u"sum"_qs}}},
        {37, {{u"InputEdit"_qs, u"what"_qs}, {u"SourceVarCombo"_qs, u"pic"_qs}},
             {{u"timeoutLabel"_qs, u"what|||100|80|80|m1|0"_qs}, {u"params"_qs, ints({0, 2, 0, 0, 0, 0})}}},
        {38, {{u"InputEdit"_qs, u"draw"_qs}, {u"VarCombo"_qs, u"img"_qs}},
             {{u"timeoutLabel"_qs, u"draw|"_qs}, {u"targetLabel"_qs, u"img"_qs}, {u"params"_qs, ints({1024 * 65536 + 1024, 2, 2, 0, 0, 0})}}},
        {39, {{u"VarCombo"_qs, u"v"_qs}, {u"ClbRadio"_qs, true}}, {}},
        {40, {{u"InputEdit"_qs, u"edit"_qs}, {u"VarCombo"_qs, u"out"_qs}},
             {{u"timeoutLabel"_qs, u"edit|"_qs}, {u"targetLabel"_qs, u"out"_qs}, {u"params"_qs, ints({0, 2, 0, 0, 0, 0})}}},
        {41, {}, {{u"targetLabel"_qs, u"$NEXT"_qs}, {u"timeoutLabel"_qs, u"$END"_qs}}},
        {42, {{u"URLEdit"_qs, u"https://example.com"_qs}, {u"VarCombo"_qs, u"page"_qs}}, {{u"targetLabel"_qs, u"page"_qs}}},
        {43, {{u"ValuesMemo"_qs, u"a"_qs}, {u"VarCombo"_qs, u"item"_qs}}, {}},
        {44, {{u"InputEdit"_qs, u"the OK button"_qs}},
             {{u"text"_qs, u"the OK button||g1|0"_qs}, {u"count"_qs, 1}, {u"delay"_qs, 0x40000}, {u"timeoutLabel"_qs, u"$END"_qs}}},
        {45, {}, {}},
    };
    // clang-format on
}

/// The JSON form without what no editor touches (group, flags, comment).
QJsonObject edited(const TMacroAction& action)
{
    QJsonObject o = actionJson(action);
    // Removing a key the object does not hold does nothing, so the list may name keys that an
    // action's JSON form lacks.
    for (const char* key : {"enabled", "groupColor", "endOfGroup", "expanded", "breakpoint", "group", "comment", "label"})
        o.remove(QLatin1String(key));
    return o;
}

/// The fills, and the shortcut the key editors wait for.
EditorHarness::Step fillStep(const Fills& fills)
{
    // The fills are captured by value because the step runs later, when the editor is open.
    // everyEditor passes a temporary for its second round, and a reference to that would be dead
    // by then.
    return [fills](TMacroDlg& editor) {
        for (const Fill& fill : fills)
            EditorHarness::apply(editor, fill);
        // Editors without a key field give null here and are passed over. The second, unchanged
        // confirmation comes through this line too and sets the same shortcut again, so the
        // comparison with the saved action still holds.
        if (auto* key = editor.findChild<TExHotkeyEditFMX*>())
            key->SetHotkey(0x0600 | 40);
        EditorHarness::click(editor, u"OKBtn"_qs);
    };
}

/// Texts the editors show as they stand, in every language.
const QStringList kUntranslated{u"Paste"_qs, u"X:"_qs, u"Y:"_qs, u"%"_qs, u"Find all matching values"_qs, u"Separator:"_qs};

/// Whether a text set by code comes from the table: a table text with its "%s" and "%d" filled in, two table
/// texts joined by a blank, or no words at all (a number shown).
bool fromTable(const QString& shown)
{
    // Built once, on the first call, and kept for the rest of the run, since each pattern takes a
    // table lookup and an escape. The texts are therefore those the table gave at that first call.
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> out;
        // Numbers without a text are skipped. For the others the whole shown text has to match: a
        // table text "Step %d of %s" would accept "Step 3 of copy" but not "Step x of copy", as
        // "%d" takes digits with an optional minus and "%s" takes anything, line breaks included.
        for (int id = 12; id < 3000; ++id)
            if (const QString text = UiText(id); !text.isEmpty())
                // escape() writes "%" as "\%"
                out.emplace_back(QRegularExpression::anchoredPattern(QRegularExpression::escape(text)
                                                                         .replace(u"\\%s"_qs, u".*"_qs)
                                                                         .replace(u"\\%d"_qs, u"-?\\d+"_qs)),
                                 QRegularExpression::DotMatchesEverythingOption);
        return out;
    }();
    const auto matches = [](const QString& text) {
        return std::any_of(patterns.begin(), patterns.end(), [&text](const QRegularExpression& p) { return p.match(text).hasMatch(); });
    };
    // A text without a letter of any script, such as "100" or "-5 %", passes without a lookup.
    if (!shown.contains(QRegularExpression(u"\\p{L}"_qs)) || matches(shown))
        return true;
    // Each blank is tried as the joint, because the two table texts may hold blanks themselves:
    // "Wait for key" is tried as "Wait" with "for key", then as "Wait for" with "key". The loop
    // ends when indexOf finds no further blank and returns -1.
    for (qsizetype at = shown.indexOf(u' '); at > 0; at = shown.indexOf(u' ', at + 1))
        if (matches(shown.left(at)) && matches(shown.mid(at + 1)))
            return true;
    return false;
}
/// Text numbers whose text is empty by design.
const QList<int> kEmptyByDesign{815};

/// Every problem of one editor's texts, one line each.
QStringList textProblems(QWidget& editor)
{
    QStringList out;
    // The tag decides the rule. A positive tag is a text number, and only its having a text in the
    // table is checked, not what is shown. With tag 0 the text was set by code, so the shown text
    // itself must be empty, listed in kUntranslated or recognised by fromTable.
    const auto check = [&out](const QObject* o, int tag, const QString& shown) {
        const QString where = QLatin1String(o->metaObject()->className()) + u' ' + o->objectName();
        if (tag > 0 && !kEmptyByDesign.contains(tag) && UiText(tag).isEmpty())
            out << QStringLiteral("%1: text %2 is missing").arg(where).arg(tag);
        else if (tag == 0 && !shown.isEmpty() && !kUntranslated.contains(shown) && !fromTable(shown))
            out << QStringLiteral("%1: \"%2\" has no text number").arg(where, shown);
    };
    // Walks the children at every depth; the editor widget itself, and so its window title, is not
    // among them.
    for (const QObject* o : editor.findChildren<QObject*>()) {
        const int tag = Tag(o);
        // A negative tag takes an object out of the check.
        if (tag < 0)
            continue;
        if (const auto* combo = qobject_cast<const QComboBox*>(o)) {
            // A combo's tag is the number of its first item and the others follow on: tag 1140
            // with three items needs the texts 1140, 1141 and 1142. Combos with tag 0 are not
            // looked at, whatever they list.
            if (tag > 0)
                for (int i = 0; i < combo->count(); ++i)
                    if (!kEmptyByDesign.contains(tag + i) && UiText(tag + i).isEmpty())
                        out << QStringLiteral("%1: item %2 (text %3) is missing").arg(combo->objectName()).arg(i).arg(tag + i);
        } else if (const auto* label = qobject_cast<const QLabel*>(o)) {
            // A label that shows a picture has no text to check.
            if (label->pixmap().isNull())
                check(o, tag, label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(o)) {
            check(o, tag, button->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(o)) {
            check(o, tag, group->title());
        } else if (const auto* action = qobject_cast<const QAction*>(o); action && !action->isSeparator() &&
                                                                          !qobject_cast<const QMenu*>(o->parent())) {
            // Reached only by actions that are no separators and do not have a menu as their
            // parent.
            check(o, tag, action->text());
        }
    }
    return out;
}

} // namespace

// Lets Fills travel through a QVariant, which QTest needs for a data column of that type. The
// macro belongs outside any namespace and before the first addColumn<Fills>.
Q_DECLARE_METATYPE(qv::test::Fills)

class TestEditorSweep : public QObject
{
    Q_OBJECT

private:
    EditorFixture m_fixture;
    // Holds the fake engines for one data row: init makes a new set before the row and cleanup
    // drops it after.
    std::unique_ptr<ScopedAIEngines> m_engines;

private slots:
    void init()
    {
        m_fixture.reset();
        // Both default engines are cleared for each row, so that no row depends on a default an
        // earlier one left behind.
        SetDefAITextEngine(QString());
        SetDefAICUAEngine(QString());
        auto text = std::make_shared<FakeAIEngine<IAIEngineText, IAIEngineTextImage, IAIEngineImage, IAIModelSelection>>(
            u"OpenAI"_qs);
        auto grounding = std::make_shared<FakeAIEngine<IAIEngineCUA, IAIModelSelection>>(u"ScreenGrasp"_qs);
        // This model ID turns up in the stored text of the kind 44 row, "the OK button||g1|0";
        // changing it here means changing it there.
        grounding->modelIDs = u"g1"_qs;
        grounding->modelNames = u"Ground 1"_qs;
        m_engines = std::make_unique<ScopedAIEngines>(std::vector<std::shared_ptr<TAIEngine>>{text, grounding});
    }
    void cleanup() { m_engines.reset(); }

    void everyEditor_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<QJsonObject>("expected");
        QList<int> covered;
        for (const SweepRow& row : sweepRows()) {
            QTest::addRow("kind %d", row.kind) << row.kind << row.fills << row.expected;
            covered << row.kind;
        }
        // Compares both ways: a kind with an editor but no sweep row fails, and so does a row for
        // a kind without an editor. Adding an editor to the registry thus forces a new row in
        // sweepRows().
        for (int kind = 0; kind <= kMaxActionType; ++kind)
            QVERIFY2(covered.contains(kind) == (FindEditorRow(kind) != nullptr), qPrintable(QString::number(kind)));
    }

    // Opens the editor twice on the same action. The first round creates it with the row's fills
    // and checks the expected fields; the second edits it without fills and compares the JSON
    // forms before and after.
    void everyEditor()
    {
        QFETCH(int, kind);
        QFETCH(Fills, fills);
        QFETCH(QJsonObject, expected);
        EditorHarness harness;
        // The step has to be handed over before the dialog is opened, since the call that opens it
        // returns only with the finished result.
        harness.script(fillStep(fills));
        bool multi = false;
        std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(TActionType(kind), multi, false);
        // Checked ahead of the action, so an editor that did not finish in time is reported as
        // that and not just as a missing action.
        QVERIFY(!harness.lastTimedOut());
        QVERIFY(action);
        // The registry keeps the class name without its namespace, so the prefix is added for the
        // comparison.
        QCOMPARE(harness.lastClassName(), u"qv::"_qs + QLatin1String(FindEditorRow(kind)->className));
        // Only a row that names no kind gets its own one, which keeps the 10 expected from kind 6.
        if (!expected.contains(u"kind"_qs))
            expected.insert(u"kind"_qs, kind);
        // An empty string means no mismatch; otherwise the failure message carries the
        // differences.
        QCOMPARE(harness.mismatches(*action, expected), QString());
        // confirmed again unchanged, the action stays as it is
        const QJsonObject saved = edited(*action);
        harness.script(fillStep({}));
        QVERIFY(ExecuteEditActionDialog(*action, QString(), false));
        QCOMPARE(edited(*action), saved);
    }

    void wrappedTextsGetTheirLines_data()
    {
        QTest::addColumn<int>("kind");
        for (const SweepRow& row : sweepRows())
            QTest::addRow("kind %d", row.kind) << row.kind;
    }

    // A text the editor sets while it opens (the capture hint that names the hot key) gets the lines it wraps
    // onto, as the texts of the empty form do.
    void wrappedTextsGetTheirLines()
    {
        QFETCH(int, kind);
        // Set before the editor opens, because the hint that names the hot key gets its text
        // during opening.
        EditorContext().CaptureHotkey = TExShortcut(ExShortcut::Control | 40);
        EditorHarness harness;
        QStringList cut;
        harness.script([&](TMacroDlg& editor) {
            // A label counts as cut when it is lower than its text needs at the present width, say
            // 16 pixels high where heightForWidth gives 32. Hidden, empty and non-wrapping labels
            // are left out.
            for (QLabel* label : editor.findChildren<QLabel*>())
                if (label->isVisibleTo(&editor) && label->wordWrap() && !label->text().isEmpty() &&
                    label->height() < label->heightForWidth(label->width()))
                    cut << label->objectName();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(TActionType(kind), multi, false));
        // Compared as a joined list, so a failure names every label that was cut.
        QCOMPARE(cut.join(u' '), QString());
    }

    // An action of kind 23 with this fifth parameter opens in the text loop editor and is stored
    // as kind 43, so confirming an edit can change the kind.
    void dataListOfKind23()
    {
        TMacroAction action;
        action.SetActionType(23);
        action.SetParam5(MakeLong(14, 1));
        EditorHarness harness;
        QVERIFY(harness.runEdit(action, {{u"ValuesMemo"_qs, u"a"_qs}, {u"VarCombo"_qs, u"item"_qs}}));
        QCOMPARE(harness.lastClassName(), u"qv::TLoopTextDlg"_qs);
        QCOMPARE(harness.mismatches(action, {{u"kind"_qs, 43}, {u"text"_qs, u"a"_qs}}), QString());
    }

    // Takes its rows from the registry rather than from sweepRows(), as no fills are needed to
    // read an editor's texts.
    void everyTextFromTheTable_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind = 0; kind <= kMaxActionType; ++kind)
            if (FindEditorRow(kind))
                QTest::addRow("kind %d", kind) << kind;
    }

    // The problems are gathered while the editor is open and judged after it has closed. A failing
    // check inside the step would return from the step before Cancel is clicked.
    void everyTextFromTheTable()
    {
        QFETCH(int, kind);
        EditorHarness harness;
        QStringList problems;
        harness.script([&problems](TMacroDlg& editor) {
            problems = textProblems(editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(TActionType(kind), multi, false));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

QTEST_MAIN(TestEditorSweep)
#include "TestEditorSweep.moc"
