// SPDX-License-Identifier: GPL-3.0-or-later
// The window's group commands on the fake platform: the colour submenus ("None" and the palette swatches in
// the theme's colours), the list's menu items, and the list's double clicks on the breakpoint and enabled
// columns.
#include "tests/app/MainWindowFixture.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListView.h"
#include "app/list/ListCommands.h"
#include "engine/screen/ScreenUtils.h"

#include <QMenu>
#include <QWidgetAction>

using namespace qv;
using namespace qv::test;

namespace {

/// The colour in the middle of a swatch item and in its left margin.
QPair<QRgb, QRgb> swatchPixels(QAction* action)
{
    auto* item = qobject_cast<QWidgetAction*>(action);
    if (item == nullptr || item->defaultWidget() == nullptr)
        return {};
    const QImage picture = item->defaultWidget()->grab().toImage();
    const QPoint middle = picture.rect().center();
    return {picture.pixel(middle), picture.pixel(2, middle.y())};
}

} // namespace

class TestMainWindowGroups : public QObject
{
    Q_OBJECT

private slots:
    void colourMenus();
    void listMenuAndDoubleClicks();
    void playWithoutBreakpointsFollowsThem();
};

void TestMainWindowGroups::colourMenus()
{
    WindowFixture f({QStringLiteral("-hidden")});
    for (int i = 0; i < 3; ++i)
        f.add(ak::WindowChange);
    f.add(ak::Wait);
    ActionListController& list = f.window->actionList().Controller();
    list.SelectRange(0, 3);
    list.GroupSelection(false);

    for (QMenu* menu : {f.window->listCommands().groupColorMenu(), f.window->listCommands().windowColorMenu()}) {
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->actions().size(), 6);
        QCOMPARE(menu->actions().first()->text(), UiText(1150));
    }
    QCOMPARE(f.window->listCommands().groupColorMenu()->title(), UiText(493));
    QCOMPARE(f.window->listCommands().windowColorMenu()->title(), UiText(786));

    // Position 0 is "None": 0 as the group colour, -1 as the window colour.
    list.SelectRow(1, true);
    f.window->listCommands().groupColorMenu()->actions().at(3)->trigger();
    QCOMPARE(f.doc().ActionList()[0]->GroupColor(), kWindowColorPalette[2]);
    f.window->listCommands().groupColorMenu()->actions().at(0)->trigger();
    QCOMPARE(f.doc().ActionList()[0]->GroupColor(), 0u);
    list.SelectRange(0, 2);
    f.window->listCommands().windowColorMenu()->actions().at(5)->trigger();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.doc().ActionList()[i]->Param5(), 4);
    f.window->listCommands().windowColorMenu()->actions().at(0)->trigger();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.doc().ActionList()[i]->Param5(), -1);

    // The swatches: the palette colour as the list shows it in the theme, inside a margin; again after the
    // theme changes.
    for (const bool light : {true, false}) {
        f.theme.SetAppsLight(light);
        for (int position = 1; position <= 5; ++position) {
            const auto [middle, margin] =
                swatchPixels(f.window->listCommands().groupColorMenu()->actions().at(position));
            QCOMPARE(middle, AdjustColorForTheme(kWindowColorPalette[std::size_t(position - 1)], !light) | 0xFF000000u);
            QVERIFY(margin != middle);
        }
    }
    f.window->SetModified(false);
}

void TestMainWindowGroups::listMenuAndDoubleClicks()
{
    WindowFixture f({QStringLiteral("-hidden")});
    f.add(ak::Wait);
    f.add(ak::Wait);
    QMenu* menu = f.window->listCommands().listPopup();
    // One copy of the list: each call of actions() returns a list of its own.
    const QList<QAction*> items = menu->actions();
    for (const char* name : {"EnDisAct", "EnDisGroupAct", "ToggleBreakpointAct", "RemAllBreaksAct", "GroupAct",
                             "UngroupAct", "GroupColorItem", "WndColorItem"}) {
        const QString n = QLatin1String(name);
        QVERIFY2(std::any_of(items.cbegin(), items.cend(), [&](const QAction* a) { return a->objectName() == n; }),
                 name);
    }
    ActionListController& list = f.window->actionList().Controller();
    list.SelectRow(1, true);
    f.window->UpdateUI();
    // A double click on the line number sets the breakpoint, on the icon it disables the action.
    ActionListView& view = f.window->actionList().ListView();
    emit view.ActionDoubleClicked(0, 1);
    QVERIFY(f.doc().ActionList()[1]->IsBreakpoint());
    emit view.ActionDoubleClicked(1, 1);
    QVERIFY(!f.doc().ActionList()[1]->Enabled());
    f.window->UpdateUI();
    QVERIFY(!f.window->listCommands().EditCommand(QStringLiteral("EnDisAct"))->isChecked());
    QCOMPARE(f.window->listCommands().EditCommand(QStringLiteral("ToggleBreakpointAct"))->text(), UiText(1417));
    QVERIFY(f.window->Modified());
    f.window->SetModified(false);
}

void TestMainWindowGroups::playWithoutBreakpointsFollowsThem()
{
    // A refresh takes the breakpoint answer of the command states from the status bar's walk of the document:
    // a breakpoint set, hidden by the list filter or cleared must show or hide the command at the next one.
    WindowFixture f({QStringLiteral("-hidden")});
    f.add(ak::Wait);
    f.add(ak::Wait);
    QAction* noDebug = f.window->Command(TCommand::PlayNoDebug);
    f.window->UpdateUI();
    QVERIFY(!noDebug->isVisible());
    TMacroAction* act = f.doc().ActionList()[1];
    act->SetIsBreakpoint(true);
    f.window->UpdateUI();
    QVERIFY(noDebug->isVisible());
    act->SetVisible(false);
    f.window->UpdateUI();
    QVERIFY(!noDebug->isVisible());
    act->SetVisible(true);
    act->SetIsBreakpoint(false);
    f.window->UpdateUI();
    QVERIFY(!noDebug->isVisible());
}

QTEST_MAIN(TestMainWindowGroups)
#include "TestMainWindowGroups.moc"
