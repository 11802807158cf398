// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SetVarDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorChecks.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/PathFields.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {
/// stored: never renumber
constexpr TActionType kKindSetVariable = 24;
constexpr int kTextCaption = 1340;
constexpr int kTextFileLabel = 1344;
constexpr int kTextValueLabel = 1392;
constexpr QChar kSep = u'|';
} // namespace

TSetVarDlg::TSetVarDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("SetVarDlg"));
    SetTag(this, kTextCaption);
    setWindowTitle(UiText(kTextCaption));
    FormBuilder form(*this);
    form.label("Label1", 1341);
    FormBuilder sourceRow = form.row();
    sourceRow.label("Label4", 1343);
    SourceCombo = sourceRow.combo("SourceCombo");
    // Entries are added in enum order from vsManualInput (-1), which lets Source() and
    // LoadMacroAction() convert by subtracting or adding 1. Sorting or inserting entries would
    // change which source is stored.
    for (TVariableSource source = vsManualInput; source <= vsLastFoundY; ++source)
        SourceCombo->addItem(UiText(variableSourceTextId(source)));
    SourceCombo->setMaxVisibleItems(10);
    SourceCombo->setCurrentIndex(0);
    sourceRow.stretch();
    FormBuilder nameRow = form.row();
    nameRow.label("Label2", 1342);
    VarEdit = nameRow.edit("VarEdit");
    FileLbl = form.label("FileLbl", 0);
    FormBuilder fileRow = form.row();
    FileEdit = fileRow.edit("FileEdit");
    BrowseBtn = static_cast<QToolButton*>(fileRow.add(MakeBrowseButton(nullptr, "BrowseBtn"), "BrowseBtn"));
    ValEdit = form.rich("ValEdit", false);
    // The value field takes the height; without it the rows stay at the top.
    Body()->setStretchFactor(ValEdit, 1);
    Body()->addStretch(0);

    // Three views of the same fText that differ in the field after the name. Parts() picks the one
    // to check and save, so text in a hidden field is not stored.
    m_nameValue = new EscapedParts(&TMacroAction::fText, kSep, {VarEdit, ValEdit}, QString());
    m_namePath = new EscapedParts(&TMacroAction::fText, kSep, {VarEdit, FileEdit}, QString());
    m_nameOnly = new EscapedParts(&TMacroAction::fText, kSep, {VarEdit}, QString());
    for (EscapedParts* parts : {m_nameValue, m_namePath, m_nameOnly})
        parts->setParent(this);

    visibleWhen(FileEdit, [this] { return Source() == vsFile; });
    visibleWhen(BrowseBtn, [this] { return Source() == vsFile; });
    visibleWhen(ValEdit, [this] { return Source() == vsManualInput; });
    visibleWhen(FileLbl, [this] { return Source() == vsFile || Source() == vsManualInput; });
    connect(SourceCombo, &QComboBox::currentIndexChanged, this, &TSetVarDlg::SourceComboChange);
    connect(BrowseBtn, &QToolButton::clicked, this, &TSetVarDlg::BrowseBtnClick);
    // The index was set before the signal was connected, so the caption of FileLbl and the
    // visibility rules get their first state from this call.
    SourceComboChange();
    VarEdit->setFocus(Qt::OtherFocusReason);
    setMinimumSize(360, 300);
    resize(420, 340);
}

// Entry 0 gives -1 (typed value) and entry 2 gives 1. With nothing selected the index is -1 and
// the result is -2, which matches no source.
int TSetVarDlg::Source() const
{
    return SourceCombo->currentIndex() - 1;
}

void TSetVarDlg::SourceComboChange()
{
    // For the run-time sources the caption does not matter, since the rule hides the label.
    const int textId = Source() == vsFile ? kTextFileLabel : kTextValueLabel;
    SetTag(FileLbl, textId);
    FileLbl->setText(UiText(textId));
    RefreshRules();
}

void TSetVarDlg::BrowseBtnClick()
{
    IDialogService* dialogs = EditorContext().DialogService;
    if (!dialogs)
        return;
    FileDlgRequest request;
    request.Title = UiText(kTextFileLabel).remove(u':');
    // A path already typed makes the chooser open in its folder; with an empty field the request's
    // own default stays.
    if (!FileEdit->text().isEmpty())
        request.StartFolder = QFileInfo(FileEdit->text()).absolutePath();
    if (const std::optional<QString> file = dialogs->ShowOpenDlg(request))
        FileEdit->setText(*file);
}

EscapedParts* TSetVarDlg::Parts() const
{
    switch (Source()) {
    case vsManualInput: return m_nameValue;
    case vsFile: return m_namePath;
    default: return m_nameOnly;
    }
}

void TSetVarDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* a = MacroAction();
    if (!a)
        return;
    // A new action starts with a typed value (its kind's default source word, 0, would read as the clipboard).
    SourceCombo->setCurrentIndex(IsFreshAction() ? 0 : a->Param1() + 1);
    // Another source keeps only the name: the second part of the text is not shown.
    (Source() == vsFile ? m_namePath : m_nameValue)->load(*a);
    // For a source other than a file, m_nameValue has loaded both parts just to fill the name; for
    // a file, ValEdit may still hold earlier text. Either way the hidden field is emptied.
    if (Source() != vsManualInput)
        ValEdit->clear();
    // Setting the combo to the index it already has emits no signal, so the caption and the rules
    // are refreshed here in any case.
    SourceComboChange();
}

bool TSetVarDlg::CloseQuery(int result)
{
    if (result != Accepted)
        return true;
    // The checks run left to right and stop at the first refusal. Parts() limits the last one to
    // the fields being saved, so leftover text in a hidden field cannot keep the editor open.
    return AcceptRequiredName(*this, VarEdit->text(), QStringLiteral("The variable name"))
           && AcceptVariableName(*this, VarEdit->text()) && AcceptEscapedParts(*this, *Parts());
}

void TSetVarDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    a->SetActionType(kKindSetVariable);
    // With no entry selected Source() would be -2, so 0 is written instead.
    a->SetParam1(SourceCombo->currentIndex() < 0 ? 0 : Source());
    Parts()->save(*a);
    a->SetCount(1);
}

} // namespace qv
