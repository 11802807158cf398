// SPDX-License-Identifier: GPL-3.0-or-later
// The play loop, the dispatch by kind and the services every executor shares (waits, time-out choice, jumps).
#include "engine/play/Player.h"

#include "engine/input/IO.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/MousePath.h"
#include "engine/screen/WindowUtils.h"
#include "model/ActionFields.h"
#include "model/ParamModifiers.h"
#include "model/QVXVarFile.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

/// Restarts of the range one call allows before a further restart request ends the playback.
constexpr int kMaxRestarts = 9;
/// Pause between two passes of a repetition (no messages).
constexpr int64_t kRepetitionPauseMs = 500;
/// Pause after a phrase action (no messages).
constexpr int64_t kPhrasePauseMs = 500;

/// The variable exchange file of a run started by the sibling: the macro's file name with ".dat".
QString varFileName(const QString& macroFile)
{
    // Only the last suffix is replaced, because completeBaseName keeps the earlier dots:
    // "dir/a.b.qvx" becomes "dir/a.b.dat".
    const QFileInfo info(macroFile);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".dat");
}

// The kinds that ExecuteBasicAction hands to ExecuteProgrammingAction before it reaches its own
// switch.
bool isProgrammingKind(int kind)
{
    return kind == ak::SetVariable || kind == ak::RandomizeParam || kind == ak::IncrementParam ||
           kind == ak::ParamFromList || kind == ak::ValueFromVariable || kind == ak::VariableFromList;
}

} // namespace

// Param5 equal to 1 on either move breaks the path, while group and label count on Act alone: a
// move with a label or a group starts a new path but may be followed by hidden points. A null on
// either side gives false, so the first action of a list stays visible.
bool ContinuesMousePath(const TMacroAction* Prev, const TMacroAction* Act)
{
    return Prev != nullptr && Act != nullptr && Prev->ActionType() == ak::MouseMove &&
           Act->ActionType() == ak::MouseMove && Prev->Param5() != 1 && Act->Param5() != 1 &&
           Act->Group().isEmpty() && Act->LabelName().isEmpty();
}

// Each action is compared with its direct neighbour in the list, hidden or not, so three plain
// moves in a row leave the first visible and hide the other two. Every action gets a fresh value,
// which also shows points again whose path has been broken up. PlayMacro reads this flag to decide
// which actions get a row, a status update and message turns.
void MarkPathPoints(TMacroFile& Doc)
{
    const TMacroAction* prev = nullptr;
    for (const auto& act : Doc.ActionList()) {
        act->SetVisible(!ContinuesMousePath(prev, act.get()));
        prev = act.get();
    }
}

/// Keeps the nesting depth and the document being played for one PlayMacro call; when the outermost call
/// leaves by any path, a playback that is not paused ends.
class PlayLevelGuard
{
public:
    // current and depth are references to the player's own members. m_saved copies the enclosing
    // call's document in the initializer list, before the body overwrites it.
    PlayLevelGuard(Player& player, TMacroFile* doc, TMacroFile*& current, int& depth)
        : m_player(player), m_current(current), m_depth(depth), m_saved(current)
    {
        ++m_depth;
        m_current = doc;
    }
    // A nested call puts the outer document back and leaves the state alone; the stop happens only
    // when the depth returns to 0.
    ~PlayLevelGuard()
    {
        m_current = m_saved;
        if (--m_depth == 0 && m_player.Running())
            m_player.SetPlaying(false);
    }
    PlayLevelGuard(const PlayLevelGuard&) = delete;
    PlayLevelGuard& operator=(const PlayLevelGuard&) = delete;

private:
    Player& m_player;
    TMacroFile*& m_current;
    int& m_depth;
    // Document of the enclosing PlayMacro call, put back when this call leaves.
    TMacroFile* m_saved;
};

// The handler captures this, so its id is kept and the destructor removes it; otherwise an action
// destroyed after the player would call into a dead object.
Player::Player(platform::PlatformServices& services, IPlaybackHost& host)
    : m_services(services), m_host(host), m_input(std::make_unique<TInputUtilities>(services))
{
    m_destroyedHandlerId = AddActionDestroyedHandler([this](const TMacroAction* act) { ForgetAction(act); });
}

Player::~Player()
{
    RemoveActionDestroyedHandler(m_destroyedHandlerId);
}

// Runs for an action that is being destroyed, so Act is only compared and used as a key, not
// dereferenced. Without the erasures a later action allocated at the same address would inherit
// the loop count and time of the old one.
void Player::ForgetAction(const TMacroAction* Act)
{
    if (PausedOnAct == Act)
        PausedOnAct = nullptr;
    if (PauseEndAct == Act)
        PauseEndAct = nullptr;
    if (BubbleAction == Act)
        BubbleAction = nullptr;
    LoopListCount.erase(Act);
    LoopListTime.erase(Act);
}

// ---- State ----------------------------------------------------------------------------------------------

void Player::SetPlaying(bool Value)
{
    // Setting the current value again does nothing, so the several places that end a playback may
    // each call this without repeating the host's side effects.
    if (Value == fPlaying)
        return;
    SkipStopAction = false;
    if (Value) {
        // The pointer position at the start is what PlayMacro moves back to at the end when
        // fRestoreMousePos is set.
        LastMousePos = Input().GetMousePos();
        Input().ClearHeldInput();
        LastFocusTime = 0;
        LastLinesCount = 0;
        LastTotalLinesCount = 0;
        WaitForText.clear();
        WaitForKey = 0xFFFF;
    }
    // The flag changes before the host is called, so a host that calls back with the same value
    // returns at the check above.
    fPlaying = Value;
    m_estimateDoc = nullptr;
    if (fPaused) {
        // Stopping a paused playback: nothing is pressed again; the window only learns it is no longer paused.
        fPaused = false;
        m_host.SetPaused(false);
    }
    // Clearing IsRunningFromLxb here means that anything depending on it, such as writing the
    // variable file in PlayMacro, has to happen before the stop.
    if (!Value) {
        ForceRepeatCount = 0;
        Input().ReleaseHeldInput();
        RestoreLoopDescriptions();
        IsRunningFromLxb = false;
    }
    m_host.SetPlaying(Value);
    if (!Value)
        UpdateStatus(0); // a running loop writes the status before every action
}

// Pausing releases the held input and remembers the front window and the selected action; resuming
// restores the input and raises that window if it had a process. PausedRepeatCount goes into the
// status text at the end, so a caller sets it before pausing.
void Player::SetPaused(bool Value)
{
    if (Value == fPaused)
        return;
    fPaused = Value;
    m_estimateDoc = nullptr;
    if (Value) {
        Input().ReleaseHeldInput();
        WndBeforePause = FrontAppWindowInfo(*m_services.windows);
        const int row = m_host.SelectedRow();
        if (row >= 0)
            PausedOnAct = m_host.ActionOfRow(row);
        // Cleared on every pause, so a caller that wants the resumed run to end at a given action
        // sets PauseEndAct after SetPaused(true), as PlayMacro does.
        PauseEndAct = nullptr;
    } else {
        Input().RestoreHeldInput();
        if (WndBeforePause.PID > 0)
            RaiseWindowByScript(*m_services.windows, WndBeforePause);
    }
    m_host.SetPaused(Value);
    UpdateStatus(PausedRepeatCount);
}

// There is no check for an unchanged value: each call with true resets the modifier counters of
// the current macro.
void Player::SetRepeatEnabled(bool Value)
{
    fRepeatEnabled = Value;
    if (Value)
        ResetModifierCounters(CurrentMacro());
}

// kActionTypeNone passes even without a document; any other kind needs one in which it is active.
// PlayMacro steps over an action that fails this test.
bool Player::IsKindShown(const TMacroFile* Doc, int Kind)
{
    return Kind == kActionTypeNone || (Doc != nullptr && Doc->IsKindActive(Kind));
}

// ---- Shared services ------------------------------------------------------------------------------------

Player::WaitEnd Player::WaitWhilePlaying(int64_t Ms, int64_t StepMs, bool ProcessMessages, const WaitTick& Tick)
{
    // Waits up to Ms on the monotonic clock, so a change of the system time does not stretch or
    // cut the wait. Done means Tick returned true, Elapsed that the time ran out, Interrupted that
    // playing stopped or paused.
    platform::IClock& clock = *m_services.clock;
    const int64_t start = clock.monoMs();
    // The floor raises short steps: with a floor of 10, a step of 1 sleeps 10 ms at a time.
    const int64_t step = std::max(StepMs, m_waitStepFloorMs);
    if (Ms <= 0) {
        // No time to wait, but what is awaited may be there already: one look, and no message-loop turn.
        if (!Running())
            return WaitEnd::Interrupted;
        return Tick && Tick(0) ? WaitEnd::Done : WaitEnd::Elapsed;
    }
    for (;;) {
        if (!Running())
            return WaitEnd::Interrupted;
        const int64_t elapsed = clock.monoMs() - start;
        if (elapsed >= Ms)
            return WaitEnd::Elapsed;
        if (ProcessMessages) {
            // Event handlers can stop or pause the playback, hence the second look at Running
            // before sleeping.
            m_services.runLoop->processEvents(0);
            if (!Running())
                return WaitEnd::Interrupted;
        }
        // The last sleep is cut to what is left: 25 ms in steps of 10 sleeps about 10, 10 and 5.
        // Tick then looks once more before the time-out is tested, so something that appears
        // during the last step still counts as found.
        clock.sleepMs(std::min(step, Ms - elapsed));
        if (Tick && Tick(clock.monoMs() - start))
            return WaitEnd::Done;
    }
}

Player::WaitEnd Player::WaitForSearch(TMacroAction* Act, const std::function<bool()>& Look)
{
    // The guard clears the countdown and the hint on every way out, including an exception thrown
    // by Look.
    const auto cleanup = qScopeGuard([this, Act] {
        UpdateWaitCountdown(0, 0, Act);
        WithdrawWaitHint();
    });
    // Widened before multiplying, since a 32-bit int would overflow for long waits: 3,000,000 s is
    // 3,000,000,000 ms.
    const int64_t timeoutMs = int64_t(Act->GetFieldValueInt(Field::Delay)) * 1000;
    if (timeoutMs <= 0) // the caller has looked once already
        return Running() ? WaitEnd::Elapsed : WaitEnd::Interrupted;
    return WaitWhilePlaying(timeoutMs, 1, true, [&](int64_t elapsed) {
        UpdateWaitCountdown(elapsed, timeoutMs, Act);
        return Look();
    });
}

// Events are not processed here, so a stop that arrives as an event takes effect at the next
// message turn, after the pause.
void Player::PauseNoMessages(int64_t Ms)
{
    WaitWhilePlaying(Ms, 1, false);
}

// The pauses enclose the clicks: Count 2 gives pause, click, pause, click, pause, 30 ms in all.
// Press and release follow each other with nothing between them, so the button is not left down. A
// Count of 0 only pauses.
void Player::ClickAtPointer(int Button, int Count)
{
    constexpr int64_t kClickPauseMs = 10;
    PauseNoMessages(kClickPauseMs);
    for (int i = 0; i < Count; ++i) {
        Input().SimulateMouseButton(Button, true, true);
        Input().SimulateMouseButton(Button, false, true);
        PauseNoMessages(kClickPauseMs);
    }
}

void Player::ProcessMessageTurns()
{
    m_services.runLoop->processEvents(1);
    m_services.runLoop->idleTurn();
}

// The action's own file comes first, so an action of an embedded macro resolves its labels there
// and not in the outer macro. Without one, the document being played is used, then the current
// macro.
TMacroFile* Player::DocOf(const TMacroAction* Act) const
{
    if (Act != nullptr && Act->ParentFile() != nullptr)
        return Act->ParentFile();
    return m_playingDoc != nullptr ? m_playingDoc : CurrentMacro();
}

int Player::ResolveTarget(TMacroAction* Act, TActionField Field, int Index)
{
    const TMacroFile* doc = DocOf(Act);
    if (doc == nullptr || Act == nullptr)
        return -1;
    return doc->FindActionWithLabelEx(Act->GetFieldValueText(Field), Index);
}

// Index changes only when the label is found; a missing label leaves it as it was and returns
// wcrWrongTarget, which PlayMacro treats as a failure.
TWaitCheckResult Player::JumpToTarget(TMacroAction* Act, TActionField Field, int& Index)
{
    const int target = ResolveTarget(Act, Field, Index);
    if (target < 0)
        return TWaitCheckResult::wcrWrongTarget;
    Index = target;
    return TWaitCheckResult::wcrOK;
}

// The choice sits in the high word of Delay. Next moves on with wcrOK; Restart leaves Index to
// PlayMacro, which sets it to the start of the range. Stop and a found time-out label both return
// wcrTimeout, and PlayMacro tells them apart by Index: -1 ends the pass, a valid index continues
// there. A value outside the four choices returns Otherwise with Index untouched.
TWaitCheckResult Player::ApplyTimeoutChoice(TMacroAction* Act, int& Index, TWaitCheckResult Otherwise)
{
    switch (static_cast<TimeoutChoice>(HiWord(Act->Delay()))) {
    case TimeoutChoice::Next:
        Index += 1;
        return TWaitCheckResult::wcrOK;
    case TimeoutChoice::Restart:
        return TWaitCheckResult::wcrRestart;
    case TimeoutChoice::Stop:
        Index = -1;
        return TWaitCheckResult::wcrTimeout;
    case TimeoutChoice::TimeoutLabel: {
        const TWaitCheckResult jump = JumpToTarget(Act, Field::TimeoutLabel, Index);
        return jump == TWaitCheckResult::wcrOK ? TWaitCheckResult::wcrTimeout : jump;
    }
    }
    return Otherwise;
}

int Player::EffectiveSpeed(const TMacroFile* Doc)
{
    return EffectivePlaybackSpeed(Doc != nullptr ? Doc->Speed() : 100);
}

// At speed 200, 1000 ms become 500; at 50 they become 2000. No document, or a stored speed of 0 or
// less, counts as 100.
int64_t Player::ScaleBySpeed(int64_t Ms, const TMacroFile* Doc)
{
    return ScaleDurationToSpeed(Ms, EffectiveSpeed(Doc));
}

// ---- Dispatch ---------------------------------------------------------------------------------------------

int Player::ExecuteBasicAction(TMacroAction* Act, int Index)
{
    // The result is the number of list actions used up, which PlayMacro adds to its index. It is 1
    // except for input actions, where PlayInputAction decides.
    const int kind = Act->ActionType();
    if (isProgrammingKind(kind)) {
        ExecuteProgrammingAction(Act, Index, nullptr);
        return 1;
    }
    switch (kind) {
    case ak::MouseMove:
    case ak::MouseButton:
    case ak::MouseWheel:
    case ak::MouseClick:
    case ak::Key:
    case ak::KeyPress:
    case ak::Characters:
    case ak::TextOutput:
        return PlayInputAction(Act, Index);
    case ak::Run:
        RunProgram(Act);
        break;
    case ak::EmbedMacro:
        PlayEmbeddedMacro(Act);
        break;
    case ak::AIText:
        DoOpenAIText(Act);
        break;
    case ak::Beep:
        PlayBeep();
        break;
    case ak::Calculation:
        ExecuteCalculation(Act);
        break;
    case ak::Phrase:
        RunProgram(Act);
        PauseNoMessages(kPhrasePauseMs);
        break;
    case ak::AIImageAnalysis:
        DoOpenAIPic(Act);
        break;
    case ak::AIImageGeneration:
        DoOpenAIGenPic(Act);
        break;
    case ak::AIEditImage:
        DoOpenAIEditPic(Act);
        break;
    case ak::SaveVariable:
        SaveVariableToFile(Act);
        break;
    case ak::WebExtract:
        ExecuteWebExtract(Act);
        break;
    default: // 7 (after its wait), 13, -1
        break;
    }
    return 1;
}

// There are two ways to advance. With HasResult true the executor has moved Index itself and
// Consumed stays 0; with HasResult false the action was a basic one and Consumed says how far to
// step. A new kind must follow one of them, or the loop would repeat or skip actions.
TWaitCheckResult Player::DispatchAction(TMacroAction* Act, int& Index, bool& HasResult, int& Consumed,
                                        int64_t& PlayTimeMs)
{
    using R = TWaitCheckResult;
    HasResult = true;
    Consumed = 0;
    try {
        switch (Act->ActionType()) {
        case ak::Condition:
            ExecuteCondition(Act, Index);
            return R::wcrOK;
        case ak::WindowChange:
            return ExecuteWindowAction(Act, Index, false, false);
        case ak::WaitPixel:
            return DoWaitForPixel(Act, Index);
        case ak::WaitScreenChange:
            return WaitForScreenChange(Act, Index);
        case ak::SearchImage:
            return ExecuteFindImage(Act, Index, false, false, {});
        case ak::SmartClick: {
            // The click happens only after a successful search; any other result goes back
            // unclicked, so time-out and restart work as for a plain image search.
            const R found = ExecuteFindImage(Act, Index, UseGreyScaleForClicks, false, {});
            if (found == R::wcrOK)
                ClickAtPointer(Act->Param1(), Act->Param2());
            return found;
        }
        case ak::AIObjectSearch:
            return DoAIFindPos(Act, Index, {});
        case ak::OcrSearch:
            return ExecuteFindText(Act, Index, false, {});
        case ak::GetBarcode:
            return ExecuteGetBarcode(Act, Index, false, {});
        case ak::GetText:
            return ExecuteGetText(Act, Index, false, {});
        case ak::GetImage:
            return ExecuteGetImage(Act, Index);
        case ak::WaitHotkey:
        case ak::WaitTextInput:
        case ak::WaitFileChange:
        case ak::WaitUntilTime:
            return WaitForInputOrTime(Act, Index);
        case ak::Notification:
            ExecuteNotification(Act, Index);
            return R::wcrOK;
        case ak::MessageBox:
            ExecuteMessageBox(Act, Index);
            return R::wcrOK;
        case ak::GotoLabel:
            return ExecuteGoto(Act, Index);
        case ak::RepeatFromLabel:
            return ExecuteRepeat(Act, Index);
        case ak::Wait:
            // Only the wait itself is done here; the break leads on to ExecuteBasicAction, which
            // does nothing more for this kind and returns 1.
            PlayTimeMs += PlayWaitAction(Act);
            break;
        case ak::Characters:
        case ak::TextOutput:
            // Text is not typed while the program's own window is in front; the result goes to
            // PlayMacro, which reports it and ends the pass.
            if (IsOwnAppFrontmost(*m_services.windows))
                return R::wcrOwnWindow;
            break;
        default:
            break;
        }
        HasResult = false;
        Consumed = ExecuteBasicAction(Act, Index);
        return R::wcrOK;
    } catch (const std::exception&) {
        // Set again because the exception may come from ExecuteBasicAction, after HasResult became
        // false. With false and Consumed 0 the loop would run the same action again instead of
        // reporting the error.
        HasResult = true;
        return R::wcrInternalError;
    } catch (...) {
        HasResult = true;
        return R::wcrInternalError;
    }
}

// ---- Play loop --------------------------------------------------------------------------------------------

void Player::ResetPlayState()
{
    TMacroFile* doc = CurrentMacro();
    PlayStartTime = m_services.clock->now();
    ResetModifierCounters(doc);
    LastOCRText.clear();
    LoopListTime.clear();
    LoopListCount.clear();
    PendingModifiers().Clear();
    // Old values are cleared before the exchange file is read, so the variables handed over
    // survive the reset.
    VariableStore().ClearValues();
    if (IsRunningFromLxb) {
        LoadVarFile(varFileName(fCurrentFileName), [](const QString& name, const QString& value) {
            VariableStore().SetVariable(name, value, nullptr);
        });
    }
}

bool Player::StartPass(int From, int To, TMacroFile* Doc, bool KeepState, bool IsRepetition, bool CheckWindowFirst)
{
    CurrentActionType = -1;
    MousePosWndOffset = QPoint(0, 0);
    m_estimateDoc = nullptr;
    // An embedded macro skips this block and so shares the variables, loop counts and play time of
    // the macro that plays it.
    if (Doc == CurrentMacro()) {
        PausedOnAct = nullptr;
        PauseEndAct = nullptr;
        // The state is kept when the caller asks for it with KeepState, and on a repetition unless
        // ffResetStateOnRepeat is set.
        if (!KeepState && !(IsRepetition && !ffResetStateOnRepeat))
            ResetPlayState();
        m_host.SetStatusText(StatusLabel::PlayTime, FormatPlayTime(0));
    }
    const MacroActionList& list = Doc->ActionList();
    // A range that starts with a window action needs no check, as that action handles its window
    // itself. The bounds also cover an empty list or range.
    if (CheckWindowFirst && From <= To && From >= 0 && From < list.Count() &&
        list.Items(From)->ActionType() != ak::WindowChange) {
        TMacroAction* window = nullptr;
        TWaitCheckResult check = TWaitCheckResult::wcrOK;
        try {
            check = CheckPrecedingWindow(Doc, From, window, From > 0);
        } catch (...) {
            check = TWaitCheckResult::wcrInternalError;
        }
        if (window != nullptr)
            BubbleAction = window;
        if (check != TWaitCheckResult::wcrOK && !DontFailFirstWndCheck) {
            ReportPlayResult(check);
            SetPlaying(false);
            return false;
        }
    }
    // PlayMacro adds 1 for each visible, enabled action, so a pass from index 0 shows 1 at its
    // first one.
    Doc->SetPlayPosition(From);
    return true;
}

// Plays the actions From to To, both included, and then the remaining repeats. Embedded macros
// come back here as nested calls, where isCurrent is false: these update the embed progress and
// leave end handling, resume data and after-play work to the outer call.
void Player::PlayMacro(int From, int To, int Repeats, TMacroFile* Doc, bool KeepState, bool IsRepetition,
                       bool CheckWindowFirst)
{
    if (Doc == nullptr)
        return;
    PlayLevelGuard level(*this, Doc, m_playingDoc, m_playDepth);
    const bool isCurrent = Doc == CurrentMacro();
    // Only the outermost call clears the flag, so a failure in an embedded macro is still known
    // when the outer macro sets m_playEnd.
    if (m_playDepth == 1)
        m_playFailed = false;
    MacroActionList& list = Doc->ActionList();
    try {
        // One turn per pass. A repetition plays the next pass here rather than in a nested call, so any repeat
        // count runs in constant stack.
        for (;;) {
            From = std::max(From, 0); // a resume point that no longer exists starts at the top
            if (!StartPass(From, To, Doc, KeepState, IsRepetition, CheckWindowFirst)) {
                // The window check failed before the first action: a run that quits afterwards quits now too.
                m_playFailed = true;
                if (isCurrent) {
                    m_playEnd = TPlayEnd::Failed;
                    if (m_host.ExitRequested())
                        m_host.CloseAndTerminate();
                }
                return;
            }

            int index = From;
            // Counted per pass: each repetition may restart up to kMaxRestarts times again.
            int restarts = 0;
            int64_t playTimeMs = 0;
            bool failed = false; // the pass ended on a failure or on a "stop" time-out
            while (index <= To) {
                if (!Running())
                    break;
                if (index >= list.Count()) { // the document shrank under the running range
                    index = To + 1;
                    break;
                }
                TMacroAction* act = list.Items(index);
                // Hidden path points skip this block, so they change no row or status, take no
                // message turn and cannot act as breakpoints. They are still dispatched below.
                if (act->Visible() && act->Enabled()) {
                    CurrentActionType = act->ActionType();
                    Doc->SetPlayPosition(Doc->PlayPosition() + 1);
                    if (isCurrent) {
                        if (act->ShowInList()) {
                            const int row = m_host.RowOfAction(act);
                            if (row >= 0)
                                m_host.SelectAndShowRow(row);
                        }
                        m_statusRepeats = Repeats;
                        UpdateStatus(Repeats);
                    } else {
                        UpdateEmbedProgress(Doc);
                    }
                    ProcessMessageTurns();
                    // Stop or Pause arrived during the turns: the action has not run, so a resume starts
                    // with it and a stop leaves it unplayed.
                    if (!Running())
                        break;
                    // When play resumes on the breakpoint itself, KeepState with index equal to
                    // From lets the action run; otherwise it would pause there again at once.
                    if (fBreakpointsEnabled && act->IsBreakpoint() && !(KeepState && index == From)) {
                        PausedRepeatCount = Repeats;
                        SetPaused(true);
                        if (To < list.Count())
                            PauseEndAct = list.Items(To);
                        break;
                    }
                }

                int last = index;
                int consumed = 0;
                const int kind = act->ActionType();
                if (IsKindShown(Doc, kind) && act->Enabled()) {
                    ApplyFieldBindings(act->TrueSubActions(), index);
                    // DispatchAction may move index, so the played position is kept for the path
                    // duration and the expiry of modifiers.
                    const int played = index;
                    bool hasResult = false;
                    const TWaitCheckResult result = DispatchAction(act, index, hasResult, consumed, playTimeMs);
                    if (hasResult) {
                        // For GetImage any result but wcrOK ends the pass, even a restart request
                        // or a time-out that jumps to a label.
                        const bool stopOnAny = kind == ak::GetImage && result != TWaitCheckResult::wcrOK;
                        // Nine restarts are granted; the tenth request falls into the branch below
                        // and ends the pass as a failure. Consumed is 0 here, so the next turn
                        // starts exactly at From.
                        if (!stopOnAny && result == TWaitCheckResult::wcrRestart && restarts < kMaxRestarts) {
                            index = From;
                            ++restarts;
                        } else if (result != TWaitCheckResult::wcrOK) {
                            BubbleAction = act;
                            ReportPlayResult(result);
                            // A repeat block's "stop" after its last pass is a planned end, not a time-out.
                            if (result == TWaitCheckResult::wcrTimeout && index < 0 && kind != ak::RepeatFromLabel)
                                ReportTimeoutStop(act);
                            // A time-out with a valid index has jumped to its label, so play goes
                            // on there; every other failure stops.
                            if (stopOnAny || result != TWaitCheckResult::wcrTimeout || index < 0) {
                                failed = true;
                                break;
                            }
                        }
                    } else {
                        // Index of the last action used up: starting at 3 with 4 consumed gives 6,
                        // and modifiers expire from 7 on.
                        last = played + consumed - 1;
                    }
                    if (kind == ak::MouseMove) {
                        // As recorded, each move counts its own duration. In the other modes one
                        // movement covers the whole path, so the durations of the moves that
                        // follow are summed.
                        const int64_t duration = Doc->PathMode() == kPathModeAsRecorded
                                                     ? act->GetFieldValueInt(Field::MoveDuration)
                                                     : MousePathDuration(played, Doc);
                        playTimeMs += ScaleBySpeed(duration, Doc);
                    }
                } else {
                    consumed = 1;
                }

                index += consumed;
                // An executor can return wcrOK and still leave a negative index; that is reported
                // as a wrong target before the index is used on the list.
                if (index < 0) {
                    BubbleAction = act;
                    ReportPlayResult(TWaitCheckResult::wcrWrongTarget);
                    failed = true;
                    break;
                }
                ExpirePendingModifiers(last + 1, Doc);
                // A stop during the action has cleared the play time already; it stays cleared.
                if (isCurrent && fPlaying)
                    m_host.SetStatusText(StatusLabel::PlayTime, FormatPlayTime(playTimeMs));
            }

            if (failed)
                m_playFailed = true;
            // A failure inside an embedded macro ends the whole playback, as it would in the macro itself.
            if (failed && !isCurrent && Running())
                SetPlaying(false);
            // A jump past To and a list that shrank also count as played to the end.
            const bool playedToEnd = index > To;
            if (playedToEnd && Repeats >= 2) {
                if (isCurrent) {
                    m_statusRepeats = Repeats - 1;
                    UpdateStatus(Repeats - 1);
                }
                PauseNoMessages(kRepetitionPauseMs);
                // Later passes cover the whole document even if the first was a part: a run of 5
                // to 8 in a list of 20 repeats as 0 to 19. The resume flags and the window check
                // apply to the first pass only. Repeats 3 plays passes with 3, 2 and 1 left.
                From = 0;
                To = list.Count() - 1;
                Repeats -= 1;
                KeepState = false;
                IsRepetition = true;
                CheckWindowFirst = false;
                continue;
            }
            if (isCurrent) {
                // A stop during the last action (a wait it cut short) moved past the end: stopped all the same.
                m_playEnd = m_playFailed              ? TPlayEnd::Failed
                            : playedToEnd && Running() ? TPlayEnd::PlayedToEnd
                                                       : TPlayEnd::Stopped;
                if (playedToEnd) {
                    if (Doc->InitRepeatCount() <= 1)
                        ShowMissingLoopHint();
                    if (fRestoreMousePos) {
                        // The start position is a place on the desktop: the offset of a window action
                        // does not apply to it.
                        Input().SimulateMouseMove(LastMousePos.x(), LastMousePos.y(), false);
                        LastRelativePos = LastMousePos;
                    }
                    // This has to come before SetPlaying(false) below, which clears
                    // IsRunningFromLxb.
                    if (IsRunningFromLxb)
                        SaveVarFile(varFileName(fCurrentFileName), VariableStore().VarValues());
                    SendExecEndSignal();
                }
                // This returns without stopping the playback; PlayLevelGuard does that as the call
                // leaves.
                if (m_host.ExitRequested()) {
                    m_host.CloseAndTerminate();
                    return;
                }
                if (fPaused) {
                    // Also a pause by the Pause command: Resume plays the rest of this run (its range and its
                    // passes still to come), not one pass to the document's end.
                    PausedRepeatCount = Repeats;
                    // Kept as an action rather than an index, so edits to the list during the
                    // pause do not shift the end. ForgetAction clears it if that action is
                    // deleted.
                    PauseEndAct = To < list.Count() ? list.Items(To) : nullptr;
                    if (index >= 0 && index < To && index < list.Count() && list.Items(index)->Visible()) {
                        const int row = m_host.RowOfAction(list.Items(index));
                        if (row >= 0)
                            m_host.SelectAndShowRow(row);
                    }
                } else if (fPlaying) {
                    // The playback is stopped first, so the after-play action runs with the window
                    // already out of its playing state.
                    SetPlaying(false);
                    if (playedToEnd) {
                        RunAfterPlayAction();
                        const int row = m_host.SelectedRow();
                        // The selection stays put on the last row: with 10 rows, row 9 does not
                        // move.
                        if (SelectNextAfterPlay && row >= 0 && row < m_host.RowCount() - 1)
                            m_host.SelectAndShowRow(row + 1);
                    }
                }
            }
            return;
        }
    } catch (...) {
        // A host or model failure outside the executors: the playback ends (the guard resets the state).
        m_playFailed = true;
        if (isCurrent)
            m_playEnd = TPlayEnd::Failed;
        if (Running())
            SetPlaying(false);
    }
}

} // namespace qv
