// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 services, each built in its own file; assembled by createX11Platform().
#pragma once

#include "platform/Platform.h"
#include "platform/x11/InjectionLedger.h"

#include <chrono>

namespace qv::platform::x11 {

/// XTest on the calling (main) thread's connection; every request is noted in ledger first. A key code mapped
/// to a character the layout lacks is put back spareKeep after its last use (the thread that types runs Qt's
/// event loop for that), or when the synthesis ends. A receiver translates a key code with the map it fetches
/// when it handles the mapping change, which a busy receiver may do well after the key was sent: put back too
/// early, the key arrives as nothing.
[[nodiscard]] std::unique_ptr<IInputSynth> makeX11InputSynth(std::shared_ptr<InjectionLedger> ledger,
                                                             std::chrono::milliseconds spareKeep = std::chrono::seconds(2));
/// XInput 2 raw events read on a thread of its own; events of XTEST that match ledger are marked injected.
[[nodiscard]] std::unique_ptr<IInputHook> makeX11InputHook(std::shared_ptr<InjectionLedger> ledger);
/// XGrabKey on a connection of its own, read on the main thread.
[[nodiscard]] std::unique_ptr<IHotKeys> makeX11HotKeys();
/// The desktop's window list (EWMH, or the root's children without a window manager) on a connection of its
/// own; main thread.
[[nodiscard]] std::unique_ptr<IWindows> makeX11Windows();
/// Root-window pictures; made on the main thread. Without useSharedMemory every capture uses XGetImage.
[[nodiscard]] std::unique_ptr<IScreenCapture> makeX11ScreenCapture(bool useSharedMemory = true);

} // namespace qv::platform::x11
