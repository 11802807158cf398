// SPDX-License-Identifier: GPL-3.0-or-later
// JSON for the AI engines: typed lookups in a service's answer that raise when the answer lacks what is asked
// for, and an ordered writer for request bodies whose member order is fixed and whose text must be pure ASCII.
//
// The lookups raise EJSONException; each engine catches it at its boundary (GuardEngineCall in AIEngine.h) and
// reports a failed request. Pure functions and value types: any thread.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

/// Raised by the JSON lookups: no value, nothing at the path, or a value of another type.
class EJSONException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Lookups at `path` below `value`: member names separated by ".", each optionally followed by array indices
/// in brackets ("choices[0].message.content"); the callers mostly use one member name. An undefined or null
/// `value` counts as no value.
[[nodiscard]] QJsonArray JsonArrayAt(const QJsonValue& value, const QString& path);
[[nodiscard]] QJsonObject JsonObjectAt(const QJsonValue& value, const QString& path);
/// The text of the string at the path (a number or other type raises).
[[nodiscard]] QString JsonStringAt(const QJsonValue& value, const QString& path);
/// The integer at the path: a number without fraction within the 32-bit range (a string or any other number
/// raises).
[[nodiscard]] int JsonIntAt(const QJsonValue& value, const QString& path);

/// A JSON value whose objects keep their members in the order they were added. Written with every character
/// below 32 or above 127 as "\u" and four lower-case hex digits of its UTF-16 code unit (characters outside the
/// BMP become a surrogate pair), so the text is pure ASCII.
class OrderedJson
{
public:
    using Members = std::vector<std::pair<QString, OrderedJson>>;
    using Elements = std::vector<OrderedJson>;

    /// null
    OrderedJson() = default;
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool v) : m_value(v) {}
    /// Any integer type (int, qint64, std::size_t, ...) but bool and the character types; unsigned values above
    /// the 64-bit signed range are not supported.
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                                            !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
                                            !std::is_same_v<T, wchar_t>,
                                        int> = 0>
    OrderedJson(T v) : m_value(std::int64_t(v))
    {
    }
    /// Written in the shortest form that reads back as the same double (1.0 as 1, 0.9 as 0.9); a value that is
    /// not finite is written as null.
    OrderedJson(double v) : m_value(v) {}
    /// Written in the shortest form of the float itself (0.4f as 0.4, not 0.4000000059604645).
    OrderedJson(float v) : m_value(FloatNumber{v}) {}
    OrderedJson(const QString& v) : m_value(v) {}
    OrderedJson(const char16_t* v) : m_value(QString::fromUtf16(v)) {}
    OrderedJson(QLatin1String v) : m_value(QString(v)) {}
    /// Narrow literals would otherwise turn into bool.
    OrderedJson(const char*) = delete;

    /// An empty object or array.
    [[nodiscard]] static OrderedJson object() { return OrderedJson(Members{}); }
    [[nodiscard]] static OrderedJson array() { return OrderedJson(Elements{}); }

    [[nodiscard]] bool isObject() const noexcept { return std::holds_alternative<Members>(m_value); }
    [[nodiscard]] bool isArray() const noexcept { return std::holds_alternative<Elements>(m_value); }

    /// Appends a member (makes a null value an object first). A second member of the same name is appended too:
    /// callers that want "first value wins" check contains() first.
    OrderedJson& add(const QString& name, OrderedJson value);
    /// Appends an element (makes a null value an array first).
    OrderedJson& append(OrderedJson value);
    /// Whether an object has a member of that name.
    [[nodiscard]] bool contains(const QString& name) const;
    /// Members or elements; 0 for other values.
    [[nodiscard]] int size() const noexcept;

    /// The compact JSON text (ASCII).
    [[nodiscard]] QByteArray toJson() const;

private:
    struct FloatNumber {
        float v;
    };
    explicit OrderedJson(Members m) : m_value(std::move(m)) {}
    explicit OrderedJson(Elements e) : m_value(std::move(e)) {}
    void write(QByteArray& out) const;

    std::variant<std::nullptr_t, bool, std::int64_t, double, FloatNumber, QString, Elements, Members> m_value =
        nullptr;
};

/// `text` as a JSON string literal, quotes included, escaped as OrderedJson writes it.
[[nodiscard]] QByteArray JsonQuote(const QString& text);

} // namespace qv
