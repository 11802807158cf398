// SPDX-License-Identifier: GPL-3.0-or-later
// The screen overlay forms: borderless top-level widgets above every window that show the region being
// selected (TSelectForm), a click point (TAnimForm), a flashed rectangle (TRectForm), a mouse path
// (TAnimMoveForm) and a watched pixel (TAnimPixelForm). Owners create them, fill them through InitData or
// UpdateSelection, show them and free them; a form may hide itself (timers) but never frees itself.
//
// Without a compositor the X server shows no translucency, so each form is shaped to what it draws (a mask
// from the painted alpha): the screen shows through everywhere else, and a capture of the pixel under the
// pixel marker reads the screen, not the marker. Every form except the selection lets all input through.
// Main thread only. Positions passed in are screen pixels; each form keeps its place and size in pixels and
// draws in pixels, whatever Qt's display scale (the widget geometry follows from them).
#pragma once

#include "engine/OverlayHooks.h"
#include "engine/ui/OverlayTimer.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <cstdint>

namespace qv::platform {
class IClock;
class IDisplays;
} // namespace qv::platform

namespace qv {

/// What the forms read: the displays (work areas, scales) and the time base of their timers. Outlives them.
struct TOverlayContext {
    platform::IDisplays& Displays;
    platform::IClock& Clock;
    TWakeAt WakeAt; ///< empty: Qt timers
};

/// Marker colours by mouse button: 0 red, 1 green, 2 blue, 3 yellow, 4 orange; any other button the colour
/// given, or pink 0xFFFF007F when none is given (Color < 0). 0xAARRGGBB.
[[nodiscard]] uint32_t MarkerColor(int Button, int64_t Color) noexcept;

/// Raises the form's native window above all normal windows.
void MakeFormTopmost(QWidget* Form);

/// The pixels of Image (any 32-bit format with alpha) whose alpha is at least MinAlpha, as rows of rectangles.
[[nodiscard]] QRegion RegionOfAlpha(const QImage& Image, int MinAlpha);

/// What the five forms share: window flags, the shape mask, the 100 ms DelayTimer that raises a visible form
/// and the FormShow/FormHide/FormPaint handlers.
class TOverlayForm : public QWidget
{
public:
    ~TOverlayForm() override;

    /// Shows or hides the window, then runs FormShow or FormHide when the visibility changed.
    void setVisible(bool visible) override;
    /// What FormPaint draws, on a transparent picture of the form's size (ARGB32 premultiplied, one pixel per
    /// unit of Qt's geometry).
    [[nodiscard]] QImage Render() const;
    /// Where the form lies on the screen, in pixels.
    [[nodiscard]] const QRect& PixelGeometry() const { return m_pixelRect; }
    /// Places the form at px (screen pixels).
    void SetPixelGeometry(const QRect& px);

    /// Runs once, 100 ms after it starts: raises the form when it is visible by then.
    TOverlayTimer DelayTimer;

protected:
    /// InputTransparent: clicks and the pointer reach the windows below. ShapeAlpha: the least alpha of a
    /// painted pixel that belongs to the window's shape.
    TOverlayForm(TOverlayContext& Context, bool InputTransparent, int ShapeAlpha);

    /// Draws in the form's pixels: (0, 0) is its top-left, PixelWidth × PixelHeight its size.
    virtual void FormPaint(QPainter& Canvas) const = 0;
    virtual void FormShow() {}
    virtual void FormHide() {}
    /// Recomputes the window's shape from what FormPaint draws now, and repaints.
    void UpdateShape();
    [[nodiscard]] int PixelWidth() const { return m_pixelRect.width(); }
    [[nodiscard]] int PixelHeight() const { return m_pixelRect.height(); }
    /// Keeps the size, moves the top-left to px.
    void MoveToPixel(const QPoint& px) { SetPixelGeometry(QRect(px, m_pixelRect.size())); }
    void ResizePixels(int w, int h) { SetPixelGeometry(QRect(m_pixelRect.topLeft(), QSize(w, h))); }

    /// The work area of the display that holds P (the main display's when none does), in points.
    [[nodiscard]] QRect WorkAreaAt(const QPoint& P) const;
    [[nodiscard]] double ScaleAtPos(const QPoint& P) const;
    /// The scale of the display that holds the form's top-left corner.
    [[nodiscard]] double FormDisplayScale() const;
    /// The check of a form that stays while its action is selected, on each run of its Timer: a hidden form
    /// stops Timer; a visible one also hides when Callback(ActPos, File) no longer holds or is empty.
    void KeepWhileSelected(TOverlayTimer& Timer, const TMacroSelectedCallback& Callback, int ActPos,
                           TMacroFile* File);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    TOverlayContext& m_context;

private:
    void DelayTimerTimer();
    /// Maps the form's pixels onto Qt's geometry of the widget.
    void ScaleToPixels(QPainter& Canvas) const;
    int m_shapeAlpha;
    QRect m_pixelRect;
};

/// The dimmed display with the rectangle being selected. One per display, its bounds set by the owner; the
/// owner starts DelayTimer. The dim shade is drawn but not part of the shape, so without a compositor only the
/// dashed outline shows.
class TSelectForm final : public TOverlayForm
{
public:
    explicit TSelectForm(TOverlayContext& Context);

    /// SelRect := R (screen pixels) moved into the form's coordinates; starts PaintTimer.
    void UpdateSelection(const QRect& R);
    [[nodiscard]] bool IsSelecting() const { return fIsSelecting; }
    void SetIsSelecting(bool Value);

    TOverlayTimer PaintTimer; ///< 20 ms, once after each update
    double Scale = 1.0;
    QRectF SelRect;
    QRectF FormRect;
    bool WasInRect = false;
    /// How often PaintTimer repainted the form.
    int Repaints = 0;

protected:
    void FormPaint(QPainter& Canvas) const override;
    void FormShow() override;

private:
    void PaintTimerTimer();
    bool fIsSelecting = false;
};

/// The cross at a click point, 160 × 160 points, centred on the point.
class TAnimForm final : public TOverlayForm
{
public:
    explicit TAnimForm(TOverlayContext& Context);

    /// Color < 0: none given. Moves the form so that Center lies on Point; IsHidden when it would start above
    /// the work area.
    void InitData(int ActPos, const QPoint& Point, int Button, int64_t Color, TMacroSelectedCallback Callback);

    TOverlayTimer Timer; ///< 1100 ms while visible: the form stays only while Callback(ActPos) holds
    int Button = 0;
    uint32_t PenColor = 0;
    TMacroSelectedCallback Callback;
    int ActPos = -1;
    QPoint Center;
    QPoint WndPos;
    bool IsHidden = false;
    double Scale = 1.0;

protected:
    void FormPaint(QPainter& Canvas) const override;
    void FormShow() override;

private:
    void TimerTimer();
};

/// A rectangle outlined in FillColor and tinted with it at half opacity.
class TRectForm final : public TOverlayForm
{
public:
    explicit TRectForm(TOverlayContext& Context);

    /// The form's bounds become R (screen pixels).
    void InitData(const QRect& R, bool AutoHide, uint32_t FillColor);

    TOverlayTimer Timer; ///< 3200 ms after showing, once, with AutoHide: hides the form
    bool AutoHide = false;
    QPoint WndPos;
    bool IsHidden = false;
    double Scale = 1.0;
    QRectF SelRect;
    uint32_t FillColor = 0;
    /// Called after every hide (the owner's hide event); may be empty.
    std::function<void()> OnHide;

protected:
    void FormPaint(QPainter& Canvas) const override;
    void FormShow() override;
    void FormHide() override;
};

/// The path of a mouse action, or of a range of actions, with an arrowhead at its end.
class TAnimMoveForm final : public TOverlayForm
{
public:
    explicit TAnimMoveForm(TOverlayContext& Context);

    /// Sizes and places the form round the path. Nothing to draw without an ActionPosCallback.
    void InitData(const TMacroAction& Action, int StartAct, int EndAct, int Button, const QPoint& Offset,
                  TPathMode PathMode, TGetActionPosCallback ActionPosCallback, TMacroSelectedCallback Callback);

    /// The points FormPaint joins with lines, in the form's coordinates (empty: nothing drawn).
    [[nodiscard]] std::vector<QPointF> PathPoints() const;

    TOverlayTimer Timer; ///< 1100 ms while visible: the form stays only while Callback(StartAct, AFile) holds
    TMacroFile* AFile = nullptr;
    int StartAct = -1;
    int EndAct = -1;
    int Button = 0;
    QPoint Offset;
    TPathMode PathMode = 0;
    TGetActionPosCallback ActionPosCallback;
    TMacroSelectedCallback Callback;
    QPoint StartPt;
    QPoint EndPt;
    QPoint WndPos;
    double Scale = 1.0;

protected:
    void FormPaint(QPainter& Canvas) const override;
    void FormShow() override;
    void FormHide() override;

private:
    void reset();
    void TimerTimer();
};

/// The marker of a watched pixel: 31 × 31 points centred on it, always red, leaving the pixel itself free.
class TAnimPixelForm final : public TOverlayForm
{
public:
    explicit TAnimPixelForm(TOverlayContext& Context);

    /// Without AutoHide the marker blinks every 500 ms once shown; with it, it stays while Callback(ActPos)
    /// holds.
    void InitData(int ActPos, const QPoint& Point, uint32_t Color, bool AutoHide, TMacroSelectedCallback Callback);

    TOverlayTimer Timer;     ///< 1100 ms while visible, with AutoHide
    TOverlayTimer AnimTimer; ///< 500 ms, without AutoHide: toggles the visibility
    bool IsFromTimer = false;
    bool AutoHide = false;
    TMacroSelectedCallback Callback;
    int ActPos = -1;
    uint32_t BrushColor = 0;
    QPointF Center;
    QPoint WndPos;
    bool IsHidden = false;
    double Scale = 1.0;

protected:
    void FormPaint(QPainter& Canvas) const override;
    void FormShow() override;
    void FormHide() override;

private:
    void TimerTimer();
    void AnimTimerTimer();
};

} // namespace qv
