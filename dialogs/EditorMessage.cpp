// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EditorMessage.h"

#include "dialogs/EditorContext.h"
#include "model/DialogService.h"
#include "model/Translate.h"

#include <QWidget>

namespace qv {

namespace {
/// Text number of the OK button.
constexpr int kTextOK = 14;
} // namespace

// Fills a one-button request and passes it to the dialog service. ButtonNames and ButtonValues are
// parallel lists, so a further button needs an entry in both; no answer is read, since OK is the
// only choice.
void ShowEditorMessage(const QWidget& Editor, const QString& Text)
{
    IDialogService* service = EditorContext().DialogService;
    if (!service)
        return;
    ButtonsDlgRequest request;
    request.Caption = Editor.windowTitle();
    request.Text = Text;
    request.ButtonNames = {UiText(kTextOK)};
    request.ButtonValues = {mrOk};
    request.DefaultResult = mrOk;
    request.StayOnTop = true;
    service->ShowButtonsDlg(request);
}

} // namespace qv
