// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Platform.h"

#include "platform/ScreenPixels.h"
#include "platform/dbus/FreedesktopNotifier.h"
#include "platform/dbus/LogindPower.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/systemd/SystemdScheduler.h"
#include "platform/system/SystemServices.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Parts.h"

namespace qv::platform::x11 {

namespace {

/// XTEST is present (createX11Platform is only chosen then); the desktop has no settings pages to open.
class X11Permissions final : public IPermissions
{
public:
    bool inputControlTrusted(bool) override { return true; }
    // Tells the caller that nothing was opened.
    bool openSettingsPane(SettingsPane) override { return false; }
};

} // namespace

std::unique_ptr<X11PlatformServices> createX11Platform()
{
    auto services = std::make_unique<X11PlatformServices>();
    services->backendName = QStringLiteral("x11");
    addSystemServices(*services);
    addDesktopServices(*services);
    // The same ledger goes to the synthesis here and to the input hook below. The hook matches
    // XTEST events against what the synthesis noted, so with two ledgers the program's own input
    // would pass for the user's.
    services->inputSynth = makeX11InputSynth(services->ledger);
    services->hotKeys = makeX11HotKeys();
    services->permissions = std::make_unique<X11Permissions>();
    services->inputHook = makeX11InputHook(services->ledger);
    services->windows = makeX11Windows();
    services->screenCapture = makeX11ScreenCapture();
    // Hands over the function, not a size, so each call asks the server for the root's current
    // geometry; it returns an empty QSize when the calling thread has no connection.
    setScreenPixelExtent(rootPixelSize);
    // Notifications belong to the user's session, so they go over the session bus; logind answers
    // on the system bus.
    services->notifier = makeFreedesktopNotifier(QDBusConnection::sessionBus());
    services->power = makeLogindPower(QDBusConnection::systemBus());
    services->scheduler = std::make_unique<SystemdUserScheduler>();
    return services;
}

} // namespace qv::platform::x11
