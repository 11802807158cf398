// SPDX-License-Identifier: GPL-3.0-or-later
// The interpreter of macros: the play loop and every executor of the action kinds, with the playback state
// they share. The main window owns one Player and implements IPlaybackHost for it; tests drive it on the fake
// platform (tests/engine/PlayerFixture.h).
//
// Main thread only. The play loop is cooperative: before each visible action it lets the message loop run,
// and every waiting executor waits through WaitWhilePlaying, so Stop and Pause (which land as queued events)
// take effect between actions and inside waits. Exceptions never leave PlayMacro: an executor that throws
// counts as wcrInternalError.
//
// How to add an executor
// ----------------------
// 1. Declare it below in its family's block, with the routine name the action kind's documentation uses, and
//    write its body in the family's file (Player<Family>.cpp). Each family file belongs to one owner.
// 2. Kinds that the loop dispatches by result (they take `int& Index` and return TWaitCheckResult) are wired
//    in Player::DispatchAction (Player.cpp); every other kind goes through ExecuteBasicAction's switch and
//    returns the number of actions it consumed.
// 3. An executor that waits calls WaitWhilePlaying (never its own sleep loop) and, when its time-out runs
//    out, ApplyTimeoutChoice. Jumps go through JumpToTarget / ResolveTarget.
// 4. Pauses that must not process messages use PauseNoMessages.
// 5. Everything the executor shows goes through Host() (IPlaybackHost); new host methods get a default body.
// 6. Tests: tests/engine/TestPlayer<Family>.cpp with the shared fixture PlayerFixture.
#pragma once

#include "model/ExShortcuts.h"
#include "engine/play/PlaybackHost.h"
#include "engine/screen/WindowInfo.h"
#include "model/FileMonitor.h"
#include "model/MacroActions.h"
#include "model/MacroFileFormat.h"
#include "model/MacroTypes.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace platform {
struct PlatformServices;
class INotifier;
}
class TInputUtilities;
class IScreenOverlays;
struct PlayerNotifications;
class TAIEngine;
class AIEngineTask;

/// Gives the actions of a document read from a file the row flags the action list would give them: a mouse
/// move that continues the mouse move before it (neither relative, no group name, no label) is a hidden point
/// of that move's path; every other action is visible. For documents the player loads itself (embedded
/// macros, the command-line player); the main window's list decides for the current macro.
void MarkPathPoints(TMacroFile& Doc);
/// The row rule of MarkPathPoints for one action: Act is a mouse move that continues the mouse move Prev
/// directly before it (neither relative, Act without group name and label). Null Prev: false.
[[nodiscard]] bool ContinuesMousePath(const TMacroAction* Prev, const TMacroAction* Act);

/// Bundle identifier of the sibling application (phrases, end-of-playback signals).
inline constexpr char kSiblingBundleId[] = "com.drovane.LexiburstOSX";
/// Identifier of every notification the player posts (a later one replaces it, a withdrawal names it).
inline constexpr QLatin1String kPlayerNotificationId("QuorvelNotification");

/// Asks the notification service whether user notifications can be shown: true when it answers (the main
/// window asks once when it is created). False without a service. Main thread.
[[nodiscard]] bool CheckNotificationPermission(platform::INotifier* Notifier);

/// How the last playback of the current macro ended (the outermost PlayMacro of CurrentMacro()).
enum class TPlayEnd : std::uint8_t {
    PlayedToEnd, ///< its last pass played to the end
    Failed,      ///< an action failed and stopped it (its window, a missing target, a time-out whose choice
                 ///< is "stop", one restart too many), here or in an embedded macro
    Stopped,     ///< stopped or paused by the user, or by the window going
};

class Player
{
public:
    /// The services and the host must outlive the player.
    Player(platform::PlatformServices& services, IPlaybackHost& host);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    [[nodiscard]] platform::PlatformServices& Services() noexcept { return m_services; }
    [[nodiscard]] IPlaybackHost& Host() noexcept { return m_host; }
    /// The input synthesis layer (held keys and buttons, the event poster).
    [[nodiscard]] TInputUtilities& Input() noexcept { return *m_input; }

    // ==== Play loop (Player.cpp) ====

    /// Plays the actions From..To of Doc (CurrentMacro() or an embedded document). Repeats: passes still to
    /// play, this one included (below 2: the last); KeepState: continue with the current state (no reset, no
    /// breakpoint stop at From); IsRepetition: a further pass of a repetition; CheckWindowFirst: check the
    /// window of the nearest preceding window action first. Further passes play the whole document.
    void PlayMacro(int From, int To, int Repeats, TMacroFile* Doc, bool KeepState, bool IsRepetition,
                   bool CheckWindowFirst);

    /// The playing and paused states; writing the current value does nothing. The host's SetPlaying /
    /// SetPaused follow each change.
    void SetPlaying(bool Value);
    void SetPaused(bool Value);
    [[nodiscard]] bool Playing() const noexcept { return fPlaying; }
    [[nodiscard]] bool Paused() const noexcept { return fPaused; }
    /// Playback runs: playing and not paused.
    [[nodiscard]] bool Running() const noexcept { return fPlaying && !fPaused; }
    /// How the last playback of the current macro ended; PlayedToEnd before the first.
    [[nodiscard]] TPlayEnd LastPlayEnd() const noexcept { return m_playEnd; }
    void SetRepeatEnabled(bool Value);
    void SetBreakpointsEnabled(bool Value) { fBreakpointsEnabled = Value; }

    /// Kind -1, or a kind whose bit is set in the document's filter.
    [[nodiscard]] static bool IsKindShown(const TMacroFile* Doc, int Kind);

    /// The kinds the loop does not dispatch itself: programming actions, input, run, embed, AI, beep,
    /// calculation, phrase, save variable, web extraction. Returns the number of actions consumed.
    int ExecuteBasicAction(TMacroAction* Act, int Index);

    // ---- Shared services of every executor ----

    /// How a wait ended.
    enum class WaitEnd {
        Elapsed,     ///< the time ran out
        Interrupted, ///< playback stopped or paused
        Done,        ///< the tick callback reported that the awaited thing happened
    };
    /// Called after every step of a wait with the milliseconds elapsed; true ends the wait (WaitEnd::Done).
    using WaitTick = std::function<bool(int64_t elapsedMs)>;
    /// The one wait of the engine: waits Ms milliseconds of the platform's monotonic clock in steps of StepMs
    /// (at least the step floor), ending early when playback stops or pauses or Tick returns true. With
    /// ProcessMessages each step first lets the message loop run once. Ms <= 0 checks the state and calls
    /// Tick(0) once, with no message-loop turn and no sleep: Interrupted, Done or Elapsed. So a wait with a
    /// zero time-out still looks once (a caller that has just looked may skip the wait).
    WaitEnd WaitWhilePlaying(int64_t Ms, int64_t StepMs, bool ProcessMessages, const WaitTick& Tick = {});
    /// Sleeps Ms milliseconds in 1 ms steps without processing messages; ends early when playback stops or
    /// pauses.
    void PauseNoMessages(int64_t Ms);
    /// Clicks where the pointer stands: a 10 ms settle pause, then Count times press and release of Button
    /// (a mouse button number of TInputUtilities), each followed by a 10 ms pause. No messages are processed;
    /// the pauses end early when playback stops or pauses, the clicks are still sent.
    void ClickAtPointer(int Button, int Count);
    /// The two message-loop turns before each visible action: each handles what has arrived, waiting at most
    /// 1 ms, the second also delivering posted events.
    void ProcessMessageTurns();
    /// Smallest step of WaitWhilePlaying (default 1 ms). Tests of very long waits raise it so that hours of
    /// virtual time pass in few steps.
    void SetWaitStepFloor(int64_t Ms) { m_waitStepFloorMs = Ms < 1 ? 1 : Ms; }
    /// The wait of a screen search whose first look found nothing: Look searches again and returns true when
    /// it found the thing. It runs after every 1 ms step (messages processed) until the action's time-out
    /// (field Delay, in seconds) has passed, with the countdown in the action's row; a zero time-out ends at
    /// once (Elapsed) with no second look. On every way out, also an exception of Look, the countdown is
    /// cleared and, unless playback is paused, the wait-hint notification withdrawn.
    WaitEnd WaitForSearch(TMacroAction* Act, const std::function<bool()>& Look);

    /// The time-out choice of a waiting action (high half of `fDelay`): 1 Index + 1 and wcrOK; 2 wcrRestart;
    /// 3 Index -1 and wcrTimeout; 4 Index := the time-out label and wcrTimeout (wcrWrongTarget with Index
    /// unchanged when the label is not found). Any other value returns Otherwise with Index unchanged.
    TWaitCheckResult ApplyTimeoutChoice(TMacroAction* Act, int& Index,
                                        TWaitCheckResult Otherwise = TWaitCheckResult::wcrOK);
    /// The index of the jump target in Act's field (FindActionWithLabelEx from Index); -1 when not found.
    [[nodiscard]] int ResolveTarget(TMacroAction* Act, TActionField Field, int Index);
    /// Index := the jump target of Act's field; wcrOK, or wcrWrongTarget (Index unchanged) when not found.
    TWaitCheckResult JumpToTarget(TMacroAction* Act, TActionField Field, int& Index);
    /// The document Act belongs to, else the document being played.
    [[nodiscard]] TMacroFile* DocOf(const TMacroAction* Act) const;
    /// The document's speed in percent; a speed of 0 or below plays as 100.
    [[nodiscard]] static int EffectiveSpeed(const TMacroFile* Doc);
    /// Ms divided by (speed / 100), rounded half to even, in 64 bits.
    [[nodiscard]] static int64_t ScaleBySpeed(int64_t Ms, const TMacroFile* Doc);

    // ==== Flow and time (PlayerFlow.cpp) ====

    TWaitCheckResult ExecuteGoto(TMacroAction* Act, int& Index);
    TWaitCheckResult ExecuteRepeat(TMacroAction* Act, int& Index);
    void ExecuteCondition(TMacroAction* Act, int& Index);
    [[nodiscard]] static bool TestCondition(int Op, const QString& Operand, const QString& Value, bool Defined);
    /// Kind 7: waits and returns the planned milliseconds (speed applied).
    int64_t PlayWaitAction(TMacroAction* Act);
    /// Kinds 14, 15, 19 and 45.
    TWaitCheckResult WaitForInputOrTime(TMacroAction* Act, int& Index);
    /// Kind 45: until the time of day in `fDelay` (seconds); then Index + 1.
    TWaitCheckResult WaitUntilTime(TMacroAction* Act, int& Index);
    /// Column 2 of the action's row: its wait description with Value while playing and Value != 0, else its
    /// description. Row -1 looks the row up.
    void UpdateLoopDescription(int64_t Value, TMacroAction* Act, int Row);

    // ==== Variables and parameters (PlayerVariables.cpp) ====

    bool ExecuteProgrammingAction(TMacroAction* Act, int Index, TMacroAction* Owner);
    void ExecuteParamModifier(TMacroAction* Act, int Index);
    void ExecuteSetVariable(TMacroAction* Act, TMacroAction* Owner);
    void ExecuteSetVarSubActions(MacroActionList& List, int Index, TMacroAction* Owner);
    void ApplyFieldBindings(MacroActionList& List, int Index);
    void ExpirePendingModifiers(int NextIndex, TMacroFile* Doc);
    void ResetModifierCounters(TMacroFile* Doc);
    void SaveVariableToFile(TMacroAction* Act);

    // ==== Playback status and timing (PlayerStatus.cpp) ====

    /// Writes the status bar's texts for CurrentMacro(). When `HasBreakpoints` is given and the play-time
    /// estimate read every action of the document for them, it is set to what TMacroFile::HasBreakpoints
    /// answers for the document as it stands (the same walk), so that a refresh of the window reads a long
    /// document once; otherwise (recording, an estimate kept while playing, no document) it is left as it is.
    void UpdateStatus(int Repeats, std::optional<bool>* HasBreakpoints = nullptr);
    /// UpdateStatus for the pass of CurrentMacro() that plays now (1 when none plays): what the window's own
    /// refreshes call, so that they keep the pass number the play loop shows.
    void RefreshStatus(std::optional<bool>* HasBreakpoints = nullptr);
    /// Estimated play time of From..To of Doc in milliseconds, rounded up to whole seconds.
    [[nodiscard]] int64_t EstimatePlayTime(int From, int To, TMacroFile* Doc);
    void UpdateEmbedProgress(TMacroFile* Doc);
    void RestoreLoopDescriptions();
    void ShowMissingLoopHint();
    void ShowLongWaitHint();
    void HideWaitHint();
    void HideHintOnPlay();
    /// Shows the remaining wait time of Act in its row; (0, 0) clears the countdown.
    void UpdateWaitCountdown(int64_t Elapsed, int64_t Timeout, TMacroAction* Act);
    /// "hh:nn:ss" of a duration in milliseconds (hours run past 23); from 10,000 hours on "> 9999:59:59".
    [[nodiscard]] static QString FormatPlayTime(int64_t Ms);
    /// Column 2 of a row. Every row text of the player goes through here; a text equal to the last one
    /// written to the same row is not sent again (countdowns are refreshed on every wait step).
    void ShowRowText(int Row, const QString& Text);
    /// The next moment at or after From whose time of day is Seconds after midnight (clamped into one day).
    [[nodiscard]] static QDateTime NextTimeOfDay(int64_t Seconds, const QDateTime& From);

    // ==== Input and programs (PlayerInput.cpp) ====

    /// Kinds 0 to 6 and 10 with their pointer placement and repetitions; returns the actions consumed.
    int PlayInputAction(TMacroAction* Act, int Index);
    int PlayMouseMove(TMacroAction* Act, int Index);
    void MoveMouse(int X, int Y, bool Relative, bool Jitter);
    void MoveMouseRelative(int DX, int DY, bool Jitter);
    /// Moves the pointer to a point a search found on the screen as it is now (global points): MoveMouse
    /// shifts every target by the offset of the last window action, which a found point already holds, so
    /// the shift is taken off first. Duration 0 jumps there; otherwise the pointer goes along a path of
    /// Duration ms of Doc's path mode.
    void MoveMouseToFoundPoint(const QPoint& Point, bool Jitter, int Duration = 0, TMacroFile* Doc = nullptr);
    [[nodiscard]] int MousePathEnd(int Index, TMacroFile* Doc);
    /// Milliseconds, before the speed is applied.
    [[nodiscard]] int64_t MousePathDuration(int Index, TMacroFile* Doc);
    void PlayKeyAction(TMacroAction* Act);
    void TypeChunk(const QString& Chunk, int DelayMs, int PauseMs);
    void HumanMoveStep(int X, int Y, int Delay);
    void PlayBeep();
    void RunProgram(TMacroAction* Act);
    void ExecuteCalculation(TMacroAction* Act);
    void PlayEmbeddedMacro(TMacroAction* Act);
    /// Kinds 6 and 10: the action's text in its typing mode.
    void PlayTypedText(TMacroAction* Act);
    /// The relative-move switch: the "RelativeMouseMove" setting or the played document's own flag.
    [[nodiscard]] bool RelativeMoveOn() const;

    // ==== Window action and display check (PlayerWindow.cpp) ====

    TWaitCheckResult ExecuteWindowAction(TMacroAction* Act, int& Index, bool CheckOnly, bool AnyTitle);
    TWaitCheckResult CheckPrecedingWindow(TMacroFile* Doc, int Index, TMacroAction*& Act, bool AnyTitle);
    /// The display layout a file was saved with (the loader's end event, with LoadFormatVersion and
    /// LoadFileVersion of that file) against the present displays: when they differ, MonitorCompareText gets
    /// the details and the hint panel says so (tag kDisplayHintTag, whose more-info link shows them).
    void CheckDisplayConfig(const TSysInfoHeader& DesktopRect, const std::vector<TQVXMonitorInfo>& Displays);
    /// Hint panel tag of the display hint (HideHintOnPlay keeps it; tag 1 is the missing-file hint).
    static constexpr int kDisplayHintTag = 0;

    // ==== Screen and input waits (PlayerScreenWaits.cpp) ====

    TWaitCheckResult DoWaitForPixel(TMacroAction* Act, int& Index);
    TWaitCheckResult WaitForScreenChange(TMacroAction* Act, int& Index);
    /// Kinds 14, 15 and 19 of WaitForInputOrTime.
    TWaitCheckResult WaitForInput(TMacroAction* Act, int& Index);
    /// The first pixel (row by row from the top left) where Current differs from Reference; the top-left
    /// corner when the sizes differ; none when Current is null or equal.
    [[nodiscard]] static std::optional<QPoint> FindScreenChange(const QImage& Reference, const QImage& Current);
    /// The screen area of a screen-reading action (TFindPictureSource) after a window move has settled; a
    /// null picture when nothing could be captured or the area is this program's own front window. Rect
    /// (points) is the action's rectangle and becomes the captured one, except for the whole desktop.
    QImage CaptureActionArea(QRect& Rect, int Area);
    /// Pauses (without messages) for what is left of 300 ms after a window action moved or sized a window.
    void WaitAfterWindowMove();
    /// The pixel marker at the action's point shifted by its window's move; nothing without overlays, or with
    /// AutoHide while overlays are switched off.
    void ShowPixelOverlay(const TMacroAction* Act, bool AutoHide);
    /// The key handling of the hot-key and text waits: the owner of the input hook during playback forwards
    /// each key event here (a wait without such an owner watches the keys itself). Ends the running wait when
    /// the awaited shortcut is pressed or the typed characters end with the awaited text.
    void HandleWaitInputKey(int KeyCode, int Char, bool Down);
    /// The file monitor of the file-change waits (made on first use); its change handler ends the wait.
    TFileMonitor& FileMonitor();
    /// Where the waits show their overlays (the main window's, or none). Not owned; outlives the player.
    void SetScreenOverlays(IScreenOverlays* Overlays) { m_overlays = Overlays; }

    // ==== End of playback, notifications and message boxes (PlayerMessages.cpp) ====

    /// Reports the failure Code of BubbleAction to the user (nothing for wcrOK, wcrTimeout, wcrRestart).
    void ReportPlayResult(TWaitCheckResult Code);
    /// A wait whose time-out choice stopped the playback: the log, and (unless the run is silent) the window,
    /// say which row waited, for what and how long.
    void ReportTimeoutStop(TMacroAction* Act);
    /// Posts the notification; true when it shows. A notification of a failure (kinds btBadWnd and
    /// btActError) always goes to the log too, and one that does not show (no notification service, the
    /// "ShowBubbleHints" setting off, a long-wait notification showing) to the window (IPlaybackHost::ShowFailure).
    bool ShowNotification(const QString& Text, TBubbleType Kind, const QString& ActionText);
    /// An action that failed while playback goes on: Reason goes to the log (after LogName, the kind's fixed
    /// English name) and into an action-error notification; HintText, which says what failed and why, into the
    /// window's hint panel (tag kFailureHintTag), so the user sees it even without a notification service.
    void ReportActionFailure(TMacroAction* Act, const QString& LogName, const QString& Reason,
                             const QString& HintText);
    void CancelNotification(TBubbleType Kind, const QString& Name);
    /// The end of every screen and window wait: withdraws the wait-hint notification unless playback is paused.
    void WithdrawWaitHint();
    void ExecuteNotification(TMacroAction* Act, int& Index);
    void ExecuteMessageBox(TMacroAction* Act, int& Index);
    void RunAfterPlayAction();
    void SendExecEndSignal();

    // ==== Image search and capture (PlayerImages.cpp) ====

    TWaitCheckResult ExecuteFindImage(TMacroAction* Act, int& N, bool GreyScale, bool NoWait,
                                      const TSearchResultProc& ResultCallback);
    TWaitCheckResult ExecuteGetImage(TMacroAction* Act, int& N);
    void MoveMouseAlongPath(int X, int Y, int Duration, TMacroFile* Doc);
    /// The main window is visible and the top window at P (global points) belongs to this program.
    [[nodiscard]] bool IsOverOwnWindow(const QPoint& P);

    // ==== OCR and barcodes (PlayerText.cpp) ====

    TWaitCheckResult ExecuteFindText(TMacroAction* Act, int& N, bool NoWait, const TSearchResultProc& ResultCallback);
    TWaitCheckResult ExecuteGetText(TMacroAction* Act, int& N, bool NoWait,
                                    const TSearchTextResultProc& ResultCallback);
    TWaitCheckResult ExecuteGetBarcode(TMacroAction* Act, int& N, bool NoWait,
                                       const TSearchTextResultProc& ResultCallback);
    /// One capture of Act's area and one search for its text (kind 20). R: the text's rectangle in points,
    /// relative to SearchRect, the area captured (global points). Sets LastOCRText on a match. The OCR engine
    /// must be set up for Act; its errors are thrown (EOcrError).
    bool FindTextOnScreen(TMacroAction* Act, QRect& R, QRect& SearchRect);
    /// One capture and recognition of Act's area (kind 27): the text without white space at its ends; empty
    /// without a capture. Throws EOcrError.
    QString OcrCapture(TMacroAction* Act);
    /// One capture of Act's area and the texts of every code in it, last found first, separated by carriage
    /// returns (kind 29); empty without a capture. Throws EBarcodeError.
    QString ReadBarcodes(TMacroAction* Act);

    // ==== AI and web extraction (PlayerAI.cpp) ====

    void DoOpenAIText(TMacroAction* Act);
    void DoOpenAIPic(TMacroAction* Act);
    void DoOpenAIGenPic(TMacroAction* Act);
    void DoOpenAIEditPic(TMacroAction* Act);
    TWaitCheckResult DoAIFindPos(TMacroAction* Act, int& N, const TSearchPointResultProc& ResultCallback);
    void ExecuteWebExtract(TMacroAction* Act);
    /// Tells that the AI action of `Kind` cannot run with `Engine` (null: none found) and offers the AI
    /// settings (Yes opens the preferences on their page): the set-up question, or for the chosen engine
    /// whose server did not answer a message naming it, its address and the error (AINotReadyQuestion).
    void DoNeedAIConfig(int Kind, const std::shared_ptr<TAIEngine>& Engine = nullptr);
    /// Stops playback and, unless the run is silent, shows a failed AI request: Msg alone with OK, or with
    /// Detail and URL a Yes/No question whose Yes opens URL.
    void ShowAIError(const QString& Msg, const QString& Detail, const QString& URL);

    // ==== Playback state (the main window's fields of the same names) ====

    bool fPlaying = false;
    bool fPaused = false;
    bool fRecording = false;
    bool fBreakpointsEnabled = true;
    bool fRepeatEnabled = false;
    int CurrentActionType = -1;
    QPoint MousePosWndOffset;
    QDateTime PlayStartTime;
    QDateTime RecStartTime;
    QString LastOCRText;
    /// Per running repeat action: the passes still to go (modes 1 and 4) or its start time (modes 0, 3).
    std::map<const TMacroAction*, int> LoopListCount;
    std::map<const TMacroAction*, QDateTime> LoopListTime;
    int PausedRepeatCount = 0;
    TMacroAction* PausedOnAct = nullptr; // not owned; cleared when the action is freed
    TMacroAction* PauseEndAct = nullptr; // not owned; cleared when the action is freed
    /// The front program's window when the playback paused; resuming raises it again, so the rest of the
    /// macro goes where the first part went even when the user worked in another window meanwhile.
    TOSXWindowInfo WndBeforePause;
    TMacroAction* BubbleAction = nullptr; // not owned; cleared when the action is freed
    bool DontFailFirstWndCheck = false;
    bool SelectNextAfterPlay = false;
    QPoint LastMousePos;
    QPoint LastRelativePos;
    QPoint LastFoundPos;
    int LastLinesCount = 0;
    int LastTotalLinesCount = 0;
    bool IsRunningFromLxb = false;
    QString fCurrentFileName;
    /// "-repeat=" of the command line; 0 when not given.
    int ForceRepeatCount = 0;
    bool SkipStopAction = false;
    /// Set while a wait for input or a notification click runs; the handlers of the awaited event clear it.
    bool WaitActionRunning = false;
    bool WaitNotifClick = false;
    int WaitForKey = -1;
    QString WaitForText;
    /// The characters typed since a wait for text started.
    QString UserInputBuffer;
    /// The program's file monitor (FileMonitor() makes it).
    std::unique_ptr<TFileMonitor> FM;
    /// Monotonic time of the last window move or resize by a window action; 0 when none.
    int64_t LastFocusTime = 0;
    TOSXWindowInfo LastWindow;
    TBubbleType BubbleType = TBubbleType::btNone;
    bool fElevatedAppFocused = false;
    /// Details of the last display difference CheckDisplayConfig found.
    QString MonitorCompareText;
    /// The start-up options ask for a silent run (bit 8): the display count and desktop are not compared.
    bool fSilentStart = false;
    /// A message box of the message-box action is showing (the input handlers leave it alone).
    bool IsDlgShowing = false;

    // ---- Settings the engine reads (the main window copies them in) ----

    bool fRestoreMousePos = false;      // "RestoreMousePos"
    bool ffResetStateOnRepeat = false;  // "ResetState"
    bool fFixWindowRect = false;        // "FixWindowRect"
    bool fAlwaysUseVK = false;          // "AlwaysUseVK"
    bool fBlockInput = false;           // "BlockInput"
    bool fPauseOnMouse = false;         // "PauseOnMouse"
    bool fPauseOnKeys = true;           // "PauseOnKeys"
    bool fRelativeMouseMove = false;    // "RelativeMouseMove"
    bool fDoBubbleHints = true;         // "ShowBubbleHints"
    bool fShowHelpTipps = true;         // "ShowWaitTipps"
    bool fShowOverlayVis = true;        // "ShowMousePathVis"
    bool UseGreyScaleForClicks = false; // "UseGreyScaleForClicks"
    TExShortcut fStopHotkey = 0;
    /// The main window's start-up option word; bits 10..14 name an after-playback action ("-shutdown" ...).
    uint16_t CmdExtraData = 0;

private:
    /// One dispatched step of the loop: runs Act (at Index) by its kind. Kinds dispatched with a result set
    /// HasResult and may move Index; the others set Consumed.
    TWaitCheckResult DispatchAction(TMacroAction* Act, int& Index, bool& HasResult, int& Consumed,
                                    int64_t& PlayTimeMs);
    /// The start of a call: window offset, state reset, window check. False when the call must end.
    bool StartPass(int From, int To, TMacroFile* Doc, bool KeepState, bool IsRepetition, bool CheckWindowFirst);
    void ResetPlayState();
    /// EstimatePlayTime of the whole document, kept while a playback runs when it cannot change.
    /// `HasBreakpoints` (may be null) as for UpdateStatus.
    int64_t WholeMacroEstimate(TMacroFile* Doc, std::optional<bool>* HasBreakpoints = nullptr);
    /// Drops every pointer to an action that is being freed.
    void ForgetAction(const TMacroAction* Act);
    /// The AI executors' one request: runs Call as a pool task and waits for its hand-back in 10 ms steps
    /// while processing messages; Stop cancels it (PlayerAI.cpp).
    struct AIRequestSpec;
    bool RunAIRequest(TMacroAction* Act, const AIRequestSpec& Spec);
    /// Whether the engine of an AI action can run requests (`IsConfigured`), asked on a pool task in the same
    /// way, so that a slow check never holds Stop. False after a Stop.
    bool EngineConfigured(const std::shared_ptr<TAIEngine>& Engine);
    /// An engine whose API key the keyring has not given yet: asks for it and waits until it has come (at most
    /// kSecretWaitMs; a pause goes on waiting). False when playback stopped meanwhile.
    bool AwaitEngineKey(TAIEngine& Engine);
    /// `found` when its engine is configured; else null, and playback stops (PlayerAI.cpp).
    template <class I>
    std::shared_ptr<I> configuredEngine(std::shared_ptr<I> found, int kind);
    /// Waits for the hand-back of `Task` in 10 ms steps while processing messages; a Stop cancels it and the
    /// result is false.
    bool WaitForAITask(AIEngineTask& Task);
    /// The wait on work that runs on another thread (a request to a server): until Finished() answers true,
    /// in 10 ms steps that process messages, going on through a pause. A Stop calls Cancel() and ends the
    /// wait at once with false; the work then ends by itself and what it produces is dropped.
    bool WaitForBackground(const std::function<bool()>& Finished, const std::function<void()>& Cancel);

    platform::PlatformServices& m_services;
    IPlaybackHost& m_host;
    std::unique_ptr<TInputUtilities> m_input;
    /// Document of the innermost running PlayMacro; null when idle.
    TMacroFile* m_playingDoc = nullptr;
    int m_playDepth = 0;
    /// Some level of the running playback failed (TPlayEnd::Failed); reset when the outermost call starts.
    bool m_playFailed = false;
    TPlayEnd m_playEnd = TPlayEnd::PlayedToEnd;
    int64_t m_waitStepFloorMs = 1;
    IScreenOverlays* m_overlays = nullptr;
    int m_destroyedHandlerId = -1;
    TMacroFile* m_estimateDoc = nullptr; // the document of m_estimateMs; null: compute anew
    int64_t m_estimateMs = 0;
    int m_statusRepeats = 1; // passes still to play, this one included, of the pass of CurrentMacro() playing
    /// The link to the desktop's notifications (PlayerMessages.cpp), made on first use.
    PlayerNotifications& Notifications();
    std::shared_ptr<PlayerNotifications> m_notifications;
    int m_lastRowTextRow = -1;
    QString m_lastRowText;
    /// Receives the hand-backs of AI requests; a hand-back still queued when the player goes is dropped.
    std::unique_ptr<QObject> m_aiHandBackContext = std::make_unique<QObject>();
};

} // namespace qv
