// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's update commands need of the update check. The update unit implements it; tests use a
// fake. Main thread only; the window does not own it, and it must outlive the window or be unset first.
#pragma once

#include <QString>

namespace qv {

class IUpdateCommands
{
public:
    virtual ~IUpdateCommands() = default;
    /// Starts a check the user asked for. The window has disabled its UpdateAct before; the check enables it
    /// again when it ends (TqvMainFMX::UpdateAct). A check that already runs is not started twice.
    virtual void StartUpdateCheck() = 0;
    /// The download address the last check reported; empty when none. The window opens it only when it is an
    /// https address.
    [[nodiscard]] virtual QString DownloadAddress() const = 0;
};

} // namespace qv
