// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIOptions.h"

#include "model/StrParse.h"

#include <QStringView>

#include <iterator>
#include <cstdint>
#include <limits>
#include <string_view>

namespace qv {

namespace {

// Turns option texts into lines and back, reads typed values from those lines and maps language
// codes to names. setDelimitedText() splits a text into lines, and delimitedText() joins them with
// a quoting that the splitter undoes. The typed readers find the first matching line through
// indexOfName(), cut out its value and convert it where needed, falling back to the caller's
// default. BoolValue() builds on IntValue(), which builds on StrToIntDef(). Lines stay plain text,
// so each read searches and converts afresh.
constexpr QChar kQuote = QLatin1Char('"');

// Both views point at string literals, which live as long as the program, so a row owns nothing
// and the table can be a compile-time constant.
struct LanguageRow {
    std::u16string_view code;
    std::u16string_view name;
};

// The two-letter codes of ISO 639-1 with one English name each, sorted by code.
// clang-format off
constexpr LanguageRow kLanguages[] = {
    {u"aa", u"Afar"},
    {u"ab", u"Abkhazian"},
    {u"ae", u"Avestan"},
    {u"af", u"Afrikaans"},
    {u"ak", u"Akan"},
    {u"am", u"Amharic"},
    {u"an", u"Aragonese"},
    {u"ar", u"Arabic"},
    {u"as", u"Assamese"},
    {u"av", u"Avaric"},
    {u"ay", u"Aymara"},
    {u"az", u"Azerbaijani"},
    {u"ba", u"Bashkir"},
    {u"be", u"Belarusian"},
    {u"bg", u"Bulgarian"},
    {u"bi", u"Bislama"},
    {u"bm", u"Bambara"},
    {u"bn", u"Bengali"},
    {u"bo", u"Tibetan"},
    {u"br", u"Breton"},
    {u"bs", u"Bosnian"},
    {u"ca", u"Catalan"},
    {u"ce", u"Chechen"},
    {u"ch", u"Chamorro"},
    {u"co", u"Corsican"},
    {u"cr", u"Cree"},
    {u"cs", u"Czech"},
    {u"cu", u"Church Slavonic"},
    {u"cv", u"Chuvash"},
    {u"cy", u"Welsh"},
    {u"da", u"Danish"},
    {u"de", u"German"},
    {u"dv", u"Divehi"},
    {u"dz", u"Dzongkha"},
    {u"ee", u"Ewe"},
    {u"el", u"Greek"},
    {u"en", u"English"},
    {u"eo", u"Esperanto"},
    {u"es", u"Spanish"},
    {u"et", u"Estonian"},
    {u"eu", u"Basque"},
    {u"fa", u"Persian"},
    {u"ff", u"Fulah"},
    {u"fi", u"Finnish"},
    {u"fj", u"Fijian"},
    {u"fo", u"Faroese"},
    {u"fr", u"French"},
    {u"fy", u"Western Frisian"},
    {u"ga", u"Irish"},
    {u"gd", u"Gaelic"},
    {u"gl", u"Galician"},
    {u"gn", u"Guarani"},
    {u"gu", u"Gujarati"},
    {u"gv", u"Manx"},
    {u"ha", u"Hausa"},
    {u"he", u"Hebrew"},
    {u"hi", u"Hindi"},
    {u"ho", u"Hiri Motu"},
    {u"hr", u"Croatian"},
    {u"ht", u"Haitian"},
    {u"hu", u"Hungarian"},
    {u"hy", u"Armenian"},
    {u"hz", u"Herero"},
    {u"ia", u"Interlingua"},
    {u"id", u"Indonesian"},
    {u"ie", u"Interlingue"},
    {u"ig", u"Igbo"},
    {u"ii", u"Sichuan Yi"},
    {u"ik", u"Inupiaq"},
    {u"io", u"Ido"},
    {u"is", u"Icelandic"},
    {u"it", u"Italian"},
    {u"iu", u"Inuktitut"},
    {u"ja", u"Japanese"},
    {u"jv", u"Javanese"},
    {u"ka", u"Georgian"},
    {u"kg", u"Kongo"},
    {u"ki", u"Kikuyu"},
    {u"kj", u"Kuanyama"},
    {u"kk", u"Kazakh"},
    {u"kl", u"Kalaallisut"},
    {u"km", u"Central Khmer"},
    {u"kn", u"Kannada"},
    {u"ko", u"Korean"},
    {u"kr", u"Kanuri"},
    {u"ks", u"Kashmiri"},
    {u"ku", u"Kurdish"},
    {u"kv", u"Komi"},
    {u"kw", u"Cornish"},
    {u"ky", u"Kirghiz"},
    {u"la", u"Latin"},
    {u"lb", u"Luxembourgish"},
    {u"lg", u"Ganda"},
    {u"li", u"Limburgan"},
    {u"ln", u"Lingala"},
    {u"lo", u"Lao"},
    {u"lt", u"Lithuanian"},
    {u"lu", u"Luba-Katanga"},
    {u"lv", u"Latvian"},
    {u"mg", u"Malagasy"},
    {u"mh", u"Marshallese"},
    {u"mi", u"Maori"},
    {u"mk", u"Macedonian"},
    {u"ml", u"Malayalam"},
    {u"mn", u"Mongolian"},
    {u"mr", u"Marathi"},
    {u"ms", u"Malay"},
    {u"mt", u"Maltese"},
    {u"my", u"Burmese"},
    {u"na", u"Nauru"},
    {u"nb", u"Norwegian Bokmål"},
    {u"nd", u"North Ndebele"},
    {u"ne", u"Nepali"},
    {u"ng", u"Ndonga"},
    {u"nl", u"Dutch"},
    {u"nn", u"Norwegian Nynorsk"},
    {u"no", u"Norwegian"},
    {u"nr", u"South Ndebele"},
    {u"nv", u"Navajo"},
    {u"ny", u"Chichewa"},
    {u"oc", u"Occitan"},
    {u"oj", u"Ojibwa"},
    {u"om", u"Oromo"},
    {u"or", u"Oriya"},
    {u"os", u"Ossetian"},
    {u"pa", u"Punjabi"},
    {u"pi", u"Pali"},
    {u"pl", u"Polish"},
    {u"ps", u"Pashto"},
    {u"pt", u"Portuguese"},
    {u"qu", u"Quechua"},
    {u"rm", u"Romansh"},
    {u"rn", u"Rundi"},
    {u"ro", u"Romanian"},
    {u"ru", u"Russian"},
    {u"rw", u"Kinyarwanda"},
    {u"sa", u"Sanskrit"},
    {u"sc", u"Sardinian"},
    {u"sd", u"Sindhi"},
    {u"se", u"Northern Sami"},
    {u"sg", u"Sango"},
    {u"si", u"Sinhala"},
    {u"sk", u"Slovak"},
    {u"sl", u"Slovenian"},
    {u"sm", u"Samoan"},
    {u"sn", u"Shona"},
    {u"so", u"Somali"},
    {u"sq", u"Albanian"},
    {u"sr", u"Serbian"},
    {u"ss", u"Swati"},
    {u"st", u"Southern Sotho"},
    {u"su", u"Sundanese"},
    {u"sv", u"Swedish"},
    {u"sw", u"Swahili"},
    {u"ta", u"Tamil"},
    {u"te", u"Telugu"},
    {u"tg", u"Tajik"},
    {u"th", u"Thai"},
    {u"ti", u"Tigrinya"},
    {u"tk", u"Turkmen"},
    {u"tl", u"Tagalog"},
    {u"tn", u"Tswana"},
    {u"to", u"Tonga"},
    {u"tr", u"Turkish"},
    {u"ts", u"Tsonga"},
    {u"tt", u"Tatar"},
    {u"tw", u"Twi"},
    {u"ty", u"Tahitian"},
    {u"ug", u"Uighur"},
    {u"uk", u"Ukrainian"},
    {u"ur", u"Urdu"},
    {u"uz", u"Uzbek"},
    {u"ve", u"Venda"},
    {u"vi", u"Vietnamese"},
    {u"vo", u"Volapük"},
    {u"wa", u"Walloon"},
    {u"wo", u"Wolof"},
    {u"xh", u"Xhosa"},
    {u"yi", u"Yiddish"},
    {u"yo", u"Yoruba"},
    {u"za", u"Zhuang"},
    {u"zh", u"Chinese"},
    {u"zu", u"Zulu"},
};
// clang-format on
static_assert(std::size(kLanguages) == 183, "one row per two-letter code");

// Evaluated at compile time by the assertion below. The comparison is strict, so a repeated code
// fails the build just as a misplaced one does. A new row must go to its place in the order, and
// the row count asserted above must be raised with it.
constexpr bool sortedByCode()
{
    for (std::size_t i = 1; i < std::size(kLanguages); ++i)
        if (!(kLanguages[i - 1].code < kLanguages[i].code))
            return false;
    return true;
}
static_assert(sortedByCode(), "codes sorted and unique");

// Callers pass lines that indexOfName() has found, so there is an "=". Cutting at the first one
// keeps the later ones: "a=b=c" gives "b=c".
QString valueOfLine(const QString& line)
{
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

} // namespace

// Reads character by character and gives up at the first one that is not a digit: "007" is 7,
// while "12 " and "1.5" give def.
int StrToIntDef(const QString& s, int def)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    // An empty text or a sign alone has no digits to read.
    if (i == n)
        return def;
    std::int64_t v = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return def;
        v = v * 10 + (c - u'0');
        // The bound is 2147483648, one above the largest int, so that "-2147483648" can still
        // pass. Leaving as soon as it is exceeded also keeps v far from a 64-bit overflow, however
        // many digits follow.
        if (v > std::int64_t(std::numeric_limits<int>::max()) + 1)
            return def;
    }
    if (negative)
        v = -v;
    // Catches the one value the loop let through for the sake of the minus sign: "2147483648"
    // without it gives def.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return def;
    return int(v);
}

void OptionList::addValue(const QString& name, const QString& value)
{
    // The name should hold no "=", because reading cuts at the first one: the name "a=b" with the
    // value "c" would be found under "a" with the value "b=c".
    m_lines.append(name + QLatin1Char('=') + value);
}

int OptionList::indexOfName(const QString& name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The view compares the name without copying it out of the line. A line "=x" has an empty
        // name and matches only an empty `name`.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool OptionList::BoolValue(const QString& ParamName, bool ADef) const
{
    // -2 lies outside the accepted range, so it marks a missing or unreadable value. A stored 5 or
    // the text "true" ends at ADef by the same check.
    const int v = IntValue(ParamName, -2);
    if (v < -1 || v > 1)
        return ADef;
    return v != 0;
}

int OptionList::IntValue(const QString& ParamName, int ADef) const
{
    // ADef serves twice: when no line has the name, and as the fallback of the conversion when the
    // value is not an integer.
    const int i = indexOfName(ParamName);
    return i < 0 ? ADef : StrToIntDef(valueOfLine(m_lines[i]), ADef);
}

double OptionList::FloatValue(const QString& ParamName, double ADef) const
{
    const int i = indexOfName(ParamName);
    double v = ADef;
    // On failure ADef is returned directly, so it does not matter what the conversion left in v.
    if (i < 0 || !StrToFloatSep(valueOfLine(m_lines[i]), QLatin1Char('.'), v))
        return ADef;
    return v;
}

QString OptionList::StringValue(const QString& ParamName, const QString& ADef) const
{
    const int i = indexOfName(ParamName);
    return i < 0 ? ADef : valueOfLine(m_lines[i]);
}

QString OptionList::delimitedText(QChar delimiter) const
{
    // A single empty line would otherwise give an empty text, which setDelimitedText() reads as no
    // lines. As a pair of quotes it comes back as one empty line.
    if (m_lines.size() == 1 && m_lines.front().isEmpty())
        return QString(2, kQuote);
    QString out;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (i > 0)
            out += delimiter;
        const QString& line = m_lines[i];
        // The line say "hi" is written as "say ""hi""". Lines with neither a delimiter nor a quote
        // go out unchanged.
        if (line.contains(delimiter) || line.contains(kQuote)) {
            out += kQuote;
            for (const QChar c : line) {
                out += c;
                if (c == kQuote)
                    out += kQuote;
            }
            out += kQuote;
        } else {
            out += line;
        }
    }
    return out;
}

void OptionList::setDelimitedText(const QString& text, QChar delimiter)
{
    m_lines.clear();
    const qsizetype n = text.size();
    if (n == 0)
        return;
    qsizetype i = 0;
    // At the top of each turn i is below n, so text[i] is in range: an empty text has already
    // returned, and a delimiter at the very end is handled at the bottom. Example: "a""b"c, a
    // delimiter and d give the two lines a"bc and d.
    for (;;) {
        QString item;
        if (text[i] == kQuote) {
            // A quote has this meaning only as the first character of a line. Up to the closing
            // quote a delimiter is ordinary text, which is how a multi-line value stays in one
            // line.
            for (++i; i < n; ++i) {
                if (text[i] == kQuote) {
                    // Of a doubled quote one is kept: this step passes the first, and the loop's
                    // own step passes the second.
                    if (i + 1 < n && text[i + 1] == kQuote) {
                        item += kQuote;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i];
            }
        }
        // For an unquoted line i still stands at its start, so the whole line is taken here. After
        // a closing quote only the rest up to the delimiter is added.
        const qsizetype end = text.indexOf(delimiter, i);
        item += QStringView(text).mid(i, (end < 0 ? n : end) - i);
        m_lines.append(item);
        if (end < 0)
            return;
        i = end + 1;
        if (i == n) {
            m_lines.append(QString()); // a final delimiter ends an empty last line
            return;
        }
    }
}

OptionList SettingsToStrings(const QString& text)
{
    OptionList list;
    list.setDelimitedText(text);
    return list;
}

QString LanguageNameFromCode(const QString& code)
{
    if (code.isEmpty())
        return {};
    QString lower = code;
    // Only A to Z change: D is 68 and becomes 100, which is d. The loop works on a copy, so the
    // caller's string is left as it was.
    for (QChar& c : lower)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    // The whole code must match, so "en-US" finds nothing. The scan goes row by row and does not
    // depend on the sort order.
    for (const LanguageRow& row : kLanguages)
        if (QStringView(row.code) == lower)
            return QStringView(row.name).toString();
    return {};
}

int LanguageCodeCount() noexcept
{
    return int(std::size(kLanguages));
}

} // namespace qv
