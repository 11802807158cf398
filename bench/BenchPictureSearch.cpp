// SPDX-License-Identifier: GPL-3.0-or-later
// The picture search against OpenCV on the same pictures, in one run: our pixel search in each comparison mode
// against matchTemplate (TM_SQDIFF and TM_CCOEFF_NORMED) followed by minMaxLoc, and our corner detection
// against cv::FAST. Pictures (a rendered window, a white page with a few icons, noise; at 1920x1080 and at
// 3840x2160) are drawn by code. Needles of 16, 40 and 120 pixels are cut near the start and near the end of
// each picture; the absent needle is the near-end one with its last row altered, so the pre-checks still pass
// at its place. After the Google Benchmark output, a table gives every case with our time, OpenCV's times and
// the ratios; then the tolerant modes' growth: each 3840x2160 scan beside its 1920x1080 twin, interleaved scan
// by scan, medians.
// Aims: a 3840x2160 tolerant scan (rgbsum and CIE76) within 5 times its 1920x1080 twin, for 4 times the
// pixels; CIE76 on noise at 1920x1080 within 5 ms.
// Checks, which fail the bench: every answer of ours (found or not, and where) equals the plain reference
// scan's; in exact mode a present needle is found at its place and an absent one not at all; the feature
// search finds the needle of the noise picture at its place.
// Both sides run in the same process on the same CPU, so the ratios hold even when the machine is busy.
#include "bench/BenchAim.h"
#include "engine/search/CornerFeatures.h"
#include "engine/search/PictureSearch.h"
#include "engine/search/SmartCapture.h"
#include "tests/engine/ReferenceSearch.h"
#include "tests/engine/SearchPictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace qv;
using Mode = TLineCompareAlgorithm;

namespace {

struct Picture {
    std::string name;
    QImage image;
    cv::Mat bgr;
    bool large = false; // 3840x2160: searched in the tolerant modes only, beside its 1920x1080 twin
};

struct Needle {
    std::string picture;
    int size = 0;
    std::string place; // start, end, absent
    QImage image;
    cv::Mat bgr;
    QPoint at;          // where it was cut (present) or where its near miss lies (absent)
    bool present = true;
    bool exactMisses = false; // a near-white pixel of its own that only the tolerant modes accept
};

struct ModeCase {
    const char* name;
    Mode mode;
    float tolerance;
};
// The tolerant modes at the tolerances the image actions use: 12.75 is a stored tolerance of 10 on the
// 0..255 scale; 5 is a small CIE76 distance.
const ModeCase kModes[] = {{"exact", Mode::Exact, 0.0f},
                           {"rgbsum 12.75", Mode::RgbSum, 12.75f},
                           {"cie76 5", Mode::Cie76, 5.0f},
                           {"blue 12.75", Mode::OneChannel, 12.75f}};

std::vector<Picture> g_pictures;
std::vector<Needle> g_needles;
std::map<std::string, std::string> g_checks; // benchmark name → "ok" or what went wrong
std::vector<std::string> g_failures;          // checks of ours that failed

// The reference scan's answer for each of our cases, worked out before the runs (in parallel: it is slow).
struct Answer {
    bool found = false;
    QPoint at;
};
std::map<std::string, Answer> g_reference;

cv::Mat toBgr(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const cv::Mat bgra(argb.height(), argb.width(), CV_8UC4, const_cast<uchar*>(argb.constBits()),
                       std::size_t(argb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

QImage whitePage(int width, int height)
{
    QImage page(width, height, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    const QPoint places[] = {{150, 120}, {900, 300}, {1500, 200}, {300, 800}, {1100, 900}, {1700, 950}};
    int n = 0;
    // A larger page holds as many icons per area: the six places in each 1920x1080 tile, each icon of its own
    // colours.
    for (int tileY = 0; tileY + 1080 <= height; tileY += 1080)
        for (int tileX = 0; tileX + 1920 <= width; tileX += 1920)
            for (const QPoint& place : places) {
                const QPoint at = place + QPoint(tileX, tileY);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromHsv((n * 67) % 360, 220, 230));
                p.drawEllipse(at.x(), at.y(), 28, 28);
                p.fillRect(at.x() + 8, at.y() + 8, 12, 12, QColor::fromHsv((n * 67 + 180) % 360, 255, 120 + n % 7));
                p.setPen(QColor(40, 40, 40));
                p.drawLine(at.x(), at.y() + 34, at.x() + 28, at.y() + 34);
                ++n;
            }
    return page;
}

// A needle cut at `at` is usable when it has some structure and its first exact occurrence is its own place.
bool usableCut(const QImage& picture, QPoint at, int size)
{
    const QImage cut = picture.copy(QRect(at, QSize(size, size)));
    std::set<QRgb> colours;
    for (int y = 0; y < size && colours.size() < 3; ++y)
        for (int x = 0; x < size && colours.size() < 3; ++x)
            colours.insert(cut.pixel(x, y));
    if (colours.size() < 3)
        return false;
    int x = -1;
    int y = -1;
    return FindBitmapInBitmap(picture, cut, true, 0, Mode::Exact, x, y) && QPoint(x, y) == at;
}

QPoint findCut(const QImage& picture, int size, bool fromEnd)
{
    const int step = 8;
    const int lastX = picture.width() - size - 1;
    const int lastY = picture.height() - size - 1;
    for (int i = 0; i <= lastY / step; ++i) {
        const int y = fromEnd ? lastY - i * step : 1 + i * step;
        for (int j = 0; j <= lastX / step; j += 4) {
            const int x = fromEnd ? lastX - j * step : 1 + j * step;
            if (usableCut(picture, QPoint(x, y), size))
                return {x, y};
        }
    }
    return {-1, -1};
}

void makeCases()
{
    QRandomGenerator rng(2024);
    g_pictures.push_back({"ui", test::renderUiPicture(1920, 1080), {}});
    g_pictures.push_back({"whitepage", whitePage(1920, 1080), {}});
    g_pictures.push_back({"noise", test::randomPicture(rng, 1920, 1080, 1 << 20, 0), {}});
    g_pictures.push_back({"ui-4k", test::renderUiPicture(3840, 2160), {}, true});
    g_pictures.push_back({"whitepage-4k", whitePage(3840, 2160), {}, true});
    g_pictures.push_back({"noise-4k", test::randomPicture(rng, 3840, 2160, 1 << 20, 0), {}, true});
    for (Picture& p : g_pictures) {
        if (!p.large)
            p.bgr = toBgr(p.image);
        for (int size : {16, 40, 120}) {
            const QPoint start = findCut(p.image, size, false);
            const QPoint end = findCut(p.image, size, true);
            if (start.x() < 0 || end.x() < 0) {
                std::fprintf(stderr, "no usable %d px needle in %s\n", size, p.name.c_str());
                continue;
            }
            const QImage endCut = p.image.copy(QRect(end, QSize(size, size)));
            QImage absent = endCut.convertToFormat(QImage::Format_ARGB32);
            for (int x = 0; x < size; ++x)
                absent.setPixel(x, size - 1, absent.pixel(x, size - 1) ^ 0x808080u);
            const QImage startCut = p.image.copy(QRect(start, QSize(size, size)));
            if (p.large) { // only the full scans, to set beside the same scans of the smaller twin
                if (size == 16)
                    continue;
                g_needles.push_back({p.name, size, "end", endCut, {}, end, true});
                g_needles.push_back({p.name, size, "absent", absent, {}, end, false});
                continue;
            }
            g_needles.push_back({p.name, size, "start", startCut, toBgr(startCut), start, true});
            g_needles.push_back({p.name, size, "end", endCut, toBgr(endCut), end, true});
            g_needles.push_back({p.name, size, "absent", absent, toBgr(absent), end, false});
        }
    }
    // The pre-checks' worst case: on the white page, a needle whose first and centre pixels are white and
    // whose distinctive pixel is a faint grey that the tolerant modes accept as white. Every white position
    // passes the three pre-checks and the white rows on top, and fails only where the icon begins.
    const Picture& page = g_pictures[1];
    for (int size : {16, 40, 120}) {
        const QPoint at(1730 - size, 986 - size);
        QImage needle = page.image.copy(QRect(at, QSize(size, size))).convertToFormat(QImage::Format_ARGB32);
        needle.setPixel(size - 1, 0, 0xFFFCFCFCu);
        g_needles.push_back({page.name, size, "adversarial", needle, toBgr(needle), at, true, true});
    }
}

const Picture& pictureOf(const Needle& n)
{
    for (const Picture& p : g_pictures)
        if (p.name == n.picture)
            return p;
    return g_pictures.front();
}

std::string oursName(const Needle& n, const ModeCase& m)
{
    return "ours/" + n.picture + "/" + std::to_string(n.size) + "/" + n.place + "/" + m.name;
}

std::string peerName(const Needle& n, const char* method)
{
    return std::string("opencv/") + n.picture + "/" + std::to_string(n.size) + "/" + method;
}

std::string where(QPoint p)
{
    return std::to_string(p.x()) + "," + std::to_string(p.y());
}

// Our answer against the reference scan's (the same position, or not found on both sides); in exact mode a
// present needle lies at its own place and an absent one nowhere. Tolerant modes may accept an earlier near
// copy: the reference then accepts it too, and the table names the place.
std::string checkAnswer(const Needle& n, const ModeCase& m, bool found, QPoint at)
{
    const std::string name = oursName(n, m);
    const Answer& want = g_reference.at(name);
    std::string check = "ok";
    if (found != want.found || (found && at != want.at))
        check = std::string("differs from the reference: ") + (found ? "found at " + where(at) : "not found") +
                ", reference " + (want.found ? "found at " + where(want.at) : "not found");
    else if (m.mode == Mode::Exact && n.present && !n.exactMisses && (!found || at != n.at))
        check = found ? "found at " + where(at) + ", put at " + where(n.at) : "NOT FOUND";
    else if (m.mode == Mode::Exact && !n.present && found)
        check = "false hit at " + where(at);
    else if (found && at != n.at)
        check = "ok, a near copy at " + where(at);
    if (check.rfind("ok", 0) != 0)
        g_failures.push_back(name + ": " + check);
    return check;
}

void benchOurs(benchmark::State& state, const Needle* n, ModeCase m)
{
    const Picture& p = pictureOf(*n);
    bool found = false;
    int x = -1;
    int y = -1;
    for (auto _ : state) {
        found = FindBitmapInBitmap(p.image, n->image, true, m.tolerance, m.mode, x, y);
        benchmark::DoNotOptimize(found);
    }
    g_checks[oursName(*n, m)] = checkAnswer(*n, m, found, QPoint(x, y));
}

void benchPeer(benchmark::State& state, const Needle* n, int method)
{
    const Picture& p = pictureOf(*n);
    cv::Mat result;
    cv::Point minLoc;
    cv::Point maxLoc;
    for (auto _ : state) {
        cv::matchTemplate(p.bgr, n->bgr, result, method);
        double minValue = 0;
        double maxValue = 0;
        cv::minMaxLoc(result, &minValue, &maxValue, &minLoc, &maxLoc);
        benchmark::DoNotOptimize(minValue);
    }
    const cv::Point best = method == cv::TM_SQDIFF ? minLoc : maxLoc;
    g_checks[peerName(*n, method == cv::TM_SQDIFF ? "sqdiff" : "ccoeff_normed")] =
        QPoint(best.x, best.y) == n->at ? "ok" : "best at " + std::to_string(best.x) + "," + std::to_string(best.y);
}

cv::Mat redPlane(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    cv::Mat red(argb.height(), argb.width(), CV_8UC1);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            red.at<uchar>(y, x) = uchar(qRed(row[x]));
    }
    return red;
}

void benchCornersOurs(benchmark::State& state, const Picture* p)
{
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<QPoint> corners = DetectCorners(p->image, 15);
        count = corners.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["corners"] = double(count);
}

void benchCornersPeer(benchmark::State& state, const Picture* p)
{
    const cv::Mat red = redPlane(p->image);
    std::vector<cv::KeyPoint> points;
    for (auto _ : state) {
        cv::FAST(red, points, 15, true, cv::FastFeatureDetector::TYPE_9_16);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["corners"] = double(points.size());
}

// One try of the feature search as an image action makes it: the haystack's corners, descriptors,
// matching and voting, against a 40 px needle's features at precision 50.
void benchFeatureTry(benchmark::State& state, const Needle* n)
{
    const Picture& p = pictureOf(*n);
    const std::vector<QPoint> corners = FindCornerPoints(n->image, 50);
    const std::vector<TCornerDescriptor> descriptors = CornerDescriptors(n->image, corners);
    int x = -1;
    int y = -1;
    for (auto _ : state) {
        const bool found = FindByFeaturesInBitmap(p.image, corners, descriptors, x, y, 50);
        benchmark::DoNotOptimize(found);
    }
    // Flat pictures hold too few corners for the feature search; noise holds plenty.
    const std::string name = "features/" + n->picture + "/40/" + n->place;
    if (QPoint(x, y) == n->at)
        g_checks[name] = "ok";
    else if (n->picture == "noise") {
        g_checks[name] = "NOT FOUND at its place: at " + where(QPoint(x, y));
        g_failures.push_back(name + ": " + g_checks[name]);
    } else {
        g_checks[name] = "at " + where(QPoint(x, y)) + " (few corners; not checked)";
    }
}

// Smart capture at 20 click points spread over the rendered window, as smart recording cuts them.
void benchSmartCapture(benchmark::State& state, TImageSearchAlgorithm algorithm)
{
    QImage screen = g_pictures.front().image;
    int captured = 0;
    for (auto _ : state) {
        captured = 0;
        for (int i = 0; i < 20; ++i) {
            const QPoint point(40 + (i % 5) * 370, 60 + (i / 5) * 250);
            const QImage cut = SmartCaptureAtPoint(screen, point, nullptr, false, algorithm, 10);
            captured += cut.isNull() ? 0 : 1;
        }
    }
    state.counters["captured"] = captured;
}

// Keeps every run's real time (ms) by name for the table printed at the end.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> ms;
    std::map<std::string, double> corners;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string& name = run.run_name.function_name;
            ms[name] = run.GetAdjustedRealTime();
            for (const char* counter : {"corners", "captured"}) {
                const auto c = run.counters.find(counter);
                if (c != run.counters.end())
                    corners[name] = c->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printTable(const CollectingReporter& r)
{
    const auto get = [&](const std::string& name) {
        const auto it = r.ms.find(name);
        return it == r.ms.end() ? -1.0 : it->second;
    };
    std::printf("\nPixel search, 1920x1080 (ms per scan; ratio = OpenCV time / ours; OpenCV threads: %d)\n",
                cv::getNumThreads());
    const auto rows = [&](bool adversarial) {
        std::printf("%-10s %4s %-11s %-13s %9s %-18s %9s %8s %9s %8s\n", "picture", "px", "place", "mode", "ours",
                    "check", "sqdiff", "ratio", "ccoeff_n", "ratio");
        for (const Needle& n : g_needles) {
            if (n.exactMisses != adversarial || pictureOf(n).large)
                continue;
            const double sq = get(peerName(n, "sqdiff"));
            const double cc = get(peerName(n, "ccoeff_normed"));
            for (const ModeCase& m : kModes) {
                const std::string name = oursName(n, m);
                const double ours = get(name);
                std::printf("%-10s %4d %-11s %-13s %9.3f %-18s %9.1f %8.1f %9.1f %8.1f\n", n.picture.c_str(), n.size,
                            n.place.c_str(), m.name, ours, g_checks[name].c_str(), sq, sq / ours, cc, cc / ours);
            }
        }
    };
    rows(false);
    std::printf("\nAdversarial white page: first and centre pixels white, distinctive pixel faint grey (exact mode "
                "rejects it, so 'ok' there means not found)\n");
    rows(true);
    std::printf("\nOpenCV best-match checks (present needles at their place):\n");
    for (const Needle& n : g_needles) {
        if (n.place != "end")
            continue;
        std::printf("  %s/%d sqdiff %s, ccoeff_normed %s\n", n.picture.c_str(), n.size,
                    g_checks[peerName(n, "sqdiff")].c_str(), g_checks[peerName(n, "ccoeff_normed")].c_str());
    }
    std::printf("\nCorner detection, threshold 15 (ms; corners found)\n");
    std::printf("%-10s %9s %9s %9s %9s %8s\n", "picture", "ours", "corners", "cv::FAST", "corners", "ratio");
    for (const Picture& p : g_pictures) {
        if (p.large)
            continue;
        const double ours = get("corners/ours/" + p.name);
        const double peer = get("corners/opencv/" + p.name);
        std::printf("%-10s %9.2f %9.0f %9.2f %9.0f %8.2f\n", p.name.c_str(), ours,
                    r.corners.count("corners/ours/" + p.name) ? r.corners.at("corners/ours/" + p.name) : -1.0, peer,
                    r.corners.count("corners/opencv/" + p.name) ? r.corners.at("corners/opencv/" + p.name) : -1.0,
                    peer / ours);
    }
    std::printf("\nSmart capture at 20 points of the rendered window (ms for all 20; pictures cut)\n");
    for (const char* name : {"smartcapture/pixel", "smartcapture/features"}) {
        std::printf("  %-28s %9.2f ms  %.0f of 20\n", name, get(name),
                    r.corners.count(name) ? r.corners.at(name) : -1.0);
    }
    std::printf("\nFeature search try (corners, descriptors, matching, vote; 40 px needle, precision 50)\n");
    for (const Needle& n : g_needles) {
        if (n.size != 40 || n.place == "absent")
            continue;
        const std::string name = "features/" + n.picture + "/40/" + n.place;
        std::printf("  %-28s %9.2f ms  %s\n", name.c_str(), get(name), g_checks[name].c_str());
    }
}

bool tolerant(const ModeCase& m)
{
    return m.mode == Mode::RgbSum || m.mode == Mode::Cie76;
}

/// Every case's reference answer, worked out on a few threads.
void computeReferences()
{
    std::vector<std::pair<const Needle*, ModeCase>> jobs;
    for (const Needle& n : g_needles)
        for (const ModeCase& m : kModes)
            if (!pictureOf(n).large || tolerant(m))
                jobs.emplace_back(&n, m);
    std::vector<Answer> answers(jobs.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < jobs.size(); i = next++) {
                const auto& [n, m] = jobs[i];
                answers[i].found =
                    test::referenceFind(pictureOf(*n).image, n->image, true, m.tolerance, m.mode, answers[i].at);
            }
        });
    for (std::thread& t : pool)
        t.join();
    for (std::size_t i = 0; i < jobs.size(); ++i)
        g_reference[oursName(*jobs[i].first, jobs[i].second)] = answers[i];
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

/// Times one scan in ms and checks its answer.
double timedScan(const Needle& n, const ModeCase& m)
{
    int x = -1;
    int y = -1;
    const auto start = std::chrono::steady_clock::now();
    const bool found = FindBitmapInBitmap(pictureOf(n).image, n.image, true, m.tolerance, m.mode, x, y);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::string check = checkAnswer(n, m, found, QPoint(x, y));
    if (check.rfind("ok", 0) != 0)
        qvbench::benchFail(oursName(n, m) + ": " + check);
    return ms;
}

/// Each 3840x2160 tolerant case beside its 1920x1080 twin, interleaved; the aims.
void growth()
{
    std::printf("\nTolerant scans at 3840x2160 beside the same scans at 1920x1080 (ms, median of interleaved "
                "scans; 4x the pixels)\n");
    std::printf("%-10s %4s %-7s %-13s %10s %10s %7s\n", "picture", "px", "place", "mode", "1920x1080",
                "3840x2160", "ratio");
    std::map<Mode, double> worst;
    double worstNoiseCie76 = 0;
    for (const Needle& large : g_needles) {
        if (!pictureOf(large).large)
            continue;
        const std::string base = large.picture.substr(0, large.picture.size() - 3);
        const Needle* small = nullptr;
        for (const Needle& n : g_needles)
            if (n.picture == base && n.size == large.size && n.place == large.place)
                small = &n;
        if (small == nullptr)
            qvbench::benchFail("no 1920x1080 twin of " + large.picture + "/" + std::to_string(large.size));
        for (const ModeCase& m : kModes) {
            if (!tolerant(m))
                continue;
            std::vector<double> a;
            std::vector<double> b;
            for (int round = 0; round < 9; ++round) {
                a.push_back(timedScan(*small, m));
                b.push_back(timedScan(large, m));
            }
            const double ratio = medianOf(b) / medianOf(a);
            std::printf("%-10s %4d %-7s %-13s %10.3f %10.3f %7.2f\n", base.c_str(), large.size, large.place.c_str(),
                        m.name, medianOf(a), medianOf(b), ratio);
            worst[m.mode] = std::max(worst[m.mode], ratio);
            if (base == "noise" && m.mode == Mode::Cie76)
                worstNoiseCie76 = std::max(worstNoiseCie76, medianOf(a));
        }
    }
    qvbench::reportAim("picturesearch/rgbsum 3840x2160 vs 1920x1080 (worst case)", worst[Mode::RgbSum],
                       qvbench::Relation::AtMost, 5.0, "x");
    qvbench::reportAim("picturesearch/cie76 3840x2160 vs 1920x1080 (worst case)", worst[Mode::Cie76],
                       qvbench::Relation::AtMost, 5.0, "x");
    qvbench::reportAim("picturesearch/cie76 noise 1920x1080 (worst case)", worstNoiseCie76,
                       qvbench::Relation::AtMost, 5.0, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    makeCases();
    computeReferences();

    for (const Needle& n : g_needles) {
        const bool large = pictureOf(n).large;
        for (const ModeCase& m : kModes) {
            if (large && !tolerant(m))
                continue;
            auto* b = benchmark::RegisterBenchmark(oursName(n, m).c_str(), benchOurs, &n, m)
                          ->Unit(benchmark::kMillisecond);
            if (n.exactMisses)
                b->Iterations(1); // seconds per scan
            else
                b->MinTime(0.05);
        }
        if (large)
            continue;
        if (n.place == "end") { // OpenCV's work does not depend on the needle's place, only on its size
            benchmark::RegisterBenchmark(peerName(n, "sqdiff").c_str(), benchPeer, &n, int(cv::TM_SQDIFF))
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
            benchmark::RegisterBenchmark(peerName(n, "ccoeff_normed").c_str(), benchPeer, &n,
                                         int(cv::TM_CCOEFF_NORMED))
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
        if (n.size == 40 && n.place != "absent")
            benchmark::RegisterBenchmark(("features/" + n.picture + "/40/" + n.place).c_str(), benchFeatureTry, &n)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.05);
    }
    for (const Picture& p : g_pictures) {
        if (p.large)
            continue;
        benchmark::RegisterBenchmark(("corners/ours/" + p.name).c_str(), benchCornersOurs, &p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("corners/opencv/" + p.name).c_str(), benchCornersPeer, &p)
            ->Unit(benchmark::kMillisecond);
    }

    benchmark::RegisterBenchmark("smartcapture/pixel", benchSmartCapture, TImageSearchAlgorithm::PixelCompare)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("smartcapture/features", benchSmartCapture, TImageSearchAlgorithm::Features)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable(reporter);
    benchmark::Shutdown();
    if (!g_failures.empty()) {
        std::string all;
        for (const std::string& f : g_failures)
            all += "\n  " + f;
        qvbench::benchFail("answers that do not hold:" + all);
    }
    growth();
    return 0;
}
