// SPDX-License-Identifier: GPL-3.0-or-later
// Option texts of the AI engines and the small routines every engine shares: the option list with its typed
// readers, the two-letter language names and the Boolean/integer conversions of the AI settings' text forms.
//
// An option text is lines separated by a carriage return (13), each a name, "=" and a value (the value runs to
// the end of the line and may hold further "="). A line holding a carriage return or a double quote is written
// in double quotes with inner quotes doubled, so a multi-line value survives. Names compare without regard to
// case; the first line with a name wins.
//
// Pure value types and functions: any thread. Numbers never depend on the locale.
#pragma once

#include <QString>
#include <QStringList>

namespace qv {

/// Name/value lines of an option text.
class OptionList
{
public:
    OptionList() = default;

    /// The lines as they stand ("name=value", or any text).
    [[nodiscard]] const QStringList& lines() const noexcept { return m_lines; }
    [[nodiscard]] int count() const noexcept { return int(m_lines.size()); }
    /// Appends a line as it stands.
    void add(const QString& line) { m_lines.append(line); }
    /// Appends the line `name` "=" `value`.
    void addValue(const QString& name, const QString& value);

    /// Index of the first line whose name (the text before its first "=") equals `name` without regard to
    /// case; -1 when none. Lines without "=" have no name.
    [[nodiscard]] int indexOfName(const QString& name) const;

    /// The value read as a decimal integer: -1 and 1 give true, 0 false; any other number, a value that is not
    /// a number and a missing name give `ADef`.
    [[nodiscard]] bool BoolValue(const QString& ParamName, bool ADef) const;
    /// The value as a decimal 32-bit integer; `ADef` when the name is missing or the value is not one.
    [[nodiscard]] int IntValue(const QString& ParamName, int ADef) const;
    /// The value as a decimal number written with "." (whatever the user's locale; an option text is the
    /// program's own data); `ADef` when missing or malformed.
    [[nodiscard]] double FloatValue(const QString& ParamName, double ADef) const;
    /// The value, also when it is empty; `ADef` only when no line has the name.
    [[nodiscard]] QString StringValue(const QString& ParamName, const QString& ADef) const;

    /// The option text of the lines (see the file comment for the quoting); with another `delimiter` the same
    /// form with it in place of the carriage return.
    [[nodiscard]] QString delimitedText(QChar delimiter = QChar(13)) const;
    /// Replaces the lines with those of an option text; an empty text gives no lines. A line that begins with a
    /// double quote runs to the closing quote (doubled quotes inside stand for one; an unclosed quote runs to
    /// the end); text after the closing quote up to the next carriage return belongs to the same line. With
    /// another `delimiter` the same reading with it in place of the carriage return.
    void setDelimitedText(const QString& text, QChar delimiter = QChar(13));

private:
    QStringList m_lines;
};

/// A new option list filled from an option text.
[[nodiscard]] OptionList SettingsToStrings(const QString& text);

/// English name of a two-letter language code ("DE" → "German": the code's ASCII letters are lowered first);
/// empty for an empty or unknown code.
[[nodiscard]] QString LanguageNameFromCode(const QString& code);
/// Number of rows of the language table.
[[nodiscard]] int LanguageCodeCount() noexcept;

[[nodiscard]] constexpr int BoolToInt(bool b) noexcept
{
    return b ? 1 : 0;
}
[[nodiscard]] constexpr bool IntToBool(int i) noexcept
{
    return i != 0;
}

/// A decimal 32-bit integer (optional sign, no blanks), or `def` when `s` is not one. The integer reading of
/// the option lists and of the AI settings' text forms.
[[nodiscard]] int StrToIntDef(const QString& s, int def);

} // namespace qv
