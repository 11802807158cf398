// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/i18n/Translator.h"

#include "model/StrParse.h"

#include <QLoggingCategory>

#include <algorithm>

namespace qv {

namespace {

Q_LOGGING_CATEGORY(lcTranslator, "qv.translator")

constexpr QStringView kHintMarker = u"{HINT}";

/// A positive decimal integer made of ASCII digits only; 0 for anything else.
int parsePositiveId(QStringView s)
{
    // Nine digits reach at most 999999999, which fits an int, so the loop below cannot overflow.
    // Leading zeros count towards the nine.
    if (s.isEmpty() || s.size() > 9)
        return 0;
    int value = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

/// Decimal with an optional "-", or hexadecimal after "$"; `fallback` when the text is no such number.
int parseLanguageId(const QString& s, int fallback)
{
    bool ok = false;
    int value = 0;
    if (s.startsWith(u'$'))
        value = s.sliced(1).toInt(&ok, 16);
    else
        value = s.toInt(&ok, 10);
    // "$409" gives 1033. Digits too large for an int fail the conversion and also give the
    // fallback.
    return ok ? value : fallback;
}

/// The number after the first "{HINT}" of `raw` (0 when it does not parse), or -1 without a marker.
int hintNumber(const QString& raw)
{
    const qsizetype at = raw.indexOf(kHintMarker);
    if (at < 0)
        return -1;
    bool ok = false;
    // "Open{HINT}120" gives 120. A marker followed by other text gives 0, which RawText answers
    // with an empty text, so GetHint shows no hint either way.
    const int id = raw.sliced(at + kHintMarker.size()).trimmed().toInt(&ok, 10);
    return ok ? id : 0;
}

} // namespace

TTranslator::TTranslator()
    : TTranslator(ResourceReader([](const QString& name, QStringList& lines) { return LoadResourceLines(name, lines); }))
{
}

TTranslator::TTranslator(const ResourceReader& reader)
{
    load(reader);
}

// Rebuilds everything from the resources and selects the first language again. fLangStrs,
// fLangNums and StringData are parallel: one index names the same language in all three, so they
// must grow together.
void TTranslator::load(const ResourceReader& reader)
{
    fLangStrs.clear();
    fLangNums.clear();
    StringData.clear();
    m_duplicates.clear();

    QStringList lines;
    QStringList codes;
    if (reader(QString::fromUtf16(kLanguagesResource), lines)) {
        for (const QString& line : std::as_const(lines)) {
            QString name;
            QString code;
            int id = 0;
            if (!ParseLanguageLine(line, name, id, code))
                continue;
            fLangStrs.append(name);
            fLangNums.append(id);
            // The empty table is added at once, so a language whose resource cannot be read still
            // keeps its index.
            StringData.append(QHash<int, QString>());
            codes.append(code);
        }
    }
    // The second pass reuses `lines`, which is why the language list had to be consumed completely
    // before any table is read.
    for (qsizetype i = 0; i < codes.size(); ++i) {
        lines.clear();
        if (!reader(QString::fromUtf16(kLanguageResourcePattern).arg(codes.at(i)), lines))
            continue; // a language without its table keeps an empty table
        QHash<int, QString>& table = StringData[i];
        for (const QString& line : std::as_const(lines)) {
            int id = 0;
            QString text;
            if (!ParseTableLine(line, id, text))
                continue;
            // The first line with a number wins; later ones are only logged and recorded as
            // "code:number".
            if (table.contains(id)) {
                m_duplicates.append(codes.at(i) + u':' + QString::number(id));
                qCWarning(lcTranslator) << "language table" << codes.at(i) << "repeats text number" << id;
                continue;
            }
            table.insert(id, text);
        }
    }
    // With no languages the index is -1: currentTable then gives null, texts come out empty and
    // CurLanguageID answers the English id.
    fCurLang = fLangStrs.isEmpty() ? -1 : 0;
}

// Reads a line such as 12,"Say ""hi""" as number 12 and text Say "hi". Only the first comma
// separates, so the text may contain commas itself.
bool TTranslator::ParseTableLine(const QString& line, int& id, QString& text)
{
    const qsizetype comma = line.indexOf(u',');
    if (comma <= 0)
        return false;
    id = parsePositiveId(QStringView(line).first(comma).trimmed());
    if (id <= 0)
        return false;
    QString rest = line.sliced(comma + 1).trimmed();
    if (rest.size() < 3)
        return false;
    // Doubled quotes are halved before the closing quote is looked up; searching from the end
    // keeps quotes inside the text from ending it early. Whatever follows the last quote is
    // dropped.
    rest.replace(u"\"\""_qs, u"\""_qs);
    const qsizetype close = rest.lastIndexOf(u'"');
    if (close < 1)
        return false;
    text = rest.sliced(1, close - 1);
    return true;
}

// Splits "name|id|code" at the first two bars; any further bar stays in the code. The outputs are
// written only when both bars exist, and an unreadable id becomes the English one rather than
// rejecting the line.
bool TTranslator::ParseLanguageLine(const QString& line, QString& name, int& langId, QString& code)
{
    const qsizetype first = line.indexOf(u'|');
    if (first < 1)
        return false;
    const qsizetype second = line.indexOf(u'|', first + 1);
    if (second < 0)
        return false;
    name = line.first(first);
    langId = parseLanguageId(line.sliced(first + 1, second - first - 1), kEnglishLanguageId);
    code = line.sliced(second + 1);
    return true;
}

// Turns #10, #13 and #9 into line feed, carriage return and tab. A doubled "#" escapes the marker:
// "a#10b" breaks the line, while "a##10b" gives the literal text "a#10b".
QString TTranslator::DecodeEscapes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const QStringView s(text);
    for (qsizetype i = 0; i < s.size();) {
        qsizetype markerLen = 0;
        QChar decoded;
        if (s.sliced(i).startsWith(u"#10")) {
            markerLen = 3;
            decoded = u'\n';
        } else if (s.sliced(i).startsWith(u"#13")) {
            markerLen = 3;
            decoded = u'\r';
        } else if (s.sliced(i).startsWith(u"#9")) {
            markerLen = 2;
            decoded = u'\t';
        }
        if (markerLen == 0) {
            out.append(s[i]);
            ++i;
            continue;
        }
        if (i > 0 && s[i - 1] == u'#')
            out.append(s.sliced(i + 1, markerLen - 1)); // escaped: the "#" before stays, the digits follow
        else
            out.append(decoded);
        i += markerLen;
    }
    return out;
}

QString TTranslator::RemoveAccelerators(const QString& text)
{
    QString out = text;
    // Going from the end, a removal shifts only characters already examined. "&Save && E&xit"
    // becomes "Save & Exit".
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] != u'&')
            continue;
        if (i > 0 && out[i - 1] == u'&') {
            out.remove(i, 1); // "&&" becomes one "&", which is not examined again
            --i;
        } else {
            out.remove(i, 1);
        }
    }
    return out;
}

const QHash<int, QString>* TTranslator::currentTable() const
{
    if (fCurLang < 0 || fCurLang >= StringData.size())
        return nullptr;
    return &StringData.at(fCurLang);
}

bool TTranslator::HasText(int Id) const
{
    const auto* table = currentTable();
    return table && Id > 0 && table->contains(Id);
}

QString TTranslator::RawText(int Id) const
{
    const auto* table = currentTable();
    if (!table || Id <= 0)
        return {};
    return table->value(Id);
}

// Escapes are decoded before the program title is inserted, so the title itself is never searched
// for markers.
QString TTranslator::finish(const QString& raw) const
{
    return DecodeEscapes(raw).replace(u"%appname%"_qs, QString::fromUtf16(kAppTitle));
}

QString TTranslator::TranslateStr(int Id, bool RemoveAltKeys) const
{
    const QString text = finish(RawText(Id));
    return RemoveAltKeys ? RemoveAccelerators(text) : text;
}

QString TTranslator::GetCaption(int Index, const QString& OldCaption) const
{
    Q_UNUSED(OldCaption)
    QString raw = RawText(Index);
    // The hint part is cut from the raw text, before any decoding. TranslateStr does not cut it
    // and would return the marker too.
    const qsizetype at = raw.indexOf(kHintMarker);
    if (at >= 0)
        raw.truncate(at);
    return finish(raw);
}

QString TTranslator::GetHint(int Index) const
{
    // The number after the marker refers to another entry of the same table, whose whole text is
    // the hint.
    const int id = hintNumber(RawText(Index));
    return id < 0 ? QString() : TranslateStr(id, false);
}

QString TTranslator::CleanText(int Index) const
{
    return RemoveAccelerators(GetCaption(Index));
}

void TTranslator::SetCurrentLanguage(int index)
{
    // An index out of range leaves the current language unchanged. SetCurLanguageID relies on
    // this, since an unknown id arrives here as -1.
    if (index >= 0 && index < LanguageCount())
        fCurLang = index;
}

int TTranslator::CurLanguageID() const
{
    return fCurLang >= 0 && fCurLang < fLangNums.size() ? fLangNums.at(fCurLang) : kEnglishLanguageId;
}

void TTranslator::SetCurLanguageID(int id)
{
    SetCurrentLanguage(IndexOfLangID(id));
}

QString TTranslator::CurLanguageIDStr() const
{
    // Only the low byte is shown, as two upper-case hex digits: 1033 (0x409) gives "09" and 0x40C
    // gives "0C".
    return QStringLiteral("%1").arg(CurLanguageID() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString TTranslator::CurLanguageName() const
{
    return LanguageById(fCurLang);
}

QString TTranslator::LanguageById(int index) const
{
    return index >= 0 && index < fLangStrs.size() ? fLangStrs.at(index) : QString();
}

int TTranslator::IndexOfLangID(int langId) const
{
    return int(fLangNums.indexOf(langId));
}

void TTranslator::AddExclusion(QObject* Value)
{
    // QPointer does not own the object and becomes null when it is destroyed, so a later object at
    // the same address is not taken for an excluded one.
    if (Value)
        fExclusions.append(QPointer<QObject>(Value));
}

bool TTranslator::IsExcluded(const QObject* component) const
{
    // The null check must come first: entries of destroyed objects stay in the list as null and
    // would otherwise match a null component.
    return component && std::any_of(fExclusions.cbegin(), fExclusions.cend(),
                                    [component](const QPointer<QObject>& p) { return p.data() == component; });
}

QList<int> TTranslator::TextIds() const
{
    const auto* table = currentTable();
    QList<int> ids = table ? table->keys() : QList<int>();
    // QHash returns its keys in no defined order; sorting makes the list stable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

TTranslator& Translator()
{
    // Built on the first call, which is also when the language resources are read.
    static TTranslator instance;
    return instance;
}

} // namespace qv
