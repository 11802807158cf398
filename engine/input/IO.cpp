// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/input/IO.h"

#include "model/MacroTypes.h"
#include "platform/Platform.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace qv {

namespace {

// Sends synthetic keyboard and mouse input, and keeps a record of held keys and buttons so that
// they can be let go and pressed again later. The Simulate methods send without touching that
// record; callers maintain it through SetKeyHeld and SetButtonHeld, and ReleaseHeldInput and
// RestoreHeldInput work from it as a pair. HumanMouseMove and HumanTypeText send nothing
// themselves: they work out randomly varied steps and pass each with its delay to a callback.
// TScreenHelper derives the desktop's edges and a point's scale from the display list.
constexpr uint16_t KeyV = 9;

int64_t roundToInt(double value)
{
    return roundHalfEven(value);
}

} // namespace

// Both inputSynth and clock must be present, as they are dereferenced here. The services must
// outlive this object, which keeps a reference to them.
TInputUtilities::TInputUtilities(platform::PlatformServices& services)
    : m_services(services)
    , m_poster(*services.inputSynth, *services.clock)
{
    InitDoubleClickTime();
}

void TInputUtilities::InitDoubleClickTime()
{
    constexpr int kDefaultDoubleClickMs = 500;
    const int ms = DoubleClickIntervalMs();
    // An interval of zero or less counts as unknown and is replaced by the default.
    m_doubleClickTime = ms > 0 ? ms : kDefaultDoubleClickMs;
}

void TInputUtilities::SimulateKey(uint16_t KeyCode, bool Down)
{
    m_poster.SendKey(KeyCode, Down, 0);
}

void TInputUtilities::SimulateKey(uint16_t KeyCode, char16_t Char, bool Down, bool UseVK)
{
    const bool unplaced = KeyCode == platform::kUnplacedKeyCode;
    // Rejects what cannot go out as text by itself: keys for which TypedChar gives 0, control
    // characters and one half of a surrogate pair.
    const bool typed = TypedChar(KeyCode, Char) >= 32 && Char != 0x7F && !QChar::isSurrogate(Char);
    // With Control, Option or Command held the key is probably part of a shortcut, so it must go
    // out as a key event; Shift alone still allows text.
    const bool onlyShift = (m_poster.HeldFlags() & ~platform::ModifierFlag::Shift) == 0;
    if (typed && (unplaced || (!UseVK && onlyShift))) {
        // The text goes out on the press. The matching release is used up here too, so no key-up
        // is sent for a key that never went down.
        if (Down)
            m_poster.SendUnicodeChar(Char);
        return;
    }
    // An unplaced code whose character cannot be typed ends here with nothing sent.
    if (!unplaced)
        SimulateKey(KeyCode, Down);
}

void TInputUtilities::SimulateMouseButton(int Button, bool Down, bool AtCurrentPos)
{
    m_poster.SendMouseButton(Button, Down, AtCurrentPos, true);
}

void TInputUtilities::SimulateMouseMove(int X, int Y, bool Relative)
{
    m_poster.SendMouseMove(X, Y, Relative);
}

void TInputUtilities::SimulateMouseWheel(int Axis, int Delta)
{
    // Each call moves one axis and passes 0 for the other; any value other than 2048 takes the
    // second one.
    if (Axis == 2048)
        m_poster.SendMouseWheel(Delta, 0);
    else
        m_poster.SendMouseWheel(0, Delta);
}

void TInputUtilities::SimulatePasteShortcut()
{
    const uint16_t modifier = m_services.inputSynth->pasteModifierKeyCode();
    // The modifier goes down before V and up after it, so that both V events happen while it is
    // held.
    m_poster.SendKey(modifier, true);
    m_poster.SendKey(KeyV, true);
    m_poster.SendKey(KeyV, false);
    m_poster.SendKey(modifier, false);
}

void TInputUtilities::SimulateModifiersUp()
{
    m_poster.ReleaseModifierKeys();
}

void TInputUtilities::TypeText(const QString& Text)
{
    m_poster.SendUnicodeText(Text);
}

QPoint TInputUtilities::GetMousePos()
{
    const QPointF pos = m_services.inputSynth->pointerPos();
    return QPoint(static_cast<int>(roundToInt(pos.x())), static_cast<int>(roundToInt(pos.y())));
}

TLxbShiftState TInputUtilities::CurrentModifierFlags()
{
    // Asks the system for its present state, whereas HeldModifierWord reads this object's own
    // record.
    const uint64_t flags = m_services.inputSynth->systemModifierFlags();
    TLxbShiftState result = 0;
    if (flags & platform::ModifierFlag::Shift)
        result |= LxbShift::Shift;
    if (flags & platform::ModifierFlag::Option)
        result |= LxbShift::Option;
    if (flags & platform::ModifierFlag::Control)
        result |= LxbShift::Control;
    if (flags & platform::ModifierFlag::Command)
        result |= LxbShift::Command;
    return result;
}

void TInputUtilities::ClearHeldInput()
{
    // Only forgets: no releases are sent, and what ReleaseHeldInput remembered stays.
    m_keys.fill(false);
    m_buttons.fill(false);
}

void TInputUtilities::ReleaseHeldInput()
{
    for (int code = 0; code < KeyFlagCount; ++code) {
        const auto i = static_cast<size_t>(code);
        // Written for every key, held or not, so the memory mirrors this call alone. A second
        // release without a restore between them finds nothing held and leaves nothing to restore.
        m_rememberedKeys[i] = m_keys[i];
        if (m_keys[i]) {
            SimulateKey(static_cast<uint16_t>(code), false);
            m_keys[i] = false;
        }
    }
    for (int button = 0; button < ButtonFlagCount; ++button) {
        const auto i = static_cast<size_t>(button);
        m_rememberedButtons[i] = m_buttons[i];
        if (m_buttons[i]) {
            SimulateMouseButton(button, false, true);
            m_buttons[i] = false;
        }
    }
    m_rememberedPos = GetMousePos();
}

void TInputUtilities::RestoreHeldInput()
{
    // Keys go down before buttons, so held modifiers are in place when the buttons are pressed.
    for (int code = 0; code < KeyFlagCount; ++code) {
        if (m_rememberedKeys[static_cast<size_t>(code)]) {
            SimulateKey(static_cast<uint16_t>(code), true);
            m_keys[static_cast<size_t>(code)] = true;
        }
    }
    for (int button = 0; button < ButtonFlagCount; ++button) {
        if (m_rememberedButtons[static_cast<size_t>(button)]) {
            SimulateMouseButton(button, true, true);
            m_buttons[static_cast<size_t>(button)] = true;
        }
    }
    SimulateMouseMove(m_rememberedPos.x(), m_rememberedPos.y(), false);
}

void TInputUtilities::SetKeyHeld(int KeyCode, bool Held)
{
    if (KeyCode >= 0 && KeyCode < KeyFlagCount)
        m_keys[static_cast<size_t>(KeyCode)] = Held;
}

bool TInputUtilities::IsKeyHeld(int KeyCode) const
{
    return KeyCode >= 0 && KeyCode < KeyFlagCount && m_keys[static_cast<size_t>(KeyCode)];
}

void TInputUtilities::SetButtonHeld(int Button, bool Held)
{
    if (Button >= 0 && Button < ButtonFlagCount)
        m_buttons[static_cast<size_t>(Button)] = Held;
}

bool TInputUtilities::IsButtonHeld(int Button) const
{
    return Button >= 0 && Button < ButtonFlagCount && m_buttons[static_cast<size_t>(Button)];
}

uint16_t TInputUtilities::HeldModifierWord() const
{
    uint16_t word = 0;
    if (IsKeyHeld(ModifierKey::Shift))
        word |= ssShift;
    if (IsKeyHeld(ModifierKey::Option))
        word |= ssAlt;
    if (IsKeyHeld(ModifierKey::Control))
        word |= ssCtrl;
    if (IsKeyHeld(ModifierKey::Command))
        word |= ssCommand;
    return word;
}

TExShortcut TInputUtilities::ShortcutFromPressedKeys(uint8_t KeyCode) const
{
    TLxbShiftState shift = 0;
    if (IsKeyHeld(ModifierKey::Shift))
        shift |= LxbShift::Shift;
    if (IsKeyHeld(ModifierKey::Option))
        shift |= LxbShift::Option;
    if (IsKeyHeld(ModifierKey::Control))
        shift |= LxbShift::Control;
    if (IsKeyHeld(ModifierKey::Command))
        shift |= LxbShift::Command;
    // A modifier key passed as KeyCode becomes 0 and counts only through the held flags: Shift
    // passed while Shift is held gives a word with just the Shift flag.
    return MakeShortcut(IsModifierKeyCode(KeyCode) ? 0 : KeyCode, shift);
}

int TInputUtilities::TypedChar(int KeyCode, int Ch)
{
    // These keys act by their key code, so they report no character and SimulateKey sends them as
    // keys. Space needs its place here because its character, 32, would otherwise pass the test
    // for typed text.
    switch (KeyCode) {
    case 36: // Return
    case 48: // Tab
    case 49: // Space
    case 51: // Delete (backspace)
    case 53: // Escape
    case 76: // keypad Enter
    case 117: // forward Delete
        return 0;
    default:
        return Ch;
    }
}

int TInputUtilities::DoubleClickIntervalMs()
{
    return m_services.inputSynth->doubleClickIntervalMs();
}

// ---- human-like paths and typing ---------------------------------------------------------------------------

void HumanMouseMove(platform::IRandom& random, const TMoveStepEvent& Callback, uint32_t DurationMs, double StartX,
                    double StartY, double EndX, double EndY, double Gravity, double Wind, double MaxStep,
                    double TargetArea)
{
    if (!Callback)
        return;
    static const double sqrt3 = std::sqrt(3.0);
    static const double sqrt5 = std::sqrt(5.0);
    // A path that cannot converge (no pull towards the end, non-finite input) stops after this many steps.
    constexpr int MaxSteps = 100000;
    double cx = StartX, cy = StartY;
    int64_t lastX = roundToInt(cx), lastY = roundToInt(cy);
    double vx = 0, vy = 0, wx = 0, wy = 0;
    // The straight distance at the start, the yardstick for the delays. It cannot be 0 in the
    // division below, since the loop ends at once when the start is less than a pixel from the
    // end.
    const double d0 = std::hypot(EndX - cx, EndY - cy);
    for (int step = 0; step < MaxSteps; ++step) {
        const double d = std::hypot(EndX - cx, EndY - cy);
        // Written as a negation so that a NaN distance also ends the loop. The path stops within a
        // pixel of the end, so the last reported point can be a neighbour of the exact end point.
        if (!(d >= 1))
            break;
        // The wind never exceeds the distance left, which calms the path as it closes in.
        const double windMag = std::min(Wind, d);
        if (d >= TargetArea) {
            // Old wind fades by the root of 3 and a fresh push is added; 2 * u - 1 turns a random
            // u from 0 to 1 into a push to either side.
            wx = wx / sqrt3 + (2 * random.unit() - 1) * windMag / sqrt5;
            wy = wy / sqrt3 + (2 * random.unit() - 1) * windMag / sqrt5;
        } else {
            wx /= sqrt3;
            wy /= sqrt3;
            // Close to the target no new wind is added and the step limit shrinks: 20 becomes 8.9,
            // 4 and 1.8. Once below 3 it is set to between 3 and 6, so the pointer keeps moving.
            MaxStep = MaxStep < 3 ? 3 + 3 * random.unit() : MaxStep / sqrt5;
        }
        // The pull has the strength Gravity and points at the end: 30 across and 40 down to go (d
        // = 50) with Gravity 9 adds 5.4 and 7.2.
        vx += wx + Gravity * (EndX - cx) / d;
        vy += wy + Gravity * (EndY - cy) / d;
        const double speed = std::hypot(vx, vy);
        if (speed > MaxStep) {
            // Too fast a step is cut to a random length between half and all of MaxStep, keeping
            // its direction.
            const double length = MaxStep / 2 + random.unit() * MaxStep / 2;
            vx = vx / speed * length;
            vy = vy / speed * length;
        }
        cx += vx;
        cy += vy;
        const int64_t rx = roundToInt(cx), ry = roundToInt(cy);
        // Steps that stay on the same pixel are not reported; their fractions build up in cx and
        // cy.
        if (rx != lastX || ry != lastY) {
            const double s = std::hypot(static_cast<double>(rx - lastX), static_cast<double>(ry - lastY));
            // Each delay is the step's share of the straight distance: 5 pixels of 100 at 1000 ms
            // give 50 ms. A path that bends is longer, so its delays add up to more than
            // DurationMs.
            Callback(static_cast<int>(rx), static_cast<int>(ry),
                     static_cast<int>(roundToInt(s / d0 * static_cast<double>(DurationMs))));
            lastX = rx;
            lastY = ry;
        }
    }
}

void HumanTypeText(platform::IRandom& random, const QString& Text, const TTypeChunkEvent& Callback, int TotalMs,
                   int Chunks)
{
    if (!Callback)
        return;
    const int n = static_cast<int>(Text.size());
    if (n < 2 || Chunks <= 1) {
        Callback(Text, TotalMs, 0);
        return;
    }
    // Leaves at least two characters per chunk on average.
    Chunks = std::min(Chunks, n / 2);
    const int k = Chunks / 2 + static_cast<int>(random.below(Chunks / 2));
    if (k <= 1) {
        Callback(Text, TotalMs, 0);
        return;
    }
    std::vector<int> sizes(static_cast<size_t>(k));
    for (int& size : sizes)
        size = 1 + static_cast<int>(random.below(n / k));
    // Each size starts at no more than n / k, so the sum cannot pass n; the rest is dealt out one
    // by one. With n = 20 and k = 6 the sizes start at 1 to 3, at most 18 in all, and at least 2
    // characters remain to hand out.
    for (int sum = std::accumulate(sizes.begin(), sizes.end(), 0); sum < n; ++sum)
        ++sizes[static_cast<size_t>(random.below(k))];

    int pause = 10 + static_cast<int>(random.below(20));
    // Pauses that would use half the time or more are dropped: 6 pauses of 20 ms make 120, too
    // much for a total of 200 ms.
    if (static_cast<int64_t>(pause) * k >= TotalMs / 2)
        pause = 0;
    // The time left for typing. With 1000 ms and 6 pauses of 20 it is 880, or 44 per character for
    // 20 characters.
    const int64_t total = static_cast<int64_t>(TotalMs) - static_cast<int64_t>(k) * pause;
    const int64_t per = total / n;
    std::vector<int64_t> delays(static_cast<size_t>(k));
    for (size_t i = 0; i < delays.size(); ++i)
        delays[i] = sizes[i] * (1 + random.below(per));
    // The delays begin at or below the total, and the missing milliseconds are spread at random
    // until the sum fits exactly.
    for (int64_t sum = std::accumulate(delays.begin(), delays.end(), int64_t{0}); sum < total; ++sum)
        ++delays[static_cast<size_t>(random.below(k))];

    qsizetype at = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // The pause is passed with the last chunk as well; the total was worked out with k pauses,
        // so delays and pauses together make TotalMs.
        Callback(Text.mid(at, sizes[i]), static_cast<int>(delays[i]), pause);
        at += sizes[i];
    }
}

// ---- displays ----------------------------------------------------------------------------------------------

TRectEdges TScreenHelper::PhysicalDekstopRect()
{
    // Starts inside out so that the first display sets all four edges. With no displays it is
    // returned like this, with Left greater than Right.
    TRectEdges r{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                 std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (const platform::DisplayInfo& d : m_displays.displays()) {
        const QRect& px = d.boundsPx;
        r.Left = std::min<int64_t>(r.Left, px.x());
        r.Top = std::min<int64_t>(r.Top, px.y());
        // The right edge is exclusive: x 1920 and width 1920 give 3840, where QRect::right() would
        // give 3839. The sum is made in 64 bits so that it cannot overflow.
        r.Right = std::max<int64_t>(r.Right, static_cast<int64_t>(px.x()) + px.width());
        r.Bottom = std::max<int64_t>(r.Bottom, static_cast<int64_t>(px.y()) + px.height());
    }
    return r;
}

double TScreenHelper::ScaleAtPos(const QPoint& P)
{
    const auto list = m_displays.displays();
    for (const platform::DisplayInfo& d : list)
        if (d.boundsPx.contains(P))
            return d.scale;
    // A point outside every display, such as in a gap between them, gets the scale of the first
    // one in the list.
    return list.empty() ? 1.0 : list.front().scale;
}

} // namespace qv
