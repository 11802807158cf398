// SPDX-License-Identifier: GPL-3.0-or-later
// Detection latency of the pixel-colour wait and the screen-change wait on the X server: qv-testapp flips the
// colour of an area on request and logs, once a server round trip shows the server has the new picture, the
// CLOCK_MONOTONIC time; the player runs the wait and the moment its executor returns with success is taken
// on the same clock. Each iteration's time is that latency; the counters give its median, the 10th and 90th
// percentiles and the extremes (ms) over the run. qv-testapp flips on its own timer 30 to 70 ms (at random)
// into each wait, so that the flip falls at any phase of the waits' 10 ms poll step. look/screenchange/* is
// the cost of one look of the screen-change wait (capture of the area and comparison). latency/text/desktop
// is the OCR text search over the whole desktop: the flip uncovers a word, and the time runs from the word
// being on the server to the search's success; latency/text/terminal is the same search over a desktop that a
// terminal full of text fills (bench/ocr-screens' terminal), qv-testapp's window in front of it.
//
// Needs an X server (scripts/bench starts Xvfb); QV_TESTAPP_PATH names qv-testapp.
#include "bench/BenchRun.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "engine/play/SearchArea.h"
#include "model/ActionFields.h"
#include "model/MacroActions.h"
#include "model/MacroTypes.h"
#include "model/OcrLanguages.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <vector>

using namespace qv;

namespace {

/// Microseconds of CLOCK_MONOTONIC, the clock qv-testapp logs its flips with.
int64_t monotonicMicros()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

constexpr QRect kFrame(200, 150, 200, 100);
constexpr uint32_t kColours[2] = {0xFF2040E0u, 0xFFE04020u};

/// qv-testapp with one flip area over its whole window, flipped by "flip" lines.
class FlipApp
{
public:
    /// The flip area covers the whole window; with a word, the word is drawn under an area that flips from
    /// opaque white (hiding it) to clear.
    explicit FlipApp(const QString& word = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--frame"),
                         QStringLiteral("%1,%2,%3,%4").arg(kFrame.x()).arg(kFrame.y()).arg(kFrame.width()).arg(kFrame.height())};
        const QString area = QStringLiteral("0,0,%1,%2,").arg(kFrame.width()).arg(kFrame.height());
        if (word.isEmpty())
            args << QStringLiteral("--flip") << area + u"#2040e0,#e04020";
        else
            args << QStringLiteral("--font") << QStringLiteral("DejaVu Sans,24") << QStringLiteral("--text")
                 << u"40,60," + word << QStringLiteral("--flip") << area + u"#ffffffff,#00ffffff";
        m_process.start(QStringLiteral(QV_TESTAPP_PATH), args);
        const QJsonObject ready = next(QStringLiteral("ready"));
        origin = QPoint(ready[u"x"].toInt(), ready[u"y"].toInt());
    }
    ~FlipApp()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    bool ok() const { return !origin.isNull(); }
    /// qv-testapp flips the colour ms from now, on its own timer (so at any phase of the wait's steps).
    void flipAfter(int ms)
    {
        m_process.write(QByteArray("flip ") + QByteArray::number(ms) + '\n');
        m_process.waitForBytesWritten(100);
    }
    /// The next line with the event name, or an empty object after 5 s.
    QJsonObject next(const QString& event)
    {
        for (int tries = 0; tries < 50; ++tries) {
            while (m_process.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
                if (line[u"event"].toString() == event)
                    return line;
            }
            m_process.waitForReadyRead(100);
        }
        return {};
    }

    QPoint origin;

private:
    QProcess m_process;
};

struct Rig {
    std::unique_ptr<platform::PlatformServices> services = platform::createPlatform();
    ConsoleHost host{[](const QString&) {}};
    std::optional<Player> player;
    std::optional<FlipApp> app;
    TMacroFile doc;
    TMacroAction* wait = nullptr;
    int shown = 0; ///< index into kColours of the colour the area shows
    std::mt19937 random{20261215};

    /// A wait of `kind`; a screen-change wait watches `area` (the window's rectangle or the whole desktop).
    explicit Rig(int kind, TFindPictureSource area = TFindPictureSource::ScreenRect)
    {
        if (services->backendName != QLatin1String("x11"))
            return;
        app.emplace();
        if (!app->ok())
            return;
        player.emplace(*services, host);
        auto act = std::make_unique<TMacroAction>(&doc);
        act->SetActionType(TActionType(kind));
        act->SetDelay(MakeLong(5, 3)); // 5 s, then stop
        act->SetCount(0);              // the screen-change wait only looks: no pointer move, no clicks
        wait = doc.ActionList().Add(std::move(act));
        const QPoint centre = app->origin + QPoint(kFrame.width() / 2, kFrame.height() / 2);
        if (kind == ak::WaitPixel) {
            wait->SetParam1(centre.x());
            wait->SetParam2(centre.y());
        } else {
            wait->SetExtraData(int32_t(area));
            wait->SetParam1(app->origin.x());
            wait->SetParam2(app->origin.y());
            wait->SetParam3(kFrame.width());
            wait->SetParam4(kFrame.height());
        }
        // The area shows the first colour once the window is up.
        for (int tries = 0; tries < 200 && services->screenCapture->pixel(centre.x(), centre.y()) != kColours[0]; ++tries)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    /// One wait with a flip during it: the latency in ms from the flip being on the server to the wait's
    /// success, or nothing when the wait failed.
    std::optional<double> once()
    {
        if (wait->ActionType() == ak::WaitPixel)
            wait->SetParam3(int32_t(kColours[1 - shown])); // the other colour
        app->flipAfter(std::uniform_int_distribution<int>(30, 70)(random));
        int index = 0;
        const TWaitCheckResult result = wait->ActionType() == ak::WaitPixel ? player->DoWaitForPixel(wait, index)
                                                                            : player->WaitForScreenChange(wait, index);
        const int64_t detected = monotonicMicros();
        const QJsonObject flipped = app->next(QStringLiteral("flipped"));
        shown = 1 - shown;
        if (result != TWaitCheckResult::wcrOK || index != 1 || flipped.isEmpty())
            return std::nullopt;
        return double(detected - flipped[u"t"].toInteger()) / 1000.0;
    }
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const double at = p * double(values.size() - 1);
    const size_t low = size_t(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

void benchLatency(benchmark::State& state, int kind, TFindPictureSource area)
{
    Rig rig(kind, area);
    if (!rig.player) {
        state.SkipWithError("needs an X server and qv-testapp");
        return;
    }
    rig.player->SetPlaying(true);
    std::vector<double> latencies;
    for (auto _ : state) {
        const std::optional<double> ms = rig.once();
        if (!ms) {
            state.SkipWithError("the wait did not see the flip");
            break;
        }
        latencies.push_back(*ms);
        state.SetIterationTime(std::max(0.0, *ms) / 1000.0);
    }
    rig.player->SetPlaying(false);
    if (latencies.empty())
        return;
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p10_ms"] = percentile(latencies, 0.1);
    state.counters["p90_ms"] = percentile(latencies, 0.9);
    state.counters["min_ms"] = *std::min_element(latencies.begin(), latencies.end());
    state.counters["max_ms"] = *std::max_element(latencies.begin(), latencies.end());
}

/// The median latency of each text search run, by its name.
std::map<std::string, double> g_textMedianMs;

/// The OCR text search over the whole desktop for a word that the flip uncovers. The search reads the
/// desktop as the parts its windows show (qv-testapp's window here; the bare background is left out), each
/// on its own and on every core.
void benchTextLatency(benchmark::State& state, const char* key)
{
    const auto services = platform::createPlatform();
    if (services->backendName != QLatin1String("x11")) {
        state.SkipWithError("needs an X server");
        return;
    }
    const QString word = QStringLiteral("Quorvel");
    FlipApp app(word);
    if (!app.ok()) {
        state.SkipWithError("needs qv-testapp");
        return;
    }
    ConsoleHost host{[](const QString&) {}};
    Player player(*services, host);
    TMacroFile doc;
    auto act = std::make_unique<TMacroAction>(&doc);
    act->SetActionType(TActionType(ak::OcrSearch));
    act->SetExtraData(MakeLong(uint16_t(TFindPictureSource::Desktop), uint16_t(TOcrLanguage::lgEnglish)));
    act->SetText(word);
    act->SetDelay(MakeLong(10, 3));
    act->SetCount(0);
    TMacroAction* wait = doc.ActionList().Add(std::move(act));
    std::mt19937 random{20261216};
    std::vector<double> latencies;
    player.SetPlaying(true);
    for (auto _ : state) {
        app.flipAfter(std::uniform_int_distribution<int>(30, 70)(random));
        int index = 0;
        const TWaitCheckResult result = player.ExecuteFindText(wait, index, false, {});
        const int64_t detected = monotonicMicros();
        const QJsonObject flipped = app.next(QStringLiteral("flipped"));
        app.flipAfter(0); // hidden again for the next round
        app.next(QStringLiteral("flipped"));
        if (result != TWaitCheckResult::wcrOK || flipped.isEmpty()) {
            state.SkipWithError("the search did not see the word");
            break;
        }
        const double ms = double(detected - flipped[u"t"].toInteger()) / 1000.0;
        latencies.push_back(ms);
        state.SetIterationTime(std::max(0.0, ms) / 1000.0);
    }
    player.SetPlaying(false);
    if (latencies.empty())
        return;
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p10_ms"] = percentile(latencies, 0.1);
    state.counters["p90_ms"] = percentile(latencies, 0.9);
    g_textMedianMs[key] = percentile(latencies, 0.5);
}

/// The OCR text search over the whole desktop filled by a terminal full of text, for a word that the flip
/// uncovers in qv-testapp's window in front of the terminal.
void benchTextLatencyTerminal(benchmark::State& state)
{
    QProcess scene;
    scene.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    scene.start(QStringLiteral(QV_OCR_SCREENS), {QStringLiteral("terminal")});
    bool ready = false;
    for (int tries = 0; tries < 600 && !ready && scene.state() != QProcess::NotRunning; ++tries) {
        scene.waitForReadyRead(100);
        while (scene.canReadLine())
            ready = ready || scene.readLine().trimmed() == "ready";
    }
    const auto end = [&] {
        scene.closeWriteChannel();
        if (!scene.waitForFinished(5000))
            scene.kill();
        scene.waitForFinished(1000);
    };
    if (!ready) {
        end();
        state.SkipWithError("the terminal screen could not be made (xterm installed?)");
        return;
    }
    benchTextLatency(state, "latency/text/terminal");
    end();
}

/// What one look of the screen-change wait costs: the area (qv-testapp's window, or the whole desktop)
/// captured again and compared with the reference.
void benchScreenChangeLook(benchmark::State& state, TFindPictureSource area)
{
    Rig rig(ak::WaitScreenChange, area);
    if (!rig.player) {
        state.SkipWithError("needs an X server and qv-testapp");
        return;
    }
    const QRect rect = ActionRect(*rig.wait);
    const QImage reference = CaptureSearchArea(*rig.services, area, rect).image;
    for (auto _ : state) {
        const QImage current = CaptureSearchArea(*rig.services, area, rect).image;
        benchmark::DoNotOptimize(Player::FindScreenChange(reference, current));
    }
    state.counters["pixels"] = double(reference.width()) * reference.height();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const auto timed = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
    };
    const auto window = TFindPictureSource::ScreenRect;
    const auto desktop = TFindPictureSource::Desktop;
    timed(benchmark::RegisterBenchmark("latency/pixel", benchLatency, ak::WaitPixel, window));
    timed(benchmark::RegisterBenchmark("latency/screenchange/window", benchLatency, ak::WaitScreenChange, window));
    timed(benchmark::RegisterBenchmark("latency/screenchange/desktop", benchLatency, ak::WaitScreenChange, desktop));
    benchmark::RegisterBenchmark("latency/text/desktop", benchTextLatency, "latency/text/desktop")
        ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("latency/text/terminal", benchTextLatencyTerminal)
        ->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("look/screenchange/window", benchScreenChangeLook, window)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("look/screenchange/desktop", benchScreenChangeLook, desktop)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    qvbench::runBenchmarks();
    benchmark::Shutdown();
    if (const auto terminal = g_textMedianMs.find("latency/text/terminal"); terminal != g_textMedianMs.end())
        qvbench::reportAim("waitlatency/text on a full terminal screen, median", terminal->second,
                           qvbench::Relation::AtMost, 600, "ms");
    return 0;
}
