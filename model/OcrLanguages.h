// SPDX-License-Identifier: GPL-3.0-or-later
// The OCR languages: the engine's language numbers that macro files store, the one table between them and
// the three-letter codes of the language data, and the display names of the languages that have one. The
// engine reads with them, the editors list and store them. Any thread (constant data).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

/// The engine's language numbers; macro files store them (high word of an OCR action's fExtraData).
/// stored: never renumber. English is 29, as files from elsewhere have it; the numbers of the other languages
/// are ours, given in the order of OcrLanguageCodes, so a macro file made elsewhere with another OCR language
/// may read with a different language here.
enum class TOcrLanguage : uint16_t {
    lgEnglish = 29,
    lgGerman = 30,
    lgUkrainian = 31,
    lgRussian = 32,
    lgSpanish = 33,
    lgFrench = 34,
    lgItalian = 35,
    lgNorwegian = 36,
    lgBelarusian = 37,
    lgBulgarian = 38,
    lgAfrikaans = 39,
    lgArabic = 40,
    lgAmharic = 41,
    lgAssamese = 42,
    lgAzerbaijani = 43,
    lgAzerbaijaniCyrillic = 44,
    lgBengali = 45,
    lgBosnian = 46,
    lgBreton = 47,
    lgCatalan = 48,
    lgCebuano = 49,
    lgChineseSimplified = 50,
    lgChineseTraditional = 51,
    lgDanish = 52,
    lgDzongkha = 53,
    lgGreekAncient = 54,
    lgMath = 55,
    lgEstonian = 56,
    lgFinnish = 57,
    lgHebrew = 58,
    lgHindi = 59,
    lgCroatian = 60,
    lgHungarian = 61,
    lgInuktitut = 62,
    lgIndonesian = 63,
    lgIcelandic = 64,
    lgJavanese = 65,
    lgJapanese = 66,
    lgKannada = 67,
    lgKazakh = 68,
    lgKorean = 69,
    lgLao = 70,
    lgMalayalam = 71,
    lgMarathi = 72,
    lgMacedonian = 73,
    lgMaltese = 74,
    lgMongolian = 75,
    lgOccitan = 76,
    lgOriya = 77,
    lgOSD = 78,
    lgPunjabi = 79,
    lgPolish = 80,
    lgPortuguese = 81,
    lgPashto = 82,
    lgQuechua = 83,
    lgRomanian = 84,
    lgSanskrit = 85,
    lgSinhala = 86,
    lgSlovak = 87,
    lgSlovenian = 88,
    lgSerbian = 89,
    lgSerbianLatin = 90,
    lgSundanese = 91,
    lgSwahili = 92,
    lgSwedish = 93,
    lgSyriac = 94,
    lgTamil = 95,
    lgTatar = 96,
    lgTelugu = 97,
    lgTurkish = 98,
    lgUighur = 99,
    lgUzbek = 100,
    lgUzbekCyrillic = 101,
    lgVietnamese = 102,
    lgYiddish = 103,
    lgYoruba = 104,
    lgLatvian = 105,
    lgLithuanian = 106,
    lgLuxembourgish = 107,};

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

/// The language of the first entry whose code equals Code lower-cased (ASCII letters only); English when
/// there is none.
[[nodiscard]] TOcrLanguage LanguageCodeToOcrLanguage(const QString& Code);
/// The code of the first entry with that language; "eng" when there is none.
[[nodiscard]] QString OcrLanguageToCode(TOcrLanguage Language);

/// The number of the display name of a language code (exact, case-sensitive): "eng" 1096, "deu" 1097, "fra"
/// 1098, "ita" 1099, "spa" 1087, "nor" 1086; -1 for every other code.
[[nodiscard]] int OcrLanguageTextId(const QString& Code);

} // namespace qv
