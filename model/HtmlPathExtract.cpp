// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/HtmlPathExtract.h"

#include <QStringView>

#include <algorithm>
#include <optional>

namespace qv {

namespace {

enum class Axis { Child, Descendant };

struct Step {
    Axis axis = Axis::Descendant;
    QString name;     // empty: a step that never matches
    bool hasIndex = false;
    int index = 0;
    QString attribute; // non-empty: only elements whose attribute of this name holds attributeValue match
    QString attributeValue;
    QString rest;     // the path after this step
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

/// An attribute test "[@name='value']" (or with double quotes, blanks allowed around "=") at `at`: its end
/// (after "]") and its parts; -1, with name and value untouched, when the text there is no such test.
qsizetype readAttributeTest(const QString& path, qsizetype at, QString& name, QString& value)
{
    if (!QStringView(path).sliced(at).startsWith(u"[@"))
        return -1;
    qsizetype i = at + 2;
    const qsizetype nameStart = i;
    while (i < path.size() && isNameChar(path[i]))
        ++i;
    if (i == nameStart)
        return -1;
    const qsizetype nameEnd = i;
    while (i < path.size() && path[i] == u' ')
        ++i;
    if (i >= path.size() || path[i] != u'=')
        return -1;
    ++i;
    while (i < path.size() && path[i] == u' ')
        ++i;
    if (i >= path.size() || (path[i] != u'\'' && path[i] != u'"'))
        return -1;
    const qsizetype close = path.indexOf(path[i], i + 1);
    if (close < 0 || close + 1 >= path.size() || path[close + 1] != u']')
        return -1;
    name = path.mid(nameStart, nameEnd - nameStart);
    value = path.mid(i + 1, close - i - 1);
    return close + 2;
}

/// Reads the step at the front of path. A path that starts with a name reads with the descendant axis.
Step readStep(const QString& path)
{
    Step step;
    qsizetype at = 0;
    if (path.startsWith(QLatin1String("//"))) {
        at = 2;
    } else if (path.startsWith(u'/')) {
        step.axis = Axis::Child;
        at = 1;
    }
    // An attribute test right after the name is read whole, so a "/" inside its value does not end the step;
    // a number in brackets may follow it.
    qsizetype nameEnd = at;
    while (nameEnd < path.size() && path[nameEnd] != u'/' && path[nameEnd] != u'[')
        ++nameEnd;
    qsizetype from = nameEnd;
    if (const qsizetype after = readAttributeTest(path, nameEnd, step.attribute, step.attributeValue); after >= 0)
        from = after;
    qsizetype end = path.indexOf(u'/', from);
    if (end < 0)
        end = path.size();
    step.name = path.mid(at, nameEnd - at);
    step.rest = path.mid(end);
    // Any other text in square brackets ("[" to the next "]") is the index; text that is no number counts as 1.
    const QString brackets = path.mid(from, end - from);
    if (const qsizetype open = brackets.indexOf(u'['); open >= 0) {
        qsizetype close = brackets.indexOf(u']', open + 1);
        if (close < 0)
            close = brackets.size();
        bool ok = false;
        const int n = brackets.mid(open + 1, close - open - 1).toInt(&ok);
        step.hasIndex = true;
        step.index = ok ? n : 1;
    }
    return step;
}

/// The value of the attribute `name` in the start tag text `tag` (after the element name, before ">");
/// none when the tag has no such attribute. Values in single or double quotes or bare up to a blank.
std::optional<QString> attributeOf(QStringView tag, const QString& name)
{
    qsizetype i = 0;
    const qsizetype n = tag.size();
    while (i < n) {
        while (i < n && (tag[i].isSpace() || tag[i] == u'/'))
            ++i;
        const qsizetype start = i;
        while (i < n && !tag[i].isSpace() && tag[i] != u'=' && tag[i] != u'/')
            ++i;
        const QStringView attr = tag.sliced(start, i - start);
        while (i < n && tag[i].isSpace())
            ++i;
        QStringView value;
        if (i < n && tag[i] == u'=') {
            ++i;
            while (i < n && tag[i].isSpace())
                ++i;
            if (i < n && (tag[i] == u'"' || tag[i] == u'\'')) {
                const QChar quote = tag[i];
                qsizetype close = tag.indexOf(quote, i + 1);
                if (close < 0)
                    close = n;
                value = tag.sliced(i + 1, close - i - 1);
                i = std::min(n, close + 1);
            } else {
                const qsizetype valueStart = i;
                while (i < n && !tag[i].isSpace())
                    ++i;
                value = tag.sliced(valueStart, i - valueStart);
            }
        }
        if (!attr.isEmpty() && attr == name)
            return value.toString();
        if (attr.isEmpty() && i == start)
            ++i;
    }
    return std::nullopt;
}

QString decodeEntities(QString text)
{
    // In sequence, so "&amp;lt;" ends as "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    return text;
}

struct StepResult {
    bool taken = false; // an element of the plain-text shape was taken (its text may be empty)
    QString text;
};

class Scanner
{
public:
    Scanner(const QString& html, bool allMatches, const QString& separator)
        : m_html(html), m_all(allMatches), m_separator(separator)
    {
    }

    /// Scans one step inside the element at depth d (0: the page), moving the shared position forward.
    StepResult scan(const QString& path, qsizetype d, bool topLevel)
    {
        const Step step = readStep(path);
        const qsizetype length = m_html.size();
        StepResult out;
        int matches = 0;
        const auto append = [&](const QString& text) {
            if (!out.text.isEmpty())
                out.text += m_separator;
            out.text += text;
            out.taken = true;
        };

        while (m_pos < length - 1) {
            if (m_html[m_pos] != u'<') {
                ++m_pos;
                continue;
            }
            const QChar next = m_html[m_pos + 1];
            if (next == u'!') {
                ++m_pos;
                continue;
            }
            const qsizetype gt = nextGt(m_pos + 1);
            if (next == u'/') {
                const qsizetype nameEnd = gt < 0 ? length : gt;
                const QString name = m_html.mid(m_pos + 2, nameEnd - m_pos - 2).trimmed();
                const qsizetype at = m_stack.lastIndexOf(name);
                m_stack.resize(at < 0 ? 0 : at);
                m_pos = gt < 0 ? length : gt + 1;
                if (m_stack.size() < d)
                    return out;
                continue;
            }
            if (gt < 0) { // an unterminated tag: skip its "<"
                ++m_pos;
                continue;
            }
            const qsizetype blank = QStringView(m_html).sliced(m_pos + 1, gt - m_pos - 1).indexOf(u' ');
            const qsizetype nameEnd = blank < 0 ? gt : m_pos + 1 + blank;
            const QString name = m_html.mid(m_pos + 1, nameEnd - m_pos - 1);
            const bool selfClosing = m_html[gt - 1] == u'/';
            const qsizetype depth = m_stack.size() + 1;
            if (!selfClosing)
                m_stack.append(name);
            m_pos = gt + 1;

            if (step.name.isEmpty() || (step.name != QLatin1String("*") && step.name != name))
                continue;
            if (step.axis == Axis::Child ? depth != d + 1 : depth < d + 1)
                continue;
            if (!step.attribute.isEmpty()) {
                const qsizetype tagEnd = selfClosing ? gt - 1 : gt;
                if (attributeOf(QStringView(m_html).sliced(nameEnd, std::max<qsizetype>(0, tagEnd - nameEnd)),
                                step.attribute) != step.attributeValue)
                    continue;
            }
            ++matches;
            if (selfClosing || (step.hasIndex && matches != step.index))
                continue;

            if (!step.rest.isEmpty()) {
                const StepResult inner = scan(step.rest, depth, false);
                if (inner.text.isEmpty())
                    continue;
                if (!m_all)
                    return {true, inner.text};
                append(inner.text);
                continue;
            }

            // The last step: take the text when the element holds nothing but text.
            const qsizetype lt = m_html.indexOf(u'<', m_pos);
            const QString endTag = u"</"_qs + name;
            if (lt < 0 || !QStringView(m_html).sliced(lt).startsWith(endTag) || lt >= length - name.size())
                continue; // other elements first: scan on inside it
            const QString text = decodeEntities(m_html.mid(m_pos, lt - m_pos));
            m_pos = lt;
            if (!m_all)
                return {true, text};
            if (text.isEmpty())
                continue;
            append(text);
            if (step.axis == Axis::Child && !topLevel)
                return out;
        }
        return out;
    }

private:
    /// Position of the first ">" at or after from, -1 when there is none; remembers the last answer so a
    /// page with many "<" and no ">" stays linear.
    qsizetype nextGt(qsizetype from)
    {
        if (m_gtKnown && from >= m_gtFrom && (m_gtAt < 0 || from <= m_gtAt))
            return m_gtAt;
        m_gtKnown = true;
        m_gtFrom = from;
        m_gtAt = m_html.indexOf(u'>', from);
        return m_gtAt;
    }

    const QString& m_html;
    bool m_all;
    const QString& m_separator;
    qsizetype m_pos = 0;
    THTMLPath m_stack;
    bool m_gtKnown = false;
    qsizetype m_gtFrom = 0;
    qsizetype m_gtAt = -1;
};

} // namespace

QString HTMLPathProblem(const QString& Path)
{
    const qsizetype n = Path.size();
    const auto upToSlash = [&](qsizetype from) {
        const qsizetype slash = Path.indexOf(u'/', from);
        return Path.mid(from, (slash < 0 ? n : slash) - from);
    };
    qsizetype i = 0;
    while (i < n) {
        const qsizetype stepStart = i;
        if (QStringView(Path).sliced(i).startsWith(u"//"))
            i += 2;
        else if (Path[i] == u'/')
            ++i;
        const qsizetype nameStart = i;
        while (i < n && Path[i] != u'/' && Path[i] != u'[')
            ++i;
        const QString name = Path.mid(nameStart, i - nameStart);
        if (name.isEmpty())
            return Path.mid(stepStart, std::max<qsizetype>(i - stepStart, 1)) + upToSlash(i);
        const bool validName = name == u"*" || ((name[0].isLetter() || name[0] == u'_')
                                                && std::all_of(name.begin(), name.end(), isNameChar));
        if (!validName)
            return name;
        QString attribute;
        QString value;
        if (const qsizetype after = readAttributeTest(Path, i, attribute, value); after >= 0)
            i = after;
        if (i < n && Path[i] == u'[') {
            const qsizetype close = Path.indexOf(u']', i + 1);
            if (close < 0)
                return Path.mid(i);
            const QString number = Path.mid(i + 1, close - i - 1);
            const bool digits = !number.isEmpty() && std::all_of(number.begin(), number.end(),
                                                                 [](QChar c) { return c >= u'0' && c <= u'9'; });
            bool ok = false;
            if (!digits || number.toInt(&ok) < 1 || !ok)
                return Path.mid(i, close - i + 1);
            i = close + 1;
        }
        if (i < n && Path[i] != u'/')
            return upToSlash(i);
    }
    return {};
}

QString ExtractHTMLByPath(const QString& HTML, const QString& Path, bool AllMatches, const QString& Separator)
{
    Scanner scanner(HTML, AllMatches, Separator);
    return scanner.scan(Path, 0, true).text;
}

} // namespace qv
