// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/QtDialogService.h"

#include "engine/ui/CountdownDlg.h"
#include "model/ui/BubbleHint.h"
#include "model/ui/CheckBoxDlg.h"
#include "model/ui/DialogOwner.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QWidget>

namespace qv {

// The qv:: prefix is needed here and in the methods below: without it the name would find the
// member itself, which hides the free function.
TModalResult QtDialogService::ShowButtonsDlg(const ButtonsDlgRequest& Request)
{
    return qv::ShowButtonsDlg(Request, this);
}

CheckBoxDlgAnswer QtDialogService::ShowCheckBoxDlg(const CheckBoxDlgRequest& Request)
{
    return qv::ShowCheckBoxDlg(Request, this);
}

void QtDialogService::ShowBubbleHint(const QString& Text, QObject* Target, TPlacement Placement)
{
    // The cast yields null when Target is null or is no widget, and the hint routine then receives
    // that null.
    qv::ShowBubbleHint(Text, qobject_cast<QWidget*>(Target), Placement);
}

void QtDialogService::HideBubbleHint()
{
    qv::HideBubbleHint();
}

bool QtDialogService::BubbleHintShowing() const
{
    return CurrentBubbleHint() != nullptr;
}

TModalResult QtDialogService::ShowCountdownDlg(const CountdownRequest& Request)
{
    return qv::ShowCountdownDlg(Request);
}

void QtDialogService::CancelCountDown()
{
    // Without a countdown on screen there is nothing to cancel and the call is ignored.
    if (TCountdownDlg* dialog = CountdownDlg())
        dialog->CancelCountDown();
}

bool QtDialogService::CountdownShowing() const
{
    return CountdownDlg() != nullptr;
}

std::optional<QString> QtDialogService::ShowInputBox(const InputBoxRequest& Request)
{
    QInputDialog dialog(DialogOwner());
    dialog.setWindowTitle(Request.Caption);
    dialog.setLabelText(Request.Prompt);
    dialog.setTextValue(Request.Default);
    // Cancelling gives no value, while accepting an emptied field gives an empty string; callers
    // can tell the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

namespace {

/// Runs Qt's own file dialog (never the desktop's) in the given mode.
std::optional<QString> runFileDialog(const FileDlgRequest& Request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(DialogOwner(), Request.Title, Request.StartFolder, Request.Filter);
    // Set before the other properties, as Qt asks for this option, because it decides which kind
    // of dialog they apply to.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // Opening accepts one file that exists; saving also accepts a name that does not exist yet.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (mode == QFileDialog::AcceptSave) {
        // Qt appends it to a typed name that has no suffix: with "txt", "notes" comes back as
        // "notes.txt".
        dialog.setDefaultSuffix(Request.DefaultSuffix);
        if (!Request.FileName.isEmpty())
            dialog.selectFile(Request.FileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The list is a temporary, but its first entry is copied into the result before the list is
    // destroyed.
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> QtDialogService::ShowOpenDlg(const FileDlgRequest& Request)
{
    return runFileDialog(Request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogService::ShowSaveDlg(const FileDlgRequest& Request)
{
    return runFileDialog(Request, QFileDialog::AcceptSave);
}

} // namespace qv
