// SPDX-License-Identifier: GPL-3.0-or-later
// Screen and input waits: pixel colour, screen change, hot key, text input, file change; area capture.
#include "engine/play/Player.h"

#include "engine/OverlayHooks.h"
#include "engine/input/HookClient.h"
#include "engine/input/IO.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/SearchArea.h"
#include "engine/screen/WindowUtils.h"
#include "engine/search/LabColor.h"
#include "model/ActionFields.h"
#include "model/FileMonitor.h"
#include "model/MacroTypes.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace qv {

namespace {

/// Steps of the waits: the pixel poll thread looks every 10 ms, the input waits every 1 ms.
constexpr int64_t kPixelPollMs = 10;
constexpr int64_t kInputPollMs = 1;
/// The screen-change wait looks every 10 ms.
constexpr int64_t kScreenPollMs = 10;
/// A window action's move or resize settles for this long before an area is captured.
constexpr int64_t kWindowSettleMs = 300;

/// Whether the screen pixel read shows the colour within the CIE76 tolerance. A point off the screen shows
/// no colour at all, not black.
bool pixelMatches(std::optional<uint32_t> pixel, uint32_t colour, float tolerance)
{
    return pixel.has_value() && ColorDistanceLab(*pixel, colour) <= tolerance;
}

/// What the pixel wait shares with its poll thread. Each flag has one writer; the target is read-only.
struct PixelPoll {
    std::atomic<bool> running{true}; ///< written by the waiting executor
    std::atomic<bool> found{false};  ///< written by the poll thread
    QPoint point;
    uint32_t colour = 0;
    float tolerance = 0;
};

/// The poll thread of one pixel wait: every 10 ms it reads the pixel (on its own connection to the display)
/// until it matches or the wait ends. Joined when the wait leaves, so it never outlives the capture service.
class PixelPollThread
{
public:
    PixelPollThread(platform::IScreenCapture& capture, std::shared_ptr<PixelPoll> poll)
        : m_poll(std::move(poll))
        , m_thread([&capture, poll = m_poll] {
            while (poll->running.load(std::memory_order_acquire)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPixelPollMs));
                if (!poll->running.load(std::memory_order_acquire))
                    return;
                if (pixelMatches(capture.pixel(poll->point.x(), poll->point.y()), poll->colour, poll->tolerance)) {
                    poll->found.store(true, std::memory_order_release);
                    return;
                }
            }
        })
    {
    }
    ~PixelPollThread()
    {
        m_poll->running.store(false, std::memory_order_release);
        m_thread.join();
    }
    PixelPollThread(const PixelPollThread&) = delete;
    PixelPollThread& operator=(const PixelPollThread&) = delete;

private:
    std::shared_ptr<PixelPoll> m_poll;
    std::thread m_thread;
};

} // namespace

// ---- Overlay ---------------------------------------------------------------------------------------------

void Player::ShowPixelOverlay(const TMacroAction* Act, bool AutoHide)
{
    if (m_overlays == nullptr || (AutoHide && !fShowOverlayVis))
        return;
    const TMacroFile* doc = DocOf(Act);
    const int index = doc != nullptr ? doc->ActionList().IndexOf(Act) : -1;
    const QPoint point = QPoint(Act->Param1(), Act->Param2()) + Host().WindowShiftForAction(Act);
    m_overlays->ShowPixelMarker(index, point, uint32_t(Act->Param3()), AutoHide, [this](int Index, TMacroFile*) {
        const TMacroAction* selected = Host().ActionOfRow(Host().SelectedRow());
        const TMacroFile* current = CurrentMacro();
        return selected != nullptr && current != nullptr && current->ActionList().IndexOf(selected) == Index;
    });
}

// ---- Wait for a pixel colour (kind 9) ----------------------------------------------------------------------

TWaitCheckResult Player::DoWaitForPixel(TMacroAction* Act, int& Index)
{
    auto poll = std::make_shared<PixelPoll>();
    poll->point = QPoint(Act->Param1(), Act->Param2()) + MousePosWndOffset;
    poll->colour = uint32_t(Act->Param3());
    poll->tolerance = float(Act->Param4());
    platform::IScreenCapture& capture = *m_services.screenCapture;

    const auto succeed = [&] {
        ExecuteSetVarSubActions(Act->TrueSubActions(), Index, Act);
        return JumpToTarget(Act, Field::TargetLabel, Index);
    };
    if (pixelMatches(capture.pixel(poll->point.x(), poll->point.y()), poll->colour, poll->tolerance))
        return succeed();

    ShowPixelOverlay(Act, false);
    const int64_t timeout = int64_t(Act->GetFieldValueInt(Field::Delay)) * 1000;
    WaitEnd end = WaitEnd::Interrupted;
    {
        PixelPollThread thread(capture, poll);
        end = WaitWhilePlaying(timeout, kInputPollMs, true, [&](int64_t elapsed) {
            if (poll->found.load(std::memory_order_acquire))
                return true;
            UpdateWaitCountdown(elapsed, timeout, Act);
            return false;
        });
    } // the thread is told to stop and has ended here

    UpdateWaitCountdown(0, 0, Act);
    if (m_overlays != nullptr)
        m_overlays->HidePixelMarker();
    WithdrawWaitHint();
    HideWaitHint();

    switch (end) {
    case WaitEnd::Done:
        return succeed();
    case WaitEnd::Elapsed:
        return ApplyTimeoutChoice(Act, Index);
    case WaitEnd::Interrupted:
        break;
    }
    return TWaitCheckResult::wcrOK; // paused or stopped: the action plays again on resume
}

// ---- Wait for a screen change (kind 41) --------------------------------------------------------------------

TWaitCheckResult Player::WaitForScreenChange(TMacroAction* Act, int& Index)
{
    const TFindPictureSource area = SearchAreaOf(*Act);
    if (AreaUsesFrontWindow(area) && IsOwnAppFrontmost(*m_services.windows))
        return TWaitCheckResult::wcrOwnWindow;
    const TSearchAreaCapture reference = CaptureSearchArea(m_services, area, ActionRect(*Act));
    if (reference.image.isNull()) {
        Index = -1;
        return TWaitCheckResult::wcrInternalError;
    }

    const int64_t timeout = int64_t(Act->GetFieldValueInt(Field::Delay)) * 1000;
    std::optional<QPoint> changePx;
    const WaitEnd end = WaitWhilePlaying(timeout, kScreenPollMs, true, [&](int64_t elapsed) {
        UpdateWaitCountdown(elapsed, timeout, Act);
        changePx = FindScreenChange(reference.image, CaptureSearchArea(m_services, area, ActionRect(*Act)).image);
        return changePx.has_value();
    });

    UpdateWaitCountdown(0, 0, Act);
    WithdrawWaitHint();
    switch (end) {
    case WaitEnd::Done:
        break;
    case WaitEnd::Elapsed:
        return ApplyTimeoutChoice(Act, Index);
    case WaitEnd::Interrupted:
        // Paused: nothing to report, the wait runs again on resume. Stopped: the loop ends anyway.
        return fPaused ? TWaitCheckResult::wcrOK : TWaitCheckResult::wcrWndError;
    }

    HideWaitHint();
    const QPoint point = QPoint(int(std::lround(changePx->x() / reference.scale)),
                                int(std::lround(changePx->y() / reference.scale)))
                         + reference.rectPt.topLeft();
    if (LoWord(Act->Count()) != 0) {
        MoveMouseToFoundPoint(point, HiWord(Act->Param5()) == 1);
        const uint16_t clicks = HiWord(Act->Count());
        ClickAtPointer(clicks >> 8, clicks & 0xFF);
    }
    LastFoundPos = point;
    ExecuteSetVarSubActions(Act->TrueSubActions(), Index, Act);
    return JumpToTarget(Act, Field::TargetLabel, Index);
}

std::optional<QPoint> Player::FindScreenChange(const QImage& Reference, const QImage& Current)
{
    if (Current.isNull())
        return std::nullopt; // nothing read this time: no change seen
    if (Current.size() != Reference.size())
        return QPoint(0, 0); // the area changed its size: that is a change, at its top-left corner
    const QImage a = Reference.convertToFormat(QImage::Format_ARGB32);
    const QImage b = Current.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (ra[x] != rb[x])
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

void Player::WaitAfterWindowMove()
{
    if (LastFocusTime == 0)
        return;
    const int64_t since = m_services.clock->monoMs() - LastFocusTime;
    if (since >= 0 && since < kWindowSettleMs)
        PauseNoMessages(kWindowSettleMs - since);
}

QImage Player::CaptureActionArea(QRect& Rect, int Area)
{
    const auto area = TFindPictureSource(Area);
    if (AreaUsesFrontWindow(area) && IsOwnAppFrontmost(*m_services.windows))
        return {};
    WaitAfterWindowMove();
    TSearchAreaCapture capture = CaptureSearchArea(m_services, area, Rect);
    if (area != TFindPictureSource::Desktop && !capture.image.isNull())
        Rect = capture.rectPt;
    return capture.image;
}

// ---- Waits for a hot key, a typed text or a file change (kinds 14, 15, 19) ---------------------------------

void Player::HandleWaitInputKey(int KeyCode, int Char, bool Down)
{
    // A release of a key not seen pressed belongs to a press from before the wait.
    if (!Down && !Input().IsKeyHeld(KeyCode))
        return;
    Input().SetKeyHeld(KeyCode, Down);
    if (!WaitActionRunning || !Down)
        return;
    if (!WaitForText.isEmpty()) {
        const int typed = TInputUtilities::TypedChar(KeyCode, Char);
        if (typed > 0 && Char >= 32) {
            UserInputBuffer += QChar(char16_t(typed));
            if (UserInputBuffer.endsWith(WaitForText, Qt::CaseSensitive))
                WaitActionRunning = false;
        }
    } else if (WaitForKey >= 0 && Input().ShortcutFromPressedKeys(uint8_t(KeyCode)) == TExShortcut(WaitForKey)) {
        WaitActionRunning = false;
    }
}

TFileMonitor& Player::FileMonitor()
{
    if (!FM) {
        FM = std::make_unique<TFileMonitor>();
        // The main window's change handler: the awaited change ends the wait; the entry goes (Stop stays true).
        FM->SetOnFileChange([this](TFileMonitor&, const QString&, bool&) { WaitActionRunning = false; });
    }
    return *FM;
}

/// Everything a wait for input takes over, given back on every way out.
class WaitInputScope
{
public:
    WaitInputScope(Player& player, TMacroAction* act) : m_player(player), m_act(act) {}
    ~WaitInputScope()
    {
        m_player.WaitActionRunning = false;
        m_player.WaitForKey = -1;
        m_player.WaitForText.clear();
        m_player.UserInputBuffer.clear();
        if (!m_file.isEmpty())
            m_player.FileMonitor().StopFileMonitoring(m_file);
        if (m_ownHook) {
            RemoveInputHook();
            // No hook sees these keys let go any more: held, they would join the shortcut of a later wait
            // and be released again at the end of the playback.
            for (int key : m_pressedHere)
                m_player.Input().SetKeyHeld(key, false);
        }
        m_player.UpdateWaitCountdown(0, 0, m_act);
    }
    WaitInputScope(const WaitInputScope&) = delete;
    WaitInputScope& operator=(const WaitInputScope&) = delete;

    void watchFile(const QString& file) { m_file = file; }
    void ownHook() { m_ownHook = true; }
    /// The wait's own hook hands each key event on to the player, noting the keys it sees go down.
    void onOwnHookKey(int KeyCode, int Char, bool Down)
    {
        if (Down && !m_player.Input().IsKeyHeld(KeyCode))
            m_pressedHere.push_back(KeyCode);
        m_player.HandleWaitInputKey(KeyCode, Char, Down);
    }

private:
    Player& m_player;
    TMacroAction* m_act;
    QString m_file;
    bool m_ownHook = false;
    std::vector<int> m_pressedHere;
};

TWaitCheckResult Player::WaitForInput(TMacroAction* Act, int& Index)
{
    WaitInputScope scope(*this, Act);
    const int kind = Act->ActionType();
    if (kind == ak::WaitHotkey) {
        WaitForKey = LoWord(Act->Param1());
    } else if (kind == ak::WaitTextInput) {
        WaitForText = Act->GetFieldValueText(Field::Text);
        UserInputBuffer.clear();
    } else {
        const QString file = GetActionFilePath(Field::AppOrFile, Act);
        FileMonitor().StartFileMonitoring(file, TFileChange(Act->Param1() & 0xFF));
        scope.watchFile(file.trimmed());
    }
    WaitActionRunning = true;
    // Keys reach the wait through whoever owns the input hook during playback (the main window forwards them
    // to HandleWaitInputKey); without one, the wait watches them itself while it runs.
    if (kind != ak::WaitFileChange && InstalledHookClient() == nullptr) {
        InstallInputHook(m_services, [&scope](THookActionType action, intptr_t p1, intptr_t, intptr_t p3,
                                              intptr_t p4, bool) {
            if (action == THookActionType::Key)
                scope.onOwnHookKey(int(p1), int(p3), p4 != 0);
        });
        scope.ownHook();
    }

    const int64_t limit = int64_t(Act->GetFieldValueInt(Field::Delay)) * 1000;
    const WaitEnd end = WaitWhilePlaying(limit, kInputPollMs, true, [&](int64_t elapsed) {
        if (!WaitActionRunning)
            return true;
        UpdateWaitCountdown(elapsed, limit, Act);
        return false;
    });
    if (end == WaitEnd::Done) {
        ExecuteSetVarSubActions(Act->TrueSubActions(), Index, Act);
        return JumpToTarget(Act, Field::TargetLabel, Index);
    }
    return ApplyTimeoutChoice(Act, Index); // also after a pause or a stop
}

} // namespace qv
