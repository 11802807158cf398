// SPDX-License-Identifier: GPL-3.0-or-later
// System-wide observation of keyboard and pointer input, with optional blocking of the user's input.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

namespace qv::platform {

/// Event types of raw input, numbered like the event types the macro files and hook events use.
enum class RawEventType : int {
    LeftDown = 1,
    LeftUp = 2,
    RightDown = 3,
    RightUp = 4,
    MouseMoved = 5,
    LeftDragged = 6,
    RightDragged = 7,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    ScrollWheel = 22,
    OtherDown = 25,
    OtherUp = 26,
    OtherDragged = 27,
};

/// The key code of a key event whose key has no place on the keyboard: a spare key code that a program (an
/// on-screen keyboard, a typing tool, an input method) mapped to a character for a moment. Its character is all
/// such an event carries: the key cannot be pressed again, only the character typed.
inline constexpr uint16_t kUnplacedKeyCode = 255;

/// One input event as the system saw it, before any classification.
struct RawInputEvent {
    RawEventType type = RawEventType::MouseMoved;
    QPointF pos;                ///< pointer position, global points
    int button = 0;             ///< 0 left, 1 right, 2 other (button types only)
    int wheelVertical = 0;      ///< scroll-wheel delta of wheel 1, pixels (ScrollWheel only)
    int wheelHorizontal = 0;    ///< wheel 2
    uint16_t keyCode = 0;       ///< macOS virtual key code (key and flags types), or kUnplacedKeyCode
    char16_t character = 0;     ///< first UTF-16 unit of the key's character, 0 when none
    uint64_t flags = 0;         ///< modifier flags after the event (ModifierFlag bits)
    bool injected = false;      ///< synthesised by this program (never true for input of other clients)
};

/// A key combination: a macOS key code with exactly these modifiers (ModifierFlag bits).
struct KeyCombination {
    uint16_t keyCode = 0;
    uint64_t modifiers = 0;
    bool operator==(const KeyCombination&) const = default;
};

/// What the hook swallows of the user's (not injected) input while it observes everything.
struct HookBlocking {
    bool keys = false;
    bool buttons = false; ///< on X11 a press on one of this program's own windows is never swallowed
    bool wheel = false;
    bool moves = false; ///< not honoured on X11: the server moves the cursor before any grab could hold it back
    /// Combinations whose presses the hook still reports but no program receives (the program's own keys while
    /// it records or plays), whether or not `keys` blocks the rest. The program's own synthesised presses of
    /// them go where they would anyway; their releases are not held back.
    std::vector<KeyCombination> keysTaken;
    /// With `buttons`: the user's presses are not swallowed but held only until the screen has been captured,
    /// then delivered where they were going, as if never held (their drags and releases follow them there).
    /// The pictures wait in takePressCaptures().
    bool captureButtons = false;
    bool operator==(const HookBlocking&) const = default;
};

/// The screen as it was when one of the user's presses came, before any application saw the press.
struct PressCapture {
    int button = 0;   ///< 0 left, 1 right, 2 other
    QPointF pos;      ///< where the press came, global points
    QRect screenPt;   ///< the area the picture shows, global points
    QImage screen;    ///< device pixels in IScreenCapture's format; null when the capture failed
};

/// One client at a time. install/remove/setBlocking on the main thread; the sink is called on the MAIN
/// thread, in arrival order. Installing again replaces the sink and drops events still pending for the old one.
class IInputHook
{
public:
    virtual ~IInputHook() = default;
    /// False when the system offers no way to observe input (the sink is then never called).
    virtual bool install(std::function<void(const RawInputEvent&)> sink) = 0;
    virtual void remove() = 0;
    [[nodiscard]] virtual bool installed() const = 0;
    virtual void setBlocking(const HookBlocking& blocking) = 0;
    /// How many of the user's presses of `button` (0 left, 1 right, 2 other) blocking has kept from every
    /// application since this hook was made. A press is counted before the application could have seen its
    /// release, but its count may show only after the hook has reported that release: ask a moment later to
    /// learn whether a click was swallowed or went through. Any thread.
    [[nodiscard]] virtual uint64_t swallowedPresses(int button) const = 0;
    /// The captures of presses held with HookBlocking::captureButtons since the last call, oldest first; the
    /// hook keeps only the newest few (pressCapturesKept) when nobody asks. Main thread.
    [[nodiscard]] virtual std::vector<PressCapture> takePressCaptures() = 0;
    static constexpr size_t pressCapturesKept = 8;
};

} // namespace qv::platform
