// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIRegistrations.h"
#include "app/AppPaths.h"
#include "app/MainWindow.h"
#include "app/ProcessHooks.h"
#include "app/Theme.h"
#include "platform/Platform.h"

#include <QApplication>

#include <optional>

namespace {

/// QUORVEL_THEME=light or dark fixes the look and stops following the system (checks of the look).
std::optional<bool> forcedLight()
{
    const QString theme = qEnvironmentVariable("QUORVEL_THEME").toLower();
    if (theme == u"dark")
        return false;
    if (theme == u"light")
        return true;
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    const qv::ScopedBuiltInEngines aiEngines; // registered before the window, released after it

    const auto platform = qv::platform::createPlatform();
    qv::BindProcessHooks(*platform);
    qv::InitPaths();
    qv::InitLanguage();
    qv::TTheme theme;
    theme.Bind(*platform->appearance, forcedLight());
    theme.LoadResources();
    theme.LoadTrayIcons();
    theme.ThemeChanged();
    int status = 0;
    {
        qv::TqvMainFMX window;
        window.show();
        status = QApplication::exec();
    }
    platform->appearance->setChangedHandler({});
    qv::UnbindProcessHooks();
    return status;
}
