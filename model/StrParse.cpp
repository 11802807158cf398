// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/StrParse.h"

#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <string>

namespace qv {

namespace {

// Doubled separators inside one part become single ones.
QString unescapePart(QStringView part, QChar sep)
{
    QString out;
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        out.append(part[i]);
        // Skips the second separator of a pair: "a||b" with '|' gives "a|b", and four in a row
        // give two.
        if (part[i] == sep && i + 1 < part.size() && part[i + 1] == sep)
            ++i;
    }
    return out;
}

constexpr QChar kEllipsis(0x2026);

/// S without the control characters and blanks (U+0000..U+0020) at its ends.
QStringView withoutControlEnds(QStringView S)
{
    // Returns a view into S without copying, so S must outlive the result. If S holds nothing but
    // such characters, both indexes meet and the view is empty.
    qsizetype b = 0;
    qsizetype e = S.size();
    while (b < e && S[b].unicode() <= 0x20)
        ++b;
    while (e > b && S[e - 1].unicode() <= 0x20)
        --e;
    return S.sliced(b, e - b);
}

} // namespace

// ---- Splitting and joining ----

QString EscapeSeparator(const QString& Text, QChar Sep)
{
    // The counterpart of SplitEscaped, to be applied to each part before joining: "a|b" becomes
    // "a||b", which is read back as one part.
    QString out = Text;
    out.replace(Sep, QString(2, Sep));
    return out;
}

int SplitEscaped(const QString& S, TSplitResult& Parts, QChar Sep, const QString& EmptyMarker, int MinCount,
                 int MaxCount)
{
    // Works on whole runs of separators. An even run is literal text and does not cut; in an odd
    // run the last separator cuts and the pairs before it belong to the left part. "a|||b" gives
    // "a|" and "b". Two neighbouring separators thus cannot stand for an empty part, which is what
    // EmptyMarker is for.
    Parts.clear();
    const qsizetype n = S.size();
    qsizetype partStart = 0;
    qsizetype i = 0;
    while (i < n) {
        if (S[i] != Sep) {
            ++i;
            continue;
        }
        qsizetype runEnd = i;
        while (runEnd < n && S[runEnd] == Sep)
            ++runEnd;
        const qsizetype run = runEnd - i;
        if (runEnd == n) {
            // A final run keeps its pairs; a final odd separator is dropped.
            const qsizetype end = (run % 2) ? n - 1 : n;
            // Nothing is added for an empty rest, so "a|" gives one part and "|" alone gives none.
            if (end > partStart)
                Parts.append(unescapePart(QStringView(S).sliced(partStart, end - partStart), Sep));
            partStart = n;
        } else if (run % 2) {
            Parts.append(unescapePart(QStringView(S).sliced(partStart, runEnd - 1 - partStart), Sep));
            partStart = runEnd;
        }
        i = runEnd;
    }
    if (partStart < n)
        Parts.append(unescapePart(QStringView(S).sliced(partStart), Sep));

    // Compared after unescaping and against the whole part, so a marker inside a longer text
    // stays.
    if (!EmptyMarker.isEmpty()) {
        for (QString& part : Parts) {
            if (part == EmptyMarker)
                part.clear();
        }
    }

    const int found = int(Parts.size());
    // A limit below the minimum is raised to it; a MaxCount of zero or less means no limit.
    if (MaxCount > 0 && MaxCount < MinCount)
        MaxCount = MinCount;
    if (found < MinCount) {
        // Padding lets the caller index the first MinCount parts without checking how many were
        // found.
        while (Parts.size() < MinCount)
            Parts.append(QString());
        return MinCount;
    }
    if (MaxCount > 0 && found > MaxCount) {
        // Surplus parts are joined onto the last allowed one with single separators. "a|b|c" with
        // a MaxCount of 2 leaves "a" and "b|c", while the returned number is still 3, the parts
        // found.
        QString& last = Parts[MaxCount - 1];
        for (int k = MaxCount; k < found; ++k)
            last += Sep + Parts[k];
        Parts.erase(Parts.begin() + MaxCount, Parts.end());
    }
    return found;
}

int SplitAtChars(const QString& S, TSplitResult& Parts, const QString& Delimiters, bool KeepEmpty)
{
    Parts.clear();
    if (S.isEmpty())
        return 0;
    qsizetype start = 0;
    // Runs one step past the last character so that the end of the text closes the last part like
    // a delimiter. With KeepEmpty "a,,b," gives "a", "", "b" and ""; without it "a" and "b".
    for (qsizetype i = 0; i <= S.size(); ++i) {
        if (i < S.size() && !Delimiters.contains(S[i]))
            continue;
        if (KeepEmpty || i > start)
            Parts.append(S.mid(start, i - start));
        start = i + 1;
    }
    return int(Parts.size());
}

void SplitAtChar(const QString& S, TSplitResult& Parts, QChar Delimiter, bool KeepEmpty)
{
    SplitAtChars(S, Parts, QString(Delimiter), KeepEmpty);
}

int SplitAtString(const QString& S, TSplitResult& Parts, const QString& Delimiter)
{
    Parts.clear();
    if (S.isEmpty())
        return 0;
    // An empty delimiter would be found at every position without moving start on, so the text is
    // returned whole.
    if (Delimiter.isEmpty()) {
        Parts.append(S);
        return 1;
    }
    qsizetype start = 0;
    for (qsizetype at = S.indexOf(Delimiter); at >= 0; at = S.indexOf(Delimiter, start)) {
        Parts.append(S.mid(start, at - start));
        start = at + Delimiter.size();
    }
    // An empty rest after a final delimiter is not a part, though empty parts elsewhere are kept:
    // "--a--b--" cut at "--" gives "", "a" and "b".
    if (start < S.size())
        Parts.append(S.mid(start));
    return int(Parts.size());
}

QString GetListItem(const QString& S, int Index, const QString& Delimiter, bool Wrap)
{
    if (S.isEmpty() || Index < 1)
        return QString();
    // Every item, including an empty one after a trailing delimiter.
    const QStringList items = Delimiter.isEmpty() ? QStringList{S} : S.split(Delimiter, Qt::KeepEmptyParts);
    const qsizetype count = items.size();
    qsizetype k = Index - 1;
    if (k >= count) {
        if (!Wrap)
            return QString();
        // With three items and Index 5, k is 4 and wraps to 1, the second item. There is at least
        // one item here, so the division is defined.
        k %= count;
    }
    return items[k];
}

// ---- Searching and matching ----

int RPos(const QString& S, const QString& SubStr)
{
    if (S.isEmpty() || SubStr.isEmpty())
        return 0;
    // Positions count from 1: the last "." of "a.b.c" is at 4. A failed search gives -1 and so 0.
    return int(S.lastIndexOf(SubStr) + 1);
}

int PosIgnoreCase(const QString& SubStr, const QString& S)
{
    if (SubStr.isEmpty())
        return 0;
    // Changes A to Z and leaves other letters alone, so the length stays the same and a position
    // found in the lowered copy fits S.
    const auto lowerAscii = [](QString t) {
        for (QChar& c : t) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        }
        return t;
    };
    return int(lowerAscii(S).indexOf(lowerAscii(SubStr)) + 1);
}

bool MatchWildcardPos(const QString& Pattern, const QString& Text, int& MatchLen, int& MatchPos)
{
    MatchLen = 0;
    MatchPos = 0;
    // Just a star at the start or end of the pattern is a wildcard; one in the middle is compared
    // as a plain character. The trimming applies to the pattern, not to the text.
    const QString p = TrimControl(Pattern).toLower();
    const QString t = Text.toLower();
    const int plen = int(p.size());
    const bool lead = p.startsWith(u'*');
    const bool trail = p.endsWith(u'*');
    bool match = false;
    // Has to be tested first: a single star both starts and ends the pattern, and the next branch
    // would slice it with a length of -1.
    if (p == u"*") {
        match = !t.isEmpty();
        if (match) {
            MatchLen = int(t.size());
            MatchPos = 1;
        }
    } else if (lead && trail) {
        const QStringView inner = QStringView(p).sliced(1, plen - 2);
        // The pattern "**" has nothing between its stars and matches no text. "*ab*" on "xxAB"
        // gives length 2 and position 3.
        const qsizetype at = inner.isEmpty() ? -1 : t.indexOf(inner);
        match = at >= 0;
        if (match) {
            MatchLen = plen - 2;
            MatchPos = int(at + 1);
        }
    } else if (lead) {
        const QStringView rest = QStringView(p).sliced(1);
        const qsizetype at = t.indexOf(rest);
        // The leading star has to cover at least one character: "*.txt" matches "a.txt" with
        // length 4 and position 2, but not ".txt".
        match = at >= 1 && at + rest.size() == t.size();
        if (match) {
            MatchLen = plen - 1;
            MatchPos = int(at + 1);
        }
    } else if (trail) {
        // Unlike the leading star, a trailing one may stand for nothing: "ab*" matches "ab". The
        // reported length is that of the part without the star.
        match = t.startsWith(QStringView(p).chopped(1));
        if (match) {
            MatchLen = plen - 1;
            MatchPos = 1;
        }
    } else {
        // Without a star the whole text must be equal. An empty pattern matches an empty text,
        // with length 0 and position 1.
        match = t == p;
        if (match) {
            MatchLen = int(t.size());
            MatchPos = 1;
        }
    }
    return match;
}

bool MatchesWildcard(const QString& Pattern, const QString& Text)
{
    int len = 0;
    int pos = 0;
    return MatchWildcardPos(Pattern, Text, len, pos);
}

bool LooksLikeUrl(const QString& S)
{
    const QString t = TrimControl(S).toLower();
    if (!(t.startsWith(u"http://") || t.startsWith(u"https://") || t.startsWith(u"www.")))
        return false;
    if (t.size() <= 8)
        return false;
    return std::none_of(t.cbegin(), t.cend(),
                        [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; });
}

// ---- Transforming ----

QString DecodeControlEscapes(const QString& S)
{
    QString out;
    out.reserve(S.size());
    qsizetype backslashes = 0; // length of the run of backslashes just before the current character
    bool decoded = false;
    for (const QChar c : S) {
        QChar control;
        switch (c.unicode()) {
        case u'n': case u'N': control = u'\n'; break;
        case u'r': case u'R': control = u'\r'; break;
        case u't': case u'T': control = u'\t'; break;
        default: break;
        }
        // An odd run of backslashes means that the last one is free to escape the letter; in an
        // even run they pair up as literal backslashes and the letter stays.
        if (!control.isNull() && backslashes % 2 == 1) {
            out.chop(1); // the backslash directly before the letter is the escape
            out.append(control);
            decoded = true;
            backslashes = 0;
            continue;
        }
        backslashes = (c == u'\\') ? backslashes + 1 : 0;
        out.append(c);
    }
    // A text without any decoded escape is returned exactly as given, its doubled backslashes
    // included. A path such as C:\\data therefore keeps them.
    if (!decoded)
        return S;
    // Once something was decoded, pairs in the whole text become single. Three backslashes and an
    // n thus end as one backslash and a line feed.
    out.replace(u"\\\\"_qs, u"\\"_qs);
    return out;
}

QString ShortenKeepStart(const QString& S, int MaxLen)
{
    // A negative length counts as 0, since first() needs a length within the string.
    MaxLen = std::max(MaxLen, 0);
    if (S.size() <= MaxLen)
        return S;
    // The ellipsis comes on top of MaxLen: "abcdef" with 3 gives "abc" and the ellipsis, 4
    // characters in all.
    return S.first(MaxLen) + kEllipsis;
}

QString ShortenKeepEnd(const QString& S, int MaxLen)
{
    MaxLen = std::max(MaxLen, 0);
    if (S.size() <= MaxLen)
        return S;
    return kEllipsis + S.last(MaxLen);
}

QString SanitizeFileName(const QString& Name)
{
    QString out = Name;
    out.replace(u':', u'-');
    out.replace(u'\\', u'_');
    out.replace(u'/', u'_');
    out.remove(u'?');
    out.remove(u'*');
    out.replace(u'|', u'-');
    out.remove(u'"');
    out.remove(u'>');
    out.remove(u'<');
    // Cut after the replacements, so removed characters do not count toward the 256. An extension
    // beyond the limit is lost with the rest.
    if (out.size() > 256)
        out.truncate(256);
    return out;
}

QString StripQuotes(const QString& S)
{
    QString t = TrimControl(S);
    if (t.startsWith(u'"') && t.endsWith(u'"')) {
        // A single quote character is start and end at once; slicing it would ask for a length of
        // -1.
        if (t.size() <= 1)
            return QString();
        t = t.sliced(1, t.size() - 2);
    }
    return t;
}

QString TrimControl(const QString& S)
{
    const QStringView t = withoutControlEnds(S);
    // When nothing was trimmed, S itself is returned, which shares its data and saves a copy.
    return t.size() == S.size() ? S : t.toString();
}

// ---- Numbers and identifiers ----

namespace {

/// 10^0 .. 10^22, the powers of ten that doubles hold exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// `a` times `b` exactly, as the rounded product and its error (Dekker's product: no fused multiply-add
/// needed; exact in the default rounding mode without overflow or underflow).
void exactProduct(double a, double b, double& product, double& error)
{
    // Multiplying by this constant lets split cut the 53-bit mantissa into two halves short enough
    // for their products to be exact.
    constexpr double kSplit = 134217729.0; // 2^27 + 1
    const auto split = [](double x, double& high, double& low) {
        const double c = kSplit * x;
        high = c - (c - x);
        low = x - high;
    };
    double ah = 0, al = 0, bh = 0, bl = 0;
    split(a, ah, al);
    split(b, bh, bl);
    product = a * b;
    // The order of the operations is essential: it recovers what rounding took from product.
    // Compiler options that let floating-point terms be rearranged would destroy the result.
    error = ((ah * bh - product) + ah * bl + al * bh) + al * bl;
}

/// GeneralFloatValue through the text, for every value.
double generalFloatValueByText(double v)
{
    char buf[40];
    // 14 digits after the point make 15 significant digits. Reading them back turns
    // 0.30000000000000004 into 0.3.
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    double r = 0;
    std::from_chars(buf, written.ptr, r, std::chars_format::scientific);
    return r;
}

} // namespace

double GeneralFloatValue(double Value)
{
    const double a = std::fabs(Value);
    // The negated comparison catches NaN as well as zero, so both are returned unchanged.
    if (!(a > 0) || std::isinf(a))
        return Value;
    // Whole numbers below 10^15 have at most 15 digits.
    if (a < 1e15 && double(std::int64_t(a)) == a)
        return Value;
    // From 10^-7 up to 10^15: a times 10^k lies in [10^14, 10^15) for one k from 0 to 22, and the exact
    // product (a pair of doubles) rounded to a whole number is the 15-digit mantissa, unless it lies on a
    // half or next to it; that whole number divided by the exact 10^k is then the value of the text.
    if (a >= 1e-7) {
        // The binary exponent gives the decimal one, or one less.
        const int binary = int((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7FF) - 1023;
        // 0.30103 is the decimal logarithm of 2. For 15.5 the binary exponent is 3, the estimate 0
        // and k 14; the product 1.55e15 is too large, so the second attempt uses 13.
        int k = 14 - int(std::floor(binary * 0.30102999566398120));
        // One correction is enough as the estimate is off by one at most. A k outside the table
        // ends the loop and leaves the value to the text conversion.
        for (int attempt = 0; attempt < 2 && k >= 0 && k < int(kExactPowersOfTen.size()); ++attempt) {
            double high = 0, low = 0;
            exactProduct(a, kExactPowersOfTen[std::size_t(k)], high, low);
            if (high >= 1e15) {
                --k;
                continue;
            }
            if (high < 1e14) {
                ++k;
                continue;
            }
            // The product is below 10^15 here, so the cast fits and cuts off the fraction exactly.
            const double whole = double(std::int64_t(high));
            const double rest = (high - whole) + low; // within (-0.07, 1.07)
            // So close to a half the choice between rounding up and down is left to the text
            // conversion, so that both ways give the same value.
            if (std::fabs(rest - 0.5) < 1e-6)
                break;
            const double mantissa = whole + (rest > 0.5 ? 1.0 : 0.0);
            // Mantissa and power of ten are both exact doubles, so this single division rounds
            // just once and gives the double nearest to the decimal number. For
            // 0.30000000000000004 it is 300000000000000 / 10^15, or 0.3.
            return std::copysign(mantissa / kExactPowersOfTen[std::size_t(k)], Value);
        }
    }
    return generalFloatValueByText(Value);
}

QString FormatGeneralFloat(double Value, QChar Sep)
{
    if (std::isnan(Value))
        return u"NAN"_qs;
    if (std::isinf(Value))
        return Value < 0 ? u"-INF"_qs : u"INF"_qs;
    // Also covers negative zero, which would otherwise get a minus sign.
    if (Value == 0)
        return u"0"_qs;

    // Round to 15 significant digits: "d.dddddddddddddde±x", independent of the C locale.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 14);
    const std::string_view text(buf, std::size_t(res.ptr - buf));
    const std::size_t ePos = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, ePos)) {
        if (c != '.')
            digits.push_back(c);
    }
    // Trailing zeros go, but one digit stays for the code below to place.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    // std::from_chars does not accept a leading plus, so it is stepped over; a minus is read as
    // part of the number.
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+'), text.data() + text.size(), exponent);

    QString out;
    if (Value < 0)
        out += u'-';
    const auto appendDigits = [&out](std::string_view d) {
        for (const char c : d)
            out += QChar(char16_t(c));
    };
    const int nd = int(digits.size());
    // Exponents from -5 to 14 are written in plain notation, others with an E. 0.00001234 has
    // exponent -5 and gets four zeros after the separator.
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += u'0';
            out += Sep;
            out += QString(-exponent - 1, u'0');
            appendDigits(digits);
        } else if (nd <= exponent + 1) {
            appendDigits(digits);
            // Puts back zeros dropped above or implied by the exponent: 1200 has the digits "12"
            // and exponent 3, so two zeros follow.
            out += QString(exponent + 1 - nd, u'0');
        } else {
            // The first exponent + 1 digits stand before the separator: "125" with exponent 1
            // gives "12" and "5".
            appendDigits(std::string_view(digits).substr(0, std::size_t(exponent + 1)));
            out += Sep;
            appendDigits(std::string_view(digits).substr(std::size_t(exponent + 1)));
        }
    } else {
        appendDigits(std::string_view(digits).substr(0, 1));
        if (nd > 1) {
            out += Sep;
            appendDigits(std::string_view(digits).substr(1));
        }
        out += u'E';
        // The exponent gets no plus and no padding: 1.5e20 is written as "1.5E20" with a point as
        // separator, and 1e-7 as "1E-7".
        out += QString::number(exponent);
    }
    return out;
}

QString FloatToStrSep(double Value, QChar Sep)
{
    return FormatGeneralFloat(Value, Sep);
}

bool StrToFloatSep(QStringView S, QChar Sep, double& Value)
{
    const QStringView t = withoutControlEnds(S);
    // Rewrite into the one form std::from_chars reads ('.' separator, no '+'), checking the grammar as we go;
    // a number of ordinary length is rewritten on the stack.
    char local[64];
    std::string longer;
    char* ascii = local;
    // The rewritten form is never longer than the input, as each character yields at most one, so
    // a buffer of the input's length is enough.
    if (t.size() > qsizetype(sizeof local)) {
        longer.resize(std::size_t(t.size()));
        ascii = longer.data();
    }
    std::size_t used = 0;
    qsizetype i = 0;
    const auto sign = [&]() {
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
            if (t[i] == u'-')
                ascii[used++] = '-';
            ++i;
        }
    };
    const auto digitsRun = [&]() {
        const qsizetype from = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ascii[used++] = char(t[i++].unicode());
        return i - from;
    };
    sign();
    qsizetype mantissaDigits = digitsRun();
    if (i < t.size() && t[i] == Sep) {
        ascii[used++] = '.';
        ++i;
        mantissaDigits += digitsRun();
    }
    // One digit on either side of the separator will do: ".5" and "5." are numbers, a lone
    // separator is not.
    if (mantissaDigits == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ascii[used++] = 'e';
        ++i;
        sign();
        if (digitsRun() == 0)
            return false;
    }
    // Anything left over makes the text invalid, such as a blank or a grouping mark. Words like
    // "inf", which std::from_chars would read, have already failed for want of digits.
    if (i != t.size())
        return false;
    double v = 0;
    const auto res = std::from_chars(ascii, ascii + used, v, std::chars_format::general);
    // Also refuses numbers outside the range of a double, such as "1e999". Value is written only
    // after this test, so a failed call leaves it unchanged.
    if (res.ec != std::errc() || res.ptr != ascii + used)
        return false;
    Value = v;
    return true;
}

double StrToFloatAnySepDef(const QString& S, double Default)
{
    double v = 0;
    // The point is tried first, then the comma. "1,5" gives 1.5, while "1,234.5" fits neither
    // reading and gives Default.
    if (StrToFloatSep(S, u'.', v) || StrToFloatSep(S, u',', v))
        return v;
    return Default;
}

double StrToFloatAnySep(const QString& S)
{
    return StrToFloatAnySepDef(S, 0.0);
}

QChar SystemDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    // QLocale returns a string; if it is not exactly one character, a point is used instead.
    return point.size() == 1 ? point[0] : QChar(u'.');
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// ---- Files and resources ----

QString DecodeTextBytes(const QByteArray& Bytes)
{
    auto encoding = QStringConverter::Utf8;
    qsizetype bomLength = 0;
    // A byte order mark decides the encoding; without one the bytes are tried as UTF-8.
    if (Bytes.startsWith("\xEF\xBB\xBF")) {
        bomLength = 3;
    } else if (Bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        bomLength = 2;
    } else if (Bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        bomLength = 2;
    }
    // Stateless: an incomplete UTF-8 sequence at the end counts as invalid (a lone UTF-16 byte is checked
    // here). The mark is cut off first, so a second one right after it is text.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QByteArrayView body = QByteArrayView(Bytes).sliced(bomLength);
    const bool oddUtf16 = encoding != QStringConverter::Utf8 && body.size() % 2 != 0;
    QString text = decoder.decode(body);
    // Must come after the text has been converted, because the decoder notes errors while
    // decoding. The fallback takes all bytes, mark included, as Latin-1, where any byte is a
    // character, so it cannot fail.
    if (decoder.hasError() || oddUtf16)
        return QString::fromLatin1(Bytes);
    return text;
}

QString ReadTextFile(const QString& FileName)
{
    QFile file(FileName);
    // An unreadable file and an empty one both give an empty text; callers cannot tell them apart.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return DecodeTextBytes(file.readAll());
}

bool LoadResourceLines(const QString& Name, QStringList& List)
{
    List.clear();
    QString wanted = Name;
    if (wanted.startsWith(u":/"))
        wanted = wanted.sliced(2);
    else if (wanted.startsWith(u':'))
        wanted = wanted.sliced(1);
    if (wanted.isEmpty())
        return false;

    // Qt resource paths are case-sensitive; names here are not, so walk the tree and compare.
    QStringList exact;
    // Matches that differ in case are kept apart and used only if there is no exact one.
    QStringList folded;
    QDirIterator it(u":/"_qs, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.sliced(2);
        const QString fileName = it.fileName();
        const qsizetype dot = fileName.lastIndexOf(u'.');
        // A dot at the very start does not begin an extension, so a name like ".lines" keeps its
        // full text as stem.
        const QString stem = dot > 0 ? fileName.first(dot) : fileName;
        // A resource can be asked for by its path, its file name or its name without extension.
        // The loop stops at the first form that fits, so a path is listed once.
        const QString names[] = {relative, fileName, stem};
        for (const QString& candidate : names) {
            if (candidate == wanted) {
                exact.append(path);
                break;
            }
            if (candidate.compare(wanted, Qt::CaseInsensitive) == 0) {
                folded.append(path);
                break;
            }
        }
    }
    QStringList& matches = exact.isEmpty() ? folded : exact;
    if (matches.isEmpty())
        return false;
    // Several files can fit, for example two that differ only in extension. Sorting makes the
    // choice independent of the order in which the directories are walked.
    std::sort(matches.begin(), matches.end());
    QFile file(matches.constFirst());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = DecodeTextBytes(file.readAll());
    text.replace(u"\r\n"_qs, u"\n"_qs);
    text.replace(u'\r', u'\n');
    // The final line break ends the last line and does not start another; one more before it
    // remains as an empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    // Tells an empty file, which gives no lines, from one holding a single line break, which gives
    // one empty line. Both count as loaded.
    if (!text.isEmpty() || file.size() > 0)
        List = text.split(u'\n');
    return true;
}

} // namespace qv
