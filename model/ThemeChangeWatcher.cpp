// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ThemeChangeWatcher.h"

#include "model/DesktopUtils.h"

namespace qv {

// Occupies the appearance's changed handler for this object's lifetime and answers each call by
// querying both light flags afresh, ignoring the flag passed in.
TDistributedNotificationHandler::TDistributedNotificationHandler(platform::IAppearance& Appearance)
    : m_appearance(Appearance)
{
    m_appearance.setChangedHandler([this](bool) { themeChanged(); });
}

TDistributedNotificationHandler::~TDistributedNotificationHandler()
{
    // The handler captures this, so it is withdrawn before the object goes.
    m_appearance.setChangedHandler({});
}

void TDistributedNotificationHandler::themeChanged()
{
    if (!fOnThemeChanged)
        return;
    bool appsLight = true;
    bool osLight = true;
    GetSystemLightMode(&m_appearance, appsLight, osLight);
    fOnThemeChanged(appsLight, osLight);
}

} // namespace qv
