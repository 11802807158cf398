// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/TrayIcon.h"

#include <QAction>
#include <QMenu>

namespace qv {

namespace {

// Puts an icon in the desktop's tray and mirrors a list of actions into its menu. TTrayIconFMX
// turns an image index into a picture and drops repeated values, TTrayIcon holds the menu, the
// hint and the click handlers, and the backend passes them on to QSystemTrayIcon. Clicks travel
// the other way, from the backend's activated handler to the matching callback, or from a menu
// entry back to its action. fPopup and m_entries run in parallel, so one index names both an
// action and its entry.
class QtTrayBackend final : public ITrayBackend
{
public:
    QtTrayBackend()
    {
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
            if (m_handler)
                m_handler(r);
        });
    }
    bool available() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void setIcon(const QIcon& icon) override { m_icon.setIcon(icon); }
    void setToolTip(const QString& text) override { m_icon.setToolTip(text); }
    void setMenu(QMenu* menu) override { m_icon.setContextMenu(menu); }
    void setVisible(bool visible) override { m_icon.setVisible(visible); }
    QRect geometry() override { return m_icon.isVisible() ? m_icon.geometry() : QRect(); }
    void setActivatedHandler(std::function<void(QSystemTrayIcon::ActivationReason)> handler) override
    {
        m_handler = std::move(handler);
    }

private:
    QSystemTrayIcon m_icon;
    std::function<void(QSystemTrayIcon::ActivationReason)> m_handler;
};

QString withoutAccelerators(QString text)
{
    return text.remove(QLatin1Char('&'));
}

bool isSeparatorItem(const QAction* item)
{
    // A null pointer counts as a separator, so an action deleted after the menu was built is
    // passed over by UpdatePopup and menuClick.
    return item == nullptr || item->isSeparator() || item->text() == u"-";
}

} // namespace

std::unique_ptr<ITrayBackend> createQtTrayBackend()
{
    return std::make_unique<QtTrayBackend>();
}

TTrayIcon::TTrayIcon(std::unique_ptr<ITrayBackend> backend) : m_backend(std::move(backend))
{
    m_backend->setActivatedHandler([this](QSystemTrayIcon::ActivationReason r) { activated(r); });
}

TTrayIcon::~TTrayIcon()
{
    // The handler captures this, and m_menu is destroyed before m_backend because members go in
    // reverse order. Both links are cut here so that the backend does not keep a pointer to a
    // deleted menu.
    m_backend->setActivatedHandler({});
    m_backend->setMenu(nullptr);
}

void TTrayIcon::SetIconFile(const QString& fileName, const QIcon& icon)
{
    m_iconFile = fileName;
    m_backend->setIcon(icon);
}

void TTrayIcon::SetPopup(const QList<QAction*>& popup)
{
    auto menu = std::make_unique<QMenu>();
    fPopup.clear();
    m_entries.clear();
    for (int i = 0; i < popup.size(); ++i) {
        QAction* item = popup[i];
        fPopup.append(item);
        // Separators get an entry too, which keeps m_entries as long as fPopup: for the items
        // Open, -, Exit the entry of Exit has index 2 in both.
        QAction* entry = isSeparatorItem(item) ? menu->addSeparator() : menu->addAction(QString());
        entry->setData(i);
        m_entries.append(entry);
        if (isSeparatorItem(item))
            continue;
        syncEntry(i);
        // The entry follows its item: enabled state, visibility and text.
        connect(item, &QAction::changed, entry, [this, i] { syncEntry(i); });
        connect(entry, &QAction::triggered, this, [this, i] { menuClick(i); });
    }
    // The backend gets the new menu before the assignment below deletes the old one. The old
    // entries go with their menu, and as they are the context of the changed connections, those
    // end too.
    m_backend->setMenu(menu.get());
    m_menu = std::move(menu);
}

void TTrayIcon::syncEntry(int index)
{
    if (index < 0 || index >= m_entries.size() || fPopup[index].isNull())
        return;
    QAction* item = fPopup[index];
    QAction* entry = m_entries[index];
    entry->setText(withoutAccelerators(item->text()));
    entry->setEnabled(item->isEnabled());
    entry->setVisible(item->isVisible());
}

void TTrayIcon::UpdatePopup()
{
    for (int i = 0; i < fPopup.size(); ++i)
        if (!isSeparatorItem(fPopup[i]))
            syncEntry(i);
}

void TTrayIcon::menuClick(int tag)
{
    if (tag < 0 || tag >= fPopup.size())
        return;
    QAction* item = fPopup[tag];
    if (item != nullptr && !isSeparatorItem(item) && item->isEnabled())
        item->trigger();
}

void TTrayIcon::SetDefaultItem(const QAction* item)
{
    if (m_menu == nullptr)
        return;
    QAction* entry = nullptr;
    // The search has no break, so an action listed twice marks its last entry. A null item skips
    // the loop and clears the default.
    for (int i = 0; i < fPopup.size() && item != nullptr; ++i)
        if (fPopup[i] == item)
            entry = m_entries[i];
    m_menu->setDefaultAction(entry);
}

void TTrayIcon::SetHint(const QString& hint)
{
    fHint = hint;
    m_backend->setToolTip(hint);
}

void TTrayIcon::activated(QSystemTrayIcon::ActivationReason reason)
{
    const TTrayMouseEvent* handler = nullptr;
    switch (reason) {
    case QSystemTrayIcon::Trigger: handler = &fOnLeftMouseClick; break;
    case QSystemTrayIcon::DoubleClick: handler = &fOnDoubleClick; break;
    case QSystemTrayIcon::Context: handler = &fOnRightMouseClick; break;
    default: break;
    }
    if (handler != nullptr && *handler)
        (*handler)();
}

TTrayIconFMX::TTrayIconFMX(std::unique_ptr<ITrayBackend> backend) : TrayIcon(std::move(backend)) {}

void TTrayIconFMX::SetImageList(const QList<QIcon>* images)
{
    if (images == fImageList)
        return;
    fImageList = images;
    redraw();
}

void TTrayIconFMX::SetImageIndex(int index)
{
    if (index == fImageIndex)
        return;
    fImageIndex = index;
    redraw();
}

void TTrayIconFMX::SetHint(const QString& hint)
{
    if (hint != TrayIcon.Hint())
        TrayIcon.SetHint(hint);
}

bool TTrayIconFMX::SetVisible(bool visible)
{
    // Also without a tray: a visible entry waits for one and shows in the tray that appears later.
    TrayIcon.Backend().setVisible(visible);
    // Hiding counts as a success whether or not a tray runs.
    return !visible || TrayIcon.Backend().available();
}

void TTrayIconFMX::redraw()
{
    if (fImageList == nullptr || fImageIndex < 0 || fImageIndex >= fImageFiles.size())
        return;
    // The pattern names the picture at 16 pixels (16 times the scale 1); the picture itself comes from the
    // list, which holds every size of it.
    const QString file = QString(fImageFiles[fImageIndex]).replace(QLatin1String("%d"), QString::number(16));
    // value() gives an empty icon when the list is shorter than the patterns. Index 1 with the
    // pattern rec_%d.png passes the name rec_16.png.
    TrayIcon.SetIconFile(file, fImageList->value(fImageIndex));
}

} // namespace qv
