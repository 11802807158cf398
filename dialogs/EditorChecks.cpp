// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EditorChecks.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorMessage.h"
#include "model/DialogService.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/VariableTokens.h"
#include "model/expr/MathExpression.h"

#include <QRegularExpression>
#include <QWidget>

namespace qv {

// Judges what a user typed before an editor accepts it. The accepting checks share one shape:
// return true for usable input, otherwise show a single message through ShowEditorMessage and
// return false, leaving the input as it was. The range test only answers and shows nothing. The
// name prompt keeps asking until AcceptVariableName passes the answer or the user gives up, and
// then adds the name to the known variables.
bool AcceptVariableName(const QWidget& Editor, const QString& Name)
{
    // A closing backslash would escape the closer of the name's placeholder, which then never ends.
    if (!Name.contains(kVarTokenCloser) && !Name.endsWith(u'\\'))
        return true;
    ShowEditorMessage(Editor, QStringLiteral("\"%1\" cannot be a variable name: a variable name must not contain "
                                             "\"}\" nor end in \"\\\".")
                                  .arg(Name));
    return false;
}

std::optional<QString> AskNewVariableName(const QWidget& Editor)
{
    constexpr int kTextNewVariable = 1793;
    constexpr int kTextVariableName = 1794;
    IDialogService* dialogs = EditorContext().DialogService;
    if (!dialogs)
        return std::nullopt;
    QString typed;
    for (;;) {
        const std::optional<QString> answer =
            dialogs->ShowInputBox({UiText(kTextNewVariable), UiText(kTextVariableName), typed});
        // A blank answer names nothing, as IsVariableName reads it.
        if (!answer || answer->trimmed().isEmpty())
            return std::nullopt;
        if (AcceptVariableName(Editor, *answer)) {
            // Trimming served only the blank test above: the name is stored and returned exactly
            // as typed, outer spaces included.
            VariableStore().AddVarName(*answer);
            return answer;
        }
        typed = *answer; // asked again with the refused name, to mend rather than retype
    }
}

bool IsWholeNumberOutside(const QString& Text, qint64 Minimum, qint64 Maximum)
{
    // Text such as "1.5" or a variable name does not match and so is never reported as outside,
    // whatever the limits are.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = Text.trimmed();
    if (!whole.match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Digits too long for 64 bits clear ok and leave value at 0. Without the !ok test,
    // 99999999999999999999 would pass as being within 0..100.
    return !ok || value < Minimum || value > Maximum;
}

bool AcceptRequiredName(const QWidget& Editor, const QString& Name, const QString& What)
{
    if (!Name.trimmed().isEmpty())
        return true;
    ShowEditorMessage(Editor, QStringLiteral("%1 must be given: the action cannot work without it.").arg(What));
    return false;
}

bool AcceptCalculation(const QWidget& Editor, const QString& Expression)
{
    // Each placeholder as a number; the rest as playback prepares it.
    static const QRegularExpression placeholder(QRegularExpression::escape(kVarTokenOpener) + QStringLiteral("[^}]*\\}"));
    QString withValues = Expression;
    // Must be read before the replacement, which removes the placeholders it looks for.
    const bool variables = withValues.contains(placeholder);
    withValues.replace(placeholder, QStringLiteral("1"));
    const QString expr = CalculationExpression(withValues);
    // Starts as kExprEmpty so that an empty expression, which skips the evaluator, is still
    // reported as empty.
    TExprResult code = kExprEmpty;
    if (!expr.isEmpty()) {
        QString value;
        code = EvaluateExpression(expr, value);
    }
    if (code == kExprOK || (variables && code != kExprUnbalanced && code != kExprEmpty))
        return true;
    QString fault;
    switch (code) {
    case kExprUnbalanced: fault = QStringLiteral("its round brackets do not pair up"); break;
    case kExprEmpty: fault = QStringLiteral("it is empty"); break;
    case kExprUnknownFunction: fault = QStringLiteral("it names a function that does not exist"); break;
    case kExprDomain: fault = QStringLiteral("a function gets a value outside its domain"); break;
    case kExprDivByZero: fault = QStringLiteral("it divides by zero"); break;
    case kExprOutOfRange: fault = QStringLiteral("an operand is missing or a value is out of range"); break;
    default: fault = QStringLiteral("a part of it is not a number"); break;
    }
    ShowEditorMessage(Editor, QStringLiteral("The expression cannot be calculated: %1.").arg(fault));
    return false;
}

bool AcceptPattern(const QWidget& Editor, const QString& Pattern)
{
    if (Pattern.contains(kVarTokenOpener))
        return true;
    const QRegularExpression re(Pattern);
    if (re.isValid())
        return true;
    // patternErrorOffset counts from 0; adding 1 makes the first character number 1 in the
    // message.
    ShowEditorMessage(Editor, QStringLiteral("The regular expression cannot be read: %1 (at character %2).")
                                  .arg(re.errorString())
                                  .arg(re.patternErrorOffset() + 1));
    return false;
}

bool AcceptEscapedParts(const QWidget& Editor, const EscapedParts& Parts)
{
    if (Parts.RoundTrips())
        return true;
    ShowEditorMessage(Editor, QStringLiteral("This text cannot be saved as it is: the value after the name must "
                                             "not begin with \"|\"."));
    return false;
}

} // namespace qv
