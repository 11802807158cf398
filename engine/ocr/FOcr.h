// SPDX-License-Identifier: GPL-3.0-or-later
// The OCR component: Tesseract's C API, opened at run time from libtesseract.so.5, so the program runs (with
// OCR unavailable) where Tesseract or its language data is missing. It recognises a picture with a chosen
// language and page segmentation and reports the whole text, its regions (Tesseract's blocks) and its
// symbols with their places in picture pixels. Initialised engines are kept for the object's life (per
// language, one for each thread a recognition uses), so switching languages costs an initialisation only the
// first time.
//
// Every reading goes the same way, on as many threads as the machine has cores (one core: one pass). A
// picture, or each of its pieces (the parts of a screen that its windows show), is read on its own. One at
// least kMinBandedHeight high is cut into horizontal bands that hold about as much of its text each, at gaps
// between its lines of text (rows that repeat the row above); a cut that text turns out to reach is dropped
// (its two bands read again as one), so is the cut below a band that shows lines but reads as nothing (above
// it for the last band), and the words of the bands are merged by position (blocks continued across the cuts
// joined), so the results have the form of one pass over it. A picture or piece on a dark ground is read
// inverted (the engine reads dark text on a light ground, and reads every light line twice otherwise). A small
// picture or piece (a few lines high, or a small window such as a calculator's) is also read enlarged, for
// text too small for the engine, and the reading with more letters and digits is kept; a larger one whose
// lines of text are only a few pixels high (a terminal in a small bitmap font) is read enlarged only. The
// bands of all pieces and enlargements are laid out first and then read together, the largest first, each by
// the engine of the thread that takes it. Every place is reported in the pixels of the picture that was set
// (or that the pieces come from); pieces follow one another in their order. A letter's box is the ink inside
// the box the engine gives it (which on small text can lie off the letter), and a word's box is its letters'.
//
// A band whose pixels equal those of a band of the previous recognition (with the same language and
// segmentation) takes that band's words without being read again: the rounds of a wait for text read only
// what changed on the screen.
//
// The object is used from one thread at a time (the main thread); its worker threads end inside Recognize.
// Errors (library not loadable, missing language data, a failed recognition) are thrown as EOcrError;
// callers catch them before they reach the event loop.
#pragma once

#include "model/OcrLanguages.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qv {

enum class TOcrPageSegmentation { psAuto, psSingleChar };

/// A block of text found on the page.
struct TOcrRegion {
    QRect Location; ///< picture pixels
    QString Text;
};

/// One recognised word: its place and its text (no spaces).
struct TOcrWord {
    QRect Location; ///< picture pixels
    QString Text;
};

/// One recognised character.
struct TOcrSymbol {
    QRect Location; ///< picture pixels
    QString Text;   ///< UTF-8 decoded; normally one character
};

/// A part of a picture that is read on its own: its pixels and where its top-left corner lies.
struct TOcrPiece {
    QImage image;
    QPoint offset; ///< in the picture the pieces come from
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
    /// How many threads a recognition may use; QThread::idealThreadCount() at the start, at most
    /// kMaxOcrThreads; 1 reads every picture in one pass. The bands' words are not always those of one pass:
    /// the engine lays out each band on its own (its columns, blocks and thresholds), so on a real screen a
    /// band may read a word more or less, or put blocks in another order.
    void SetThreadCount(int count);
    [[nodiscard]] int ThreadCount() const { return m_threadCount; }
    /// Forgets the bands read before, so that the next recognition reads every band (for timing).
    void ForgetReadings();
    /// Whether a small area is also read enlarged (on at start).
    void SetEnlargeSmallText(bool on) { m_enlargeSmallText = on; }

    /// The picture to read; any format (it is converted to 24-bit colour). The results of an earlier
    /// recognition are cleared.
    void SetPicture(const QImage& picture);
    /// The picture as pieces, each read on its own (see above); an empty list reads nothing. The results of
    /// an earlier recognition are cleared, and so is a picture set before.
    void SetPieces(QList<TOcrPiece> pieces);
    /// Reads the picture (or the pieces) with the active engine. A null picture gives no text. Throws EOcrError when the
    /// component is not active or the engine fails.
    void Recognize();
    /// The whole recognised text, lines ended by line feeds.
    [[nodiscard]] QString Text() const { return m_text; }
    [[nodiscard]] int RegionDetailCount() const { return int(m_regions.size()); }
    [[nodiscard]] TOcrRegion GetRegionDetails(int i) const { return m_regions.value(i); }
    [[nodiscard]] int SymbolCount() const { return int(m_symbols.size()); }
    [[nodiscard]] TOcrSymbol GetSymbols(int i) const { return m_symbols.value(i); }
    /// The words in reading order; their letters are the symbols, in the same order.
    [[nodiscard]] const QList<TOcrWord>& Words() const { return m_words; }
    /// How many bands the last recognition read in the end, over all pieces and enlargements (1: one pass).
    [[nodiscard]] int BandCount() const { return m_bandCount; }

    static constexpr int kMaxOcrThreads = 16;

    struct Page; ///< the results of one recognition pass (in FOcr.cpp)
    struct Sheet;
    struct Reading;

private:
    struct Api;
    void loadLibrary();
    void* createEngine(const QString& code) const;
    void* engineFor(const QString& code);
    /// At least `count` engines for the language, made on the calling thread (main thread of the reading).
    std::vector<void*>& enginesFor(const QString& code, size_t count);
    void clearResults();
    Page readPass(void* engine, const QImage& rgb, int top) const;
    /// `smallWindow`: a small picture (read as it is and enlarged), whose bands are cut evenly (see FOcr.cpp).
    [[nodiscard]] Sheet sheetOf(const QImage& rgb, int scale, QPoint offset, int source, bool smallWindow) const;
    [[nodiscard]] bool readsEnlarged(const QImage& rgb) const;
    void readSheets(const QString& code, std::vector<Sheet>& sheets);

    QString m_dataPath;
    QString m_libraryName;
    std::unique_ptr<Api> m_api;
    std::map<QString, std::vector<void*>> m_engines; ///< language code -> initialised TessBaseAPI per thread
    bool m_active = false;
    TOcrLanguage m_language = TOcrLanguage::lgEnglish;
    TOcrPageSegmentation m_pageSegmentation = TOcrPageSegmentation::psAuto;
    int m_threadCount = 1; ///< set by the constructor
    bool m_enlargeSmallText = true;
    int m_bandCount = 0;
    QImage m_picture;
    QList<TOcrPiece> m_pieces;
    QString m_text;
    QList<TOcrRegion> m_regions;
    QList<TOcrSymbol> m_symbols;
    QList<TOcrWord> m_words;
    std::vector<Reading> m_readings; ///< the bands of the last recognition
};

} // namespace qv
