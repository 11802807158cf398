// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the session or the machine's run. Main thread only.
#pragma once

#include <QString>

namespace qv::platform {

/// Each call asks the system and returns whether the request could be made; lastError() then says why not.
class IPower
{
public:
    virtual ~IPower() = default;
    virtual bool shutdown() = 0;
    virtual bool restart() = 0;
    virtual bool lock() = 0;
    virtual bool logout() = 0;
    virtual bool sleep() = 0;
    /// Why the last request that returned false could not be made, in the system's words.
    [[nodiscard]] virtual QString lastError() const = 0;
};

} // namespace qv::platform
