// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qv {
namespace platform {
struct PlatformServices;
}

/// Binds the process-wide hooks through which the model reaches layers it does not link: the conversion of
/// old AI settings in macro files and the displays the file header describes; and the action editors' hooks
/// to the engine's input hook and the program's dialogs. Call once on the main thread
/// after the platform exists; `platform` must outlive every later load and save. UnbindProcessHooks undoes it.
void BindProcessHooks(platform::PlatformServices& platform);
void UnbindProcessHooks();

} // namespace qv
