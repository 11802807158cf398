// SPDX-License-Identifier: GPL-3.0-or-later
// Ciphers and checksums shared by the program's files. For now: the keyed scramble that the settings apply to the
// secrets they keep (the proxy password and the AI service keys). It is an obfuscation with a per-user key, not a
// cipher: it only keeps the secret from being read at a glance; the settings file itself is private to the user
// (mode 0600). Pure functions; any thread.
#pragma once

#include <QString>

namespace qv {

/// Scrambles `Text` with `Key` (characters below 128): the MIME Base64 (76-character lines joined by CR LF) of
/// the UTF-8 bytes, each character XOR the low 8 bits of the key's characters (the key repeats over a longer
/// Base64 text; a longer key pairs its rest with the first Base64 character), then the decimal length of the
/// Base64 text and one character whose code is the number of its digits. The result holds control characters
/// and codes up to 255. Empty when either argument is empty.
[[nodiscard]] QString EncodeKeyedText(const QString& Text, const QString& Key);

/// Reverses EncodeKeyedText. A tail that does not describe a length inside the text (stored text is editable)
/// gives the empty text; nothing is read out of bounds. Empty when either argument is empty.
[[nodiscard]] QString DecodeKeyedText(const QString& Data, const QString& Key);

} // namespace qv
