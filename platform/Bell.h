// SPDX-License-Identifier: GPL-3.0-or-later
// The system beep. Any thread.
#pragma once

namespace qv::platform {

class IBell
{
public:
    virtual ~IBell() = default;
    virtual void bell() = 0;
};

} // namespace qv::platform
