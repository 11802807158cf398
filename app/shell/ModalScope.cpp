// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/ModalScope.h"

namespace qv {

TBusyScope::TBusyScope(bool& Flag, const std::function<void()>& Changed)
    : m_flag(Flag), m_was(Flag), m_changed(Changed)
{
    m_flag = true;
    if (!m_was && m_changed)
        m_changed();
}

TBusyScope::~TBusyScope()
{
    m_flag = m_was;
    if (!m_was && m_changed)
        m_changed();
}

TModalResult TBusyDialogService::ShowButtonsDlg(const ButtonsDlgRequest& Request)
{
    beforeModal(&Request);
    const TBusyScope busy(m_flag, m_changed);
    return m_inner.ShowButtonsDlg(Request);
}

CheckBoxDlgAnswer TBusyDialogService::ShowCheckBoxDlg(const CheckBoxDlgRequest& Request)
{
    beforeModal(&Request);
    const TBusyScope busy(m_flag, m_changed);
    return m_inner.ShowCheckBoxDlg(Request);
}

TModalResult TBusyDialogService::ShowCountdownDlg(const CountdownRequest& Request)
{
    beforeModal(nullptr);
    const TBusyScope busy(m_flag, m_changed);
    return m_inner.ShowCountdownDlg(Request);
}

std::optional<QString> TBusyDialogService::ShowInputBox(const InputBoxRequest& Request)
{
    beforeModal(nullptr);
    const TBusyScope busy(m_flag, m_changed);
    return m_inner.ShowInputBox(Request);
}

std::optional<QString> TBusyDialogService::ShowOpenDlg(const FileDlgRequest& Request)
{
    beforeModal(nullptr);
    const TBusyScope busy(m_flag, m_changed);
    return m_inner.ShowOpenDlg(Request);
}

std::optional<QString> TBusyDialogService::ShowSaveDlg(const FileDlgRequest& Request)
{
    beforeModal(nullptr);
    const TBusyScope busy(m_flag, m_changed);
    return m_inner.ShowSaveDlg(Request);
}

void TWindowBusy::RunCommand(const std::function<void()>& Command, TBusyRule Rule) const
{
    // While a dialog edits an action or a document loads, a command is taken as handled and nothing runs:
    // clearing the list would free the action the dialog writes back into, or the group leader the loader
    // links members to, and a playback would nest inside the dialog's event loop.
    if (Rule == TBusyRule::Swallow && Busy())
        return;
    Command();
}

bool TWindowBusy::RunModal(const std::function<bool()>& Dialog)
{
    const TBusyScope busy = DialogScope();
    return Dialog();
}

QString TWindowBusy::BusyReason() const
{
    if (IsLoading)
        return QStringLiteral("a document is loading");
    if (DialogShowing)
        return QStringLiteral("an editor or dialog is open");
    return {};
}

} // namespace qv
