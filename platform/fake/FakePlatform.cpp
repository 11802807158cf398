// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakePlatform.h"

namespace qv::platform {

std::unique_ptr<PlatformServices> createFakePlatform()
{
    auto services = std::make_unique<PlatformServices>();
    services->backendName = QStringLiteral("fake");
    return services;
}

} // namespace qv::platform
