// SPDX-License-Identifier: GPL-3.0-or-later
// Class-less string routines shared by every layer: separator lists with an escaped separator, splitting,
// list items, wildcard matching, control-character escapes, shortening for display, file-name cleaning,
// decimal numbers with an explicit decimal separator, text files in any common encoding, web addresses,
// quotes, identifiers and text resources.
//
// All routines work on UTF-16 code units. Positions they return are 1-based (0 means "not found"); that is
// their contract with callers. None keeps state and none touches process-wide settings (locale, decimal
// separator, current folder), so every routine may be called from any thread.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace qv {

/// Output of the splitting routines. Each routine empties it first, then fills it.
using TSplitResult = QStringList;

// ---- Splitting and joining ----

/// Every `Sep` in `Text` doubled. Apply it to each value before joining the values with single `Sep`s.
[[nodiscard]] QString EscapeSeparator(const QString& Text, QChar Sep);

/// Splits a list written with EscapeSeparator: an odd run of `Sep` ends a part at its last `Sep`, doubled
/// `Sep`s inside a part become one, a final single `Sep` is dropped. Parts equal to `EmptyMarker`
/// (case-sensitive; an empty marker replaces nothing) become empty. At least `MinCount` parts (padded with
/// empty ones); with `MaxCount` > 0 at most max(MaxCount, MinCount) parts, the excess joined into the last
/// one with single `Sep`s. Returns the number of parts found, or MinCount when it padded.
int SplitEscaped(const QString& S, TSplitResult& Parts, QChar Sep, const QString& EmptyMarker, int MinCount,
                 int MaxCount);

/// Splits at every character that occurs in `Delimiters`; empty parts are kept only with `KeepEmpty`; an empty
/// `S` gives no parts. Returns the number of parts.
int SplitAtChars(const QString& S, TSplitResult& Parts, const QString& Delimiters, bool KeepEmpty);

/// SplitAtChars with one delimiter character; the number of parts is Parts.size().
void SplitAtChar(const QString& S, TSplitResult& Parts, QChar Delimiter, bool KeepEmpty);

/// Splits at every case-sensitive occurrence of `Delimiter`, left to right without overlap. Empty parts
/// between adjacent delimiters and a leading empty part are kept; a trailing delimiter adds no empty part;
/// an empty `S` gives no parts. An empty `Delimiter` gives `S` as the only part. Returns the number of parts.
int SplitAtString(const QString& S, TSplitResult& Parts, const QString& Delimiter);

/// Item number `Index` (from 1) of `S` split at the case-sensitive text `Delimiter`. Past the last item the
/// result is empty, or with `Wrap` the count starts again at the first item (an empty last item after a
/// trailing delimiter counts). An empty `S` or an Index below 1 gives the empty text.
[[nodiscard]] QString GetListItem(const QString& S, int Index, const QString& Delimiter, bool Wrap);

// ---- Searching and matching ----

/// 1-based position of the last case-sensitive occurrence of `SubStr` in `S`; 0 when absent or when either
/// text is empty.
[[nodiscard]] int RPos(const QString& S, const QString& SubStr);

/// 1-based position of the first occurrence of `SubStr` in `S`, comparing with "A".."Z" lowered (no other
/// case folding); 0 when absent or when `SubStr` is empty.
[[nodiscard]] int PosIgnoreCase(const QString& SubStr, const QString& S);

/// Wildcard test of window titles and search texts, without regard to case (Unicode lower case). `Pattern`
/// is trimmed of blanks and control characters. Only a star at the start and/or the end is special:
/// "*" matches any non-empty text, "*x*" a text containing x, "*x" a text whose first occurrence of x ends at
/// its end and begins after its first character, "x*" a text beginning with x, "x" an equal text.
[[nodiscard]] bool MatchesWildcard(const QString& Pattern, const QString& Text);

/// MatchesWildcard, also giving the 1-based position and the length of the match in the lower-cased text
/// (both 0 when there is no match).
bool MatchWildcardPos(const QString& Pattern, const QString& Text, int& MatchLen, int& MatchPos);

/// True when `S`, trimmed of blanks and control characters and lower-cased, begins with "http://",
/// "https://" or "www.", is longer than 8 characters and holds no blank, CR, LF or tab.
[[nodiscard]] bool LooksLikeUrl(const QString& S);

// ---- Transforming ----

/// Decodes "\n", "\r" and "\t" (either case) when the letter follows an odd run of backslashes. When at
/// least one escape was decoded, every pair of backslashes in the result becomes one; otherwise `S` is
/// returned unchanged.
[[nodiscard]] QString DecodeControlEscapes(const QString& S);

/// `S`, or its first `MaxLen` code units followed by "…" (U+2026) when it is longer.
[[nodiscard]] QString ShortenKeepStart(const QString& S, int MaxLen);

/// `S`, or "…" (U+2026) followed by its last `MaxLen` code units when it is longer.
[[nodiscard]] QString ShortenKeepEnd(const QString& S, int MaxLen);

/// A name usable as a file name: ":" → "-", "\" → "_", "/" → "_", "?" and "*" removed, "|" → "-", double
/// quote, ">" and "<" removed, then cut to 256 code units.
[[nodiscard]] QString SanitizeFileName(const QString& Name);

/// `S` trimmed of blanks and control characters, then without a surrounding pair of double quotes (a lone
/// double quote becomes empty).
[[nodiscard]] QString StripQuotes(const QString& S);

/// `S` without leading and trailing characters up to U+0020 (blanks and control characters).
[[nodiscard]] QString TrimControl(const QString& S);

// ---- Numbers and identifiers ----

/// The program's one general decimal form of a number, used wherever a number becomes text (expressions,
/// variables, settings, list texts): at most 15 significant digits, trailing zeros dropped; fixed notation
/// when 1e-5 <= |x| < 1e15 (after rounding to 15 digits), else scientific with "E", a sign only when
/// negative and no leading zeros in the exponent ("1.5E-6", "1E20"). `Sep` is the decimal separator.
/// Zero (also -0) is "0"; not-a-number is "NAN", infinities "INF" and "-INF".
[[nodiscard]] QString FormatGeneralFloat(double Value, QChar Sep);

/// The value that FormatGeneralFloat's text of `Value` reads back as: `Value` rounded to 15 significant
/// digits (halves to even), without writing the text. NaN and infinities stay as they are.
[[nodiscard]] double GeneralFloatValue(double Value);

/// FormatGeneralFloat with the given decimal separator.
[[nodiscard]] QString FloatToStrSep(double Value, QChar Sep);

/// Parses a decimal number written with the decimal separator `Sep`: optional blanks around, an optional
/// sign, digits with at most one `Sep` (at least one digit), an optional exponent "E"/"e" with an optional
/// sign and digits. No thousands separators. False (and `Value` untouched) when `S` is not such a number or
/// is out of the double range.
bool StrToFloatSep(QStringView S, QChar Sep, double& Value);
inline bool StrToFloatSep(const QString& S, QChar Sep, double& Value)
{
    return StrToFloatSep(QStringView(S), Sep, Value);
}

/// `S` parsed with "." or "," as decimal separator (a number can hold only one of them, so the result does
/// not depend on the system's separator); 0 when neither reads.
[[nodiscard]] double StrToFloatAnySep(const QString& S);

/// StrToFloatAnySep with `Default` when neither separator reads.
[[nodiscard]] double StrToFloatAnySepDef(const QString& S, double Default);

/// The decimal separator of the user's number format (the system locale); "." when the locale's is not a
/// single character.
[[nodiscard]] QChar SystemDecimalSeparator();

/// A new random GUID: 36 upper-case hexadecimal characters with hyphens, no braces.
[[nodiscard]] QString NewGuidText();

// ---- Files and resources ----

/// Decodes text bytes: a byte-order mark selects UTF-8, UTF-16LE or UTF-16BE (the mark itself is not part of
/// the text), UTF-8 without one. Bytes that are invalid in that encoding make the whole input, mark
/// included, decode as Latin-1 instead; this never fails.
[[nodiscard]] QString DecodeTextBytes(const QByteArray& Bytes);

/// The whole file decoded with DecodeTextBytes; empty when the file does not exist or cannot be read.
[[nodiscard]] QString ReadTextFile(const QString& FileName);

/// Reads the Qt resource `Name` as lines (decoded with DecodeTextBytes, split at CRLF, LF or CR; a final line
/// break adds no empty line) into `List`. `Name` is matched without regard to case against each resource's
/// path below ":/", its file name, or its file name without the last suffix ("language_en" finds
/// ":/lang/LANGUAGE_EN.txt"); an exact-case match wins, else the first in path order. False, with `List`
/// emptied, when no resource matches.
bool LoadResourceLines(const QString& Name, QStringList& List);

} // namespace qv
