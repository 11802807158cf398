// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/VarCondDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorChecks.h"
#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QComboBox>
#include <QLabel>

namespace qv {

namespace {
/// stored: never renumber
constexpr TActionType kKindCondition = 26;
constexpr int kTextCaption = 1360;
/// The conditions, texts 1366 to 1381; the index is stored. stored: never renumber
constexpr int kFirstConditionText = 1366;
constexpr int kConditionCount = 16;
/// "RegEx": the value is a regular expression.
constexpr int kConditionRegEx = 14;
/// "Value is defined" reads no value.
constexpr int kConditionDefined = 15;

/// A jump row of a group: "Go to", the combo, the trailing text.
JumpTargetCombo* jumpRow(FormBuilder group, const char* lead, const char* combo, const char* trail,
                         const QString& emptyDefault)
{
    FormBuilder row = group.row();
    row.label(lead, 814);
    JumpTargetCombo* target = row.target(combo, emptyDefault);
    target->setMinimumWidth(160);
    row.label(trail, 815);
    row.stretch();
    return target;
}
} // namespace

TVarCondDlg::TVarCondDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("VarCondDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    FormBuilder form(*this);
    form.label("Label1", 1361);
    FormBuilder varRow = form.row();
    varRow.label("Label2", 1342);
    VarCombo = varRow.variableCombo("VarCombo");
    VarCombo->setMinimumWidth(180);
    varRow.stretch();
    FormBuilder cond = form.group("CondGroup", 1362);
    CondCombo = cond.combo("CondCombo", kFirstConditionText, kConditionCount);
    CondCombo->setCurrentIndex(0);
    ValLbl = cond.label("ValLbl", 1363);
    ValEdit = cond.rich("ValEdit", true);
    LabelCombo = jumpRow(form.group("FoundGroup", 1364), "JumpActLbl1", "LabelCombo", "JumpActLbl2", kTargetNext);
    JumpCombo = jumpRow(form.group("TimeoutGroup", 1365), "JumpLbl1", "JumpCombo", "JumpLbl2", kTargetEnd);
    LabelCombo->SetTarget(kTargetNext);
    JumpCombo->SetTarget(kTargetEnd);
    form.stretch();

    m_parts = new EscapedParts(&TMacroAction::fText, u'|', {VarCombo, ValEdit}, QString());
    m_parts->setParent(this);
    const auto readsValue = [this] { return CondCombo->currentIndex() != kConditionDefined; };
    enableWhen(ValEdit, readsValue);
    enableWhen(ValLbl, readsValue);
    VarCombo->setFocus(Qt::OtherFocusReason);
    setMinimumWidth(400);
}

void TVarCondDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* a = MacroAction();
    if (!a)
        return;
    m_parts->load(*a);
    CondCombo->setCurrentIndex(a->Param1() >= 0 && a->Param1() < kConditionCount ? a->Param1() : -1);
    QString met = a->TargetLabel();
    QString otherwise = a->TimeoutLabel();
    if (IsNewAction()) {
        const QVariantMap& memory = EditorContext().memory(kKindCondition);
        met = memory.value(QLatin1String(LastCondTarget), QString(kTargetNext)).toString();
        otherwise = memory.value(QLatin1String(LastCondElseTarget), QString(kTargetEnd)).toString();
    }
    LabelCombo->FillTargets();
    JumpCombo->FillTargets();
    LabelCombo->SetTarget(met);
    JumpCombo->SetTarget(otherwise);
}

bool TVarCondDlg::CloseQuery(int result)
{
    if (result != Accepted)
        return true;
    if (!AcceptRequiredName(*this, VarCombo->currentText(), QStringLiteral("The variable name"))
        || !AcceptEscapedParts(*this, *m_parts))
        return false;
    return CondCombo->currentIndex() != kConditionRegEx || AcceptPattern(*this, ValEdit->GetText());
}

void TVarCondDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    a->SetActionType(kKindCondition);
    m_parts->save(*a);
    a->SetParam1(std::max(CondCombo->currentIndex(), 0));
    a->SetTimeoutLabel(JumpCombo->Target());
    a->SetTargetLabel(LabelCombo->Target());
    QVariantMap& memory = EditorContext().memory(kKindCondition);
    memory.insert(QLatin1String(LastCondTarget), a->TargetLabel());
    memory.insert(QLatin1String(LastCondElseTarget), a->TimeoutLabel());
    a->SetCount(1);
}

} // namespace qv
