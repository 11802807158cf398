// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's Variable Explorer: showing, hiding and closing it with its kept options, the jump to the
// setter, the paused state and the clearing of the store.
#include "tests/app/MainWindowFixture.h"
#include "app/settings/WindowOptions.h"
#include "app/variables/VariableExplorer.h"
#include "app/variables/VarsViewDlg.h"
#include "model/VariableStore.h"

#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

// Drives the main window's Variable Explorer through commands, options and the run state, and
// reads the outcome from the dialog, the window's settings and the global variable store. Cases
// about stored options write them with f.settings() before f.make(), because the window starts
// from them; the "-hidden" fixtures have their window as soon as they are constructed. The store
// is shared by the whole process, so it is reset around each case and no case may count on
// variables set by another.
class TestMainWindowVariables : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetVariableStore(); }
    void cleanup() { ResetVariableStore(); }

    void showHideShowClose()
    {
        WindowFixture f;
        f.settings([](TAppSettings& s) {
            s.VarPreviewWrap = false;
            s.VarPreviewLast = true;
            s.VarsOnTop = true;
        });
        f.make();
        TqvMainFMX& w = *f.window;
        w.setGeometry(100, 100, 700, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.Command(TCommand::DebugToggle)->isEnabled());

        // On: made, translated, with the remembered options, beside the window.
        w.Command(TCommand::DebugToggle)->trigger();
        TVarsViewDlg* view = w.variables().view();
        QVERIFY(view != nullptr);
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), u"Variable Explorer"_s);
        QCOMPARE(view->GoToDefAct->text(), u"Jump to definition"_s);
        QCOMPARE(view->PinAct->text(), u"Always on top"_s);
        QVERIFY(!view->PreviewWordWrap());
        QVERIFY(view->PreviewLast());
        QVERIFY(view->AlwaysOnTop());
        QCOMPARE(view->frameGeometry().y(), w.frameGeometry().y());

        // Off: hidden, its options kept in the window's fields.
        view->SetPreviewWordWrap(true);
        // The three options are now the opposite of what was loaded at the start (wrap false, last
        // true, on top true), so the checks on the settings below fail if hiding doesn't write
        // them back.
        view->SetPreviewLast(false);
        view->SetAlwaysOnTop(false);
        w.options().SetShowVariables(false);
        QVERIFY(!view->isVisible());
        QVERIFY(!w.Command(TCommand::DebugToggle)->isChecked());
        QVERIFY(w.settings().VarPreviewWrap);
        QVERIFY(!w.settings().VarPreviewLast);
        QVERIFY(!w.settings().VarsOnTop);

        // On again: the same Explorer, as it was left.
        w.options().SetShowVariables(true);
        QCOMPARE(w.variables().view(), view);
        QTRY_VERIFY(view->isVisible());
        QVERIFY(view->PreviewWordWrap());
        QVERIFY(!view->AlwaysOnTop());

        // The close box: the flag goes false, the options stay.
        view->SetPreviewLast(true);
        // Here the change starts at the dialog and has to travel back to the window: flag, toolbar
        // button and settings follow with no call to SetShowVariables().
        QVERIFY(view->close());
        QVERIFY(!w.options().ShowVariables());
        QVERIFY(!w.findChild<QToolButton*>(u"ShowVarsBtn"_s)->isChecked());
        QVERIFY(!view->isVisible());
        QVERIFY(w.settings().VarPreviewLast);
    }

    void jumpSelectsTheSetter()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        // The setter is put between two other actions, so a jump that lands on the first or the
        // last row can't pass by chance.
        f.add(ak::Wait);
        TMacroAction* setter = f.add(ak::SetVariable);
        f.add(ak::Wait);
        w.options().SetShowVariables(true);
        TVarsViewDlg* view = w.variables().view();
        QVERIFY(view != nullptr);
        VariableStore().SetVariable(u"v"_s, u"1"_s, setter);
        view->VarList->setCurrentIndex(view->VarModel->index(0, 0));
        // trigger() does nothing on a disabled action, so the popup handler, which refreshes the
        // enabled states, has to run before the jump.
        view->VarsPopupPopup();
        QVERIFY(view->GoToDefAct->isEnabled());
        view->GoToDefAct->trigger();
        QCOMPARE(w.run().SelectedRow(), w.run().RowOfAction(setter));
        // The comparison above would also hold for two equal negative rows, so a real row is asked
        // for as well.
        QVERIFY(w.run().SelectedRow() >= 0);
    }

    void pausedStateAndClearing()
    {
        WindowFixture f(QStringList{u"-hidden"_s});
        TqvMainFMX& w = *f.window;
        w.options().SetShowVariables(true);
        TVarsViewDlg* view = w.variables().view();
        QVERIFY(view != nullptr);
        QVERIFY(!view->CanEditVars());
        w.run().SetPaused(true);
        QVERIFY(view->CanEditVars());
        w.run().SetPaused(false);
        QVERIFY(!view->CanEditVars());

        VariableStore().SetVariable(u"a"_s, u"1"_s);
        VariableStore().SetVariableBytes(u"b"_s, QByteArray("x"));
        QCOMPARE(view->VarModel->rowCount(), 2);
        w.ClearDocument();
        QCOMPARE(view->VarModel->rowCount(), 0);
        QVERIFY(VariableStore().VarValues().empty());
        QVERIFY(VariableStore().VarNames().empty());
        // A variable set after the clearing must still get a row, which shows that the Explorer
        // remains attached to the store.
        VariableStore().SetVariable(u"c"_s, u"2"_s);
        QCOMPARE(view->VarModel->rowCount(), 1);
    }

    void reopensAtStart()
    {
        WindowFixture f;
        f.settings([](TAppSettings& s) {
            s.ShowVariables = true;
            s.VarsOnTop = true;
        });
        f.make();
        // Not while the window is made; the deferred start-up reopens it.
        QTRY_VERIFY(f.window->variables().view() != nullptr && f.window->variables().view()->isVisible());
        QVERIFY(f.window->variables().view()->AlwaysOnTop());
        QVERIFY(f.window->Command(TCommand::DebugToggle)->isChecked());
    }
};

QTEST_MAIN(TestMainWindowVariables)
#include "TestMainWindowVariables.moc"
