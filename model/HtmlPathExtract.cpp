// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/HtmlPathExtract.h"

#include <QStringView>

namespace qv {

namespace {

enum class Axis { Child, Descendant };

struct Step {
    Axis axis = Axis::Descendant;
    QString name;     // empty: a step that never matches
    bool hasIndex = false;
    int index = 0;
    QString rest;     // the path after this step
};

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
    qsizetype end = path.indexOf(u'/', at);
    if (end < 0)
        end = path.size();
    step.name = path.mid(at, end - at);
    step.rest = path.mid(end);
    if (const qsizetype open = step.name.indexOf(u'['); open >= 0) {
        qsizetype close = step.name.indexOf(u']', open + 1);
        if (close < 0)
            close = step.name.size();
        bool ok = false;
        const int n = step.name.mid(open + 1, close - open - 1).toInt(&ok);
        step.hasIndex = true;
        step.index = ok ? n : 1;
        step.name.truncate(open);
    }
    return step;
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

QString ExtractHTMLByPath(const QString& HTML, const QString& Path, bool AllMatches, const QString& Separator)
{
    Scanner scanner(HTML, AllMatches, Separator);
    return scanner.scan(Path, 0, true).text;
}

} // namespace qv
