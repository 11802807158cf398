// SPDX-License-Identifier: GPL-3.0-or-later
// Groups in the real window on an X server, as a user works with them: the group key of the list on a US
// and a French layout, grouping with Ctrl+G, opening the group on its icon, Undo, disabling a group through
// the list's menu so that playback into qv-testapp skips it, the colour submenus, and the list's menu following
// the selection with its Paste item. With QV_SCREENSHOT_DIR
// set, pictures of the screen are written there.
#include "app/list/ActionListController.h"
#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListView.h"
#include "app/list/ListCommands.h"
#include "app/list/MainActionList.h"
#include "app/MainWindow.h"
#include "app/shell/ProcessHooks.h"
#include "app/shell/QtDialogService.h"
#include "app/settings/Theme.h"
#include "engine/play/ActionKindIds.h"
#include "model/LeStream.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "platform/Platform.h"
#include "tests/platform/X11TestApp.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>

using namespace qv;
using test::TestApp;
using test::xdotool;

namespace {

// Drives the real main window with xdotool input and checks the document, the rows and the text
// that reaches another program. A test builds its own window from the platform, dialogs and theme
// that initTestCase prepares, fills it through addText and turns rows into screen points with
// rowPoint for the clicks. Input arrives asynchronously, so results are mostly awaited rather than
// read at once, and clicks are spaced out so that two do not merge into a double click. The
// keyboard layout belongs to the whole X server and has to be put back after use.
void screenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    // Leaving before the wait keeps ordinary runs from being slowed down by pictures nobody asked
    // for.
    if (dir.isEmpty())
        return;
    QTest::qWait(300);
    // Window 0 is the whole screen, so open menus are in the picture too. Saving does not create
    // the directory; it has to exist.
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u'/' + name + u".png"_qs);
}

bool setLayout(const QString& layout)
{
    // The call blocks until the program ends. A program that cannot be started gives a negative
    // result, which counts as failure like any non-zero exit code.
    const bool ok = QProcess::execute(u"setxkbmap"_qs, {layout}) == 0;
    QTest::qWait(300); // the keymap change reaches Qt as an event
    return ok;
}

// A snapshot for equality checks: two equal results mean that everything the actions write to a
// stream is the same, in the same order.
QByteArray actionBytes(const TMacroFile& doc)
{
    LeWriter out;
    for (const auto& a : doc.ActionList())
        a->SaveToStream(out);
    return out.data();
}

// The text covers all key presses the program has reported since it started, so a later call
// returns the earlier text again with anything new behind it.
QString typed(TestApp& app)
{
    QString text;
    for (const QJsonObject& line : app.named(QStringLiteral("keypress")))
        text += line[u"text"].toString();
    return text;
}

/// Records the text of every key press the watched widget gets, before anything else sees it.
class KeyTexts : public QObject
{
public:
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // For "shift+0" the Shift key sends a press of its own before the 0. Recording it would
        // add an entry, and the comparison with a single text would fail.
        if (key->key() != Qt::Key_Shift)
            texts << key->text();
        // The event is passed on in all cases, so the watched widget still reacts to the key.
        return false;
    }
};

// Takes screen coordinates; button 3 is the right button. The comma expression puts a pause of 100
// ms into the chain of conditions, so the pointer has arrived before the click, and a failed move
// skips both.
bool clickAt(const QPoint& at, int button = 1)
{
    return xdotool({u"mousemove"_qs, QString::number(at.x()), QString::number(at.y())}) && (QTest::qWait(100), true)
           && xdotool({u"click"_qs, QString::number(button)});
}

} // namespace

class TestGroupsX11 : public QObject
{
    Q_OBJECT

    test::TempHome m_home;
    // Windows get this as a plain pointer, so they have to be gone before cleanupTestCase resets
    // it. They are, being local to the tests.
    std::unique_ptr<platform::PlatformServices> m_platform;
    QtDialogService m_dialogs;
    TTheme m_theme;

    std::unique_ptr<TqvMainFMX> makeWindow()
    {
        TMainWindowServices services;
        services.Platform = m_platform.get();
        services.Dialogs = &m_dialogs;
        services.Theme = &m_theme;
        // A request to terminate does nothing here, so a window cannot end the test run.
        services.Terminate = [] {};
        auto window = std::make_unique<TqvMainFMX>(std::move(services));
        // The window starts at y 320 to leave the upper screen free: the line edit of groupKey
        // ends at about y 70 and the target program, placed at y 80 with height 200, at about 280.
        // Neither covers the list.
        window->setGeometry(20, 320, 900, 420);
        return window;
    }
    static TMacroAction* addText(TqvMainFMX& window, const QString& text)
    {
        auto action = std::make_unique<TMacroAction>(&window.Document());
        action->SetActionType(TActionType(ak::TextOutput));
        action->SetText(text);
        const MacroActionList& list = window.Document().ActionList();
        // The new action goes behind the last one; an empty document has none, so null is passed.
        // Ownership moves with the call, and the returned pointer is for looking only.
        return window.run().AppendAction(std::move(action), list.Count() > 0 ? list[list.Count() - 1] : nullptr);
    }
    static QPoint rowPoint(TqvMainFMX& window, int row, int column)
    {
        ActionListView& view = window.actionList().ListView();
        // The cell rectangle is relative to the viewport, not to the view with its header, so the
        // viewport has to do the mapping. The row must be scrolled into sight for the point to lie
        // on it.
        return view.viewport()->mapToGlobal(view.visualRect(view.model()->index(row, column)).center());
    }
    /// Clicks the first row and shift-clicks the second, as a user selects a range.
    static bool selectRange(TqvMainFMX& window, int first, int last)
    {
        if (!clickAt(rowPoint(window, first, ActionListController::ActCol)))
            return false;
        QTest::qWait(600); // not a double click
        // Shift is held down over the second click and released after it, which extends the
        // selection from the first row to the last.
        return xdotool({u"keydown"_qs, u"shift"_qs}) && clickAt(rowPoint(window, last, ActionListController::ActCol))
               && xdotool({u"keyup"_qs, u"shift"_qs});
    }
    /// Clicks a menu's item once the menu shows.
    static bool clickMenuItem(QAction* item)
    {
        QMenu* menu = nullptr;
        // The condition also stores the menu it finds. A popup that is not a QMenu casts to null
        // and the wait goes on, for at most 5 seconds.
        if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000))
            return false;
        QTest::qWait(200);
        // The item has to belong to the active popup itself, since its position is asked from that
        // menu.
        return clickAt(menu->mapToGlobal(menu->actionGeometry(item).center()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "runs on a private session bus");
        m_platform = platform::createPlatform();
        // The clicks and keys come from xdotool, which works through X11, so another backend would
        // make the tests meaningless.
        QCOMPARE(m_platform->backendName, u"x11"_qs);
        BindProcessHooks(*m_platform);
        m_theme.Bind(*m_platform->appearance, true);
        m_theme.LoadResources();
        m_theme.LoadTrayIcons();
    }
    // The layout is set here as well because a failed check in groupKey returns before that test
    // restores it. The handler and the hooks are released while the platform still exists, and
    // only then is it destroyed.
    void cleanupTestCase()
    {
        setLayout(u"us"_qs);
        m_platform->appearance->setChangedHandler({});
        UnbindProcessHooks();
        m_platform.reset();
    }

    // The same text "0" groups on the US layout and ungroups on the French one, where it takes
    // Shift. The rows thus tell a list that follows the physical key from one that follows the
    // character.
    void groupKey_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("keys"); // what the user presses, as xdotool names it on that layout
        QTest::addColumn<QString>("text"); // what the layout makes of it
        QTest::addColumn<bool>("onList");
        QTest::addColumn<QString>("result");
        QTest::newRow("us 0 on the list groups") << "us" << "0" << "0" << true << "grouped";
        QTest::newRow("us Shift+0 on the list ungroups") << "us" << "shift+0" << ")" << true << "ungrouped";
        QTest::newRow("us 0 elsewhere") << "us" << "0" << "0" << false << "unchanged";
        QTest::newRow("fr the key of 0 on the list groups") << "fr" << "agrave" << "à" << true << "grouped";
        QTest::newRow("fr Shift on it (0) ungroups") << "fr" << "shift+agrave" << "0" << true << "ungrouped";
        QTest::newRow("fr Shift+0 elsewhere") << "fr" << "shift+agrave" << "0" << false << "unchanged";
    }
    void groupKey()
    {
        QFETCH(QString, layout);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(bool, onList);
        QFETCH(QString, result);
        const std::unique_ptr<TqvMainFMX> window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->StartupDone, 10000);
        for (const QString& t : {u"a"_qs, u"b"_qs, u"c"_qs})
            addText(*window, t);
        ActionListController& list = window->actionList().Controller();
        // Rows pressed with Shift start with a group already made, including the one that expects
        // no change; otherwise "unchanged" would hold there simply because there was nothing to
        // ungroup.
        const bool ungroup = result == u"ungrouped" || keys.startsWith(u"shift");
        if (ungroup) {
            list.SelectRow(1, true);
            list.AddRowToSelection(2);
            list.GroupSelection(false);
            list.SelectRow(1, true);
        } else {
            list.SelectRow(1, true);
            list.AddRowToSelection(2);
        }
        // The selection was made in code, so the commands are brought up to date with it before
        // the key is pressed.
        window->UpdateUI();
        // Taken after the preparation, so that a group made above belongs to the expected state.
        const QByteArray before = actionBytes(window->Document());
        QVERIFY(setLayout(layout));

        QLineEdit elsewhere;
        KeyTexts seen;
        ActionListView& view = window->actionList().ListView();
        QWidget* target = &view;
        if (!onList) {
            elsewhere.setGeometry(400, 40, 200, 30);
            elsewhere.show();
            QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
            target = &elsewhere;
        }
        target->installEventFilter(&seen);
        target->activateWindow();
        target->setFocus();
        // xdotool sends the key to whatever has the focus; without this wait it could reach the
        // wrong widget.
        QTRY_VERIFY(target->hasFocus());
        QVERIFY(xdotool({u"key"_qs, keys}));
        // Checks first that the layout produced the expected character, so a keyboard problem is
        // not mistaken for a wrong reaction of the list.
        QTRY_COMPARE(seen.texts, QStringList{text});
        TMacroFile& doc = window->Document();
        if (result == u"grouped") {
            QTRY_VERIFY(!doc.ActionList()[1]->Group().isEmpty());
            QCOMPARE(doc.ActionList()[2]->ChildOfGroup(), doc.ActionList()[1]);
            QCOMPARE(window->run().RowCount(), 3); // not collapsed
        } else if (result == u"ungrouped") {
            QTRY_VERIFY(doc.ActionList()[1]->Group().isEmpty());
            QCOMPARE(doc.ActionList()[2]->ChildOfGroup(), nullptr);
        } else {
            // No change is expected and so there is nothing to wait for; the pause gives a wrong
            // reaction time to show.
            QTest::qWait(300);
            QCOMPARE(actionBytes(doc), before);
            QCOMPARE(elsewhere.text(), text);
        }
        setLayout(u"us"_qs);
        window->SetModified(false);
    }

    void groupOpenUndoDisableAndPlay()
    {
        const std::unique_ptr<TqvMainFMX> window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->StartupDone, 10000);
        for (const QString& t : {u"a"_qs, u"b"_qs, u"c"_qs})
            addText(*window, t);
        TMacroFile& doc = window->Document();
        // The reference for the undo check further down, where the bytes have to match again.
        const QByteArray original = actionBytes(doc);
        QCOMPARE(window->run().RowCount(), 3);

        // Rows 2 and 3 grouped with Ctrl+G: one collapsed row.
        QVERIFY(selectRange(*window, 1, 2));
        QTRY_COMPARE(window->run().SelectedRowCount(), 2);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+g"_qs}));
        // Three rows become two: the untouched first one and the group's leader, whose member has
        // no row while it is collapsed.
        QTRY_COMPARE(window->run().RowCount(), 2);
        // The pointer is used up to the undos only; after them the checks read the actions from
        // the document again.
        TMacroAction* leader = window->run().ActionOfRow(1);
        QVERIFY(leader->GetIsGroupAction(false));
        QVERIFY(!leader->Expanded());
        screenshot(u"g1-collapsed"_qs);
        // Its icon opens it.
        QTest::qWait(600);
        QVERIFY(clickAt(rowPoint(*window, 1, ActionListController::IconCol)));
        QTRY_COMPARE(window->run().RowCount(), 3);
        QVERIFY(leader->Expanded());
        screenshot(u"g2-expanded"_qs);
        // Undo twice: closed again, then the grouping itself; the original rows.
        window->actionList().ListView().setFocus();
        // Opening the group is an undo step of its own. The first Ctrl+Z therefore goes from three
        // rows back to two, and the second removes the group and gives three again.
        QVERIFY(xdotool({u"key"_qs, u"ctrl+z"_qs}));
        QTRY_COMPARE(window->run().RowCount(), 2);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+z"_qs}));
        QTRY_COMPARE(window->run().RowCount(), 3);
        QCOMPARE(actionBytes(doc), original);
        screenshot(u"g3-undone"_qs);

        // Grouped again and disabled through the list's menu.
        QTest::qWait(600);
        QVERIFY(selectRange(*window, 1, 2));
        QTRY_COMPARE(window->run().SelectedRowCount(), 2);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+g"_qs}));
        QTRY_COMPARE(window->run().RowCount(), 2);
        QTest::qWait(600);
        QVERIFY(clickAt(rowPoint(*window, 1, ActionListController::ActCol), 3));
        QAction* disable = window->listCommands().EditCommand(u"EnDisGroupAct"_qs);
        QVERIFY(disable != nullptr);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QVERIFY(disable->isVisible());
        QCOMPARE(disable->text(), UiText(1870));
        screenshot(u"g4-list-menu"_qs);
        QVERIFY(clickMenuItem(disable));
        QTRY_VERIFY(!doc.ActionList()[1]->Enabled());
        // The second member has no row of its own here, so this shows that disabling the leader's
        // row reaches the hidden actions too.
        QVERIFY(!doc.ActionList()[2]->Enabled());
        QVERIFY(doc.ActionList()[0]->Enabled());
        screenshot(u"g5-disabled"_qs);

        // Played into qv-testapp: the disabled group is skipped.
        TestApp app({u"--frame"_qs, u"520,80,360,200"_qs, u"--title"_qs, u"Target"_qs});
        QVERIFY(!app.waitFor(u"ready"_qs).isEmpty());
        // The anchored name matches only the window titled exactly "Target", and --sync waits
        // until it really has the focus that the played text will go to.
        QVERIFY(xdotool({u"search"_qs, u"--name"_qs, u"^Target$"_qs, u"windowfocus"_qs, u"--sync"_qs}));
        // The window's Play command, as its button or menu runs it, while the target has the focus.
        QTest::qWait(300);
        // Triggered in code because a click on the window would take the focus away from the
        // target.
        window->Command(TCommand::Play)->trigger();
        QV_WAIT_FOR_APP(app, typed(app) == u"a"_qs, 20000);
        QTRY_VERIFY(!window->run().Playing());
        // The wait above ends as soon as "a" has arrived. Comparing again after playback and a
        // pause catches a late "b" or "c" from the disabled group.
        QTest::qWait(500);
        QCOMPARE(typed(app), u"a"_qs);
        window->SetModified(false);
    }

    void colouredGroups()
    {
        const std::unique_ptr<TqvMainFMX> window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->StartupDone, 10000);
        for (const QString& t : {u"one"_qs, u"two"_qs, u"three"_qs, u"four"_qs, u"five"_qs, u"six"_qs})
            addText(*window, t);
        ActionListController& list = window->actionList().Controller();
        // The colour command acts on the selected row, so the leader is selected after grouping.
        // Position 0 removes the colour and the others are one ahead of the palette: position 4
        // gives kWindowColorPalette[3].
        const auto group = [&](int first, int last, int position) {
            list.SelectRange(first, last);
            list.GroupSelection(false);
            list.SelectRow(first, true);
            window->listCommands().DoGroupColorClick(position);
        };
        group(0, 1, 1);
        group(2, 4, 4);
        TMacroFile& doc = window->Document();
        QCOMPARE(doc.ActionList()[0]->GroupColor(), kWindowColorPalette[0]);
        QCOMPARE(doc.ActionList()[2]->GroupColor(), kWindowColorPalette[3]);
        // Row 2 is still selected from the last group call, so this clears the second group only.
        window->listCommands().DoGroupColorClick(0);
        QCOMPARE(doc.ActionList()[2]->GroupColor(), 0u);

        // The user picks the third colour from the group colour submenu of row 3's menu.
        list.SelectRow(-1, false);
        window->UpdateUI();
        // Row 3 is a member of the group of rows 2 to 4, not its leader, yet the colour is
        // expected on the leader, action 2.
        QVERIFY(clickAt(rowPoint(*window, 3, ActionListController::ActCol), 3));
        QTRY_VERIFY(QApplication::activePopupWidget() == window->listCommands().listPopup());
        QMenu* colours = window->listCommands().groupColorMenu();
        QTRY_VERIFY(colours->menuAction()->isVisible());
        QMenu* popup = window->listCommands().listPopup();
        QVERIFY(clickAt(popup->mapToGlobal(popup->actionGeometry(colours->menuAction()).center())));
        QTRY_VERIFY(colours->isVisible());
        screenshot(u"g6-colour-menu"_qs);
        // The first entry is the one without a colour, so index 3 is the third colour,
        // kWindowColorPalette[2].
        QAction* third = colours->actions().at(3);
        QVERIFY(clickAt(colours->mapToGlobal(colours->actionGeometry(third).center())));
        QTRY_COMPARE(doc.ActionList()[2]->GroupColor(), kWindowColorPalette[2]);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        list.SelectRow(-1, false);
        screenshot(u"g7-coloured-groups"_qs);
        window->SetModified(false);
    }

    // The list's menu as the selection leaves it: with two rows "Play from position" and the insert items
    // go; with one row and copied actions, its Paste item pastes behind the row.
    void listMenuFollowsTheSelection()
    {
        const std::unique_ptr<TqvMainFMX> window = makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->StartupDone, 10000);
        for (const QString& t : {u"a"_qs, u"b"_qs, u"c"_qs})
            addText(*window, t);
        QMenu* popup = window->listCommands().listPopup();
        QAction* playPos = popup->findChild<QAction*>(u"PlayPosItem"_qs);
        QAction* paste = popup->findChild<QAction*>(u"EditPasteItem"_qs);
        QAction* recInsert = popup->findChild<QAction*>(u"RecInsertItem"_qs);
        // findChild returns null for an unknown object name; stopping here protects the uses
        // below.
        QVERIFY(playPos && paste && recInsert);

        QVERIFY(selectRange(*window, 0, 1));
        QTRY_COMPARE(window->run().SelectedRowCount(), 2);
        // The right click lands on a row that is already selected, and the menu is expected to
        // treat both rows as the selection.
        QVERIFY(clickAt(rowPoint(*window, 1, ActionListController::ActCol), 3));
        QTRY_VERIFY(QApplication::activePopupWidget() == popup);
        QVERIFY(!playPos->isVisible());
        QVERIFY(!paste->isVisible());
        QVERIFY(!recInsert->isVisible());
        screenshot(u"m1-menu-two-rows"_qs);
        QVERIFY(xdotool({u"key"_qs, u"Escape"_qs}));
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);

        // One row copied with Ctrl+C; the menu of the last row pastes it there.
        QTest::qWait(600);
        QVERIFY(clickAt(rowPoint(*window, 0, ActionListController::ActCol)));
        QTRY_COMPARE(window->run().SelectedRowCount(), 1);
        QVERIFY(xdotool({u"key"_qs, u"ctrl+c"_qs}));
        QTest::qWait(600);
        QVERIFY(clickAt(rowPoint(*window, 2, ActionListController::ActCol), 3));
        QTRY_VERIFY(QApplication::activePopupWidget() == popup);
        QVERIFY(playPos->isVisible() && playPos->isEnabled());
        // Waited for, since the copied actions may become known to the menu a little after it
        // opens.
        QTRY_VERIFY(paste->isVisible() && paste->isEnabled());
        QCOMPARE(recInsert->text(), window->Command(TCommand::RecInsert)->text());
        screenshot(u"m2-menu-one-row"_qs);
        QVERIFY(clickMenuItem(paste));
        QTRY_COMPARE(window->run().RowCount(), 4);
        // The copy of row 0 lands at row 3, directly behind the clicked row 2.
        QCOMPARE(window->run().ActionOfRow(3)->Text(), u"a"_qs);
        screenshot(u"m3-pasted"_qs);
        window->SetModified(false);
    }
};

// Widgets, menus and screen grabs need a full QApplication, so this test runs only where an X
// server is available.
QTEST_MAIN(TestGroupsX11)
#include "TestGroupsX11.moc"
