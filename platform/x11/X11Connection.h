// SPDX-License-Identifier: GPL-3.0-or-later
// Connections to the X server, one per thread that talks to it (Qt's own connection is never used), and a
// scoped trap for the protocol errors that a request may raise (a grab refused, a window gone).
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

struct _XDisplay;

namespace qv::platform::x11 {

/// An owned connection to $DISPLAY. Use it only on the thread that opened it.
class X11Connection
{
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    [[nodiscard]] _XDisplay* display() const { return m_display; }
    [[nodiscard]] bool isOpen() const { return m_display != nullptr; }

    /// The calling thread's shared connection, opened on first use (null when the server cannot be reached).
    /// It stays open until the thread ends; code that keeps the display beyond that (an object that may be
    /// destroyed after the thread's own objects, such as a process-wide one) holds sharedForThisThread().
    [[nodiscard]] static _XDisplay* forThisThread();
    /// The same connection, kept open for as long as the holder keeps it (never null; not open when the
    /// server cannot be reached).
    [[nodiscard]] static std::shared_ptr<X11Connection> sharedForThisThread();

private:
    _XDisplay* m_display = nullptr;
};

/// While alive, protocol errors of this thread are recorded instead of reported. error() syncs with the
/// server first, so it covers every request made so far.
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(_XDisplay* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    /// The first error code since the trap was set (0: none).
    [[nodiscard]] int error();
    /// The sequence numbers of the requests that failed since the trap was set (compare with NextRequest()
    /// taken before each request); syncs like error().
    [[nodiscard]] std::vector<unsigned long> failedRequests();

private:
    _XDisplay* m_display;
    int m_outerError;
    std::vector<unsigned long>* m_outerSerials;
    std::vector<unsigned long> m_failedSerials;
};

/// Whether the server numbers its keys as Linux input codes + 8 (its XKB key codes are "evdev").
[[nodiscard]] bool serverUsesEvdevKeyCodes(_XDisplay* display);

/// The modifiers (ModifierFlag bits) the server reports as held now, by anyone.
[[nodiscard]] uint64_t heldModifierFlags(_XDisplay* display);

/// The X key code of a macOS key: by position on a server with evdev key codes, else the key that carries its
/// US-layout keysym; -1 when the key has none.
[[nodiscard]] int xKeyCodeOfMacKey(_XDisplay* display, bool evdev, uint16_t macKey);
/// The X modifier mask of ModifierFlag bits (Shift, Control, Mod1 for Option, Mod4 for Command).
[[nodiscard]] unsigned xModifierMask(uint64_t modifiers);
/// The modifier bits of a key event's state that name a combination (the locks left out).
inline constexpr unsigned kComboModifierMask = (1u << 0) | (1u << 2) | (1u << 3) | (1u << 6);

/// Ends a thread that leaves its poll() loop when wake[0] becomes readable: writes to wake[1], joins the
/// thread and closes the pipe (both ends become -1).
void wakeAndJoin(std::thread& thread, int (&wake)[2]);

/// The whole root window in device pixels (IScreenCapture's format), through MIT-SHM when the server offers it,
/// on the calling thread's shared connection; null when the server cannot be reached or refuses. Any thread.
[[nodiscard]] QImage grabRootWindow();
/// The root window's size in pixels, asked of the server (it follows a change of the screen's size); invalid
/// when the server cannot be reached. Any thread.
[[nodiscard]] QSize rootPixelSize();

/// Whether the server at $DISPLAY offers what the X11 backend needs (XTEST and XInput 2).
[[nodiscard]] bool serverHasInputExtensions();

} // namespace qv::platform::x11
