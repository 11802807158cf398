// SPDX-License-Identifier: GPL-3.0-or-later
// The C interface over zxing-cpp that the barcode binding loads at run time. Its functions are exported
// with C linkage; everything else stays hidden. No C++ exception leaves these functions: a failure is an
// empty answer.
//
// zxing-cpp 1.4 has no "try invert" option: an inverted second pass runs when the first finds nothing. It
// has no text modes either (the text is always the plain UTF-8 text), no symbol version and no rendered
// text; those stay empty. The formats it lacks (rectangular Micro QR, DX film edge) are never found.
#define ZX_USE_UTF8 1

#include "libs/barcode/BarcodeC.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

// Finds codes in RGB pictures and draws codes into new ones, behind plain C functions that keep no
// state of their own between calls. ReadBarcode checks its input, turns the options into ZXing
// hints, searches, and copies each hit into a record; WriteBarcode expands the encoder's matrix
// into pixels. Both hand out malloc'ed memory, which has to come back through DeleteResults or
// DeleteBarcode so that the same C runtime frees it. GetVersion belongs before the other calls,
// because the records are exchanged by memory layout alone.
#define QVZX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#ifndef QVZX_VERSION_ANSWER
// Used unless the build defines another value, which GetVersion then answers instead.
#define QVZX_VERSION_ANSWER QVZX_VERSION
#endif

// Names zxing-cpp understands for the character sets, by ordinal of QvZxOptions::characterSet. The empty
// name (and a name this zxing-cpp does not know) leaves the character set to be guessed.
constexpr const char* kCharacterSetNames[] = {
    "",           "ASCII",       "ISO-8859-1",  "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",
    "ISO-8859-6", "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-9",  "ISO-8859-10", "ISO-8859-11", "ISO-8859-13",
    "ISO-8859-14", "ISO-8859-15", "ISO-8859-16", "Cp437",      "Cp1250",      "Cp1251",      "Cp1252",
    "Cp1256",     "Shift_JIS",   "Big5",        "GB2312",      "GB18030",     "EUC-JP",      "EUC-KR",
    "UTF-16BE",   "UTF-8",       "UTF-16LE",    "UTF-32BE",    "UTF-32LE",    "BINARY",
};
// Callers select a name by its position, so the order matters as much as the number; this check
// catches only a changed number.
static_assert(std::size(kCharacterSetNames) == 34);

// Masking with this drops the bits of formats that this zxing-cpp does not know.
constexpr int kKnownFormats = int(ZXing::BarcodeFormat::Any);

bool validImage(const QvZxImage* image)
{
    if (!image || !image->data || image->width <= 0 || image->height <= 0)
        return false;
    // Widened before multiplying, because 32 bits would overflow ahead of the comparison. A square
    // picture with sides of 26754 pixels passes with 2147329548 bytes; with 26755 it needs
    // 2147490075 and is refused.
    const auto bytes = int64_t(image->width) * image->height * 3;
    return bytes <= std::numeric_limits<int32_t>::max();
}

// Brings numbers that are out of range into range instead of refusing them. The option tryInvert
// has no hint here; ReadBarcode carries it out itself.
ZXing::DecodeHints hintsFrom(const QvZxOptions& o)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormats(ZXing::BarcodeFormat(o.formats & kKnownFormats)));
    hints.setTryHarder(o.tryHarder != 0);
    hints.setTryRotate(o.tryRotate != 0);
    hints.setTryDownscale(o.tryDownscale != 0);
    hints.setBinarizer(ZXing::Binarizer(std::clamp(o.binarizer, 0, 3)));
    hints.setIsPure(o.pureBarcode != 0);
    // Clamped before the cast, which would keep only the low byte: 256 becomes 255 here, not 0.
    hints.setMinLineCount(uint8_t(std::clamp(o.minLineCount, 1, 255)));
    hints.setMaxNumberOfSymbols(uint8_t(std::clamp(o.maxBarcodeCount, 0, 255)));
    // Ordinals 1 to 33 are passed on by name; any other value leaves the hint unset.
    if (o.characterSet > 0 && o.characterSet < int(std::size(kCharacterSetNames)))
        hints.setCharacterSet(kCharacterSetNames[o.characterSet]);
    hints.setTryCode39ExtendedMode(o.tryCode39ExtendedMode != 0);
    hints.setValidateCode39CheckSum(o.validateCode39 != 0);
    hints.setValidateITFCheckSum(o.validateITF != 0);
    hints.setReturnCodabarStartEnd(o.returnCodabarStartEnd != 0);
    hints.setReturnErrors(o.returnErrors != 0);
    hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol(std::clamp(o.eanAddOnMode, 0, 2)));
    return hints;
}

// A malloc'ed copy of the bytes, null for none; length receives their number.
template <typename Char, typename Bytes>
const Char* copyBytes(const Bytes& bytes, int32_t& length)
{
    // Set first, so that an empty input and a failed allocation both answer null with length 0.
    length = 0;
    if (bytes.empty())
        return nullptr;
    // No terminating zero is added, so readers must go by the length. The element count serves as
    // the byte count because the callers pass only one-byte elements.
    auto* copy = static_cast<Char*>(std::malloc(bytes.size()));
    if (!copy)
        return nullptr;
    std::memcpy(copy, bytes.data(), bytes.size());
    length = int32_t(bytes.size());
    return copy;
}

void fillResult(const ZXing::Result& r, bool inverted, QvZxResult& out)
{
    // The fields not assigned below, such as renderedText and version, must be null because
    // freeResult hands them to free, which ignores null.
    std::memset(&out, 0, sizeof out);
    out.errorType = int32_t(r.error().type());
    out.errorMessage = copyBytes<char>(r.error().msg(), out.errorMessageLength);
    out.format = int32_t(r.format());
    out.data = copyBytes<uint8_t>(r.bytes(), out.dataLength);
    out.text = copyBytes<char>(r.text(), out.textLength);
    out.eccLevel = copyBytes<char>(r.ecLevel(), out.eccLevelLength);
    out.hasEci = r.hasECI() ? -1 : 0;
    if (r.hasECI())
        out.eciData = copyBytes<uint8_t>(r.bytesECI(), out.eciDataLength);
    out.contentType = int32_t(r.contentType());
    const auto& p = r.position();
    out.topLeftX = p.topLeft().x;
    out.topLeftY = p.topLeft().y;
    out.topRightX = p.topRight().x;
    out.topRightY = p.topRight().y;
    out.bottomLeftX = p.bottomLeft().x;
    out.bottomLeftY = p.bottomLeft().y;
    out.bottomRightX = p.bottomRight().x;
    out.bottomRightY = p.bottomRight().y;
    out.orientation = r.orientation();
    out.mirrored = r.isMirrored() ? -1 : 0;
    out.inverted = inverted ? -1 : 0;
    out.sequenceSize = r.sequenceSize();
    out.sequenceIndex = r.sequenceIndex();
    out.sequenceId = copyBytes<char>(r.sequenceId(), out.sequenceIdLength);
    out.readerInit = r.readerInit() ? -1 : 0;
    out.lineCount = r.lineCount();
    out.symbologyIdentifier = copyBytes<char>(r.symbologyIdentifier(), out.symbologyIdentifierLength);
}

// Frees what the record points to, not the record, which is part of the block that DeleteResults
// releases. A new pointer field in QvZxResult needs its line here.
void freeResult(QvZxResult& r)
{
    std::free(const_cast<char*>(r.errorMessage));
    std::free(const_cast<uint8_t*>(r.data));
    std::free(const_cast<char*>(r.text));
    std::free(const_cast<char*>(r.renderedText));
    std::free(const_cast<char*>(r.eccLevel));
    std::free(const_cast<uint8_t*>(r.eciData));
    std::free(const_cast<char*>(r.version));
    std::free(const_cast<char*>(r.sequenceId));
    std::free(const_cast<char*>(r.symbologyIdentifier));
}

} // namespace

QVZX_EXPORT int32_t GetVersion(int32_t imageSize, int32_t optionsSize, int32_t resultSize,
                               int32_t writerOptionsSize)
{
    // A caller built with another layout gets 0 before it passes any record. The matching call is
    // GetVersion(16, 68, 208, 32). Fields swapped without a change of size go unnoticed.
    const bool sameLayout = imageSize == int32_t(sizeof(QvZxImage)) &&
                            optionsSize == int32_t(sizeof(QvZxOptions)) &&
                            resultSize == int32_t(sizeof(QvZxResult)) &&
                            writerOptionsSize == int32_t(sizeof(QvZxWriterOptions));
    return sameLayout ? QVZX_VERSION_ANSWER : 0;
}

QVZX_EXPORT QvZxResult* ReadBarcode(const QvZxImage* image, const QvZxOptions* options, int32_t* count)
{
    if (!count)
        return nullptr;
    *count = 0;
    // ZXing takes an empty format set as a request for all formats, so a mask without known bits
    // has to end here.
    if (!validImage(image) || !options || (options->formats & kKnownFormats) == 0)
        return nullptr;
    try {
        const ZXing::DecodeHints hints = hintsFrom(*options);
        // The view refers to the caller's pixels without copying them, so they must stay valid
        // during the call.
        const ZXing::ImageView view(image->data, image->width, image->height, ZXing::ImageFormat::RGB);
        ZXing::Results found = ZXing::ReadBarcodes(view, hints);
        bool inverted = false;
        // The second pass costs a copy and another full search, so it runs only when the first one
        // returned nothing. With returnErrors set, a code that was found but failed to decode also
        // counts as a result and prevents it.
        if (found.empty() && options->tryInvert != 0) {
            const size_t bytes = size_t(image->width) * size_t(image->height) * 3;
            std::vector<uint8_t> negative(image->data, image->data + bytes);
            // Works on the copy, since the caller's picture must not change: a value of 30 becomes
            // 225.
            for (auto& b : negative)
                b = uint8_t(255 - b);
            found = ZXing::ReadBarcodes(
                ZXing::ImageView(negative.data(), image->width, image->height, ZXing::ImageFormat::RGB), hints);
            inverted = true;
        }
        if (found.empty())
            return nullptr;
        auto* results = static_cast<QvZxResult*>(std::calloc(found.size(), sizeof(QvZxResult)));
        if (!results)
            return nullptr;
        // The inverted flag tells which pass found the codes, so it is the same for all records of
        // one call.
        for (size_t i = 0; i < found.size(); ++i)
            fillResult(found[i], inverted, results[i]);
        *count = int32_t(found.size());
        return results;
    } catch (...) {
        *count = 0;
        return nullptr;
    }
}

// The count must be the one ReadBarcode gave: a smaller one leaves strings allocated, a larger one
// reads past the block. A null array, the answer for no codes, is accepted.
QVZX_EXPORT void DeleteResults(int32_t count, QvZxResult* results)
{
    if (!results)
        return;
    for (int32_t i = 0; i < count; ++i)
        freeResult(results[i]);
    std::free(results);
}

QVZX_EXPORT int32_t WriteBarcode(const char* text, int32_t textLength, const QvZxWriterOptions* options,
                                 QvZxImage* image)
{
    if (!image)
        return -1;
    *image = QvZxImage{};
    // Clearing the lowest set bit must leave nothing, so exactly one format is accepted: 4 & 3 is
    // 0 and passes, 6 & 5 is 4 and is refused.
    if (!text || textLength < 0 || !options || (options->format & kKnownFormats) == 0 ||
        (options->format & (options->format - 1)) != 0)
        return -1;
    try {
        ZXing::MultiFormatWriter writer{ZXing::BarcodeFormat(options->format)};
        // A negative margin or eccLevel is not passed on, which leaves the writer's own default in
        // force.
        if (options->margin >= 0)
            writer.setMargin(options->margin);
        if (options->eccLevel >= 0)
            writer.setEccLevel(options->eccLevel);
        if (options->characterSet > 0 && options->characterSet < int(std::size(kCharacterSetNames)))
            writer.setEncoding(ZXing::CharacterSetFromString(kCharacterSetNames[options->characterSet]));
        // Built with an explicit length, so the text needs no terminating zero. Negative sizes
        // count as 0, which leaves the size to the code itself.
        const ZXing::BitMatrix bits = writer.encode(std::string(text, size_t(textLength)),
                                                    std::max(options->width, 0), std::max(options->height, 0));
        const int w = bits.width(), h = bits.height();
        // The same byte limit as in validImage, so ReadBarcode accepts the size of every picture
        // made here.
        if (w <= 0 || h <= 0 || int64_t(w) * h * 3 > std::numeric_limits<int32_t>::max())
            return -1;
        auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 3));
        if (!pixels)
            return -1;
        uint8_t* p = pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Red goes first and the casts keep one byte each: 0x1A2B3C is stored as 1A, 2B,
                // 3C, and bits above the red byte are dropped.
                const uint32_t c = bits.get(x, y) ? options->darkColor : options->lightColor;
                *p++ = uint8_t(c >> 16);
                *p++ = uint8_t(c >> 8);
                *p++ = uint8_t(c);
            }
        }
        *image = QvZxImage{pixels, w, h};
        return 0;
    } catch (...) {
        return -1;
    }
}

// Frees the pixels but not the record, which stays the caller's. Zeroing it means that a second
// call only frees null; a record left zeroed by a failed WriteBarcode can be passed as well.
QVZX_EXPORT void DeleteBarcode(QvZxImage* image)
{
    if (!image)
        return;
    std::free(const_cast<uint8_t*>(image->data));
    *image = QvZxImage{};
}
