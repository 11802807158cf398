// SPDX-License-Identifier: GPL-3.0-or-later
// What the editors say to values that cannot work or may not work yet: one table over the editors, each row
// a field and a value, and what follows OK: a refusal with a message (the editor stays open and the action
// keeps what it held), or a confirmation, with or without a warning in the editor.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "tests/dialogs/EditorFixture.h"
#include "tests/support/ActionJson.h"
#include "tests/support/EditorHarness.h"

#include <QLabel>
#include <QTest>

using namespace qv;
using namespace qv::test;

Q_DECLARE_METATYPE(qv::test::Fills)

namespace {

/// A macro with the one label "Loop": what the go-to editor's list offers.
void offerLabels(QStringList& names)
{
    names << QStringLiteral("Loop");
}

} // namespace

class TestEditorRefusals : public QObject
{
    Q_OBJECT

    EditorFixture m_fixture;

private slots:
    void init()
    {
        m_fixture.reset();
        EditorContext().OnGetLabelNames = offerLabels;
    }

    void okOnBadValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Fills>("fills");
        QTest::addColumn<QString>("message"); // a part of the refusal; empty: OK goes through
        QTest::addColumn<QString>("warning"); // a part of the warning the editor shows; empty: none

        const auto refused = [](const char* name, int kind, Fills fills, const char* message) {
            QTest::newRow(name) << kind << std::move(fills) << QString::fromUtf8(message) << QString();
        };
        const auto taken = [](const char* name, int kind, Fills fills, const char* warning = "") {
            QTest::newRow(name) << kind << std::move(fills) << QString() << QString::fromUtf8(warning);
        };
        // Wait: a number beyond the 32 bits of its field, or below 0.
        refused("wait -500 ms", 7, {{u"ValCombo"_qs, u"-500"_qs}}, "between 0 and 2147483647");
        refused("wait 99999999999999 ms", 7, {{u"ValCombo"_qs, u"99999999999999"_qs}}, "\"99999999999999\"");
        refused("wait 2147483648 ms", 7, {{u"ValCombo"_qs, u"2147483648"_qs}}, "between 0 and 2147483647");
        refused("random wait, maximum -1", 7,
                {{u"RndCheck"_qs, true}, {u"ValCombo"_qs, u"10"_qs}, {u"ValComboMax"_qs, u"-1"_qs}}, "\"-1\"");
        taken("wait 2147483647 ms", 7, {{u"ValCombo"_qs, u"2147483647"_qs}});
        taken("wait for a variable", 7, {{u"ValCombo"_qs, u"pause"_qs}});
        taken("hidden maximum not read", 7,
              {{u"RndCheck"_qs, false}, {u"ValCombo"_qs, u"10"_qs}, {u"ValComboMax"_qs, u"-1"_qs}});
        // Names the action cannot do without.
        refused("set variable without a name", 24, {{u"VarEdit"_qs, u"  "_qs}}, "The variable name must be given");
        refused("calculation without a result variable", 35,
                {{u"InputEdit"_qs, u"1 + 2"_qs}, {u"VarCombo"_qs, QString()}}, "The variable for the result");
        refused("condition without a variable", 26, {{u"VarCombo"_qs, QString()}}, "The variable name must be given");
        refused("save variable without a name", 39, {{u"VarCombo"_qs, QString()}, {u"ClbRadio"_qs, true}},
                "The variable name must be given");
        // Expressions and patterns that can never be read.
        refused("calculation with a missing bracket", 35,
                {{u"InputEdit"_qs, u"(1 + * 2"_qs}, {u"VarCombo"_qs, u"r"_qs}}, "brackets do not pair");
        refused("calculation with a missing operand", 35,
                {{u"InputEdit"_qs, u"1 + * 2"_qs}, {u"VarCombo"_qs, u"r"_qs}}, "cannot be calculated");
        refused("empty calculation", 35, {{u"InputEdit"_qs, u" "_qs}, {u"VarCombo"_qs, u"r"_qs}}, "it is empty");
        refused("calculation by zero", 35, {{u"InputEdit"_qs, u"4 / 0"_qs}, {u"VarCombo"_qs, u"r"_qs}},
                "divides by zero");
        refused("calculation with a variable and a missing bracket", 35,
                {{u"InputEdit"_qs, u"({#get a} + 2"_qs}, {u"VarCombo"_qs, u"r"_qs}}, "brackets do not pair");
        taken("calculation with a variable", 35, {{u"InputEdit"_qs, u"{#get a} * 2"_qs}, {u"VarCombo"_qs, u"r"_qs}});
        taken("calculation whose variable may hold 0", 35,
              {{u"InputEdit"_qs, u"10 / ({#get a} - 1)"_qs}, {u"VarCombo"_qs, u"r"_qs}});
        refused("condition with a broken pattern", 26,
                {{u"VarCombo"_qs, u"count"_qs}, {u"CondCombo"_qs, 14}, {u"ValEdit"_qs, u"([a-"_qs}},
                "regular expression cannot be read");
        taken("condition with a pattern", 26,
              {{u"VarCombo"_qs, u"count"_qs}, {u"CondCombo"_qs, 14}, {u"ValEdit"_qs, u"^[0-9]+$"_qs}});
        taken("the same text as a plain value", 26,
              {{u"VarCombo"_qs, u"count"_qs}, {u"CondCombo"_qs, 0}, {u"ValEdit"_qs, u"([a-"_qs}});
        // What may exist when the macro plays: a warning, and OK goes through.
        taken("program that does not exist", 16, {{u"AppEdit"_qs, u"/no/such/program"_qs}}, "cannot be found");
        taken("bare name no folder holds", 16, {{u"AppEdit"_qs, u"no-such-program-here"_qs}}, "cannot be found");
        taken("program on the path", 16, {{u"AppEdit"_qs, u"sh"_qs}});
        taken("program by its path", 16, {{u"AppEdit"_qs, u"/bin/sh"_qs}});
        taken("web address", 16, {{u"AppEdit"_qs, u"https://example.org/"_qs}});
        taken("label not written yet", 11, {{u"LabelCombo"_qs, u"Later"_qs}}, "No action of this macro has this label");
        taken("label of the macro", 11, {{u"LabelCombo"_qs, u"Loop"_qs}});
        taken("special target", 11, {{u"LabelCombo"_qs, u"End"_qs}});
    }

    /// OK on a value that can never work is refused with a message that says why, the editor stays open and
    /// the action keeps what it held; a value that may work later is taken, with a warning in the editor.
    void okOnBadValues()
    {
        QFETCH(int, kind);
        QFETCH(Fills, fills);
        QFETCH(QString, message);
        QFETCH(QString, warning);
        TMacroAction action;
        action.SetActionType(TActionType(kind));
        action.SetText(u"kept"_qs);
        action.SetTargetLabel(u"kept"_qs);
        action.SetParam1(42);
        const QJsonObject before = actionJson(action);
        EditorHarness harness;
        bool openAfterOk = false;
        QString shownWarning;
        harness.script([&](TMacroDlg& editor) {
            for (const Fill& fill : fills)
                QVERIFY(EditorHarness::apply(editor, fill));
            QTest::qWait(450); // past the path fields' typing delay
            const auto* warnLbl = editor.findChild<QLabel*>(u"WarnLbl"_qs);
            if (warnLbl && !warnLbl->isHidden())
                shownWarning = warnLbl->text();
            EditorHarness::click(editor, u"OKBtn"_qs);
            if (message.isEmpty())
                return;
            QTRY_COMPARE(m_fixture.dialogs.buttonsDialogs().size(), std::size_t(1));
            QTest::qWait(150);
            openAfterOk = editor.isVisible();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        const bool accepted = ExecuteEditActionDialog(action, QString(), false);
        QCOMPARE(accepted, message.isEmpty());
        if (warning.isEmpty())
            QCOMPARE(shownWarning, QString());
        else
            QVERIFY2(shownWarning.contains(warning), qPrintable(shownWarning));
        if (accepted) {
            QVERIFY(m_fixture.dialogs.buttonsDialogs().empty());
            return;
        }
        QVERIFY(openAfterOk);
        const QString said = m_fixture.dialogs.buttonsDialogs().front().Text;
        QVERIFY2(said.contains(message), qPrintable(said));
        QCOMPARE(actionJson(action), before);
    }
};

QTEST_MAIN(TestEditorRefusals)
#include "TestEditorRefusals.moc"
