// SPDX-License-Identifier: GPL-3.0-or-later
// The event poster: turns key, button, move and wheel requests into well-formed synthetic input. It keeps the
// modifier flags that synthesis holds, the autorepeat count, the pressed buttons, click counting for double
// clicks and the running mouse-event numbers, and hands each event to the platform's synthesis service.
#pragma once

#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>

namespace qv::platform {
class IClock;
class IInputSynth;
} // namespace qv::platform

namespace qv {

/// Mouse event types the poster produces (stored with recorded input: never renumber).
namespace MouseEventType {
inline constexpr int LeftDown = 1;
inline constexpr int LeftUp = 2;
inline constexpr int RightDown = 3;
inline constexpr int RightUp = 4;
inline constexpr int Moved = 5;
inline constexpr int LeftDragged = 6;
inline constexpr int RightDragged = 7;
inline constexpr int OtherDown = 25;
inline constexpr int OtherUp = 26;
inline constexpr int OtherDragged = 27;
} // namespace MouseEventType

/// Main thread only. The state lives as long as the poster and is never reset: flags, click counting and the
/// event counter carry over from one playback to the next. Both services must outlive the poster.
class TEventPoster
{
public:
    /// Two clicks closer in time than this (seconds) and in place than DoubleClickDistance count as one multi-click.
    static constexpr double DoubleClickWindow = 0.5;
    static constexpr double DoubleClickDistance = 2.0;
    static constexpr int AutorepeatLimit = 20;

    TEventPoster(platform::IInputSynth& synth, platform::IClock& clock);

    /// Modifier keys (55, 56, 58, 59) only change the held flags (one flags-changed event when they change);
    /// other keys post a key event carrying Flags, or the held flags when Flags is 0.
    void SendKey(uint16_t KeyCode, bool Down, uint64_t Flags = 0);
    void PostKeyEvent(uint16_t KeyCode, bool Down, uint64_t Flags);
    void PostFlagsChanged(uint64_t Flags, uint16_t KeyCode);
    /// Releases Command, Control, Option and Shift, in this order.
    void ReleaseModifierKeys();
    /// Button 0 left, 1 right, 2 other; any other button does nothing. AtCurrentPos posts at the pointer's
    /// present position, else at the target of the last synthesised move.
    void SendMouseButton(int Button, bool Down, bool AtCurrentPos, bool Mark = true);
    void SendMouseMove(int X, int Y, bool Relative);
    void PostMouseEvent(int Button, int EventType, QPointF Position, QPointF Delta, bool Mark, bool FromMove);
    void SendMouseWheel(int Vertical, int Horizontal);
    void SendUnicodeChar(char16_t Ch);
    /// SendUnicodeChar for every UTF-16 unit, in order.
    void SendUnicodeText(const QString& Text);
    /// The modifier flags that synthesis holds now.
    [[nodiscard]] uint64_t HeldFlags() const { return m_flags; }


private:
    int64_t nextEventNumber();

    platform::IInputSynth& m_synth;
    platform::IClock& m_clock;
    uint64_t m_flags = 0;
    int m_lastKey = -1;
    int m_autorepeat = 0;
    std::array<bool, 3> m_pressed{};
    std::array<int64_t, 3> m_pressNumbers{};
    int64_t m_eventCounter = 0;
    int m_lastReleasedButton = -1;
    int m_clickCount = 1;
    double m_lastReleaseTime = 0;
    QPointF m_lastPosted;
    QPointF m_target;
    QPointF m_lastClickPos;
};

} // namespace qv
