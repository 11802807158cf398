// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProcessHooks.h"

#include "ai/AIPresets.h"
#include "engine/input/ExShortcuts.h"
#include "model/ActionListTexts.h"
#include "model/MacroFileFormat.h"
#include "platform/Platform.h"

namespace qv {

void BindProcessHooks(platform::PlatformServices& platform)
{
    ConvertLegacyAISettings = ConvertOpenAIPresetLine;
    SetSysInfoDisplays(platform.displays.get());
    KeyNameProvider = [](int keyCode) { return KeyCodeToName(keyCode); };
    ShortcutTextProvider = [](std::uint16_t shortcut) { return ShortcutToText(shortcut); };
}

void UnbindProcessHooks()
{
    ConvertLegacyAISettings = nullptr;
    SetSysInfoDisplays(nullptr);
    KeyNameProvider = nullptr;
    ShortcutTextProvider = nullptr;
}

} // namespace qv
