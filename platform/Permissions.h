// SPDX-License-Identifier: GPL-3.0-or-later
// The system's permissions for observing and controlling input, and the places where the user grants them.
#pragma once

namespace qv::platform {

enum class SettingsPane { InputMonitoring, FullDiskAccess, Security, LoginItems };

/// Main thread only.
class IPermissions
{
public:
    virtual ~IPermissions() = default;
    /// Whether this program may observe and synthesise input; prompt asks the user when it may not.
    virtual bool inputControlTrusted(bool prompt) = 0;
    /// Opens the system's settings page for pane. False when the system has no such page.
    virtual bool openSettingsPane(SettingsPane pane) = 0;
};

} // namespace qv::platform
