// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/EncDec.h"

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

namespace qv {

namespace {

// ---- AES-CBC ----

/// `bytes` padded with zero bytes to a multiple of `block`; an empty input becomes one block of zeros.
QByteArray zeroPadded(QByteArray bytes, int block)
{
    const int rest = int(bytes.size() % block);
    // An empty input needs its own case, because 0 % block is 0 and it would stay empty while the
    // cipher reads a full key or IV from it. With a block of 16, 5 bytes gain 11 zeros and 32
    // bytes stay as they are.
    if (bytes.isEmpty())
        bytes.fill('\0', block);
    else if (rest != 0)
        bytes.append(block - rest, '\0');
    return bytes;
}

// Counts the characters of the key, while runCbc passes its UTF-8 bytes. A key of 16 two-byte
// characters therefore selects AES-128, and only the first 16 of its 32 bytes take part.
const EVP_CIPHER* cipherForKey(const QString& key)
{
    if (key.size() <= 16)
        return EVP_aes_128_cbc();
    if (key.size() <= 24)
        return EVP_aes_192_cbc();
    return EVP_aes_256_cbc();
}

// Lets unique_ptr release the context on each return path of runCbc.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};

/// Runs AES-CBC without padding over `data` (a multiple of 16 bytes) in place. False when OpenSSL fails.
bool runCbc(QByteArray& data, const QString& key, const QString& iv, bool encrypt)
{
    const QByteArray keyBytes = zeroPadded(key.toUtf8(), 32);
    const QByteArray ivBytes = zeroPadded(iv.toUtf8(), 16);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return false;
    const auto* keyPtr = reinterpret_cast<const unsigned char*>(keyBytes.constData());
    const auto* ivPtr = reinterpret_cast<const unsigned char*>(ivBytes.constData());
    if (EVP_CipherInit_ex(ctx.get(), cipherForKey(key), nullptr, keyPtr, ivPtr, encrypt ? 1 : 0) != 1)
        return false;
    // The data is already a whole number of blocks, so the output is exactly as long as the input.
    // With OpenSSL's default padding, deciphering would reject a block that ends in zero bytes.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // AesDecryptText gets here without data when fewer than 16 bytes were decoded.
    if (data.isEmpty())
        return true;
    QByteArray out(data.size() + 16, '\0');
    int outLen = 0;
    auto* outPtr = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), outPtr, &outLen, reinterpret_cast<const unsigned char*>(data.constData()),
                         int(data.size())) != 1)
        return false;
    int finalLen = 0;
    if (EVP_CipherFinal_ex(ctx.get(), outPtr + outLen, &finalLen) != 1)
        return false;
    out.truncate(outLen + finalLen);
    // Replaced only after both cipher steps succeeded, so a failure leaves the caller's buffer as
    // it was.
    data = out;
    return true;
}

// ---- CRC-32 ----

constexpr std::array<std::uint32_t, 256> makeCrcTable() noexcept
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        // Runs the eight shift steps for one byte ahead of time, so Crc32 needs a single lookup
        // per byte. For n = 128, seven plain shifts bring the set bit down to 1 and the eighth
        // step leaves 0xEDB88320.
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u && kCrcTable[255] == 0x2D02EF8Du);

constexpr qsizetype kMimeLine = 76;

QString mimeBase64(const QByteArray& bytes)
{
    const QByteArray plain = bytes.toBase64();
    QString out;
    out.reserve(plain.size() + plain.size() / kMimeLine * 2);
    // The break goes in front of each line but the first, so the text never ends with one. 60
    // bytes give 80 Base64 characters, which become 76, CR LF and 4: 82 in total, the length
    // EncodeKeyedText records.
    for (qsizetype i = 0; i < plain.size(); i += kMimeLine) {
        if (i > 0)
            out.append(u"\r\n");
        out.append(QLatin1String(plain.constData() + i, std::min(kMimeLine, plain.size() - i)));
    }
    return out;
}

} // namespace

QString AesEncryptText(const QString& Text, const QString& Key, const QString& IV)
{
    if (Text.isEmpty())
        return {};
    QByteArray data = zeroPadded(Text.toUtf8(), 16);
    if (!runCbc(data, Key, IV, true))
        return {};
    return QString::fromLatin1(data.toBase64());
}

QString AesDecryptText(const QString& Data, const QString& Key, const QString& IV)
{
    if (Data.isEmpty())
        return {};
    const QByteArray raw = QByteArray::fromBase64(Data.toLatin1());
    // CBC deciphers whole blocks only: of 20 decoded bytes, 16 go through runCbc and the last 4
    // are appended unchanged.
    const qsizetype whole = raw.size() - raw.size() % 16;
    QByteArray data = raw.left(whole);
    if (!runCbc(data, Key, IV, false))
        return {};
    data += raw.mid(whole);
    // Padding cannot be told from zero bytes that ended the original text, so both are dropped. If
    // the scan reaches 0, the data keeps its full length.
    qsizetype end = data.size();
    while (end > 0 && data.at(end - 1) == '\0')
        --end;
    if (end > 0)
        data.truncate(end);
    return QString::fromUtf8(data);
}

QString EncodeKeyedText(const QString& Text, const QString& Key)
{
    if (Text.isEmpty() || Key.isEmpty())
        return {};
    const QString b = mimeBase64(Text.toUtf8());
    const qsizetype L = b.size();
    const qsizetype K = Key.size();
    const qsizetype N = std::max(L, K);
    QString out;
    out.reserve(N + 12);
    // 1-based positions over the Base64 text (i) and the key (j), advancing together.
    qsizetype i = 1;
    qsizetype j = 1;
    // Writes one character per position of the longer side. With L = 4 and K = 2 the pairs (i, j)
    // are (1,1) (2,2) (3,1) (4,2); with L = 4 and K = 6 they run to (4,4) and go on with (1,5)
    // (1,6).
    for (qsizetype step = 0; step < N; ++step) {
        out.append(QChar(char16_t(b[i - 1].unicode() ^ (Key[j - 1].unicode() & 0xFF))));
        if (j >= K && j < L) {
            j = 1;
            ++i;
        } else if (j >= L && j < K) {
            i = 1;
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    // The decoder reads this tail from the end: for L = 82 it is '8', '2' and a character with
    // code 2.
    const QString digits = QString::number(L);
    out.append(digits);
    out.append(QChar(char16_t(digits.size())));
    return out;
}

QString DecodeKeyedText(const QString& Data, const QString& Key)
{
    if (Data.isEmpty() || Key.isEmpty())
        return {};
    const qsizetype n = Data.back().unicode();
    // Nine digits at most keep L below 1,000,000,000, so the sum built below cannot overflow.
    if (n < 1 || n > 9 || Data.size() < n + 1)
        return {};
    const QStringView digits = QStringView(Data).sliced(Data.size() - 1 - n, n);
    qsizetype L = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return {};
        L = L * 10 + (c.unicode() - u'0');
    }
    // L may be smaller than the room before the tail: a key longer than the Base64 text added
    // characters there, which decoding ignores.
    if (L > Data.size() - n - 1)
        return {};
    QByteArray b64;
    b64.reserve(L);
    for (qsizetype k = 0; k < L; ++k) {
        const char16_t code = char16_t(Data[k].unicode() ^ (Key[k % Key.size()].unicode() & 0xFF));
        if (code <= 0xFF)
            b64.append(char(code)); // anything that is not Base64 (a wrong key) is skipped by the decoder
    }
    return QString::fromUtf8(QByteArray::fromBase64(b64)); // line breaks are skipped
}

std::uint32_t Crc32(const QByteArray& Data) noexcept
{
    // Starts from all ones and inverts at the end, so empty data gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : Data)
        crc = kCrcTable[(crc ^ std::uint8_t(byte)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t FileCRC32(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = file.readAll();
    // A result of 0 does not tell a caller whether the file was empty or could not be opened.
    return data.isEmpty() ? 0 : Crc32(data);
}

TExtended80 DoubleToExtended80(double Value) noexcept
{
    const auto bits = std::bit_cast<std::uint64_t>(Value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = int((bits >> 52) & 0x7FFu);
    const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFFull;
    // Zero enters none of the branches below and keeps mantissa and exponent 0; its sign is still
    // stored, so -0.0 survives.
    std::uint64_t mantissa = 0;
    int exp80 = 0;
    if (exponent == 0x7FF) { // infinity or NaN
        exp80 = 0x7FFF;
        mantissa = 0x8000000000000000ull | (fraction << 11);
    } else if (exponent != 0) {
        // Changes the bias from 1023 to 16383; the 52 fraction bits move up 11 places to end just
        // below the explicit integer bit 63. 1.0 becomes exponent 0x3FFF with mantissa
        // 0x8000000000000000.
        exp80 = exponent - 1023 + 16383;
        mantissa = 0x8000000000000000ull | (fraction << 11);
    } else if (fraction != 0) { // a double subnormal is a normal extended value
        mantissa = fraction << 11;
        // Moves the highest set bit to bit 63 and lowers the exponent to match. The smallest
        // subnormal has fraction 1, so shift is 52 and exp80 is 15309, which stands for 2^-1074.
        const int shift = std::countl_zero(mantissa);
        mantissa <<= shift;
        exp80 = 16383 - 1022 - shift;
    }
    TExtended80 out{};
    for (int b = 0; b < 8; ++b)
        out[std::size_t(b)] = std::uint8_t(mantissa >> (8 * b));
    const std::uint16_t top = std::uint16_t(exp80 | (negative ? 0x8000 : 0));
    out[8] = std::uint8_t(top & 0xFFu);
    out[9] = std::uint8_t(top >> 8);
    return out;
}

double Extended80ToDouble(const TExtended80& Value) noexcept
{
    std::uint64_t mantissa = 0;
    for (int b = 7; b >= 0; --b)
        mantissa = (mantissa << 8) | Value[std::size_t(b)];
    const unsigned top = unsigned(Value[8]) | (unsigned(Value[9]) << 8);
    const bool negative = (top & 0x8000u) != 0;
    const int exp80 = int(top & 0x7FFFu);
    double magnitude = 0;
    if (exp80 == 0x7FFF) {
        // The left shift drops the integer bit, so only the fraction decides between infinity and
        // NaN.
        magnitude = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    } else {
        // Value = mantissa × 2^(exponent − 16383 − 63); a zero exponent reads as 1 (denormals).
        const int scale = (exp80 == 0 ? 1 : exp80) - 16383 - 63;
        // For 1.0 this is 2^63 scaled by 2^-63. The conversion to double rounds the 64-bit
        // mantissa to 53 bits, and ldexp turns an exponent that is too large into infinity.
        magnitude = std::ldexp(double(mantissa), scale);
    }
    return negative ? -magnitude : magnitude;
}

TExtended80 ScrambleFloat(std::uint8_t Mask, const TExtended80& Value) noexcept
{
    TExtended80 out = Value;
    for (auto& byte : out)
        byte ^= Mask;
    return out;
}

} // namespace qv
