// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/KeyPositions.h"

#include "platform/x11/KeyTable.h"

namespace qv::platform {

int MacKeyOfScanCode(std::uint32_t nativeScanCode)
{
    if (nativeScanCode == 0 || nativeScanCode > 255)
        return -1;
    // The position table is the one the X11 backend types and hooks keys with; it needs no server.
    return x11::macKeyOfEvdevXKeyCode(int(nativeScanCode));
}

} // namespace qv::platform
