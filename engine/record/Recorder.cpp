// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/record/Recorder.h"

#include "engine/input/IO.h"
#include "engine/play/Player.h"
#include "engine/screen/WindowUtils.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/MacroTypes.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "platform/InputHook.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// Kinds the recorder creates or looks at.
constexpr int kMove = 0, kButton = 1, kWheel = 2, kClick = 3, kKeyDownUp = 4, kKeyPress = 5, kChars = 6,
              kWait = 7, kWindow = 8, kSmartClick = 18;
constexpr int kEscapeKey = 53;
// Texts of the abort notification and hint panel.
constexpr int kTextAborted = 64, kTextAbortHint = 195, kTextAbortLink = 196, kAbortHintTag = 5;
constexpr int kAbortNotificationMs = 3000;

bool isKind(const TMacroAction* action, int kind)
{
    return action != nullptr && action->ActionType() == kind;
}

/// Application or title of a window action: "|" doubled; empty gives "????"; a title gets wildcards round it.
QString windowPart(const QString& text, bool wildcards)
{
    if (text.isEmpty())
        return QStringLiteral("????");
    const QString escaped = EscapeSeparator(text, u'|');
    return wildcards ? u'*' + escaped + u'*' : escaped;
}

} // namespace

Recorder::Recorder(platform::PlatformServices& services, TInputUtilities& input, IRecorderHost& host)
    : m_services(services)
    , m_input(input)
    , m_host(host)
{
    m_destroyedHandler = AddActionDestroyedHandler([this](const TMacroAction* action) {
        if (action == LastAction)
            LastAction = nullptr;
        for (ClickPictures& pictures : m_cutBatch)
            if (pictures.click.action == action)
                pictures.click.action = nullptr;
        for (PendingSmartClick& click : m_waitingClicks)
            if (click.action == action)
                click.action = nullptr;
    });
    m_wake.setSingleShot(true);
    QObject::connect(&m_wake, &QTimer::timeout, [this] { ProcessTimers(); });
}

Recorder::~Recorder()
{
    RemoveActionDestroyedHandler(m_destroyedHandler);
    if (fRecording)
        RemoveInputHook();
}

// ---- The hook ----

void Recorder::DoHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                            intptr_t Param4, bool Injected)
{
    switch (Action) {
    case THookActionType::MouseMove:
        OnHookMove(int(Param1), int(Param2), Injected);
        break;
    case THookActionType::MouseButton:
        OnHookButton(int(Param1), Param4 != 0, QPoint(int(Param2), int(Param3)), Injected);
        break;
    case THookActionType::MouseWheel:
        OnHookWheel(int(Param1), int(Param2), Injected);
        break;
    case THookActionType::Key:
        OnHookKey(int(Param1), int(Param2), int(Param3), Param4 != 0, Injected);
        break;
    case THookActionType::ModifierChange:
        break;
    }
}

THookCallback Recorder::HookCallback()
{
    return [this](THookActionType Action, intptr_t P1, intptr_t P2, intptr_t P3, intptr_t P4, bool Injected) {
        DoHookAction(Action, P1, P2, P3, P4, Injected);
    };
}

bool Recorder::isTakenKey(TExShortcut Key)
{
    const THookClient* client = InstalledHookClient();
    return client != nullptr && std::find(client->TakenKeys().begin(), client->TakenKeys().end(), Key)
                                    != client->TakenKeys().end();
}

void Recorder::StartInputHook()
{
    if (!doNoHook)
        InstallInputHook(m_services, HookCallback());
}

// ---- Helpers ----

int64_t Recorder::elapsed()
{
    return m_services.clock->monoMs() - LastTime;
}

bool Recorder::waitDue(int64_t e) const
{
    return LastAction != nullptr && (e > m_settings.fMinSleepInterval || isKind(LastAction, kWait));
}

std::unique_ptr<TMacroAction> Recorder::newAction(int kind)
{
    auto action = std::make_unique<TMacroAction>(&m_host.Document());
    action->SetActionType(TActionType(kind));
    return action;
}

TMacroAction* Recorder::addAction(std::unique_ptr<TMacroAction> action)
{
    TMacroAction* previous = LastAction;
    TMacroAction* added = Inserting && previous != nullptr ? m_host.InsertActionAfter(previous, std::move(action))
                                                           : m_host.AppendAction(std::move(action), previous);
    LastAction = added;
    if (!isKind(added, kWait))
        LastTime = m_services.clock->monoMs();
    if (!isKind(added, kMove))
        MovesOnly = false;
    return added;
}

int Recorder::insertionIndex() const
{
    const MacroActionList& list = m_host.Document().ActionList();
    if (Inserting && LastAction != nullptr)
        return list.IndexOf(LastAction);
    return list.Count() - 1;
}

void Recorder::combineFrom(TMacroAction* action)
{
    const MacroActionList& list = m_host.Document().ActionList();
    const int index = Inserting ? list.IndexOf(action) : list.Count() - 1;
    if (m_host.CombineActions(index, -1, false) > 0) {
        // A merge of the newest pair leaves its survivor where the pair began.
        LastAction = list[index - 1];
    } else {
        m_host.RefreshRow(action);
    }
}

void Recorder::deleteAt(int index)
{
    m_host.DeleteAction(index);
}

void Recorder::setBlockMouseKeys(bool on)
{
    SetHookBlockMouseKeys(on);
}

bool Recorder::isOwnInterfaceAt(const QPoint& P)
{
    return IsOwnWindowAtPoint(*m_services.windows, P) || m_host.OwnsScreenPoint(P);
}

bool Recorder::IsOverOwnWindow(const QPoint& P)
{
    return m_host.MainWindowVisible() && IsOwnWindowAtPoint(*m_services.windows, P);
}

void Recorder::RefreshLastActionRow()
{
    m_host.RefreshRow(LastAction);
}

bool Recorder::IsIgnoredModifierPress(int KeyCode, bool Down) const
{
    if (!Down)
        return false;
    return (KeyCode == ModifierKey::Control && (IgnoreState & ssCtrl) != 0)
           || (KeyCode == ModifierKey::Shift && (IgnoreState & ssShift) != 0)
           || (KeyCode == ModifierKey::Option && (IgnoreState & ssAlt) != 0);
}

bool Recorder::WaitForModifierRelease(int TimeoutMs)
{
    const int64_t start = m_services.clock->monoMs();
    while (m_input.CurrentModifierFlags() != 0) {
        if (m_services.clock->monoMs() - start >= TimeoutMs)
            return false;
        m_services.clock->sleepMs(1);
    }
    return true;
}

bool Recorder::playing()
{
    return m_player != nullptr ? m_player->fPlaying : m_host.Playing();
}

bool Recorder::paused()
{
    return m_player != nullptr ? m_player->fPaused : m_host.Paused();
}

bool Recorder::pauseOnMouse() const
{
    return m_player != nullptr ? m_player->fPauseOnMouse : fPauseOnMouse;
}

bool Recorder::pauseOnKeys() const
{
    return m_player != nullptr ? m_player->fPauseOnKeys : fPauseOnKeys;
}

void Recorder::stopPlaying()
{
    if (m_player != nullptr)
        m_player->SetPlaying(false);
    else
        m_host.StopPlaying();
}

void Recorder::AbortPlayback(int bubbleKind)
{
    stopPlaying();
    m_host.ShowNotification(UiText(kTextAborted), bubbleKind, kAbortNotificationMs);
    if (m_host.ShowInterruptedHint())
        m_host.ShowHintPanel(UiText(kTextAbortHint), UiText(kTextAbortLink), kAbortHintTag);
}

// ---- Recording helpers ----

void Recorder::RecordWait(int64_t Ms)
{
    const int32_t ms = int32_t(std::clamp<int64_t>(Ms, 0, INT32_MAX));
    if (isKind(LastAction, kWait)) {
        LastAction->SetParam1(ms);
        LastAction->SetDelay(ms);
        RefreshLastActionRow();
        return;
    }
    auto wait = newAction(kWait);
    wait->SetParam1(ms);
    wait->SetDelay(ms);
    addAction(std::move(wait));
}

void Recorder::RecordMouseMove(QPoint StartPos, QPoint EndPos, int64_t Delay)
{
    const int32_t delay = int32_t(std::clamp<int64_t>(Delay, 0, INT32_MAX));
    const bool lastIsMove = isKind(LastAction, kMove);
    if (m_host.Document().SaveMousePath() || !lastIsMove) {
        auto move = newAction(kMove);
        move->SetParam1(StartPos.x());
        move->SetParam2(StartPos.y());
        move->SetParam3(EndPos.x());
        move->SetParam4(EndPos.y());
        move->SetDelay(lastIsMove ? delay : 50);
        addAction(std::move(move));
        return;
    }
    LastAction->SetParam3(EndPos.x());
    LastAction->SetParam4(EndPos.y());
    LastAction->SetDelay(int32_t(std::clamp<int64_t>(int64_t(LastAction->Delay()) + delay, 0, INT32_MAX)));
    if (LastAction->Visible())
        RefreshLastActionRow();
    LastTime = m_services.clock->monoMs();
}

void Recorder::RecordWindowChange(bool AtPointer)
{
    const auto displays = m_services.displays->displays();
    if (!displays.empty() && LastMousePos.y() < displays.front().workAreaPt.top())
        return;
    const TOSXWindowInfo info = AtPointer ? WindowAtPoint(*m_services.windows, LastMousePos)
                                          : FrontAppWindowInfo(*m_services.windows);
    if (info.WID < 0 || info.WID == LastWindow.WID || IsOwnProcess(*m_services.windows, info.PID))
        return;
    LastWindow = info;
    LastWindowDesktop = info.AppName == u"Finder" && info.WndName.isEmpty();
    auto window = newAction(kWindow);
    window->SetText(windowPart(info.AppName, false) + u'|' + windowPart(info.WndName, true) + u'|');
    window->SetParam1(info.Bounds.left());
    window->SetParam2(info.Bounds.top());
    window->SetParam3(info.Bounds.width());
    window->SetParam4(info.Bounds.height());
    window->SetParam5(-1);
    window->SetDelay(MakeLong(120, uint16_t(TimeoutChoice::Stop)));
    addAction(std::move(window));
    if (SmartRecording)
        ActivateProcess(*m_services.windows, info.PID);
}

// ---- Handlers ----

void Recorder::OnHookMove(int X, int Y, bool Injected)
{
    if (fRecording && SmartRecording) {
        LastMousePos = QPoint(X, Y);
        setBlockMouseKeys(!IsOverOwnWindow(LastMousePos));
        // The badge shows only while the pointer rests: moving on, the user may press again at once, and the
        // screen is captured at that press, before this program could take the badge away.
        if (m_host.SmartStatusShowing())
            m_host.HideSmartStatus();
        if (!m_waitingClicks.empty())
            restartSmartTimer(); // the pause that cuts them comes once the pointer rests, off the last target
        return;
    }
    if (fRecording) {
        const QPoint pos(X, Y);
        if (pos == LastMousePos)
            return;
        int64_t e = elapsed();
        if (LastAction != nullptr && e <= m_settings.fMinMouseInterval
            && std::abs(X - LastMousePos.x()) <= m_settings.fMinMouseDelta
            && std::abs(Y - LastMousePos.y()) <= m_settings.fMinMouseDelta)
            return;
        const QPoint start = LastMousePos;
        LastMousePos = pos;
        if (waitDue(e)) {
            RecordWait(e);
            e = 1;
        }
        RecordMouseMove(start, LastMousePos, e);
        return;
    }
    if (!pauseOnMouse() || Injected || m_host.IsDlgShowing())
        return;
    ++MouseMovesBeforePause;
    if (MouseMovesBeforePause < MouseMovesToAbort) {
        startTimer(m_mouseResetTimer, MouseResetMs, false, false);
        return;
    }
    if (playing() && !paused())
        AbortPlayback(RecorderBubble::btMousePaused);
    else
        m_host.CancelCountdown();
}

void Recorder::OnHookButton(int Button, bool Down, const QPoint& At, bool Injected)
{
    if (!fRecording) {
        // A press on one of our own windows, our tray icon or our menus is a command to us (Pause, Stop, the
        // Variable Explorer), not the user taking the pointer back: it must reach its target instead of ending
        // the playback.
        if (pauseOnKeys() && !Injected && Down && !m_host.IsDlgShowing() && !isOwnInterfaceAt(m_input.GetMousePos())) {
            if (playing() && !paused())
                AbortPlayback(RecorderBubble::btMousePaused);
            else
                m_host.CancelCountdown();
        }
        return;
    }

    LogMessage(QStringLiteral("Mouse button %1 action %2").arg(Button).arg(int(Down)));
    if (SmartRecording)
        LastMousePos = At; // where the press came: the pointer may have moved on since
    if (Down && IsOverOwnWindow(LastMousePos)) {
        LogMessage(QStringLiteral("Mouse button action ignore -> own app"));
        return;
    }
    const MacroActionList& list = m_host.Document().ActionList();
    const int from = insertionIndex();
    if (!Down) {
        bool pressed = false;
        for (int i = from; i >= 0; --i) {
            const TMacroAction* a = list[i];
            const int kind = a->ActionType();
            if ((kind == kButton || kind == kClick || kind == kSmartClick) && a->Param1() == Button) {
                pressed = kind == kButton && a->Param2() == 1;
                break;
            }
        }
        if (!pressed) {
            LogMessage(QStringLiteral("Mouse button action ignore -> no down"));
            return;
        }
    }

    int64_t e = elapsed();
    const bool oppositeOfLast = isKind(LastAction, kButton) && LastAction->Param1() == Button
                                && (LastAction->Param2() == 1) != Down;
    const bool due = waitDue(e) && (m_settings.fMouseUpDownSleep || !oppositeOfLast);
    // Where the press or release came, as the hook saw it: on a busy machine this handler runs late, when the
    // pointer may have gone on to the next place already.
    if (m_settings.fMinMouseDelta > 1 && !SmartRecording)
        LastMousePos = At;

    bool moveNeeded = false;
    QPoint moveStart(0, 0);
    if (!SmartRecording) {
        const TMacroAction* lastPointer = nullptr;
        for (int i = from; i >= 0 && lastPointer == nullptr; --i) {
            const int kind = list[i]->ActionType();
            if (kind == kMove || kind == kButton || kind == kClick)
                lastPointer = list[i];
        }
        if (lastPointer == nullptr) {
            moveNeeded = true;
        } else {
            moveStart = QPoint(lastPointer->Param3(), lastPointer->Param4());
            moveNeeded = std::abs(moveStart.x() - LastMousePos.x()) >= m_settings.fMinMouseDelta
                         || std::abs(moveStart.y() - LastMousePos.y()) >= m_settings.fMinMouseDelta;
        }
    }

    if (due) {
        RecordWait(e);
        e = 1;
    } else if (!moveNeeded && !Down && isKind(LastAction, kButton) && LastAction->Param1() == Button
               && LastAction->Param2() == 1) {
        TMacroAction* click = LastAction;
        click->SetActionType(kClick);
        LastTime = m_services.clock->monoMs();
        LogMessage(QStringLiteral("Mouse button %1 action %2 convert to click").arg(Button).arg(int(Down)));
        combineFrom(click);
        if (SmartRecording)
            restartSmartTimer();
        else
            RecordWindowChange(true);
        return;
    }

    if (Down)
        RecordWindowChange(true);
    if (moveNeeded)
        RecordMouseMove(moveStart, LastMousePos, e);
    auto button = newAction(kButton);
    button->SetParam1(Button);
    button->SetParam2(Down ? 1 : 0);
    button->SetParam3(LastMousePos.x());
    button->SetParam4(LastMousePos.y());
    TMacroAction* added = addAction(std::move(button));
    LogMessage(QStringLiteral("Mouse button %1 action %2 added").arg(Button).arg(int(Down)));
    if (SmartRecording) {
        if (Down) {
            const bool wholeDesktop = LastWindowDesktop || LastWindow.WID == -1;
            m_waitingClicks.push_back({added, Button, LastMousePos, wholeDesktop ? TOSXWindowInfo{} : LastWindow});
            cutWaitingClicks(CutOccasion::NewPress);
        }
        restartSmartTimer();
    } else if (!Down) {
        RecordWindowChange(true);
    }
}

void Recorder::OnHookWheel(int Axis, int Delta, bool Injected)
{
    if (!fRecording) {
        // A wheel step that blocking holds back reached nothing: the playback goes on.
        const THookClient* hook = InstalledHookClient();
        if (pauseOnKeys() && !Injected && !(hook != nullptr && hook->BlockMouseWheel()))
            stopPlaying();
        return;
    }
    const int64_t e = elapsed();
    if (waitDue(e)) {
        RecordWait(e);
    } else if (m_settings.fCountSameActions && isKind(LastAction, kWheel) && LastAction->Param1() == Axis
               && LastAction->Param2() == Delta) {
        LastAction->SetCount(LastAction->Count() + 1);
        LastTime = m_services.clock->monoMs();
        RefreshLastActionRow();
        return;
    }
    auto wheel = newAction(kWheel);
    wheel->SetParam1(Axis);
    wheel->SetParam2(Delta);
    addAction(std::move(wheel));
    RecordWindowChange(true);
}

void Recorder::OnHookKey(int KeyCode, int Param2, int Char, bool Down, bool Injected)
{
    const bool printable = Char >= 32;
    const bool isModifier = KeyCode >= 0 && KeyCode <= 255 && IsModifierKeyCode(uint8_t(KeyCode));
    if (m_player != nullptr && m_player->WaitActionRunning) {
        // The attached player's wait for a hot key or a typed text takes every key event while it runs, by the
        // player's own rule; a held modifier's repeat is no new press (fNoModifierCount).
        if (!(Down && isModifier && m_player->Input().IsKeyHeld(KeyCode) && m_settings.fNoModifierCount))
            m_player->HandleWaitInputKey(KeyCode, Char, Down);
        return;
    }
    // The main window's stop state: the player's when one is attached.
    bool& skipStop = m_player != nullptr ? m_player->SkipStopAction : SkipStopAction;
    const TExShortcut stopKey = m_player != nullptr ? m_player->fStopHotkey : fStopHotkey;
    const bool ownWait = m_player == nullptr && WaitActionRunning; // without a player, this recorder's own
    bool ignored = false;
    if (fRecording || ownWait) {
        ignored = (!Down && !m_input.IsKeyHeld(KeyCode))
                  || (Down && isModifier && m_input.IsKeyHeld(KeyCode) && m_settings.fNoModifierCount);
        if (!ignored)
            m_input.SetKeyHeld(KeyCode, Down);
        if (ownWait && !ignored) {
            if (!WaitForText.isEmpty()) {
                const int typed = TInputUtilities::TypedChar(KeyCode, Char);
                if (Down && printable && typed > 0) {
                    UserInputBuffer += QChar(char16_t(typed));
                    if (UserInputBuffer.endsWith(WaitForText, Qt::CaseSensitive))
                        WaitActionRunning = false;
                }
            } else if (WaitForKey != NoWaitKey && m_input.ShortcutFromPressedKeys(uint8_t(KeyCode)) == WaitForKey) {
                WaitActionRunning = false;
            }
            return;
        }
    } else {
        m_input.SetKeyHeld(KeyCode, Down);
        ignored = IsIgnoredModifierPress(KeyCode, Down);
    }

    if (!ignored && stopKey != 0 && m_input.ShortcutFromPressedKeys(uint8_t(KeyCode)) == stopKey) {
        // The hot key is its press. The release is taken too, but stops nothing: after a played press of the
        // stop key (which sets SkipStopAction) it would otherwise stop the playback the press was spared.
        if (!Down)
            return;
        if (skipStop)
            skipStop = false;
        else
            m_host.StopActExecute();
        return;
    }

    if (!fRecording) {
        // Keys that blocking holds back reach no program: the user may type while the playback goes on. Escape
        // without a stop hot key still ends it (the way out when nothing else is set).
        const THookClient* hook = InstalledHookClient();
        const bool keysHeld = hook != nullptr && hook->BlockKeys();
        if (!ignored && Down && !Injected
            && ((pauseOnKeys() && !keysHeld) || (KeyCode == kEscapeKey && stopKey == 0))
            && !m_host.IsDlgShowing()) {
            if (playing() && !paused())
                AbortPlayback(RecorderBubble::btKeyPaused);
            else
                m_host.CancelCountdown();
        }
        return;
    }
    if (ignored || KeyCode < 0 || KeyCode >= int(m_pressedAs.size()))
        return;
    if (Down && isTakenKey(m_input.ShortcutFromPressedKeys(uint8_t(KeyCode)))) {
        // A key the hook takes from the user reached no program: it is no input to play again, nor is its
        // release.
        m_input.SetKeyHeld(KeyCode, false);
        return;
    }

    // A key is recorded the way its press was: as a typed character or as a key. A release pairs with that
    // press whatever was held or let go in between (Shift is often released before its letter), and a key
    // held down goes on the way it began.
    const int typed = TInputUtilities::TypedChar(KeyCode, Char);
    TPressedAs& pressedAs = m_pressedAs[size_t(KeyCode)];
    if (Down && pressedAs == TPressedAs::None) {
        // A key without a place on the keyboard can only be typed again as its character (without one, it
        // leaves nothing to play again, nor does its release).
        const bool unplaced = KeyCode == platform::kUnplacedKeyCode;
        const bool asChar = printable && typed > 0
                            && (unplaced || (m_settings.fKeysAsChars && m_input.HeldModifierWord() == 0));
        if (unplaced && !asChar) {
            m_input.SetKeyHeld(KeyCode, false);
            return;
        }
        pressedAs = asChar ? TPressedAs::Char : TPressedAs::Key;
    }
    const bool asChar = pressedAs == TPressedAs::Char;
    if (!Down)
        pressedAs = TPressedAs::None;
    if (asChar) {
        RecordWindowChange(false);
        if (!Down)
            return;
        const int64_t e = elapsed();
        const bool due = waitDue(e);
        if (m_settings.fCharsAsText && !due && isKind(LastAction, kChars)) {
            LastAction->SetText(LastAction->Text() + QChar(char16_t(typed)));
            LastAction->SetParam2(KeyCode);
            LastTime = m_services.clock->monoMs();
            RefreshLastActionRow();
            return;
        }
        if (due)
            RecordWait(e);
        auto chars = newAction(kChars);
        chars->SetText(QString(QChar(char16_t(typed))));
        chars->SetParam1(typed);
        chars->SetParam2(KeyCode);
        addAction(std::move(chars));
        return;
    }

    const int64_t e = elapsed();
    const bool due = waitDue(e);
    const bool sameKeyDown = isKind(LastAction, kKeyDownUp) && LastAction->Param1() == KeyCode
                             && LastAction->Param2() == Param2 && LastAction->Param3() > 0;
    if (!due && sameKeyDown) {
        if (Down) {
            if (!(isModifier && m_settings.fNoModifierCount))
                LastAction->SetCount(LastAction->Count() + 1);
            LastTime = m_services.clock->monoMs();
            RefreshLastActionRow();
            return;
        }
        if (LastAction->Count() <= 1) {
            TMacroAction* press = LastAction;
            press->SetActionType(kKeyPress);
            press->SetCount(1);
            LastTime = m_services.clock->monoMs();
            combineFrom(press);
            RecordWindowChange(false);
            return;
        }
    }
    if (due)
        RecordWait(e);
    if (Down)
        RecordWindowChange(false);
    auto key = newAction(kKeyDownUp);
    key->SetParam1(KeyCode);
    key->SetParam2(Param2);
    key->SetParam3(Down ? 1 : 0);
    key->SetParam4(Char);
    addAction(std::move(key));
    if (!Down)
        RecordWindowChange(false);
}

// ---- Start, stop and tidying ----

void Recorder::StartRecording()
{
    m_input.ClearHeldInput();
    m_pressedAs.fill(TPressedAs::None);
    LastWindow = TOSXWindowInfo{};
    LastWindowDesktop = true;
    RecordWindowChange(false);
    LastTime = m_services.clock->monoMs();
    BreakRecording = false;
    LastMousePos = m_input.GetMousePos();
    fRecording = true;
    m_waitingClicks.clear();
    m_pressCaptures.clear();
    StartInputHook();
    if (SmartRecording) {
        // Presses reach their windows as the user makes them; each is held only until the screen is captured.
        SetHookCaptureMouseKeys(true);
        setBlockMouseKeys(!IsOverOwnWindow(LastMousePos));
        (void)TakeHookPressCaptures(); // presses captured before this recording are none of its clicks
    } else {
        startTimer(m_sleepTimer, std::max(1, m_settings.fMinSleepInterval / 2), true, true);
    }
}

void Recorder::StopRecording()
{
    if (!fRecording)
        return;
    m_sleepTimer.active = false;
    m_smartTimer.active = false;
    armWake();
    if (SmartRecording && !m_cutting) {
        // The clicks made just before the stop were captured already: they become SmartClick actions too.
        cutWaitingClicks(CutOccasion::Stop);
    }
    if (!fRecording)
        return; // stopped meanwhile, while a picture was cut
    fRecording = false;
    BreakRecording = true;
    m_waitingClicks.clear();
    m_pressCaptures.clear();
    if (SmartRecording)
        m_host.HideSmartStatus();
    RemoveInputHook();
    CleanUpRecording();
}

void Recorder::CleanUpRecording()
{
    MacroActionList& list = m_host.Document().ActionList();
    if (!m_settings.fDoCleanUp || list.Count() < 2 || list.Count() <= RecordStart || RecordStart < 0)
        return;

    if (m_host.Document().SaveMousePath() && !MovesOnly && isKind(list[RecordStart], kMove)) {
        TMacroAction* lead = list[RecordStart];
        while (RecordStart + 1 < list.Count() && isKind(list[RecordStart + 1], kMove)) {
            const TMacroAction* next = list[RecordStart + 1];
            lead->SetParam1(next->Param1());
            lead->SetParam2(next->Param2());
            lead->SetParam3(next->Param3());
            lead->SetParam4(next->Param4());
            deleteAt(RecordStart + 1);
        }
        for (int i = RecordStart + 1; i < list.Count(); ++i) {
            const int kind = list[i]->ActionType();
            if (kind == kButton || kind == kClick || kind == kMove) {
                deleteAt(RecordStart);
                break;
            }
            if (kind == kKeyDownUp || kind == kKeyPress || kind == kWheel)
                break;
        }
    }

    // The end of the recording: behind the last action recorded while inserting, else the document's end.
    auto endIndex = [&] {
        const int last = Inserting && LastAction != nullptr ? list.IndexOf(LastAction) : -1;
        return last >= 0 ? last : list.Count() - 1;
    };
    // Key downs of keys still held (the stop hot key's modifiers among them) leave the recording first, so
    // that waits and moves before them count as trailing too. Typed characters stay: each reached its
    // program when its key went down, also when the key is still held.
    for (int i = endIndex(); i > RecordStart && i < list.Count(); --i) {
        const TMacroAction* a = list[i];
        const int key = isKind(a, kKeyDownUp) && a->Param3() >= 1 ? a->Param1() : -1;
        if (key >= 0 && m_input.IsKeyHeld(key)) {
            m_input.SetKeyHeld(key, false);
            const bool wasLast = a == LastAction;
            deleteAt(i);
            if (wasLast && Inserting)
                LastAction = list[i - 1];
        }
    }
    // Then trailing moves (unless the recording continues a move) and waits, until neither ends it.
    auto trailing = [&](int i) {
        return i > RecordStart && i < list.Count() && (isKind(list[i], kWait) || (!MovesOnly && isKind(list[i], kMove)));
    };
    for (int i = endIndex(); trailing(i); i = endIndex()) {
        const bool wasLast = list[i] == LastAction;
        deleteAt(i);
        if (wasLast && Inserting)
            LastAction = list[i - 1];
    }

    if (!list.isEmpty())
        m_host.SelectRowIfNoneSelected(list[endIndex()]);
}

// ---- Timers ----

void Recorder::SleepActionTimerTimer()
{
    const int64_t e = elapsed();
    if (waitDue(e))
        RecordWait(e);
}

void Recorder::startTimer(TClockTimer& timer, int64_t interval, bool repeating, bool restart)
{
    if (timer.active && !restart)
        return;
    timer.active = true;
    timer.repeating = repeating;
    timer.interval = interval;
    timer.due = m_services.clock->monoMs() + interval;
    armWake();
}

void Recorder::restartSmartTimer()
{
    startTimer(m_smartTimer, m_settings.fMinSleepInterval, false, true);
}

int64_t Recorder::NextTimerDueMs() const
{
    int64_t next = -1;
    for (const TClockTimer* t : {&m_sleepTimer, &m_mouseResetTimer, &m_smartTimer})
        if (t->active && (next < 0 || t->due < next))
            next = t->due;
    return next;
}

void Recorder::ProcessTimers()
{
    const int64_t now = m_services.clock->monoMs();
    for (;;) {
        TClockTimer* due = nullptr;
        for (TClockTimer* t : {&m_sleepTimer, &m_mouseResetTimer, &m_smartTimer})
            if (t->active && t->due <= now && (due == nullptr || t->due < due->due))
                due = t;
        if (due == nullptr)
            break;
        if (due->repeating)
            due->due = std::max(due->due + due->interval, now + 1);
        else
            due->active = false;
        if (due == &m_sleepTimer) {
            SleepActionTimerTimer();
        } else if (due == &m_mouseResetTimer) {
            MouseMovesBeforePause = 0;
        } else {
            SmartRecTimerTimer();
        }
    }
    armWake();
}

void Recorder::SetAutoWake(bool on)
{
    m_autoWake = on;
    armWake();
}

void Recorder::armWake()
{
    const int64_t next = NextTimerDueMs();
    if (!m_autoWake || next < 0) {
        m_wake.stop();
        return;
    }
    const int64_t wait = std::max<int64_t>(0, next - m_services.clock->monoMs());
    m_wake.start(int(std::min<int64_t>(wait, INT32_MAX)));
}

} // namespace qv
