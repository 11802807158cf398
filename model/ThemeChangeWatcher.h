// SPDX-License-Identifier: GPL-3.0-or-later
// Calls the main window back whenever the system switches between light and dark appearance.
#pragma once

#include "platform/Workspace.h"

#include <functional>

namespace qv {

/// AppsTheme and OSTheme: true means light.
using TThemeChangeEvent = std::function<void(bool AppsTheme, bool OSTheme)>;

/// Observes the platform's appearance from construction to destruction. Main thread; the event runs on it.
class TDistributedNotificationHandler
{
public:
    explicit TDistributedNotificationHandler(platform::IAppearance& Appearance);
    ~TDistributedNotificationHandler();
    TDistributedNotificationHandler(const TDistributedNotificationHandler&) = delete;
    TDistributedNotificationHandler& operator=(const TDistributedNotificationHandler&) = delete;

    [[nodiscard]] const TThemeChangeEvent& OnThemeChanged() const { return fOnThemeChanged; }
    void SetOnThemeChanged(TThemeChangeEvent Handler) { fOnThemeChanged = std::move(Handler); }

private:
    void themeChanged();

    platform::IAppearance& m_appearance;
    TThemeChangeEvent fOnThemeChanged;
};

} // namespace qv
