// SPDX-License-Identifier: GPL-3.0-or-later
// The editor base: key rules, the deferred close, the input hook while recording, the variable combos.
#include "TestEditors.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "tests/support/EditorHarness.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

/// The installed fake hook: the callback the engine would call, and how often it was removed.
struct FakeHook {
    // Empty before the first install and again after each removal.
    THookCallback callback;
    int installs = 0;
    int removals = 0;
    // Every value passed on to the hook, in order, so a test can also see that a call was held
    // back.
    std::vector<bool> blocks;
};

// Collects the texts of the direct sub-actions of one kind. The tests use 25 for the binding of a
// field combo and 24 for that of a result combo.
QList<QString> bindings(const TMacroAction& a, int kind)
{
    QList<QString> out;
    for (const auto& sub : a.TrueSubActions())
        if (sub->ActionType() == kind)
            out.append(sub->Text());
    return out;
}

} // namespace

class TestMacroDlg : public QObject
{
    Q_OBJECT

private:
    FakeHook m_hook;

    // The dialog works on the caller's action through a pointer, so the action must outlive it.
    // Callers declare the action first, and locals are destroyed in reverse order.
    std::unique_ptr<TTestDlg> openDialog(TMacroAction& action)
    {
        auto dlg = std::make_unique<TTestDlg>();
        dlg->FormCreate();
        dlg->SetMacroAction(&action);
        dlg->show();
        dlg->activateWindow();
        // Focus and key handling need an active window. A failure is only reported here, and the
        // test goes on to its own checks.
        if (!QTest::qWaitForWindowActive(dlg.get()))
            qWarning("dialog not active");
        return dlg;
    }

private slots:
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        // Clears the callback and counters but keeps the object in place for the lambdas below.
        m_hook = {};
        TEditorContext& context = EditorContext();
        context.InstallInputHook = [this](THookCallback cb) {
            m_hook.callback = std::move(cb);
            ++m_hook.installs;
            return true;
        };
        context.RemoveInputHook = [this] {
            m_hook.callback = nullptr;
            ++m_hook.removals;
        };
        context.SetHookBlockKeys = [this](bool value) { m_hook.blocks.push_back(value); };
    }

    void creation()
    {
        TTestDlg dlg;
        dlg.FormCreate();
        // Creation alone runs one update, before any action is set, and that update leaves OK
        // enabled.
        QCOMPARE(dlg.updates, 1);
        QVERIFY(dlg.OKEnabled());
        QVERIFY(!dlg.Recording());
        // These object names are how scripts find the buttons to click.
        for (const char* name : {"OKBtn", "CancelBtn", "HelpBtn"})
            QVERIFY(dlg.findChild<QPushButton*>(QLatin1String(name)));
        QVERIFY(dlg.OKBtn()->isDefault());
    }

    // Five controls, each with OK on and off and with Enter and Escape, give 20 rows.
    void keys_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result"); // -1: stays open
        // -1 lies outside the dialog results, which are 0 for rejected and 1 for accepted.
        const int open = -1, ok = QDialog::Accepted, cancel = QDialog::Rejected;
        struct Row {
            const char* control;
            bool takesBreaks;
        };
        for (const Row row : {Row{"Edit", false}, Row{"Combo", false}, Row{"Spin", false}, Row{"Memo", true},
                              Row{"Single", false}}) {
            for (const bool enabled : {true, false}) {
                const QByteArray tag = QByteArray(row.control) + (enabled ? " ok-on" : " ok-off");
                // Enter accepts only if OK is enabled and the control does not use Enter for a
                // line break; the memo does, so it stays open even with OK on.
                QTest::addRow("%s enter", tag.constData()) << row.control << enabled << int(Qt::Key_Return)
                                              << (row.takesBreaks || !enabled ? open : ok);
                // Escape cancels whatever the control and whether or not OK is enabled.
                QTest::addRow("%s escape", tag.constData()) << row.control << enabled << int(Qt::Key_Escape) << cancel;
            }
        }
    }

    void keys()
    {
        QFETCH(QString, control);
        QFETCH(bool, okEnabled);
        QFETCH(int, key);
        QFETCH(int, result);
        TMacroAction action;
        auto dlg = openDialog(action);
        dlg->SetOKEnabled(okEnabled);
        auto* widget = dlg->findChild<QWidget*>(control);
        QVERIFY(widget);
        // In an editable combo the inner line edit takes the typing, so the key is sent there.
        QWidget* target = widget;
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
            target = combo->lineEdit();
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        if (result < 0) {
            QTest::qWait(300); // well past the deferred close
            QVERIFY(dlg->isVisible());
            // Only the Enter rows of the memo get here, since its Escape rows close. The key must
            // have gone into the text as exactly one break.
            if (control == u"Memo")
                QCOMPARE(dlg->memo->toPlainText(), QStringLiteral("\n"));
        } else {
            // Closing is deferred, so the dialog is still visible right after the key and has to
            // be polled.
            QTRY_VERIFY(!dlg->isVisible());
            QCOMPARE(dlg->result(), result);
        }
    }

    void ownKeysLeftAlone()
    {
        TMacroAction action;
        auto dlg = openDialog(action);
        // With this property set, the base leaves the control's keys to it, so even Escape does
        // not cancel.
        dlg->edit->setProperty(kOwnKeysProperty, true);
        QTest::keyClick(dlg->edit, Qt::Key_Escape);
        QTest::qWait(300);
        QVERIFY(dlg->isVisible());
    }

    void okClosesOpenPopupThenAccepts()
    {
        TMacroAction action;
        auto dlg = openDialog(action);
        dlg->combo->showPopup();
        QTRY_VERIFY(dlg->combo->view()->isVisible());
        // Puts the focus on a field so the test can see that OK takes it away, which lets a field
        // finish its edit before the action is accepted.
        dlg->edit->setFocus();
        QTest::mouseClick(dlg->OKBtn(), Qt::LeftButton);
        QVERIFY(!dlg->combo->view()->isVisible());
        QVERIFY(!dlg->edit->hasFocus());
        QVERIFY(dlg->isVisible()); // the first request is refused
        // No second click is sent: the dialog repeats the refused request by itself and then
        // accepts.
        QTRY_VERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }

    void closeBoxRejects()
    {
        TMacroAction action;
        auto dlg = openDialog(action);
        // The close box takes the same path: the first close is refused and the deferred one ends
        // as rejected.
        dlg->close();
        QVERIFY(dlg->isVisible());
        QTRY_VERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
    }

    void hookWhileRecording_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("ok") << "OKBtn";
        QTest::newRow("cancel") << "CancelBtn";
        // An empty name stands for deleting the dialog while it is still recording.
        QTest::newRow("destroyed") << "";
    }

    void hookWhileRecording()
    {
        QFETCH(QString, end);
        TMacroAction action;
        auto dlg = openDialog(action);
        dlg->SetRecording(true);
        QCOMPARE(m_hook.installs, 1);
        QVERIFY(m_hook.callback);
        // Calls the callback directly, as the engine would. Mouse events must arrive as well as
        // keys, in the order sent.
        m_hook.callback(THookActionType::Key, 96, 0, 0, 1, false);
        m_hook.callback(THookActionType::MouseMove, 10, 20, 0, 0, false);
        QCOMPARE(dlg->hookEvents.size(), std::size_t(2));
        QCOMPARE(dlg->hookEvents[0].first, THookActionType::Key);
        QCOMPARE(dlg->hookEvents[0].second, intptr_t(96));
        if (end.isEmpty()) {
            // The destructor has to remove the hook, or the callback would point into a deleted
            // dialog.
            dlg.reset();
        } else {
            EditorHarness::click(*dlg, end);
            QTRY_VERIFY(!dlg->isVisible());
            QVERIFY(!dlg->Recording());
        }
        // Exactly one removal; closing must not release the hook twice.
        QCOMPARE(m_hook.removals, 1);
        QVERIFY(!m_hook.callback);
    }

    void toggleRecording()
    {
        TMacroAction action;
        auto dlg = openDialog(action);
        dlg->ToggleRecording();
        QVERIFY(dlg->Recording());
        // The second toggle must remove the hook rather than install it again, hence one call of
        // each.
        dlg->ToggleRecording();
        QVERIFY(!dlg->Recording());
        QCOMPARE(m_hook.installs, 1);
        QCOMPARE(m_hook.removals, 1);
    }

    /// Key blocking reaches the hook only while it is installed.
    void blockKeysOnlyWhileRecording()
    {
        TMacroAction action;
        auto dlg = openDialog(action);
        // No hook is installed yet, so this request is dropped. It is not made up for when
        // recording starts either, as the final list shows.
        dlg->SetHookBlockKeys(true);
        QVERIFY(m_hook.blocks.empty());
        dlg->SetRecording(true);
        dlg->SetHookBlockKeys(true);
        dlg->SetHookBlockKeys(false);
        // The exact list also proves that SetRecording sends no blocking value of its own.
        QCOMPARE(m_hook.blocks, (std::vector<bool>{true, false}));
    }

    void bindingsOnOk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("bound"); // empty: no binding afterwards
        // Each text is tried on a fresh action and over an existing binding, so removing and
        // replacing are both covered: four texts, eight rows.
        for (const char* earlier : {"", "old"}) {
            const QByteArray tag = *earlier ? " over binding" : "";
            QTest::addRow("empty%s", tag.constData()) << "" << earlier << "";
            QTest::addRow("number%s", tag.constData()) << "42" << earlier << "";
            QTest::addRow("name%s", tag.constData()) << "counter" << earlier << "counter";
            // Blanks count as no name, so an old binding goes away.
            QTest::addRow("blanks%s", tag.constData()) << "   " << earlier << "";
        }
    }

    /// The field combo and the result combo follow the same rule: a name binds (and becomes known), anything
    /// else removes the binding.
    void bindingsOnOk()
    {
        QFETCH(QString, text);
        QFETCH(QString, earlier);
        QFETCH(QString, bound);
        // Makes kind 0 open the test dialog. The registration is global, so it is taken back at
        // the end of the test.
        SetEditorFactory(0, [] { return std::unique_ptr<TMacroDlg>(new TTestDlg); });
        TMacroAction action;
        action.SetActionType(0);
        if (!earlier.isEmpty()) {
            // Passing true creates the missing sub-action; the new action has none, and the result
            // is used at once.
            action.VarSubActionForField(Field::X, true)->SetText(earlier);
            action.SetVarSubActionForSource(vsLastFoundX, true)->SetText(earlier);
        }
        EditorHarness harness;
        QVERIFY(harness.runEdit(action, {{u"XVarCombo"_qs, text}, {u"VarCombo"_qs, text}}));
        // The list holds at most one entry: "counter" over "old" must replace the binding, not add
        // a second.
        const QList<QString> want = bound.isEmpty() ? QList<QString>{} : QList<QString>{bound};
        QCOMPARE(bindings(action, 25), want);
        QCOMPARE(bindings(action, 24), want);
        // Both combos bind the same name, yet the store must list it once. Numbers and blanks do
        // not become known names.
        QCOMPARE(VariableStore().VarNames().count(QStringLiteral("counter")), std::size_t(bound.isEmpty() ? 0 : 1));
        SetEditorFactory(0, nullptr);
    }

    void bindingsShownOnLoad()
    {
        SetEditorFactory(0, [] { return std::unique_ptr<TMacroDlg>(new TTestDlg); });
        // Only "alpha" is a known name. "xpos" and "found" exist just as bindings, which lets the
        // test tell shown text from list entries.
        VariableStore().AddVarName(QStringLiteral("alpha"));
        TMacroAction action;
        action.SetActionType(0);
        action.VarSubActionForField(Field::X, true)->SetText(QStringLiteral("xpos"));
        action.SetVarSubActionForSource(vsLastFoundX, true)->SetText(QStringLiteral("found"));
        EditorHarness harness;
        QString field, result, placeholder;
        QStringList items;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TTestDlg&>(editor);
            field = dlg.xVar->currentText();
            result = dlg.resultVar->currentText();
            placeholder = dlg.xVar->lineEdit()->placeholderText();
            for (int i = 0; i < dlg.xVar->count(); ++i)
                items << dlg.xVar->itemText(i);
            EditorHarness::click(editor, QStringLiteral("CancelBtn"));
        });
        QVERIFY(!ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(field, QStringLiteral("xpos"));
        QCOMPARE(result, QStringLiteral("found"));
        QCOMPARE(placeholder, QStringLiteral("Value or variable…"));
        // Loading a binding shows its name but does not add it to the drop-down list.
        QCOMPARE(items, QStringList{QStringLiteral("alpha")});
        SetEditorFactory(0, nullptr);
    }

    void emptyFieldComboShowsNoText()
    {
        TMacroAction action;
        auto dlg = openDialog(action);
        dlg->xVar->setEditText(QStringLiteral("abc"));
        // Text left over from earlier use must be gone after the reset, leaving an empty string.
        dlg->ResetFieldControls();
        QCOMPARE(dlg->xVar->currentText(), QString());
    }

    void unregisterRemovesBinding()
    {
        TMacroAction action;
        action.SetActionType(0);
        action.VarSubActionForField(Field::X, true)->SetText(QStringLiteral("xpos"));
        auto dlg = openDialog(action);
        // The binding leaves the action at once, without OK being pressed.
        dlg->UnRegisterFieldControl(Field::X);
        QVERIFY(bindings(action, 25).isEmpty());
    }

    void fieldSelectionChangedOnlyForUserEdits()
    {
        // Records each notification. openDialog builds a plain TTestDlg, so this test repeats the
        // same setup steps for its own type.
        struct Dlg : TTestDlg {
            std::vector<TActionField> changed;
            void DoFieldSelectionChanged(TActionField f) override { changed.push_back(f); }
        };
        TMacroAction action;
        Dlg dlg;
        dlg.FormCreate();
        dlg.SetMacroAction(&action);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // A change made by code must stay silent, or loading an action would look like a user's
        // choice.
        dlg.xVar->setEditText(QStringLiteral("by code"));
        QVERIFY(dlg.changed.empty());
        dlg.xVar->setFocus();
        // A real key press into the line edit counts as a user edit. The number of notifications
        // is left open; the first must name the X field.
        QTest::keyClicks(dlg.xVar->lineEdit(), QStringLiteral("v"));
        QVERIFY(!dlg.changed.empty());
        QCOMPARE(dlg.changed.front(), Field::X);
    }
};

// Supplies main with the application object that widgets need. The class is declared in this
// source file, so its generated meta-object code is included below it.
QTEST_MAIN(TestMacroDlg)
#include "TestMacroDlg.moc"
