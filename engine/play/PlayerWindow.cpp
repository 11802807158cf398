// SPDX-License-Identifier: GPL-3.0-or-later
// Window action and display check: waiting for a recorded window, raising it, optionally putting it back
// into its recorded rectangle, and the window offset that later pointer actions add; the comparison of a
// loaded file's display layout with the present displays.
#include "engine/play/Player.h"

#include "engine/play/ActionKindIds.h"
#include "engine/play/DisplayLayout.h"
#include "engine/screen/WindowUtils.h"
#include "model/ActionFields.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "platform/Platform.h"

namespace qv {

namespace {

constexpr int64_t kWindowWaitStepMs = 2;
constexpr int64_t kRaiseSettleMs = 300;
/// How long the window manager may take to bring a raised window's process to the front, or to move or
/// resize a window as asked.
constexpr int64_t kRaiseTakesMs = 2000;
/// How often a window being moved is looked at (each look lists the windows).
constexpr int64_t kMoveWaitStepMs = 10;
constexpr int kTextDifferentDisplays = 90;
constexpr int kTextMoreInfo = 198;

bool found(const TOSXWindowInfo& info)
{
    return info.WID != -1;
}

} // namespace

TWaitCheckResult Player::ExecuteWindowAction(TMacroAction* Act, int& Index, bool CheckOnly, bool AnyTitle)
{
    using R = TWaitCheckResult;
    const TMacroFile* current = CurrentMacro();
    if (current != nullptr && !IsKindShown(current, ak::WindowChange)) {
        // Filtered out: nothing happens. The loop moves on only through Index, so step past the action
        // (left unchanged it would run again for ever).
        if (!CheckOnly)
            Index += 1;
        return R::wcrOK;
    }
    MousePosWndOffset = QPoint(0, 0);

    platform::IWindows& windows = *Services().windows;
    const QString app = Act->GetFieldValueText(Field::AppOrFile);
    const QString title = Act->GetFieldValueText(Field::WindowTitle);
    TOSXWindowInfo info = FindWindowByName(windows, app, title);
    if (!found(info) && AnyTitle)
        info = FindWindowByName(windows, app, QStringLiteral("*"));
    if (CheckOnly && !found(info)) {
        Index = -1;
        return R::wcrTimeout;
    }

    if (!found(info)) {
        const int64_t timeoutMs = int64_t(Act->GetFieldValueInt(Field::Delay)) * 1000;
        const WaitEnd end = WaitWhilePlaying(timeoutMs, kWindowWaitStepMs, true, [&](int64_t elapsed) {
            UpdateWaitCountdown(elapsed, timeoutMs, Act);
            info = FindWindowByName(windows, app, title);
            return found(info);
        });
        if (end == WaitEnd::Elapsed) {
            const R result = ApplyTimeoutChoice(Act, Index);
            UpdateWaitCountdown(0, 0, Act);
            return result;
        }
    }
    UpdateWaitCountdown(0, 0, Act);
    WithdrawWaitHint();
    if (!Running())
        return R::wcrOK;

    HideWaitHint();
    PauseNoMessages(kRaiseSettleMs);
    RaiseWindowByScript(windows, info);
    // The window manager raises and focuses in its own time. The actions that follow look at the front window
    // (a search in it, keys for it), so the window is waited for; one that cannot come to the front (another
    // program keeps it there) still gets them, a little later.
    const auto inFront = [&](int64_t) { return windows.frontmostAppPid() == info.PID; };
    if (!inFront(0))
        WaitWhilePlaying(kRaiseTakesMs, kWindowWaitStepMs, true, inFront);
    LastWindow = info;

    const int32_t options = LoWord(Act->ExtraData());
    const bool keepPosition = (options & 0xFF) != 0;
    const bool keepSize = (options >> 8) != 0;
    const QPoint targetPos = keepPosition ? info.Bounds.topLeft() : QPoint(Act->Param1(), Act->Param2());
    const QSize targetSize = keepSize ? info.Bounds.size() : QSize(Act->Param3(), Act->Param4());
    QPoint windowPos = info.Bounds.topLeft();
    if (fFixWindowRect && (info.Bounds.topLeft() != targetPos || info.Bounds.size() != targetSize)) {
        const TWindowFit fit =
            FitWindowRect(Services().displays->displays(), info.Bounds, QRect(targetPos, targetSize));
        if (fit.Outcome == TWindowFit::BadSize)
            return R::wcrBadSize;
        if (fit.Outcome == TWindowFit::SetBounds) {
            SetWindowBoundsByScript(windows, info, fit.Bounds.x(), fit.Bounds.y(), fit.Bounds.width(),
                                    fit.Bounds.height());
            // The window manager moves the window in its own time too. The actions that follow look for what
            // the window shows where it is going (a click found on a window still where it was lands where
            // it is no more), so the window is waited for until it has left its old bounds: a manager may
            // put it a little apart from where it was asked to, or keep it where it is; then the actions get
            // it anyway, a little later.
            const auto moved = [&](int64_t) {
                for (const platform::WindowEntry& e : windows.windowsFrontToBack())
                    if (e.wid == info.WID)
                        return e.bounds != info.Bounds;
                return true; // gone: nothing to wait for
            };
            if (!moved(0))
                WaitWhilePlaying(kRaiseTakesMs, kMoveWaitStepMs, true, moved);
            LastFocusTime = Services().clock->monoMs();
            windowPos = fit.AtTarget ? targetPos : fit.Bounds.topLeft();
        }
    }
    MousePosWndOffset = windowPos - targetPos;

    ExecuteSetVarSubActions(Act->TrueSubActions(), Index, Act);
    Index = ResolveTarget(Act, Field::TargetLabel, Index);
    return R::wcrOK;
}

TWaitCheckResult Player::CheckPrecedingWindow(TMacroFile* Doc, int Index, TMacroAction*& Act, bool AnyTitle)
{
    if (Doc == nullptr)
        return TWaitCheckResult::wcrOK;
    const MacroActionList& list = Doc->ActionList();
    for (int i = std::min(Index, list.Count() - 1); i >= 0; --i) {
        TMacroAction* candidate = list[i];
        if (candidate->ActionType() == ak::WindowChange && candidate->Enabled()) {
            Act = candidate;
            int at = i;
            return ExecuteWindowAction(candidate, at, true, AnyTitle);
        }
    }
    return TWaitCheckResult::wcrOK;
}

void Player::CheckDisplayConfig(const TSysInfoHeader& DesktopRect, const std::vector<TQVXMonitorInfo>& Displays)
{
    if (RelativeMoveOn())
        return;
    TStoredDisplayLayout stored;
    stored.SysInfo = DesktopRect;
    stored.Displays = Displays;
    stored.FormatVersion = LoadFormatVersion;
    stored.WriterVersion = LoadFileVersion;
    const std::vector<platform::DisplayInfo> current = Services().displays->displays();
    if (!DisplayConfigDiffers(stored, current, fSilentStart))
        return;
    MonitorCompareText = DisplayDifferenceDetails(stored, current);
    Host().ShowHintPanel(UiText(kTextDifferentDisplays), UiText(kTextMoreInfo), kDisplayHintTag);
}

} // namespace qv
