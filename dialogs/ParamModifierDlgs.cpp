// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ParamModifierDlgs.h"

#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <limits>

namespace qv {

namespace {

/// The kinds. stored: never renumber
constexpr TActionType kKindRandom = 21;
constexpr TActionType kKindIncrement = 22;
constexpr TActionType kKindGetVar = 25;

/// The value of from, to and the increment in a new action.
constexpr int kNewValue = 2000;

/// Random and increment list the fields 9 to 16 (texts from 1242 on), then "Text" (field 1), which is appended
/// when the editor shows, after the form was translated.
constexpr int kFirstNumberFieldText = 1242;
// This count is also the index of the "Text" entry: the number fields take entries 0 to 7, so the
// appended entry is number 8.
constexpr int kNumberFieldCount = 8;
constexpr int kFirstNumberField = 9;
constexpr int kTextFieldText = 1234;
/// Get-var lists the fields 1 to 17 (texts from 1234 on).
constexpr int kGetVarFieldCount = 17;

// Turns a stored field number into a list entry: field 12 gives 12 - 9 = entry 3. Text is tested
// first because its number lies below the range and would otherwise fall back to entry 0.
int numberFieldEntry(std::int32_t field)
{
    if (field == std::int32_t(Field::Text))
        return kNumberFieldCount;
    const int entry = int(field) - kFirstNumberField;
    // Below 9 the first entry; a field the list does not hold (a hand-made file) too.
    return entry >= 0 && entry < kNumberFieldCount ? entry : 0;
}

// The way back: entry 3 gives field 12 and entry 8 gives Text. A combo without a selection reports
// -1, which is raised to 0 and so stored as field 9.
std::int32_t numberEntryField(int entry)
{
    if (entry == kNumberFieldCount)
        return std::int32_t(Field::Text);
    return std::int32_t(std::max(entry, 0) + kFirstNumberField);
}

void appendTextEntry(QComboBox* fields)
{
    // The entry is added only while the list holds exactly its eight built entries, so a second
    // load of the same editor does not add it twice.
    if (fields->count() == kNumberFieldCount)
        fields->addItem(UiText(kTextFieldText));
}

} // namespace

// ---- shared ----

TParamModifierDlg::TParamModifierDlg(TActionType Kind, int CaptionId, int ExplanationId, QWidget* parent)
    : TMacroDlg(parent), m_kind(Kind)
{
    SetTag(this, CaptionId);
    setWindowTitle(UiText(CaptionId));
    FormBuilder form(*this);
    Label1 = form.label("Label1", ExplanationId);
    Label1->setWordWrap(true);
    setMinimumWidth(380);
}

// Sets FieldCombo, EndLbl and LabelCombo, which have no value before this call. The derived
// constructors call it last, so these rows come below their own controls and exist before the
// first load or save.
void TParamModifierDlg::BuildShared(FormBuilder& Form, int FirstFieldText, int FieldCount)
{
    FormBuilder fieldRow = Form.row();
    fieldRow.label("Label4", 1228);
    FieldCombo = fieldRow.combo("FieldCombo", FirstFieldText, FieldCount);
    FieldCombo->setCurrentIndex(0);
    fieldRow.stretch();
    FormBuilder labelRow = Form.row();
    EndLbl = labelRow.label("EndLbl", 1273);
    LabelCombo = labelRow.target("LabelCombo", kTargetNext);
    LabelCombo->setEditText(UiText(1142)); // "Next"
    Form.stretch();
}

// Derived editors call this first and then fill their own controls. The list entry comes from the
// virtual FieldEntry, because the editors number their lists differently.
void TParamModifierDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* a = MacroAction();
    if (!a)
        return;
    EndLbl->setVisible(!IsDevAction());
    LabelCombo->setVisible(!IsDevAction());
    FieldCombo->setCurrentIndex(FieldEntry(a->Param5()));
    LabelCombo->FillTargets();
    // An action without a stored label shows the target for the next action instead of an empty
    // box.
    LabelCombo->SetTarget(a->TargetLabel().isEmpty() ? QString(kTargetNext) : a->TargetLabel());
}

// Writes what the editors have in common, then the derived editor adds its own parameters. With no
// action nothing is written.
void TParamModifierDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    // The kind is written on each save, so an action that had another kind takes on this editor's
    // kind.
    a->SetActionType(m_kind);
    a->SetParam5(EntryField(FieldCombo->currentIndex()));
    // For a sub-action the label row is hidden, so its text is ignored and the fixed target is
    // stored.
    a->SetTargetLabel(IsDevAction() ? QString(kTargetThis) : LabelCombo->Target());
    a->SetCount(1);
}

// ---- randomize ----

TRandomDlg::TRandomDlg(QWidget* parent)
    : TParamModifierDlg(kKindRandom, 1280, 1281, parent)
{
    setObjectName(QStringLiteral("RandomDlg"));
    FormBuilder form(*this);
    FormBuilder range = form.row();
    range.label("Label2", 1282);
    // Both ends accept the full range of int, so a stored 32-bit value is shown without being
    // clamped.
    FromValueEdit = range.spin("FromValueEdit", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    range.label("Label3", 1283);
    ToValueEdit = range.spin("ToValueEdit", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    range.stretch();
    FromValueEdit->setValue(kNewValue);
    ToValueEdit->setValue(kNewValue);
    IncCheck = form.check("IncCheck", 1284);
    SameCheck = form.check("SameCheck", 1285);
    SameCheck->setChecked(true);
    BuildShared(form, kFirstNumberFieldText, kNumberFieldCount);
}

void TRandomDlg::LoadMacroAction()
{
    // This must come before the shared load, which selects the stored entry: an action on Text
    // needs entry 8 to be in the list by then.
    appendTextEntry(FieldCombo);
    TParamModifierDlg::LoadMacroAction();
    const TMacroAction* a = MacroAction();
    if (!a)
        return;
    // A new action keeps the form's 2000 to 2000.
    if (!IsFreshAction()) {
        FromValueEdit->setValue(a->Param1());
        ToValueEdit->setValue(a->Param2());
    }
    // The two halves of fParam4 are independent: 1 ticks IncCheck and SameCheck, 65536 (high half
    // 1) unticks both, and 0 ticks SameCheck alone.
    IncCheck->setChecked(LoWord(a->Param4()) == 1);
    SameCheck->setChecked(HiWord(a->Param4()) == 0);
}

void TRandomDlg::SaveMacroAction()
{
    TParamModifierDlg::SaveMacroAction();
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    a->SetParam1(FromValueEdit->value());
    a->SetParam2(ToValueEdit->value());
    // SameCheck is stored inverted, so a ticked box gives 0 in the high half. IncCheck ticked with
    // SameCheck unticked gives 65537.
    a->SetParam4(MakeLong(IncCheck->isChecked() ? 1 : 0, SameCheck->isChecked() ? 0 : 1));
}

int TRandomDlg::FieldEntry(std::int32_t Field) const
{
    return numberFieldEntry(Field);
}

std::int32_t TRandomDlg::EntryField(int Entry) const
{
    return numberEntryField(Entry);
}

// ---- increment ----

TIncDlg::TIncDlg(QWidget* parent)
    : TParamModifierDlg(kKindIncrement, 1270, 1271, parent)
{
    setObjectName(QStringLiteral("IncDlg"));
    FormBuilder form(*this);
    FormBuilder valueRow = form.row();
    valueRow.label("Label2", 1272);
    // QSpinBox clamps what it is given to this range: a stored 70000 would show as 65535.
    ValueEdit = valueRow.spin("ValueEdit", -65534, 65535);
    valueRow.stretch();
    ValueEdit->setValue(kNewValue);
    RndCheck = form.check("RndCheck", 1275);
    // It stays hidden until a load finds an action that uses it.
    RndCheck->hide();
    BuildShared(form, kFirstNumberFieldText, kNumberFieldCount);
}

void TIncDlg::LoadMacroAction()
{
    appendTextEntry(FieldCombo);
    TParamModifierDlg::LoadMacroAction();
    const TMacroAction* a = MacroAction();
    if (!a)
        return;
    if (!IsFreshAction())
        ValueEdit->setValue(a->Param1());
    // Only an old action that used it still offers it.
    RndCheck->setChecked(a->Param4() == 1);
    // Visibility follows the loaded value only, so unticking the box later does not make it vanish
    // before the next load.
    RndCheck->setVisible(RndCheck->isChecked());
}

void TIncDlg::SaveMacroAction()
{
    TParamModifierDlg::SaveMacroAction();
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    a->SetParam1(ValueEdit->value());
    // For an action that never had the option the box is hidden and unticked, and 0 is stored.
    a->SetParam4(RndCheck->isChecked() ? 1 : 0);
}

int TIncDlg::FieldEntry(std::int32_t Field) const
{
    return numberFieldEntry(Field);
}

std::int32_t TIncDlg::EntryField(int Entry) const
{
    return numberEntryField(Entry);
}

// ---- value from variable ----

TGetVarDlg::TGetVarDlg(QWidget* parent)
    : TParamModifierDlg(kKindGetVar, 1356, 1357, parent)
{
    setObjectName(QStringLiteral("GetVarDlg"));
    FormBuilder form(*this);
    FormBuilder varRow = form.row();
    varRow.label("Label2", 1342);
    VarCombo = varRow.variableCombo("VarCombo");
    VarCombo->setMinimumWidth(180);
    varRow.stretch();
    // This list starts with Text as entry 0 and already holds all its fields, so nothing is
    // appended on load as in the other two editors.
    BuildShared(form, kTextFieldText, kGetVarFieldCount);
}

void TGetVarDlg::LoadMacroAction()
{
    TParamModifierDlg::LoadMacroAction();
    if (const TMacroAction* a = MacroAction())
        VarCombo->setEditText(a->Text());
}

void TGetVarDlg::SaveMacroAction()
{
    TParamModifierDlg::SaveMacroAction();
    if (TMacroAction* a = MacroAction())
        a->SetText(VarCombo->currentText());
}

int TGetVarDlg::FieldEntry(std::int32_t Field) const
{
    // Fields count from 1 and entries from 0: field 5 is entry 4. Field 0 or 18 lies outside the
    // list and selects the first entry.
    const int entry = int(Field) - 1;
    return entry >= 0 && entry < kGetVarFieldCount ? entry : 0;
}

std::int32_t TGetVarDlg::EntryField(int Entry) const
{
    // No selection (-1) is raised to entry 0 and stored as field 1.
    return std::int32_t(std::max(Entry, 0) + 1);
}

} // namespace qv
