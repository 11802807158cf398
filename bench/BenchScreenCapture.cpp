// SPDX-License-Identifier: GPL-3.0-or-later
// Screen capture of the whole desktop at 1920x1080 (and of a 200x200 rectangle), on an Xvfb of its own with
// that screen size and a known pattern on the root window. Measured, wall-clock per frame (most of the work
// happens in the X server):
// - our capture through shared memory, ready to use as ARGB32 with opaque alpha;
// - the raw XShmGetImage call of the same area into a segment made beforehand, with no conversion at all:
//   the floor under any capture through shared memory;
// - our capture through plain XGetImage.
// The three run interleaved, frame by frame, in one process, so a busy machine slows them alike; the medians
// give the ratios. Aim: the whole desktop through shared memory within 1.5 times the raw call. Before timing,
// every capture is compared with the raw call's pixels: a difference fails the bench.
#include "bench/BenchAim.h"
#include "bench/XvfbServer.h"
#include "platform/x11/X11Parts.h"
#include "platform/x11/X11RawGrab.h"

#include <QGuiApplication>
#include <QImage>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using qv::platform::x11::X11RawRootGrab;

/// Draws a pattern of every byte value in each channel over the root window, so the comparison with the
/// raw call sees all colours.
void paintRoot(int w, int h)
{
    std::vector<uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                uint32_t((x * 7 + y) & 0xFF) << 16 | uint32_t((x ^ y) & 0xFF) << 8 | uint32_t((y * 3 + x / 5) & 0xFF);
    if (!qv::platform::x11::paintRootWindow(pixels, w, h))
        qvbench::benchFail("the pattern could not be drawn on the bench's Xvfb");
}

/// The capture of rect equals the raw call's pixels of the same place.
void check(const char* what, const QImage& image, X11RawRootGrab& raw, const QRect& rect)
{
    if (image.isNull() || image.size() != rect.size() || image.format() != QImage::Format_ARGB32)
        qvbench::benchFail(std::string(what) + ": no ARGB32 picture of the size asked for");
    if (!raw.grab(0, 0))
        qvbench::benchFail("the raw XShmGetImage call failed");
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != raw.pixel(rect.x() + x, rect.y() + y))
                qvbench::benchFail(std::string(what) + ": pixel " + std::to_string(x) + "," + std::to_string(y) +
                                   " differs from the raw call's");
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Side {
    const char* name;
    std::function<bool()> frame;
    std::vector<double> ms;
};

/// Runs every side once per round, in turn, for `rounds` rounds; returns the medians in ms per frame.
void interleave(std::vector<Side>& sides, int rounds)
{
    for (int r = 0; r < rounds; ++r) {
        for (Side& side : sides) {
            const auto start = Clock::now();
            if (!side.frame())
                qvbench::benchFail(std::string(side.name) + ": the capture failed");
            side.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    const int display = startXvfb("1920x1080x24");
    if (display < 0)
        qvbench::benchFail("could not start Xvfb");
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    paintRoot(kWidth, kHeight);
    auto shm = qv::platform::x11::makeX11ScreenCapture(true);
    auto plain = qv::platform::x11::makeX11ScreenCapture(false);
    {
        X11RawRootGrab raw(kWidth, kHeight);
        if (!raw.ok())
            qvbench::benchFail("the server offers no shared memory");
        check("shared memory, desktop", shm->capture(QRect()), raw, QRect(0, 0, kWidth, kHeight));
        check("shared memory, desktop again", shm->capture(QRect()), raw, QRect(0, 0, kWidth, kHeight));
        check("XGetImage, desktop", plain->capture(QRect()), raw, QRect(0, 0, kWidth, kHeight));
        const QRect rect(300, 200, 200, 200);
        check("shared memory, rectangle", shm->capture(rect), raw, rect);
        check("XGetImage, rectangle", plain->capture(rect), raw, rect);
    }

    const auto run = [&](const QRect& rect, int rounds) {
        X11RawRootGrab raw(rect.width(), rect.height());
        // A picture is dropped before the next frame, as a wait's poll drops its last capture.
        std::vector<Side> sides{
            {"raw XShmGetImage", [&] { return raw.grab(rect.x(), rect.y()); }, {}},
            {"ours, shared memory", [&] { return !shm->capture(rect).isNull(); }, {}},
            {"ours, XGetImage", [&] { return !plain->capture(rect).isNull(); }, {}},
        };
        interleave(sides, 5); // warm-up
        for (Side& side : sides)
            side.ms.clear();
        interleave(sides, rounds);
        std::printf("%dx%d at %d,%d, median of %d interleaved frames each:\n", rect.width(), rect.height(),
                    rect.x(), rect.y(), rounds);
        const double floor = median(sides[0].ms);
        for (const Side& side : sides)
            std::printf("  %-22s %9.3f ms/frame  %6.2fx the raw call\n", side.name, median(side.ms),
                        median(side.ms) / floor);
        return median(sides[1].ms) / floor;
    };
    const double desktop = run(QRect(0, 0, kWidth, kHeight), 400);
    run(QRect(300, 200, 200, 200), 2000);
    qvbench::reportAim("screencapture/desktop 1920x1080 shm vs raw XShmGetImage", desktop,
                       qvbench::Relation::AtMost, 1.5, "x");
    shm.reset();
    plain.reset();
    return 0;
}
