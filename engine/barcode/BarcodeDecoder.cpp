// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/barcode/BarcodeDecoder.h"

#include "engine/RuntimeLibrary.h"
#include "libs/barcode/BarcodeC.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qv {

namespace {

// Reads barcodes from an image through a C library that is loaded at run time. Decode loads and
// binds the library when needed, crops the image to the wanted rectangle, packs it as RGB bytes
// and passes it over with the options; the results are copied into Qt types before the library
// frees its own. One process-wide binding holds the library and its function pointers, so all
// decoders share it. Failures to load or bind are thrown as EBarcodeError, while an empty area or
// no finding gives an empty list.
struct FormatInfo {
    TFormat format;
    const char16_t* name;
};

// Display names by TFormat ordinal.
constexpr std::array<FormatInfo, kFormatCount> kFormats{{
    {TFormat::foUnknown, u"Unknown"},
    {TFormat::foAztec, u"Aztec"},
    {TFormat::foCodabar, u"Codabar"},
    {TFormat::foCode39, u"Code 39"},
    {TFormat::foCode93, u"Code 93"},
    {TFormat::foCode128, u"Code 128"},
    {TFormat::foDataBar, u"DataBar"},
    {TFormat::foDataBarExpanded, u"DataBar Expanded"},
    {TFormat::foDataMatrix, u"Data Matrix"},
    {TFormat::foEan8, u"EAN-8"},
    {TFormat::foEan13, u"EAN-13"},
    {TFormat::foItf, u"ITF"},
    {TFormat::foMaxiCode, u"MaxiCode"},
    {TFormat::foPdf417, u"PDF417"},
    {TFormat::foQrCode, u"QR Code"},
    {TFormat::foUpcA, u"UPC-A"},
    {TFormat::foUpcE, u"UPC-E"},
    {TFormat::foMicroQrCode, u"Micro QR Code"},
    {TFormat::foRMicroQrCode, u"Rectangular Micro QR Code"},
    {TFormat::foDxFilmEdge, u"DX Film Edge"},
}};
// BarcodeFormatName uses the ordinal as an index into the table, so the entry at position i must
// hold ordinal i. Run by the static_assert below, this check stops the build when an entry is
// added or moved out of order.
constexpr bool formatsInOrder()
{
    for (int i = 0; i < kFormatCount; ++i)
        if (int(kFormats[size_t(i)].format) != i)
            return false;
    return true;
}
static_assert(formatsInOrder());

constexpr const char* kDefaultLibraryName = "libzxingcpp.so";

// The bound library: process-wide, main thread.
struct ZXingBinding {
    QString name;
    RuntimeLibrary library;
    QvZxGetVersionFn getVersion = nullptr;
    QvZxReadBarcodeFn readBarcode = nullptr;
    QvZxDeleteResultsFn deleteResults = nullptr;
    QvZxWriteBarcodeFn writeBarcode = nullptr;
    QvZxDeleteBarcodeFn deleteBarcode = nullptr;

    // The pointers lead into the library's code and must not outlive it, so they are cleared
    // together with the unload. The name is kept for the next load.
    void reset()
    {
        getVersion = nullptr;
        readBarcode = nullptr;
        deleteResults = nullptr;
        writeBarcode = nullptr;
        deleteBarcode = nullptr;
        library.unload();
    }
};

ZXingBinding& binding()
{
    static ZXingBinding instance;
    return instance;
}

// A missing function undoes the whole binding before the throw. Otherwise the library would still
// count as loaded, and the next LoadZXingLibrary would return early with null pointers left in
// place.
template <typename Fn>
void bindFunction(ZXingBinding& b, Fn& fn, const char* name)
{
    QString error;
    if (!b.library.resolve(fn, name, &error)) {
        b.reset();
        throw EBarcodeError(error + u": " + QLatin1String(name));
    }
}

// True is passed as -1, all bits set, not as 1. In the other direction convert accepts every
// nonzero value as true.
int32_t cBool(bool value)
{
    return value ? -1 : 0;
}

// Makes a deep copy, so the bytes stay valid after the library has freed its result. The length
// test matters because QByteArray takes a negative length to mean text up to a terminating zero.
QByteArray bytesOf(const void* data, int32_t length)
{
    if (!data || length <= 0)
        return {};
    return QByteArray(static_cast<const char*>(data), length);
}

// Keeps a number outside the enum from being cast into it; last must be the highest enumerator.
template <typename Enum>
Enum ordinalOr(int32_t value, Enum last, Enum fallback)
{
    return value >= 0 && value <= int32_t(last) ? Enum(value) : fallback;
}

// The library sees only the cropped pixels, so shift moves the corners back into the whole image:
// with a crop starting at (100, 50), a corner at (12, 8) becomes (112, 58).
TDecodeResult convert(const QvZxResult& r, QPoint shift)
{
    TDecodeResult d;
    d.ErrorType = ordinalOr(r.errorType, TErrorType::etUnsupported, TErrorType::etNone);
    d.ErrorMessage = bytesOf(r.errorMessage, r.errorMessageLength);
    d.Format = FormatFromBit(r.format);
    d.FormatName = BarcodeFormatName(d.Format);
    d.Data = bytesOf(r.data, r.dataLength);
    d.TextUtf8 = bytesOf(r.text, r.textLength);
    d.Text = QString::fromUtf8(d.TextUtf8);
    d.RenderedText = bytesOf(r.renderedText, r.renderedTextLength);
    d.EccLevelUtf8 = bytesOf(r.eccLevel, r.eccLevelLength);
    d.EccLevel = QString::fromUtf8(d.EccLevelUtf8);
    d.ContentType = ordinalOr(r.contentType, TContentType::ctUnknownECI, TContentType::ctText);
    d.Version = bytesOf(r.version, r.versionLength);
    d.HasEci = r.hasEci != 0;
    d.EciData = bytesOf(r.eciData, r.eciDataLength);
    d.TopLeft = QPoint(r.topLeftX, r.topLeftY) + shift;
    d.TopRight = QPoint(r.topRightX, r.topRightY) + shift;
    d.BottomLeft = QPoint(r.bottomLeftX, r.bottomLeftY) + shift;
    d.BottomRight = QPoint(r.bottomRightX, r.bottomRightY) + shift;
    d.LineCount = r.lineCount;
    d.Orientation = r.orientation;
    d.Inverted = r.inverted != 0;
    d.Mirrored = r.mirrored != 0;
    d.SymbologyIdentifier = bytesOf(r.symbologyIdentifier, r.symbologyIdentifierLength);
    d.SequenceSize = r.sequenceSize;
    d.SequenceIndex = r.sequenceIndex;
    d.SequenceId = bytesOf(r.sequenceId, r.sequenceIdLength);
    d.ReaderInit = r.readerInit != 0;
    return d;
}

} // namespace

EBarcodeError::EBarcodeError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString BarcodeFormatName(TFormat format)
{
    const int i = int(format);
    return i >= 0 && i < kFormatCount ? QString::fromUtf16(kFormats[size_t(i)].name) : QStringLiteral("Unknown");
}

// Ordinal n has bit n - 1: the value 4 is bit 2 and gives ordinal 3, foCode39. Zero or a value
// with several bits set matches no format and gives foUnknown.
TFormat FormatFromBit(int32_t bit)
{
    for (int n = 1; n < kFormatCount; ++n)
        if (bit == int32_t(1u << (n - 1)))
            return TFormat(n);
    return TFormat::foUnknown;
}

// Runs from the last result to the first, so the texts "A" and "B" give "B", a carriage return,
// then "A". The final trim also removes white space at the outer ends of the texts.
QString JoinBarcodeTexts(const TDecodeResults& results)
{
    QString text;
    for (qsizetype i = results.size() - 1; i >= 0; --i) {
        if (!text.isEmpty())
            text += u'\r';
        text += results[i].Text;
    }
    return text.trimmed();
}

// The name is read only when a library is loaded; one that is already loaded stays in use until
// UnloadZXingLibrary.
void SetZXingLibraryName(const QString& name)
{
    binding().name = name;
}

void LoadZXingLibrary()
{
    ZXingBinding& b = binding();
    if (b.library.isLoaded())
        return;
    const QString name = b.name.isEmpty() ? QLatin1String(kDefaultLibraryName) : b.name;
    QString error;
    if (!b.library.load(RuntimeLibrary::besideExecutable(name), &error))
        throw EBarcodeError(error + u": " + name);
    bindFunction(b, b.getVersion, "GetVersion");
    // The version is checked before the other functions are bound, as the structures passed to
    // them must have the layout the library expects. On a mismatch the binding is reset, so a
    // later call tries again from the start.
    const int32_t version = b.getVersion(int32_t(sizeof(QvZxImage)), int32_t(sizeof(QvZxOptions)),
                                         int32_t(sizeof(QvZxResult)), int32_t(sizeof(QvZxWriterOptions)));
    if (version != QVZX_VERSION) {
        b.reset();
        throw EBarcodeError(u"Incorrect version of " + name + u" library");
    }
    bindFunction(b, b.readBarcode, "ReadBarcode");
    bindFunction(b, b.deleteResults, "DeleteResults");
    bindFunction(b, b.writeBarcode, "WriteBarcode");
    bindFunction(b, b.deleteBarcode, "DeleteBarcode");
}

void UnloadZXingLibrary()
{
    binding().reset();
}

// All formats are switched on except foUnknown, which has no bit in the library's mask.
TBarcodeDecoder::TBarcodeDecoder()
    : FBinarizer(TBinarizer::biLocalAverage),
      FCharacterSet(TCharacterSet::csUnknown),
      FEanAddOn(TEanAddOn::eqIgnore),
      FFormats(TFormats().set().reset(size_t(TFormat::foUnknown))),
      FMaxBarcodeCount(255),
      FMinLineCount(2),
      FPureBarcode(false),
      FReturnCodabarStartEnd(false),
      FReturnErrors(true),
      FTextMode(TTextMode::tmHumanReadable),
      FTryCode39ExtendedMode(false),
      FTryDownscale(false),
      FTryHarder(true),
      FTryRotate(true),
      FTryInvert(true),
      FValidateCode39(false),
      FValidateITF(false)
{
}

TDecodeResults TBarcodeDecoder::Decode(const QImage& Bitmap)
{
    return Decode(Bitmap, Bitmap.rect());
}

TDecodeResults TBarcodeDecoder::Decode(const QImage& Bitmap, const QRect& Rect)
{
    TDecodeResults results;
    // Loading comes before the checks on the formats and the image, so a library that cannot be
    // loaded throws even when there is nothing to decode.
    LoadZXingLibrary();
    int32_t formats = 0;
    // The reverse of FormatFromBit: foQrCode, ordinal 14, sets bit 13, which is 8192.
    for (int n = 1; n < kFormatCount; ++n)
        if (FFormats.test(size_t(n)))
            formats |= int32_t(1u << (n - 1));
    if (formats == 0 || Bitmap.isNull())
        return results;

    // Clamp in 64 bits: the rectangle may reach beyond int's range.
    const int64_t left = std::max<int64_t>(Rect.left(), 0);
    const int64_t top = std::max<int64_t>(Rect.top(), 0);
    // Right and bottom are exclusive. A rectangle with left -10 and width 50 on an image 100 wide
    // gives left 0 and right 40, so 40 columns are read.
    const int64_t right = std::min<int64_t>(int64_t(Rect.left()) + Rect.width(), Bitmap.width());
    const int64_t bottom = std::min<int64_t>(int64_t(Rect.top()) + Rect.height(), Bitmap.height());
    if (right <= left || bottom <= top)
        return results;
    const int width = int(right - left), height = int(bottom - top);

    const QImage rgb = Bitmap.copy(int(left), int(top), width, height).convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return results;
    // QImage pads each scan line to a multiple of four bytes, so the rows are copied one by one
    // into a buffer without gaps: a row 5 pixels wide has 15 bytes here but 16 in the image.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        std::copy_n(rgb.constScanLine(y), size_t(width) * 3, pixels.data() + size_t(y) * size_t(width) * 3);

    // This holds only a pointer to the pixels, so the vector must live until readBarcode has
    // returned.
    const QvZxImage image{pixels.data(), width, height};
    const QvZxOptions options{
        formats,
        cBool(FTryHarder),
        cBool(FTryRotate),
        cBool(FTryInvert),
        cBool(FTryDownscale),
        int32_t(FBinarizer),
        cBool(FPureBarcode),
        FMinLineCount,
        FMaxBarcodeCount,
        int32_t(FCharacterSet),
        cBool(FTryCode39ExtendedMode),
        cBool(FValidateCode39),
        cBool(FValidateITF),
        cBool(FReturnCodabarStartEnd),
        cBool(FReturnErrors),
        int32_t(FEanAddOn),
        int32_t(FTextMode),
    };
    int32_t count = 0;
    ZXingBinding& b = binding();
    QvZxResult* found = b.readBarcode(&image, &options, &count);
    if (!found)
        return results;
    const QPoint shift{int(left), int(top)};
    // A negative count would be no valid size to reserve; the loop below then does not run either.
    results.reserve(std::max(count, 0));
    for (int32_t i = 0; i < count; ++i)
        results.append(convert(found[i], shift));
    // The results go back to the library that allocated them, and only after convert has copied
    // each one.
    b.deleteResults(count, found);
    return results;
}

} // namespace qv
