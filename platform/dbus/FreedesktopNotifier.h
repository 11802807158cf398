// SPDX-License-Identifier: GPL-3.0-or-later
// User notifications through the desktop's notification server (org.freedesktop.Notifications on the session
// bus). Clicks are received on a thread of their own, so a caller that waits without processing messages
// still learns of them. A server that starts after the program, stops or is replaced is followed: each
// notification asks the server that is there then, and a server the bus can start is asked to start without
// waiting for it.
#pragma once

#include "platform/Notifier.h"

#include <QDBusConnection>

#include <memory>

namespace qv::platform {

/// The notifier over connection (normally the session bus). Main thread for authorize/post/withdraw; the
/// response handler is called on the notifier's listener thread.
[[nodiscard]] std::unique_ptr<INotifier> makeFreedesktopNotifier(const QDBusConnection& connection);

} // namespace qv::platform
