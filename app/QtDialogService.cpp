// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtDialogService.h"

#include "engine/ui/CountdownDlg.h"
#include "model/ui/BubbleHint.h"
#include "model/ui/CheckBoxDlg.h"

#include <QWidget>

namespace qv {

// Answers the dialog service's calls by passing them to free functions, and asks for the current
// bubble hint or countdown dialog anew at each query. The qv:: prefix matters: the bare name
// inside a member would find the member itself and recurse without end.
TModalResult QtDialogService::ShowButtonsDlg(const ButtonsDlgRequest& Request)
{
    return qv::ShowButtonsDlg(Request);
}

CheckBoxDlgAnswer QtDialogService::ShowCheckBoxDlg(const CheckBoxDlgRequest& Request)
{
    return qv::ShowCheckBoxDlg(Request);
}

void QtDialogService::ShowBubbleHint(const QString& Text, QObject* Target, TPlacement Placement)
{
    // A target that is null or no widget becomes null through qobject_cast.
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
    // Without an open countdown there is nothing to cancel.
    if (TCountdownDlg* dialog = CountdownDlg())
        dialog->CancelCountDown();
}

bool QtDialogService::CountdownShowing() const
{
    return CountdownDlg() != nullptr;
}

} // namespace qv
