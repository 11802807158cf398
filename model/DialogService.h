// SPDX-License-Identifier: GPL-3.0-or-later
// The program's modal questions and hints, behind one interface that links no widgets: the message box with
// free buttons, an optional check box and an optional count-down button; the hint bubble pointing at a
// control; and the after-playback countdown. The engine and the editors ask through IDialogService; the
// program passes its Qt implementation (app/shell/QtDialogService.h), tests a scripted fake
// (tests/support/FakeDialogService.h).
//
// Main thread only. Every Show...Dlg call is modal: it returns when the user answered.
#pragma once

#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;

namespace qv {

/// Results of modal dialogs, numbered as the framework numbers them (button values of message boxes and the
/// Yes/No answers are compared against these).
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;

/// What every message box has: Caption as window title, Text as plain text (never interpreted as markup), one
/// button per entry of ButtonNames (accelerator "&" allowed) whose result is the entry of ButtonValues at the
/// same place (a button without a value returns mrNone), and the button with the value DefaultResult as the
/// default (Return presses it; mrNone: none).
struct MessageDlgRequest {
    QString Caption;
    QString Text;
    QStringList ButtonNames;
    QList<TModalResult> ButtonValues;
    TModalResult DefaultResult = mrNone;
};

/// A message box with buttons only.
struct ButtonsDlgRequest : MessageDlgRequest {
    /// The button with this value sits at the left edge, apart from the right-aligned row; mrNone: none.
    TModalResult CustomResult = mrNone;
    bool StayOnTop = false;
};

/// A message box with a check box and, optionally, a button that can be used only after a countdown.
struct CheckBoxDlgRequest : MessageDlgRequest {
    QString CheckText;
    bool CheckState = false;
    /// The button with this value shows "(n) caption", counting down Delay seconds, and refuses clicks (and the
    /// window's close box) until then; mrNone or Delay <= 0: no countdown.
    TModalResult DelayedResult = mrNone;
    int Delay = 0;
};

struct CheckBoxDlgAnswer {
    TModalResult Result = mrNone;
    bool Checked = false;
};

/// Where a hint bubble sits against its target control.
enum class TPlacement {
    Bottom,
    Top,
    Left,
    Right,
    Center,
    BottomCenter,
    TopCenter,
    LeftCenter,
    RightCenter,
    Absolute,
    Mouse,
    MouseCenter,
};

/// The after-playback countdown: Message above a progress bar that runs from WaitDelay seconds down to 0, and
/// one Cancel button. Ends with mrOk when the time ran out, otherwise with mrCancel (the button, Escape, or
/// after CancelCountDown the button that then reads OK).
struct CountdownRequest {
    QString Message;
    int WaitDelay = 60;
};

/// A one-line question: Caption as window title, Prompt above the field, Default as its text.
struct InputBoxRequest {
    QString Caption;
    QString Prompt;
    QString Default;
};

/// The open and save panels. Filter lists the offered file types as Qt name filters ("Macros (*.qvf)", several
/// separated by ";;"; empty: all files). StartFolder empty: the panel's own choice. DefaultSuffix (without dot)
/// is appended to a typed name that has no suffix (save panel only). FileName (save panel only) is the name
/// the panel proposes, without folder; empty: none.
struct FileDlgRequest {
    QString Title;
    QString Filter;
    QString StartFolder;
    QString DefaultSuffix;
    QString FileName;
};

/// A filter in the form of the UI texts ("Name|*.a;*.b|All files|*.*") as FileDlgRequest::Filter takes it
/// ("Name (*.a *.b);;All files (*)"); "*.*" lists every file.
[[nodiscard]] QString FileFilterFromText(const QString& text);

class IDialogService
{
public:
    virtual ~IDialogService() = default;

    /// The message box; returns the value of the pressed button, or mrNone / mrCancel when it was closed
    /// otherwise (close box: mrCancel).
    virtual TModalResult ShowButtonsDlg(const ButtonsDlgRequest& Request) = 0;
    /// The message box with check box; the answer carries the check box's final state.
    virtual CheckBoxDlgAnswer ShowCheckBoxDlg(const CheckBoxDlgRequest& Request) = 0;

    /// Shows Text (plain text) in a bubble at Target (a widget; nullptr: at the pointer) and replaces the
    /// bubble that is showing: there is at most one.
    virtual void ShowBubbleHint(const QString& Text, QObject* Target, TPlacement Placement) = 0;
    /// Removes the bubble; nothing when none shows.
    virtual void HideBubbleHint() = 0;
    [[nodiscard]] virtual bool BubbleHintShowing() const = 0;

    /// Runs the countdown modally (the message loop keeps running) and returns mrOk or mrCancel.
    virtual TModalResult ShowCountdownDlg(const CountdownRequest& Request) = 0;
    /// While a countdown shows: stops it and tells the user it was aborted; its button then ends it with
    /// mrCancel. Nothing when none shows. Called from input handlers on the main thread.
    virtual void CancelCountDown() = 0;
    [[nodiscard]] virtual bool CountdownShowing() const = 0;

    /// The input box; the text the user confirmed (possibly empty), or std::nullopt when cancelled.
    virtual std::optional<QString> ShowInputBox(const InputBoxRequest& Request) = 0;
    /// The open panel: the absolute path of an existing file the user chose, or std::nullopt when cancelled.
    virtual std::optional<QString> ShowOpenDlg(const FileDlgRequest& Request) = 0;
    /// The save panel: the absolute path the user chose (DefaultSuffix applied; the file may exist, the panel
    /// asked before overwriting), or std::nullopt when cancelled.
    virtual std::optional<QString> ShowSaveDlg(const FileDlgRequest& Request) = 0;
};

/// "Save to file" through the dialogs: asks for the file with Panel, writes Bytes into it whole or not at all
/// (the old file stays when the write fails) with Mode, and when it fails says so in a message box that names
/// the file and the reason. True when the file was written; false when the user cancelled or it failed.
bool SaveBytesWithPanel(IDialogService& Dialogs, const FileDlgRequest& Panel, const QByteArray& Bytes,
                        QFileDevice::Permissions Mode);

} // namespace qv
