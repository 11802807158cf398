// SPDX-License-Identifier: GPL-3.0-or-later
// The real backend for an X11 desktop: XTest synthesis, XInput 2 observation, XGrabKey hot keys, the window
// list, screen capture, and the system services of Qt.
#pragma once

#include "platform/Platform.h"
#include "platform/x11/InjectionLedger.h"

#include <QString>

#include <memory>

namespace qv::platform::x11 {

/// The X11 services plus what the input hook needs to tell the program's own events from the user's.
struct X11PlatformServices : PlatformServices {
    /// Filled by the synthesis service before every request; read by the input hook.
    std::shared_ptr<InjectionLedger> ledger = std::make_shared<InjectionLedger>();
};

/// Main thread, with a QGuiApplication on "xcb". Services whose X11 side is not built yet are the null ones.
[[nodiscard]] std::unique_ptr<X11PlatformServices> createX11Platform();

/// What the X server's input looks like to any other program: empty when no button or key is held and the
/// pointer and keyboard can be grabbed by a new client; otherwise what is stuck ("button 3 held", "the pointer
/// is grabbed by another client", ...). The tests of grabs and blocking check it before and after each case, so
/// that a grab, a frozen device or a held button one case leaves behind fails that case by name. Opens a
/// connection of its own to $DISPLAY; any thread.
[[nodiscard]] QString stuckInput();

/// Another client's key, as the user's: presses (down) or releases the key that types the X key symbol named
/// `keysym` ("Escape", "a") through XTest, on a connection of its own that stays open for the process, and
/// returns once the server has handled it. For the tests of what reaches other programs; false without a
/// server or such a key. Main thread.
bool pressKeyAsAnotherClient(const char* keysym, bool down);

/// Another client's synchronous grab of the left button on the root, as a window manager that focuses on click
/// holds one: the first press freezes the pointer for `holdMs`, then is replayed to its window. For the tests of
/// synthesis; opens a connection of its own to $DISPLAY. The grab goes when this ends (after the held press was
/// answered, if one came within ten seconds).
class FrozenPressGrab
{
public:
    explicit FrozenPressGrab(int holdMs);
    ~FrozenPressGrab();
    FrozenPressGrab(const FrozenPressGrab&) = delete;
    FrozenPressGrab& operator=(const FrozenPressGrab&) = delete;
    [[nodiscard]] bool ok() const;

private:
    struct Holder;
    std::unique_ptr<Holder> m;
};

} // namespace qv::platform::x11
