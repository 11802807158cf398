// SPDX-License-Identifier: GPL-3.0-or-later
// The program's dialog service: the message box, the hint bubble and the after-playback countdown as Qt
// widgets; the input box and the file panels as Qt dialogs (the panels are Qt's own, not the desktop's, so
// they behave alike everywhere and tests can drive them). Main thread only.
#pragma once

#include "model/DialogService.h"

namespace qv {

class QtDialogService final : public IDialogService
{
public:
    TModalResult ShowButtonsDlg(const ButtonsDlgRequest& Request) override;
    CheckBoxDlgAnswer ShowCheckBoxDlg(const CheckBoxDlgRequest& Request) override;
    void ShowBubbleHint(const QString& Text, QObject* Target, TPlacement Placement) override;
    void HideBubbleHint() override;
    [[nodiscard]] bool BubbleHintShowing() const override;
    TModalResult ShowCountdownDlg(const CountdownRequest& Request) override;
    void CancelCountDown() override;
    [[nodiscard]] bool CountdownShowing() const override;
    std::optional<QString> ShowInputBox(const InputBoxRequest& Request) override;
    std::optional<QString> ShowOpenDlg(const FileDlgRequest& Request) override;
    std::optional<QString> ShowSaveDlg(const FileDlgRequest& Request) override;
};

} // namespace qv
