// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SaveFileMacroDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorChecks.h"
#include "dialogs/EditorContext.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/PathFields.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/VarRichEdit.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QToolButton>

namespace qv {

namespace {
constexpr int kTextCaption = 1680;
constexpr int kTextExplanation = 1681;
constexpr int kTextVariableName = 1682;
constexpr int kTextFileRadio = 1683;
constexpr int kTextClipboard = 1684;
constexpr int kTextAppend = 1689;
constexpr int kMinWidth = 302;
} // namespace

TSaveFileMacroDlg::TSaveFileMacroDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("SaveFileMacroDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextExplanation);
    form.label("Label3", kTextVariableName);
    VarCombo = form.variableCombo("VarCombo");
    ClbRadio = form.radio("ClbRadio", kTextClipboard);
    FileRadio = form.radio("FileRadio", kTextFileRadio);
    FormBuilder pathRow = form.row();
    FileEdit = pathRow.rich("FileEdit", true);
    BrowseBtn = static_cast<QToolButton*>(pathRow.add(MakeBrowseButton(nullptr, "BrowseBtn"), "BrowseBtn"));
    AppendFileCheck = form.check("AppendFileCheck", kTextAppend);
    form.stretch();
    ClbRadio->setChecked(true);

    // The variable name is the only field handled by a binding. The target, the path and the
    // append flag depend on each other and are loaded and saved by hand below.
    addBinding(new TextBinding(VarCombo, &TMacroAction::fTargetLabel));
    enableWhen(AppendFileCheck, [this] { return FileRadio->isChecked(); });
    // toggled is emitted for a click and for setChecked alike, and for both directions. Only
    // switching on matters here, and SkipCheck tells a load from the user's choice.
    connect(FileRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            FileRadioChange();
    });
    connect(BrowseBtn, &QToolButton::clicked, this, &TSaveFileMacroDlg::BrowseBtnClick);

    // Files dragged anywhere over the dialog are copied into the path field.
    auto* drops = new FileDropFilter(
        this, [](const QStringList&) { return Qt::CopyAction; },
        [this](const QStringList& files) { FileEdit->SetTextWithVariables(files.constFirst()); });
    drops->watch(this, true);

    setMinimumWidth(kMinWidth);
    // The size hint counts the controls, so this comes after all of them are placed. The dialog
    // opens 422 pixels wide and, with its height capped at the hint, can be enlarged only
    // sideways.
    resize(kMinWidth + 120, sizeHint().height());
    setMaximumHeight(sizeHint().height());
}

void TSaveFileMacroDlg::LoadMacroAction()
{
    // Held for the whole load: FileRadio is ticked before the path is filled in, and without the
    // flag the empty path would open the file panel. An action must be set before this is called.
    SkipCheck = true;
    TMacroDlg::LoadMacroAction();
    const TMacroAction& a = *MacroAction();
    // Only 1 means the clipboard; every other value is read as a file target, with the path in
    // fText.
    if (a.fParam1 == 1) {
        ClbRadio->setChecked(true);
    } else {
        FileRadio->setChecked(true);
        FileEdit->SetTextWithVariables(a.fText);
    }
    // Only the low 16 bits count, so 0x00010001 also ticks the box. Saving writes the whole field
    // as 0 or 1.
    AppendFileCheck->setChecked(LoWord(a.fParam2) == 1);
    SkipCheck = false;
}

void TSaveFileMacroDlg::SaveMacroAction()
{
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    a->SetActionType(39);
    TMacroDlg::SaveMacroAction();
    a->fText = FileEdit->GetText();
    const bool toFile = FileRadio->isChecked();
    a->fParam1 = toFile ? 0 : 1;
    // The box keeps its tick while it is disabled, so the target is tested as well: clipboard with
    // a ticked box stores 0.
    a->fParam2 = toFile && AppendFileCheck->isChecked() ? 1 : 0;
    a->fCount = 1;
}

bool TSaveFileMacroDlg::CloseQuery(int result)
{
    if (result != Accepted)
        return true;
    // The name is required for both targets, so it is checked before the path. Cancelling has
    // already passed above.
    if (!AcceptRequiredName(*this, VarCombo->currentText(), QStringLiteral("The variable name")))
        return false;
    // A path of blanks counts as empty. The clipboard needs no path.
    if (!FileRadio->isChecked() || !FileEdit->GetText().trimmed().isEmpty())
        return true;
    ShowEditorMessage(*this, QStringLiteral("Choose the file to save the variable to, or tick the clipboard."));
    BrowseBtn->setFocus();
    return false;
}

// Choosing the file target without a path leads straight to the panel. If the user cancels there,
// the radio button stays ticked with an empty path, and CloseQuery refuses OK until a path is
// given or the clipboard is ticked.
void TSaveFileMacroDlg::FileRadioChange()
{
    if (!SkipCheck && FileRadio->isChecked() && FileEdit->GetText().isEmpty())
        BrowseBtnClick();
}

void TSaveFileMacroDlg::BrowseBtnClick()
{
    TEditorContext& context = EditorContext();
    const std::optional<QString> path =
        PickFileToSave(PickerStartFolder(FileEdit->GetText(), context.LastSaveFolder, context.DocumentsPath));
    if (!path)
        return;
    FileEdit->SetTextWithVariables(*path);
    // The context is held by reference, so the folder is remembered for later uses of the panel.
    // It changes only after a file was picked, not on cancel.
    context.LastSaveFolder = FolderPart(*path);
}

} // namespace qv
