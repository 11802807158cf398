// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIRegistrations.h"
#include "app/document/CommandLine.h"
#include "app/MainWindow.h"
#include "app/MainWindowPrefs.h"
#include "app/shell/ProcessHooks.h"
#include "app/shell/QtDialogService.h"
#include "app/settings/SecretStore.h"
#include "app/settings/Theme.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>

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
    // The window's close request ends the run (the permission check may end it earlier); a hidden window
    // must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const auto platform = qv::platform::createPlatform();
    // A start with arguments while another instance of this user listens hands them over and ends; one
    // without arguments starts as usual (the channel stays the other instance's).
    const QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty() && platform->startupEvents != nullptr &&
        platform->startupEvents->sendToRunning(qv::HandOverText(arguments, QDir::currentPath())))
        return 0;
    qv::BindProcessHooks(*platform);
    qv::TTheme theme;
    theme.Bind(*platform->appearance, forcedLight());
    theme.LoadResources();
    theme.LoadTrayIcons();
    theme.ThemeChanged();
    qv::QtDialogService dialogs;
    const auto secrets = qv::CreateSettingsSecretStore();
    int status = 0;
    {
        qv::TMainWindowServices services;
        services.Platform = platform.get();
        services.Dialogs = &dialogs;
        services.Secrets = secrets.get();
        services.Theme = &theme;
        services.MakePrefsDialog = qv::MakeMainWindowPrefsDlg;
        services.Arguments = arguments;
        qv::TqvMainFMX window(std::move(services));
        QObject::connect(&window, &qv::TqvMainFMX::closed, &app,
                         [&window] { QCoreApplication::exit(window.ExitStatus()); });
        status = QApplication::exec();
    }
    platform->appearance->setChangedHandler({});
    qv::UnbindProcessHooks();
    return status;
}
