// SPDX-License-Identifier: GPL-3.0-or-later
// The bar-code and QR-code reader: zxing-cpp behind the small C interface of libs/barcode, loaded at run time
// on the first decode (libzxingcpp.so beside the executable unless another name is set). Main thread; one
// decode at a time.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <bitset>
#include <cstdint>
#include <stdexcept>

namespace qv {

/// The error of the binding: a library that cannot be loaded, lacks a function or answers another version.
class EBarcodeError : public std::runtime_error
{
public:
    explicit EBarcodeError(const QString& message);
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

enum class TBinarizer : int32_t { biLocalAverage, biGlobalHistogram, biFixedThreshold, biCast };

enum class TCharacterSet : int32_t {
    csUnknown, csAscii, csIso8859_1, csIso8859_2, csIso8859_3, csIso8859_4, csIso8859_5, csIso8859_6,
    csIso8859_7, csIso8859_8, csIso8859_9, csIso8859_10, csIso8859_11, csIso8859_13, csIso8859_14,
    csIso8859_15, csIso8859_16, csCp437, csCp1250, csCp1251, csCp1252, csCp1256, csShiftJis, csBig5,
    csGb2312, csGb18030, csEucJp, csEucKr, csUtf16Be, csUtf8, csUtf16Le, csUtf32Be, csUtf32Le, csBinary,
};

enum class TEanAddOn : int32_t { eqIgnore, eaRead, eaRequire };

/// In the C interface format n (1..19) is the bit 2^(n - 1).
enum class TFormat : int32_t {
    foUnknown, foAztec, foCodabar, foCode39, foCode93, foCode128, foDataBar, foDataBarExpanded, foDataMatrix,
    foEan8, foEan13, foItf, foMaxiCode, foPdf417, foQrCode, foUpcA, foUpcE, foMicroQrCode, foRMicroQrCode,
    foDxFilmEdge,
};
inline constexpr int kFormatCount = 20;

/// A set of formats, indexed by the TFormat ordinal.
using TFormats = std::bitset<kFormatCount>;

enum class TTextMode : int32_t { tmPlain, tmECI, tmHumanReadable, tmHex, tmEscaped };
enum class TErrorType : int32_t { etNone, etFormat, etChecksum, etUnsupported };
enum class TContentType : int32_t { ctText, ctBinary, ctMixed, ctGS1, ctISO15434, ctUnknownECI };

/// "QR Code", "EAN-13", ...; "Unknown" for foUnknown.
[[nodiscard]] QString BarcodeFormatName(TFormat format);
/// The format whose C bit value is bit; foUnknown for any other value.
[[nodiscard]] TFormat FormatFromBit(int32_t bit);

/// One decoded code. Corner points are in pixels of the decoded picture.
struct TDecodeResult {
    TErrorType ErrorType = TErrorType::etNone;
    QByteArray ErrorMessage;
    TFormat Format = TFormat::foUnknown;
    QString FormatName;
    QByteArray Data;
    QString Text;
    QByteArray TextUtf8;
    QByteArray RenderedText;
    QString EccLevel;
    QByteArray EccLevelUtf8;
    TContentType ContentType = TContentType::ctText;
    QByteArray Version;
    bool HasEci = false;
    QByteArray EciData;
    QPoint TopLeft, TopRight, BottomLeft, BottomRight;
    int LineCount = 0;
    int Orientation = 0;
    bool Inverted = false;
    bool Mirrored = false;
    QByteArray SymbologyIdentifier;
    int SequenceSize = 0;
    int SequenceIndex = 0;
    QByteArray SequenceId;
    bool ReaderInit = false;
};
using TDecodeResults = QList<TDecodeResult>;

/// The texts of the results from the last to the first, separated by carriage returns (#13), with the white
/// space at both ends of the whole removed: what a barcode capture stores.
[[nodiscard]] QString JoinBarcodeTexts(const TDecodeResults& results);

/// The file name the binding loads. Empty means "libzxingcpp.so"; a bare name is looked for beside the
/// executable. Takes effect at the next load (see UnloadZXingLibrary).
void SetZXingLibraryName(const QString& name);
/// Loads and binds the library once per process; does nothing when it is loaded. Throws EBarcodeError:
/// "<loader's message>: <library name>" when it cannot be loaded, "<loader's message>: <function>" when a
/// function is missing, "Incorrect version of <library name> library" when its version answer differs (the
/// library is then unloaded, so that every later attempt fails the same way).
void LoadZXingLibrary();
/// Forgets the loaded library, so the next decode loads the one named then.
void UnloadZXingLibrary();

class TBarcodeDecoder
{
public:
    TBarcodeDecoder();

    /// Decode(Bitmap, the whole picture).
    [[nodiscard]] TDecodeResults Decode(const QImage& Bitmap);
    /// The codes inside Rect, which is clamped to the picture; corner points in picture pixels. An empty
    /// format set, an empty rectangle or a null picture give no codes. Throws EBarcodeError (LoadZXingLibrary).
    [[nodiscard]] TDecodeResults Decode(const QImage& Bitmap, const QRect& Rect);

    TBinarizer FBinarizer;
    TCharacterSet FCharacterSet;
    TEanAddOn FEanAddOn;
    TFormats FFormats;
    uint8_t FMaxBarcodeCount;
    int FMinLineCount;
    bool FPureBarcode;
    bool FReturnCodabarStartEnd;
    bool FReturnErrors;
    TTextMode FTextMode;
    bool FTryCode39ExtendedMode;
    bool FTryDownscale;
    bool FTryHarder;
    bool FTryRotate;
    bool FTryInvert;
    bool FValidateCode39;
    bool FValidateITF;
};

} // namespace qv
