// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ExecMacroDlg.h"

#include "dialogs/Bindings.h"
#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/PathFields.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace qv {

namespace {
// Lets the user choose a macro file by typing, browsing or dropping, and stores the text in the
// action. The constructor builds the controls and binds the field to the action's text. A warning
// check resolves that text to a full path and looks for the file on disk. Loading runs the check
// after the binding has filled the field; it only informs and blocks nothing.
constexpr int kTextCaption = 1596;
constexpr int kTextExplanation = 1597;
constexpr int kTextFileLabel = 1598;
constexpr int kTextMissing = 697;
constexpr int kTextFilter = 1103;
/// Shorter texts never show the warning.
constexpr int kMinCheckedLength = 3;

bool isMacroFile(const QString& path)
{
    return path.endsWith(QLatin1String(".qvf"), Qt::CaseInsensitive);
}
} // namespace

TExecMacroDlg::TExecMacroDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("ExecMacroDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextExplanation);
    form.label("AppLbl", kTextFileLabel);
    FormBuilder fileRow = form.row();
    FileEdit = fileRow.edit("FileEdit");
    BrowseBtn = static_cast<QToolButton*>(fileRow.add(MakeBrowseButton(nullptr, "BrowseBtn"), "BrowseBtn"));
    Warning = form.warning("WarnImg", "WarnLbl", kTextMissing);
    form.stretch();

    addBinding(new TextBinding(FileEdit, &TMacroAction::fText));
    Timer = new TypingDelay(FileEdit, [this] { FileEditChange(); });
    connect(BrowseBtn, &QToolButton::clicked, this, &TExecMacroDlg::BrowseBtnClick);

    // Macro files dragged anywhere over the dialog are copied into the field; other files are refused.
    auto* drops = new FileDropFilter(
        this,
        [](const QStringList& files) {
            // One macro file is enough to accept a mixed drag: with notes.txt, a.qvf and b.qvf the
            // drop is offered and a.qvf ends up in the field.
            return std::any_of(files.cbegin(), files.cend(), isMacroFile) ? Qt::CopyAction : Qt::IgnoreAction;
        },
        [this](const QStringList& files) {
            // The offer accepted the drag for any macro file among them: take the first such file.
            const auto macro = std::find_if(files.cbegin(), files.cend(), isMacroFile);
            if (macro != files.cend())
                FileEdit->setText(*macro);
        });
    drops->watch(this, true);
    setMinimumWidth(420);
}

QString TExecMacroDlg::ResolvedPath() const
{
    const TMacroAction* action = MacroAction();
    if (action && action->ParentFile())
        return ResolveActionPath(FileEdit->text(), action);
    // A new action belongs to no macro yet: it goes into the current one.
    const TMacroFile* current = CurrentMacro();
    // With no current macro either, the text stays as typed, and QFileInfo then takes a relative
    // path from the process's working directory.
    return current ? ResolveDocumentPath(FileEdit->text(), current->FileName()) : FileEdit->text();
}

void TExecMacroDlg::FileEditChange()
{
    // The length test comes first, so a text such as " ab " (2 characters once trimmed) causes no
    // disk lookup. A folder counts as missing, because isFile() accepts files only.
    const bool missing =
        FileEdit->text().trimmed().size() >= kMinCheckedLength && !QFileInfo(ResolvedPath()).isFile();
    Warning.SetShown(missing);
    GrowToContents(); // the warning's lines get their room
}

void TExecMacroDlg::BrowseBtnClick()
{
    TEditorContext& context = EditorContext();
    // An empty field passes an empty path on, not one resolved from nothing.
    const QString typed = FileEdit->text().isEmpty() ? QString() : ResolvedPath();
    const std::optional<QString> path = PickFileToOpen(
        PickerStartFolder(typed, context.LastEmbedFolder, context.DocumentsPath), FileFilterFromText(UiText(kTextFilter)));
    // Cancelling leaves the field, the warning and the remembered folder as they were.
    if (!path)
        return;
    FileEdit->setText(*path);
    // Checked at once, without relying on the typing delay.
    FileEditChange();
    context.LastEmbedFolder = FolderPart(*path);
}

void TExecMacroDlg::LoadMacroAction()
{
    // The base class fills the field through its binding, so this must precede the check, which
    // reads the field.
    TMacroDlg::LoadMacroAction();
    Timer->flush();
    FileEditChange();
}

void TExecMacroDlg::SaveMacroAction()
{
    TMacroAction* a = MacroAction();
    if (!a)
        return;
    Timer->flush();
    a->SetActionType(32);
    TMacroDlg::SaveMacroAction();
}

} // namespace qv
