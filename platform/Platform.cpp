// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

#include "platform/null/NullPlatform.h"

namespace qv::platform {

std::unique_ptr<PlatformServices> createPlatform()
{
    return createNullPlatform();
}

} // namespace qv::platform
