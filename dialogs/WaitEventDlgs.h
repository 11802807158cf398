// SPDX-License-Identifier: GPL-3.0-or-later
// The editors of the actions that wait for an event outside the program, each with a found target and a
// timeout with its target (the search frame's rows, SearchFrame.h): the wait for a hot key (kind 14), for a
// typed text (kind 15) and for a change of a file (kind 19). Each kind remembers its own last confirmed
// timeout and found target for its next new action.
//
// Main thread only.
#pragma once

#include "dialogs/KeyCapture.h"
#include "dialogs/MacroDlg.h"

class QComboBox;
class QToolButton;

namespace qv {

class FormBuilder;
class TExHotkeyEditFMX;
class VarRichEdit;

/// What the three share: the found and timeout groups after the editor's own input, the kind and fCount 1.
class TWaitEventDlg : public TMacroDlg
{
    Q_OBJECT

public:
    void UpdateUI() override {}
    void SaveMacroAction() override;

protected:
    TWaitEventDlg(int kind, int captionTextId, QWidget* parent);
    /// Builds the found group and the timeout group (and their bindings) into `form`.
    void BuildGroups(FormBuilder& form, int foundTextId, int timeoutTextId);

private:
    int m_kind;
};

/// Waits for a shortcut, captured through the input hook while KeyEdit has the focus (it has it as soon as
/// the dialog opens); the keys reach no application meanwhile. fParam1: the shortcut word. OK needs a
/// shortcut.
class TWaitKeyDlg final : public TWaitEventDlg
{
    Q_OBJECT

public:
    explicit TWaitKeyDlg(QWidget* parent = nullptr);

    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void DoAfterLoad() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;
    void done(int result) override;

    [[nodiscard]] TExHotkeyEditFMX* KeyEdit() const { return m_keyEdit; }

private:
    TExHotkeyEditFMX* m_keyEdit;
    THotkeyCapture m_capture;
};

/// Waits until a text has been typed: fText, the multi-line rich field with variables as placeholders.
class TWaitTextDlg final : public TWaitEventDlg
{
    Q_OBJECT

public:
    explicit TWaitTextDlg(QWidget* parent = nullptr);
    void DoAfterLoad() override;

    [[nodiscard]] VarRichEdit* CharsEdit() const { return m_charsEdit; }

private:
    VarRichEdit* m_charsEdit;
};

/// Waits for a change of a file: fText the path (a single-line rich field, variables allowed), fParam1 the
/// kind of change: 0 existence, 1 non-existence, 2 change, 3 attribute change.
class TWaitFileDlg final : public TWaitEventDlg
{
    Q_OBJECT

public:
    explicit TWaitFileDlg(QWidget* parent = nullptr);

    /// The open panel, starting in the applications folder; a chosen path replaces the field's text.
    void BrowseBtnClick();

    [[nodiscard]] VarRichEdit* FileEdit() const { return m_fileEdit; }
    [[nodiscard]] QComboBox* ChangeCombo() const { return m_changeCombo; }

private:
    VarRichEdit* m_fileEdit;
    QComboBox* m_changeCombo;
    QToolButton* m_browseBtn;
};

} // namespace qv
