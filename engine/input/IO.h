// SPDX-License-Identifier: GPL-3.0-or-later
// The input utilities the rest of the program calls: synthetic key, button, move and wheel input, typing,
// the keys and buttons playback holds down (released on pause and pressed again on resume), the pointer
// position and modifier state, and the human-like pointer path and typing rhythm.
#pragma once

#include "model/ExShortcuts.h"
#include "engine/input/KeyBd.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace qv::platform {
class IDisplays;
class IRandom;
struct PlatformServices;
} // namespace qv::platform

namespace qv {

/// Where the pointer is parked, out of every picture, while a screen picture is taken for a smart click
/// (the screen's far corner), and how long the windows get to redraw without it (ms).
inline constexpr int kPointerParkingXY = 32767;
inline constexpr int kPointerParkingSettleMs = 300;

/// One step of a human-like pointer path: the point to move to and the delay before the next step (ms).
using TMoveStepEvent = std::function<void(int X, int Y, int DelayMs)>;
/// One chunk of human-like typing: the text to type, the time to spread it over (ms) and the pause after it.
using TTypeChunkEvent = std::function<void(const QString& Chunk, int DelayMs, int PauseMs)>;

/// Main thread only. Holds the event poster and the held-input tables; the services must outlive it.
class TInputUtilities
{
public:
    static constexpr int KeyFlagCount = 256;
    static constexpr int ButtonFlagCount = 17;

    explicit TInputUtilities(platform::PlatformServices& services);

    void SimulateKey(uint16_t KeyCode, bool Down);
    /// A key that typed Char when it was recorded (0: none known). Unless UseVK, a typed character (one that
    /// TypedChar keeps) goes out as that character, on the press only, while synthesis holds no modifier but
    /// Shift: so it types the same whatever layout is in use. Otherwise the key itself goes down or up. A key
    /// without a place on the keyboard is always typed as its character, and is nothing without one.
    void SimulateKey(uint16_t KeyCode, char16_t Char, bool Down, bool UseVK);
    /// Button 0 left, 1 right, 2 other.
    void SimulateMouseButton(int Button, bool Down, bool AtCurrentPos);
    void SimulateMouseMove(int X, int Y, bool Relative);
    /// Axis 2048 is the vertical wheel, any other value the horizontal one.
    void SimulateMouseWheel(int Axis, int Delta);
    /// The system's paste shortcut: its paste modifier down, V down, V up, the modifier up.
    void SimulatePasteShortcut();
    void SimulateModifiersUp();
    void TypeText(const QString& Text);

    /// The pointer's position in global points, each coordinate rounded half to even.
    [[nodiscard]] QPoint GetMousePos();
    /// The modifiers the system reports as held now.
    [[nodiscard]] TLxbShiftState CurrentModifierFlags();

    void ClearHeldInput();
    /// Releases every held key and button, remembering them and the pointer position for RestoreHeldInput.
    void ReleaseHeldInput();
    /// Presses again what ReleaseHeldInput released and moves the pointer back.
    void RestoreHeldInput();
    /// Key codes 0..255 and buttons 0..16; other values are ignored (false for IsKeyHeld).
    void SetKeyHeld(int KeyCode, bool Held);
    [[nodiscard]] bool IsKeyHeld(int KeyCode) const;
    void SetButtonHeld(int Button, bool Held);
    [[nodiscard]] bool IsButtonHeld(int Button) const;
    /// Shift 1, Option 2, Control 4, Command 512 for the held modifier keys.
    [[nodiscard]] uint16_t HeldModifierWord() const;
    /// KeyCode (0 when it is a modifier key) with every held modifier key.
    [[nodiscard]] TExShortcut ShortcutFromPressedKeys(uint8_t KeyCode) const;
    /// Ch, or 0 for Return, Tab, Space, Delete, Escape, keypad Enter and forward Delete.
    [[nodiscard]] static int TypedChar(int KeyCode, int Ch);

    /// The system's double-click interval in ms as read now.
    [[nodiscard]] int DoubleClickIntervalMs();
    /// The interval read when the utilities were made (at start-up), or by InitDoubleClickTime since; 500 when
    /// the platform gives none.
    [[nodiscard]] int DoubleClickTime() const { return m_doubleClickTime; }
    void InitDoubleClickTime();

    [[nodiscard]] TEventPoster& Poster() { return m_poster; }

private:
    platform::PlatformServices& m_services;
    TEventPoster m_poster;
    std::array<bool, KeyFlagCount> m_keys{};
    std::array<bool, KeyFlagCount> m_rememberedKeys{};
    std::array<bool, ButtonFlagCount> m_buttons{};
    std::array<bool, ButtonFlagCount> m_rememberedButtons{};
    QPoint m_rememberedPos;
    int m_doubleClickTime = 500;
};

/// A random pointer path of the WindMouse kind from Start to within 1 of End; it posts nothing, Callback
/// does. DurationMs is spread over the steps by their length.
void HumanMouseMove(platform::IRandom& random, const TMoveStepEvent& Callback, uint32_t DurationMs, double StartX,
                    double StartY, double EndX, double EndY, double Gravity, double Wind, double MaxStep,
                    double TargetArea);

/// Splits Text into up to Chunks random chunks with delays adding up to TotalMs less the pauses; types nothing.
void HumanTypeText(platform::IRandom& random, const QString& Text, const TTypeChunkEvent& Callback, int TotalMs,
                   int Chunks);

/// Left, top, right and bottom of a rectangle (right and bottom exclusive).
struct TRectEdges {
    int64_t Left = 0;
    int64_t Top = 0;
    int64_t Right = 0;
    int64_t Bottom = 0;
};

/// The displays' physical extent and scale. Main thread only.
class TScreenHelper
{
public:
    explicit TScreenHelper(platform::IDisplays& displays) : m_displays(displays) {}
    /// Union of all displays' pixel bounds; with no display, left/top 2147483647 and right/bottom -2147483648.
    [[nodiscard]] TRectEdges PhysicalDekstopRect();
    /// Scale of the first display whose pixel bounds contain P; the main display's (1 without any) elsewhere.
    [[nodiscard]] double ScaleAtPos(const QPoint& P);

private:
    platform::IDisplays& m_displays;
};

} // namespace qv
