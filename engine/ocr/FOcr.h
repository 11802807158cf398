// SPDX-License-Identifier: GPL-3.0-or-later
// The OCR component: Tesseract's C API, opened at run time from libtesseract.so.5, so the program runs (with
// OCR unavailable) where Tesseract or its language data is missing. It recognises a picture with a chosen
// language and page segmentation and reports the whole text, its regions (Tesseract's blocks) and its
// symbols with their places in picture pixels. One initialised engine per language is kept for the object's
// life, so switching languages costs an initialisation only the first time.
//
// Main thread, one recognition at a time. Errors (library not loadable, missing language data, a failed
// recognition) are thrown as EOcrError; callers catch them before they reach the event loop.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>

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

enum class TOcrPageSegmentation { psAuto, psSingleChar };

/// A block of text found on the page.
struct TOcrRegion {
    QRect Location; ///< picture pixels
    QString Text;
};

/// One recognised character.
struct TOcrSymbol {
    QRect Location; ///< picture pixels
    QString Text;   ///< UTF-8 decoded; normally one character
};

class EOcrError : public std::runtime_error
{
public:
    explicit EOcrError(const QString& message);
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

class TFOcr
{
public:
    TFOcr();
    TFOcr(const TFOcr&) = delete;
    TFOcr& operator=(const TFOcr&) = delete;
    ~TFOcr();

    /// The language data folder that is used when it holds language data ("*.traineddata"); otherwise the
    /// system's folder is used (TESSDATA_PREFIX, then Tesseract's installed folders).
    [[nodiscard]] QString DataPath() const { return m_dataPath; }
    void SetDataPath(const QString& path);
    /// The engine library; "libtesseract.so.5" unless set. Takes effect at the next activation of an object
    /// that has not loaded it yet.
    [[nodiscard]] QString LibraryName() const { return m_libraryName; }
    void SetLibraryName(const QString& name) { m_libraryName = name; }
    /// The folder whose language data is used: DataPath or the system's; empty when none is found.
    [[nodiscard]] QString EffectiveDataPath() const;
    /// The three-letter codes of the installed languages, sorted; empty when there is no language data.
    [[nodiscard]] QStringList AvailableLanguages() const;

    [[nodiscard]] bool Active() const { return m_active; }
    /// True loads the engine library (once) and the engine of the current language (once per language).
    /// Throws EOcrError: "<loader's message>: <library name>" when the library cannot be loaded or lacks a
    /// function, "No language data for <code> in <folder>" and "Cannot initialise the OCR engine for <code>".
    void SetActive(bool active);
    [[nodiscard]] TOcrLanguage Language() const { return m_language; }
    void SetLanguage(TOcrLanguage language) { m_language = language; }
    [[nodiscard]] TOcrPageSegmentation PageSegmentation() const { return m_pageSegmentation; }
    void SetPageSegmentation(TOcrPageSegmentation mode) { m_pageSegmentation = mode; }

    /// The picture to read; any format (it is converted to 24-bit colour). The results of an earlier
    /// recognition are cleared.
    void SetPicture(const QImage& picture);
    /// Reads the picture with the active engine. A null picture gives no text. Throws EOcrError when the
    /// component is not active or the engine fails.
    void Recognize();
    /// The whole recognised text, lines ended by line feeds.
    [[nodiscard]] QString Text() const { return m_text; }
    [[nodiscard]] int RegionDetailCount() const { return int(m_regions.size()); }
    [[nodiscard]] TOcrRegion GetRegionDetails(int i) const { return m_regions.value(i); }
    [[nodiscard]] int SymbolCount() const { return int(m_symbols.size()); }
    [[nodiscard]] TOcrSymbol GetSymbols(int i) const { return m_symbols.value(i); }

private:
    struct Api;
    void loadLibrary();
    void* engineFor(const QString& code);
    void clearResults();

    QString m_dataPath;
    QString m_libraryName;
    std::unique_ptr<Api> m_api;
    std::map<QString, void*> m_engines; ///< language code -> initialised TessBaseAPI handle
    bool m_active = false;
    TOcrLanguage m_language = TOcrLanguage::lgEnglish;
    TOcrPageSegmentation m_pageSegmentation = TOcrPageSegmentation::psAuto;
    QImage m_picture;
    QString m_text;
    QList<TOcrRegion> m_regions;
    QList<TOcrSymbol> m_symbols;
};

} // namespace qv
