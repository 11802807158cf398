// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProcessHooks.h"

#include "ai/AIPresets.h"
#include "model/MacroFileFormat.h"
#include "platform/Platform.h"

namespace qv {

void BindProcessHooks(platform::PlatformServices& platform)
{
    ConvertLegacyAISettings = ConvertOpenAIPresetLine;
    SetSysInfoDisplays(platform.displays.get());
}

void UnbindProcessHooks()
{
    ConvertLegacyAISettings = nullptr;
    SetSysInfoDisplays(nullptr);
}

} // namespace qv
