// SPDX-License-Identifier: GPL-3.0-or-later
// Capturing the screen, colour helpers, picture helpers and the curves of mouse paths. Captures run on the main
// thread; the other routines are pure functions, any thread. Greyscale conversion is ToGrayscale of
// engine/search/SmartCapture.h, Lab colours are in engine/search/LabColor.h.
#pragma once

#include "engine/screen/WindowInfo.h"
#include "platform/Displays.h"
#include "platform/ScreenCapture.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>

class QIODevice;

namespace qv {

// ---- Capture (main thread). A failed capture is a null picture; callers take their "no capture" path. ----

/// The rectangle of all displays together, in global points.
[[nodiscard]] QRect GetDesktopRect(platform::IDisplays& displays);
/// The scale (device pixels per point) of the display that shows P, of the main display where none does (P's
/// default, the main display's origin, asks for the main display); 1 when no display is known.
[[nodiscard]] double ScreenScale(platform::IDisplays& displays, const QPoint& P = QPoint());
/// With a window id: that window and every window above it, clipped to rect. With 0: every window inside rect;
/// an empty rect (width 0) means the whole desktop. The picture is in device pixels.
[[nodiscard]] QImage CaptureWindowListImage(platform::IScreenCapture& capture, platform::IDisplays& displays,
                                            int64_t windowId, const QRect& rect);
[[nodiscard]] QImage CaptureDesktop(platform::IScreenCapture& capture, platform::IDisplays& displays);
[[nodiscard]] QImage CaptureWindow(platform::IScreenCapture& capture, platform::IDisplays& displays,
                                   const TOSXWindowInfo& info);
/// A null picture, without capturing, unless rect is wider and higher than 0.
[[nodiscard]] QImage CaptureScreenRect(platform::IScreenCapture& capture, platform::IDisplays& displays,
                                       const QRect& rect);

// ---- Colour words 0xAARRGGBB (StripAlpha is in model/DesktopUtils.h) ----

/// (77 R + 151 G + 28 B) >> 8.
[[nodiscard]] constexpr int Luminance(uint32_t color) noexcept
{
    return int((77u * ((color >> 16) & 0xFF) + 151u * ((color >> 8) & 0xFF) + 28u * (color & 0xFF)) >> 8);
}
/// White on dark backgrounds (luminance below 128), else black.
[[nodiscard]] constexpr uint32_t ContrastTextColor(uint32_t background) noexcept
{
    return Luminance(background) < 128 ? 0xFFFFFFFFu : 0xFF000000u;
}
/// -1 when c is 0, else a*b/c rounded to nearest with halves away from zero.
[[nodiscard]] int MulDivRound(int a, int b, int c) noexcept;
/// Hue in degrees 0..359, saturation and value in percent 0..100.
void RGBToHSV(uint32_t color, int& H, uint8_t& S, uint8_t& V) noexcept;
/// Alpha 0xFF.
[[nodiscard]] uint32_t HSVToRGB(int H, uint8_t S, uint8_t V) noexcept;
/// Unchanged when dark is false; otherwise the value becomes floor(V * 0.4 + 40) percent, alpha 0xFF.
[[nodiscard]] uint32_t AdjustColorForTheme(uint32_t color, bool dark) noexcept;

// ---- Pictures ----

/// Each channel of each pixel becomes round((amount + 1) P - amount * mean of its 3x3 neighbourhood inside the
/// picture), clamped; alpha is kept. Computed from the unmodified picture.
void SharpenBitmap(QImage& bitmap, float amount);
/// ToGrayscale, then SharpenBitmap(amount). Always true.
bool PrepareForOcr(QImage& bitmap, float amount);
/// A copy; when a side exceeds max the longer side becomes max and the other round(short / long * max).
[[nodiscard]] QImage ScaleBitmapToMax(const QImage& bitmap, int max);
/// A square copy of the top-left min(width, height) square.
[[nodiscard]] QImage CropToSquare(const QImage& bitmap);
/// max 0: CropToSquare; else CropToSquare(ScaleBitmapToMax(bitmap, max)).
[[nodiscard]] QImage MakeThumbnail(const QImage& bitmap, int max);
/// Encodes in the format the extension names (".png", ".jpg", ...) with the given quality (-1 default).
/// False, with error set to "Error saving Bitmap to " + extension, when it cannot be encoded.
bool SaveBitmapToStream(const QImage& bitmap, QIODevice& stream, const QString& extension, int quality,
                        QString* error = nullptr);

// ---- Mouse-path curves ----

/// The cubic Bezier point at t = step / steps, each coordinate truncated toward zero.
[[nodiscard]] QPoint BezierPoint(QPoint p0, QPoint p1, QPoint p2, QPoint p3, int steps, int step) noexcept;
/// The two inner control points of the path from a to b: the midpoint for short moves (both distances within
/// 80), else bent sideways by a sixth of the length.
void MousePathControlPoints(QPoint a, QPoint b, QPoint& c1, QPoint& c2) noexcept;
[[nodiscard]] float PointDistance(QPoint a, QPoint b) noexcept;

} // namespace qv
