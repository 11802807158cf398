// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop services Quorvel needs from the system, behind neutral interfaces. createPlatform() is the only
// place that names a backend: x11/ (real), null/ (offscreen or Wayland: every service unavailable) and, for
// tests, fake/ (qv_platform_fake).
#pragma once

#include <QString>

#include <memory>

namespace qv::platform {

/// The services of one backend. Owned by the application; created and used on the main thread unless a
/// service's header says otherwise.
struct PlatformServices {
    /// "x11", "null" or "fake".
    QString backendName;
};

/// Chooses the X11 backend when Qt runs on "xcb" and the server offers what it needs, otherwise the null
/// backend. Call on the main thread after the Qt application object exists.
[[nodiscard]] std::unique_ptr<PlatformServices> createPlatform();

} // namespace qv::platform
