// SPDX-License-Identifier: GPL-3.0-or-later
// An `ExecStart=` value turned back into the argument list the service manager would start, following
// systemd's documented rules independently of the writer: specifiers ("%%" is a percent sign, any other
// specifier is refused here), then words separated by blanks, each optionally in double or single quotes,
// with C escapes (\\ \" \' \a \b \f \n \r \t \v \s \xNN \NNN) decoded, then environment expansion ("$$" is
// a dollar sign; "$NAME" and "${NAME}" are refused here). Nothing for a value the rules reject or that would
// expand a specifier or a variable. Test support only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv::test {

inline std::optional<QStringList> SplitExecStart(const QString& value)
{
    // Specifiers over the whole line.
    QByteArray line;
    const QByteArray raw = value.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            line += raw[i];
            continue;
        }
        if (i + 1 < raw.size() && raw[i + 1] == '%') {
            line += '%';
            ++i;
            continue;
        }
        return std::nullopt;
    }
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    QList<QByteArray> words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == ';' && (i + 1 == line.size() || isBlank(line[i + 1])))
            return std::nullopt; // a second command
        QByteArray word;
        char quote = 0;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (quote == 0 && isBlank(c))
                break;
            if (quote == 0 && (c == '"' || c == '\'')) {
                quote = c;
                continue;
            }
            if (quote != 0 && c == quote) {
                quote = 0;
                if (i + 1 < line.size() && !isBlank(line[i + 1]))
                    return std::nullopt; // systemd wants a blank after a closing quote
                continue;
            }
            if (c != '\\') {
                word += c;
                continue;
            }
            if (++i >= line.size())
                return std::nullopt;
            const char e = line[i];
            switch (e) {
            case '\\': case '"': case '\'': word += e; break;
            case 'a': word += '\a'; break;
            case 'b': word += '\b'; break;
            case 'f': word += '\f'; break;
            case 'n': word += '\n'; break;
            case 'r': word += '\r'; break;
            case 't': word += '\t'; break;
            case 'v': word += '\v'; break;
            case 's': word += ' '; break;
            case 'x': {
                bool ok = false;
                const int byte = line.mid(i + 1, 2).toInt(&ok, 16);
                if (!ok || line.mid(i + 1, 2).size() != 2 || byte == 0)
                    return std::nullopt;
                word += char(byte);
                i += 2;
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    bool ok = false;
                    const int byte = line.mid(i, 3).toInt(&ok, 8);
                    if (!ok || byte == 0)
                        return std::nullopt;
                    word += char(byte);
                    i += 2;
                    break;
                }
                return std::nullopt;
            }
        }
        if (quote != 0)
            return std::nullopt;
        words << word;
    }
    // Environment expansion of each word.
    QStringList arguments;
    for (const QByteArray& word : words) {
        QByteArray expanded;
        for (qsizetype k = 0; k < word.size(); ++k) {
            if (word[k] != '$') {
                expanded += word[k];
                continue;
            }
            if (k + 1 < word.size() && word[k + 1] == '$') {
                expanded += '$';
                ++k;
                continue;
            }
            if (k + 1 < word.size() && (word[k + 1] == '{' || word[k + 1] == '_' || std::isalpha(uchar(word[k + 1]))))
                return std::nullopt;
            expanded += '$';
        }
        arguments << QString::fromUtf8(expanded);
    }
    return arguments;
}

} // namespace qv::test
