// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the machine's run or the session through systemd-logind (org.freedesktop.login1).
#pragma once

#include "platform/Power.h"

#include <QDBusConnection>

#include <memory>

namespace qv::platform {

/// logind over connection (normally the system bus). Main thread; each call returns whether logind accepted
/// the request. The session is the one this process belongs to.
[[nodiscard]] std::unique_ptr<IPower> makeLogindPower(const QDBusConnection& connection);

} // namespace qv::platform
