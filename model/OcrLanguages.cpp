// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/OcrLanguages.h"

namespace qv {

namespace {

// Translates between OCR language numbers, their three-letter codes and the ids of their display
// names by walking small constant tables. The checks at the top run at compile time and keep the
// code table free of duplicates and numbered without gaps from English on, so a lookup has one
// possible match. Unknown input falls back to English, except for display names.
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

struct TOcrLanguageName {
    std::string_view Code;
    int TextId;
};
/// The languages with a display name of their own in the language table.
constexpr std::array<TOcrLanguageName, 6> kOcrLanguageNames{{
    {"eng", 1096},
    {"deu", 1097},
    {"fra", 1098},
    {"ita", 1099},
    {"spa", 1087},
    {"nor", 1086},
}};

// Wraps the characters without copying them, which is fine for the constant tables used here.
QLatin1String latin1(std::string_view s)
{
    return QLatin1String(s.data(), qsizetype(s.size()));
}

} // namespace

// Only A to Z are lowered, independent of locale: "DEU" finds "deu".
TOcrLanguage LanguageCodeToOcrLanguage(const QString& Code)
{
    QString lower = Code;
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    for (const TOcrLanguageCode& entry : OcrLanguageCodes)
        if (lower == latin1(entry.Code))
            return entry.Language;
    return TOcrLanguage::lgEnglish;
}

QString OcrLanguageToCode(TOcrLanguage Language)
{
    for (const TOcrLanguageCode& entry : OcrLanguageCodes)
        if (entry.Language == Language)
            return latin1(entry.Code);
    return QStringLiteral("eng");
}

// Case matters here, unlike in LanguageCodeToOcrLanguage: "deu" gives 1097, "DEU" gives -1,
// meaning no name of its own.
int OcrLanguageTextId(const QString& Code)
{
    for (const TOcrLanguageName& entry : kOcrLanguageNames)
        if (Code == latin1(entry.Code))
            return entry.TextId;
    return -1;
}

} // namespace qv
