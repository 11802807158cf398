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
#include "platform/InputHook.h"

#include <QPoint>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <vector>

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
    /// Turns every click of a smart recording that still waits into a SmartClick action, showing the work on
    /// the status badge (the user has paused; the timer fires fMinSleepInterval after the last button event).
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
    void OnHookButton(int Button, bool Down, const QPoint& At, bool Injected);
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
    /// A click of a smart recording on its way to becoming a SmartClick action.
    struct PendingSmartClick {
        TMacroAction* action = nullptr; ///< its press, then its click; null once the document freed it
        int button = 0;
        QPoint point;                   ///< where the press came, global points
        TOSXWindowInfo window;          ///< the window it was made in; WID -1 for the whole desktop
    };
    /// When waiting clicks are cut: a new press was recorded (the clicks before it are done, but the newest
    /// press and a click at its place right before it may yet merge into a double click); the user paused
    /// (every click is done, but one the pointer still rests on waits until it has moved on, for a picture
    /// without its hover; the status badge shows the work); the recording stops (a press still held will not
    /// become a click any more).
    enum class CutOccasion { NewPress, Pause, Stop };
    /// Turns the waiting clicks into SmartClick actions, oldest first, up to the first that may still change.
    /// Not reentrant: a call made while a picture is being cut returns at once, and the running call takes
    /// the clicks that came meanwhile too.
    void cutWaitingClicks(CutOccasion occasion);
    /// What a click's picture may be cut from: the screen when its press came and the screen now.
    struct ClickPictures {
        PendingSmartClick click;   ///< click.action is cleared when the document frees it meanwhile
        QRect region;              ///< what `now` shows, global points
        QImage now;
        QPoint pointer;            ///< where the pointer was when `now` was taken
        QRect pressRegion;         ///< what `atPress` shows, global points
        QImage atPress;            ///< null when the hook has no capture of the press
    };
    [[nodiscard]] ClickPictures picturesOf(const PendingSmartClick& click);
    /// Cuts the picture of one click and makes the click a SmartClick action; false when no picture was cut.
    bool cutSmartClick(ClickPictures& pictures);
    /// The smallest unique picture round clickPt (points) of shot, which shows region (points); null when
    /// there is none. m_cutArea is then where the picture lies, in points.
    [[nodiscard]] QImage cutAt(QImage& shot, const QRect& region, const QPoint& clickPt);
    /// The picture of `region` (global points) as it was when `click`'s press came, from the hook's capture of
    /// that press; null when the hook has none for it. `region` is narrowed to what the capture holds.
    [[nodiscard]] QImage pressPicture(const PendingSmartClick& click, QRect& region);

    platform::PlatformServices& m_services;
    TInputUtilities& m_input;
    IRecorderHost& m_host;
    Player* m_player = nullptr;
    TRecorderSettings m_settings;
    int m_destroyedHandler = 0;
    std::deque<PendingSmartClick> m_waitingClicks;
    /// The clicks whose pictures are being cut.
    std::vector<ClickPictures> m_cutBatch;
    QRect m_cutArea;
    /// Captures of the hook not matched to a click yet, oldest first.
    std::vector<platform::PressCapture> m_pressCaptures;
    bool m_cutting = false;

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
