// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/CharsDlg.h"

#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

namespace qv {

namespace {
/// The kinds this editor edits. stored: never renumber
constexpr TActionType kKindCharacters = 6;
constexpr TActionType kKindTextOutput = 10;
constexpr int kTextCaption = 725;
constexpr int kTextConvertQuestion = 102;
constexpr int kTextWarningCaption = 20;
constexpr int kTextYes = 12;
constexpr int kTextNo = 13;
} // namespace

TCharsDlg::TCharsDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("CharsDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    FormBuilder form(*this);
    form.label("Label2", 724);
    form.label("Label1", 726);
    CharsEdit = form.rich("CharsEdit", false);
    FormBuilder method = form.group("GroupBox1", 1516);
    ClbRadio = method.radio("ClbRadio", 1517);
    FormBuilder keys = method.row();
    KbkRadio = keys.radio("KbkRadio", 1518);
    HumanCheck = keys.check("HumanCheck", 727);
    keys.stretch();
    KbkRadio->setChecked(true);
    enableWhen(HumanCheck, [this] { return KbkRadio->isChecked(); });
    connect(HumanCheck, &QCheckBox::toggled, this, &TCharsDlg::HumanCheckChange);
    setMinimumSize(360, 300);
    resize(440, 360);
}

void TCharsDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* a = MacroAction();
    if (!a)
        return;
    // Ticking HumanCheck below emits toggled, which would put the conversion question to the user
    // during loading. The flag holds HumanCheckChange back until both controls are set.
    m_loading = true;
    CharsEdit->SetTextWithVariables(a->Text());
    (a->Param1() > 0 ? ClbRadio : KbkRadio)->setChecked(true);
    // Any positive number ticks the box; zero and negative numbers leave it clear.
    HumanCheck->setChecked(a->Param4() > 0);
    m_loading = false;
}

void TCharsDlg::DoAfterLoad()
{
    CharsEdit->setFocus(Qt::OtherFocusReason);
}

// A Yes changes the kind of the action at once, not at save. SaveMacroAction then finds kind 10
// and does not ask a second time.
void TCharsDlg::HumanCheckChange(bool checked)
{
    TMacroAction* a = MacroAction();
    if (m_loading || !checked || !a || a->ActionType() != kKindCharacters)
        return;
    if (AskConvertToTextOutput()) {
        a->SetActionType(kKindTextOutput);
    } else {
        // The box is cleared without emitting toggled, so the refusal does not run this slot
        // again.
        const QSignalBlocker quiet(HumanCheck);
        HumanCheck->setChecked(false);
    }
}

bool TCharsDlg::AskConvertToTextOutput()
{
    IDialogService* dialogs = EditorContext().DialogService;
    if (!dialogs)
        return false;
    ButtonsDlgRequest question;
    question.Caption = UiText(kTextWarningCaption);
    question.Text = UiText(kTextConvertQuestion);
    question.ButtonNames = {UiText(kTextYes), UiText(kTextNo)};
    // Values pair with ButtonNames by position: the first button returns mrYes, the second mrNo.
    question.ButtonValues = {mrYes, mrNo};
    question.DefaultResult = mrYes;
    question.StayOnTop = true;
    // Any result other than mrYes counts as No.
    return dialogs->ShowButtonsDlg(question) == mrYes;
}

void TCharsDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    // An action still of kind 6 is asked about at every save, even when HumanCheck was not
    // touched. On No it stays kind 6 and only its text is written below.
    if (a->ActionType() == kKindCharacters && AskConvertToTextOutput())
        a->SetActionType(kKindTextOutput);
    a->SetText(CharsEdit->GetText());
    if (a->ActionType() != kKindTextOutput)
        return; // the older kind keeps its parameters
    const bool clipboard = ClbRadio->isChecked();
    a->SetParam1(clipboard ? 1 : 0);
    // HumanCheck can still be ticked while disabled, so the method decides first: clipboard with a
    // ticked box stores fParam1 1 and fParam4 0, while key by key with a ticked box stores 0 and
    // 1.
    a->SetParam4(!clipboard && HumanCheck->isChecked() ? 1 : 0);
}

} // namespace qv
