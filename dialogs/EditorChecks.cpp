// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EditorChecks.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorContext.h"
#include "model/DialogService.h"
#include "model/Translate.h"
#include "model/VariableTokens.h"

namespace qv {

namespace {

constexpr int kTextWarningCaption = 20;
constexpr int kTextOK = 14;

bool refuse(const QString& Reason)
{
    if (IDialogService* dialogs = EditorContext().DialogService) {
        ButtonsDlgRequest refusal;
        refusal.Caption = UiText(kTextWarningCaption);
        refusal.Text = Reason;
        refusal.ButtonNames = {UiText(kTextOK)};
        refusal.ButtonValues = {mrOk};
        refusal.DefaultResult = mrOk;
        refusal.StayOnTop = true;
        dialogs->ShowButtonsDlg(refusal);
    }
    return false;
}

} // namespace

bool AcceptVariableName(const QString& Name)
{
    if (!Name.contains(kVarTokenCloser))
        return true;
    return refuse(QStringLiteral("\"%1\" cannot be a variable name: a variable name must not contain \"}\".")
                      .arg(Name));
}

bool AcceptEscapedParts(const EscapedParts& Parts)
{
    if (Parts.RoundTrips())
        return true;
    return refuse(QStringLiteral("This text cannot be saved as it is: the value after the name must not begin "
                                 "with \"|\"."));
}

} // namespace qv
