// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ocr/FOcr.h"

#include "engine/RuntimeLibrary.h"
#include "engine/ocr/OcrEngine.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {

constexpr const char* kDefaultLibraryName = "libtesseract.so.5";

// Values of Tesseract's C API (capi.h) that this binding passes.
constexpr int kPsmAuto = 3;
constexpr int kPsmSingleChar = 10;
constexpr int kRilBlock = 0;
constexpr int kRilSymbol = 4;
// Captures carry no resolution; tell the engine a screen's, which also keeps it from warning on stderr.
constexpr int kScreenPpi = 96;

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
        for (auto& [code, engine] : m_engines)
            m_api->destroy(engine);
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
    m_api = std::move(api);
}

void* TFOcr::engineFor(const QString& code)
{
    if (const auto it = m_engines.find(code); it != m_engines.end())
        return it->second;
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
    m_engines.emplace(code, engine);
    return engine;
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
}

void TFOcr::SetPicture(const QImage& picture)
{
    m_picture = picture;
    clearResults();
}

void TFOcr::Recognize()
{
    clearResults();
    if (!m_active || !m_api)
        throw EOcrError(QStringLiteral("The OCR engine is not active"));
    void* engine = engineFor(OcrLanguageToCode(m_language));
    // The engine refuses pictures below 3 pixels a side; they hold no text anyway.
    if (m_picture.isNull() || m_picture.width() < 3 || m_picture.height() < 3)
        return;

    const QImage rgb = m_picture.convertToFormat(QImage::Format_RGB888);
    const Api& api = *m_api;
    api.setPageSegMode(engine, m_pageSegmentation == TOcrPageSegmentation::psSingleChar ? kPsmSingleChar
                                                                                        : kPsmAuto);
    api.setImage(engine, rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
    api.setSourceResolution(engine, kScreenPpi);
    if (api.recognize(engine, nullptr) != 0) {
        api.clear(engine);
        throw EOcrError(QStringLiteral("The OCR engine could not read the picture"));
    }
    m_text = api.takeText(api.getUtf8Text(engine));

    if (void* results = api.getIterator(engine)) {
        void* page = api.resultIteratorGetPageIterator(results);
        const auto walk = [&](int level, auto&& take) {
            api.pageIteratorBegin(page);
            do {
                int l = 0, t = 0, r = 0, b = 0;
                if (!api.pageIteratorBoundingBox(page, level, &l, &t, &r, &b))
                    continue;
                char* text = api.resultIteratorGetUtf8Text(results, level);
                if (!text)
                    continue;
                take(QRect(QPoint(l, t), QPoint(r - 1, b - 1)), api.takeText(text));
            } while (api.resultIteratorNext(results, level));
        };
        walk(kRilBlock, [&](const QRect& box, const QString& text) { m_regions.append({box, text}); });
        walk(kRilSymbol, [&](const QRect& box, const QString& text) { m_symbols.append({box, text}); });
        api.resultIteratorDelete(results);
    }
    api.clear(engine);
}

} // namespace qv
