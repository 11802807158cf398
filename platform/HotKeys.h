// SPDX-License-Identifier: GPL-3.0-or-later
// System-wide hot keys: key combinations delivered to this program whichever window has the focus.
#pragma once

#include <cstdint>
#include <functional>

namespace qv::platform {

/// Main thread only; the pressed handler is called on the main thread, once per press (key repeat is not
/// reported). Ids are the caller's; grabbing one id twice counts twice and needs two ungrabs.
class IHotKeys
{
public:
    virtual ~IHotKeys() = default;
    /// Registers keyCode (macOS virtual key code) with the modifiers (ModifierFlag bits) under id. False when
    /// the system refuses (for example another program holds the combination); nothing is then registered.
    virtual bool grab(uint32_t id, uint16_t keyCode, uint64_t modifiers) = 0;
    /// Drops one registration of id. False when the id is unknown or the system refuses.
    virtual bool ungrab(uint32_t id) = 0;
    virtual void setPressedHandler(std::function<void(uint32_t id)> handler) = 0;
};

} // namespace qv::platform
