// SPDX-License-Identifier: GPL-3.0-or-later
// The list's group commands (group, ungroup, the colour submenus), enabling and disabling, the breakpoint
// commands and the list's group key: thin forwards to the list's controller, which holds the edits.
#include "app/list/ListCommands.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListView.h"
#include "app/list/MainActionList.h"
#include "app/settings/Theme.h"
#include "engine/screen/ScreenUtils.h"
#include "model/Translate.h"
#include "platform/KeyPositions.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWidgetAction>

namespace qv {

namespace {

/// The macOS key code of the main row's "0" key.
constexpr int kZeroKey = 29;
constexpr int kNoneText = 1150;
constexpr int kGroupColorText = 493;
constexpr int kWindowColorText = 786;

/// One colour item of a colour submenu: its swatch, a highlight under the pointer, a release triggers the
/// item's action and closes the menus.
class TColorSwatchItem : public QWidget
{
public:
    TColorSwatchItem(QAction* action, QWidget* parent) : QWidget(parent), m_action(action)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        const int height = fontMetrics().height() + 8;
        setFixedSize(std::max(80, height * 4), height);
    }
    void SetSwatch(const QPixmap& pixmap)
    {
        m_swatch = pixmap;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (underMouse())
            p.fillRect(rect(), palette().highlight());
        p.drawPixmap(0, 0, m_swatch);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // The menus go first: the command may change what they show.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        m_action->trigger();
    }

private:
    QAction* m_action;
    QPixmap m_swatch;
};

/// The swatch of a palette colour for an item of `size`: the item's rectangle shrunk by 6 points left and
/// right and 3 points top and bottom, filled with the colour as the list shows it in the theme, opaque.
QPixmap ColorSwatch(QRgb color, const QSize& size, bool dark)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRect swatch = QRect(QPoint(0, 0), size).adjusted(6, 3, -6, -3);
    p.fillRect(swatch, QColor::fromRgb(AdjustColorForTheme(color, dark) | 0xFF000000u));
    return pixmap;
}

/// Filters the list's key presses through the group key.
class TListKeyFilter : public QObject
{
public:
    explicit TListKeyFilter(ListCommands& commands) : QObject(&commands), m_commands(commands) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && m_commands.ListGroupKey(static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    ListCommands& m_commands;
};

} // namespace

void ListCommands::CreateGroupCommands()
{
    ActionListController& list = m_host.List->Controller();
    list.AttachLabelChangedHandler();

    QAction* group = m_host.Group;
    QAction* ungroup = m_host.Ungroup;
    connect(group, &QAction::triggered, this, [this] { m_host.RunCommand([this] { GroupActExecute(); }); });
    connect(ungroup, &QAction::triggered, this, [this] { m_host.RunCommand([this] { UngroupActExecute(); }); });
    group->setEnabled(true);
    ungroup->setEnabled(true);

    const TNamedCommand commands[] = {
        {"EnDisAct", 482, &ListCommands::EnDisActExecute},
        {"EnDisGroupAct", 1870, &ListCommands::EnDisGroupActExecute},
        {"ToggleBreakpointAct", 1416, &ListCommands::ToggleBreakpointActExecute},
        {"RemAllBreaksAct", 1422, &ListCommands::RemAllBreaksActExecute},
    };
    MakeCommands(commands);
    EditCommand(QStringLiteral("EnDisAct"))->setCheckable(true);

    BuildColorMenus();
    // The list's menu: enabling and breakpoints, grouping with the group colour, the window colour.
    QMenu* popup = ListPopup;
    QAction* before = EditCommand(QStringLiteral("SelectAllAct"));
    for (const char* name : {"EnDisAct", "EnDisGroupAct", "ToggleBreakpointAct", "RemAllBreaksAct"})
        popup->insertAction(before, EditCommand(QLatin1String(name)));
    const auto separator = [&](const char* name) {
        auto* s = new QAction(popup);
        s->setSeparator(true);
        s->setObjectName(QLatin1String(name));
        popup->insertAction(before, s);
    };
    separator("Sep2Item");
    popup->insertAction(before, group);
    popup->insertAction(before, ungroup);
    popup->insertMenu(before, GroupColorItem);
    separator("WndColorSepItem");
    popup->insertMenu(before, WndColorItem);
    separator("GroupSepItem");

    m_host.List->ListView().installEventFilter(new TListKeyFilter(*this));
    // The window follows every change of the selection (a range or a toggled row too), once per turn of the
    // event loop: the commands' keys and menu items match what is selected, and the status bar counts it.
    // A refresh of the whole window in between (the end of most commands) makes it unnecessary
    // (WindowRefreshed).
    m_selectionRefresh = new QTimer(this);
    m_selectionRefresh->setSingleShot(true);
    m_selectionRefresh->setInterval(0);
    connect(m_selectionRefresh, &QTimer::timeout, this, [this] {
        if (!m_host.Destroyed() && !m_host.Initializing())
            m_host.UpdateUI();
    });
    connect(&list, &ActionListController::SelectionChanged, m_selectionRefresh, qOverload<>(&QTimer::start));

    // A theme change brings the swatches in the new colours.
    std::function<void()> previous = std::move(m_host.Theme->OnResourcesLoaded);
    m_host.Theme->OnResourcesLoaded = [this, previous = std::move(previous)] {
        if (previous)
            previous();
        RepaintColorSwatches();
    };
}

void ListCommands::BuildColorMenus()
{
    const struct {
        QMenu** menu;
        const char* name;
        int textId;
        void (ListCommands::*click)(int);
    } menus[] = {
        {&GroupColorItem, "GroupColorItem", kGroupColorText, &ListCommands::DoGroupColorClick},
        {&WndColorItem, "WndColorItem", kWindowColorText, &ListCommands::DoWindowColorClick},
    };
    for (const auto& m : menus) {
        QMenu* menu = new QMenu(UiText(m.textId), ListPopup);
        menu->setObjectName(QStringLiteral("%1Popup").arg(QLatin1String(m.name)));
        menu->menuAction()->setObjectName(QLatin1String(m.name));
        *m.menu = menu;
        QAction* none = menu->addAction(UiText(kNoneText));
        none->setProperty("tag", kNoneText);
        connect(none, &QAction::triggered, this,
                [this, click = m.click] { m_host.RunCommand([this, click] { (this->*click)(0); }); });
        for (int position = 1; position <= int(kWindowColorPalette.size()); ++position) {
            auto* item = new QWidgetAction(menu);
            item->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(m.name)).arg(position));
            item->setDefaultWidget(new TColorSwatchItem(item, menu));
            connect(item, &QAction::triggered, this, [this, click = m.click, position] {
                m_host.RunCommand([this, click, position] { (this->*click)(position); });
            });
            menu->addAction(item);
        }
    }
    RepaintColorSwatches();
}

void ListCommands::RepaintColorSwatches()
{
    const bool dark = DarkMode();
    for (QMenu* menu : {GroupColorItem, WndColorItem}) {
        if (menu == nullptr)
            continue;
        int position = 0;
        for (QAction* action : menu->actions()) {
            auto* item = qobject_cast<QWidgetAction*>(action);
            auto* swatch = item ? dynamic_cast<TColorSwatchItem*>(item->defaultWidget()) : nullptr;
            if (swatch == nullptr)
                continue;
            swatch->SetSwatch(ColorSwatch(kWindowColorPalette[std::size_t(position++)], swatch->size(), dark));
        }
    }
}

void ListCommands::DoGroupColorClick(int Position)
{
    if (Position < 0 || Position > int(kWindowColorPalette.size()))
        return;
    m_host.List->Controller().DoGroupColorClick(Position == 0 ? 0u : kWindowColorPalette[std::size_t(Position - 1)]);
}

void ListCommands::DoWindowColorClick(int Position)
{
    if (Position < 0 || Position > int(kWindowColorPalette.size()))
        return;
    m_host.List->Controller().DoWindowColorClick(Position - 1);
}

void ListCommands::GroupActExecute()
{
    if (m_host.Recording() || m_host.Playing())
        return;
    m_host.List->Controller().GroupSelection(true);
}

void ListCommands::UngroupActExecute()
{
    if (m_host.Recording() || m_host.Playing())
        return;
    m_host.List->Controller().UngroupSelection();
}

void ListCommands::EnDisActExecute()
{
    // The check mark flipped as the command was triggered; the command states set it from the action again.
    m_host.List->Controller().ToggleSelectionEnabled(false);
}

void ListCommands::EnDisGroupActExecute()
{
    m_host.List->Controller().ToggleSelectionEnabled(true);
}

void ListCommands::ToggleBreakpointActExecute()
{
    m_host.List->Controller().ToggleCurrentBreakpoint();
}

void ListCommands::RemAllBreaksActExecute()
{
    m_host.List->Controller().RemoveSelectedBreakpoints();
}

bool ListCommands::ListGroupKey(QKeyEvent* event)
{
    // The physical key, whatever the layout makes of it ("à" on a French one); without a scan code (events
    // made by the program itself) the key's own code.
    const int macKey = platform::MacKeyOfScanCode(event->nativeScanCode());
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool zeroKey = macKey >= 0 ? macKey == kZeroKey
                                     : event->key() == Qt::Key_0 && !(event->modifiers() & Qt::KeypadModifier);
    if (!zeroKey || m_host.Loading())
        return false;
    const auto available = [](const QAction* a) { return a != nullptr && a->isEnabled() && a->isVisible(); };
    if (mods == Qt::NoModifier && available(m_host.Group)) {
        if (!m_host.Recording() && !m_host.Playing())
            m_host.List->Controller().GroupSelection(false);
        return true;
    }
    if (mods == Qt::ShiftModifier && available(m_host.Ungroup)) {
        UngroupActExecute();
        return true;
    }
    return false;
}

} // namespace qv
