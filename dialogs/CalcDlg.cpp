// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/CalcDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorChecks.h"
#include "dialogs/FormBuilder.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QComboBox>
#include <QLabel>

namespace qv {

namespace {
/// stored: never renumber
constexpr TActionType kKindCalculation = 35;
constexpr int kTextCaption = 1650;
} // namespace

TCalcDlg::TCalcDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("CalcDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    FormBuilder form(*this);
    form.label("Label1", 1651)->setWordWrap(true);
    form.label("Label4", 1652);
    InputEdit = form.rich("InputEdit", false);
    form.label("Label3", 1653);
    VarCombo = form.variableCombo("VarCombo");
    // Both fields are plain text members, so bindings carry them in both directions and this class
    // needs no load code of its own. The dialog owns the bindings.
    addBinding(new TextBinding(InputEdit, &TMacroAction::fText));
    addBinding(new TextBinding(VarCombo, &TMacroAction::fTargetLabel));
    InputEdit->setFocus(Qt::OtherFocusReason);
    setMinimumSize(360, 260);
    resize(420, 300);
}

bool TCalcDlg::CloseQuery(int result)
{
    // Only an accepted close is checked. The checks run left to right and stop at the first that
    // fails, so an empty variable name is dealt with before the name's form is looked at.
    return result != Accepted
           || (AcceptCalculation(*this, InputEdit->GetText())
               && AcceptRequiredName(*this, VarCombo->currentText(), QStringLiteral("The variable for the result"))
               && AcceptVariableName(*this, VarCombo->currentText()));
}

void TCalcDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    // Kind and count are fixed for this editor and overwrite whatever the action held. Without an
    // action there is nothing to stamp.
    if (TMacroAction* a = MacroAction()) {
        a->SetActionType(kKindCalculation);
        a->SetCount(1);
    }
}

} // namespace qv
