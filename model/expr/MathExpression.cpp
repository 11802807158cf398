// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/expr/MathExpression.h"

#include "model/MacroTypes.h"
#include "model/StrParse.h"
#include "platform/Clock.h"

#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <cmath>
#include <limits>

namespace qv {

namespace {

constexpr double kPi = 3.1415926535897932385;

// Function names in the order the tokenizer tries them: by length 2, 3, 4, 5.
constexpr std::array<std::u16string_view, 13> kFunctionNames = {
    u"ln", u"cos", u"sin", u"ctg", u"tan", u"abs", u"rnd", u"sqrt", u"frac", u"ceil", u"round", u"floor", u"trunc",
};

enum class CharClass { None, Number, Plus, Minus, Mul, Div, Pow, Fact, Mod, Function };

struct Context {
    QChar sep;
    platform::IRandom* random;
};

// Replaces the constants "pi" and "e" (case-sensitive; an "e" inside "ceil" stays).
QString replaceConstants(const QString& text, QChar sep)
{
    QString withPi = text;
    withPi.replace(u"pi"_qs, FormatGeneralFloat(kPi, sep));
    const QString eText = FormatGeneralFloat(std::exp(1.0), sep);
    QString out;
    out.reserve(withPi.size());
    for (qsizetype i = 0; i < withPi.size(); ++i) {
        if (QStringView(withPi).sliced(i).startsWith(u"ceil")) {
            out += u"ceil";
            i += 3;
        } else if (withPi[i] == u'e') {
            out += eText;
        } else {
            out += withPi[i];
        }
    }
    return out;
}

QString lowerAscii(QString text)
{
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return text;
}

bool bracketsBalanced(const QString& text)
{
    // Equivalent to removing "()" pairs until none is left: the depth never drops below 0 and ends at 0.
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Collapses sign pairs and spellings until the text no longer changes.
QString normalise(QString text)
{
    static const std::array<std::pair<QString, QString>, 9> kRules = {{
        {u"+-"_qs, u"-"_qs}, {u"-+"_qs, u"-"_qs}, {u"--"_qs, u"+"_qs}, {u"++"_qs, u"+"_qs}, {u"[["_qs, u"["_qs},
        {u"]]"_qs, u"]"_qs}, {u":"_qs, u"/"_qs}, {u"**"_qs, u"^"_qs}, {u"[]"_qs, QString()},
    }};
    for (;;) {
        const QString before = text;
        for (const auto& [from, to] : kRules)
            text.replace(from, to);
        if (text == before)
            return text;
    }
}

QStringList tokenize(const QString& text)
{
    QStringList tokens;
    QString current;
    const auto close = [&] {
        if (!current.isEmpty())
            tokens.append(current);
        current.clear();
    };
    CharClass prev = CharClass::None;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QStringView rest = QStringView(text).sliced(i);
        bool isFunction = false;
        for (qsizetype len = 2; len <= 5 && !isFunction; ++len) {
            if (rest.size() < len)
                break;
            for (const std::u16string_view name : kFunctionNames) {
                if (qsizetype(name.size()) == len && rest.first(len) == QStringView(name)) {
                    close();
                    tokens.append(rest.first(len).toString());
                    i += len;
                    prev = CharClass::Function;
                    isFunction = true;
                    break;
                }
            }
        }
        if (isFunction)
            continue;

        const QChar c = text[i];
        if (c == u'[') {
            // An evaluated bracket value: one number token up to the next "]".
            close();
            qsizetype end = text.indexOf(u']', i + 1);
            if (end < 0)
                end = n;
            if (end > i + 1)
                tokens.append(text.sliced(i + 1, end - i - 1));
            i = end + 1;
            prev = CharClass::Number;
            continue;
        }
        CharClass cls;
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || c == u',' || c == u'$')
            cls = CharClass::Number;
        else if (c == u'+')
            cls = prev == CharClass::Number ? CharClass::Plus : CharClass::Number;
        else if (c == u'-')
            cls = prev == CharClass::Number ? CharClass::Minus : CharClass::Number;
        else if (c == u'*')
            cls = CharClass::Mul;
        else if (c == u'/')
            cls = CharClass::Div;
        else if (c == u'^')
            cls = CharClass::Pow;
        else if (c == u'!')
            cls = CharClass::Fact;
        else if (c == u'%')
            cls = CharClass::Mod;
        else // continues whatever came before ("." inside a number); at the start it begins a number
            cls = prev == CharClass::None ? CharClass::Number : prev;
        if (cls != prev)
            close();
        current += c;
        prev = cls;
        ++i;
    }
    close();
    return tokens;
}

// Whether an operand is taken as a number: a sign or "$" followed by more, or a leading digit, "," or ".".
bool looksNumeric(const QString& t)
{
    if (t.isEmpty())
        return false;
    const QChar c = t[0];
    if (c == u'+' || c == u'-' || c == u'$')
        return t.size() > 1;
    return (c >= u'0' && c <= u'9') || c == u',' || c == u'.';
}

// An integer operand of "%": optional sign, then decimal digits or "$" and hexadecimal digits, 64 bits.
bool readInteger(const QString& t, qint64& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    int base = 10;
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    }
    if (i >= t.size())
        return false;
    quint64 magnitude = 0;
    constexpr quint64 kLimit = quint64(std::numeric_limits<qint64>::max()) + 1;
    for (; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        if (digit < 0 || digit >= base)
            return false;
        if (magnitude > (kLimit - quint64(digit)) / quint64(base))
            return false;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    if (!negative && magnitude == kLimit)
        return false;
    value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

TExprResult drawBelow(double x, double& value, platform::IRandom* random)
{
    const double n = std::ceil(x);
    if (!(n > 0))
        return kExprOK;
    if (n >= 9.0e18)
        return kExprNotANumber;
    const auto bound = qint64(n);
    value = double(random ? random->below(bound) : qint64(QRandomGenerator::global()->bounded(quint64(bound))));
    return kExprOK;
}

// One binary operator. Both operands were taken as numbers; the result is a finite value or an error.
TExprResult applyBinary(QChar op, const QString& left, const QString& right, const Context& ctx, QString& result)
{
    if (op == u'%') {
        qint64 l = 0;
        qint64 r = 0;
        if (!readInteger(left, l))
            l = 0;
        if (!readInteger(right, r) || r == 0)
            return kExprDivByZero;
        result = FormatGeneralFloat(r == -1 ? 0.0 : double(l % r), ctx.sep);
        return kExprOK;
    }
    double a = 0;
    double b = 0;
    if (!StrToFloatSep(left, ctx.sep, a) || !StrToFloatSep(right, ctx.sep, b))
        return kExprNotANumber;
    double v = 0;
    switch (op.unicode()) {
    case u'^':
        if (a < 0 && b > 0 && b < 1)
            return kExprOutOfRange;
        v = std::pow(a, b);
        break;
    case u'/':
        if (b == 0)
            return kExprDivByZero;
        v = a / b;
        break;
    case u'*': v = a * b; break;
    case u'-': v = a - b; break;
    default: v = a + b; break;
    }
    if (!std::isfinite(v))
        return kExprNotANumber;
    result = FormatGeneralFloat(v, ctx.sep);
    return kExprOK;
}

// One scan of a level over the token list. Sets `applied` when anything matched.
TExprResult scanLevel(int level, QStringList& tokens, const Context& ctx, bool& applied)
{
    static constexpr char16_t kBinary[] = {u'^', u'/', u'*', u'-', u'+', u'%'}; // levels 3..8
    applied = false;
    QStringList out;
    out.reserve(tokens.size());
    const qsizetype n = tokens.size();
    qsizetype i = 0;
    while (i < n) {
        const QString& t = tokens[i];
        if (level == 1) {
            if (i + 1 < n && t[0] >= u'a' && t[0] <= u'z') {
                double x = 0;
                if (!StrToFloatSep(tokens[i + 1], ctx.sep, x))
                    return kExprNotANumber;
                double v = 0;
                if (const TExprResult code = EvaluateFunction(t, v, x, ctx.random))
                    return code;
                if (!std::isfinite(v))
                    return kExprNotANumber;
                out.append(FormatGeneralFloat(v, ctx.sep));
                applied = true;
                i += 2;
                continue;
            }
        } else if (level == 2) {
            if (t == u"!" && !out.isEmpty()) {
                double x = 0;
                if (!looksNumeric(out.back()) || !StrToFloatSep(out.back(), ctx.sep, x))
                    return kExprNotANumber;
                if (x < 0 || x >= kMaxFactorialArgument + 1)
                    return kExprOutOfRange;
                std::uint64_t product = 1;
                for (int k = 2; k <= int(x); ++k)
                    product *= std::uint64_t(k);
                out.back() = FormatGeneralFloat(double(product), ctx.sep);
                applied = true;
                ++i;
                continue;
            }
        } else if (t.size() == 1 && t[0] == kBinary[level - 3]) {
            if (i + 1 >= n)
                return kExprOutOfRange; // missing right operand
            // An operator at the start has itself as left operand, which is no number.
            const QString left = out.isEmpty() ? t : out.back();
            const QString& right = tokens[i + 1];
            if (!looksNumeric(left) || !looksNumeric(right))
                return kExprNotANumber;
            QString result;
            if (const TExprResult code = applyBinary(t[0], left, right, ctx, result))
                return code;
            if (out.isEmpty())
                out.append(result);
            else
                out.back() = result;
            applied = true;
            i += 2;
            continue;
        }
        out.append(t);
        ++i;
    }
    tokens = std::move(out);
    return kExprOK;
}

// Evaluates a text without round brackets (bracket values already written as "[value]").
TExprResult evaluateFlat(const QString& text, const Context& ctx, QString& value)
{
    QStringList tokens = tokenize(normalise(text));
    for (int level = 1; level <= 8 && tokens.size() > 1; ++level) {
        bool applied = true;
        while (applied && tokens.size() > 1) {
            if (const TExprResult code = scanLevel(level, tokens, ctx, applied))
                return code;
        }
    }
    value = tokens.isEmpty() ? QString() : tokens.constFirst();
    return kExprOK;
}

// Replaces every round-bracket group, innermost first, by "[value]". Iterative, so deep nesting cannot
// exhaust the stack.
TExprResult evaluateGroups(const QString& text, const Context& ctx, QString& out)
{
    QStringList stack{QString()};
    for (const QChar c : text) {
        if (c == u'(') {
            stack.append(QString());
        } else if (c == u')') {
            if (stack.size() < 2)
                return kExprUnbalanced;
            const QString inner = stack.takeLast();
            QString value;
            if (const TExprResult code = evaluateFlat(inner, ctx, value))
                return code;
            stack.back() += u'[' + value + u']';
        } else {
            stack.back() += c;
        }
    }
    if (stack.size() != 1)
        return kExprUnbalanced;
    out = stack.constFirst();
    return kExprOK;
}

} // namespace

TExprResult EvaluateFunction(const QString& Name, double& Value, double X, platform::IRandom* Random)
{
    Value = 0;
    if (Name == u"ln") {
        if (!(X > 0))
            return kExprDomain;
        Value = std::log(X);
    } else if (Name == u"sin") {
        Value = std::sin(X);
    } else if (Name == u"cos") {
        Value = std::cos(X);
    } else if (Name == u"tan") {
        const double c = std::cos(X);
        if (c == 0)
            return kExprDomain;
        Value = std::sin(X) / c;
    } else if (Name == u"ctg") {
        const double s = std::sin(X);
        if (s == 0)
            return kExprDomain;
        Value = std::cos(X) / s;
    } else if (Name == u"abs") {
        Value = std::fabs(X);
    } else if (Name == u"sqrt") {
        if (X < 0)
            return kExprDomain;
        Value = std::sqrt(X);
    } else if (Name == u"round") {
        // Doubles from 2^52 on are whole numbers already.
        Value = std::fabs(X) < 4503599627370496.0 ? double(roundHalfEven(X)) : X;
    } else if (Name == u"floor") {
        Value = std::floor(X);
    } else if (Name == u"trunc") {
        Value = std::trunc(X);
    } else if (Name == u"frac") {
        Value = X - std::trunc(X);
    } else if (Name == u"ceil") {
        Value = std::ceil(X);
    } else if (Name == u"rnd") {
        return drawBelow(X, Value, Random);
    } else {
        return kExprUnknownFunction;
    }
    return kExprOK;
}

TExprResult EvaluateExpression(const QString& Expr, QString& Res, QChar DecimalSep, platform::IRandom* Random)
{
    Res = Expr;
    if (Expr.isEmpty())
        return kExprEmpty;
    QString text = Expr;
    if (text.endsWith(u'='))
        text.chop(1);
    if (!bracketsBalanced(text))
        return kExprUnbalanced;
    text.remove(u' ');
    text = replaceConstants(text, DecimalSep);
    Res = text;
    if (text.isEmpty())
        return kExprEmpty;
    text = lowerAscii(text);

    const Context ctx{DecimalSep, Random};
    QString flat;
    if (const TExprResult code = evaluateGroups(text, ctx, flat))
        return code;
    Res = flat;
    QString value;
    if (const TExprResult code = evaluateFlat(flat, ctx, value))
        return code;
    Res = value;
    // The result must be a number: a leftover such as a lone name or "1.2.3" is not a value.
    if (value.isEmpty())
        return kExprEmpty;
    double check = 0;
    if (!looksNumeric(value) || !StrToFloatSep(value, DecimalSep, check))
        return kExprNotANumber;
    return kExprOK;
}

TExprResult EvaluateExpression(const QString& Expr, QString& Res)
{
    return EvaluateExpression(Expr, Res, SystemDecimalSeparator());
}

} // namespace qv
