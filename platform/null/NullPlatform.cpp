// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/null/NullPlatform.h"

#include "platform/null/NullDesktop.h"
#include "platform/system/SystemServices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>

namespace qv::platform {

// Assembles the service set for a session without a desktop and hands its ownership to the caller.
// The system services go in first; then the clipboard is replaced and the desktop members are
// filled with null classes. Two answers of those classes that can still be real, the double-click
// interval and the process id, are worked out here too.
int NullInputSynth::doubleClickIntervalMs()
{
    // The cast gives null when no application object exists or it is a plain QCoreApplication.
    // Style hints need the GUI application, so a fixed 400 ms is used then.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        return QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return 400;
}

int64_t NullWindows::currentPid()
{
    return QCoreApplication::applicationPid();
}

std::unique_ptr<PlatformServices> createNullPlatform()
{
    auto services = std::make_unique<PlatformServices>();
    services->backendName = QStringLiteral("null");
    // Must come before the clipboard line below: it sets services->clipboard as well, to one that
    // offers formats, and would overwrite the restricted one.
    addSystemServices(*services);
    // Text and pictures only: private formats are not offered here.
    services->clipboard = std::make_unique<QtClipboard>(false);
    services->inputHook = std::make_unique<NullInputHook>();
    services->inputSynth = std::make_unique<NullInputSynth>();
    services->windows = std::make_unique<NullWindows>();
    services->screenCapture = std::make_unique<NullScreenCapture>();
    services->hotKeys = std::make_unique<NullHotKeys>();
    services->notifier = std::make_unique<NullNotifier>();
    services->power = std::make_unique<NullPower>();
    services->permissions = std::make_unique<NullPermissions>();
    services->workspace = std::make_unique<NullWorkspace>();
    services->siblingLink = std::make_unique<NullSiblingLink>();
    services->appearance = std::make_unique<NullAppearance>();
    services->startupEvents = std::make_unique<NullStartupEvents>();
    services->scheduler = std::make_unique<NullScheduler>();
    return services;
}

} // namespace qv::platform
