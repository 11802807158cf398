// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ocr/FOcr.h"

#include "engine/RuntimeLibrary.h"
#include "engine/ocr/OcrEngine.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <thread>
#include <unordered_map>

#include <QThread>

namespace qv {

namespace {

constexpr const char* kDefaultLibraryName = "libtesseract.so.5";

// Values of Tesseract's C API (capi.h) that this binding passes.
constexpr int kPsmAuto = 3;
// "Single characters or short text" reads as one uniform block of text: the engine's single-character mode
// reads a short number such as "42" as a wrong single letter, its word and line modes misread it as well,
// while the block mode reads numbers, captions, status lines and lone characters.
constexpr int kPsmShortText = 6;
constexpr int kRilBlock = 0;
constexpr int kRilTextLine = 2;
constexpr int kRilWord = 3;
constexpr int kRilSymbol = 4;
// Captures carry no resolution; tell the engine a screen's, which also keeps it from warning on stderr.
constexpr int kScreenPpi = 96;

// Bands: a picture at least kMinBandedHeight high is cut into up to one band per thread, each at least
// kMinBandPart high (two lines of a screen's text), so that the bands hold about as much to read each: a
// row holds as much as its colour changes along it, and nothing when it repeats the row above. A screen's
// text seldom fills it: of a terminal whose lines end a third of the way down, the lines are shared out,
// not the empty rows below them. A cut lies in a gap: the middle of a run of at least kMinGapRows equal
// rows, within half the way to the rows of the neighbouring shares; of the gaps there, one whose rows have
// the fewest edges (a gap between lines rather than the inside of a flat box, such as a button or a block
// cursor, whose caption or frame the cut would reach), the nearest of those. A picture without such a run
// there gets no cut there. A band holds at least kMinBandShare edges (about fifty letters of a form's
// text): the engine lays out every band it reads, and a band with less to read costs more in its layout
// than reading it beside the others saves (a form of a few dozen words reads faster in four bands than in
// eight).
constexpr int kMinBandedHeight = 360;
constexpr int kMinBandPart = 40;
constexpr int kMinGapRows = 2;
constexpr int64_t kMinBandShare = 1500;
// Two blocks of neighbouring bands are joined into one only when nothing shows between them: no two rows
// there differ by more than this in a pixel (the sum of its three channels' differences), which a rule or
// text does and a striped or shaded background does not.
constexpr int kBackgroundContrast = 96;
// A picture at most this high holds a few lines of text at most, which may be too small for the engine (it
// reads text best at about 20 pixels of x-height; screens show text of 5 to 8: a calculator's display, a
// caption). It is read as it is and at kSmallTextScale times its size, and the reading with more letters and
// digits is taken (the picture as it is on a tie): enlarging brings small text out, but joins the words of
// text that was large enough ("Column 4" becomes "Column4") and can lose a caption in its button's frame.
// Larger pictures are read as they are, which keeps a screen's time.
constexpr int kSmallTextHeight = 120;
constexpr int kSmallTextScale = 2;
// A picture (or piece) of at most this many pixels is read enlarged too, whatever its height: a
// calculator's or a dialog's window, whose captions and button labels are small. Its bands (as it is and
// enlarged) are cut evenly over its rows, in the nearest gap even inside a box: the engine misses the text
// inside a closed frame (a calculator's display), which a cut through the frame opens, and such a window
// reads in a few dozen milliseconds however its bands fall.
constexpr int64_t kSmallAreaPixels = 200'000;

// A larger picture whose lines of text are at most kSmallInkHeight rows high (a terminal in a bitmap font of
// 13 pixels a line) is read at kSmallTextScale times its size only: as it is, the engine takes such letters
// for others (m for n, w for u). The lines are the runs of rows that differ from the row above; at least
// kMinInkLines of them, each 3 to 40 rows high, tell the height (their median). It costs about a third more
// than reading as it is (the engine scales every line to one height anyway), not four times. The engine's
// work on a line grows with the columns it gets once the line is scaled to its model's height, but the
// factors that give it fewer read worse on xterm's bitmap fonts from 5x8 to 8x13: 1.25 times as wide and 1.5
// times as high lost up to 15 % of the words, 1.5 times up to 5 %, 2 by 3 times up to 2 % on all fonts but
// 6x10 (a factor that is not whole samples a one-pixel stroke unevenly); twice with repeated pixels (nearest
// neighbour) lost 2 %.
constexpr int kSmallInkHeight = 11;
constexpr int kMinInkLines = 8;

// Data names in a language data folder that are not languages: orientation and script data, equations.
bool isLanguage(const QString& code)
{
    return code != u"osd" && code != u"equ";
}

QString traineddataFile(const QString& folder, const QString& code)
{
    return QDir(folder).filePath(code + u".traineddata");
}

bool holdsLanguageData(const QString& folder)
{
    return !folder.isEmpty() &&
           !QDir(folder).entryList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable).isEmpty();
}

QString systemDataPath()
{
    QStringList candidates;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        candidates << prefix << QDir(prefix).filePath(QStringLiteral("tessdata"));
    candidates << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")
               << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata")
               << QStringLiteral("/usr/share/tessdata") << QStringLiteral("/usr/local/share/tessdata");
    for (const QString& folder : candidates)
        if (holdsLanguageData(folder))
            return folder;
    return {};
}

} // namespace

// The functions of the C API this binding calls; handles are opaque.
struct TFOcr::Api {
    RuntimeLibrary library;
    void* (*create)() = nullptr;
    void (*destroy)(void*) = nullptr;
    int (*init3)(void*, const char*, const char*) = nullptr;
    int (*setVariable)(void*, const char*, const char*) = nullptr;
    void (*setPageSegMode)(void*, int) = nullptr;
    void (*setImage)(void*, const unsigned char*, int, int, int, int) = nullptr;
    void (*setSourceResolution)(void*, int) = nullptr;
    int (*recognize)(void*, void*) = nullptr;
    char* (*getUtf8Text)(void*) = nullptr;
    void (*deleteText)(const char*) = nullptr;
    void (*clear)(void*) = nullptr;
    void* (*getIterator)(void*) = nullptr;
    void (*resultIteratorDelete)(void*) = nullptr;
    void* (*resultIteratorGetPageIterator)(void*) = nullptr;
    int (*resultIteratorNext)(void*, int) = nullptr;
    char* (*resultIteratorGetUtf8Text)(const void*, int) = nullptr;
    void (*pageIteratorBegin)(void*) = nullptr;
    int (*pageIteratorBoundingBox)(const void*, int, int*, int*, int*, int*) = nullptr;
    int (*pageIteratorIsAtBeginningOf)(const void*, int) = nullptr;
    void (*setMaxActiveLevels)(int) = nullptr; ///< the engine's OpenMP runtime, when its build has one

    // Takes a text the engine allocated.
    QString takeText(char* text) const
    {
        if (!text)
            return {};
        QString result = QString::fromUtf8(text);
        deleteText(text);
        return result;
    }
};

// What one recognition found, in the pixels of the picture read.
struct TFOcr::Page {
    struct Line {
        QRect box;
        int block = 0; ///< index of its block in its pass
        QList<TOcrWord> words;
        QList<QList<TOcrSymbol>> letters; ///< per word
    };
    QString text;
    QList<TOcrRegion> regions;
    QList<Line> lines;
};

/// A picture to read, as it was set or as one of its pieces, possibly enlarged: its bands (one band: one
/// pass), the pass of each band, and which bands are still to be read.
struct TFOcr::Sheet {
    QImage rgb;        ///< the pixels read (enlarged `scale` times)
    int scale = 1;
    QPoint offset;     ///< of its top-left corner in the picture set
    int source = 0;    ///< the piece it reads (0 for a picture)
    std::vector<int> cut;
    std::vector<Page> pages;
    std::vector<bool> toRead;
};

/// A band already read, its pixels and the pass over them (in the band's own pixels).
struct TFOcr::Reading {
    QImage band;
    QString code;
    TOcrPageSegmentation mode = TOcrPageSegmentation::psAuto;
    Page page;
};

EOcrError::EOcrError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

TFOcr::TFOcr() : m_libraryName(QLatin1String(kDefaultLibraryName))
{
    SetThreadCount(QThread::idealThreadCount());
}

TFOcr::~TFOcr()
{
    if (m_api)
        for (auto& [code, engines] : m_engines)
            for (void* engine : engines)
                if (engine)
                    m_api->destroy(engine);
}

void TFOcr::ForgetReadings()
{
    m_readings.clear();
}

void TFOcr::SetThreadCount(int count)
{
    m_threadCount = std::clamp(count, 1, kMaxOcrThreads);
}

void TFOcr::SetDataPath(const QString& path)
{
    m_dataPath = path;
}

QString TFOcr::EffectiveDataPath() const
{
    return holdsLanguageData(m_dataPath) ? m_dataPath : systemDataPath();
}

QStringList TFOcr::AvailableLanguages() const
{
    const QString folder = EffectiveDataPath();
    if (folder.isEmpty())
        return {};
    QStringList codes;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files)
        if (isLanguage(file.completeBaseName()))
            codes << file.completeBaseName();
    return codes;
}

void TFOcr::loadLibrary()
{
    if (m_api)
        return;
    auto api = std::make_unique<Api>();
    QString error;
    if (!api->library.load(m_libraryName, &error))
        throw EOcrError(error + u": " + m_libraryName);
    const auto bind = [&](auto& fn, const char* name) {
        if (!api->library.resolve(fn, name, &error))
            throw EOcrError(error + u": " + QLatin1String(name));
    };
    bind(api->create, "TessBaseAPICreate");
    bind(api->destroy, "TessBaseAPIDelete");
    bind(api->init3, "TessBaseAPIInit3");
    bind(api->setVariable, "TessBaseAPISetVariable");
    bind(api->setPageSegMode, "TessBaseAPISetPageSegMode");
    bind(api->setImage, "TessBaseAPISetImage");
    bind(api->setSourceResolution, "TessBaseAPISetSourceResolution");
    bind(api->recognize, "TessBaseAPIRecognize");
    bind(api->getUtf8Text, "TessBaseAPIGetUTF8Text");
    bind(api->deleteText, "TessDeleteText");
    bind(api->clear, "TessBaseAPIClear");
    bind(api->getIterator, "TessBaseAPIGetIterator");
    bind(api->resultIteratorDelete, "TessResultIteratorDelete");
    bind(api->resultIteratorGetPageIterator, "TessResultIteratorGetPageIterator");
    bind(api->resultIteratorNext, "TessResultIteratorNext");
    bind(api->resultIteratorGetUtf8Text, "TessResultIteratorGetUTF8Text");
    bind(api->pageIteratorBegin, "TessPageIteratorBegin");
    bind(api->pageIteratorBoundingBox, "TessPageIteratorBoundingBox");
    bind(api->pageIteratorIsAtBeginningOf, "TessPageIteratorIsAtBeginningOf");
    api->library.resolve(api->setMaxActiveLevels, "omp_set_max_active_levels");
    m_api = std::move(api);
}

void* TFOcr::createEngine(const QString& code) const
{
    const QString folder = EffectiveDataPath();
    if (folder.isEmpty() || !QFileInfo(traineddataFile(folder, code)).isReadable())
        throw EOcrError(u"No language data for " + code + u" in " +
                        (folder.isEmpty() ? QStringLiteral("any tessdata folder") : folder));
    void* engine = m_api->create();
    if (!engine)
        throw EOcrError(u"Cannot initialise the OCR engine for " + code);
    // Tesseract takes the folder with a trailing separator.
    const QByteArray path = QFile::encodeName(QDir(folder).absolutePath() + u'/');
    if (m_api->init3(engine, path.constData(), code.toUtf8().constData()) != 0) {
        m_api->destroy(engine);
        throw EOcrError(u"Cannot initialise the OCR engine for " + code);
    }
    // Diagnostics of the engine (warnings about empty pages and the like) are not the user's business.
    m_api->setVariable(engine, "debug_file", "/dev/null");
    return engine;
}

void* TFOcr::engineFor(const QString& code)
{
    return enginesFor(code, 1).front();
}

std::vector<void*>& TFOcr::enginesFor(const QString& code, size_t count)
{
    // The engine's initialisation writes parameters and caches it shares between its instances, so engines are
    // made one after the other on the calling thread, before any reading thread starts; reading on several
    // engines at once is safe.
    std::vector<void*>& engines = m_engines[code];
    if (engines.size() < count)
        engines.resize(count, nullptr);
    for (size_t i = 0; i < count; ++i)
        if (!engines[i])
            engines[i] = createEngine(code);
    return engines;
}

void TFOcr::SetActive(bool active)
{
    if (!active) {
        m_active = false;
        return;
    }
    loadLibrary();
    engineFor(OcrLanguageToCode(m_language));
    m_active = true;
}

void TFOcr::clearResults()
{
    m_bandCount = 0;
    m_text.clear();
    m_regions.clear();
    m_symbols.clear();
    m_words.clear();
}

void TFOcr::SetPicture(const QImage& picture)
{
    m_picture = picture;
    m_pieces.clear();
    clearResults();
}

void TFOcr::SetPieces(QList<TOcrPiece> pieces)
{
    m_picture = QImage();
    m_pieces = std::move(pieces);
    clearResults();
}


namespace {

using Page = TFOcr::Page;

/// The text of lines as the engine writes a page: words joined by spaces, a line feed after each line.
QString linesText(const QList<Page::Line>& lines)
{
    QString text;
    for (const Page::Line& line : lines) {
        for (qsizetype i = 0; i < line.words.size(); ++i)
            text += (i ? u" " : u"") + line.words[i].Text;
        text += u'\n';
    }
    return text;
}

int overlap(int a0, int a1, int b0, int b1)
{
    return std::max(0, std::min(a1, b1) - std::max(a0, b0));
}

/// Whether nothing shows in columns left to right of the picture between rows top and bottom: no row from
/// top + 1 on differs from the row above by more than kBackgroundContrast in a pixel (top itself may hold
/// the faint edge of the ink above it; a background may be striped or shaded).
bool clearBetween(const QImage& rgb, int left, int right, int top, int bottom)
{
    left = std::max(0, left);
    right = std::min(rgb.width() - 1, right);
    top = std::max(0, top);
    bottom = std::min(rgb.height() - 1, bottom);
    if (left > right)
        return true;
    const size_t bytes = size_t(right - left + 1) * 3;
    for (int y = top + 1; y <= bottom; ++y) {
        const uchar* row = rgb.constScanLine(y) + 3 * left;
        const uchar* above = rgb.constScanLine(y - 1) + 3 * left;
        if (std::memcmp(row, above, bytes) == 0)
            continue;
        for (size_t i = 0; i < bytes; i += 3)
            if (std::abs(row[i] - above[i]) + std::abs(row[i + 1] - above[i + 1]) +
                    std::abs(row[i + 2] - above[i + 2]) > kBackgroundContrast)
                return false;
    }
    return true;
}

/// The passes of the bands (band k reads rows cut[k] to cut[k + 1] of the picture) as one page. A block that
/// reaches a cut and a block of the next band that starts there over the same columns are one block, so a
/// column cut by the bands reads on as one region, in the order of one pass; not when anything shows
/// between them (a rule, which one pass takes for the end of a block).
Page mergeBands(const std::vector<Page>& pages, const std::vector<int>& cut, const QImage& rgb)
{
    struct Block {
        int band = 0;
        QList<Page::Line> lines;
        QRect box;
        int chain = -1;
    };
    std::vector<Block> blocks;
    for (size_t k = 0; k < pages.size(); ++k) {
        std::map<int, size_t> blockOf; // the band's block index -> blocks
        for (const Page::Line& line : pages[k].lines) {
            auto [it, added] = blockOf.try_emplace(line.block, blocks.size());
            if (added)
                blocks.push_back({int(k), {}, {}, -1});
            Block& block = blocks[it->second];
            block.lines.append(line);
            block.box |= line.box;
        }
    }
    // Chains of blocks down across the cuts; chains in the order of their first block.
    std::vector<std::vector<size_t>> chains;
    for (size_t i = 0; i < blocks.size(); ++i) {
        Block& block = blocks[i];
        const int at = cut[size_t(block.band)];
        const int lineHeight = block.lines.front().box.height();
        if (block.band > 0 && block.box.top() <= at + 2 * lineHeight) {
            for (auto& chain : chains) {
                const Block& end = blocks[chain.back()];
                const int narrower = std::min(end.box.width(), block.box.width());
                if (end.band == block.band - 1 && end.box.bottom() >= at - 2 * lineHeight &&
                    2 * overlap(end.box.left(), end.box.right() + 1, block.box.left(), block.box.right() + 1) >=
                        narrower &&
                    clearBetween(rgb, std::min(end.box.left(), block.box.left()),
                                 std::max(end.box.right(), block.box.right()), end.box.bottom() + 1,
                                 block.box.top() - 1)) {
                    block.chain = int(&chain - chains.data());
                    chain.push_back(i);
                    break;
                }
            }
        }
        if (block.chain < 0) {
            block.chain = int(chains.size());
            chains.push_back({i});
        }
    }
    Page page;
    for (const auto& chain : chains) {
        TOcrRegion region;
        QList<Page::Line> lines;
        for (size_t i : chain) {
            lines += blocks[i].lines;
            region.Location |= blocks[i].box;
        }
        // As the engine writes them: an empty line after every block but the last.
        region.Text = linesText(lines) + (&chain == &chains.back() ? u"" : u"\n");
        page.text += region.Text;
        page.regions.append(region);
        page.lines += lines;
    }
    return page;
}

/// Whether row y of the picture equals row y - 1.
bool sameAsRowAbove(const QImage& rgb, int y)
{
    return std::memcmp(rgb.constScanLine(y), rgb.constScanLine(y - 1), size_t(rgb.width()) * 3) == 0;
}

/// The heights of the lines of rows top to bottom - 1 of the picture: the runs of 3 to 40 rows between rows
/// of background, the row that occurs most often there.
std::vector<int> linesOf(const QImage& rgb, int top, int bottom)
{
    std::vector<size_t> hashes(size_t(std::max(0, bottom - top)));
    std::unordered_map<size_t, int> counts;
    for (int y = top; y < bottom; ++y) {
        hashes[size_t(y - top)] = qHash(QByteArrayView(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3));
        ++counts[hashes[size_t(y - top)]];
    }
    std::vector<int> lines;
    if (counts.empty())
        return lines;
    const size_t background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int run = 0;
    for (size_t y = 0; y <= hashes.size(); ++y) {
        if (y < hashes.size() && hashes[y] != background) {
            ++run;
            continue;
        }
        if (run >= 3 && run <= 40)
            lines.push_back(run);
        run = 0;
    }
    return lines;
}

/// Whether rows top to bottom - 1 of the picture show a line (of text, or of anything a line high).
bool showsLines(const QImage& rgb, int top, int bottom)
{
    return !linesOf(rgb, top, bottom).empty();
}

/// Whether the picture's lines of text are small: see kSmallInkHeight.
bool smallLines(const QImage& rgb)
{
    std::vector<int> runs = linesOf(rgb, 0, rgb.height());
    if (runs.size() < size_t(kMinInkLines))
        return false;
    std::nth_element(runs.begin(), runs.begin() + ptrdiff_t(runs.size() / 2), runs.end());
    return runs[runs.size() / 2] <= kSmallInkHeight;
}

/// How often the colour changes along row y of the picture.
int changesAlong(const QImage& rgb, int y)
{
    const uchar* p = rgb.constScanLine(y);
    const uchar* const end = p + size_t(rgb.width() - 1) * 3;
    int changes = 0;
    for (; p < end; p += 3)
        changes += int(p[0] != p[3] || p[1] != p[4] || p[2] != p[5]);
    return changes;
}

/// The rows where bands begin: 0, then a cut in a gap near each row that shares out what the picture holds
/// to read evenly (see kMinBandPart), then the picture's height. `evenly`: near each row that shares out the
/// rows from the first that holds anything to the last, in the nearest gap, whatever it passes through (the
/// enlarged copy of a small window: see kSmallAreaPixels).
std::vector<int> bandCuts(const QImage& rgb, int bands, bool evenly)
{
    const int height = rgb.height();
    std::vector<bool> repeats(size_t(height), false);
    std::vector<int> changes(size_t(height), 0);
    std::vector<int64_t> above(size_t(height) + 1, 0); // what the rows above row y hold
    int first = -1, last = -1;                          // the rows that hold anything
    for (int y = 0; y < height; ++y) {
        const auto r = size_t(y);
        repeats[r] = y > 0 && sameAsRowAbove(rgb, y);
        changes[r] = repeats[r] ? changes[r - 1] : changesAlong(rgb, y);
        const int holds = repeats[r] ? 0 : changes[r];
        above[r + 1] = above[r] + holds;
        if (holds > 0) {
            last = y;
            if (first < 0)
                first = y;
        }
    }
    std::vector<int> cut{0};
    bands = int(std::min<int64_t>({bands, (last - first + 1) / kMinBandPart, above.back() / kMinBandShare}));
    if (bands > 1) {
        // The even share's rows: target[k] is the first row above which k shares lie.
        std::vector<int> target(size_t(bands) + 1, height);
        target[0] = 0;
        for (int k = 1; k < bands; ++k)
            target[size_t(k)] =
                evenly ? first + (last + 1 - first) * k / bands
                       : int(std::lower_bound(above.begin(), above.end(), above.back() * k / bands) - above.begin());
        for (int k = 1; k < bands; ++k) {
            const int aim = target[size_t(k)];
            const int from = std::max(1, (target[size_t(k) - 1] + aim) / 2);
            const int to = std::min(height, (aim + target[size_t(k) + 1]) / 2);
            int best = -1, bestEdges = 0;
            for (int y = from; y < to;) {
                if (!repeats[size_t(y)]) {
                    ++y;
                    continue;
                }
                const int start = y - 1; // the run's first row
                while (y < height && repeats[size_t(y)])
                    ++y;
                const int middle = (start + y) / 2, edges = evenly ? 0 : changes[size_t(start)];
                if (y - start >= kMinGapRows &&
                    (best < 0 || edges < bestEdges ||
                     (edges == bestEdges && std::abs(middle - aim) < std::abs(best - aim)))) {
                    best = middle;
                    bestEdges = edges;
                }
            }
            if (best - cut.back() >= kMinBandPart && height - best >= kMinBandPart)
                cut.push_back(best);
        }
    }
    cut.push_back(height);
    return cut;
}

/// Whether a line of text reaches the cut between two bands' passes: the cut then went through text.
bool textAtCut(const Page& above, const Page& below, int cut)
{
    return std::any_of(above.lines.begin(), above.lines.end(),
                       [&](const Page::Line& line) { return line.box.bottom() >= cut - 1; }) ||
           std::any_of(below.lines.begin(), below.lines.end(),
                       [&](const Page::Line& line) { return line.box.top() <= cut; });
}

/// How many letters and digits a pass read.
int lettersAndDigits(const Page& page)
{
    int count = 0;
    for (const Page::Line& line : page.lines)
        for (const QList<TOcrSymbol>& word : line.letters)
            for (const TOcrSymbol& symbol : word)
                count += int(std::count_if(symbol.Text.begin(), symbol.Text.end(),
                                           [](QChar c) { return c.isLetterOrNumber(); }));
    return count;
}

QRect scaledBack(const QRect& box, int scale)
{
    if (scale == 1)
        return box;
    const int left = box.left() / scale, top = box.top() / scale;
    const int right = (box.left() + box.width() + scale - 1) / scale;
    const int bottom = (box.top() + box.height() + scale - 1) / scale;
    return QRect(left, top, right - left, bottom - top);
}

/// A pass's places divided by scale (it read the picture enlarged scale times) and moved by offset.
void placeBack(Page& page, int scale, QPoint offset)
{
    const auto place = [&](QRect& box) { box = scaledBack(box, scale).translated(offset); };
    for (TOcrRegion& region : page.regions)
        place(region.Location);
    for (Page::Line& line : page.lines) {
        place(line.box);
        for (TOcrWord& word : line.words)
            place(word.Location);
        for (QList<TOcrSymbol>& letters : line.letters)
            for (TOcrSymbol& symbol : letters)
                place(symbol.Location);
    }
}

/// The pages one after the other, as one page.
Page concatenated(std::vector<Page>& pages)
{
    Page page;
    for (Page& part : pages) {
        if (!page.text.isEmpty() && !part.text.isEmpty())
            page.text += u'\n'; // an empty line between blocks, as within a page
        page.text += part.text;
        page.regions += std::move(part.regions);
        page.lines += std::move(part.lines);
    }
    return page;
}

/// The colour of a pixel of a 24-bit picture, as one number.
uint32_t pixelAt(const QImage& rgb, int x, int y)
{
    const uchar* p = rgb.constScanLine(y) + 3 * x;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

int colourDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        d += std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff));
    return d;
}

/// Whether the picture's ground is dark: the most common brightness (in sixteen steps, over every third
/// pixel of every third row) lies in the darker half.
bool darkGround(const QImage& rgb)
{
    std::array<int64_t, 16> counts{};
    for (int y = 0; y < rgb.height(); y += 3) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); x += 3, p += 9)
            ++counts[size_t((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000 / 16)];
    }
    return std::max_element(counts.begin(), counts.end()) - counts.begin() < 8;
}

/// The boxes of a pass's letters fitted to their ink, and its words' and lines' boxes made of them. On small
/// text the engine places a line's letters where its recogniser saw them, which can lie off their pixels: a
/// letter's box then spans the whole height of the piece of picture the line was read from, or reaches over
/// the words after it. So a word's last letter is cut back where it reaches into the next word's first
/// letter, and every letter is shrunk to the ink inside its box: the pixels whose colour differs from the most
/// common colour of the word's box by at least half of the most that any pixel there differs (no ink: the box
/// stays). A word's box is the union of its letters'. Boxes are in the picture's pixels, moved down by top.
void fitToInk(Page& page, const QImage& rgb, int top)
{
    const QRect picture = rgb.rect().translated(0, top);
    for (Page::Line& line : page.lines) {
        for (qsizetype w = 0; w + 1 < line.letters.size(); ++w) {
            if (line.letters[w].isEmpty() || line.letters[w + 1].isEmpty())
                continue;
            QRect& last = line.letters[w].back().Location;
            const int next = line.letters[w + 1].front().Location.left();
            if (next > last.left() && next <= last.right())
                last.setRight(next - 1);
        }
        line.box = QRect();
        for (qsizetype w = 0; w < line.words.size(); ++w) {
            const QRect area = line.words[w].Location.intersected(picture);
            if (area.isEmpty())
                continue;
            std::unordered_map<uint32_t, int> counts;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    ++counts[pixelAt(rgb, x, y - top)];
            const uint32_t background =
                std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
            int most = 0;
            for (const auto& [colour, count] : counts)
                most = std::max(most, colourDistance(colour, background));
            QRect fitted;
            for (TOcrSymbol& letter : line.letters[w]) {
                const QRect inside = letter.Location.intersected(area);
                QRect ink;
                for (int y = inside.top(); y <= inside.bottom(); ++y)
                    for (int x = inside.left(); x <= inside.right(); ++x)
                        if (2 * colourDistance(pixelAt(rgb, x, y - top), background) >= most && most > 0)
                            ink |= QRect(x, y, 1, 1);
                if (!ink.isEmpty())
                    letter.Location = ink;
                fitted |= letter.Location;
            }
            if (!fitted.isEmpty())
                line.words[w].Location = fitted;
            line.box |= line.words[w].Location;
        }
    }
}

/// The picture (24-bit colour) as one channel of 8 bits when every pixel of it is grey (its three channels
/// equal), as a terminal's black on white is; a null picture otherwise.
QImage greyOnly(const QImage& rgb)
{
    QImage grey(rgb.size(), QImage::Format_Grayscale8);
    const size_t width = size_t(rgb.width());
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        uchar* out = grey.scanLine(y);
        uchar differ = 0;
        for (size_t x = 0; x < width; ++x, p += 3) {
            differ |= uchar((p[0] ^ p[1]) | (p[0] ^ p[2]));
            out[x] = p[0];
        }
        if (differ)
            return {};
    }
    return grey;
}

} // namespace

TFOcr::Page TFOcr::readPass(void* engine, const QImage& rgb, int top) const
{
    const Api& api = *m_api;
    // The engine's own worker threads (OpenMP, when its build has them) meet at a barrier after every step
    // of a text line and wait for each other spinning: beside the bands, or on a busy machine, that makes a
    // recognition many times slower, and the bands use the cores instead. No active parallel level, so every
    // parallel part of the engine runs on its caller. The setting is the calling thread's own (a thread
    // started later has the runtime's default), so every thread that reads sets it.
    if (api.setMaxActiveLevels)
        api.setMaxActiveLevels(0);
    api.setPageSegMode(engine, m_pageSegmentation == TOcrPageSegmentation::psSingleChar ? kPsmShortText
                                                                                        : kPsmAuto);
    // The engine cuts every line it reads out of the picture it was given, stores it (as a PNG file in
    // memory) and makes it grey before its model reads it; it reads a grey picture's one channel as it reads
    // three equal ones (its thresholds and its grey are the same), with a third of the bytes to cut, store and
    // convert.
    const QImage grey = greyOnly(rgb);
    if (!grey.isNull())
        api.setImage(engine, grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    else
        api.setImage(engine, rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
    api.setSourceResolution(engine, kScreenPpi);
    if (api.recognize(engine, nullptr) != 0) {
        api.clear(engine);
        throw EOcrError(QStringLiteral("The OCR engine could not read the picture"));
    }
    Page result;
    result.text = api.takeText(api.getUtf8Text(engine));
    if (void* results = api.getIterator(engine)) {
        void* page = api.resultIteratorGetPageIterator(results);
        const auto boxAt = [&](int level, QRect* box) {
            int l = 0, t = 0, r = 0, b = 0;
            if (!api.pageIteratorBoundingBox(page, level, &l, &t, &r, &b))
                return false;
            *box = QRect(QPoint(l, t + top), QPoint(r - 1, b - 1 + top));
            return true;
        };
        api.pageIteratorBegin(page);
        do {
            QRect box;
            if (!boxAt(kRilBlock, &box))
                continue;
            if (char* text = api.resultIteratorGetUtf8Text(results, kRilBlock))
                if (QString blockText = api.takeText(text); !blockText.trimmed().isEmpty())
                    result.regions.append({box, blockText});
        } while (api.resultIteratorNext(results, kRilBlock));

        // Symbols with the word, line and block each begins. Symbols without text (the engine reports rules
        // and pictures so) are left out, with the words and lines they alone make up. Only a symbol that
        // begins a word can begin a line or a block, and only there are they asked for: the engine finds a
        // line's or block's beginning by walking back over the words of the line, once per question.
        api.pageIteratorBegin(page);
        int block = -1;
        bool lineBegins = true, wordBegins = true;
        do {
            if (api.pageIteratorIsAtBeginningOf(page, kRilWord)) {
                if (api.pageIteratorIsAtBeginningOf(page, kRilBlock))
                    ++block;
                lineBegins = lineBegins || api.pageIteratorIsAtBeginningOf(page, kRilTextLine);
                wordBegins = true;
            }
            QRect box;
            if (!boxAt(kRilSymbol, &box))
                continue;
            const QString text = api.takeText(api.resultIteratorGetUtf8Text(results, kRilSymbol));
            if (text.trimmed().isEmpty())
                continue;
            if (lineBegins) {
                Page::Line line;
                line.block = block;
                result.lines.append(line);
            }
            Page::Line& line = result.lines.back();
            if (wordBegins) {
                TOcrWord word;
                boxAt(kRilWord, &word.Location);
                word.Text = api.takeText(api.resultIteratorGetUtf8Text(results, kRilWord));
                line.words.append(word);
                line.letters.append(QList<TOcrSymbol>());
                line.box |= word.Location;
            }
            line.letters.back().append({box, text});
            lineBegins = wordBegins = false;
        } while (api.resultIteratorNext(results, kRilSymbol));
        api.resultIteratorDelete(results);
    }
    api.clear(engine);
    fitToInk(result, rgb, top);
    return result;
}

namespace {

/// Whether two pictures (24-bit colour) hold the same pixels.
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const size_t row = size_t(a.width()) * 3;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0)
            return false;
    return true;
}

} // namespace

TFOcr::Sheet TFOcr::sheetOf(const QImage& rgb, int scale, QPoint offset, int source, bool smallWindow) const
{
    Sheet sheet;
    sheet.rgb = scale == 1 ? rgb
                           : rgb.scaled(rgb.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sheet.scale = scale;
    sheet.offset = offset;
    sheet.source = source;
    sheet.cut = {0, sheet.rgb.height()};
    if (m_threadCount > 1 && m_pageSegmentation == TOcrPageSegmentation::psAuto &&
        sheet.rgb.height() >= kMinBandedHeight)
        sheet.cut = bandCuts(sheet.rgb, std::min(m_threadCount, sheet.rgb.height() / kMinBandPart), smallWindow);
    sheet.pages.resize(sheet.cut.size() - 1);
    sheet.toRead.assign(sheet.pages.size(), true);
    return sheet;
}

bool TFOcr::readsEnlarged(const QImage& rgb) const
{
    return m_enlargeSmallText &&
           (rgb.height() <= kSmallTextHeight || int64_t(rgb.width()) * rgb.height() <= kSmallAreaPixels);
}

void TFOcr::readSheets(const QString& code, std::vector<Sheet>& sheets)
{
    const std::vector<Reading> earlier = std::move(m_readings);
    m_readings.clear();
    for (;;) {
        // Every band still to be read, the largest first, so that the threads end at about the same time.
        struct Job {
            size_t sheet = 0, band = 0;
            int64_t pixels = 0;
        };
        std::vector<Job> jobs;
        for (size_t s = 0; s < sheets.size(); ++s)
            for (size_t k = 0; k < sheets[s].pages.size(); ++k)
                if (sheets[s].toRead[k])
                    jobs.push_back({s, k, int64_t(sheets[s].rgb.width()) * (sheets[s].cut[k + 1] - sheets[s].cut[k])});
        if (jobs.empty())
            break;
        std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.pixels > b.pixels; });
        const size_t threads = std::min(jobs.size(), size_t(m_threadCount));
        const std::vector<void*>& engines = enginesFor(code, threads);
        std::vector<Reading> readings(jobs.size());
        std::vector<std::exception_ptr> errors(jobs.size());
        std::atomic<size_t> next{0};
        const auto work = [&](size_t slot) {
            for (size_t j = next++; j < jobs.size(); j = next++) {
                try {
                    const Sheet& sheet = sheets[jobs[j].sheet];
                    const size_t k = jobs[j].band;
                    Reading& reading = readings[j];
                    reading.band = sheet.rgb.copy(0, sheet.cut[k], sheet.rgb.width(), sheet.cut[k + 1] - sheet.cut[k]);
                    reading.code = code;
                    reading.mode = m_pageSegmentation;
                    // The same pixels read before (a screen that did not change there, as in every round
                    // of a wait) give the same words without reading them again.
                    const auto same = std::find_if(earlier.begin(), earlier.end(), [&](const Reading& r) {
                        return r.code == code && r.mode == reading.mode && samePixels(r.band, reading.band);
                    });
                    reading.page = same != earlier.end() ? same->page : readPass(engines[slot], reading.band, 0);
                } catch (...) {
                    errors[j] = std::current_exception();
                }
            }
        };
        std::vector<std::thread> running;
        for (size_t slot = 1; slot < threads; ++slot)
            running.emplace_back(work, slot);
        work(0);
        for (std::thread& t : running)
            t.join();
        for (const std::exception_ptr& error : errors)
            if (error)
                std::rethrow_exception(error);
        for (size_t j = 0; j < jobs.size(); ++j) {
            Sheet& sheet = sheets[jobs[j].sheet];
            const size_t k = jobs[j].band;
            sheet.pages[k] = readings[j].page;
            placeBack(sheet.pages[k], 1, QPoint(0, sheet.cut[k]));
            sheet.toRead[k] = false;
            m_readings.push_back(std::move(readings[j]));
        }

        // A cut that text reaches is dropped and the two bands beside it are read again as one, until every
        // cut lies clear of text. A band that shows lines but of which the engine read nothing lost them with
        // the context its cuts took away (the labels beside the frames of empty fields, which the engine
        // reads beside the rest of a form): it is read again with the band below it (the last band with the
        // one above).
        for (Sheet& sheet : sheets) {
            const size_t bands = sheet.pages.size();
            std::vector<bool> atText(bands, false); // atText[k]: the cut above band k is dropped
            for (size_t k = 1; k < bands; ++k)
                atText[k] = textAtCut(sheet.pages[k - 1], sheet.pages[k], sheet.cut[k]);
            for (size_t k = 0; k < bands && bands > 1; ++k)
                if (sheet.pages[k].lines.isEmpty() && showsLines(sheet.rgb, sheet.cut[k], sheet.cut[k + 1]))
                    atText[k + 1 < bands ? k + 1 : k] = true;
            const bool any = std::find(atText.begin(), atText.end(), true) != atText.end();
            if (!any)
                continue;
            std::vector<int> joinedCut{0};
            std::vector<Page> joinedPages;
            std::vector<bool> joinedToRead;
            for (size_t k = 0; k < sheet.pages.size(); ++k) {
                if (atText[k]) {
                    joinedToRead.back() = true;
                    joinedCut.back() = sheet.cut[k + 1];
                    continue;
                }
                joinedPages.push_back(std::move(sheet.pages[k]));
                joinedToRead.push_back(false);
                joinedCut.push_back(sheet.cut[k + 1]);
            }
            sheet.cut = std::move(joinedCut);
            sheet.pages = std::move(joinedPages);
            sheet.toRead = std::move(joinedToRead);
        }
    }
}

void TFOcr::Recognize()
{
    clearResults();
    if (!m_active || !m_api)
        throw EOcrError(QStringLiteral("The OCR engine is not active"));
    const QString code = OcrLanguageToCode(m_language);
    engineFor(code);

    // The pictures to read: the picture set, or each piece; each also enlarged when its text may be too
    // small for the engine. The engine refuses pictures below 3 pixels a side; they hold no text anyway.
    std::vector<QImage> sources;
    std::vector<QPoint> offsets;
    if (!m_pieces.isEmpty()) {
        // Read through a const list only: a non-const access would detach a list shared with the caller.
        const QList<TOcrPiece>& pieces = m_pieces;
        for (const TOcrPiece& piece : pieces) {
            sources.push_back(piece.image.convertToFormat(QImage::Format_RGB888));
            offsets.push_back(piece.offset);
        }
    } else {
        sources.push_back(m_picture.convertToFormat(QImage::Format_RGB888));
        offsets.push_back({});
    }
    // The engine reads dark text on a light ground: a line of light text on a dark one reads with little
    // certainty, and the engine reads it again inverted, so a dark terminal cost nearly twice its light twin
    // (and read "lima" as "Lima", "020" as "20"). A picture on a dark ground is inverted before it is read:
    // every line is read once, and the places stay.
    for (QImage& rgb : sources)
        if (!rgb.isNull() && darkGround(rgb))
            rgb.invertPixels();
    std::vector<Sheet> sheets;
    for (size_t i = 0; i < sources.size(); ++i) {
        const QImage& rgb = sources[i];
        if (rgb.isNull() || rgb.width() < 3 || rgb.height() < 3)
            continue;
        if (m_enlargeSmallText && !readsEnlarged(rgb) && smallLines(rgb)) {
            sheets.push_back(sheetOf(rgb, kSmallTextScale, offsets[i], int(i), false));
            continue;
        }
        sheets.push_back(sheetOf(rgb, 1, offsets[i], int(i), readsEnlarged(rgb)));
        if (readsEnlarged(rgb))
            sheets.push_back(sheetOf(rgb, kSmallTextScale, offsets[i], int(i), true));
    }
    if (sheets.empty())
        return;
    readSheets(code, sheets);

    // Each picture's reading: its bands as one page; of a picture read both as it is and enlarged, the
    // reading with more letters and digits (the picture as it is on a tie), its places given back in the
    // pixels of the picture that was set.
    std::vector<Page> pages;
    for (size_t s = 0; s < sheets.size(); ++s) {
        Sheet& sheet = sheets[s];
        Page page = sheet.pages.size() > 1 ? mergeBands(sheet.pages, sheet.cut, sheet.rgb) : std::move(sheet.pages.front());
        m_bandCount += int(sheet.pages.size());
        if (sheet.scale != 1 && s > 0 && sheets[s - 1].source == sheet.source) {
            if (lettersAndDigits(page) > lettersAndDigits(pages.back())) {
                placeBack(page, sheet.scale, sheet.offset);
                pages.back() = std::move(page);
            }
            continue;
        }
        placeBack(page, sheet.scale, sheet.offset);
        pages.push_back(std::move(page));
    }
    const Page page = concatenated(pages);
    m_text = page.text;
    m_regions = page.regions;
    for (const Page::Line& line : page.lines)
        for (qsizetype w = 0; w < line.words.size(); ++w) {
            m_words.append(line.words[w]);
            m_symbols += line.letters[w];
        }
}

} // namespace qv
