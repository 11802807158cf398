// SPDX-License-Identifier: GPL-3.0-or-later
// OCR of real screens: the banded reading on every core against one pass and against the tesseract command
// line, on the same pictures, in one run.
//
// The screens are made on an Xvfb of this program's own at 1920x1080 by bench/ocr-screens (xterm, xcalc and
// qv-testapp): a terminal full of text, a calculator, a form with small print, a page with columns and a
// dark terminal; the small cases are areas of them (the calculator's display, the form's status bar, a
// button caption, a one-character field). Each is captured by the X11 capture and saved as PNG for the
// command line.
//
// Tables at the end:
// - times: ours banded (the engine as the program uses it, with the bands it read in the end), ours in one
//   pass (one thread), the command line at its default and on one thread (its total per file, model loading
//   included); wall and processor time, as the load of a shared machine disturbs the processor time less;
// - words: for each screen, whether the banded reading gives the words, boxes and order of one pass;
// - accuracy: the expected words read right, before (one pass, no enlarging, the single-character
//   segmentation for the short-text option, run as the command line with that segmentation at 96 dpi) and
//   after, beside the command line at its default; for the whole screens also the desktop read as the parts
//   its windows show (as the text search and capture read a screen), with its time.
#include "bench/OcrTiming.h"
#include "bench/XvfbServer.h"
#include "engine/ocr/FOcr.h"
#include "engine/ocr/OcrScreenPieces.h"
#include "platform/ScreenCapture.h"
#include "platform/x11/X11Parts.h"
#include "tests/engine/SearchPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QThread>
#include <QProcess>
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
    QStringList expected; ///< words that a right reading holds (empty: not in the accuracy table)
    bool screen = false;  ///< a whole real screen (in the word table)
    QList<TOcrPiece> pieces; ///< a screen as the parts its windows show
};

std::vector<Picture> g_pictures;
std::map<std::string, bench::OcrTime> g_times;
std::map<std::string, int> g_bands;

/// The words that bench/ocr-screens writes into its terminals (its text_lines).
QStringList textLines(int lines, int words)
{
    static const QStringList kWords = QStringLiteral(
        "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa quebec "
        "romeo sierra tango uniform victor whiskey xray yankee zulu window button status value number macro "
        "action record replay screen search capture result option setting").split(u' ');
    QStringList all;
    for (int i = 0; i < lines; ++i) {
        all << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        for (int j = 0; j < words; ++j)
            all << kWords[(i * 7 + j * 3) % kWords.size()];
    }
    return all;
}

QStringList split(const char* text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

/// Shows a scene of bench/ocr-screens, captures the desktop and the scene's small cases, and ends it.
bool shootScene(platform::IScreenCapture& capture, platform::IWindows& windows, const QString& scene,
                const QStringList& expected,
                const std::map<QString, QStringList>& caseWords)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(QV_OCR_SCREENS), {scene, QStringLiteral(QV_TESTAPP_PATH)});
    std::map<QString, QRect> boxes;
    bool ready = false;
    for (int tries = 0; tries < 300 && !ready; ++tries) {
        script.waitForReadyRead(100);
        while (script.canReadLine()) {
            const QStringList parts = QString::fromUtf8(script.readLine()).trimmed().split(u' ');
            if (parts.value(0) == u"ready")
                ready = true;
            else if (parts.value(0) == u"box" && parts.size() >= 6)
                boxes[parts[1]] = QRect(parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt());
        }
    }
    if (ready) {
        const QImage desktop = capture.capture(QRect(0, 0, 1920, 1080));
        const QRect screen(0, 0, 1920, 1080);
        g_pictures.push_back({scene.toStdString(), desktop, {}, expected, true,
                              OcrPiecesOfScreen(desktop, screen, 1.0, windows.windowsFrontToBack())});
        for (const auto& [name, box] : boxes)
            g_pictures.push_back({QString(scene + u'/' + name).toStdString(), desktop.copy(box), {},
                                  caseWords.count(name) ? caseWords.at(name) : QStringList(), false, {}});
    }
    script.closeWriteChannel();
    if (!script.waitForFinished(5000))
        script.kill();
    script.waitForFinished(1000);
    return ready;
}

void benchOurs(benchmark::State& state, const Picture* picture, int threads)
{
    TFOcr engine;
    engine.SetThreadCount(threads);
    engine.SetActive(true);
    engine.SetPicture(picture->image);
    engine.Recognize(); // warm: every band's engine made
    const std::string key = (threads == 1 ? "one/" : "bands/") + picture->name;
    g_times[key] = bench::timeRecognize(state, engine, picture->image);
    g_bands[key] = engine.BandCount();
}

void benchCli(benchmark::State& state, const Picture* picture, bool oneThread)
{
    g_times[(oneThread ? "cli1/" : "cli/") + picture->name] = bench::timeCli(state, picture->png, {}, oneThread);
}

/// How many of the expected words the text holds (each read word counts once).
int wordsRight(const QStringList& expected, const QString& text)
{
    QStringList read = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    int right = 0;
    for (const QString& word : expected)
        if (const qsizetype at = read.indexOf(word); at >= 0) {
            read.removeAt(at);
            ++right;
        }
    return right;
}

QString ours(const Picture& p, int threads, bool enlarge, TOcrPageSegmentation mode, bool asWindows = false)
{
    TFOcr engine;
    engine.SetThreadCount(threads);
    engine.SetEnlargeSmallText(enlarge);
    engine.SetPageSegmentation(mode);
    engine.SetActive(true);
    if (asWindows)
        engine.SetPieces(p.pieces);
    else
        engine.SetPicture(p.image);
    engine.Recognize();
    return engine.Text();
}

void benchWindows(benchmark::State& state, const Picture* picture)
{
    TFOcr engine;
    engine.SetActive(true);
    engine.SetPieces(picture->pieces);
    engine.Recognize(); // warm: every thread's engine made
    const std::string key = "windows/" + picture->name;
    g_times[key] = bench::timeRecognize(state, engine, [&](TFOcr& e) { e.SetPieces(picture->pieces); });
    g_bands[key] = int(picture->pieces.size());
}

void printTables()
{
    std::printf("\nOCR per call, wall ms (processor ms): ours in bands on %d threads (bands read), ours in one\n"
                "pass, the tesseract command line at its default and on one thread (OMP_THREAD_LIMIT=1)\n",
                QThread::idealThreadCount());
    std::printf("  %-22s %20s %16s %16s %16s\n", "picture", "bands", "one", "cli", "cli 1 thread");
    const auto cell = [](const bench::OcrTime& t) {
        return QStringLiteral("%1 (%2)").arg(t.wallMs, 0, 'f', 1).arg(t.cpuMs, 0, 'f', 0);
    };
    for (const Picture& p : g_pictures) {
        const std::string bands = "bands/" + p.name;
        std::printf("  %-22s %15s [%2d] %16s %16s %16s\n", p.name.c_str(), qPrintable(cell(g_times[bands])),
                    g_bands[bands], qPrintable(cell(g_times["one/" + p.name])),
                    qPrintable(cell(g_times["cli/" + p.name])), qPrintable(cell(g_times["cli1/" + p.name])));
    }

    std::printf("\nWords of the banded reading against one pass (text and box of every word, in order)\n");
    std::printf("  %-12s %8s %8s %6s %8s  %s\n", "screen", "one", "banded", "bands", "equal", "first difference");
    for (const Picture& p : g_pictures) {
        if (!p.screen)
            continue;
        TFOcr one, banded;
        banded.SetThreadCount(QThread::idealThreadCount());
        for (TFOcr* e : {&one, &banded}) {
            e->SetActive(true);
            e->SetPicture(p.image);
            e->Recognize();
        }
        const QList<TOcrWord>& a = one.Words();
        const QList<TOcrWord>& b = banded.Words();
        qsizetype equal = 0;
        while (equal < a.size() && equal < b.size() && a[equal].Text == b[equal].Text &&
               a[equal].Location == b[equal].Location)
            ++equal;
        QString difference = QStringLiteral("none");
        if (equal < a.size() || equal < b.size()) {
            const auto show = [](const QList<TOcrWord>& w, qsizetype i) {
                if (i >= w.size())
                    return QStringLiteral("(end)");
                const QRect r = w[i].Location;
                return QStringLiteral("%1 %2,%3 %4x%5").arg(w[i].Text).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            };
            difference = QStringLiteral("word %1: one \"%2\", banded \"%3\"").arg(equal).arg(show(a, equal), show(b, equal));
        }
        std::printf("  %-12s %8lld %8lld %6d %8lld  %s\n", p.name.c_str(), qlonglong(a.size()), qlonglong(b.size()),
                    banded.BandCount(), qlonglong(equal), qPrintable(difference));
    }

    std::printf("\nAccuracy: expected words read right (default options | short-text option); a whole screen\n"
                "also read as the parts its windows show (default options; parts read, wall ms (processor ms))\n");
    std::printf("  %-22s %6s %13s %13s %13s  %s\n", "case", "words", "before", "after", "cli default", "windows");
    for (const Picture& p : g_pictures) {
        if (p.expected.isEmpty())
            continue;
        const auto psm = TOcrPageSegmentation::psAuto, shortText = TOcrPageSegmentation::psSingleChar;
        const int beforeDefault = wordsRight(p.expected, ours(p, 1, false, psm));
        const int beforeShort =
            wordsRight(p.expected, bench::cliText(p.png, {QStringLiteral("--psm"), QStringLiteral("10"),
                                                          QStringLiteral("--dpi"), QStringLiteral("96")}, true));
        const int afterDefault = wordsRight(p.expected, ours(p, 1, true, psm));
        const int afterShort = wordsRight(p.expected, ours(p, 1, true, shortText));
        const int cli = wordsRight(p.expected, bench::cliText(p.png, {}, true));
        QString windows;
        if (p.screen && !p.pieces.isEmpty()) {
            const std::string key = "windows/" + p.name;
            windows = QStringLiteral("%1 [%2] %3 (%4)")
                          .arg(wordsRight(p.expected, ours(p, 1, true, psm, true)))
                          .arg(g_bands[key])
                          .arg(g_times[key].wallMs, 0, 'f', 0)
                          .arg(g_times[key].cpuMs, 0, 'f', 0);
        }
        std::printf("  %-22s %6lld %6d | %4d %6d | %4d %13d  %s\n", p.name.c_str(), qlonglong(p.expected.size()),
                    beforeDefault, beforeShort, afterDefault, afterShort, cli, qPrintable(windows));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int display = startXvfb("1920x1080x24");
    if (display < 0) {
        std::fprintf(stderr, "bench_ocrbands: could not start Xvfb\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    g_pictures.push_back({"ui/800x600", test::renderUiPicture(800, 600), {}, {}, false, {}});
    g_pictures.push_back({"ui/1920x1080", test::renderUiPicture(1920, 1080), {}, {}, false, {}});
    {
        const auto capture = platform::x11::makeX11ScreenCapture(true);
        const auto windows = platform::x11::makeX11Windows();
        const QStringList form = split("Customer details Name: Street: City: Quantity: 7 By pressing Apply you "
                                       "agree that the order is binding and will be shipped within five working "
                                       "days. Returns are accepted within thirty days. Apply Cancel Ready Line "
                                       "12, Column 4 Saved 3 minutes ago");
        const bool shot =
            shootScene(*capture, *windows, QStringLiteral("terminal"), textLines(80, 24), {}) &&
            shootScene(*capture, *windows, QStringLiteral("calculator"),
                       split("42 DEG DEC 1/x INV sin cos tan DRG log ln y^x not and or xor trunc base shl shr mod "
                             "STO RCL SUM EXC"),
                       {{QStringLiteral("display"), split("42 DEG DEC")}}) &&
            shootScene(*capture, *windows, QStringLiteral("form"), form,
                       {{QStringLiteral("status"), split("Ready Line 12, Column 4 Saved 3 minutes ago")},
                        {QStringLiteral("button"), split("Apply")},
                        {QStringLiteral("field"), split("7")}}) &&
            shootScene(*capture, *windows, QStringLiteral("columns"), textLines(60, 6), {}) &&
            shootScene(*capture, *windows, QStringLiteral("dark"), textLines(40, 10), {});
        if (!shot)
            std::fprintf(stderr, "bench_ocrbands: a screen could not be made (xterm and xcalc installed?)\n");
    }
    for (Picture& p : g_pictures) {
        p.png = dir.filePath(QString::fromStdString(p.name).replace(u'/', u'-') + u".png");
        p.image.save(p.png);
    }
    const QString keep = qEnvironmentVariable("QV_OCR_SCREENS_KEEP");
    if (!keep.isEmpty())
        for (const Picture& p : g_pictures)
            QFile::copy(p.png, QDir(keep).filePath(QFileInfo(p.png).fileName()));

    for (const Picture& p : g_pictures) {
        const int iterations = p.image.height() > 200 ? 3 : 10;
        benchmark::RegisterBenchmark(("bands/" + p.name).c_str(), benchOurs, &p, QThread::idealThreadCount())
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
        benchmark::RegisterBenchmark(("one/" + p.name).c_str(), benchOurs, &p, 1)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
        if (!p.pieces.isEmpty())
            benchmark::RegisterBenchmark(("windows/" + p.name).c_str(), benchWindows, &p)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
        // The command line at its default only on the drawn pictures: its OpenMP threads wait for each other
        // spinning, which on a busy machine makes a whole screen take minutes.
        if (!p.screen && p.expected.isEmpty())
            benchmark::RegisterBenchmark(("cli/" + p.name).c_str(), benchCli, &p, false)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
        benchmark::RegisterBenchmark(("cli1/" + p.name).c_str(), benchCli, &p, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTables();
    return 0;
}
