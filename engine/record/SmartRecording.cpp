// SPDX-License-Identifier: GPL-3.0-or-later
// The smart-recording commands and the turning of a recorded click into a SmartClick action.
#include "engine/record/Recorder.h"

#include "engine/input/IO.h"
#include "engine/screen/ScreenUtils.h"
#include "engine/search/SmartCapture.h"
#include "model/MacroActions.h"
#include "model/MacroTypes.h"
#include "platform/Platform.h"

#include <algorithm>

namespace qv {

namespace {

constexpr int kMove = 0, kClick = 3, kSmartClick = 18;
constexpr int kClickGapMs = 10;

/// The action itself, or the last of the hidden mouse moves directly behind a move.
TMacroAction* lastPathPointOf(MacroActionList& list, TMacroAction* action)
{
    int index = list.IndexOf(action);
    if (index < 0)
        return nullptr;
    if (action->ActionType() == kMove)
        while (index + 1 < list.Count() && list[index + 1]->ActionType() == kMove && !list[index + 1]->Visible())
            ++index;
    return list[index];
}

} // namespace

bool Recorder::beginSmartCommand()
{
    m_host.StopPlaying();
    return !m_host.IsDlgShowing();
}

void Recorder::recordBehindRows()
{
    Inserting = false;
    Appending = m_host.HasRows();
    if (Appending)
        m_host.ClearSelection();
}

void Recorder::startSmartRecording()
{
    SmartRecording = true;
    StartRecording();
    m_host.RecordingStarted();
}

void Recorder::RecSmartActExecute()
{
    if (!beginSmartCommand())
        return;
    recordBehindRows();
    if (!m_host.DoNewFile())
        return;
    RecordStart = m_host.Document().ActionList().Count();
    LastAction = nullptr;
    MovesOnly = false;
    startSmartRecording();
}

void Recorder::RecSmartAppendActExecute()
{
    if (!beginSmartCommand())
        return;
    recordBehindRows();
    MacroActionList& list = m_host.Document().ActionList();
    RecordStart = list.Count();
    LastAction = list.isEmpty() ? nullptr : list[list.Count() - 1];
    if (LastAction != nullptr)
        MovesOnly = LastAction->ActionType() == kMove;
    startSmartRecording();
}

void Recorder::RecSmartInsertActExecute()
{
    if (!beginSmartCommand())
        return;
    TMacroAction* selected = m_host.SelectedAction();
    if (selected == nullptr || m_host.SelectedRowIsLast()) {
        RecSmartAppendActExecute();
        return;
    }
    MacroActionList& list = m_host.Document().ActionList();
    TMacroAction* anchor = lastPathPointOf(list, selected);
    if (anchor != nullptr) {
        LastAction = anchor;
        MovesOnly = anchor->ActionType() == kMove;
        Inserting = true;
        Appending = false;
        RecordStart = list.IndexOf(anchor) + 1;
    } else {
        recordBehindRows();
        RecordStart = list.Count();
    }
    startSmartRecording();
}

uint64_t Recorder::takeSwallowedPresses(int button)
{
    uint64_t swallowed = 0;
    for (int b = 0; b < int(m_swallowedSeen.size()); ++b) {
        const uint64_t now = HookSwallowedPresses(b);
        if (b == button)
            swallowed = now - m_swallowedSeen[size_t(b)];
        m_swallowedSeen[size_t(b)] = now;
    }
    return swallowed;
}

void Recorder::SmartRecTimerTimer()
{
    m_smartTimer.active = false;
    armWake();
    if (!fRecording || LastAction == nullptr || LastAction->ActionType() != kClick)
        return;
    m_host.HideSmartStatus();
    m_cutAction = LastAction;
    const QPoint clickPt(m_cutAction->Param3(), m_cutAction->Param4());
    const int button = m_cutAction->Param1();
    const int clicks = std::max(1, int(m_cutAction->Count()));
    const bool wholeDesktop = LastWindowDesktop || LastWindow.WID == -1;
    const QRect region = wholeDesktop ? GetDesktopRect(*m_services.displays) : LastWindow.Bounds;
    platform::IClock& clock = *m_services.clock;
    platform::IRunLoop& runLoop = *m_services.runLoop;

    m_input.SimulateMouseMove(kPointerParkingXY, kPointerParkingXY, false);
    runLoop.processEvents(0);
    clock.sleepMs(kPointerParkingSettleMs);
    QImage capture = wholeDesktop ? CaptureDesktop(*m_services.screenCapture, *m_services.displays)
                                  : CaptureWindow(*m_services.screenCapture, *m_services.displays, LastWindow);
    m_input.SimulateMouseMove(clickPt.x(), clickPt.y(), false);
    clock.sleepMs(kClickGapMs);
    runLoop.processEvents(0);
    m_input.SimulateMouseMove(clickPt.x(), clickPt.y(), false);

    // The clicks the hook swallowed go on to the application; their echo through the hook is not recorded.
    // A click that came faster than the hook could start holding buttons back (straight from our window onto
    // the target), or that the hook cannot hold back at all, has reached the application already: it is not
    // posted a second time. By now the hook has counted every press it swallowed.
    const int heldBack = int(std::min<uint64_t>(uint64_t(clicks), takeSwallowedPresses(button)));
    if (heldBack > 0) {
        IgnoreNextMouseActions = 2 * heldBack;
        setBlockMouseKeys(false);
        for (int i = 0; i < heldBack; ++i) {
            m_input.SimulateMouseButton(button, true, true);
            clock.sleepMs(kClickGapMs);
            runLoop.processEvents(0);
            m_input.SimulateMouseButton(button, false, true);
        }
    }
    runLoop.processEvents(0);

    if (capture.isNull() || !fRecording || m_cutAction == nullptr || region.width() <= 0) {
        m_cutAction = nullptr;
        return;
    }
    const double scale = double(capture.width()) / double(region.width());
    const QPoint pointPx(int(roundHalfEven((clickPt.x() - region.left()) * scale)),
                         int(roundHalfEven((clickPt.y() - region.top()) * scale)));
    m_host.PlaceSmartStatus(clickPt);
    m_host.ShowSmartStatus(TRecStatus::rcWorking);
    runLoop.processEvents(0);
    QImage picture;
    if (fRecording && m_cutAction != nullptr) {
        const auto algorithm = TImageSearchAlgorithm(DefImgSearchAlgo);
        const float tolerance = algorithm == TImageSearchAlgorithm::Features
                                    ? 50.0f
                                    : float(DefImgSearchTolerance) / 100.0f * 255.0f;
        picture = SmartCaptureAtPoint(capture, pointPx, &BreakRecording, DefUseGreyScaleForClicks, algorithm,
                                      tolerance);
    }
    if (!picture.isNull() && m_cutAction != nullptr) {
        TMacroAction* smart = m_cutAction;
        const int32_t count = smart->Count();
        smart->SetActionType(kSmartClick);
        smart->SetParam2(count);
        smart->SetCount(1);
        smart->SetDelay(MakeLong(120, uint16_t(TimeoutChoice::TimeoutLabel)));
        smart->SetImageData(picture);
        m_host.RefreshRow(smart);
        m_host.ShowSmartStatus(TRecStatus::rcOK);
    } else {
        m_host.ShowSmartStatus(TRecStatus::rcWarn);
    }
    m_cutAction = nullptr;
    LastTime = clock.monoMs();
    if (m_services.bell)
        m_services.bell->bell();
}

} // namespace qv
