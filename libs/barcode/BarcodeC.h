// SPDX-License-Identifier: GPL-3.0-or-later
// The records and functions of the small C interface over zxing-cpp (libzxingcpp.so). The library is loaded
// at run time, so both sides agree on these records only through this header: every size and offset is
// checked at compile time. Little-endian, natural alignment; booleans are int32 with -1 for true and 0 for
// false; enumerations are their ordinals. Lengths count bytes; a null pointer is an empty value.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The answer of GetVersion when the caller's record sizes equal the library's; 0 otherwise.
#define QVZX_VERSION 0x03040000

/// A picture: 3 bytes per pixel (red, green, blue), rows from the top without padding.
typedef struct QvZxImage {
    const uint8_t* data;
    int32_t width;
    int32_t height;
} QvZxImage;

/// What to look for and how hard to try.
typedef struct QvZxOptions {
    int32_t formats; ///< bit 2^(n-1) for format n (1 Aztec .. 19 DX film edge); 0 reads nothing
    int32_t tryHarder;
    int32_t tryRotate;
    int32_t tryInvert;
    int32_t tryDownscale;
    int32_t binarizer; ///< 0 local average, 1 global histogram, 2 fixed threshold, 3 cast
    int32_t pureBarcode;
    int32_t minLineCount;
    int32_t maxBarcodeCount; ///< 0..255
    int32_t characterSet;    ///< fallback character set, 0 unknown (guessed)
    int32_t tryCode39ExtendedMode;
    int32_t validateCode39;
    int32_t validateITF;
    int32_t returnCodabarStartEnd;
    int32_t returnErrors;
    int32_t eanAddOnMode; ///< 0 ignore, 1 read, 2 require
    int32_t textMode;     ///< 0 plain, 1 ECI, 2 human readable, 3 hex, 4 escaped
} QvZxOptions;

/// One decoded code. Every pointer is owned by the array ReadBarcode returned.
typedef struct QvZxResult {
    int32_t errorType; ///< 0 none, 1 format, 2 checksum, 3 unsupported
    int32_t errorMessageLength;
    const char* errorMessage;
    int32_t format; ///< the bit value, see QvZxOptions::formats
    int32_t dataLength;
    const uint8_t* data;
    int32_t textLength;
    const char* text; ///< UTF-8
    int32_t renderedTextLength;
    const char* renderedText;
    int32_t eccLevelLength;
    const char* eccLevel; ///< UTF-8
    int32_t hasEci;
    int32_t eciDataLength;
    const uint8_t* eciData;
    int32_t contentType; ///< 0 text, 1 binary, 2 mixed, 3 GS1, 4 ISO 15434, 5 unknown ECI
    int32_t topLeftX, topLeftY;
    int32_t topRightX, topRightY;
    int32_t bottomLeftX, bottomLeftY;
    int32_t bottomRightX, bottomRightY;
    int32_t orientation; ///< degrees
    int32_t mirrored;
    int32_t inverted;
    int32_t versionLength;
    const char* version;
    int32_t sequenceSize;
    int32_t sequenceIndex;
    int32_t sequenceIdLength;
    const char* sequenceId;
    int32_t readerInit;
    int32_t lineCount;
    int32_t symbologyIdentifierLength;
    const char* symbologyIdentifier;
} QvZxResult;

/// How WriteBarcode draws a code.
typedef struct QvZxWriterOptions {
    int32_t format;       ///< one bit value, see QvZxOptions::formats
    int32_t width;        ///< wanted size in pixels; the code's own size when smaller
    int32_t height;
    int32_t margin;       ///< quiet zone in modules, -1 for the format's default
    int32_t eccLevel;     ///< -1 for the format's default
    int32_t characterSet; ///< as QvZxOptions::characterSet
    uint32_t darkColor;   ///< 0xRRGGBB of the bars
    uint32_t lightColor;  ///< 0xRRGGBB of the spaces
} QvZxWriterOptions;

/// QVZX_VERSION when the four sizes equal sizeof QvZxImage, QvZxOptions, QvZxResult, QvZxWriterOptions.
typedef int32_t (*QvZxGetVersionFn)(int32_t imageSize, int32_t optionsSize, int32_t resultSize,
                                    int32_t writerOptionsSize);
/// The codes in image; *count receives their number. Null with *count 0 when there are none or the input
/// is invalid. Free with DeleteResults.
typedef QvZxResult* (*QvZxReadBarcodeFn)(const QvZxImage* image, const QvZxOptions* options, int32_t* count);
typedef void (*QvZxDeleteResultsFn)(int32_t count, QvZxResult* results);
/// Draws text (UTF-8, textLength bytes) into *image (its data allocated by the library). 0 on success,
/// else -1 with *image zeroed. Free the picture with DeleteBarcode.
typedef int32_t (*QvZxWriteBarcodeFn)(const char* text, int32_t textLength, const QvZxWriterOptions* options,
                                      QvZxImage* image);
typedef void (*QvZxDeleteBarcodeFn)(QvZxImage* image);

#ifdef __cplusplus
} // extern "C"

static_assert(sizeof(void*) == 8, "the records are laid out for 64-bit pointers");

static_assert(sizeof(QvZxImage) == 16);
static_assert(offsetof(QvZxImage, data) == 0 && offsetof(QvZxImage, width) == 8 &&
              offsetof(QvZxImage, height) == 12);

static_assert(sizeof(QvZxOptions) == 68);
static_assert(offsetof(QvZxOptions, formats) == 0 && offsetof(QvZxOptions, tryHarder) == 4 &&
              offsetof(QvZxOptions, tryRotate) == 8 && offsetof(QvZxOptions, tryInvert) == 12 &&
              offsetof(QvZxOptions, tryDownscale) == 16 && offsetof(QvZxOptions, binarizer) == 20 &&
              offsetof(QvZxOptions, pureBarcode) == 24 && offsetof(QvZxOptions, minLineCount) == 28 &&
              offsetof(QvZxOptions, maxBarcodeCount) == 32 && offsetof(QvZxOptions, characterSet) == 36 &&
              offsetof(QvZxOptions, tryCode39ExtendedMode) == 40 && offsetof(QvZxOptions, validateCode39) == 44 &&
              offsetof(QvZxOptions, validateITF) == 48 && offsetof(QvZxOptions, returnCodabarStartEnd) == 52 &&
              offsetof(QvZxOptions, returnErrors) == 56 && offsetof(QvZxOptions, eanAddOnMode) == 60 &&
              offsetof(QvZxOptions, textMode) == 64);

static_assert(sizeof(QvZxResult) == 208);
static_assert(offsetof(QvZxResult, errorType) == 0 && offsetof(QvZxResult, errorMessageLength) == 4 &&
              offsetof(QvZxResult, errorMessage) == 8 && offsetof(QvZxResult, format) == 16 &&
              offsetof(QvZxResult, dataLength) == 20 && offsetof(QvZxResult, data) == 24 &&
              offsetof(QvZxResult, textLength) == 32 && offsetof(QvZxResult, text) == 40 &&
              offsetof(QvZxResult, renderedTextLength) == 48 && offsetof(QvZxResult, renderedText) == 56 &&
              offsetof(QvZxResult, eccLevelLength) == 64 && offsetof(QvZxResult, eccLevel) == 72 &&
              offsetof(QvZxResult, hasEci) == 80 && offsetof(QvZxResult, eciDataLength) == 84 &&
              offsetof(QvZxResult, eciData) == 88 && offsetof(QvZxResult, contentType) == 96);
static_assert(offsetof(QvZxResult, topLeftX) == 100 && offsetof(QvZxResult, topRightX) == 108 &&
              offsetof(QvZxResult, bottomLeftX) == 116 && offsetof(QvZxResult, bottomRightX) == 124 &&
              offsetof(QvZxResult, bottomRightY) == 128 && offsetof(QvZxResult, orientation) == 132 &&
              offsetof(QvZxResult, mirrored) == 136 && offsetof(QvZxResult, inverted) == 140 &&
              offsetof(QvZxResult, versionLength) == 144 && offsetof(QvZxResult, version) == 152 &&
              offsetof(QvZxResult, sequenceSize) == 160 && offsetof(QvZxResult, sequenceIndex) == 164 &&
              offsetof(QvZxResult, sequenceIdLength) == 168 && offsetof(QvZxResult, sequenceId) == 176 &&
              offsetof(QvZxResult, readerInit) == 184 && offsetof(QvZxResult, lineCount) == 188 &&
              offsetof(QvZxResult, symbologyIdentifierLength) == 192 &&
              offsetof(QvZxResult, symbologyIdentifier) == 200);

static_assert(sizeof(QvZxWriterOptions) == 32);
#endif
