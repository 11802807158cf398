// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop services Quorvel needs from the system, behind neutral interfaces. createPlatform() is the only
// place that names a backend: x11/ (real), null/ (offscreen or Wayland: every desktop service unavailable) and,
// for tests, fake/ (qv_platform_fake).
#pragma once

#include "platform/Bell.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Displays.h"
#include "platform/HotKeys.h"
#include "platform/InputHook.h"
#include "platform/InputSynth.h"
#include "platform/Notifier.h"
#include "platform/Permissions.h"
#include "platform/Power.h"
#include "platform/ScreenCapture.h"
#include "platform/Scheduler.h"
#include "platform/Windows.h"
#include "platform/Workspace.h"

#include <QString>

#include <memory>

namespace qv::platform {

/// The services of one backend, one member per service. Owned by the application (or a test) and passed by
/// reference; there are no singletons, so two sets may live side by side. Created, used and destroyed on the
/// main thread unless a service's header says otherwise. Every member is set by every backend.
struct PlatformServices {
    virtual ~PlatformServices() = default;

    /// "x11", "null" or "fake".
    QString backendName;

    std::unique_ptr<IClock> clock;
    std::unique_ptr<IRunLoop> runLoop;
    std::unique_ptr<IRandom> random;
    std::unique_ptr<IDisplays> displays;
    std::unique_ptr<IInputHook> inputHook;
    std::unique_ptr<IInputSynth> inputSynth;
    std::unique_ptr<IWindows> windows;
    std::unique_ptr<IScreenCapture> screenCapture;
    std::unique_ptr<IHotKeys> hotKeys;
    std::unique_ptr<INotifier> notifier;
    std::unique_ptr<IPower> power;
    std::unique_ptr<IClipboard> clipboard;
    std::unique_ptr<IBell> bell;
    std::unique_ptr<IPermissions> permissions;
    std::unique_ptr<IWorkspace> workspace;
    std::unique_ptr<ISiblingLink> siblingLink;
    std::unique_ptr<IAppearance> appearance;
    std::unique_ptr<IStartupEvents> startupEvents;
    std::unique_ptr<IScheduler> scheduler;
};

/// Chooses the X11 backend when Qt runs on "xcb" and the server offers XTEST and XInput2, otherwise the null
/// backend. Call on the main thread after the Qt application object exists.
[[nodiscard]] std::unique_ptr<PlatformServices> createPlatform();

} // namespace qv::platform
