// SPDX-License-Identifier: GPL-3.0-or-later
// OCR as the program reads: the words right and the time of its reading (the process's engine as the text
// wait, text search, text capture and the editors' Test use it: English, automatic segmentation, every core,
// a whole screen as the parts its windows show, small text also read enlarged) beside one pass over the
// same picture (one thread, nothing enlarged) and beside the tesseract command line at its default options, on real
// screens whose words are known, in one run; and the barcode reader's decode time of a full screen with and
// without a code.
//
// The screens are made on an Xvfb of this program's own at 1920x1080 by bench/ocr-screens, which also tells
// the words each shows and, where it places them, their boxes: a terminal full of text, a calculator, a form
// with small print, a page in columns, a dark terminal, a desktop with a calculator beside an editor holding
// a paragraph, the program's preferences dialog; the small cases are areas of them (the calculator's display,
// the form's status bar, a button caption, a one-character field). Drawn pictures (a line on 200x50, a
// window at 800x600 and at 1920x1080) are timed as well. The calculator is also shown on a second Xvfb whose
// font path holds only the server's built-in fonts (as on a machine without xfonts-base), read by the
// program's path beside the command line, without a goal; it is reported as skipped when it cannot be made.
//
// Times: the program's path warm (its engines made; the readings it keeps from one recognition to the next
// forgotten before each, so every band is read), median of several; one pass and the command line (its
// model loaded on every run, so its time is its total per file) once or a few times. The 2-core figures read
// the whole screens on a fresh engine from a thread limited to cores 0 and 1 (as `taskset -c 0,1` limits a
// process): the engine takes its thread count from the cores it may run on.
#include "bench/BenchAim.h"
#include "bench/OcrScreens.h"
#include "bench/OcrTiming.h"
#include "bench/XvfbServer.h"
#include "engine/barcode/BarcodeDecoder.h"
#include "engine/ocr/OcrEngine.h"
#include "platform/x11/X11Parts.h"
#include "tests/engine/BarcodePictures.h"
#include "tests/engine/SearchPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace qv;
using bench::OcrScreen;
using bench::Score;

namespace {

QImage g_screenWithCode, g_screenWithoutCode;
std::map<std::string, double> g_ms;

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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Sets the screen as the program sets a capture: as the parts its windows show, else as it is.
void setAsProgram(TFOcr& engine, const OcrScreen& screen)
{
    if (screen.pieces.isEmpty())
        engine.SetPicture(screen.image);
    else
        engine.SetPieces(screen.pieces);
}

struct Reading {
    Score score;
    double ms = 0;
    int words = 0;
    bool ran = false;
    std::vector<bench::ReadWord> read;
};

/// The times in ms of `iterations` warm readings of the screen, each from scratch (the readings kept from the
/// round before are forgotten, so reuse cannot pass for speed).
std::vector<double> timedReadings(TFOcr& engine, const OcrScreen& screen, int iterations)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < iterations; ++i) {
        engine.ForgetReadings();
        timer.start();
        setAsProgram(engine, screen);
        engine.Recognize();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return ms;
}

/// The program's path: the process's engine, warm, `iterations` timed readings (median).
Reading programPath(const OcrScreen& screen, int iterations, TOcrPageSegmentation mode = TOcrPageSegmentation::psAuto,
                    QString* text = nullptr)
{
    TFOcr& engine = OcrEngine();
    engine.SetActive(false);
    engine.SetLanguage(TOcrLanguage::lgEnglish);
    engine.SetPageSegmentation(mode);
    engine.SetActive(true);
    setAsProgram(engine, screen);
    engine.Recognize(); // warm: every thread's engine made
    const std::vector<double> ms = timedReadings(engine, screen, iterations);
    if (text)
        *text = engine.Text();
    return {bench::score(screen.words, bench::readWords(engine)), median(ms), int(engine.Words().size()), true,
            bench::readWords(engine)};
}

/// One pass over the whole picture: one thread, nothing enlarged, the engine made before the timing.
Reading onePass(const OcrScreen& screen, int iterations)
{
    TFOcr engine;
    engine.SetThreadCount(1);
    engine.SetEnlargeSmallText(false);
    engine.SetActive(true);
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < iterations; ++i) {
        engine.ForgetReadings();
        timer.start();
        engine.SetPicture(screen.image);
        engine.Recognize();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return {bench::score(screen.words, bench::readWords(engine)), median(ms), int(engine.Words().size()), true, {}};
}

/// The tesseract command line with its default options (automatic segmentation), its words with their boxes
/// (its tsv output of the same recognition); once. Its OpenMP runtime is limited to one thread: its threads
/// wait for each other spinning, which on a loaded machine makes a whole screen take minutes; the words are
/// those of its run on every core.
Reading commandLine(const QString& png, const OcrScreen& screen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
        qvbench::benchFail("the tesseract command line is not installed");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("tesseract"), {png, QStringLiteral("stdout"), QStringLiteral("tsv")});
    process.waitForFinished(-1);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::vector<bench::ReadWord> words;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 12 || f[0] != "5" || f[11].trimmed().isEmpty())
            continue;
        words.push_back({QString::fromUtf8(f[11]).trimmed(), QRect(f[6].toInt(), f[7].toInt(), f[8].toInt(), f[9].toInt())});
    }
    return {bench::score(screen.words, words), ms, int(words.size()), true, words};
}

/// The program's path on a fresh engine made and used from a thread limited to cores 0 and 1.
double twoCores(const OcrScreen& screen, int iterations)
{
    cpu_set_t all, two;
    pthread_getaffinity_np(pthread_self(), sizeof all, &all);
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    CPU_SET(1, &two);
    pthread_setaffinity_np(pthread_self(), sizeof two, &two);
    double result = 0;
    {
        TFOcr engine;
        engine.SetActive(true);
        setAsProgram(engine, screen);
        engine.Recognize(); // warm
        result = median(timedReadings(engine, screen, iterations));
    }
    pthread_setaffinity_np(pthread_self(), sizeof all, &all);
    return result;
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

/// The calculator scene (xcalc showing 42) on a server of its own whose font path holds only the server's
/// built-in fonts, as on a machine without xfonts-base: xcalc draws its display and captions in the font it
/// falls back to. Appends its screen and display case to `screens`, named "fallback/..."; returns why not
/// when it could not be made.
QString shootFallbackFont(std::vector<OcrScreen>& screens)
{
    const int display = startXvfb("1920x1080x24", "built-ins");
    if (display < 0)
        return QStringLiteral("no Xvfb with only its built-in fonts started");
    const QByteArray before = qgetenv("DISPLAY");
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    std::vector<OcrScreen> made;
    // The capture and the window list talk to the server named when their thread first reaches one.
    std::thread([&made] {
        const auto capture = platform::x11::makeX11ScreenCapture(true);
        const auto windows = platform::x11::makeX11Windows();
        bench::shootScene(made, *capture, *windows, QStringLiteral("calculator"), {});
    }).join();
    qputenv("DISPLAY", before);
    if (made.empty())
        return QStringLiteral("xcalc did not show on a server with only its built-in fonts");
    for (OcrScreen& screen : made) {
        screen.name = "fallback/" + screen.name;
        screen.whole = false; // no goal: not timed on 2 cores
        screens.push_back(std::move(screen));
    }
    return {};
}

bool reads42(const Reading& r)
{
    return std::any_of(r.read.begin(), r.read.end(), [](const bench::ReadWord& w) { return w.text == u"42"; });
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : QString();
}

QString cell(const Reading& r, int of)
{
    if (!r.ran)
        return QStringLiteral("-");
    return of > 0 ? QStringLiteral("%1/%2").arg(r.score.found).arg(of) : QStringLiteral("(%1)").arg(r.words);
}

} // namespace

int main(int argc, char** argv)
{
    const int display = startXvfb("1920x1080x24");
    if (display < 0)
        qvbench::benchFail("could not start Xvfb");
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        qvbench::benchFail("no temporary folder");

    std::vector<OcrScreen> screens;
    screens.push_back({"200x50", saveAsPicture(), {{u"Save"_qs, {}}, {u"As"_qs, {}}}, false, {}});
    screens.push_back({"ui/800x600", test::renderUiPicture(800, 600), {}, false, {}});
    screens.push_back({"ui/1920x1080", test::renderUiPicture(1920, 1080), {}, true, {}});
    {
        const auto capture = platform::x11::makeX11ScreenCapture(true);
        const auto windows = platform::x11::makeX11Windows();
        const QStringList helpers{QStringLiteral(QV_TESTAPP_PATH), QStringLiteral(QV_PREFSSCREEN_PATH)};
        for (const char* scene : {"terminal", "calculator", "form", "columns", "dark", "desktop", "prefs"})
            if (!bench::shootScene(screens, *capture, *windows, QString::fromLatin1(scene), helpers))
                qvbench::benchFail(std::string("the screen ") + scene + " could not be made");
    }
    std::vector<OcrScreen> fallback;
    const QString fallbackSkipped = shootFallbackFont(fallback);
    std::map<std::string, QString> png;
    const QString keep = qEnvironmentVariable("QV_OCR_SCREENS_KEEP");
    for (const std::vector<OcrScreen>* list : {&screens, &fallback})
        for (const OcrScreen& s : *list) {
            png[s.name] = dir.filePath(QString::fromStdString(s.name).replace(u'/', u'-') + u".png");
            s.image.save(png[s.name]);
            if (!keep.isEmpty())
                QFile::copy(png[s.name], QDir(keep).filePath(QFileInfo(png[s.name]).fileName()));
        }
    const QString loadBefore = loadAverage();

    // Every reading of a screen one after the other, so that the machine's load weighs on them alike.
    std::map<std::string, Reading> path, one, cli;
    std::map<std::string, double> two;
    for (const OcrScreen& s : screens) {
        const bool big = s.image.width() * s.image.height() > 300'000;
        path[s.name] = programPath(s, big ? 5 : 20);
        one[s.name] = onePass(s, big ? 1 : 10);
        cli[s.name] = commandLine(png[s.name], s);
        if (s.whole)
            two[s.name] = twoCores(s, 3);
        std::fprintf(stderr, "bench_ocr: %s read\n", s.name.c_str());
    }
    for (const OcrScreen& s : fallback) {
        path[s.name] = programPath(s, 1);
        cli[s.name] = commandLine(png[s.name], s);
    }
    // "42" on the calculator's display with the default options and with the short-text option.
    QString display42, display42Short;
    for (const OcrScreen& s : screens)
        if (s.name == "calculator/display") {
            programPath(s, 1, TOcrPageSegmentation::psAuto, &display42);
            programPath(s, 1, TOcrPageSegmentation::psSingleChar, &display42Short);
        }
    const QString loadAfter = loadAverage();

    std::printf("\nOCR of screens whose words are known: words right of the expected (read words where none are\n"
                "known), wall ms; the program's path on %d threads (median, warm), one pass, the tesseract command\n"
                "line (default options, one thread); the path's box centre error (median/worst px) over the placed words it\n"
                "found; the path on 2 cores (median ms). Load average %s before, %s after.\n",
                OcrEngine().ThreadCount(), qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("  %-20s %6s | %9s %8s | %9s %8s | %9s %8s | %5s %9s | %8s\n", "screen", "words", "path", "ms",
                "one pass", "ms", "cli", "ms", "boxes", "error", "2 cores");
    for (const OcrScreen& s : screens) {
        const int of = int(s.words.size());
        const Reading& p = path[s.name];
        std::printf("  %-20s %6d | %9s %8.0f | %9s %8.0f | %9s %8.0f | %5d %4.1f/%4.1f | %8s\n", s.name.c_str(), of,
                    qPrintable(cell(p, of)), p.ms, qPrintable(cell(one[s.name], of)), one[s.name].ms,
                    qPrintable(cell(cli[s.name], of)), cli[s.name].ms, p.score.placed, p.score.medianError(),
                    p.score.worstError(),
                    s.whole ? qPrintable(QString::number(two[s.name], 'f', 0)) : "");
    }
    std::printf("\nWords the program's path missed (up to 12 a screen), its placed word of the worst box (true box, read box)\n");
    for (const OcrScreen& s : screens) {
        QStringList missed;
        for (const bench::TrueWord& word : s.words)
            if (bench::score({word}, path[s.name].read).found == 0 && missed.size() < 12)
                missed << word.text;
        if (!missed.isEmpty())
            std::printf("  %-20s missed %s\n", s.name.c_str(), qPrintable(missed.join(u' ')));
        if (path[s.name].score.worstError() > 0)
            std::printf("  %-20s worst box %s\n", s.name.c_str(), qPrintable(path[s.name].score.worst));
    }
    std::printf("  calculator display, default options: \"%s\"; short-text option: \"%s\"\n",
                qPrintable(display42.simplified()), qPrintable(display42Short.simplified()));

    std::printf("\nThe calculator on a server with only its built-in fonts (no xfonts-base: xcalc falls back to them):\n"
                "words right of the expected and whether 42 was read, the program's path beside the tesseract command\n"
                "line (no goal)\n");
    if (!fallbackSkipped.isEmpty())
        std::printf("  %-28s skipped: %s\n", "fallback/calculator", qPrintable(fallbackSkipped));
    for (const OcrScreen& s : fallback) {
        const int of = int(s.words.size());
        const Reading& p = path[s.name];
        const Reading& c = cli[s.name];
        std::printf("  %-28s %6d | path %9s 42 %-3s | cli %9s 42 %-3s\n", s.name.c_str(), of, qPrintable(cell(p, of)),
                    reads42(p) ? "yes" : "no", qPrintable(cell(c, of)), reads42(c) ? "yes" : "no");
    }

    // The aims.
    const bool eightCores = QThread::idealThreadCount() >= 8;
    for (const OcrScreen& s : screens) {
        const int of = int(s.words.size());
        const Reading& p = path[s.name];
        const std::string name = "ocr/" + s.name;
        if (s.whole) {
            if (eightCores)
                qvbench::reportAim(name + " path median (8 cores)", p.ms, qvbench::Relation::AtMost, 400, "ms");
            qvbench::reportAim(name + " path median (2 cores)", two[s.name], qvbench::Relation::AtMost, 1500, "ms");
        }
        if (s.name == "ui/800x600" && eightCores)
            qvbench::reportAim(name + " path median", p.ms, qvbench::Relation::AtMost, 100, "ms");
        if (s.name == "200x50")
            qvbench::reportAim(name + " path median", p.ms, qvbench::Relation::AtMost, 12, "ms");
        if (of == 0)
            continue;
        qvbench::reportAim(name + " words path - one pass", p.score.found - one[s.name].score.found,
                           qvbench::Relation::AtLeast, 0);
        qvbench::reportAim(name + " words path - tesseract", p.score.found - cli[s.name].score.found,
                           qvbench::Relation::AtLeast, 0);
        for (const char* high : {"terminal", "columns", "dark", "form"})
            if (s.name == high)
                qvbench::reportAim(name + " words right", 100.0 * p.score.found / of, qvbench::Relation::AtLeast, 95, "%");
        if (s.name == "desktop") {
            // The script lists the calculator's 25 words first.
            const std::vector<bench::TrueWord> calculator(s.words.begin(), s.words.begin() + 25);
            qvbench::reportAim(name + " calculator words of 25", bench::score(calculator, p.read).found,
                               qvbench::Relation::AtLeast, 20);
        }
        if (p.score.placed > 0)
            qvbench::reportAim(name + " worst box centre error", p.score.worstError(), qvbench::Relation::AtMost, 2, "px");
    }
    const auto words = [](const QString& text) { return text.split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts); };
    qvbench::reportAim("ocr/calculator display 42 (default)", words(display42).contains(u"42"_qs) ? 1 : 0,
                       qvbench::Relation::AtLeast, 1);
    qvbench::reportAim("ocr/calculator display 42 (short text)", words(display42Short).contains(u"42"_qs) ? 1 : 0,
                       qvbench::Relation::AtLeast, 1);

    SetZXingLibraryName(QStringLiteral(QV_ZXING_LIBRARY));
    QString error;
    const QImage code = test::makeQrCode(QStringLiteral("https://example.org/quorvel?bench=1"), 4, &error);
    if (code.isNull())
        qvbench::benchFail(error.toStdString());
    g_screenWithoutCode = test::renderUiPicture(1920, 1080);
    g_screenWithCode = g_screenWithoutCode.copy();
    QPainter(&g_screenWithCode).drawImage(QPoint(1500, 700), code);
    benchmark::RegisterBenchmark("ocr/init", benchInit)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("barcode/with", benchBarcode, &g_screenWithCode, "barcode/with")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("barcode/without", benchBarcode, &g_screenWithoutCode, "barcode/without")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nBarcode decode of a 1920x1080 screen (default decoder: try harder, rotate, invert)\n");
    std::printf("  with a QR code:    %8.1f ms\n  without a code:    %8.1f ms\n", g_ms["barcode/with"],
                g_ms["barcode/without"]);
    return 0;
}
