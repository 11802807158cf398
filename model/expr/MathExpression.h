// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator of the calculation action: evaluates a numeric expression typed by the user (after variable
// placeholders were replaced) and gives the result as text.
//
// The evaluator works on text: bracket groups are evaluated first and replaced by "[value]", the flat rest is
// cut into tokens, and operators are applied level by level, each level to completion from left to right:
// functions, "!", "^", "/", "*", "-", "+", "%". Every intermediate value is written back as text in the
// program's general number format (FormatGeneralFloat, 15 significant digits), so 1/3*3 gives
// 0.999999999999999. Because of the level order, 7%3+1 is 7 % 4 and 2^3^2 is 64.
//
// A text is read once and kept (per thread, the last few hundred texts): evaluating it again only applies
// the operators to its kept tokens, with the same results and codes as reading it anew.
//
// Any thread: each thread keeps its own texts; the random generator of "rnd" is the only shared state.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

namespace qv {

namespace platform {
class IRandom;
}

/// Result code of EvaluateExpression and EvaluateFunction (16 bits).
using TExprResult = std::uint16_t;
inline constexpr TExprResult kExprOK = 0;
/// The round brackets are not balanced.
inline constexpr TExprResult kExprUnbalanced = 1;
/// The expression is empty (also after removing blanks).
inline constexpr TExprResult kExprEmpty = 2;
/// Unknown function name.
inline constexpr TExprResult kExprUnknownFunction = 3;
/// Argument outside a function's domain: ln of a number not above 0, sqrt of a negative number, tan where the
/// cosine is 0, ctg where the sine is 0.
inline constexpr TExprResult kExprDomain = 4;
/// Division or remainder by zero, or a remainder by a number that is not an integer.
inline constexpr TExprResult kExprDivByZero = 5;
/// A value out of range: a missing operand, the factorial of a negative number or of a number above 20 (whose
/// product does not fit 64 bits), or a negative base raised to an exponent strictly between 0 and 1.
inline constexpr TExprResult kExprOutOfRange = 6;
/// An operand is not a number (also a number that does not read, or a non-finite intermediate value).
inline constexpr TExprResult kExprNotANumber = 7;

/// The largest n whose factorial n! the evaluator computes.
inline constexpr int kMaxFactorialArgument = 20;

/// Evaluates `Expr` with `DecimalSep` as the decimal separator of every number read or written. `Random`
/// draws the values of "rnd"; when null, a process-wide generator seeded once is used. On success `Res` is
/// the value as text and the result is kExprOK; after an error `Res` holds partly processed text that
/// callers must not use (the calculation action stores "0").
TExprResult EvaluateExpression(const QString& Expr, QString& Res, QChar DecimalSep,
                               platform::IRandom* Random = nullptr);

/// EvaluateExpression with the user's decimal separator (SystemDecimalSeparator).
TExprResult EvaluateExpression(const QString& Expr, QString& Res);

/// The expression a calculation action evaluates from its text (placeholders already replaced): the ASCII
/// blanks (space, tab, line breaks, vertical tab, form feed) removed, and a "0" in front of a leading "*", "+", "-" or "/". Empty when nothing is left.
[[nodiscard]] QString CalculationExpression(const QString& Text);

/// Applies function `Name` (lower case) to `X`: ln, sin, cos (radians), tan, ctg, abs, sqrt, round (halves to
/// even), floor, trunc, frac, ceil, rnd (an integer from 0 up to, not including, ceil(X); 0 when that is not
/// above 0). `Value` starts at 0. Unknown names give kExprUnknownFunction.
TExprResult EvaluateFunction(const QString& Name, double& Value, double X, platform::IRandom* Random = nullptr);

} // namespace qv
