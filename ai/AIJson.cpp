// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/AIJson.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace qv {

namespace {

// Reads typed values out of parsed JSON and writes JSON text for requests. The typed lookups share
// one path walker, which returns the value a path leads to, and then check that value's type; a
// failed step or check ends in raise(), whose exception text gives the reason and the whole path.
// Writing goes the other way: OrderedJson holds a tree of values in a variant, and toJson() has
// write() walk it recursively into one byte buffer. Strings, member names and JsonQuote() use the
// same escaping routine.
[[noreturn]] void raise(const QString& path, const char* what)
{
    const QString message = QStringLiteral("JSON: ") + QString::fromLatin1(what) + QStringLiteral(" at \"") + path +
                            QLatin1Char('"');
    throw EJSONException(message.toStdString());
}

/// The value at `path`; raises when any step is missing.
QJsonValue valueAt(const QJsonValue& root, const QString& path)
{
    // An undefined or null root raises even for an empty path. Past this check an empty path
    // returns the root itself, since the loop does not run.
    if (root.isUndefined() || root.isNull())
        raise(path, "no value");
    QJsonValue cur = root;
    const qsizetype n = path.size();
    qsizetype i = 0;
    // Each turn takes one step: "choices[0].message" looks up choices, takes element 0, skips the
    // dot and looks up message. Dots are merely skipped, so "a..b" reads like "a.b".
    while (i < n) {
        if (path[i] == QLatin1Char('[')) {
            const qsizetype close = path.indexOf(QLatin1Char(']'), i);
            bool ok = false;
            // Without a closing bracket ok stays false, so the check below reports a malformed
            // path, as it does for "[x]", "[]" and "[-1]".
            const int index = close < 0 ? -1 : path.mid(i + 1, close - i - 1).toInt(&ok);
            if (!ok || index < 0)
                raise(path, "malformed path");
            if (!cur.isArray() || index >= cur.toArray().size())
                raise(path, "nothing");
            cur = cur.toArray().at(index);
            i = close + 1;
            continue;
        }
        if (path[i] == QLatin1Char('.')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && path[end] != QLatin1Char('.') && path[end] != QLatin1Char('['))
            ++end;
        const QString name = path.mid(i, end - i);
        // A member that is present but null passes here. If it is the last step, the typed lookup
        // then raises because of its type.
        if (!cur.isObject() || !cur.toObject().contains(name))
            raise(path, "nothing");
        cur = cur.toObject().value(name);
        i = end;
    }
    return cur;
}

void writeString(QByteArray& out, const QString& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c > 127) {
            out += "\\u";
            out += kHex[(c >> 12) & 0xF];
            out += kHex[(c >> 8) & 0xF];
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

template <class F>
void writeNumber(QByteArray& out, F v)
{
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    // The shortest form depends on the type F, so a float must arrive here without being widened
    // to double. The buffer is larger than the longest such text, which is why the error code is
    // not looked at.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr - buf);
}

} // namespace

QJsonArray JsonArrayAt(const QJsonValue& value, const QString& path)
{
    const QJsonValue v = valueAt(value, path);
    if (!v.isArray())
        raise(path, "not an array");
    return v.toArray();
}

QJsonObject JsonObjectAt(const QJsonValue& value, const QString& path)
{
    const QJsonValue v = valueAt(value, path);
    if (!v.isObject())
        raise(path, "not an object");
    return v.toObject();
}

QString JsonStringAt(const QJsonValue& value, const QString& path)
{
    const QJsonValue v = valueAt(value, path);
    if (!v.isString())
        raise(path, "not a string");
    return v.toString();
}

int JsonIntAt(const QJsonValue& value, const QString& path)
{
    const QJsonValue v = valueAt(value, path);
    if (!v.isDouble())
        raise(path, "not a number");
    const double d = v.toDouble();
    // The range is checked before the cast, because converting an out-of-range double to int is
    // undefined. 3.0 gives 3; 3.5 and 2147483648 raise.
    if (d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0)
        raise(path, "not an integer");
    return int(d);
}

OrderedJson& OrderedJson::add(const QString& name, OrderedJson value)
{
    // Only null changes its kind. On a value that is neither null nor an object, std::get throws
    // std::bad_variant_access, not EJSONException.
    if (std::holds_alternative<std::nullptr_t>(m_value))
        m_value = Members{};
    std::get<Members>(m_value).emplace_back(name, std::move(value));
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    // The first call fixes the kind: append() on a value that add() has made an object throws
    // std::bad_variant_access.
    if (std::holds_alternative<std::nullptr_t>(m_value))
        m_value = Elements{};
    std::get<Elements>(m_value).push_back(std::move(value));
    return *this;
}

bool OrderedJson::contains(const QString& name) const
{
    if (const auto* members = std::get_if<Members>(&m_value))
        for (const auto& m : *members)
            if (m.first == name)
                return true;
    return false;
}

int OrderedJson::size() const noexcept
{
    if (const auto* members = std::get_if<Members>(&m_value))
        return int(members->size());
    if (const auto* elements = std::get_if<Elements>(&m_value))
        return int(elements->size());
    return 0;
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

void OrderedJson::write(QByteArray& out) const
{
    // One overload for each alternative of m_value. Elements and members call write() again with
    // the same buffer, so nested values recurse as deep as they are nested.
    struct Writer {
        QByteArray& out;
        void operator()(std::nullptr_t) const { out += "null"; }
        void operator()(bool v) const { out += v ? "true" : "false"; }
        void operator()(std::int64_t v) const { out += QByteArray::number(qlonglong(v)); }
        void operator()(double v) const { writeNumber(out, v); }
        void operator()(FloatNumber v) const { writeNumber(out, v.v); }
        void operator()(const QString& v) const { writeString(out, v); }
        void operator()(const Elements& v) const
        {
            out += '[';
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i > 0)
                    out += ',';
                v[i].write(out);
            }
            out += ']';
        }
        void operator()(const Members& v) const
        {
            out += '{';
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i > 0)
                    out += ',';
                writeString(out, v[i].first);
                out += ':';
                v[i].second.write(out);
            }
            out += '}';
        }
    };
    std::visit(Writer{out}, m_value);
}

QByteArray JsonQuote(const QString& text)
{
    QByteArray out;
    writeString(out, text);
    return out;
}

} // namespace qv
