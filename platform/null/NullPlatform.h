// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

namespace qv::platform {

/// Services for a session without a usable X server: each one reports itself unavailable.
[[nodiscard]] std::unique_ptr<PlatformServices> createNullPlatform();

} // namespace qv::platform
