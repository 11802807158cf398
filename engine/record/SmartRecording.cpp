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
#include <cstdlib>
#include <utility>

namespace qv {

namespace {

constexpr int kMove = 0, kButton = 1, kClick = 3, kSmartClick = 18;
/// How near the pointer may rest to a click for a pause to leave its picture for later, points.
constexpr int kRestingNearPt = 48;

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

void Recorder::SmartRecTimerTimer()
{
    m_smartTimer.active = false;
    armWake();
    if (fRecording)
        cutWaitingClicks(CutOccasion::Pause);
}

void Recorder::cutWaitingClicks(CutOccasion occasion)
{
    if (m_cutting)
        return;
    m_cutting = true;
    const bool badge = occasion == CutOccasion::Pause;
    for (;;) {
        // The pictures of every click that is done come first, before the badge could stand in one of them.
        m_cutBatch.clear();
        while (fRecording && !m_waitingClicks.empty()) {
            const PendingSmartClick click = m_waitingClicks.front();
            if (click.action != nullptr && click.action->ActionType() != kClick) {
                if (click.action->ActionType() == kButton && click.action->Param2() == 1
                    && occasion != CutOccasion::Stop)
                    break; // still held: it becomes a click, or the start of a drag, with its release
                m_waitingClicks.pop_front(); // not a click: nothing to cut
                continue;
            }
            if (occasion == CutOccasion::Pause) {
                // The pointer still rests on the target: its picture waits until the pointer has moved on.
                const QPoint off = m_input.GetMousePos() - click.point;
                if (std::max(std::abs(off.x()), std::abs(off.y())) <= kRestingNearPt)
                    break;
            }
            if (occasion == CutOccasion::NewPress) {
                // The newest press, and a click at its place right before it, may still merge into a double click.
                if (m_waitingClicks.size() < 2)
                    break;
                const PendingSmartClick& next = m_waitingClicks[1];
                if (m_waitingClicks.size() == 2 && next.point == click.point && next.button == click.button)
                    break;
            }
            m_waitingClicks.pop_front();
            if (click.action != nullptr) // else merged into the click after it, which has its own press
                m_cutBatch.push_back(picturesOf(click));
        }
        if (m_cutBatch.empty() || !fRecording)
            break;
        if (badge) {
            m_host.PlaceSmartStatus(LastMousePos);
            m_host.ShowSmartStatus(TRecStatus::rcWorking);
            m_services.runLoop->processEvents(0);
        }
        size_t cut = 0;
        for (size_t i = 0; i < m_cutBatch.size() && fRecording; ++i) {
            if (!cutSmartClick(m_cutBatch[i]))
                continue;
            ++cut;
            if (m_services.bell)
                m_services.bell->bell();
        }
        LastTime = m_services.clock->monoMs();
        if (badge)
            m_host.ShowSmartStatus(cut == m_cutBatch.size() ? TRecStatus::rcOK : TRecStatus::rcWarn);
    }
    m_cutBatch.clear();
    m_cutting = false;
}

Recorder::ClickPictures Recorder::picturesOf(const PendingSmartClick& click)
{
    ClickPictures pictures;
    pictures.click = click;
    const bool wholeDesktop = click.window.WID == -1;
    pictures.region = wholeDesktop ? GetDesktopRect(*m_services.displays) : click.window.Bounds;
    pictures.pressRegion = pictures.region;
    pictures.atPress = pressPicture(click, pictures.pressRegion);
    pictures.now = wholeDesktop ? CaptureDesktop(*m_services.screenCapture, *m_services.displays)
                                : CaptureWindow(*m_services.screenCapture, *m_services.displays, click.window);
    pictures.pointer = m_input.GetMousePos();
    return pictures;
}

QImage Recorder::pressPicture(const PendingSmartClick& click, QRect& region)
{
    for (platform::PressCapture& c : TakeHookPressCaptures())
        m_pressCaptures.push_back(std::move(c));
    // Captures come in the order of the presses: the ones before this click's are of presses that were not
    // recorded (or whose clicks are gone), and go.
    constexpr int slackPt = 3; // the hook reads the press's point a moment after the capture's
    const auto own = std::find_if(m_pressCaptures.begin(), m_pressCaptures.end(), [&](const platform::PressCapture& c) {
        const QPoint d = c.pos.toPoint() - click.point;
        return c.button == click.button && std::abs(d.x()) <= slackPt && std::abs(d.y()) <= slackPt;
    });
    if (own == m_pressCaptures.end())
        return {};
    const platform::PressCapture capture = std::move(*own);
    m_pressCaptures.erase(m_pressCaptures.begin(), own + 1);
    region = region.intersected(capture.screenPt);
    if (capture.screen.isNull() || region.isEmpty() || capture.screenPt.width() <= 0)
        return {};
    const double scale = double(capture.screen.width()) / double(capture.screenPt.width());
    const auto px = [scale](int v) { return int(roundHalfEven(v * scale)); };
    const QPoint origin = region.topLeft() - capture.screenPt.topLeft();
    return capture.screen.copy(QRect(px(origin.x()), px(origin.y()), px(region.width()), px(region.height())));
}

QImage Recorder::cutAt(QImage& shot, const QRect& region, const QPoint& clickPt)
{
    if (shot.isNull() || region.width() <= 0)
        return {};
    const double scale = double(shot.width()) / double(region.width());
    const QPoint pointPx(int(roundHalfEven((clickPt.x() - region.left()) * scale)),
                         int(roundHalfEven((clickPt.y() - region.top()) * scale)));
    const auto algorithm = TImageSearchAlgorithm(DefImgSearchAlgo);
    const float tolerance = algorithm == TImageSearchAlgorithm::Features
                                ? 50.0f
                                : float(DefImgSearchTolerance) / 100.0f * 255.0f;
    QImage picture = SmartClickCutAtPoint(shot, pointPx, &BreakRecording, DefUseGreyScaleForClicks, algorithm, tolerance);
    if (!picture.isNull()) {
        // Where the picture lies, in points: the cut grows round the click point alike on every side.
        const QSizeF sizePt = QSizeF(picture.size()) / scale;
        m_cutArea = QRectF(QPointF(clickPt) - QPointF(sizePt.width(), sizePt.height()) / 2, sizePt).toAlignedRect();
    }
    return picture;
}

bool Recorder::cutSmartClick(ClickPictures& pictures)
{
    // The screen as it is shows the target without the pointer's hover once the pointer has moved off it (the
    // user has gone on to the next click): that is what a playback finds there before its own click. With the
    // pointer still on or beside the target, the picture taken when the press came serves: the target before
    // the press reached it, hovered. Without that, the screen as it is serves all the same.
    constexpr int hoverMarginPt = 16;
    const QPoint clickPt = pictures.click.point;
    QImage picture = cutAt(pictures.now, pictures.region, clickPt);
    const bool hovered = !picture.isNull()
                         && m_cutArea.adjusted(-hoverMarginPt, -hoverMarginPt, hoverMarginPt, hoverMarginPt)
                                .contains(pictures.pointer);
    if ((picture.isNull() || hovered) && !pictures.atPress.isNull() && fRecording)
        if (QImage before = cutAt(pictures.atPress, pictures.pressRegion, clickPt); !before.isNull())
            picture = before;
    TMacroAction* smart = pictures.click.action;
    if (picture.isNull() || !fRecording || smart == nullptr)
        return false;
    const int32_t count = smart->Count();
    smart->SetActionType(kSmartClick);
    smart->SetParam2(count);
    smart->SetCount(1);
    smart->SetDelay(MakeLong(120, uint16_t(TimeoutChoice::TimeoutLabel)));
    smart->SetImageData(picture);
    m_host.RefreshRow(smart);
    return true;
}

} // namespace qv
