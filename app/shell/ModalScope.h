// SPDX-License-Identifier: GPL-3.0-or-later
// The window's busy state. While one of its modal dialogs waits for the user, or a document loads, the
// document and the run belong to that dialog or to the loader: a command that cleared the list or started a
// playback then would free actions the dialog still edits, or nest a play loop inside the dialog's own.
// The window's `TWindowBusy` marks both with a `TBusyScope` over its `DialogShowing` and `IsLoading` flags,
// and every command of the window passes its `RunCommand`, which consults them. Main thread only.
#pragma once

#include "app/run/WindowCommands.h"
#include "model/DialogService.h"

#include <QString>

#include <functional>
#include <utility>

namespace qv {

/// Sets a busy flag for its lifetime and gives it back its earlier value (scopes nest). `Changed` runs after
/// each real change of the flag, at entry and at exit; it must outlive the scope.
class TBusyScope
{
public:
    TBusyScope(bool& Flag, const std::function<void()>& Changed);
    ~TBusyScope();
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
    const std::function<void()>& m_changed;
};

/// The dialog service as the window's parts reach it: every modal request (message boxes, countdown, input
/// box, file panels) runs inside a `TBusyScope` over the given flag; bubble hints pass through unchanged.
class TBusyDialogService final : public IDialogService
{
public:
    /// Inner, Flag and Changed must outlive the service.
    TBusyDialogService(IDialogService& Inner, bool& Flag, const std::function<void()>& Changed)
        : m_inner(Inner), m_flag(Flag), m_changed(Changed)
    {
    }

    TModalResult ShowButtonsDlg(const ButtonsDlgRequest& Request) override;
    CheckBoxDlgAnswer ShowCheckBoxDlg(const CheckBoxDlgRequest& Request) override;
    void ShowBubbleHint(const QString& Text, QObject* Target, TPlacement Placement) override
    {
        m_inner.ShowBubbleHint(Text, Target, Placement);
    }
    void HideBubbleHint() override { m_inner.HideBubbleHint(); }
    [[nodiscard]] bool BubbleHintShowing() const override { return m_inner.BubbleHintShowing(); }
    TModalResult ShowCountdownDlg(const CountdownRequest& Request) override;
    void CancelCountDown() override { m_inner.CancelCountDown(); }
    [[nodiscard]] bool CountdownShowing() const override { return m_inner.CountdownShowing(); }
    std::optional<QString> ShowInputBox(const InputBoxRequest& Request) override;
    std::optional<QString> ShowOpenDlg(const FileDlgRequest& Request) override;
    std::optional<QString> ShowSaveDlg(const FileDlgRequest& Request) override;

    /// Runs before every modal request shows, with the message box's request (null for the countdown, the
    /// input box and the file panels): whoever waits for an answer about what led to it is answered first.
    void SetBeforeModal(std::function<void(const MessageDlgRequest* Request)> Before) { m_before = std::move(Before); }

private:
    void beforeModal(const MessageDlgRequest* Request) const
    {
        if (m_before)
            m_before(Request);
    }

    IDialogService& m_inner;
    bool& m_flag;
    const std::function<void()>& m_changed;
    std::function<void(const MessageDlgRequest*)> m_before;
};

/// The window's busy state: its two flags, the one entry of its commands, its busy scopes and the dialog
/// service that marks it busy while a question shows. `Changed` runs after each real change of a flag.
class TWindowBusy
{
public:
    /// Inner must outlive the state.
    TWindowBusy(IDialogService& Inner, std::function<void()> Changed)
        : m_changed(std::move(Changed)), m_dialogs(Inner, DialogShowing, m_changed)
    {
    }
    TWindowBusy(const TWindowBusy&) = delete;
    TWindowBusy& operator=(const TWindowBusy&) = delete;

    /// A modal dialog of the window waits for the user (set through DialogScope and the dialog service).
    bool DialogShowing = false;
    /// A document is being loaded, from before its header is read until its last action or its error: every
    /// command is swallowed.
    bool IsLoading = false;
    /// A modal dialog shows or a document loads: commands do nothing (TBusyRule).
    [[nodiscard]] bool Busy() const { return DialogShowing || IsLoading; }
    /// Why the window is busy, for whoever asked in vain ("an editor or dialog is open"); empty when not.
    [[nodiscard]] QString BusyReason() const;
    /// The one entry of every command of the window (menus, buttons, tray, hot keys, the start-up channel,
    /// the list's keys): runs `Command` unless the window is busy and the rule swallows it.
    void RunCommand(const std::function<void()>& Command, TBusyRule Rule = TBusyRule::Swallow) const;
    /// Marks the window busy while one of its own modal dialogs (an editor, the preferences, the schedule)
    /// runs; the dialog service's questions are marked by the service itself.
    [[nodiscard]] TBusyScope DialogScope() { return TBusyScope(DialogShowing, m_changed); }
    /// Marks the window busy while a document loads.
    [[nodiscard]] TBusyScope LoadingScope() { return TBusyScope(IsLoading, m_changed); }
    /// Runs a modal dialog of the window's own (DialogScope meanwhile); returns its answer.
    bool RunModal(const std::function<bool()>& Dialog);
    /// The given dialog service, marking the window busy while a question shows.
    [[nodiscard]] IDialogService& Dialogs() { return m_dialogs; }
    /// TBusyDialogService::SetBeforeModal of that service.
    void SetBeforeModal(std::function<void(const MessageDlgRequest* Request)> Before)
    {
        m_dialogs.SetBeforeModal(std::move(Before));
    }

private:
    std::function<void()> m_changed;
    TBusyDialogService m_dialogs;
};

} // namespace qv
