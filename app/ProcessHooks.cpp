// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProcessHooks.h"

#include "app/QtDialogService.h"
#include "dialogs/EditorContext.h"
#include "engine/input/HookClient.h"

#include "ai/AIPresets.h"
#include "model/MacroFileFormat.h"
#include "platform/Platform.h"

#include <QStandardPaths>

namespace qv {

namespace {

/// The editors' way to the engine's input hook and to the program's dialogs. The main window binds its own
/// routines when it exists.
void bindEditorHooks(platform::PlatformServices* platform)
{
    // Static, so the address put into the context stays valid between calls.
    static QtDialogService dialogs;
    TEditorContext& context = EditorContext();
    context.Platform = platform;
    context.DialogService = platform ? &dialogs : nullptr;
    if (!platform) {
        // Empty functions replace the lambdas, since the install hook holds the platform pointer
        // beyond this call.
        context.InstallInputHook = nullptr;
        context.RemoveInputHook = nullptr;
        context.SetHookBlockKeys = nullptr;
        return;
    }
    context.InstallInputHook = [platform](THookCallback callback) {
        return InstallInputHook(*platform, std::move(callback));
    };
    context.RemoveInputHook = [] { RemoveInputHook(); };
    context.SetHookBlockKeys = [](bool value) { SetHookBlockKeys(value); };
    context.DocumentsPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

// Keeps raw pointers into platform, both here and in the editor context, so platform must live
// until UnbindProcessHooks has run.
void BindProcessHooks(platform::PlatformServices& platform)
{
    ConvertLegacyAISettings = ConvertOpenAIPresetLine;
    SetSysInfoDisplays(platform.displays.get());
    bindEditorHooks(&platform);
}

// Takes back what BindProcessHooks set, and has to run before the platform services go; the null
// platform sends bindEditorHooks down its clearing branch.
void UnbindProcessHooks()
{
    ConvertLegacyAISettings = nullptr;
    SetSysInfoDisplays(nullptr);
    bindEditorHooks(nullptr);
}

} // namespace qv
