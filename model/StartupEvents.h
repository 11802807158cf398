// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up switches from other processes, and requests to the sibling application. The sibling (and a second
// start of this program) sends a text of command-line switches joined by "|"; the parameter manager hands it
// unchanged to the main window. Requests to the sibling are URLs opened with that application.
#pragma once

#include "platform/Workspace.h"

#include <QString>

#include <functional>

namespace qv {

/// Receives the text of one request, exactly as sent (no decoding of "%20" or other escapes), and the way
/// back to its sender (empty when the sender reads no answer).
using TParamsEvent = std::function<void(const QString& Params, platform::StartupReply Reply)>;

/// Listens on the platform's start-up channel for the whole run. Main thread; Callback runs on it.
class TEventParamManager
{
public:
    TEventParamManager(platform::IStartupEvents& Events, TParamsEvent Callback);
    /// Whether the channel is open (false when another instance owns it).
    [[nodiscard]] bool IsListening() const { return m_listening; }

private:
    bool m_listening = false;
};

/// Replaces every blank of URL by "%20" (nothing else is encoded) and hands it to the application
/// BundleId. The platform's answer: false when that application is missing or refused. Main thread.
bool OpenURLWithApp(platform::ISiblingLink& Link, const QString& BundleId, const QString& URL);

} // namespace qv
