// SPDX-License-Identifier: GPL-3.0-or-later
// The tool table of the Linux build.
#include "updater/Updater.h"

namespace qv::updater {

ToolTable NativeTools()
{
    return LinuxTools();
}

} // namespace qv::updater
