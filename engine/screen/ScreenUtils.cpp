// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/screen/ScreenUtils.h"

#include "engine/search/SmartCapture.h"
#include "model/MacroTypes.h"

#include <QIODevice>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv {

// Turns requests for screen pictures into calls on the platform's capture interface, and holds the
// arithmetic for colours, pictures and mouse paths. Desktop, window and rectangle captures meet in
// CaptureWindowListImage, where window id 0 with a zero-width rectangle stands for the whole
// desktop, so the window and rectangle routines reject such input before calling it. Theme colours
// travel from RGB to HSV and back, and thumbnails are scaled before they are cropped. Nothing is
// kept between calls: results depend on the arguments and on what the platform interfaces report.
QRect GetDesktopRect(platform::IDisplays& displays)
{
    // The null start rectangle adds nothing to the union, so a single display at (1920, 0) does
    // not drag the origin in. Without displays the result stays null, which CaptureWindowListImage
    // answers with a null picture.
    QRect all;
    for (const platform::DisplayInfo& d : displays.displays())
        all = all.united(d.boundsPt);
    return all;
}

double ScreenScale(platform::IDisplays& displays, const QPoint& P)
{
    const std::vector<platform::DisplayInfo> all = displays.displays();
    for (const platform::DisplayInfo& d : all)
        if (d.boundsPt.contains(P))
            return d.scale;
    // A point in a gap between displays takes the scale of the first display listed.
    return all.empty() ? 1.0 : all.front().scale;
}

QImage CaptureWindowListImage(platform::IScreenCapture& capture, platform::IDisplays& displays, int64_t windowId,
                              const QRect& rect)
{
    QRect area = rect;
    // Only id 0 widens to the desktop; a window whose bounds are empty falls through to the null
    // picture below.
    if (windowId == 0 && rect.width() == 0)
        area = GetDesktopRect(displays);
    if (area.isEmpty())
        return {};
    return capture.capture(area, windowId);
}

QImage CaptureDesktop(platform::IScreenCapture& capture, platform::IDisplays& displays)
{
    return CaptureWindowListImage(capture, displays, 0, QRect());
}

QImage CaptureWindow(platform::IScreenCapture& capture, platform::IDisplays& displays, const TOSXWindowInfo& info)
{
    // Id 0 must not get through: it would capture every window inside the bounds instead of one
    // window.
    if (info.WID <= 0)
        return {};
    return CaptureWindowListImage(capture, displays, info.WID, info.Bounds);
}

QImage CaptureScreenRect(platform::IScreenCapture& capture, platform::IDisplays& displays, const QRect& rect)
{
    // A zero width passed on with id 0 would be read as the whole desktop, so an empty rectangle
    // has to stop here.
    if (rect.width() <= 0 || rect.height() <= 0)
        return {};
    return CaptureWindowListImage(capture, displays, 0, rect);
}

int MulDivRound(int a, int b, int c) noexcept
{
    if (c == 0)
        return -1;
    // The product is formed in 64 bits because two large ints would overflow an int.
    const long long num = static_cast<long long>(a) * b;
    // Adding half the divisor before dividing rounds to nearest, done on magnitudes so that both
    // signs round alike: 5 * 1 / 2 gives (10 + 2) / 4 = 3, and -5 * 1 / 2 gives -3.
    const long long q = (std::llabs(num) * 2 + std::llabs(c)) / (2 * std::llabs(static_cast<long long>(c)));
    return static_cast<int>(((num < 0) != (c < 0)) ? -q : q);
}

void RGBToHSV(uint32_t color, int& H, uint8_t& S, uint8_t& V) noexcept
{
    const int r = int((color >> 16) & 0xFF), g = int((color >> 8) & 0xFF), b = int(color & 0xFF);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Saturation is on a 0..255 scale here and becomes percent at the end. Black has no maximum to
    // divide by and counts as unsaturated.
    const int s = mx > 0 ? MulDivRound(mx - mn, 255, mx) : 0;
    H = 0;
    // Any difference between the channels gives s of at least 1, so s is 0 just for greys, and
    // delta below cannot be 0. Greys keep hue 0.
    if (s != 0) {
        const double delta = mx - mn;
        double h = 0;
        if (mx == r)
            h = (g - b) / delta;
        else if (mx == g)
            h = (b - r) / delta + 2;
        else
            h = (r - g) / delta + 4;
        // Each sector spans 60 degrees. Reds that lean to blue come out negative and wrap:
        // 0xFF0080 gives -128 / 255 * 60, about -30, hence 330.
        double deg = h * 60;
        if (deg < 0)
            deg += 360;
        // A hue just below 360 rounds up to 360, which is red again: keep it in 0..359 so that HSVToRGB
        // does not read it as its last (magenta) sector.
        H = int(roundHalfEven(deg)) % 360;
    }
    S = uint8_t(roundHalfEven(s * 100.0 / 255));
    V = uint8_t(roundHalfEven(mx * 100.0 / 255));
}

uint32_t HSVToRGB(int H, uint8_t S, uint8_t V) noexcept
{
    const int s = int(roundHalfEven(S * 255.0 / 100)), v = int(roundHalfEven(V * 255.0 / 100));
    int r = v, g = v, b = v;
    if (s != 0) {
        // The sector is H / 60 and f the position inside it in 360ths, which keeps both in
        // integers: H = 90 gives h6 = 540, sector 1, f = 180, halfway through.
        const int h6 = H * 6, sector = h6 / 360, f = h6 % 360;
        const int p = int(roundHalfEven(v * (255.0 - s) / 255));
        const int q = int(roundHalfEven((255.0 - f * s / 360.0) * v / 255));
        // For H = 30, S = 100, V = 100, f is 180 and t is 127.5, rounded to 128; with p = 0 sector
        // 0 yields 0xFFFF8000.
        const int t = int(roundHalfEven((255.0 - s * (360.0 - f) / 360.0) * v / 255));
        switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    const auto clamp = [](int c) { return uint32_t(std::clamp(c, 0, 255)); };
    return 0xFF000000u | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

uint32_t AdjustColorForTheme(uint32_t color, bool dark) noexcept
{
    if (!dark)
        return color;
    int h = 0;
    uint8_t s = 0, v = 0;
    RGBToHSV(color, h, s, v);
    // Squeezes the value from 0..100 into 40..80, keeping hue and saturation: black becomes the
    // grey 0xFF666666, and full brightness drops to 80 percent.
    return HSVToRGB(h, s, uint8_t(std::floor(v * 0.4 + 40)));
}

void SharpenBitmap(QImage& bitmap, float amount)
{
    if (bitmap.isNull())
        return;
    // The loops read pixels as 32-bit 0xAARRGGBB words, so other formats are converted first, and
    // the caller's picture then keeps the new format.
    if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Neighbours must be read from an untouched copy, or pixels already sharpened would feed into
    // the means of those after them.
    const QImage source = bitmap.copy();
    const int w = source.width(), h = source.height();
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(bitmap.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0};
            int count = 0;
            // Clamping the window to the picture means fewer neighbours at the border, for
            // instance 4 in a corner and 9 inside, hence the running count.
            for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy) {
                const auto* row = reinterpret_cast<const uint32_t*>(source.constScanLine(yy));
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
                    for (int c = 0; c < 3; ++c)
                        sum[c] += int((row[xx] >> (16 - 8 * c)) & 0xFF);
                    ++count;
                }
            }
            const uint32_t p = reinterpret_cast<const uint32_t*>(source.constScanLine(y))[x];
            uint32_t result = p & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                // A flat area stays as it is. With amount 1, a channel of 100 whose mean is 90
                // becomes 200 - 90 = 110.
                const float value = (amount + 1) * float((p >> shift) & 0xFF) - amount * float(sum[c]) / float(count);
                result |= uint32_t(std::clamp<int64_t>(roundHalfEven(value), 0, 255)) << shift;
            }
            out[x] = result;
        }
    }
}

bool PrepareForOcr(QImage& bitmap, float amount)
{
    ToGrayscale(bitmap);
    SharpenBitmap(bitmap, amount);
    return true;
}

QImage ScaleBitmapToMax(const QImage& bitmap, int max)
{
    const int w = bitmap.width(), h = bitmap.height();
    if (bitmap.isNull() || (w <= max && h <= max) || max <= 0)
        return bitmap.copy();
    const int longer = std::max(w, h), shorter = std::min(w, h);
    // 400 x 300 with max 100 gives 300 / 400 * 100 = 75, so the picture becomes 100 x 75.
    const int other = int(roundHalfEven(double(shorter) / longer * max));
    const QSize size = w >= h ? QSize(max, other) : QSize(other, max);
    return bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage CropToSquare(const QImage& bitmap)
{
    const int side = std::min(bitmap.width(), bitmap.height());
    return bitmap.copy(0, 0, side, side);
}

QImage MakeThumbnail(const QImage& bitmap, int max)
{
    // The limit applies to the longer side before cropping, so the square can be smaller than max:
    // 400 x 300 with max 100 ends as 75 x 75.
    return max == 0 ? CropToSquare(bitmap) : CropToSquare(ScaleBitmapToMax(bitmap, max));
}

bool SaveBitmapToStream(const QImage& bitmap, QIODevice& stream, const QString& extension, int quality,
                        QString* error)
{
    // The dot is optional and case does not matter for the writer, while the error text repeats
    // the extension as it was given.
    QString format = extension.startsWith(u'.') ? extension.mid(1) : extension;
    QImageWriter writer(&stream, format.toLower().toLatin1());
    writer.setQuality(quality);
    if (!bitmap.isNull() && writer.write(bitmap))
        return true;
    if (error)
        *error = QStringLiteral("Error saving Bitmap to ") + extension;
    return false;
}

QPoint BezierPoint(QPoint p0, QPoint p1, QPoint p2, QPoint p3, int steps, int step) noexcept
{
    // Zero steps would divide by zero; t = 1 puts the point on p3 instead.
    const double t = steps == 0 ? 1.0 : double(step) / steps, u = 1 - t;
    const auto at = [&](int a, int b, int c, int d) {
        return int(std::trunc(u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d));
    };
    return {at(p0.x(), p1.x(), p2.x(), p3.x()), at(p0.y(), p1.y(), p2.y(), p3.y())};
}

void MousePathControlPoints(QPoint a, QPoint b, QPoint& c1, QPoint& c2) noexcept
{
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    const auto k = [](int v) { return v / 6; };
    // A direction counts only from 81 points on, so a move of (200, 50) is treated as purely to
    // the right.
    const int sx = dx >= 81 ? 1 : dx <= -81 ? -1 : 0;
    const int sy = dy >= 81 ? 1 : dy <= -81 ? -1 : 0;
    const int kx = k(std::abs(dx)), ky = k(std::abs(dy));
    // Packs the two signs into 0..8, with x as the higher digit: right and level is 2 * 3 + 1 = 7.
    switch ((sx + 1) * 3 + (sy + 1)) {
    case 4: c1 = c2 = QPoint(a.x() + dx / 2, a.y() + dy / 2); break;          // short move
    // From (0, 0) to (120, 0) kx is 20, giving control points (20, 20) and (100, 20), a shallow
    // bow to one side.
    case 7: c1 = {a.x() + kx, a.y() + kx}; c2 = {b.x() - kx, a.y() + kx}; break; // right
    case 1: c1 = {a.x() - kx, a.y() - kx}; c2 = {b.x() + kx, a.y() - kx}; break; // left
    case 5: c1 = {a.x() - ky, a.y() + ky}; c2 = {a.x() - ky, b.y() - ky}; break; // down
    case 3: c1 = {a.x() + ky, a.y() - ky}; c2 = {a.x() + ky, b.y() + ky}; break; // up
    // Here the curve leaves vertically and arrives horizontally: (0, 0) to (120, 180) gives (0,
    // 30) and (100, 180).
    case 8: c1 = {a.x(), a.y() + ky}; c2 = {b.x() - kx, b.y()}; break;          // right and down
    case 6: c1 = {a.x() + kx, a.y()}; c2 = {b.x(), b.y() + ky}; break;          // right and up
    case 2: c1 = {a.x() - kx, a.y()}; c2 = {b.x(), b.y() - ky}; break;          // left and down
    default: c1 = {a.x(), a.y() - ky}; c2 = {a.x() + kx, b.y()}; break;         // left and up
    }
}

float PointDistance(QPoint a, QPoint b) noexcept
{
    const float dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace qv
