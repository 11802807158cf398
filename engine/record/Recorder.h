// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder: turns the input hook's events into actions of the document while a recording runs, and, while
// a playback runs, lets real user input abort it, runs the Stop command on the stop hot key and ends the
// waits for a hot key or a typed text. Smart recording records clicks only and turns each into a SmartClick
// action that carries the smallest unique picture round the click point.
//
// Main thread only: hook events, timers and commands all arrive there, one after another. The recorder reports
// to the main window through IRecorderHost and reads time from the platform clock, so tests run it on virtual
// time. The platform services, the input utilities and the host must outlive it.
#pragma once

#include "model/ExShortcuts.h"
#include "engine/input/HookClient.h"
#include "engine/record/RecorderHost.h"
#include "engine/screen/WindowInfo.h"

#include <QPoint>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>

namespace qv::platform {
struct PlatformServices;
}

namespace qv {

class TInputUtilities;
class TMacroAction;
class Player;

/// The "Recording" and "Playback" settings the recorder reads (defaults as before the settings are loaded).
struct TRecorderSettings {
    int fMinSleepInterval = 500;  ///< "MinSleepInterval": ms of inactivity that become a wait action
    int fMinMouseInterval = 200;  ///< "MouseMoveInterval": ms after which a pointer move is always recorded
    int fMinMouseDelta = 5;       ///< "MouseMoveDelta": points a move must exceed on one axis to be recorded sooner
    bool fMouseUpDownSleep = true; ///< "MouseUpDownSleep": record the wait between a press and its release
    bool fKeysAsChars = true;     ///< "KeysAsChars": printable keys without modifiers become typed characters
    bool fCharsAsText = true;     ///< "CharsAsText": consecutive characters go into one characters action
    bool fNoModifierCount = true; ///< "NoModifierDownCount": ignore the repeats of a held modifier
    bool fDoCleanUp = true;       ///< "CleanUp": tidy the recording when it ends
    bool fCountSameActions = false; ///< "CountSameActions": count repeated equal wheel steps in one action
};

/// A timer on the platform clock: due times in monotonic milliseconds, fired by Recorder::ProcessTimers.
struct TClockTimer {
    bool active = false;
    bool repeating = false;
    int64_t interval = 0;
    int64_t due = 0;
};

class Recorder
{
public:
    /// Pointer moves that abort a playback with "PauseOnMouse" (within MouseResetMs of the first).
    static constexpr int MouseMovesToAbort = 26;
    static constexpr int MouseResetMs = 2000;
    /// WaitForKey when no hot key is awaited.
    static constexpr TExShortcut NoWaitKey = 0xFFFF;

    Recorder(platform::PlatformServices& services, TInputUtilities& input, IRecorderHost& host);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    [[nodiscard]] TRecorderSettings& Settings() { return m_settings; }
    /// The player whose playback the handlers guard. With a player, its playing and paused state, its stop
    /// hot key, SkipStopAction and its "PauseOnMouse" and "PauseOnKeys" settings are the ones used, aborting
    /// ends its playback, and while its wait for a hot key or a typed text runs (its WaitActionRunning) every
    /// key event goes to Player::HandleWaitInputKey;
    /// the members of the same names below are then unused. Without one the host's playing state and these
    /// members serve. Not owned; null to detach.
    void AttachPlayer(Player* player) { m_player = player; }

    // ---- The hook ----

    /// The hook callback: kind 0 pointer move, 1 mouse button, 2 wheel, 3 key; kind 4 is ignored.
    void DoHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3, intptr_t Param4,
                      bool Injected);
    /// Installs the input hook with DoHookAction, unless doNoHook.
    void StartInputHook();
    /// The callback that StartInputHook installs (for a host that installs the hook itself).
    [[nodiscard]] THookCallback HookCallback();

    // ---- Recording ----

    /// The engine's half of switching recording on: the held keys cleared, no last window, the front window
    /// recorded, LastTime now, LastMousePos from the pointer, the hook installed and the idle (or smart) timer
    /// started. Set RecordStart, Inserting, LastAction, MovesOnly and SmartRecording before.
    void StartRecording();
    /// The engine's half of switching recording off: timers stopped, a picture cut ended, the hook removed
    /// and the recording tidied (CleanUpRecording).
    void StopRecording();
    [[nodiscard]] bool Recording() const { return fRecording; }

    void RecordWait(int64_t Ms);
    void RecordMouseMove(QPoint StartPos, QPoint EndPos, int64_t Delay);
    void RecordWindowChange(bool AtPointer);
    void RefreshLastActionRow();
    [[nodiscard]] bool IsIgnoredModifierPress(int KeyCode, bool Down) const;
    void CleanUpRecording();
    /// Polls every 1 ms until no modifier is held (true) or TimeoutMs have passed (false).
    bool WaitForModifierRelease(int TimeoutMs);
    /// The main window is visible and the top window at P belongs to this program.
    [[nodiscard]] bool IsOverOwnWindow(const QPoint& P);

    // ---- Smart recording ----

    /// A new smart recording (the document is cleared first, unless the user cancels).
    void RecSmartActExecute();
    /// A smart recording appended to the current document.
    void RecSmartAppendActExecute();
    /// A smart recording inserted behind the selected action (behind the whole path of a selected move).
    void RecSmartInsertActExecute();

    // ---- Timers (platform clock) ----

    /// The idle timer: keeps the trailing wait up to date while a normal recording runs.
    void SleepActionTimerTimer();
    /// Turns the last recorded click of a smart recording into a SmartClick action.
    void SmartRecTimerTimer();
    /// Runs every timer whose due time has come, in due order. Called by the recorder's own wake-up timer, or
    /// by a test after moving virtual time on.
    void ProcessTimers();
    /// The earliest due time of an active timer, or -1.
    [[nodiscard]] int64_t NextTimerDueMs() const;
    /// Whether a Qt timer wakes the recorder when a timer falls due (on by default; tests on virtual time
    /// switch it off and call ProcessTimers).
    void SetAutoWake(bool on);

    // ---- State of the main window that the recorder keeps (main thread) ----

    bool fRecording = false;
    bool SmartRecording = false;
    bool Inserting = false;
    bool Appending = false;
    bool MovesOnly = false;
    int RecordStart = 0;
    TMacroAction* LastAction = nullptr; ///< not owned; cleared when the document deletes it
    int64_t LastTime = 0;               ///< monotonic ms of the last recorded event
    QPoint LastMousePos;
    TOSXWindowInfo LastWindow;
    bool LastWindowDesktop = true;
    int IgnoreNextMouseActions = 0;
    int MouseMovesBeforePause = 0;
    bool BreakRecording = false;

    /// Waits for a hot key or a typed text when no player is attached (the player's own serve otherwise).
    bool WaitActionRunning = false;
    TExShortcut WaitForKey = NoWaitKey;
    QString WaitForText;
    QString UserInputBuffer;

    /// Modifiers held when playback was started by a click (ssShift, ssAlt, ssCtrl): their presses do not abort.
    TShiftState IgnoreState = 0;
    bool SkipStopAction = false;
    TExShortcut fStopHotkey = 0;
    /// "PauseOnMouse" and "PauseOnKeys": abort playback on real pointer movement, on a real key or button
    /// press. The attached player's settings when there is one.
    bool fPauseOnMouse = false;
    bool fPauseOnKeys = true;
    bool doNoHook = false;

private:
    void OnHookMove(int X, int Y, bool Injected);
    void OnHookButton(int Button, bool Down, bool Injected);
    void OnHookWheel(int Axis, int Delta, bool Injected);
    void OnHookKey(int KeyCode, int Param2, int Char, bool Down, bool Injected);
    /// One of the words the installed hook takes from the user.
    [[nodiscard]] static bool isTakenKey(TExShortcut Key);
    void AbortPlayback(int bubbleKind);
    [[nodiscard]] bool playing();
    [[nodiscard]] bool paused();
    [[nodiscard]] bool pauseOnMouse() const;
    [[nodiscard]] bool pauseOnKeys() const;
    void stopPlaying();

    /// Milliseconds since LastTime.
    [[nodiscard]] int64_t elapsed();
    [[nodiscard]] bool waitDue(int64_t e) const;
    /// Adds a new action the way the list editor does and makes it LastAction.
    TMacroAction* addAction(std::unique_ptr<TMacroAction> action);
    [[nodiscard]] std::unique_ptr<TMacroAction> newAction(int kind);
    /// Index from which to search back for earlier actions: LastAction while inserting, else the last action.
    [[nodiscard]] int insertionIndex() const;
    /// Merges the pair ending at the action just completed; LastAction follows the survivor.
    void combineFrom(TMacroAction* action);
    void deleteAt(int index);
    void setBlockMouseKeys(bool on);
    void restartSmartTimer();
    void startTimer(TClockTimer& timer, int64_t interval, bool repeating, bool restart);
    void armWake();
    /// Common start of the three smart-recording commands; false when nothing more is to be done.
    bool beginSmartCommand();
    /// New actions go behind the document's rows (no insertion point); the selection is cleared.
    void recordBehindRows();
    void startSmartRecording();
    /// One of our windows is on top at P, or the host owns P (its tray icon, an open menu).
    [[nodiscard]] bool isOwnInterfaceAt(const QPoint& P);
    /// The presses of `button` the hook has swallowed since smart recording last looked; every button's
    /// count is taken anew.
    [[nodiscard]] uint64_t takeSwallowedPresses(int button);

    platform::PlatformServices& m_services;
    TInputUtilities& m_input;
    IRecorderHost& m_host;
    Player* m_player = nullptr;
    TRecorderSettings m_settings;
    int m_destroyedHandler = 0;
    /// The click being turned into a SmartClick action; cleared when the document frees it meanwhile.
    TMacroAction* m_cutAction = nullptr;
    /// The hook's counts of the user's swallowed presses (left, right, other) when smart recording last looked.
    std::array<uint64_t, 3> m_swallowedSeen{};

    /// How the press of each key that is down was recorded (key codes 0..255): its release and its repeats
    /// go the same way.
    enum class TPressedAs : uint8_t { None, Char, Key };
    std::array<TPressedAs, 256> m_pressedAs{};

    TClockTimer m_sleepTimer;
    TClockTimer m_mouseResetTimer;
    TClockTimer m_smartTimer;
    QTimer m_wake;
    bool m_autoWake = true;
};

} // namespace qv
