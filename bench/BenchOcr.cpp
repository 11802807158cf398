// SPDX-License-Identifier: GPL-3.0-or-later
// Recognition time of the OCR component against the tesseract command line on the same PNG files, and the
// barcode reader's decode time of a full screen with and without a code, in one run.
//
// Pictures, drawn by code: "Save As" in DejaVu Sans 16 px on 200x50; a rendered window at 800x600 and at
// 1920x1080 (title, menus, buttons, a list). Ours: the process's engine as the program uses it (English,
// automatic page segmentation, a large picture in bands on every core, the engines made before the timing);
// each iteration sets the picture and recognises it, as every round of a text search does.
// The command line loads its model on every run, so its time is its total per file. Both run on the same
// machine in the same run; the table at the end gives the times, the ratio and whether the texts agree.
#include "engine/barcode/BarcodeDecoder.h"
#include "bench/OcrTiming.h"
#include "engine/ocr/OcrEngine.h"
#include "tests/engine/BarcodePictures.h"
#include "tests/engine/SearchPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace qv;

namespace {

struct Picture {
    std::string name;
    QImage image;
    QString png;
};

std::vector<Picture> g_pictures;
QImage g_screenWithCode, g_screenWithoutCode;
std::map<std::string, double> g_ms;
std::map<std::string, QString> g_texts;

QImage saveAsPicture()
{
    QImage picture(200, 50, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(40, 15, 160, 35), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Save As"));
    return picture;
}

QString normalised(const QString& text)
{
    return text.simplified();
}

void benchOurs(benchmark::State& state, const Picture* picture)
{
    TFOcr& engine = OcrEngine();
    engine.SetLanguage(TOcrLanguage::lgEnglish);
    engine.SetPageSegmentation(TOcrPageSegmentation::psAuto);
    engine.SetActive(true);
    engine.SetPicture(picture->image);
    engine.Recognize(); // warm: the engines of the bands made
    g_ms["ours/" + picture->name] = bench::timeRecognize(state, engine, picture->image).wallMs;
    g_texts["ours/" + picture->name] = normalised(engine.Text());
}

void benchCli(benchmark::State& state, const Picture* picture)
{
    QString text;
    const QStringList options{QStringLiteral("--psm"), QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("eng")};
    g_ms["cli/" + picture->name] = bench::timeCli(state, picture->png, options, false, &text).wallMs;
    g_texts["cli/" + picture->name] = normalised(text);
}

void benchInit(benchmark::State& state)
{
    for (auto _ : state) {
        TFOcr engine;
        engine.SetActive(true);
    }
}

void benchBarcode(benchmark::State& state, const QImage* screen, const char* name)
{
    TBarcodeDecoder decoder;
    QElapsedTimer timer;
    int64_t totalNs = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        timer.start();
        found = decoder.Decode(*screen).size();
        totalNs += timer.nsecsElapsed();
    }
    g_ms[name] = double(totalNs) / 1e6 / double(state.iterations());
    state.counters["codes"] = double(found);
}

void printTable()
{
    std::printf("\nOCR per call (ours, engine kept) against the tesseract command line (total per file)\n");
    std::printf("  %-12s %10s %10s %8s  %s\n", "picture", "ours ms", "cli ms", "cli/ours", "texts agree");
    for (const Picture& p : g_pictures) {
        const double ours = g_ms["ours/" + p.name], cli = g_ms["cli/" + p.name];
        const bool agree = g_texts["ours/" + p.name] == g_texts["cli/" + p.name];
        std::printf("  %-12s %10.1f %10.1f %8.1f  %s\n", p.name.c_str(), ours, cli, ours > 0 ? cli / ours : 0.0,
                    agree ? "yes" : "no");
        if (!agree)
            std::printf("      ours: %s\n      cli:  %s\n", qPrintable(g_texts["ours/" + p.name]),
                        qPrintable(g_texts["cli/" + p.name]));
    }
    std::printf("\nBarcode decode of a 1920x1080 screen (default decoder: try harder, rotate, invert)\n");
    std::printf("  with a QR code:    %8.1f ms\n  without a code:    %8.1f ms\n", g_ms["barcode/with"],
                g_ms["barcode/without"]);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    g_pictures = {{"200x50", saveAsPicture(), {}},
                  {"800x600", test::renderUiPicture(800, 600), {}},
                  {"1920x1080", test::renderUiPicture(1920, 1080), {}}};
    for (Picture& p : g_pictures) {
        p.png = dir.filePath(QString::fromStdString(p.name) + u".png");
        p.image.save(p.png);
    }
    SetZXingLibraryName(QStringLiteral(QV_ZXING_LIBRARY));
    QString error;
    const QImage code = test::makeQrCode(QStringLiteral("https://example.org/quorvel?bench=1"), 4, &error);
    if (code.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    g_screenWithoutCode = test::renderUiPicture(1920, 1080);
    g_screenWithCode = g_screenWithoutCode.copy();
    QPainter(&g_screenWithCode).drawImage(QPoint(1500, 700), code);

    benchmark::RegisterBenchmark("ocr/init", benchInit)->Unit(benchmark::kMillisecond)->Iterations(3);
    for (const Picture& p : g_pictures) {
        benchmark::RegisterBenchmark(("ours/" + p.name).c_str(), benchOurs, &p)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(p.name == "200x50" ? 20 : 3);
        benchmark::RegisterBenchmark(("cli/" + p.name).c_str(), benchCli, &p)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("barcode/with", benchBarcode, &g_screenWithCode, "barcode/with")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("barcode/without", benchBarcode, &g_screenWithoutCode, "barcode/without")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
