// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/GotoDlg.h"

#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QLabel>

namespace qv {

namespace {
// Edits a jump action whose target is picked or typed in one combo and bound to the action's
// fText. A change of the combo's text runs LabelComboChange, which shows or hides the warning row
// without holding up saving. SaveMacroAction sets the kind and leaves the rest to the base class.
constexpr int kKind = 11;
constexpr int kTextCaption = 810;
constexpr int kTextIntro = 811;
constexpr int kTextLabel = 812;
/// No number of the language table words this warning.
const QLatin1String kTextUnknownLabel("No action of this macro has this label yet: playback stops here "
                                      "unless the label is written before it plays.");
} // namespace

TGotoDlg::TGotoDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("GotoDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    FormBuilder form(*this);
    form.label("Label1", kTextIntro);
    FormBuilder row = form.row();
    row.label("Label3", kTextLabel);
    m_labelCombo = row.target("LabelCombo", QString());
    m_labelCombo->setMinimumWidth(200);
    m_warning = form.warning("WarnImg", "WarnLbl", 0, kTextUnknownLabel);
    form.stretch();
    addBinding(new TargetBinding(m_labelCombo, &TMacroAction::fText));
    // The signal also fires for text set by code, so a loaded target updates the warning without a
    // call of its own.
    connect(m_labelCombo, &QComboBox::currentTextChanged, this, &TGotoDlg::LabelComboChange);
}

void TGotoDlg::LabelComboChange()
{
    m_warning.SetShown(m_labelCombo->NamesUnknownLabel());
}

void TGotoDlg::SaveMacroAction()
{
    if (TMacroAction* action = MacroAction())
        action->SetActionType(kKind);
    TMacroDlg::SaveMacroAction();
}

} // namespace qv
