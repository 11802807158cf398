// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EditorIcons.h"

#include "model/DesktopUtils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace qv {

namespace {

using StandardKey = std::pair<const QStyle*, int>;

/// A standard icon and the style it came from; the entry is stale once that style is gone, even when a
/// new style takes its address.
struct StandardEntry {
    QPointer<const QStyle> style;
    QIcon icon;
};

struct IconCache {
    /// By name, size and look ("NAME/16/dark").
    QHash<QString, QIcon> resources;
    QHash<StandardKey, StandardEntry> standard;
    bool cleanupRegistered = false;
};

IconCache& cache()
{
    static IconCache icons;
    return icons;
}

/// Icons hold pixmaps, which must not outlive the application object: the cache empties with it.
void registerCleanup()
{
    IconCache& icons = cache();
    if (icons.cleanupRegistered)
        return;
    icons.cleanupRegistered = true;
    qAddPostRoutine([] {
        IconCache& c = cache();
        c.resources.clear();
        c.standard.clear();
        c.cleanupRegistered = false;
    });
}

} // namespace

bool EditorDarkLook()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

QIcon EditorResourceIcon(const QString& Name, int Size)
{
    const bool dark = EditorDarkLook();
    const QString key = Name + u'/' + QString::number(Size) + (dark ? u"/dark"_qs : u"/light"_qs);
    IconCache& icons = cache();
    if (const auto found = icons.resources.constFind(key); found != icons.resources.cend())
        return *found;
    registerCleanup();
    const QIcon icon = ResourceIcon(Name, Size, dark);
    icons.resources.insert(key, icon);
    return icon;
}

QIcon EditorStandardIcon(const QWidget* widget, QStyle::StandardPixmap which)
{
    const QStyle* style = widget->style();
    const StandardKey key{style, int(which)};
    IconCache& icons = cache();
    if (const auto found = icons.standard.constFind(key); found != icons.standard.cend() && found->style == style)
        return found->icon;
    registerCleanup();
    const QIcon icon = style->standardIcon(which, nullptr, widget);
    icons.standard.insert(key, StandardEntry{style, icon});
    return icon;
}

QPixmap EditorStandardPixmap(const QWidget* widget, QStyle::StandardPixmap which)
{
    const int size = widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
    return EditorStandardIcon(widget, which).pixmap(size, size);
}

} // namespace qv
