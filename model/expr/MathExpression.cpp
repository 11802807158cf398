// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/expr/MathExpression.h"

#include "model/MacroTypes.h"
#include "model/StrParse.h"
#include "platform/Clock.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

namespace {

constexpr double kPi = 3.1415926535897932385;

enum class Function : std::uint8_t {
    Unknown, Ln, Sin, Cos, Tan, Ctg, Abs, Sqrt, Round, Floor, Trunc, Frac, Ceil, Rnd
};

Function functionNamed(QStringView name)
{
    static constexpr std::pair<std::u16string_view, Function> kTable[] = {
        {u"ln", Function::Ln},       {u"sin", Function::Sin},     {u"cos", Function::Cos},
        {u"tan", Function::Tan},     {u"ctg", Function::Ctg},     {u"abs", Function::Abs},
        {u"sqrt", Function::Sqrt},   {u"round", Function::Round}, {u"floor", Function::Floor},
        {u"trunc", Function::Trunc}, {u"frac", Function::Frac},   {u"ceil", Function::Ceil},
        {u"rnd", Function::Rnd},
    };
    for (const auto& [text, f] : kTable)
        if (name == QStringView(text))
            return f;
    return Function::Unknown;
}

enum class CharClass { None, Number, Plus, Minus, Mul, Div, Pow, Fact, Mod, Function };

struct Context {
    QChar sep;
    platform::IRandom* random;
};

// Replaces the constants "pi" and "e" (case-sensitive; an "e" inside "ceil" stays).
QString replaceConstants(const QString& text, QChar sep)
{
    if (!text.contains(u'e') && !text.contains(u"pi"))
        return text;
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
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        return text;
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

// Whether a rule of normalise() finds anything in `text`.
bool needsNormalising(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u':')
            return true;
        if (i + 1 == n)
            break;
        const char16_t d = text[i + 1].unicode();
        if (((c == u'+' || c == u'-') && (d == u'+' || d == u'-')) || (c == u'[' && (d == u'[' || d == u']'))
            || (c == u']' && d == u']') || (c == u'*' && d == u'*'))
            return true;
    }
    return false;
}

// Collapses sign pairs and spellings until the text no longer changes.
QString normalise(QString text)
{
    if (!needsNormalising(text))
        return text;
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

// The tokens of a flat text, as views into it (each token is a run of the text).
std::vector<QStringView> tokenize(QStringView text)
{
    std::vector<QStringView> tokens;
    tokens.reserve(std::size_t(text.size()));
    qsizetype start = 0; // the token being gathered is text[start, i)
    CharClass prev = CharClass::None;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto close = [&] {
        if (i > start)
            tokens.push_back(text.sliced(start, i - start));
    };
    while (i < n) {
        const QChar c = text[i];
        // Function names (all lower-case letters) are tried by length: 2, 3, 4, 5.
        if (c >= u'a' && c <= u'z') {
            const QStringView rest = text.sliced(i);
            bool isFunction = false;
            for (qsizetype len = 2; len <= 5 && len <= rest.size(); ++len) {
                if (functionNamed(rest.first(len)) != Function::Unknown) {
                    close();
                    tokens.push_back(rest.first(len));
                    i += len;
                    start = i;
                    prev = CharClass::Function;
                    isFunction = true;
                    break;
                }
            }
            if (isFunction)
                continue;
        }

        if (c == u'[') {
            // An evaluated bracket value: one number token up to the next "]".
            close();
            qsizetype end = text.indexOf(u']', i + 1);
            if (end < 0)
                end = n;
            if (end > i + 1)
                tokens.push_back(text.sliced(i + 1, end - i - 1));
            i = std::min(end + 1, n);
            start = i;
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
        if (cls != prev) {
            close();
            start = i;
        }
        prev = cls;
        ++i;
    }
    close();
    return tokens;
}

// Whether an operand is taken as a number: a sign or "$" followed by more, or a leading digit, "," or ".".
bool looksNumeric(QStringView t)
{
    if (t.isEmpty())
        return false;
    const QChar c = t[0];
    if (c == u'+' || c == u'-' || c == u'$')
        return t.size() > 1;
    return (c >= u'0' && c <= u'9') || c == u',' || c == u'.';
}

// An integer operand of "%": optional sign, then decimal digits or "$" and hexadecimal digits, 64 bits.
bool readInteger(QStringView t, qint64& value)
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

TExprResult applyFunction(Function f, double& Value, double X, platform::IRandom* Random)
{
    Value = 0;
    switch (f) {
    case Function::Ln:
        if (!(X > 0))
            return kExprDomain;
        Value = std::log(X);
        break;
    case Function::Sin: Value = std::sin(X); break;
    case Function::Cos: Value = std::cos(X); break;
    case Function::Tan: {
        const double c = std::cos(X);
        if (c == 0)
            return kExprDomain;
        Value = std::sin(X) / c;
        break;
    }
    case Function::Ctg: {
        const double s = std::sin(X);
        if (s == 0)
            return kExprDomain;
        Value = std::cos(X) / s;
        break;
    }
    case Function::Abs: Value = std::fabs(X); break;
    case Function::Sqrt:
        if (X < 0)
            return kExprDomain;
        Value = std::sqrt(X);
        break;
    case Function::Round:
        // Doubles from 2^52 on are whole numbers already.
        Value = std::fabs(X) < 4503599627370496.0 ? double(roundHalfEven(X)) : X;
        break;
    case Function::Floor: Value = std::floor(X); break;
    case Function::Trunc: Value = std::trunc(X); break;
    case Function::Frac: Value = X - std::trunc(X); break;
    case Function::Ceil: Value = std::ceil(X); break;
    case Function::Rnd: return drawBelow(X, Value, Random);
    case Function::Unknown: return kExprUnknownFunction;
    }
    return kExprOK;
}

// The value that FormatGeneralFloat's text of `v` reads back as: `v` rounded to 15 significant digits.
double readBack(double v) { return GeneralFloatValue(v); }

// One token as the operator levels read it. Literal tokens keep their text and what reading it gives; a
// value computed by an operator stands for its FormatGeneralFloat text, which every operator reads back
// as the value rounded to 15 digits (so nothing is written as text between two operators).
struct Operand {
    QStringView text;              // a literal token (into the text it was read from)
    bool isLiteral = false;        // false for a computed value
    double raw = 0;                // a computed value as the operator gave it (its text is FormatGeneralFloat(raw))
    double number = 0;             // the token read as a number (valid when readsAsNumber)
    qint64 integer = 0;            // the token read as an integer of "%" (valid when readsAsInteger)
    int child = -1;                // in a kept expression: the bracket group whose value stands here
    char16_t op = 0;               // the token is exactly this operator: ^ / * - + % or !
    Function function = Function::Unknown; // for a token that starts with a letter: the function it names
    bool startsWithLetter = false;
    bool numeric = false;          // looksNumeric
    bool readsAsNumber = false;    // StrToFloatSep reads it
    bool readsAsInteger = false;   // readInteger reads it

    static Operand literal(QStringView token, QChar sep)
    {
        Operand o;
        o.text = token;
        o.isLiteral = true;
        if (token.size() == 1 && QStringView(u"^/*-+%!").contains(token[0])) {
            o.op = token[0].unicode();
            return o; // no letter, and neither a number nor an integer
        }
        o.startsWithLetter = !token.isEmpty() && token[0] >= u'a' && token[0] <= u'z';
        if (o.startsWithLetter)
            o.function = functionNamed(token);
        o.numeric = looksNumeric(token);
        o.readsAsNumber = StrToFloatSep(token, sep, o.number);
        o.readsAsInteger = readInteger(token, o.integer);
        return o;
    }

    static Operand computed(double v)
    {
        Operand o;
        o.raw = v;
        o.number = readBack(v);
        o.numeric = true;
        o.readsAsNumber = true;
        // FormatGeneralFloat writes whole numbers below 1e15 as plain digits; others have a separator or "E".
        o.readsAsInteger = o.number == std::trunc(o.number) && std::fabs(o.number) < 1e15;
        o.integer = o.readsAsInteger ? qint64(o.number) : 0;
        return o;
    }

    [[nodiscard]] QString toText(QChar sep) const { return isLiteral ? text.toString() : FormatGeneralFloat(raw, sep); }
};

// One binary operator. Both operands were taken as numbers; the result is a finite value or an error.
TExprResult applyBinary(char16_t op, const Operand& left, const Operand& right, Operand& result)
{
    if (op == u'%') {
        const qint64 l = left.readsAsInteger ? left.integer : 0;
        if (!right.readsAsInteger || right.integer == 0)
            return kExprDivByZero;
        const qint64 r = right.integer;
        result = Operand::computed(r == -1 ? 0.0 : double(l % r));
        return kExprOK;
    }
    if (!left.readsAsNumber || !right.readsAsNumber)
        return kExprNotANumber;
    const double a = left.number;
    const double b = right.number;
    double v = 0;
    switch (op) {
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
    result = Operand::computed(v);
    return kExprOK;
}

// One scan of a level over the tokens into `out`. Sets `applied` when anything matched.
TExprResult scanLevel(int level, const std::vector<Operand>& tokens, std::vector<Operand>& out,
                      const Context& ctx, bool& applied)
{
    static constexpr char16_t kBinary[] = {u'^', u'/', u'*', u'-', u'+', u'%'}; // levels 3..8
    applied = false;
    out.clear();
    const std::size_t n = tokens.size();
    std::size_t i = 0;
    while (i < n) {
        const Operand& t = tokens[i];
        if (level == 1) {
            if (i + 1 < n && t.startsWithLetter) {
                if (!tokens[i + 1].readsAsNumber)
                    return kExprNotANumber;
                double v = 0;
                if (const TExprResult code = applyFunction(t.function, v, tokens[i + 1].number, ctx.random))
                    return code;
                if (!std::isfinite(v))
                    return kExprNotANumber;
                out.push_back(Operand::computed(v));
                applied = true;
                i += 2;
                continue;
            }
        } else if (level == 2) {
            if (t.op == u'!' && !out.empty()) {
                const Operand& operand = out.back();
                if (!operand.numeric || !operand.readsAsNumber)
                    return kExprNotANumber;
                const double x = operand.number;
                if (x < 0 || x >= kMaxFactorialArgument + 1)
                    return kExprOutOfRange;
                std::uint64_t product = 1;
                for (int k = 2; k <= int(x); ++k)
                    product *= std::uint64_t(k);
                out.back() = Operand::computed(double(product));
                applied = true;
                ++i;
                continue;
            }
        } else if (t.op == kBinary[level - 3]) {
            if (i + 1 >= n)
                return kExprOutOfRange; // missing right operand
            // An operator at the start has itself as left operand, which is no number.
            const Operand& left = out.empty() ? t : out.back();
            const Operand& right = tokens[i + 1];
            if (!left.numeric || !right.numeric)
                return kExprNotANumber;
            Operand result;
            if (const TExprResult code = applyBinary(t.op, left, right, result))
                return code;
            if (out.empty())
                out.push_back(result);
            else
                out.back() = result;
            applied = true;
            i += 2;
            continue;
        }
        out.push_back(t);
        ++i;
    }
    return kExprOK;
}

// Applies the operator levels to `tokens` (`spare` is working room of the same capacity); the value is then
// the first token.
// Whether a scan of `level` can apply anything to `tokens`: a function name before another token, a "!"
// after another token, or the level's binary operator. A scan without such a token copies the tokens as
// they are.
bool levelCanApply(int level, const std::vector<Operand>& tokens)
{
    static constexpr char16_t kBinary[] = {u'^', u'/', u'*', u'-', u'+', u'%'}; // levels 3..8
    const std::size_t n = tokens.size();
    if (level == 1) {
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (tokens[i].startsWithLetter)
                return true;
        return false;
    }
    const std::size_t from = level == 2 ? 1 : 0;
    const char16_t op = level == 2 ? u'!' : kBinary[level - 3];
    for (std::size_t i = from; i < n; ++i)
        if (tokens[i].op == op)
            return true;
    return false;
}

TExprResult applyLevels(std::vector<Operand>& tokens, std::vector<Operand>& spare, const Context& ctx)
{
    for (int level = 1; level <= 8 && tokens.size() > 1; ++level) {
        bool applied = true;
        while (applied && tokens.size() > 1 && levelCanApply(level, tokens)) {
            if (const TExprResult code = scanLevel(level, tokens, spare, ctx, applied))
                return code;
            tokens.swap(spare);
        }
    }
    return kExprOK;
}

// Evaluates a text without round brackets (bracket values already written as "[value]"); an empty text has
// the empty value.
TExprResult evaluateFlat(const QString& text, const Context& ctx, QString& value)
{
    const QString flat = normalise(text);
    const std::vector<QStringView> texts = tokenize(flat);
    std::vector<Operand> tokens;
    tokens.reserve(texts.size());
    for (const QStringView t : texts)
        tokens.push_back(Operand::literal(t, ctx.sep));
    std::vector<Operand> spare;
    spare.reserve(tokens.size());
    if (const TExprResult code = applyLevels(tokens, spare, ctx))
        return code;
    value = tokens.empty() ? QString() : tokens.front().toText(ctx.sep);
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

// Marks the bracket value of a group in the flat texts of a kept expression: "[" kGroupMark index "]".
constexpr char16_t kGroupMark = u'\xE000';

/// An expression text read once: its bracket groups as token lists (innermost first, the whole text last),
/// each group's value standing as one token in the group around it. Evaluating it again gives what reading
/// the text again would, since a bracket value (a number's text, or empty) never meets the normalisation's
/// patterns. Texts that hold square brackets of their own (whose tokens can reach into a bracket value), or
/// the mark, keep being evaluated as text.
class KeptExpression
{
public:
    KeptExpression(const QString& Expr, QChar sep) : m_expr(Expr), m_sep(sep) { read(); }

    [[nodiscard]] const QString& expression() const { return m_expr; }
    [[nodiscard]] QChar separator() const { return m_sep; }

    TExprResult evaluate(QString& Res, platform::IRandom* random)
    {
        Res = m_res;
        if (m_code != kExprOK)
            return m_code;
        const Context ctx{m_sep, random};
        QString value;
        if (m_asText) {
            QString flat;
            if (const TExprResult code = evaluateGroups(m_lowered, ctx, flat))
                return code;
            Res = flat;
            if (const TExprResult code = evaluateFlat(flat, ctx, value))
                return code;
        } else {
            for (std::size_t g = 0; g < m_groups.size(); ++g) {
                m_work.assign(m_groups[g].tokens.begin(), m_groups[g].tokens.end());
                for (Operand& o : m_work)
                    if (o.child >= 0)
                        o = m_values[std::size_t(o.child)];
                if (const TExprResult code = applyLevels(m_work, m_spare, ctx))
                    return code;
                if (!m_work.empty())
                    m_values[g] = m_work.front();
            }
            const Group& whole = m_groups.back();
            value = whole.tokens.empty() ? QString() : m_values.back().toText(m_sep);
        }
        Res = value;
        // The result must be a number: a leftover such as a lone name or "1.2.3" is not a value.
        if (value.isEmpty())
            return kExprEmpty;
        double check = 0;
        if (!looksNumeric(value) || !StrToFloatSep(value, m_sep, check))
            return kExprNotANumber;
        return kExprOK;
    }

private:
    struct Group {
        QString flat;                 // the normalised text, which the literal operands point into
        std::vector<Operand> tokens;
    };

    void read()
    {
        m_res = m_expr;
        if (m_expr.isEmpty()) {
            m_code = kExprEmpty;
            return;
        }
        QString text = m_expr;
        if (text.endsWith(u'='))
            text.chop(1);
        if (!bracketsBalanced(text)) {
            m_code = kExprUnbalanced;
            return;
        }
        text.remove(u' ');
        text = replaceConstants(text, m_sep);
        m_res = text;
        if (text.isEmpty()) {
            m_code = kExprEmpty;
            return;
        }
        m_lowered = lowerAscii(text);
        m_asText = m_lowered.contains(u'[') || m_lowered.contains(u']') || m_lowered.contains(QChar(kGroupMark));
        if (m_asText)
            return;

        // The flat text of each open group, gathered in runs of the text between brackets.
        std::vector<QString> stack(1);
        const QStringView lowered = m_lowered;
        qsizetype run = 0;
        for (qsizetype i = 0; i < lowered.size(); ++i) {
            const QChar c = lowered[i];
            if (c != u'(' && c != u')')
                continue;
            stack.back() += lowered.sliced(run, i - run);
            run = i + 1;
            if (c == u'(') {
                stack.emplace_back();
                stack.back().reserve(lowered.size() - i);
            } else {
                const int index = addGroup(stack.back());
                stack.pop_back();
                QString& outer = stack.back();
                if (m_groups[std::size_t(index)].tokens.empty()) {
                    outer += u"[]";
                } else {
                    outer += u'[';
                    outer += QChar(kGroupMark);
                    outer += QString::number(index);
                    outer += u']';
                }
            }
        }
        stack.back() += lowered.sliced(run);
        addGroup(stack.front());
        std::size_t most = 0;
        for (const Group& g : m_groups)
            most = std::max(most, g.tokens.size());
        m_work.reserve(most);
        m_spare.reserve(most);
        m_values.resize(m_groups.size());
    }

    int addGroup(const QString& flat)
    {
        Group& g = m_groups.emplace_back();
        g.flat = normalise(flat);
        const std::vector<QStringView> texts = tokenize(g.flat);
        g.tokens.reserve(texts.size());
        for (const QStringView t : texts) {
            Operand o = Operand::literal(t, m_sep);
            if (!t.isEmpty() && t[0] == QChar(kGroupMark))
                o.child = QStringView(t).sliced(1).toInt();
            g.tokens.push_back(o);
        }
        return int(m_groups.size() - 1);
    }

    QString m_expr;
    QChar m_sep;
    TExprResult m_code = kExprOK; // decided while reading: an empty or unbalanced text
    QString m_res;                // what Res holds when evaluating stops before any group is evaluated
    QString m_lowered;
    bool m_asText = false;
    std::vector<Group> m_groups;
    // Working room of every evaluation, reserved once.
    std::vector<Operand> m_work;
    std::vector<Operand> m_spare;
    std::vector<Operand> m_values;
};

/// The expressions this thread evaluated last, by text. The play loop evaluates the same texts on every
/// pass; texts with changing variable values come and go, so the store is emptied when it grows large.
KeptExpression& keptExpression(const QString& Expr, QChar sep)
{
    constexpr qsizetype kMaxKept = 512;
    thread_local QHash<QString, std::shared_ptr<KeptExpression>> kept;
    auto it = kept.find(Expr);
    if (it != kept.end() && it.value()->separator() == sep)
        return *it.value();
    if (kept.size() >= kMaxKept)
        kept.clear();
    auto made = std::make_shared<KeptExpression>(Expr, sep);
    kept.insert(Expr, made);
    return *made;
}

} // namespace

TExprResult EvaluateFunction(const QString& Name, double& Value, double X, platform::IRandom* Random)
{
    return applyFunction(functionNamed(Name), Value, X, Random);
}

TExprResult EvaluateExpression(const QString& Expr, QString& Res, QChar DecimalSep, platform::IRandom* Random)
{
    return keptExpression(Expr, DecimalSep).evaluate(Res, Random);
}

TExprResult EvaluateExpression(const QString& Expr, QString& Res)
{
    return EvaluateExpression(Expr, Res, SystemDecimalSeparator());
}

QString CalculationExpression(const QString& Text)
{
    QString expr = Text;
    // The blanks of the ASCII range: space, tab, line feed, vertical tab, form feed, carriage return.
    expr.removeIf([](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); });
    if (expr.startsWith(u'*') || expr.startsWith(u'+') || expr.startsWith(u'-') || expr.startsWith(u'/'))
        expr.prepend(u'0');
    return expr;
}

} // namespace qv
