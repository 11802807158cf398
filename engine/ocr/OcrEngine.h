// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide OCR engine and the table between three-letter language codes and the engine's language
// numbers. Main thread.
#pragma once

#include "engine/ocr/FOcr.h"

#include <QString>

#include <array>
#include <string_view>

namespace qv {

struct TOcrLanguageCode {
    std::string_view Code;
    TOcrLanguage Language;
};

/// The 79 languages the program offers, in their order.
inline constexpr std::array<TOcrLanguageCode, 79> OcrLanguageCodes{{
    {"eng", TOcrLanguage::lgEnglish},
    {"deu", TOcrLanguage::lgGerman},
    {"ukr", TOcrLanguage::lgUkrainian},
    {"rus", TOcrLanguage::lgRussian},
    {"spa", TOcrLanguage::lgSpanish},
    {"fra", TOcrLanguage::lgFrench},
    {"ita", TOcrLanguage::lgItalian},
    {"nor", TOcrLanguage::lgNorwegian},
    {"bel", TOcrLanguage::lgBelarusian},
    {"bul", TOcrLanguage::lgBulgarian},
    {"afr", TOcrLanguage::lgAfrikaans},
    {"ara", TOcrLanguage::lgArabic},
    {"amh", TOcrLanguage::lgAmharic},
    {"asm", TOcrLanguage::lgAssamese},
    {"aze", TOcrLanguage::lgAzerbaijani},
    {"aze_cyrl", TOcrLanguage::lgAzerbaijaniCyrillic},
    {"ben", TOcrLanguage::lgBengali},
    {"bos", TOcrLanguage::lgBosnian},
    {"bre", TOcrLanguage::lgBreton},
    {"cat", TOcrLanguage::lgCatalan},
    {"ceb", TOcrLanguage::lgCebuano},
    {"chi_sim", TOcrLanguage::lgChineseSimplified},
    {"chi_tra", TOcrLanguage::lgChineseTraditional},
    {"dan", TOcrLanguage::lgDanish},
    {"dzo", TOcrLanguage::lgDzongkha},
    {"grc", TOcrLanguage::lgGreekAncient},
    {"math", TOcrLanguage::lgMath},
    {"est", TOcrLanguage::lgEstonian},
    {"fin", TOcrLanguage::lgFinnish},
    {"heb", TOcrLanguage::lgHebrew},
    {"hin", TOcrLanguage::lgHindi},
    {"hrv", TOcrLanguage::lgCroatian},
    {"hun", TOcrLanguage::lgHungarian},
    {"iku", TOcrLanguage::lgInuktitut},
    {"ind", TOcrLanguage::lgIndonesian},
    {"isl", TOcrLanguage::lgIcelandic},
    {"jav", TOcrLanguage::lgJavanese},
    {"jpn", TOcrLanguage::lgJapanese},
    {"kan", TOcrLanguage::lgKannada},
    {"kaz", TOcrLanguage::lgKazakh},
    {"kor", TOcrLanguage::lgKorean},
    {"lao", TOcrLanguage::lgLao},
    {"mal", TOcrLanguage::lgMalayalam},
    {"mar", TOcrLanguage::lgMarathi},
    {"mkd", TOcrLanguage::lgMacedonian},
    {"mlt", TOcrLanguage::lgMaltese},
    {"mon", TOcrLanguage::lgMongolian},
    {"oci", TOcrLanguage::lgOccitan},
    {"ori", TOcrLanguage::lgOriya},
    {"osd", TOcrLanguage::lgOSD},
    {"pan", TOcrLanguage::lgPunjabi},
    {"pol", TOcrLanguage::lgPolish},
    {"por", TOcrLanguage::lgPortuguese},
    {"pus", TOcrLanguage::lgPashto},
    {"que", TOcrLanguage::lgQuechua},
    {"ron", TOcrLanguage::lgRomanian},
    {"san", TOcrLanguage::lgSanskrit},
    {"sin", TOcrLanguage::lgSinhala},
    {"slk", TOcrLanguage::lgSlovak},
    {"slv", TOcrLanguage::lgSlovenian},
    {"srp", TOcrLanguage::lgSerbian},
    {"srp_latn", TOcrLanguage::lgSerbianLatin},
    {"sun", TOcrLanguage::lgSundanese},
    {"swa", TOcrLanguage::lgSwahili},
    {"swe", TOcrLanguage::lgSwedish},
    {"syr", TOcrLanguage::lgSyriac},
    {"tam", TOcrLanguage::lgTamil},
    {"tat", TOcrLanguage::lgTatar},
    {"tel", TOcrLanguage::lgTelugu},
    {"tur", TOcrLanguage::lgTurkish},
    {"uig", TOcrLanguage::lgUighur},
    {"uzb", TOcrLanguage::lgUzbek},
    {"uzb_cyrl", TOcrLanguage::lgUzbekCyrillic},
    {"vie", TOcrLanguage::lgVietnamese},
    {"yid", TOcrLanguage::lgYiddish},
    {"yor", TOcrLanguage::lgYoruba},
    {"lav", TOcrLanguage::lgLatvian},
    {"lit", TOcrLanguage::lgLithuanian},
    {"ltz", TOcrLanguage::lgLuxembourgish},}};

/// The one OCR engine of the process, created on first use with DataPath the folder "tessdata" beside the
/// executable; it lives until the process ends.
[[nodiscard]] TFOcr& OcrEngine();

/// The language of the first entry whose code equals Code lower-cased (ASCII letters only); English when
/// there is none.
[[nodiscard]] TOcrLanguage LanguageCodeToOcrLanguage(const QString& Code);
/// The code of the first entry with that language; "eng" when there is none.
[[nodiscard]] QString OcrLanguageToCode(TOcrLanguage Language);

} // namespace qv
