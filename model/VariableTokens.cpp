// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/VariableTokens.h"

namespace qv {

namespace {

// Length of the run of backslashes that ends just before position `pos`.
qsizetype backslashesBefore(QStringView text, qsizetype pos)
{
    qsizetype n = 0;
    while (pos - n > 0 && text[pos - n - 1] == u'\\')
        ++n;
    return n;
}

// First occurrence of `what` at or after `from` that no odd run of backslashes escapes; -1 when none.
qsizetype findUnescaped(QStringView text, QStringView what, qsizetype from)
{
    for (qsizetype at = text.indexOf(what, from); at >= 0; at = text.indexOf(what, at + 1)) {
        if (backslashesBefore(text, at) % 2 == 0)
            return at;
    }
    return -1;
}

// The decoded text of plain part `i`: both steps before a placeholder, step 2 only for the last part.
QString decodedPlain(const std::vector<TVariableTextPart>& parts, std::size_t i)
{
    const QString& text = parts[i].Text;
    return DecodeOpenerEscapes(i + 1 < parts.size() ? HalveTrailingBackslashes(text) : text);
}

} // namespace

std::vector<TVariableTextPart> ScanVariableTokens(const QString& Text)
{
    std::vector<TVariableTextPart> parts;
    qsizetype start = 0;
    while (start < Text.size()) {
        const qsizetype open = findUnescaped(Text, kVarTokenOpener, start);
        if (open < 0)
            break;
        const qsizetype close = findUnescaped(Text, kVarTokenCloser, open + kVarTokenOpener.size());
        if (close < 0)
            break; // an opener without closer: the rest is plain
        parts.push_back({Text.sliced(start, open - start), false});
        parts.push_back({Text.sliced(open, close + 1 - open), true});
        start = close + 1;
    }
    if (start < Text.size())
        parts.push_back({Text.sliced(start), false});
    return parts;
}

QString VariableTokenName(const QString& Token)
{
    const qsizetype minimum = kVarTokenOpener.size() + kVarTokenCloser.size();
    if (Token.size() <= minimum)
        return QString();
    return Token.sliced(kVarTokenOpener.size(), Token.size() - minimum);
}

QString MakeVariableToken(const QString& Name)
{
    return kVarTokenOpener + Name + kVarTokenCloser;
}

QString HalveTrailingBackslashes(const QString& Part)
{
    const qsizetype n = backslashesBefore(Part, Part.size());
    return Part.first(Part.size() - n / 2);
}

QString DecodeOpenerEscapes(const QString& Part)
{
    QString out;
    out.reserve(Part.size());
    qsizetype copied = 0;
    for (qsizetype at = Part.indexOf(u"{#"); at >= 0; at = Part.indexOf(u"{#", at + 2)) {
        const qsizetype n = backslashesBefore(Part, at);
        out += QStringView(Part).sliced(copied, at - n - copied);
        out += QString(n / 2, u'\\');
        copied = at;
    }
    out += QStringView(Part).sliced(copied);
    return out;
}

QString ExpandVariableTokens(const QString& Text, const TVariableResolver& Resolve)
{
    // Without "{#" the text holds neither a placeholder nor an escaped opener: it reads as it stands. Most
    // texts are such (a jump target read for every repeat of a long macro's play-time estimate).
    if (Text.isEmpty() || !Resolve || !Text.contains(u"{#"))
        return Text;
    QString out;
    const std::vector<TVariableTextPart> parts = ScanVariableTokens(Text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TVariableTextPart& part = parts[i];
        out += part.IsVariable ? Resolve(VariableTokenName(part.Text)) : decodedPlain(parts, i);
    }
    return out;
}

void ForEachVariableToken(const QString& Text, const TVariableTokenCallback& Callback)
{
    if (Text.isEmpty() || !Callback)
        return;
    const std::vector<TVariableTextPart> parts = ScanVariableTokens(Text);
    bool stop = false;
    for (std::size_t i = 0; i < parts.size() && !stop; ++i) {
        const TVariableTextPart& part = parts[i];
        Callback(part.IsVariable ? VariableTokenName(part.Text) : decodedPlain(parts, i), part.IsVariable, stop);
    }
}

} // namespace qv
