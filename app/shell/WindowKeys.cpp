// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/WindowKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSet>
#include <QToolButton>

#include <algorithm>

namespace qv {

namespace {

// Lets the keyboard reach the whole window: F10 or a lone Alt enters the ribbon, F6 and Shift+F6
// step through four parts, and arrows, Enter and Escape work inside the ribbon. The constructor
// adds the shortcuts, the tabs' Alt letters, the tab order and an application-wide event filter,
// which hands plain key presses to tabKey or panelKey. stops lists the controls that accept Tab
// and is the base of the tab order, the part entries and the moves within a panel. Tabs and Panels
// are matched by index, and m_altAlone carries a lone Alt from its press to its release.
bool insidePicker(const QWidget* widget, const QWidget* part)
{
    for (const QWidget* p = widget->parentWidget(); p != nullptr && p != part; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    return false;
}

bool canTakeKeys(const QWidget* widget)
{
    // isVisible is also false for a child of a hidden parent, so the buttons of a panel that does
    // not show are ruled out.
    return widget != nullptr && widget->isVisible() && widget->isEnabled();
}

bool isKey(int key, std::initializer_list<int> keys)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

WindowKeys::WindowKeys(TWindowKeysParts parts)
    : m_parts(std::move(parts))
{
    QMainWindow* window = m_parts.Window;
    const auto command = [this, window](const char* name, QKeySequence key, std::function<void()> run) {
        auto* action = new QAction(window);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        window->addAction(action);
    };
    command("RibbonKeyAct", QKeySequence(Qt::Key_F10), [this] { EnterRibbon(); });
    command("NextPartAct", QKeySequence(Qt::Key_F6), [this] { NextPart(true); });
    command("PreviousPartAct", QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { NextPart(false); });
    // Tab leaves the list for the next control rather than going from cell to cell.
    if (auto* list = qobject_cast<QAbstractItemView*>(m_parts.ListFocus))
        list->setTabKeyNavigation(false);
    // Installed on the application, the filter sees an event before the widget it is meant for,
    // and those of other windows as well; eventFilter has to sort these out.
    QCoreApplication::instance()->installEventFilter(this);
    MarkTabLetters();
    OrderTabChain();
}

WindowKeys::~WindowKeys()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

std::vector<QToolButton*> WindowKeys::tabRow() const
{
    std::vector<QToolButton*> row;
    if (m_parts.FileTab != nullptr)
        row.push_back(m_parts.FileTab);
    for (QToolButton* tab : m_parts.Tabs)
        if (tab != nullptr)
            row.push_back(tab);
    return row;
}

QToolButton* WindowKeys::shownTab() const
{
    for (QToolButton* tab : m_parts.Tabs)
        if (tab != nullptr && tab->isChecked())
            return tab;
    return m_parts.Tabs[0];
}

int WindowKeys::panelOf(const QWidget* widget) const
{
    for (std::size_t i = 0; i < m_parts.Panels.size(); ++i)
        if (m_parts.Panels[i] != nullptr && m_parts.Panels[i]->isAncestorOf(widget))
            return int(i);
    return -1;
}

std::vector<QWidget*> WindowKeys::stops(QWidget* part, const QWidget* skip) const
{
    std::vector<QWidget*> out;
    if (part == nullptr)
        return out;
    // Hidden and disabled controls stay in the result, because the tab order has to hold when they
    // show later; callers that move the focus filter with canTakeKeys. Inner fields of combo and
    // spin boxes are left out, since the box itself is the stop.
    for (QWidget* w : part->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() != nullptr || insidePicker(w, part))
            continue;
        if (skip != nullptr && (w == skip || skip->isAncestorOf(w)))
            continue;
        out.push_back(w);
    }
    return out;
}

std::vector<QWidget*> WindowKeys::partEntries() const
{
    const auto first = [this](QWidget* part) -> QWidget* {
        if (!canTakeKeys(part))
            return nullptr;
        for (QWidget* w : stops(part))
            if (canTakeKeys(w))
                return w;
        return nullptr;
    };
    QToolButton* tab = shownTab();
    // The positions are the numbers partOf returns: 0 ribbon, 1 playback panel, 2 list, 3 hint
    // panel. A part that cannot take the keyboard leaves a null in its place, so the others keep
    // their numbers.
    return {canTakeKeys(tab) ? tab : nullptr, first(m_parts.PlaybackPanel),
            canTakeKeys(m_parts.ListFocus) ? m_parts.ListFocus : nullptr, first(m_parts.HintPanel)};
}

int WindowKeys::partOf(const QWidget* widget) const
{
    if (widget == nullptr)
        return -1;
    const QWidget* tabs = m_parts.Tabs[0] != nullptr ? m_parts.Tabs[0]->parentWidget() : nullptr;
    const QWidget* panels = m_parts.Panels[0] != nullptr ? m_parts.Panels[0]->parentWidget() : nullptr;
    if ((tabs != nullptr && tabs->isAncestorOf(widget)) || (panels != nullptr && panels->isAncestorOf(widget)))
        return 0;
    const auto within = [widget](const QWidget* part) {
        return part != nullptr && (part == widget || part->isAncestorOf(widget));
    };
    // Asked before the list: a playback panel that sits inside the list would otherwise count as
    // part 2.
    if (within(m_parts.PlaybackPanel))
        return 1;
    if (within(m_parts.List))
        return 2;
    if (within(m_parts.HintPanel))
        return 3;
    return -1;
}

void WindowKeys::EnterRibbon()
{
    if (QToolButton* tab = shownTab(); canTakeKeys(tab))
        tab->setFocus(Qt::ShortcutFocusReason);
}

void WindowKeys::NextPart(bool Forward)
{
    const std::vector<QWidget*> entries = partEntries();
    const int count = int(entries.size());
    int at = partOf(QApplication::focusWidget());
    // With the focus in none of the parts, the start is chosen so that the first step lands on an
    // end: forward from 3 gives 0, the ribbon, and backward from 0 gives 3, the hint panel.
    if (at < 0)
        at = Forward ? count - 1 : 0;
    for (int step = 1; step <= count; ++step) {
        // Adding count keeps the index from going negative: one step back from 0 with 4 parts is
        // -1 % 4 = -1, then 3. The last step comes back to the starting part, whose entry takes
        // the focus when no other can.
        const int next = ((at + (Forward ? step : -step)) % count + count) % count;
        if (QWidget* entry = entries[std::size_t(next)]) {
            entry->setFocus(Forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void WindowKeys::OrderTabChain()
{
    std::vector<QWidget*> order;
    const auto append = [&order](const std::vector<QWidget*>& part) { order.insert(order.end(), part.begin(), part.end()); };
    if (m_parts.Tabs[0] != nullptr)
        append(stops(m_parts.Tabs[0]->parentWidget()));
    if (m_parts.Panels[0] != nullptr)
        append(stops(m_parts.Panels[0]->parentWidget()));
    append(stops(m_parts.PlaybackPanel));
    if (m_parts.ListFocus != nullptr)
        order.push_back(m_parts.ListFocus);
    // The playback panel and the list's focus widget are already in the chain; a second mention
    // would move them to a later place.
    std::vector<QWidget*> rest = stops(m_parts.List, m_parts.PlaybackPanel);
    std::erase(rest, m_parts.ListFocus);
    append(rest);
    append(stops(m_parts.HintPanel));
    // setTabOrder puts the second widget right after the first, so the pairs have to run from
    // front to back.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void WindowKeys::MarkTabLetters()
{
    // Each tab gets the first letter or digit that no earlier tab has, ignoring case. With File
    // and then Fit, F goes to the first and the second becomes F&it.
    QSet<QChar> taken;
    for (QToolButton* tab : tabRow()) {
        QString text = tab->text();
        text.remove(u'&');
        qsizetype at = -1;
        for (qsizetype i = 0; i < text.size() && at < 0; ++i)
            if (text.at(i).isLetterOrNumber() && !taken.contains(text.at(i).toLower()))
                at = i;
        if (at < 0) {
            tab->setText(text);
            continue;
        }
        taken.insert(text.at(at).toLower());
        text.insert(at, u'&');
        if (tab->text() != text)
            tab->setText(text);
    }
}

void WindowKeys::leaveRibbon()
{
    if (canTakeKeys(m_parts.ListFocus))
        m_parts.ListFocus->setFocus(Qt::ShortcutFocusReason);
}

bool WindowKeys::tabKey(QToolButton* tab, int key)
{
    const std::vector<QToolButton*> row = tabRow();
    const auto at = std::find(row.begin(), row.end(), tab) - row.begin();
    const int count = int(row.size());
    if (isKey(key, {Qt::Key_Left, Qt::Key_Right})) {
        // Skips tabs that cannot take the keyboard and ends before coming round to the tab itself.
        // In a row of five, Left from index 0 gives (-1 % 5 + 5) % 5 = 4.
        for (int step = 1; step < count; ++step) {
            const int next = ((int(at) + (key == Qt::Key_Right ? step : -step)) % count + count) % count;
            QToolButton* target = row[std::size_t(next)];
            if (!canTakeKeys(target))
                continue;
            // The File tab opens a menu instead of a panel, so the arrows only move the focus to
            // it; Down or Enter clicks it.
            if (target != m_parts.FileTab && m_parts.SelectTab)
                m_parts.SelectTab(target);
            target->setFocus(Qt::TabFocusReason);
            break;
        }
        return true;
    }
    if (isKey(key, {Qt::Key_Down, Qt::Key_Return, Qt::Key_Enter})) {
        if (tab == m_parts.FileTab) {
            tab->animateClick();
            return true;
        }
        const auto i = std::find(m_parts.Tabs.begin(), m_parts.Tabs.end(), tab) - m_parts.Tabs.begin();
        // Selecting comes first: while the tab's panel is hidden, canTakeKeys would rule out every
        // button in it.
        if (m_parts.SelectTab && !tab->isChecked())
            m_parts.SelectTab(tab);
        std::vector<QWidget*> buttons = stops(m_parts.Panels[std::size_t(i)]);
        std::erase_if(buttons, [](QWidget* w) { return !canTakeKeys(w); });
        // x() counts from a button's parent, so this is the order on screen as long as the buttons
        // share one.
        std::stable_sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        if (!buttons.empty())
            buttons.front()->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key == Qt::Key_Escape) {
        leaveRibbon();
        return true;
    }
    return false;
}

bool WindowKeys::panelKey(int panel, QWidget* button, int key)
{
    if (isKey(key, {Qt::Key_Left, Qt::Key_Right})) {
        std::vector<QWidget*> buttons = stops(m_parts.Panels[std::size_t(panel)]);
        // The current button stays in the list even if it was disabled meanwhile, so that its
        // position can be found.
        std::erase_if(buttons, [button](QWidget* w) { return w != button && !canTakeKeys(w); });
        std::stable_sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        const auto at = std::find(buttons.begin(), buttons.end(), button) - buttons.begin();
        const int count = int(buttons.size());
        if (count > 1) {
            const int next = ((int(at) + (key == Qt::Key_Right ? 1 : -1)) % count + count) % count;
            buttons[std::size_t(next)]->setFocus(key == Qt::Key_Right ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        return true;
    }
    if (key == Qt::Key_Up) {
        if (QToolButton* tab = m_parts.Tabs[std::size_t(panel)]; canTakeKeys(tab))
            tab->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    if (isKey(key, {Qt::Key_Return, Qt::Key_Enter})) {
        if (auto* b = qobject_cast<QAbstractButton*>(button)) {
            b->animateClick();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Escape) {
        leaveRibbon();
        return true;
    }
    return false;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::WindowDeactivate || type == QEvent::ApplicationStateChange) {
        // A click or a switch of window between the press and the release of Alt means that Alt
        // was not used alone.
        m_altAlone = false;
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
        type != QEvent::Shortcut)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs and menus are windows of their own and keep their keys.
    if (widget == nullptr || widget->window() != m_parts.Window)
        return false;
    if (type == QEvent::Shortcut) {
        // Alt with a tab's letter: the tab shows and keeps the keyboard.
        if (auto* tab = qobject_cast<QToolButton*>(widget); tab != nullptr && tab != m_parts.FileTab) {
            const std::vector<QToolButton*> row = tabRow();
            if (std::find(row.begin(), row.end(), tab) != row.end())
                tab->setFocus(Qt::ShortcutFocusReason);
        }
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier; with that flag removed it passes the test
    // for plain keys below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (type == QEvent::KeyRelease) {
        if (key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()) {
            m_altAlone = false;
            if (QApplication::activeWindow() == m_parts.Window)
                EnterRibbon();
        }
        return false;
    }
    if (key->key() == Qt::Key_Alt) {
        // The press may report Alt itself as a modifier, so only the others count: Alt pressed
        // while Ctrl is held leaves the flag false.
        if (type == QEvent::KeyPress && !key->isAutoRepeat())
            m_altAlone = (modifiers & ~Qt::AltModifier) == Qt::NoModifier && !(m_parts.Busy && m_parts.Busy());
        return false;
    }
    // Any other key ends the lone Alt. ShortcutOverride counts too, because a press that matches a
    // shortcut may not arrive as a KeyPress.
    m_altAlone = false;
    // Only the control that has the keyboard decides, once (not the parents the key travels on to).
    if (type != QEvent::KeyPress || widget != QApplication::focusWidget() || modifiers != Qt::NoModifier)
        return false;
    if (auto* tab = qobject_cast<QToolButton*>(widget)) {
        const std::vector<QToolButton*> row = tabRow();
        if (std::find(row.begin(), row.end(), tab) != row.end())
            return tabKey(tab, key->key());
    }
    if (const int panel = panelOf(widget); panel >= 0)
        return panelKey(panel, widget, key->key());
    return false;
}

} // namespace qv
