// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

#include "platform/null/NullPlatform.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Platform.h"

#include <QGuiApplication>

namespace qv::platform {

// Tests the Qt platform name first, so the X server is asked about its input extensions only when
// Qt itself runs on xcb.
std::unique_ptr<PlatformServices> createPlatform()
{
    if (QGuiApplication::platformName() == u"xcb" && x11::serverHasInputExtensions())
        return x11::createX11Platform();
    return createNullPlatform();
}

} // namespace qv::platform
