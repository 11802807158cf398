// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EditorChecks.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorMessage.h"
#include "model/DialogService.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/VariableTokens.h"

#include <QWidget>

namespace qv {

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
            VariableStore().AddVarName(*answer);
            return answer;
        }
        typed = *answer; // asked again with the refused name, to mend rather than retype
    }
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
