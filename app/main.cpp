// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIRegistrations.h"
#include "app/document/CommandLine.h"
#include "app/MainWindow.h"
#include "app/MainWindowPrefs.h"
#include "app/shell/ProcessHooks.h"
#include "app/shell/QtDialogService.h"
#include "app/shell/WindowPositionSync.h"
#include "app/settings/BuildInfo.h"
#include "app/settings/SecretStore.h"
#include "app/settings/Theme.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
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

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

/// The arguments without the program's name, before any Qt application reads them.
QStringList rawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

/// Hands the arguments to the instance of this user that runs and returns the exit code of this process;
/// none when no instance took them (this process then starts as usual). A request that plays and quits
/// afterwards waits for the end of that playback.
std::optional<int> handOver(qv::platform::IStartupEvents& events, const QStringList& arguments)
{
    using K = qv::platform::StartupAnswer::Kind;
    constexpr std::uint16_t playAndQuit = qv::CmdBit::Play | qv::CmdBit::QuitAfterRun;
    const QString folder = QDir::currentPath();
    const auto exists = [&folder](const QString& path) { return QFileInfo(QDir(folder).absoluteFilePath(path)).isFile(); };
    const bool waits = (qv::ArgumentBits(arguments, exists) & playAndQuit) == playAndQuit;
    const qv::platform::StartupAnswer answer = events.sendToRunning(qv::HandOverText(arguments, folder), waits);
    switch (answer.kind) {
    case K::None: return std::nullopt;
    case K::Accepted: return qv::ExitCode::Played;
    case K::Ended: return answer.code;
    case K::Refused: print(stderr, QStringLiteral("Quorvel: %1\n").arg(answer.message)); return answer.code;
    case K::Lost: break;
    }
    print(stderr, QStringLiteral("Quorvel: the running Quorvel ended before it told how the playback ended\n"));
    return qv::ExitCode::StoppedOnError;
}

} // namespace

int main(int argc, char* argv[])
{
    // "--help" and "--version" are answered at once: no window, no display, nothing handed over.
    switch (qv::InfoRequested(rawArguments(argc, argv))) {
    case qv::TInfoRequest::Help: print(stdout, qv::CommandLineHelp()); return 0;
    case qv::TInfoRequest::Version: print(stdout, QStringLiteral("Quorvel %1\n").arg(QLatin1String(qv::kVersionText))); return 0;
    case qv::TInfoRequest::None: break;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    const qv::ScopedBuiltInEngines aiEngines; // registered before the window, released after it
    // The window's close request ends the run (the permission check may end it earlier); a hidden window
    // must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const auto platform = qv::platform::createPlatform();
    // A start with arguments while another instance of this user listens hands them over and ends with its
    // answer; one without arguments starts as usual (the channel stays the other instance's).
    const QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty() && platform->startupEvents != nullptr) {
        if (const std::optional<int> status = handOver(*platform->startupEvents, arguments))
            return *status;
    }
    qv::BindProcessHooks(*platform);
    std::optional<qv::WindowPositionSync> placeSync;
    if (platform->windows)
        placeSync.emplace(*platform->windows);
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
