// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ocr/OcrEngine.h"

#include <QCoreApplication>
#include <QDir>

namespace qv {

namespace {

constexpr bool codesUniqueAndNumbered()
{
    for (size_t i = 0; i < OcrLanguageCodes.size(); ++i) {
        if (uint16_t(OcrLanguageCodes[i].Language) != uint16_t(TOcrLanguage::lgEnglish) + i)
            return false;
        for (size_t j = 0; j < i; ++j)
            if (OcrLanguageCodes[j].Code == OcrLanguageCodes[i].Code)
                return false;
    }
    return true;
}
static_assert(codesUniqueAndNumbered(), "each code once; numbers follow the table from English (29) on");
static_assert(OcrLanguageCodes[0].Code == "eng" && OcrLanguageCodes[0].Language == TOcrLanguage::lgEnglish);

} // namespace

TFOcr& OcrEngine()
{
    static TFOcr engine;
    static const bool configured = [] {
        const QString dir =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        engine.SetDataPath(QDir(dir).filePath(QStringLiteral("tessdata")));
        return true;
    }();
    Q_UNUSED(configured);
    return engine;
}

TOcrLanguage LanguageCodeToOcrLanguage(const QString& Code)
{
    QString lower = Code;
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    for (const TOcrLanguageCode& entry : OcrLanguageCodes)
        if (lower == QLatin1String(entry.Code.data(), qsizetype(entry.Code.size())))
            return entry.Language;
    return TOcrLanguage::lgEnglish;
}

QString OcrLanguageToCode(TOcrLanguage Language)
{
    for (const TOcrLanguageCode& entry : OcrLanguageCodes)
        if (entry.Language == Language)
            return QLatin1String(entry.Code.data(), qsizetype(entry.Code.size()));
    return QStringLiteral("eng");
}

} // namespace qv
