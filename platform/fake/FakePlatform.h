// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

namespace qv::platform {

/// A virtual desktop for tests: services that record what the engine asks of them and play scripted input.
[[nodiscard]] std::unique_ptr<PlatformServices> createFakePlatform();

} // namespace qv::platform
