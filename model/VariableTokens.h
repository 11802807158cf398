// SPDX-License-Identifier: GPL-3.0-or-later
// Variable placeholders in action texts: "{#get NAME}" stands for the text value of variable NAME.
//
// Grammar. The opener "{#get " (with the space) or the closer "}" counts only when the run of backslashes
// directly before it has even length. Outside a placeholder an opener starts one; inside, the next closer
// ends it; an opener inside a placeholder and a closer outside one are plain text; an opener without a later
// closer leaves the rest plain. The name is the token without its first six and its last character.
//
// Plain text between placeholders is decoded in two steps: (1) before a placeholder, the run of
// backslashes at the end of the part is halved; (2) every run of n backslashes directly before "{#" becomes
// n / 2 backslashes. The last part of a text gets step 2 only. So "\{#get x}" reads as the literal opener,
// name and closer, and "path\\{#get DIR}" as "path\" followed by the value of DIR.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace qv {

inline constexpr QStringView kVarTokenOpener = u"{#get ";
inline constexpr QStringView kVarTokenCloser = u"}";

/// One piece of a scanned text: a plain part as written (not decoded) or a whole placeholder token.
struct TVariableTextPart {
    QString Text;
    bool IsVariable = false;
};

/// Cuts `Text` into plain parts and placeholder tokens, in order. Each placeholder is preceded by a plain
/// part (possibly empty); a last plain part follows only when characters are left after the last token.
[[nodiscard]] std::vector<TVariableTextPart> ScanVariableTokens(const QString& Text);

/// The variable name of a placeholder token: without its first six and its last character; empty for a
/// token of 7 characters or fewer.
[[nodiscard]] QString VariableTokenName(const QString& Token);

/// "{#get " + Name + "}".
[[nodiscard]] QString MakeVariableToken(const QString& Name);

/// Decoding step 1 for a plain part that a placeholder follows: its trailing run of n backslashes becomes
/// n / 2 + n % 2 backslashes.
[[nodiscard]] QString HalveTrailingBackslashes(const QString& Part);

/// Decoding step 2: every run of n backslashes directly before "{#" becomes n / 2 backslashes.
[[nodiscard]] QString DecodeOpenerEscapes(const QString& Part);

using TVariableResolver = std::function<QString(const QString& Name)>;

/// `Text` with every placeholder replaced by Resolve(name) and the plain parts decoded. An empty text or an
/// empty Resolve gives `Text` unchanged.
[[nodiscard]] QString ExpandVariableTokens(const QString& Text, const TVariableResolver& Resolve);

using TVariableTokenCallback = std::function<void(const QString& Part, bool IsVariable, bool& Stop)>;

/// Calls `Callback` in text order with each decoded plain part before a placeholder (also an empty one,
/// IsVariable false), each placeholder's name (IsVariable true), and the decoded last plain part when
/// characters are left. Stops as soon as the callback sets Stop. Nothing for an empty text or callback.
void ForEachVariableToken(const QString& Text, const TVariableTokenCallback& Callback);

} // namespace qv
