// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/input/KeyBd.h"

#include "model/ExShortcuts.h"
#include "model/MacroTypes.h"
#include "platform/Clock.h"
#include "platform/InputSynth.h"

#include <cmath>
#include <limits>

namespace qv {

namespace {

// Turns requests for keys, buttons, moves, wheel and text into calls on the synthesis service,
// filling in what a lone request lacks from the state kept between calls. SendKey splits keys in
// two: modifiers change m_flags through PostFlagsChanged, and other keys go through PostKeyEvent,
// which by default carries those flags. SendMouseMove and SendMouseButton choose a position and an
// event type, then PostMouseEvent adds deltas, event numbers and the click count. Order matters: a
// press sets the drag type of later moves and the number and click count that its release reuses.
uint64_t modifierFlagOfKey(uint16_t keyCode)
{
    switch (keyCode) {
    case ModifierKey::Command:
        return platform::ModifierFlag::Command;
    case ModifierKey::Shift:
        return platform::ModifierFlag::Shift;
    case ModifierKey::Option:
        return platform::ModifierFlag::Option;
    case ModifierKey::Control:
        return platform::ModifierFlag::Control;
    default:
        return 0;
    }
}

struct ButtonTypes {
    int down, up, dragged;
};
// Indexed by button number, so the rows must stay in the order left, right, other and match the
// size of m_pressed, which is read with the same index.
constexpr std::array<ButtonTypes, 3> buttonTypes{{
    {MouseEventType::LeftDown, MouseEventType::LeftUp, MouseEventType::LeftDragged},
    {MouseEventType::RightDown, MouseEventType::RightUp, MouseEventType::RightDragged},
    {MouseEventType::OtherDown, MouseEventType::OtherUp, MouseEventType::OtherDragged},
}};

} // namespace

TEventPoster::TEventPoster(platform::IInputSynth& synth, platform::IClock& clock)
    : m_synth(synth)
    , m_clock(clock)
{
}

void TEventPoster::SendKey(uint16_t KeyCode, bool Down, uint64_t Flags)
{
    const uint64_t flag = modifierFlagOfKey(KeyCode);
    if (flag == 0) {
        PostKeyEvent(KeyCode, Down, Flags);
        return;
    }
    const uint64_t flags = Down ? (m_flags | flag) : (m_flags & ~flag);
    // Pressing a modifier already held, or releasing one that is not, leaves the flags equal and
    // posts nothing.
    if (flags != m_flags)
        PostFlagsChanged(flags, KeyCode);
}

void TEventPoster::PostKeyEvent(uint16_t KeyCode, bool Down, uint64_t Flags)
{
    // Flags given by the caller replace the held ones and are not merged with them.
    const uint64_t flags = Flags > 0 ? Flags : m_flags;
    int autorepeat = 0;
    // The first press sends 0 and presses repeated without a release send 1, 2 and so on up to 20;
    // the press after that starts again at 0. Releasing a key, or pressing another one, ends the
    // run.
    if (Down && KeyCode == m_lastKey && m_autorepeat < AutorepeatLimit) {
        autorepeat = ++m_autorepeat;
    } else {
        m_lastKey = Down ? KeyCode : -1;
        m_autorepeat = 0;
    }
    m_synth.postKey(KeyCode, Down, flags, autorepeat);
}

void TEventPoster::PostFlagsChanged(uint64_t Flags, uint16_t KeyCode)
{
    m_flags = Flags;
    m_synth.postFlagsChanged(Flags, KeyCode);
}

void TEventPoster::ReleaseModifierKeys()
{
    for (uint16_t key : {ModifierKey::Command, ModifierKey::Control, ModifierKey::Option, ModifierKey::Shift})
        SendKey(key, false);
}

void TEventPoster::SendMouseButton(int Button, bool Down, bool AtCurrentPos, bool Mark)
{
    const QPointF present = m_synth.pointerPos();
    if (AtCurrentPos)
        m_target = present;
    if (Button < 0 || Button > 2)
        return;
    const auto index = static_cast<size_t>(Button);
    m_pressed[index] = Down;
    // The count is settled on the press, timed from the last release. After a left release at 10.0
    // s, a left press nearby at 10.3 s raises the count to 2, while one at 10.5 s starts again at
    // 1.
    if (Down) {
        const bool sameButton = Button == m_lastReleasedButton;
        const bool soon = m_clock.unixSeconds() - m_lastReleaseTime < DoubleClickWindow;
        const bool near = std::abs(present.x() - m_lastClickPos.x()) <= DoubleClickDistance
            && std::abs(present.y() - m_lastClickPos.y()) <= DoubleClickDistance;
        m_clickCount = sameButton && soon && near ? m_clickCount + 1 : 1;
    }
    const ButtonTypes& types = buttonTypes[index];
    PostMouseEvent(Button, Down ? types.down : types.up, m_target, QPointF(0, 0), Mark, false);
    if (!Down) {
        m_lastReleaseTime = m_clock.unixSeconds();
        m_lastReleasedButton = Button;
    }
}

void TEventPoster::SendMouseMove(int X, int Y, bool Relative)
{
    QPointF delta(0, 0);
    if (Relative) {
        m_target = m_synth.pointerPos() + QPointF(X, Y);
        delta = QPointF(X, Y);
    } else {
        m_target = QPointF(X, Y);
    }
    int button = 0;
    int type = MouseEventType::Moved;
    // With several buttons down the lowest index wins, so left and right together drag as left.
    for (size_t i = 0; i < buttonTypes.size(); ++i) {
        if (m_pressed[i]) {
            button = static_cast<int>(i);
            type = buttonTypes[i].dragged;
            break;
        }
    }
    PostMouseEvent(button, type, m_target, delta, true, true);
}

int64_t TEventPoster::nextEventNumber()
{
    // Tested before adding, so the number after 2147483647 is 0 and the counter stays within 32
    // bits.
    m_eventCounter = m_eventCounter >= std::numeric_limits<int32_t>::max() ? 0 : m_eventCounter + 1;
    return m_eventCounter;
}

void TEventPoster::PostMouseEvent(int Button, int EventType, QPointF Position, QPointF Delta, bool Mark, bool FromMove)
{
    Q_UNUSED(Mark) // the synthesis service marks every event it posts as the program's own
    Q_UNUSED(FromMove)
    const bool isMove = EventType == MouseEventType::Moved || EventType == MouseEventType::LeftDragged
        || EventType == MouseEventType::RightDragged || EventType == MouseEventType::OtherDragged;
    if (isMove) {
        // An axis without a given delta takes its distance from the last posted move: from (100,
        // 100) to (110, 95) gives 10 and -5. m_lastPosted must therefore be updated only
        // afterwards.
        const double dx = Delta.x() != 0 ? Delta.x() : Position.x() - m_lastPosted.x();
        const double dy = Delta.y() != 0 ? Delta.y() : Position.y() - m_lastPosted.y();
        const QPointF delta(static_cast<double>(roundHalfEven(dx)), static_cast<double>(roundHalfEven(dy)));
        m_lastPosted = Position;
        const int dragButton = EventType == MouseEventType::Moved ? -1 : Button;
        m_synth.postMouseMove(Position, delta, dragButton, nextEventNumber());
        return;
    }
    m_lastClickPos = m_lastPosted;
    const auto index = static_cast<size_t>(std::clamp(Button, 0, 2));
    const bool down = EventType == MouseEventType::LeftDown || EventType == MouseEventType::RightDown
        || EventType == MouseEventType::OtherDown;
    int64_t number = 0;
    // A press numbered 7 followed by two drags, 8 and 9, is released as 7 again, which pairs the
    // release with its press.
    if (down) {
        number = nextEventNumber();
        m_pressNumbers[index] = number;
    } else {
        number = m_pressNumbers[index];
    }
    m_synth.postMouseButton(Button, down, Position, m_clickCount, number, down ? 1.0 : 0.0);
}

void TEventPoster::SendMouseWheel(int Vertical, int Horizontal)
{
    m_synth.postWheel(Vertical, Horizontal);
}

void TEventPoster::SendUnicodeChar(char16_t Ch)
{
    m_synth.postUnicodeChar(Ch);
}

void TEventPoster::SendUnicodeText(const QString& Text)
{
    // A character outside the basic plane goes out as two calls, one for each surrogate.
    for (QChar ch : Text)
        SendUnicodeChar(ch.unicode());
}

} // namespace qv
