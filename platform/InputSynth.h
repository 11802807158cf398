// SPDX-License-Identifier: GPL-3.0-or-later
// Raw posting of synthetic keyboard, pointer and wheel events into the system's input stream. The state that
// turns calls into well-formed input (click counting, autorepeat, event numbers, held modifiers) lives above
// this layer; a backend forwards each call and may ignore the fields its system cannot express.
#pragma once

#include <QPointF>

#include <cstdint>

namespace qv::platform {

/// Modifier flag bits of key events (the 64-bit event-flag layout stored with recorded input).
namespace ModifierFlag {
inline constexpr uint64_t Shift = 0x20000;
inline constexpr uint64_t Control = 0x40000;
inline constexpr uint64_t Option = 0x80000;
inline constexpr uint64_t Command = 0x100000;
inline constexpr uint64_t All = Shift | Control | Option | Command;
} // namespace ModifierFlag

/// Key codes are macOS virtual key codes; positions are global points (doubles). Main thread only.
/// Posting has no result: an event the system refuses is lost silently.
class IInputSynth
{
public:
    virtual ~IInputSynth() = default;
    /// False when events cannot be posted at all (every post is then dropped).
    [[nodiscard]] virtual bool available() const = 0;

    /// One key press or release of a non-modifier key. flags: the modifier flags the event carries;
    /// autorepeat: 0 for a first press, else the repetition count.
    virtual void postKey(uint16_t keyCode, bool down, uint64_t flags, int autorepeat) = 0;
    /// The held modifiers become flags; keyCode names the modifier key that changed.
    virtual void postFlagsChanged(uint64_t flags, uint16_t keyCode) = 0;
    /// Types one UTF-16 unit. A high surrogate may be buffered until its low half arrives.
    virtual void postUnicodeChar(char16_t ch) = 0;
    /// button: 0 left, 1 right, 2 other. clickState counts the clicks of a multi-click (1 single, 2 double),
    /// eventNumber pairs a release with its press, pressure is 1.0 on press and 0 on release.
    virtual void postMouseButton(int button, bool down, QPointF posPt, int clickState, int64_t eventNumber,
                                 double pressure) = 0;
    /// Moves the pointer to posPt; deltaPt is the move's delta; dragButton is the held button (0, 1, 2) or -1.
    virtual void postMouseMove(QPointF posPt, QPointF deltaPt, int dragButton, int64_t eventNumber) = 0;
    /// One scroll-wheel event in pixel units: wheel 1 vertical, wheel 2 horizontal.
    virtual void postWheel(int vertical, int horizontal) = 0;

    /// The pointer's present position, global points.
    [[nodiscard]] virtual QPointF pointerPos() = 0;
    /// The modifiers the system reports as held now (ModifierFlag bits), by anyone.
    [[nodiscard]] virtual uint64_t systemModifierFlags() = 0;
    /// The system's double-click interval in milliseconds.
    [[nodiscard]] virtual int doubleClickIntervalMs() = 0;
    /// The modifier key (macOS key code) that goes with V for pasting on this system: Command (55) or Control (59).
    [[nodiscard]] virtual uint16_t pasteModifierKeyCode() const = 0;
};

} // namespace qv::platform
