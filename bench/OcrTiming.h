// SPDX-License-Identifier: GPL-3.0-or-later
// Timing of the OCR component and of the tesseract command line on the same picture, for the OCR
// benchmarks. Each gives the mean wall time per call and the mean processor time per call (every thread of
// ours; the command line's own process and its threads), so a run on a busy machine still shows the work
// done, which the load disturbs less than the wall time.
#pragma once

#include "engine/ocr/FOcr.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <ctime>
#include <functional>

namespace qv::bench {

struct OcrTime {
    double wallMs = 0;
    double cpuMs = 0;
};

inline double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

/// Each iteration sets the picture (or pieces) with `set` and recognises it with the engine as it is set up,
/// as every round of a text search does, with the readings of the iteration before forgotten (so that every
/// band is read, as on a screen that changed everywhere). The caller activates the engine (and warms it with a first
/// recognition when the engines of the bands or pieces are to be made before the timing).
inline OcrTime timeRecognize(benchmark::State& state, TFOcr& engine, const std::function<void(TFOcr&)>& set)
{
    QElapsedTimer timer;
    int64_t wallNs = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuMs();
        engine.ForgetReadings();
        timer.start();
        set(engine);
        engine.Recognize();
        wallNs += timer.nsecsElapsed();
        cpuMs += processCpuMs() - cpuStart;
        benchmark::DoNotOptimize(engine.SymbolCount());
    }
    const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
    return {double(wallNs) / 1e6 / n, cpuMs / n};
}

inline OcrTime timeRecognize(benchmark::State& state, TFOcr& engine, const QImage& picture)
{
    return timeRecognize(state, engine, [&](TFOcr& e) { e.SetPicture(picture); });
}

/// The text the tesseract command line reads from the file with the options; `oneThread` runs it with its
/// OpenMP runtime limited to one thread (OMP_THREAD_LIMIT=1), else at its default (every core).
inline QString cliText(const QString& png, const QStringList& options, bool oneThread = false)
{
    QProcess process;
    if (oneThread) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral("tesseract"), QStringList{png, QStringLiteral("stdout")} + options);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// Each iteration runs the command line on the file (model loading included: its total per file); *text
/// (when given) receives the last text.
inline OcrTime timeCli(benchmark::State& state, const QString& png, const QStringList& options,
                       bool oneThread = false, QString* text = nullptr)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) {
        state.SkipWithError("the tesseract command line is not installed");
        return {};
    }
    QElapsedTimer timer;
    int64_t wallNs = 0;
    double cpuMs = 0;
    QString last;
    for (auto _ : state) {
        const double cpuStart = childrenCpuMs();
        timer.start();
        last = cliText(png, options, oneThread);
        wallNs += timer.nsecsElapsed();
        cpuMs += childrenCpuMs() - cpuStart;
    }
    if (text)
        *text = last;
    const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
    return {double(wallNs) / 1e6 / n, cpuMs / n};
}

} // namespace qv::bench
