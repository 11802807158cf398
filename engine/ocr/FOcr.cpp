// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ocr/FOcr.h"

#include "engine/RuntimeLibrary.h"
#include "engine/ocr/OcrEngine.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <map>
#include <thread>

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

// Bands: a picture is banded when it is at least kMinBandedHeight high; each band's own part is at least
// kMinBandPart high, and a band reaches kBandOverlap beyond its part on both sides, so a line up to
// 2 * kBandOverlap high lies whole inside the band that owns its middle.
constexpr int kMinBandedHeight = 360;
constexpr int kMinBandPart = 90;
constexpr int kBandOverlap = 40;
// A picture at most this high holds a few lines of text at most: it is read at kSmallTextScale times its
// size, as the engine reads text best at about 20 pixels of x-height and screens show text of 5 to 8 (a
// calculator's display, a caption). Larger pictures are read as they are, which keeps a screen's time.
constexpr int kSmallTextHeight = 120;
constexpr int kSmallTextScale = 2;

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

EOcrError::EOcrError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

TFOcr::TFOcr() : m_libraryName(QLatin1String(kDefaultLibraryName)) {}

TFOcr::~TFOcr()
{
    if (m_api)
        for (auto& [code, engines] : m_engines)
            for (void* engine : engines)
                if (engine)
                    m_api->destroy(engine);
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
    // The engine's own worker threads (OpenMP, when its build has them) wait for each other spinning, which
    // on a busy machine, and beside the bands, makes a recognition many times slower; the bands use the
    // cores instead. No active parallel level: every parallel part of the engine runs on its caller.
    void (*setMaxActiveLevels)(int) = nullptr;
    if (api->library.resolve(setMaxActiveLevels, "omp_set_max_active_levels") && setMaxActiveLevels)
        setMaxActiveLevels(0);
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
    std::vector<void*>& engines = m_engines[code];
    if (engines.empty())
        engines.push_back(nullptr);
    if (!engines.front())
        engines.front() = createEngine(code);
    return engines.front();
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
    m_text.clear();
    m_regions.clear();
    m_symbols.clear();
    m_words.clear();
}

void TFOcr::SetPicture(const QImage& picture)
{
    m_picture = picture;
    clearResults();
}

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

/// The passes of the bands (cut[k] to cut[k + 1] is band k's own part) as one page. A line belongs to the
/// band that owns its middle; a line that a neighbour's owned line covers (the same line read twice at a
/// cut) is dropped. A block that reaches a cut and a block of the next band that starts there over the same
/// columns are one block, so a column cut by the bands reads on as one region, in the order of one pass.
Page mergeBands(const std::vector<Page>& pages, const std::vector<int>& cut)
{
    struct Block {
        int band = 0;
        QList<Page::Line> lines;
        QRect box;
        int chain = -1;
    };
    std::vector<Block> blocks;
    std::vector<std::map<int, size_t>> blockOf(pages.size());
    for (size_t k = 0; k < pages.size(); ++k) {
        const bool last = k + 1 == pages.size();
        for (const Page::Line& line : pages[k].lines) {
            const int middle = line.box.top() + line.box.height() / 2;
            if (middle < cut[k] || (!last && middle >= cut[k + 1]))
                continue;
            const bool twice = k > 0 && std::any_of(blocks.begin(), blocks.end(), [&](const Block& b) {
                return b.band == int(k) - 1 && std::any_of(b.lines.begin(), b.lines.end(), [&](const Page::Line& o) {
                    const int v = overlap(o.box.top(), o.box.bottom() + 1, line.box.top(), line.box.bottom() + 1);
                    const int h = overlap(o.box.left(), o.box.right() + 1, line.box.left(), line.box.right() + 1);
                    return h > 0 && 2 * v >= std::min(o.box.height(), line.box.height());
                });
            });
            if (twice)
                continue;
            auto [it, added] = blockOf[k].try_emplace(line.block, blocks.size());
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
                        narrower) {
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
        region.Text = linesText(lines);
        page.text += region.Text;
        page.regions.append(region);
        page.lines += lines;
    }
    return page;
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

} // namespace

TFOcr::Page TFOcr::readPass(void* engine, const QImage& rgb, int top) const
{
    const Api& api = *m_api;
    api.setPageSegMode(engine, m_pageSegmentation == TOcrPageSegmentation::psSingleChar ? kPsmShortText
                                                                                        : kPsmAuto);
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
                result.regions.append({box, api.takeText(text)});
        } while (api.resultIteratorNext(results, kRilBlock));

        // Symbols with the word, line and block each begins.
        api.pageIteratorBegin(page);
        int block = -1;
        do {
            if (api.pageIteratorIsAtBeginningOf(page, kRilBlock))
                ++block;
            const bool newLine = api.pageIteratorIsAtBeginningOf(page, kRilTextLine) || result.lines.isEmpty();
            const bool newWord = api.pageIteratorIsAtBeginningOf(page, kRilWord) || newLine;
            QRect box;
            if (!boxAt(kRilSymbol, &box))
                continue;
            char* text = api.resultIteratorGetUtf8Text(results, kRilSymbol);
            if (!text)
                continue;
            if (newLine) {
                Page::Line line;
                boxAt(kRilTextLine, &line.box);
                line.block = block;
                result.lines.append(line);
            }
            Page::Line& line = result.lines.back();
            if (newWord) {
                TOcrWord word;
                boxAt(kRilWord, &word.Location);
                if (char* wordText = api.resultIteratorGetUtf8Text(results, kRilWord))
                    word.Text = api.takeText(wordText);
                line.words.append(word);
                line.letters.append(QList<TOcrSymbol>());
            }
            line.letters.back().append({box, api.takeText(text)});
        } while (api.resultIteratorNext(results, kRilSymbol));
        api.resultIteratorDelete(results);
    }
    api.clear(engine);
    return result;
}

TFOcr::Page TFOcr::readBands(const QString& code, const QImage& rgb, int bands)
{
    std::vector<void*>& engines = m_engines[code];
    if (engines.size() < size_t(bands))
        engines.resize(size_t(bands), nullptr); // no growth while the threads hold their slots
    std::vector<int> cut(static_cast<size_t>(bands) + 1);
    for (int k = 0; k <= bands; ++k)
        cut[size_t(k)] = int(int64_t(rgb.height()) * k / bands);
    std::vector<Page> pages(static_cast<size_t>(bands));
    std::vector<std::exception_ptr> errors(static_cast<size_t>(bands));
    const auto read = [&](int k) {
        try {
            void*& engine = engines[size_t(k)];
            if (!engine)
                engine = createEngine(code);
            const int top = std::max(0, cut[size_t(k)] - kBandOverlap);
            const int bottom = std::min(rgb.height(), cut[size_t(k) + 1] + kBandOverlap);
            pages[size_t(k)] = readPass(engine, rgb.copy(0, top, rgb.width(), bottom - top), top);
        } catch (...) {
            errors[size_t(k)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (int k = 1; k < bands; ++k)
        threads.emplace_back(read, k);
    read(0);
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    return mergeBands(pages, cut);
}

void TFOcr::Recognize()
{
    clearResults();
    if (!m_active || !m_api)
        throw EOcrError(QStringLiteral("The OCR engine is not active"));
    const QString code = OcrLanguageToCode(m_language);
    void* engine = engineFor(code);
    // The engine refuses pictures below 3 pixels a side; they hold no text anyway.
    if (m_picture.isNull() || m_picture.width() < 3 || m_picture.height() < 3)
        return;

    QImage rgb = m_picture.convertToFormat(QImage::Format_RGB888);
    int scale = 1;
    if (m_enlargeSmallText && rgb.height() <= kSmallTextHeight) {
        scale = kSmallTextScale;
        rgb = rgb.scaled(rgb.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const int bands = std::min(m_threadCount, rgb.height() / kMinBandPart);
    const bool banded = m_pageSegmentation == TOcrPageSegmentation::psAuto && bands >= 2 &&
                        rgb.height() >= kMinBandedHeight;
    const Page page = banded ? readBands(code, rgb, bands) : readPass(engine, rgb, 0);

    m_text = page.text;
    for (const TOcrRegion& region : page.regions)
        m_regions.append({scaledBack(region.Location, scale), region.Text});
    for (const Page::Line& line : page.lines)
        for (qsizetype w = 0; w < line.words.size(); ++w) {
            m_words.append({scaledBack(line.words[w].Location, scale), line.words[w].Text});
            for (const TOcrSymbol& symbol : line.letters[w])
                m_symbols.append({scaledBack(symbol.Location, scale), symbol.Text});
        }
}

} // namespace qv
