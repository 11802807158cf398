// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/null/NullPlatform.h"

namespace qv::platform {

std::unique_ptr<PlatformServices> createNullPlatform()
{
    auto services = std::make_unique<PlatformServices>();
    services->backendName = QStringLiteral("null");
    return services;
}

} // namespace qv::platform
