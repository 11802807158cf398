// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's group commands (group, ungroup, the colour submenus), enabling and disabling, the
// breakpoint commands and the list's group key: thin forwards to the list's controller, which holds the edits.
#include "app/MainWindow.h"

#include "app/list/ActionListController.h"
#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListView.h"
#include "app/list/ListCommands.h"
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

/// Filters the list's key presses through the window's group key.
class TListKeyFilter : public QObject
{
public:
    TListKeyFilter(TqvMainFMX& window, QObject* parent) : QObject(parent), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && m_window.ListGroupKey(static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    TqvMainFMX& m_window;
};

} // namespace

void TqvMainFMX::CreateGroupCommands()
{
    ActionListController& list = m_list->Controller();
    list.AttachLabelChangedHandler();

    connect(Command(TCommand::Group), &QAction::triggered, this, [this] { RunCommand([this] { GroupActExecute(); }); });
    connect(Command(TCommand::Ungroup), &QAction::triggered, this,
            [this] { RunCommand([this] { UngroupActExecute(); }); });
    Command(TCommand::Group)->setEnabled(true);
    Command(TCommand::Ungroup)->setEnabled(true);

    const struct {
        const char* name;
        int textId;
        void (TqvMainFMX::*execute)();
    } commands[] = {
        {"EnDisAct", 482, &TqvMainFMX::EnDisActExecute},
        {"EnDisGroupAct", 1870, &TqvMainFMX::EnDisGroupActExecute},
        {"ToggleBreakpointAct", 1416, &TqvMainFMX::ToggleBreakpointActExecute},
        {"RemAllBreaksAct", 1422, &TqvMainFMX::RemAllBreaksActExecute},
    };
    for (const auto& c : commands) {
        auto* action = new QAction(UiText(c.textId), this);
        action->setObjectName(QLatin1String(c.name));
        connect(action, &QAction::triggered, this,
                [this, execute = c.execute] { RunCommand([this, execute] { (this->*execute)(); }); });
        addAction(action);
    }
    m_listCommands->EditCommand(QStringLiteral("EnDisAct"))->setCheckable(true);

    BuildColorMenus();
    // The list's menu: enabling and breakpoints, grouping with the group colour, the window colour.
    QMenu* popup = m_listCommands->listPopup();
    QAction* before = m_listCommands->EditCommand(QStringLiteral("SelectAllAct"));
    for (const char* name : {"EnDisAct", "EnDisGroupAct", "ToggleBreakpointAct", "RemAllBreaksAct"})
        popup->insertAction(before, m_listCommands->EditCommand(QLatin1String(name)));
    const auto separator = [&](const char* name) {
        auto* s = new QAction(popup);
        s->setSeparator(true);
        s->setObjectName(QLatin1String(name));
        popup->insertAction(before, s);
    };
    separator("Sep2Item");
    popup->insertAction(before, Command(TCommand::Group));
    popup->insertAction(before, Command(TCommand::Ungroup));
    popup->insertMenu(before, GroupColorItem);
    separator("WndColorSepItem");
    popup->insertMenu(before, WndColorItem);
    separator("GroupSepItem");

    m_list->ListView().installEventFilter(new TListKeyFilter(*this, this));
    // The commands follow every change of the selection (a range or a toggled row too), once per turn of the
    // event loop, so that their keys and menu items match what is selected.
    auto* refresh = new QTimer(this);
    refresh->setSingleShot(true);
    refresh->setInterval(0);
    connect(refresh, &QTimer::timeout, this, [this] {
        if (!m_destroyed && !isInitializing)
            UpdateActions();
    });
    connect(&list, &ActionListController::SelectionChanged, refresh, qOverload<>(&QTimer::start));

    // A theme change brings the swatches in the new colours.
    std::function<void()> previous = std::move(m_theme->OnResourcesLoaded);
    m_theme->OnResourcesLoaded = [this, previous = std::move(previous)] {
        if (previous)
            previous();
        RepaintColorSwatches();
    };
}

void TqvMainFMX::BuildColorMenus()
{
    const struct {
        QMenu** menu;
        const char* name;
        int textId;
        void (TqvMainFMX::*click)(int);
    } menus[] = {
        {&GroupColorItem, "GroupColorItem", kGroupColorText, &TqvMainFMX::DoGroupColorClick},
        {&WndColorItem, "WndColorItem", kWindowColorText, &TqvMainFMX::DoWindowColorClick},
    };
    for (const auto& m : menus) {
        QMenu* menu = new QMenu(UiText(m.textId), m_listCommands->listPopup());
        menu->setObjectName(QStringLiteral("%1Popup").arg(QLatin1String(m.name)));
        menu->menuAction()->setObjectName(QLatin1String(m.name));
        *m.menu = menu;
        QAction* none = menu->addAction(UiText(kNoneText));
        none->setProperty("tag", kNoneText);
        connect(none, &QAction::triggered, this,
                [this, click = m.click] { RunCommand([this, click] { (this->*click)(0); }); });
        for (int position = 1; position <= int(kWindowColorPalette.size()); ++position) {
            auto* item = new QWidgetAction(menu);
            item->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(m.name)).arg(position));
            item->setDefaultWidget(new TColorSwatchItem(item, menu));
            connect(item, &QAction::triggered, this, [this, click = m.click, position] {
                RunCommand([this, click, position] { (this->*click)(position); });
            });
            menu->addAction(item);
        }
    }
    RepaintColorSwatches();
}

void TqvMainFMX::RepaintColorSwatches()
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

void TqvMainFMX::DoGroupColorClick(int Position)
{
    if (Position < 0 || Position > int(kWindowColorPalette.size()))
        return;
    m_list->Controller().DoGroupColorClick(Position == 0 ? 0u : kWindowColorPalette[std::size_t(Position - 1)]);
}

void TqvMainFMX::DoWindowColorClick(int Position)
{
    if (Position < 0 || Position > int(kWindowColorPalette.size()))
        return;
    m_list->Controller().DoWindowColorClick(Position - 1);
}

void TqvMainFMX::GroupActExecute()
{
    if (fRecording || Playing())
        return;
    m_list->Controller().GroupSelection(true);
}

void TqvMainFMX::UngroupActExecute()
{
    if (fRecording || Playing())
        return;
    m_list->Controller().UngroupSelection();
}

void TqvMainFMX::EnDisActExecute()
{
    // The check mark flipped as the command was triggered; the command states set it from the action again.
    m_list->Controller().ToggleSelectionEnabled(false);
}

void TqvMainFMX::EnDisGroupActExecute()
{
    m_list->Controller().ToggleSelectionEnabled(true);
}

void TqvMainFMX::ToggleBreakpointActExecute()
{
    m_list->Controller().ToggleCurrentBreakpoint();
}

void TqvMainFMX::RemAllBreaksActExecute()
{
    m_list->Controller().RemoveSelectedBreakpoints();
}

bool TqvMainFMX::ListGroupKey(QKeyEvent* event)
{
    // The physical key, whatever the layout makes of it ("à" on a French one); without a scan code (events
    // made by the program itself) the key's own code.
    const int macKey = platform::MacKeyOfScanCode(event->nativeScanCode());
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool zeroKey = macKey >= 0 ? macKey == kZeroKey
                                     : event->key() == Qt::Key_0 && !(event->modifiers() & Qt::KeypadModifier);
    if (!zeroKey || IsLoading)
        return false;
    const auto available = [](const QAction* a) { return a != nullptr && a->isEnabled() && a->isVisible(); };
    if (mods == Qt::NoModifier && available(Command(TCommand::Group))) {
        if (!fRecording && !Playing())
            m_list->Controller().GroupSelection(false);
        return true;
    }
    if (mods == Qt::ShiftModifier && available(Command(TCommand::Ungroup))) {
        UngroupActExecute();
        return true;
    }
    return false;
}

} // namespace qv
