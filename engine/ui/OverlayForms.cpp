// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ui/OverlayForms.h"

#include "engine/input/IO.h"
#include "engine/screen/ScreenUtils.h"
#include "model/MacroActions.h"
#include "platform/Displays.h"
#include "platform/ScreenPixels.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

namespace {

// Draws markers on the screen as widgets cut to the shape of their own painting. InitData or
// UpdateSelection stores what to show; UpdateShape then renders FormPaint into an off-screen
// picture and turns its alpha into the window mask, and paintEvent runs the same FormPaint on the
// widget. A change to a field that FormPaint reads therefore needs an UpdateShape after it, or
// mask and picture disagree. setVisible turns real changes of visibility into FormShow and
// FormHide, where the forms start timers, stop them or drop their data. Those timers later hide,
// blink or raise the form.
constexpr std::array<uint32_t, 5> kButtonColors = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFFAF00u};
constexpr uint32_t kPink = 0xFFFF007Fu;
constexpr uint32_t kPixelMarkerColor = 0xFFFF0000u;
// The top byte is an alpha of 0x23 = 35. TSelectForm passes 35 + 1 = 36 as its least shape alpha,
// so the shade alone never enters the mask; a new shade moves the limit with it.
constexpr uint32_t kSelectShade = 0x23000000u;
constexpr uint32_t kSelectOutline = 0xFFFFFFFFu;
/// Strokes are opaque; their anti-aliased fringe below half coverage stays out of the shape.
constexpr int kStrokeShapeAlpha = 128;

QColor colorOf(uint32_t argb) { return QColor::fromRgba(argb); }

Qt::WindowFlags overlayFlags(bool inputTransparent)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::NoDropShadowWindowHint;
    if (inputTransparent)
        flags |= Qt::WindowTransparentForInput;
    return flags;
}

/// Fills r when it has an area (bands round a selection that reaches the form's edge have none).
void fillBand(QPainter& canvas, const QRectF& r, const QColor& color)
{
    if (r.width() > 0 && r.height() > 0)
        canvas.fillRect(r, color);
}

} // namespace

// A known button wins over Color: button 1 gives 0xFF00FF00 whatever Color holds, and button 7
// with Color -1 gives pink. The 64-bit parameter keeps -1 apart from the opaque white 0xFFFFFFFF.
uint32_t MarkerColor(int Button, int64_t Color) noexcept
{
    if (Button >= 0 && Button < int(kButtonColors.size()))
        return kButtonColors[size_t(Button)];
    return Color < 0 ? kPink : uint32_t(Color);
}

void MakeFormTopmost(QWidget* Form)
{
    if (Form != nullptr)
        Form->raise();
}

// Scans each row for runs of pixels that reach MinAlpha. Alphas 0, 200, 200, 0, 255 with MinAlpha
// 128 give one run at x = 1, two wide, and one at x = 4, one wide. A null picture or one that is
// not 32 bits deep gives an empty region.
QRegion RegionOfAlpha(const QImage& Image, int MinAlpha)
{
    if (Image.isNull() || Image.depth() != 32)
        return {};
    std::vector<QRect> runs;
    for (int y = 0; y < Image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
        int x = 0;
        while (x < Image.width()) {
            if (qAlpha(row[x]) < MinAlpha) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < Image.width() && qAlpha(row[x]) >= MinAlpha)
                ++x;
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    if (!runs.empty())
        region.setRects(runs.data(), int(runs.size())); // rows of one pixel, in order: y-x banded
    return region;
}

// ---- TOverlayForm ----

TOverlayForm::TOverlayForm(TOverlayContext& Context, bool InputTransparent, int ShapeAlpha)
    : QWidget(nullptr, overlayFlags(InputTransparent))
    , DelayTimer(Context.Clock, Context.WakeAt, 100)
    , m_context(Context)
    , m_shapeAlpha(ShapeAlpha)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents, InputTransparent);
    setFocusPolicy(Qt::NoFocus);
    // The base only connects the timer. Four of the forms start it in their constructors;
    // TSelectForm does not.
    DelayTimer.SetOnTimer([this] { DelayTimerTimer(); });
}

TOverlayForm::~TOverlayForm() = default;

void TOverlayForm::setVisible(bool visible)
{
    const bool was = isVisible();
    QWidget::setVisible(visible);
    // Nothing runs when the state was already right or Qt did not bring the change about. FormShow
    // may itself call hide(), which enters this method again and runs FormHide before the outer
    // call returns.
    if (was == visible || isVisible() != visible)
        return;
    if (visible)
        FormShow();
    else
        FormHide();
}

QImage TOverlayForm::Render() const
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    // A form without area gives a null image, on which no painter can work; RegionOfAlpha turns it
    // into an empty region.
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    ScaleToPixels(canvas);
    FormPaint(canvas);
    return image;
}

void TOverlayForm::SetPixelGeometry(const QRect& px)
{
    // Stored before setGeometry, because a resize event can run UpdateShape, which already reads
    // the new pixel size. The exact pixels are kept here, as the conversion to Qt's units may
    // round.
    m_pixelRect = px;
    const QRect logical = platform::fromScreenPixels(px);
    setGeometry(QRect(logical.topLeft(), logical.size().expandedTo(QSize(1, 1))));
}

void TOverlayForm::ScaleToPixels(QPainter& Canvas) const
{
    // A form 160 pixels wide that Qt holds as 80 units is drawn at a scale of 0.5. The tests for
    // zero keep a form without a size from dividing by zero.
    if (PixelWidth() > 0 && PixelHeight() > 0 && (PixelWidth() != width() || PixelHeight() != height()))
        Canvas.scale(double(width()) / PixelWidth(), double(height()) / PixelHeight());
}

void TOverlayForm::UpdateShape()
{
    QRegion shape = RegionOfAlpha(Render(), m_shapeAlpha);
    // Qt reads an empty mask as "no mask" (the whole window); a pixel off the window keeps the shape empty.
    if (shape.isEmpty())
        shape = QRegion(-1, -1, 1, 1);
    setMask(shape);
    update();
}

QRect TOverlayForm::WorkAreaAt(const QPoint& P) const
{
    const std::vector<platform::DisplayInfo> list = m_context.Displays.displays();
    for (const platform::DisplayInfo& d : list)
        if (d.boundsPt.contains(P))
            return d.workAreaPt;
    // Outside every display the first one counts. Without displays the result is an empty
    // rectangle whose top is 0, so the callers' comparisons with top() still work.
    return list.empty() ? QRect() : list.front().workAreaPt;
}

double TOverlayForm::ScaleAtPos(const QPoint& P) const
{
    return TScreenHelper(m_context.Displays).ScaleAtPos(P);
}

double TOverlayForm::FormDisplayScale() const
{
    const std::vector<platform::DisplayInfo> list = m_context.Displays.displays();
    for (const platform::DisplayInfo& d : list)
        if (d.boundsPt.contains(m_pixelRect.topLeft()))
            return d.scale;
    return list.empty() ? 1.0 : list.front().scale;
}

void TOverlayForm::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    // Source mode overwrites old pixels with transparent ones; in SourceOver a transparent fill
    // would change nothing. The strokes need SourceOver again, so that their soft edges blend.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(rect(), Qt::transparent);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setRenderHint(QPainter::Antialiasing);
    ScaleToPixels(canvas);
    FormPaint(canvas);
}

void TOverlayForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateShape();
}

void TOverlayForm::KeepWhileSelected(TOverlayTimer& Timer, const TMacroSelectedCallback& Callback, int ActPos,
                                     TMacroFile* File)
{
    if (!isVisible()) {
        Timer.Stop();
        return;
    }
    // Callback refers to the form's own member, and hide() runs FormHide, which in TAnimMoveForm
    // empties that member. Nothing may use Callback after the hide.
    if (!Callback || !Callback(ActPos, File)) {
        Timer.Stop();
        hide();
    }
}

void TOverlayForm::DelayTimerTimer()
{
    // Stopping first makes the repeating timer run only once per start.
    DelayTimer.Stop();
    if (isVisible())
        MakeFormTopmost(this);
}

// ---- TSelectForm ----

TSelectForm::TSelectForm(TOverlayContext& Context)
    : TOverlayForm(Context, false, int(kSelectShade >> 24) + 1)
    , PaintTimer(Context.Clock, Context.WakeAt, 20)
{
    setCursor(Qt::CrossCursor);
    PaintTimer.SetOnTimer([this] { PaintTimerTimer(); });
}

void TSelectForm::UpdateSelection(const QRect& R)
{
    const QPoint at = PixelGeometry().topLeft();
    // For a form at (1920, 0), a selection at (2000, 100) is stored at (80, 100). Only the
    // rectangle changes here; the costly new mask waits for PaintTimer.
    SelRect = QRectF(R.left() - at.x(), R.top() - at.y(), R.width(), R.height());
    PaintTimer.Start();
}

void TSelectForm::SetIsSelecting(bool Value)
{
    fIsSelecting = Value;
    UpdateShape();
}

void TSelectForm::FormShow()
{
    Scale = FormDisplayScale();
    FormRect = QRectF(0, 0, PixelWidth(), PixelHeight());
    UpdateShape();
}

void TSelectForm::PaintTimerTimer()
{
    PaintTimer.Stop();
    const bool inside = SelRect.intersects(FormRect);
    // A selection that has just left this display needs one more repaint to erase its last
    // outline. After that WasInRect is false and the form stays idle until the selection comes
    // back.
    if (!inside && !WasInRect)
        return;
    WasInRect = inside;
    ++Repaints;
    UpdateShape();
}

void TSelectForm::FormPaint(QPainter& Canvas) const
{
    const QColor shade = colorOf(kSelectShade);
    const double w = PixelWidth(), h = PixelHeight();
    if (!fIsSelecting || SelRect.width() <= 0 || SelRect.height() <= 0) {
        Canvas.fillRect(QRectF(0, 0, w, h), shade);
        return;
    }
    // The four bands must not overlap, since a translucent shade painted twice would be darker. On
    // a form of 100 × 80 with a selection of 30 × 40 at (20, 10) they measure 100 × 10, 20 × 70,
    // 50 × 70 and 30 × 30: 6800 pixels, the form's 8000 less the selection's 1200.
    const QRectF& s = SelRect;
    fillBand(Canvas, QRectF(0, 0, w, s.top()), shade);                                   // above
    fillBand(Canvas, QRectF(0, s.top(), s.left(), h - s.top()), shade);                  // left, to the bottom
    fillBand(Canvas, QRectF(s.right(), s.top(), w - s.right(), h - s.top()), shade);     // right, to the bottom
    fillBand(Canvas, QRectF(s.left(), s.bottom(), s.width(), h - s.bottom()), shade);    // below, between
    QPen pen(colorOf(kSelectOutline), 1, Qt::DashLine);
    Canvas.setPen(pen);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(s);
}

// ---- TAnimForm ----

TAnimForm::TAnimForm(TOverlayContext& Context)
    : TOverlayForm(Context, true, kStrokeShapeAlpha)
    , Timer(Context.Clock, Context.WakeAt, 1100)
{
    // InitData keeps this size and derives Center from it, so the size must be set before the
    // first call.
    ResizePixels(160, 160);
    Timer.SetOnTimer([this] { TimerTimer(); });
    DelayTimer.Start();
}

void TAnimForm::InitData(int ActPos_, const QPoint& Point, int Button_, int64_t Color,
                         TMacroSelectedCallback Callback_)
{
    ActPos = ActPos_;
    Button = Button_;
    Callback = std::move(Callback_);
    PenColor = MarkerColor(Button, Color);
    // At 160 × 160 Center is (81, 81), so a click at (500, 300) puts the window's top-left at
    // (419, 219).
    Center = QPoint(PixelWidth() / 2 + 1, PixelHeight() / 2 + 1);
    WndPos = Point - Center;
    Scale = ScaleAtPos(Point);
    IsHidden = WndPos.y() < WorkAreaAt(Point).top();
    MoveToPixel(WndPos);
    UpdateShape();
}

void TAnimForm::FormShow()
{
    // A form with a negative ActPos has no action to follow and stays until someone else hides it.
    if (ActPos >= 0)
        Timer.Start();
    // A Timer started just above is not stopped here; its next run finds the form hidden and stops
    // it.
    if (IsHidden)
        hide();
}

void TAnimForm::TimerTimer()
{
    KeepWhileSelected(Timer, Callback, ActPos, nullptr);
}

void TAnimForm::FormPaint(QPainter& Canvas) const
{
    // The arms shrink as the display scale grows: 50 pixels each way at scale 1, 25 at scale 2.
    const double reach = 50.0 / Scale;
    Canvas.setPen(QPen(colorOf(PenColor), 3));
    const QPointF c(Center);
    Canvas.drawLine(QPointF(c.x() - reach, c.y()), QPointF(c.x() + reach, c.y()));
    Canvas.drawLine(QPointF(c.x(), c.y() - reach), QPointF(c.x(), c.y() + reach));
}

// ---- TRectForm ----

TRectForm::TRectForm(TOverlayContext& Context)
    : TOverlayForm(Context, true, 1)
    , Timer(Context.Clock, Context.WakeAt, 3200)
{
    Timer.SetOnTimer([this] {
        Timer.Stop();
        hide();
    });
    DelayTimer.Start();
}

void TRectForm::InitData(const QRect& R, bool AutoHide_, uint32_t FillColor_)
{
    AutoHide = AutoHide_;
    FillColor = FillColor_;
    WndPos = R.topLeft();
    SelRect = QRectF(0, 0, R.width(), R.height());
    Scale = ScaleAtPos(R.topLeft());
    SetPixelGeometry(R);
    UpdateShape();
}

void TRectForm::FormShow()
{
    if (AutoHide)
        Timer.Start();
}

void TRectForm::FormHide()
{
    // A form hidden early must not leave the timer running, or it could cut short the next
    // showing.
    Timer.Stop();
    // The copy keeps the handler alive while it runs, even if it assigns a new OnHide or clears
    // it.
    if (const std::function<void()> onHide = OnHide)
        onHide();
}

void TRectForm::FormPaint(QPainter& Canvas) const
{
    const QColor color = colorOf(FillColor);
    const QRectF r(0, 0, PixelWidth(), PixelHeight());
    Canvas.setPen(QPen(color, 1));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(r);
    Canvas.setOpacity(0.5);
    Canvas.fillRect(r.adjusted(-1, -1, 1, 1), color);
    Canvas.setOpacity(1.0);
}

// ---- TAnimMoveForm ----

TAnimMoveForm::TAnimMoveForm(TOverlayContext& Context)
    : TOverlayForm(Context, true, kStrokeShapeAlpha)
    , Timer(Context.Clock, Context.WakeAt, 1100)
{
    reset();
    Timer.SetOnTimer([this] { TimerTimer(); });
    DelayTimer.Start();
}

// An empty ActionPosCallback is what marks the form as having no path: PathPoints then returns
// nothing and FormPaint draws nothing.
void TAnimMoveForm::reset()
{
    StartPt = EndPt = QPoint(0, 0);
    StartAct = EndAct = -1;
    PathMode = 0;
    ActionPosCallback = nullptr;
    Callback = nullptr;
}

void TAnimMoveForm::InitData(const TMacroAction& Action, int StartAct_, int EndAct_, int Button_,
                             const QPoint& Offset_, TPathMode PathMode_, TGetActionPosCallback ActionPosCallback_,
                             TMacroSelectedCallback Callback_)
{
    Timer.Stop();
    // Hiding a visible form runs FormHide and so reset(), which would wipe the new values if they
    // were stored first. The callbacks come in by value and are not touched by it.
    hide();
    AFile = Action.ParentFile();
    StartAct = StartAct_;
    EndAct = EndAct_;
    Button = Button_;
    Offset = Offset_;
    PathMode = PathMode_;
    ActionPosCallback = std::move(ActionPosCallback_);
    Callback = std::move(Callback_);
    if (!ActionPosCallback) {
        UpdateShape();
        return;
    }
    if (StartAct < 0) {
        // A single action: its own start and end; a recorded path of one action is a straight line.
        StartPt = QPoint(Action.Param1(), Action.Param2());
        EndPt = QPoint(Action.Param3(), Action.Param4());
        if (PathMode == kPathModeAsRecorded)
            PathMode = kPathModeLinear;
    } else {
        // For a range the path runs from the start of its first action (true) to the end of its
        // last (false).
        StartPt = ActionPosCallback(StartAct, true, AFile);
        EndPt = ActionPosCallback(EndAct, false, AFile);
    }

    QRect bounds;
    if (PathMode == kPathModeAsRecorded) {
        // The points between the two ends are not measured here, so a recorded path gets the whole
        // desktop as its form.
        const TRectEdges desktop = TScreenHelper(m_context.Displays).PhysicalDekstopRect();
        if (desktop.Right > desktop.Left && desktop.Bottom > desktop.Top)
            bounds = QRect(int(desktop.Left), int(desktop.Top), int(desktop.Right - desktop.Left),
                           int(desktop.Bottom - desktop.Top));
        WndPos = bounds.topLeft();
    } else {
        // For a path from (100, 200) to (300, 250) without Offset, dx is 200 and dy 50. A straight
        // path gets 248 × 98 pixels at (76, 176), the 24 pixels round it leaving room for the
        // arrowhead. A spline can swing far out and gets a square of 500 at (-150, -50).
        const int dx = std::abs(EndPt.x() - StartPt.x()), dy = std::abs(EndPt.y() - StartPt.y());
        const QPoint least = QPoint(std::min(StartPt.x(), EndPt.x()), std::min(StartPt.y(), EndPt.y())) + Offset;
        if (PathMode == kPathModeSpline) {
            const int side = 2 * (dx + dy);
            bounds = QRect(least - QPoint(side / 2, side / 2), QSize(side, side));
        } else {
            bounds = QRect(least - QPoint(24, 24), QSize(dx + 48, dy + 48));
        }
        const int top = WorkAreaAt(bounds.topLeft()).top();
        if (bounds.top() < top)
            bounds.moveTop(top);
        // Read after the shift below the work area's top: the window moves, but the path keeps its
        // place on the screen.
        WndPos = bounds.topLeft();
    }
    // From here on both ends are in the form's coordinates; in the straight example they become
    // (24, 24) and (224, 74).
    StartPt = StartPt + Offset - WndPos;
    EndPt = EndPt + Offset - WndPos;
    SetPixelGeometry(bounds);
    // FormDisplayScale reads the stored pixel rectangle, so SetPixelGeometry has to come first.
    Scale = PathMode == kPathModeAsRecorded ? FormDisplayScale() : ScaleAtPos(WndPos);
    UpdateShape();
}

std::vector<QPointF> TAnimMoveForm::PathPoints() const
{
    if (!ActionPosCallback)
        return {};
    std::vector<QPointF> points{QPointF(StartPt)};
    // Adds the end only when the last point is not already there, so the path reaches EndPt
    // without a doubled point.
    const auto finish = [&] {
        if (points.back() != QPointF(EndPt))
            points.emplace_back(EndPt);
    };
    if (PathMode == kPathModeAsRecorded) {
        // StartPt already stands for the first action, so the loop adds the end position of each
        // later one. When StartAct equals EndAct it adds none, and finish() supplies the end.
        for (int i = StartAct + 1; i <= EndAct; ++i)
            points.emplace_back(ActionPosCallback(i, false, AFile) + Offset - WndPos);
        if (StartAct + 1 > EndAct)
            finish();
        return points;
    }
    // One step per full 18 pixels: a distance of 206 gives 11. Under 18 pixels steps is 0, the
    // loops that divide by it do not run, and finish() leaves a single line to the end.
    const int steps = int(std::floor(PointDistance(StartPt, EndPt) / 18.0f));
    if (PathMode == kPathModeSpline) {
        QPoint c1, c2;
        MousePathControlPoints(StartPt, EndPt, c1, c2);
        for (int k = 1; k <= steps; ++k)
            points.emplace_back(BezierPoint(StartPt, c1, c2, EndPt, steps, k));
    } else {
        const QPointF from(StartPt), along = QPointF(EndPt - StartPt);
        for (int k = 1; k <= steps; ++k)
            points.push_back(from + along * (double(k) / steps));
    }
    finish();
    return points;
}

void TAnimMoveForm::FormPaint(QPainter& Canvas) const
{
    const std::vector<QPointF> points = PathPoints();
    if (points.empty())
        return;
    const QColor color = colorOf(MarkerColor(Button, -1));
    Canvas.setPen(QPen(color, 2));
    for (size_t i = 1; i < points.size(); ++i)
        Canvas.drawLine(points[i - 1], points[i]);

    // The arrowhead points along the last stretch of the path that leads to its end.
    const QPointF tip = points.back();
    // A path may end with the same position several times. Searching back for the last different
    // point keeps the direction from being zero, which the division by its length could not take;
    // if all points are equal, no arrowhead is drawn.
    auto before = std::find_if(points.rbegin(), points.rend(), [&](const QPointF& p) { return p != tip; });
    if (before == points.rend())
        return;
    QPointF dir = tip - *before;
    dir /= std::hypot(dir.x(), dir.y());
    const double size = 10.0 / Scale;
    // With the tip at (100, 50), a path going right and scale 1, base is (90, 50) and side (0,
    // 10), so the rear corners lie at (90, 60) and (90, 40).
    const QPointF base = tip - dir * size, side(-dir.y() * size, dir.x() * size);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(base + side);
    head.lineTo(base - side);
    head.closeSubpath();
    Canvas.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    Canvas.setBrush(color);
    Canvas.drawPath(head);
}

void TAnimMoveForm::FormShow()
{
    Timer.Start();
}

// A hidden form forgets its path and callbacks, so it needs a new InitData before it shows
// anything again.
void TAnimMoveForm::FormHide()
{
    reset();
}

void TAnimMoveForm::TimerTimer()
{
    KeepWhileSelected(Timer, Callback, StartAct, AFile);
}

// ---- TAnimPixelForm ----

TAnimPixelForm::TAnimPixelForm(TOverlayContext& Context)
    : TOverlayForm(Context, true, kStrokeShapeAlpha)
    , Timer(Context.Clock, Context.WakeAt, 1100)
    , AnimTimer(Context.Clock, Context.WakeAt, 500)
{
    ResizePixels(144, 144);
    Timer.SetOnTimer([this] { TimerTimer(); });
    AnimTimer.SetOnTimer([this] { AnimTimerTimer(); });
    DelayTimer.Start();
}

void TAnimPixelForm::InitData(int ActPos_, const QPoint& Point, uint32_t Color, bool AutoHide_,
                              TMacroSelectedCallback Callback_)
{
    Timer.Stop();
    hide();
    ResizePixels(31, 31);
    ActPos = ActPos_;
    Callback = std::move(Callback_);
    BrushColor = Color;
    AutoHide = AutoHide_;
    // 31 pixels are 15 on each side of the middle one: for a Point of (200, 100) the window starts
    // at (185, 85), and Center is 15.5 both ways.
    WndPos = Point - QPoint(15, 15);
    Scale = ScaleAtPos(Point);
    IsHidden = WndPos.y() < WorkAreaAt(Point).top();
    MoveToPixel(WndPos);
    IsFromTimer = false;
    Center = QRectF(4, 4, PixelWidth() - 8, PixelHeight() - 8).center(); // the middle of the pixel at Point
    UpdateShape();
}

void TAnimPixelForm::FormShow()
{
    if (AutoHide)
        Timer.Start();
    else
        AnimTimer.Start();
    // IsFromTimer is false at this point, so the FormHide that this triggers also stops AnimTimer
    // and the marker does not blink back into view.
    if (IsHidden)
        hide();
}

void TAnimPixelForm::FormHide()
{
    // A hide made by the blink itself leaves AnimTimer running, as the next tick has to show the
    // form again. Any other hide of the visible form ends the blinking.
    if (IsFromTimer)
        IsFromTimer = false;
    else
        AnimTimer.Stop();
}

void TAnimPixelForm::AnimTimerTimer()
{
    if (isVisible()) {
        // Set before hide(), because FormHide runs inside that call and reads it.
        IsFromTimer = true;
        hide();
    } else {
        show();
    }
}

void TAnimPixelForm::TimerTimer()
{
    KeepWhileSelected(Timer, Callback, ActPos, nullptr);
}

void TAnimPixelForm::FormPaint(QPainter& Canvas) const
{
    // The strokes leave the middle pixel, which the pixel wait reads, and its neighbours free.
    const QColor red = colorOf(kPixelMarkerColor);
    const double w = PixelWidth(), h = PixelHeight(), cx = Center.x(), cy = Center.y();
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setPen(QPen(red, 4));
    Canvas.drawEllipse(QRectF(4, 4, w - 8, h - 8));
    Canvas.setPen(QPen(red, 1));
    // The box runs from 12.5 to 18.5, so its one-pixel stroke covers columns 12 and 18 and leaves
    // 13 to 17 free, with the watched pixel 15 in their middle. The four lines stop at the box for
    // the same reason.
    Canvas.drawRect(QRectF(cx - 3, cy - 3, 6, 6));
    Canvas.drawLine(QPointF(4, cy), QPointF(cx - 3, cy));
    Canvas.drawLine(QPointF(w - 4, cy), QPointF(cx + 3, cy));
    Canvas.drawLine(QPointF(cx, 4), QPointF(cx, cy - 3));
    Canvas.drawLine(QPointF(cx, h - 4), QPointF(cx, cy + 3));
}

} // namespace qv
