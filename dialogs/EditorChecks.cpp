// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EditorChecks.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorMessage.h"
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

bool AcceptEscapedParts(const QWidget& Editor, const EscapedParts& Parts)
{
    if (Parts.RoundTrips())
        return true;
    ShowEditorMessage(Editor, QStringLiteral("This text cannot be saved as it is: the value after the name must "
                                             "not begin with \"|\"."));
    return false;
}

} // namespace qv
