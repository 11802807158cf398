// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/StrParse.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace qv;

// Checks the string helpers of StrParse: splitting and escaping, list access, wildcard and address
// tests, control escapes, number texts, and reading text files and resources. Most tests come in
// pairs, where the _data method fills a table and Qt Test then runs the method of the same name
// once per row. Several tests join two helpers and require that one undoes the other, such as
// EscapeSeparator with SplitEscaped and FloatToStrSep with StrToFloatSep. The file tests write
// their own files to a temporary directory, while the resource test reads resources built into the
// program.
class TestStrParse : public QObject
{
    Q_OBJECT

private slots:
    void splitEscaped_data();
    void splitEscaped();
    void escapeRoundTrip_data();
    void escapeRoundTrip();
    void splitAtChars_data();
    void splitAtChars();
    void splitAtString_data();
    void splitAtString();
    void getListItem_data();
    void getListItem();
    void positions();
    void wildcard_data();
    void wildcard();
    void looksLikeUrl_data();
    void looksLikeUrl();
    void decodeControlEscapes_data();
    void decodeControlEscapes();
    void shortenSanitizeStrip();
    void formatGeneralFloat_data();
    void formatGeneralFloat();
    void parseFloat_data();
    void parseFloat();
    void generalFloatValueIsTheTextRead();
    void guidText();
    void readTextFile_data();
    void readTextFile();
    void loadResourceLines_data();
    void loadResourceLines();
};

// Texts in the tables use "," only as the column separator of the expected parts list.
void TestStrParse::splitEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("minCount");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<int>("result");
    const QString none;
    // A part that equals this marker is read as an empty part when the marker is passed to
    // SplitEscaped.
    const QString q = u"????"_qs;
    QTest::newRow("a|b") << u"a|b"_qs << none << 0 << 0 << QStringList{u"a"_qs, u"b"_qs} << 2;
    QTest::newRow("a||b") << u"a||b"_qs << none << 0 << 0 << QStringList{u"a|b"_qs} << 1;
    // A run of pipes is read in pairs from the left: "||" gives a literal pipe and the one left
    // over separates. So "a|||b" becomes "a|" and "b".
    QTest::newRow("a|||b") << u"a|||b"_qs << none << 0 << 0 << QStringList{u"a|"_qs, u"b"_qs} << 2;
    QTest::newRow("|a") << u"|a"_qs << none << 0 << 0 << QStringList{QString(), u"a"_qs} << 2;
    // A separator at the very end adds no empty part, while the one at the start in the row above
    // does. A list whose last value is empty therefore loses it unless minCount is given.
    QTest::newRow("a|") << u"a|"_qs << none << 0 << 0 << QStringList{u"a"_qs} << 1;
    QTest::newRow("a||| final odd run") << u"a|||"_qs << none << 0 << 0 << QStringList{u"a|"_qs} << 1;
    QTest::newRow("|| only") << u"||"_qs << none << 0 << 0 << QStringList{u"|"_qs} << 1;
    QTest::newRow("| only") << u"|"_qs << none << 0 << 0 << QStringList{} << 0;
    QTest::newRow("empty") << QString() << none << 0 << 0 << QStringList{} << 0;
    // Padding to minCount counts in the result: an empty text has no parts, and a minimum of 2
    // makes it two empty ones and returns 2.
    QTest::newRow("empty padded") << QString() << none << 2 << 0 << QStringList{QString(), QString()} << 2;
    QTest::newRow("two names, min 2") << u"Title|App"_qs << q << 2 << 2 << QStringList{u"Title"_qs, u"App"_qs} << 2;
    QTest::newRow("one name, min 2") << u"Title"_qs << q << 2 << 0 << QStringList{u"Title"_qs, QString()} << 2;
    QTest::newRow("marker first") << u"????|App"_qs << q << 2 << 0 << QStringList{QString(), u"App"_qs} << 2;
    // Five question marks contain the marker but are not equal to it, so the part stays as it is.
    QTest::newRow("marker is case-sensitive, whole part") << u"?????|x"_qs << q << 0 << 0
                                                          << QStringList{u"?????"_qs, u"x"_qs} << 2;
    QTest::newRow("no marker, no replacement") << u"????|x"_qs << none << 0 << 0
                                               << QStringList{u"????"_qs, u"x"_qs} << 2;
    // The result is the number of parts found, 4, although the list holds only 2. A caller can
    // tell from this that parts were joined.
    QTest::newRow("max 2 joins the rest") << u"a|b|c|d"_qs << none << 0 << 2
                                          << QStringList{u"a"_qs, u"b|c|d"_qs} << 4;
    // Joining happens after unescaping. The parts are "a", "b|c" and "d", and the last two are
    // joined to "b|c|d", where the literal pipe can no longer be told from the separator.
    QTest::newRow("joined parts keep their unescaped pipes")
        << u"a|b||c|d"_qs << none << 0 << 2 << QStringList{u"a"_qs, u"b|c|d"_qs} << 3;
    // A maximum of 2 below a minimum of 3 is raised to 3, so "c" and "d" are joined as the third
    // part.
    QTest::newRow("max below min becomes min") << u"a|b|c|d"_qs << none << 3 << 2
                                               << QStringList{u"a"_qs, u"b"_qs, u"c|d"_qs} << 4;
    QTest::newRow("max 1") << u"a|b"_qs << none << 0 << 1 << QStringList{u"a|b"_qs} << 2;
    QTest::newRow("max not reached") << u"a|b"_qs << none << 0 << 3 << QStringList{u"a"_qs, u"b"_qs} << 2;
}

void TestStrParse::splitEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QFETCH(int, minCount);
    QFETCH(int, maxCount);
    QFETCH(QStringList, parts);
    QFETCH(int, result);
    // The list starts with an old entry, so the comparison also shows that the function empties it
    // first. The row with a lone pipe expects an empty list and depends on this.
    TSplitResult out{u"stale"_qs};
    QCOMPARE(SplitEscaped(text, out, u'|', marker, minCount, maxCount), result);
    QCOMPARE(out, parts);
}

void TestStrParse::escapeRoundTrip_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("minCount");
    QTest::addColumn<QStringList>("readBack");
    // A value other than the first cannot begin with "|": its pipes would join the separator's run.
    const QStringList tricky{u"|first"_qs, u"mid|dle"_qs, u"ends|"_qs, u"x||"_qs, u"last|"_qs};
    // A trailing pipe is the hard case: "ends|" is written as "ends||" and the separator follows,
    // which makes three pipes. Reading pairs from the left gives the literal pipe first and then
    // the separator.
    QTest::newRow("tricky values survive") << tricky << 0 << tricky;
    QTest::newRow("plain") << QStringList{u"a"_qs, u"b"_qs, u"c"_qs} << 0 << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    // An empty value in the middle puts two separators side by side. "a||c" then reads as one
    // value with a literal pipe.
    QTest::newRow("empty middle merges neighbours")
        << QStringList{u"a"_qs, QString(), u"c"_qs} << 0 << QStringList{u"a|c"_qs};
    QTest::newRow("empty last is lost") << QStringList{u"a"_qs, QString()} << 0 << QStringList{u"a"_qs};
    QTest::newRow("MinCount restores an empty last")
        << QStringList{u"a"_qs, QString()} << 2 << QStringList{u"a"_qs, QString()};
}

void TestStrParse::escapeRoundTrip()
{
    QFETCH(QStringList, values);
    QFETCH(int, minCount);
    QFETCH(QStringList, readBack);
    QStringList escaped;
    // Each value is escaped before the join. Escaping the joined text would double the separators
    // as well.
    for (const QString& v : values)
        escaped.append(EscapeSeparator(v, u'|'));
    TSplitResult parts;
    SplitEscaped(escaped.join(u'|'), parts, u'|', u"????"_qs, minCount, 0);
    QCOMPARE(parts, readBack);
}

void TestStrParse::splitAtChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiters");
    QTest::addColumn<bool>("keepEmpty");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("drop empty") << u";a,,b;"_qs << u",;"_qs << false << QStringList{u"a"_qs, u"b"_qs};
    // The text has four delimiters and so five fields: empty, "a", empty, "b", empty. Here, unlike
    // in SplitEscaped, the empty field at the end is kept.
    QTest::newRow("keep empty") << u";a,,b;"_qs << u",;"_qs << true
                                << QStringList{QString(), u"a"_qs, QString(), u"b"_qs, QString()};
    // An empty text has no fields at all, not one empty field, even when empty ones are kept.
    QTest::newRow("empty text keeps nothing") << QString() << u","_qs << true << QStringList{};
    QTest::newRow("no delimiter") << u"abc"_qs << u","_qs << true << QStringList{u"abc"_qs};
}

void TestStrParse::splitAtChars()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiters);
    QFETCH(bool, keepEmpty);
    QFETCH(QStringList, parts);
    TSplitResult out{u"stale"_qs};
    QCOMPARE(SplitAtChars(text, out, delimiters, keepEmpty), int(parts.size()));
    QCOMPARE(out, parts);
    // Rows with a single delimiter must give the same parts through SplitAtChar. It gets the list
    // still filled from the call above, so it has to empty it too.
    if (delimiters.size() == 1) {
        SplitAtChar(text, out, delimiters[0], keepEmpty);
        QCOMPARE(out, parts);
    }
}

void TestStrParse::splitAtString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("parts");
    // The empty parts at the start and in the middle are kept, the one after the last delimiter is
    // not.
    QTest::newRow("/a//b/") << u"/a//b/"_qs << u"/"_qs << QStringList{QString(), u"a"_qs, QString(), u"b"_qs};
    // The search goes on behind each match: "aa" is found at offsets 0 and 2, which gives two
    // empty parts and leaves the last "a".
    QTest::newRow("no overlap") << u"aaaaa"_qs << u"aa"_qs << QStringList{QString(), QString(), u"a"_qs};
    QTest::newRow("case-sensitive") << u"xABxabx"_qs << u"ab"_qs << QStringList{u"xABx"_qs, u"x"_qs};
    QTest::newRow("empty text") << QString() << u"/"_qs << QStringList{};
    // An empty delimiter splits nothing and returns the whole text as one part.
    QTest::newRow("empty delimiter") << u"abc"_qs << QString() << QStringList{u"abc"_qs};
}

void TestStrParse::splitAtString()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, parts);
    TSplitResult out{u"stale"_qs};
    QCOMPARE(SplitAtString(text, out, delimiter), int(parts.size()));
    QCOMPARE(out, parts);
}

void TestStrParse::getListItem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("item");
    const QString lines = u"one\rtwo\rthree"_qs;
    QTest::newRow("first") << lines << 1 << false << u"one"_qs;
    QTest::newRow("last") << lines << 3 << false << u"three"_qs;
    QTest::newRow("past end") << lines << 4 << false << QString();
    // Items are counted from 1 and wrapping starts over after the last: item 4 of 3 is (4-1)%3+1 =
    // 1, and item 8 below is (8-1)%3+1 = 2.
    QTest::newRow("past end, wrap") << lines << 4 << true << u"one"_qs;
    QTest::newRow("far past end, wrap") << lines << 8 << true << u"two"_qs;
    // A delimiter at the end does open a last empty item here, unlike in SplitAtString. The text
    // has 3 items, so item 4 wraps to the first.
    QTest::newRow("trailing delimiter is an empty item") << u"a\rb\r"_qs << 3 << true << QString();
    QTest::newRow("trailing delimiter, wrap past it") << u"a\rb\r"_qs << 4 << true << u"a"_qs;
    // Wrapping works only past the end; index 0 gives an empty text.
    QTest::newRow("index 0") << lines << 0 << true << QString();
    QTest::newRow("empty text") << QString() << 1 << true << QString();
}

void TestStrParse::getListItem()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(bool, wrap);
    QFETCH(QString, item);
    QCOMPARE(GetListItem(text, index, u"\r"_qs, wrap), item);
}

void TestStrParse::positions()
{
    // Positions are counted from 1, and 0 means not found: the last "bc" begins at offset 4, so
    // the result is 5. RPos takes the text first and the part sought second.
    QCOMPARE(RPos(u"abcabc"_qs, u"bc"_qs), 5);
    QCOMPARE(RPos(u"abc"_qs, u"x"_qs), 0);
    QCOMPARE(RPos(u"abc"_qs, QString()), 0);
    QCOMPARE(RPos(QString(), u"a"_qs), 0);
    // The order of the arguments is the reverse of RPos: the part sought comes first, then the
    // text.
    QCOMPARE(PosIgnoreCase(u"WORLD"_qs, u"Hello world"_qs), 7);
    QCOMPARE(PosIgnoreCase(u"x"_qs, u"abc"_qs), 0);
    QCOMPARE(PosIgnoreCase(QString(), u"abc"_qs), 0);
    // Only A..Z are folded.
    QCOMPARE(PosIgnoreCase(u"\u00C4"_qs, u"x\u00E4"_qs), 0);
}

void TestStrParse::wildcard_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("match");
    // The length and the 1-based position of the matched piece without its stars. Both are 0 when
    // there is no match.
    QTest::addColumn<int>("len");
    QTest::addColumn<int>("pos");
    QTest::newRow("star alone") << u"*"_qs << u"Any"_qs << true << 3 << 1;
    QTest::newRow("star alone, empty title") << u"*"_qs << QString() << false << 0 << 0;
    // "Edit" begins at offset 4 of "TextEditor", so the position is 5 and the length 4.
    QTest::newRow("both ends") << u"*Edit*"_qs << u"TextEditor"_qs << true << 4 << 5;
    QTest::newRow("both ends, absent") << u"*xyz*"_qs << u"TextEditor"_qs << false << 0 << 0;
    QTest::newRow("two stars, empty inner") << u"**"_qs << u"abc"_qs << false << 0 << 0;
    QTest::newRow("leading star") << u"*Safari"_qs << u"Start - SAFARI"_qs << true << 6 << 9;
    // A leading star needs at least one character to stand for, so the word alone does not match.
    QTest::newRow("leading star, word alone") << u"*Safari"_qs << u"Safari"_qs << false << 0 << 0;
    // Only the first ".txt" is looked at. It begins at offset 1 and does not end the text, so the
    // pattern fails although the text ends in ".txt".
    QTest::newRow("leading star, first occurrence only") << u"*.txt"_qs << u"a.txt.txt"_qs << false << 0 << 0;
    QTest::newRow("trailing star") << u"mail*"_qs << u"MAIL - Inbox"_qs << true << 4 << 1;
    QTest::newRow("trailing star, not a prefix") << u"mail*"_qs << u"My mail"_qs << false << 0 << 0;
    // Blanks around a pattern without stars are removed before comparing, and the length is that
    // of the trimmed word.
    QTest::newRow("equal") << u"  Notes \t"_qs << u"notes"_qs << true << 5 << 1;
    QTest::newRow("not equal") << u"Notes"_qs << u"Notes 2"_qs << false << 0 << 0;
    QTest::newRow("inner star is literal") << u"a*c"_qs << u"abc"_qs << false << 0 << 0;
    // Upper and lower case letters beyond A to Z match here, which PosIgnoreCase does not do.
    QTest::newRow("unicode case") << u"\u00C4rger*"_qs << u"\u00E4rgerlich"_qs << true << 5 << 1;
}

void TestStrParse::wildcard()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, match);
    QFETCH(int, len);
    QFETCH(int, pos);
    QCOMPARE(MatchesWildcard(pattern, text), match);
    // Starting from -1 shows that both values are set to 0 when nothing matches, and not just left
    // alone.
    int gotLen = -1;
    int gotPos = -1;
    QCOMPARE(MatchWildcardPos(pattern, text, gotLen, gotPos), match);
    QCOMPARE(gotLen, len);
    QCOMPARE(gotPos, pos);
}

void TestStrParse::looksLikeUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("url");
    // These two rows fix the shortest length accepted: 8 characters are too few, 9 are enough.
    QTest::newRow("8 characters") << u"www.a.de"_qs << false;
    QTest::newRow("9 characters") << u"www.ab.de"_qs << true;
    QTest::newRow("https, upper case, padded") << u"  HTTPS://x.org\n"_qs << true;
    QTest::newRow("inner blank") << u"http://a b.org"_qs << false;
    QTest::newRow("inner tab") << u"http://a\tb.org"_qs << false;
    QTest::newRow("other scheme") << u"ftp://example.org"_qs << false;
}

void TestStrParse::looksLikeUrl()
{
    QFETCH(QString, text);
    QFETCH(bool, url);
    QCOMPARE(LooksLikeUrl(text), url);
}

void TestStrParse::decodeControlEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("\\n") << u"\\n"_qs << u"\n"_qs;
    // The text is two backslashes and an n. The backslashes form a pair, so the n is a plain
    // letter. With no control escape in the text it stays as it is, pairs included.
    QTest::newRow("\\\\n unchanged") << u"\\\\n"_qs << u"\\\\n"_qs;
    // Once a control escape is present, pairs are reduced as well: the \\n becomes a line break
    // and the two backslashes after it become one.
    QTest::newRow("\\n then pair") << u"\\n\\\\"_qs << u"\n\\"_qs;
    // Three backslashes and an n: the first two make one backslash, the third belongs to the n and
    // gives a line break.
    QTest::newRow("three backslashes") << u"\\\\\\n"_qs << u"\\\n"_qs;
    QTest::newRow("upper case letters") << u"a\\Tb\\Rc\\N"_qs << u"a\tb\rc\n"_qs;
    // A path with doubled backslashes has no control escape and must come through unchanged.
    QTest::newRow("no escape keeps pairs") << u"C:\\\\dir\\x"_qs << u"C:\\\\dir\\x"_qs;
    QTest::newRow("other letters stay") << u"\\x\\t"_qs << u"\\x\t"_qs;
}

void TestStrParse::decodeControlEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(DecodeControlEscapes(text), decoded);
}

void TestStrParse::shortenSanitizeStrip()
{
    const QString ten = u"0123456789"_qs;
    // The limit counts the characters kept, not the ellipsis, so a limit of 4 gives a text of 5
    // characters.
    QCOMPARE(ShortenKeepEnd(ten, 4), u"\u20266789"_qs);
    QCOMPARE(ShortenKeepStart(ten, 4), u"0123\u2026"_qs);
    // A text exactly as long as the limit gets no ellipsis.
    QCOMPARE(ShortenKeepStart(ten, 10), ten);
    // A negative limit keeps nothing, and the ellipsis stands alone.
    QCOMPARE(ShortenKeepEnd(ten, -1), u"\u2026"_qs);

    // A colon becomes a hyphen, a slash an underscore, and the question mark is dropped. In the
    // next line the backslash is treated like the slash and the pipe like the colon.
    QCOMPARE(SanitizeFileName(u"a:b/c?"_qs), u"a-b_c"_qs);
    QCOMPARE(SanitizeFileName(u"x\\y|z*\"<>"_qs), u"x_y-z"_qs);
    QCOMPARE(SanitizeFileName(QString(300, u'n')).size(), 256);

    // A single quote mark is opening and closing mark at once and leaves an empty text, whereas a
    // text that is opened but not closed keeps its mark.
    QCOMPARE(StripQuotes(u"\""_qs), QString());
    QCOMPARE(StripQuotes(u" \t\"quoted\"\n"_qs), u"quoted"_qs);
    QCOMPARE(StripQuotes(u"\"open"_qs), u"\"open"_qs);
    QCOMPARE(StripQuotes(u"\"\""_qs), QString());
}

void TestStrParse::formatGeneralFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("dot");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << 0.0 << u"0"_qs;
    QTest::newRow("negative zero") << -0.0 << u"0"_qs;
    QTest::newRow("integer") << 42.0 << u"42"_qs;
    QTest::newRow("half") << 1.5 << u"1.5"_qs;
    QTest::newRow("negative") << -2.25 << u"-2.25"_qs;
    QTest::newRow("0.1") << 0.1 << u"0.1"_qs;
    QTest::newRow("0.1+0.2 rounds at 15 digits") << 0.1 + 0.2 << u"0.3"_qs;
    QTest::newRow("one third") << 1.0 / 3 << u"0.333333333333333"_qs;
    QTest::newRow("two thirds") << 2.0 / 3 << u"0.666666666666667"_qs;
    // Fixed notation reaches down to 0.00001 and up to just below 1E15. Outside that range the
    // text switches to an exponent.
    QTest::newRow("smallest fixed") << 1e-5 << u"0.00001"_qs;
    QTest::newRow("below fixed") << 1.5e-6 << u"1.5E-6"_qs;
    QTest::newRow("largest fixed") << 999999999999999.0 << u"999999999999999"_qs;
    QTest::newRow("1e15") << 1e15 << u"1E15"_qs;
    // Rounding to 15 digits comes before the choice of notation: 999999999999999.9 rounds up to
    // 1E15 and is therefore written with an exponent.
    QTest::newRow("rounds up into scientific") << 999999999999999.9 << u"1E15"_qs;
    QTest::newRow("1e20") << 1e20 << u"1E20"_qs;
    QTest::newRow("negative scientific") << -1.25e-300 << u"-1.25E-300"_qs;
    QTest::newRow("large with digits") << 1.234567890123456789e100 << u"1.23456789012346E100"_qs;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u"NAN"_qs;
    QTest::newRow("inf") << inf << u"INF"_qs;
    QTest::newRow("-inf") << -inf << u"-INF"_qs;
}

void TestStrParse::formatGeneralFloat()
{
    QFETCH(double, value);
    QFETCH(QString, dot);
    QCOMPARE(FormatGeneralFloat(value, u'.'), dot);
    QString comma = dot;
    comma.replace(u'.', u',');
    QCOMPARE(FloatToStrSep(value, u','), comma);
    // What is written reads back with the same separator to the 15-digit value.
    double back = 0;
    // The words for infinity and NaN are left out, since the round trip is about numbers.
    if (std::isfinite(value)) {
        QVERIFY(StrToFloatSep(comma, u',', back));
        // The texts are compared and not the doubles, because writing rounds: one third reads back
        // as 0.333333333333333, which is a different double.
        QCOMPARE(FormatGeneralFloat(back, u'.'), dot);
    }
}

void TestStrParse::parseFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << u"1,5"_qs << true << 1.5;
    QTest::newRow("dot") << u"1.5"_qs << true << 1.5;
    QTest::newRow("letters") << u"abc"_qs << false << 0.0;
    QTest::newRow("blanks and sign") << u"  -2.5 "_qs << true << -2.5;
    QTest::newRow("plus and exponent") << u"+1,5e3"_qs << true << 1500.0;
    QTest::newRow("negative exponent") << u"25E-1"_qs << true << 2.5;
    QTest::newRow("no integer digits") << u".5"_qs << true << 0.5;
    QTest::newRow("no fraction digits") << u"5,"_qs << true << 5.0;
    // No grouping of thousands is understood, so a text with both separators fails and is not read
    // as 1000.5.
    QTest::newRow("both separators") << u"1,000.5"_qs << false << 0.0;
    QTest::newRow("two separators") << u"1.2.3"_qs << false << 0.0;
    QTest::newRow("separator only") << u","_qs << false << 0.0;
    QTest::newRow("bare exponent") << u"1e"_qs << false << 0.0;
    QTest::newRow("hex") << u"0x10"_qs << false << 0.0;
    QTest::newRow("inf word") << u"inf"_qs << false << 0.0;
    // A well-formed number that is too large for a double counts as a failure, not as infinity.
    QTest::newRow("out of range") << u"1e400"_qs << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
}

void TestStrParse::parseFloat()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    QCOMPARE(StrToFloatAnySep(text), value);
    // The default of -7 tells a failure from a value. With StrToFloatAnySep alone, a text that
    // does not read looks the same as a zero.
    QCOMPARE(StrToFloatAnySepDef(text, -7.0), ok ? value : -7.0);
}

void TestStrParse::generalFloatValueIsTheTextRead()
{
    // The value of the general text without the text: for values across the magnitudes, for values on or
    // next to a half of the 15th digit, next to powers of ten, and for long texts (the reader's own room).
    std::vector<double> values = {0.1 + 0.2, 1.0 / 3, 2.0 / 3, 100000000000000.5, 100000000000001.5,
                                  0.1000000000000005, 999999999999999.5, 9999999999999995.0, 1e-7, 9.99999999999999e-8,
                                  1e15, 1e15 - 0.5, 1e22, 1e23 / 3, 4.35, 5e-324, 1.5e308,
                                  std::numeric_limits<double>::min(), 123456789.123456789};
    // A small generator with a fixed start value makes the same numbers on each run. The unsigned
    // product wraps around by rule, and the shift leaves 53 bits, as many as the significand of a
    // double holds.
    std::uint64_t state = 79;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    };
    for (int i = 0; i < 20000; ++i) {
        // The power of ten runs from -12 to 31, which crosses both limits between fixed and
        // exponent notation.
        const int e = int(next() % 44) - 12;
        const double mantissa = double(next()) / double(1ull << 53);
        values.push_back(mantissa * std::pow(10.0, e));
        // An odd draw gives a value that ends in a half: 200000000000001 / 2 is 100000000000000.5,
        // which lies between two 15-digit numbers. The power of ten then moves this case to other
        // magnitudes.
        values.push_back(double(next() % 2000000000000000ull) / 2 * std::pow(10.0, e - 15)); // 16-digit halves
        // The double just below a power of ten. Rounding to 15 digits carries through all the
        // nines, as when the neighbour of 1000 becomes 1000.
        values.push_back(std::nextafter(std::pow(10.0, e), 0.0));
    }
    for (const double magnitude : values) {
        for (const double v : {magnitude, -magnitude}) {
            double read = 0;
            // Writing the value and reading the text back is the reference that the direct
            // calculation has to meet.
            QVERIFY(StrToFloatSep(FormatGeneralFloat(v, u'.'), u'.', read));
            const double got = GeneralFloatValue(v);
            // The comparison is exact on purpose: QCOMPARE allows doubles a small difference and
            // would hide an error in the last bit. The message uses 17 digits, enough to tell
            // neighbouring doubles apart.
            if (got != read)
                QFAIL(qPrintable(QString::number(v, 'g', 17) + u" gave " + QString::number(got, 'g', 17)
                                 + u", its text reads " + QString::number(read, 'g', 17)));
        }
    }
    QCOMPARE(GeneralFloatValue(0.0), 0.0);
    // NaN is not equal to itself, so it needs its own check.
    QVERIFY(std::isnan(GeneralFloatValue(std::numeric_limits<double>::quiet_NaN())));
    QCOMPARE(GeneralFloatValue(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());

    // Long texts and texts with blanks and control characters around the number.
    double v = 0;
    QVERIFY(StrToFloatSep(QString(200, u'0') + u"1,5", u',', v));
    QCOMPARE(v, 1.5);
    QVERIFY(StrToFloatSep(u"\x01 -2.5e1 \t"_qs, u'.', v));
    QCOMPARE(v, -25.0);
    // Many valid digits do not excuse what follows them; the text has to be a number up to its
    // end.
    QVERIFY(!StrToFloatSep(QString(100, u'1') + u"x", u'.', v));
}

void TestStrParse::guidText()
{
    const QString a = NewGuidText();
    // 32 hexadecimal digits and 4 hyphens, without the braces that QUuid puts around its text by
    // default.
    QCOMPARE(a.size(), 36);
    QCOMPARE(a, a.toUpper());
    QVERIFY(!a.contains(u'{'));
    QCOMPARE(a.count(u'-'), 4);
    QVERIFY(a != NewGuidText());
}

void TestStrParse::readTextFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString kaese = u"K\u00E4se \u20AC"_qs;
    QTest::newRow("UTF-8 without mark") << kaese.toUtf8() << kaese;
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + kaese.toUtf8() << kaese;
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    // Each 16-bit unit is stored low byte first in one array and high byte first in the other. The
    // euro sign U+20AC becomes AC 20 and 20 AC, so a reader that mixes up the order cannot pass.
    for (const QChar c : kaese) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("UTF-16LE mark") << le << kaese;
    QTest::newRow("UTF-16BE mark") << be << kaese;
    // The byte E4 opens a three-byte UTF-8 sequence, but "s" cannot continue it. The whole file is
    // then read as Latin-1, where E4 is the letter wanted.
    QTest::newRow("invalid UTF-8 falls back to Latin-1") << QByteArray("K\xE4se") << u"K\u00E4se"_qs;
    QTest::newRow("truncated UTF-8 sequence") << QByteArray("ab\xC3") << u"ab\u00C3"_qs;
    // The fallback starts again from the first byte, so the three bytes of the mark appear as
    // characters too.
    QTest::newRow("invalid after UTF-8 mark keeps the mark")
        << QByteArray("\xEF\xBB\xBF\xFF") << u"\u00EF\u00BB\u00BF\u00FF"_qs;
    // The literal is split because "a" is a hexadecimal digit and would otherwise join the escape
    // before it. Three bytes cannot be made of 16-bit units, so the text is read as Latin-1, mark
    // included.
    QTest::newRow("odd UTF-16 length falls back") << QByteArray("\xFF\xFE" "a") << u"\u00FF\u00FEa"_qs;
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestStrParse::readTextFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fixture.txt"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closing writes out what is still buffered; ReadTextFile opens the file by its path and would
    // otherwise miss it.
    file.close();
    QCOMPARE(ReadTextFile(path), text);
    // A file that does not exist gives an empty text, the same as an empty file, so the result
    // alone does not tell them apart.
    QCOMPARE(ReadTextFile(dir.filePath(u"missing.txt"_qs)), QString());
}

void TestStrParse::loadResourceLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("lines");
    const QStringList mixed{u"first line"_qs, u"second"_qs, u"third"_qs};
    QTest::newRow("file name") << u"Lines_Mixed.txt"_qs << true << mixed;
    // Neither the case of the name nor a missing suffix may prevent the resource from being found.
    QTest::newRow("other case, no suffix") << u"LINES_MIXED"_qs << true << mixed;
    QTest::newRow("path") << u":/strparse/lines_mixed.TXT"_qs << true << mixed;
    QTest::newRow("mark and UTF-8") << u"bom"_qs << true << QStringList{u"K\u00E4se"_qs};
    QTest::newRow("missing") << u"no_such_resource"_qs << false << QStringList{};
}

void TestStrParse::loadResourceLines()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QStringList, lines);
    // The old entry has to go even when the resource is missing: that row expects false and an
    // empty list.
    QStringList list{u"stale"_qs};
    QCOMPARE(LoadResourceLines(name, list), found);
    QCOMPARE(list, lines);
}

QTEST_GUILESS_MAIN(TestStrParse)
#include "TestStrParse.moc"
