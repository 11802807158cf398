// SPDX-License-Identifier: GPL-3.0-or-later
// Image search, image capture and the pointer path to a found point.
#include "engine/play/Player.h"

#include "engine/input/IO.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/MousePath.h"
#include "engine/play/SearchArea.h"
#include "engine/screen/WindowUtils.h"
#include "engine/search/CornerFeatures.h"
#include "engine/search/PictureSearch.h"
#include "engine/search/SmartCapture.h"
#include "model/DesktopUtils.h"
#include "model/Log.h"
#include "model/ParamModifiers.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

#include <optional>
#include <vector>

namespace qv {

namespace {

/// Precision of the feature search that the automatic choice uses, and the corner count above which it
/// prefers the feature search.
constexpr int kAutoPrecision = 50;
constexpr int kAutoCornerLimit = 3;
/// A match that the pointer acts on is looked for again this long after it was found, and must be where it was:
/// a picture taken while a page still scrolls smoothly, or a window still slides, shows the target where it no
/// longer is. Some frames of a smooth animation pass in this time.
constexpr int64_t kConfirmGapMs = 50;

/// Everything one call of the picture search keeps between its tries.
struct NeedleSearch {
    TFindPictureSource area = TFindPictureSource::Desktop;
    QRect actionRect;
    QImage needle;
    PixelView needleView;
    bool features = false;
    int precision = kAutoPrecision;
    std::vector<QPoint> corners;
    std::vector<TCornerDescriptor> descriptors;
    TLineCompareAlgorithm mode = TLineCompareAlgorithm::RgbSum;
    float tolerance = 0;
    bool greyScale = false;
    QRect capturedPt; ///< the screen area of the last try, in points
};

/// What one try found: the needle's top-left corner in points and the scale of the capture.
struct Hit {
    QPoint posPt;
    QRect searchRectPt;
    double scale = 1.0;
};

} // namespace

/// One try: capture the area again and search the needle in it.
static std::optional<Hit> searchOnce(Player& player, NeedleSearch& s)
{
    TSearchAreaCapture cap = CaptureSearchArea(player.Services(), s.area, s.actionRect);
    s.capturedPt = cap.rectPt;
    if (cap.image.isNull() || cap.image.width() < 2 || cap.image.height() < 2)
        return std::nullopt;
    int x = -1, y = -1;
    bool found = false;
    if (s.features) {
        found = FindByFeaturesInBitmap(cap.image, s.corners, s.descriptors, x, y, s.precision);
    } else {
        if (s.greyScale)
            ToGrayscale(cap.image);
        QImage converted;
        const PixelView hay = mapPixels(cap.image, converted);
        PixelScan scan;
        scan.mode = s.mode;
        scan.tolerance = s.tolerance;
        scan.compareWidth = s.needleView.width - 1;
        if (s.area == TFindPictureSource::Desktop || s.area == TFindPictureSource::ScreenRect) {
            // A match on a visible window of this program (the main window's own copy of the picture, for
            // example) is passed over.
            scan.acceptMatch = [&](int cx, int cy) {
                const QPoint screen(cap.rectPt.left() + int(cx / cap.scale), cap.rectPt.top() + int(cy / cap.scale));
                return !player.IsOverOwnWindow(screen);
            };
        }
        QPoint at;
        found = scanForBitmap(hay, s.needleView, scan, at);
        x = at.x();
        y = at.y();
    }
    if (!found)
        return std::nullopt;
    return Hit{QPoint(int(roundHalfEven(x / cap.scale)), int(roundHalfEven(y / cap.scale))), cap.rectPt, cap.scale};
}

bool Player::IsOverOwnWindow(const QPoint& P)
{
    return m_host.MainWindowVisible() && IsOwnWindowAtPoint(*m_services.windows, P);
}

TWaitCheckResult Player::ExecuteFindImage(TMacroAction* Act, int& N, bool GreyScale, bool NoWait,
                                          const TSearchResultProc& ResultCallback)
{
    using R = TWaitCheckResult;
    NeedleSearch s;
    s.area = SearchAreaOf(*Act);
    s.actionRect = ActionRect(*Act);
    if (!NoWait && (s.area == TFindPictureSource::FrontWindow || s.area == TFindPictureSource::FrontWindowRect)
        && IsOwnAppFrontmost(*m_services.windows))
        return R::wcrOwnWindow;

    const QImage needle = Act->GetFieldValueBitmap(Field::Image);
    if (needle.isNull() || needle.width() < 2 || needle.height() < 2)
        return R::wcrWndError;
    s.needle = needle.convertToFormat(QImage::Format_ARGB32);
    QImage unused;
    s.needleView = mapPixels(s.needle, unused);
    if (s.needleView.isNull())
        return R::wcrWndError;

    const auto algorithm = TImageSearchAlgorithm(Act->Param6());
    int storedTolerance = HiWord(Act->ExtraData());
    if (algorithm == TImageSearchAlgorithm::Automatic) {
        s.corners = FindCornerPoints(s.needleView, kAutoPrecision);
        s.features = int(s.corners.size()) > kAutoCornerLimit;
        storedTolerance = DefImgSearchTolerance;
    } else {
        s.features = algorithm == TImageSearchAlgorithm::Features;
        s.precision = storedTolerance;
    }
    if (s.features) {
        LogMessage(QStringLiteral("Using image search algorithm \"FAST\" with precision of %1").arg(s.precision));
        if (algorithm != TImageSearchAlgorithm::Automatic)
            s.corners = FindCornerPoints(s.needleView, s.precision);
        s.descriptors = CornerDescriptors(s.needleView, s.corners);
    } else {
        LogMessage(QStringLiteral("Using image search algorithm \"Pixel compare\" with tolerance of %1")
                       .arg(storedTolerance));
        s.tolerance = float(HalveTolerance(storedTolerance)) / 100.0f * 255.0f;
        s.mode = GreyScale ? TLineCompareAlgorithm::OneChannel : TLineCompareAlgorithm::RgbSum;
        s.greyScale = GreyScale;
    }

    std::optional<Hit> hit = searchOnce(*this, s);
    if (!hit && !NoWait && Act->ActionType() == ak::SmartClick) {
        // A SmartClick's picture is taken with the pointer out of it, so it shows the target as it looks
        // without the pointer; a pointer resting on the target (where the click before it left it) gives
        // many controls their hover look. One more try with the pointer parked as the capture had it; the
        // pointer goes back when that finds nothing either.
        const QPoint pointer = Input().GetMousePos();
        if (s.capturedPt.contains(pointer)) {
            Input().SimulateMouseMove(kPointerParkingXY, kPointerParkingXY, false);
            m_services.clock->sleepMs(kPointerParkingSettleMs);
            hit = searchOnce(*this, s);
            if (!hit)
                Input().SimulateMouseMove(pointer.x(), pointer.y(), false);
        }
    }
    R result = R::wcrWndError;
    if (!hit && NoWait) {
        N = -1;
        if (ResultCallback)
            ResultCallback(false, QRect());
        return R::wcrTimeout;
    }
    if (!hit) {
        const WaitEnd end = WaitForSearch(Act, [&] {
            hit = searchOnce(*this, s);
            return hit.has_value();
        });
        if (end == WaitEnd::Elapsed)
            result = ApplyTimeoutChoice(Act, N, R::wcrWndError);
        else if (end == WaitEnd::Interrupted && fPaused)
            result = R::wcrOK; // paused: the search runs again on resume; nothing is reported
        if (!hit && ResultCallback)
            ResultCallback(false, QRect());
    } else if (!NoWait) {
        UpdateWaitCountdown(0, 0, Act);
        WithdrawWaitHint();
    }
    if (!hit)
        return result;

    if (!ResultCallback && !NoWait && (LoWord(Act->Count()) != 0 || Act->ActionType() == ak::SmartClick)) {
        // The match must stand still before the pointer goes there: a fresh look after a few frames has to find
        // it in the same place; a match that moved is looked for again until it stays put or the wait ends.
        const auto placeOf = [](const Hit& h) { return h.posPt + h.searchRectPt.topLeft(); };
        platform::IClock& clock = *m_services.clock;
        int64_t lastLook = clock.monoMs();
        const auto standsStill = [&] {
            if (clock.monoMs() - lastLook < kConfirmGapMs)
                return false;
            lastLook = clock.monoMs();
            std::optional<Hit> again = searchOnce(*this, s);
            const bool still = again && hit && placeOf(*again) == placeOf(*hit);
            hit = std::move(again);
            return still;
        };
        WaitEnd end = WaitWhilePlaying(kConfirmGapMs, 1, true);
        if (end == WaitEnd::Elapsed)
            end = standsStill() ? WaitEnd::Done : WaitForSearch(Act, standsStill);
        if (end != WaitEnd::Done) {
            LogMessage(QStringLiteral("The picture found did not stand still: nothing was clicked"));
            if (end == WaitEnd::Elapsed)
                return ApplyTimeoutChoice(Act, N, R::wcrWndError);
            return fPaused ? R::wcrOK : R::wcrWndError; // paused: searched again on resume
        }
    }

    HideWaitHint();
    int X = hit->posPt.x() + hit->searchRectPt.left();
    int Y = hit->posPt.y() + hit->searchRectPt.top();
    const int w = int(roundHalfEven(s.needle.width() / hit->scale));
    const int h = int(roundHalfEven(s.needle.height() / hit->scale));
    if (ResultCallback) {
        ResultCallback(true, QRect(X, Y, w, h));
        return R::wcrOK;
    }

    const int point = LoWord(Act->Count());
    if (point != 0) {
        switch (point) {
        case 1:
            X += w / 2;
            Y += h / 2;
            break;
        case 3:
            X += w;
            break;
        case 4:
            Y += h;
            break;
        case 5:
            X += w;
            Y += h;
            break;
        default:
            break;
        }
        const int duration = LoWord(Act->Param5());
        const bool wiggle = HiWord(Act->Param5()) == 1;
        QPoint target(X, Y);
        if (duration != 0 && wiggle)
            target += MouseJitter(*m_services.random);
        MoveMouseToFoundPoint(target, wiggle, duration, DocOf(Act));
        X = target.x();
        Y = target.y();
        const uint16_t clicks = HiWord(Act->Count());
        ClickAtPointer(clicks >> 8, clicks & 0xFF);
    }
    LastFoundPos = QPoint(X, Y);
    ExecuteSetVarSubActions(Act->TrueSubActions(), N, Act);
    N = ResolveTarget(Act, Field::TargetLabel, N);
    return R::wcrOK;
}

TWaitCheckResult Player::ExecuteGetImage(TMacroAction* Act, int& N)
{
    N += 1;
    const TFindPictureSource area = SearchAreaOf(*Act);
    if (AreaUsesFrontWindow(area) && IsOwnAppFrontmost(*m_services.windows))
        return TWaitCheckResult::wcrOwnWindow;
    QRect rect = ActionRect(*Act);
    const QImage picture = CaptureActionArea(rect, int(area));
    if (!picture.isNull())
        VariableStore().SetVariableBytes(Act->TargetLabel(), BitmapToPngBytes(picture), Act);
    return TWaitCheckResult::wcrOK;
}

void Player::MoveMouseAlongPath(int X, int Y, int Duration, TMacroFile* Doc)
{
    TMacroAction move(Doc);
    move.SetActionType(0);
    // Every step adds the window offset again (MoveMouse): the path starts where the pointer is now.
    const QPoint from = Input().GetMousePos() - MousePosWndOffset;
    move.SetParam1(from.x());
    move.SetParam2(from.y());
    move.SetParam3(X);
    move.SetParam4(Y);
    move.SetDelay(Duration);
    PlayMouseMove(&move, -1);
}

} // namespace qv
