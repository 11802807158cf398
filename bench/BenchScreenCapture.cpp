// SPDX-License-Identifier: GPL-3.0-or-later
// Screen capture of the whole desktop at 1920x1080 (and of a 200x200 rectangle) through shared memory against
// plain XGetImage, in one run, on an Xvfb of its own with that screen size. Both include the conversion to
// ARGB32. Times are wall-clock per frame: most of the work happens in the X server. After the Google Benchmark
// output a line gives the ratio of the two full-desktop times.
#include "bench/XvfbServer.h"
#include "platform/x11/X11Parts.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::unique_ptr<qv::platform::IScreenCapture> g_shm, g_plain;
std::map<std::string, double> g_msPerFrame;

void capture(benchmark::State& state, qv::platform::IScreenCapture& capturer, const QRect& rect, const char* key)
{
    const QImage first = capturer.capture(rect);
    if (first.isNull()) {
        state.SkipWithError("the capture failed");
        return;
    }
    int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QImage image = capturer.capture(rect);
        benchmark::DoNotOptimize(image.constBits());
        ++frames;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    g_msPerFrame[key] = ms / double(frames);
    state.SetLabel(std::to_string(first.width()) + "x" + std::to_string(first.height()));
    state.SetBytesProcessed(frames * int64_t(first.sizeInBytes()));
}

void BM_DesktopShm(benchmark::State& state) { capture(state, *g_shm, QRect(), "desktop shm"); }
void BM_DesktopXGetImage(benchmark::State& state) { capture(state, *g_plain, QRect(), "desktop plain"); }
void BM_Rect200Shm(benchmark::State& state) { capture(state, *g_shm, QRect(300, 200, 200, 200), "rect shm"); }
void BM_Rect200XGetImage(benchmark::State& state)
{
    capture(state, *g_plain, QRect(300, 200, 200, 200), "rect plain");
}
BENCHMARK(BM_DesktopShm)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopXGetImage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rect200Shm)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rect200XGetImage)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const int display = startXvfb("1920x1080x24");
    if (display < 0) {
        std::fprintf(stderr, "bench_screencapture: could not start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    g_shm = qv::platform::x11::makeX11ScreenCapture(true);
    g_plain = qv::platform::x11::makeX11ScreenCapture(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_msPerFrame.count("desktop shm") != 0 && g_msPerFrame.count("desktop plain") != 0)
        std::printf("full desktop 1920x1080: XShm %.3f ms/frame, XGetImage %.3f ms/frame, XShm %.1fx faster\n",
                    g_msPerFrame["desktop shm"], g_msPerFrame["desktop plain"],
                    g_msPerFrame["desktop plain"] / g_msPerFrame["desktop shm"]);
    g_shm.reset();
    g_plain.reset();
    return 0;
}
