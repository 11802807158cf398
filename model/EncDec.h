// SPDX-License-Identifier: GPL-3.0-or-later
// Ciphers and checksums shared by the program's files: the text cipher of the variable exchange file, the keyed
// scramble that the settings apply to the secrets they keep (the proxy password and the AI service keys), the
// CRC-32 of a file, and the 80-bit extended number with its byte mask that macro files use for their creation
// date. The scramble is an obfuscation with a per-user key, not a cipher: it only keeps the secret from being
// read at a glance; the settings file itself is private to the user (mode 0600). Pure functions; any thread;
// none of them raises: bad input gives an empty result.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace qv {

// ---- Text cipher (AES-CBC) ----

/// Enciphers the UTF-8 bytes of `Text` with AES in CBC mode and returns the cipher bytes as standard Base64
/// (no line breaks); empty for an empty text. Key, IV and text are UTF-8 and padded with zero bytes: the key
/// to a multiple of 32 (an empty key is 32 zero bytes), the IV and the text to a multiple of 16 (an empty IV
/// is 16 zero bytes). The key size follows the number of characters of `Key`: up to 16 → 128 bits, 17 to
/// 24 → 192 bits, more → 256 bits, taken from the leading bytes of the padded key.
[[nodiscard]] QString AesEncryptText(const QString& Text, const QString& Key, const QString& IV);
/// The inverse: Base64-decodes `Data`, deciphers every whole block (a trailing partial block stays as it
/// is), drops trailing zero bytes (unless every byte is zero) and decodes UTF-8. Empty for empty `Data`.
[[nodiscard]] QString AesDecryptText(const QString& Data, const QString& Key, const QString& IV);

/// Scrambles `Text` with `Key` (characters below 128): the MIME Base64 (76-character lines joined by CR LF) of
/// the UTF-8 bytes, each character XOR the low 8 bits of the key's characters (the key repeats over a longer
/// Base64 text; a longer key pairs its rest with the first Base64 character), then the decimal length of the
/// Base64 text and one character whose code is the number of its digits. The result holds control characters
/// and codes up to 255. Empty when either argument is empty.
[[nodiscard]] QString EncodeKeyedText(const QString& Text, const QString& Key);

/// Reverses EncodeKeyedText. A tail that does not describe a length inside the text (stored text is editable)
/// gives the empty text; nothing is read out of bounds. Empty when either argument is empty.
[[nodiscard]] QString DecodeKeyedText(const QString& Data, const QString& Key);

// ---- Checksums ----

/// CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320) of `Data`.
[[nodiscard]] std::uint32_t Crc32(const QByteArray& Data) noexcept;
/// CRC-32 of the whole file; 0 when it does not exist, cannot be read or is empty.
[[nodiscard]] std::uint32_t FileCRC32(const QString& FileName);

// ---- 80-bit extended numbers ----

/// The 10 bytes of an x87 80-bit extended value, little-endian: 64-bit mantissa with an explicit integer
/// bit, then 15-bit exponent (bias 16383) and the sign in the top bit.
using TExtended80 = std::array<std::uint8_t, 10>;

/// The exact extended value of `Value` (every double is representable; NaN and infinities keep their kind).
[[nodiscard]] TExtended80 DoubleToExtended80(double Value) noexcept;
/// The nearest double of any 10 bytes: out-of-range magnitudes give 0 or an infinity, unnormal and
/// pseudo-denormal encodings are read by their mantissa, exponent 0x7FFF gives an infinity or NaN.
[[nodiscard]] double Extended80ToDouble(const TExtended80& Value) noexcept;
/// Each byte of `Value` XORed with `Mask`; applying it twice gives `Value` back.
[[nodiscard]] TExtended80 ScrambleFloat(std::uint8_t Mask, const TExtended80& Value) noexcept;

} // namespace qv
