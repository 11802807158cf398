// SPDX-License-Identifier: GPL-3.0-or-later
// The editors of the actions that show the user a message during playback.
//
// TNotifDlg (kind 30), a system notification: fText the message (variable labels as "{#get NAME}"),
// fTargetLabel the target playback jumps to when the user clicks the notification (empty: none).
//
// TMsgBoxDlg (kind 31), a modal message box: fText the message; fParam1 the button set (0 "OK", 1 "OK,
// Cancel", 2 "Yes, No", 3 "Yes, No, Cancel", 4 custom); fTargetLabel every button's jump target in button
// order joined by "|" ("$NEXT" for an empty combo); fTimeoutLabel, custom set only, the buttons' captions
// joined by "|". A custom button without caption is left out of both lists, so they have equal length.
// Neither list escapes "|": a caption or target containing one is refused on OK (it would split into two
// buttons when read back).
//
// In both, Control+Return in the message confirms while OK is enabled; plain Return makes a new line. Neither
// sets the action kind (the working copy has it). Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qv {

class JumpTargetCombo;
class TRowList;

class TNotifDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TNotifDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void DoAfterLoad() override;

private:
    QWidget* m_charsEdit = nullptr;
    JumpTargetCombo* m_labelCombo = nullptr;
    QLabel* m_warnImg = nullptr;
    QLabel* m_warnLbl = nullptr;
};

class TMsgBoxDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TMsgBoxDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void DoAfterLoad() override;

    /// Builds the rows for the selected button set (captions: the custom captions, null: none given).
    void SetupButtonRows(const QStringList* captions = nullptr);
    /// The stored targets and the non-empty captions of the rows, in order; a custom row without caption is
    /// skipped in both.
    void CollectButtons(QStringList& targets, QStringList& captions) const;
    /// The caption of custom row i by the button set the rows were built for before.
    [[nodiscard]] QString DefaultButtonCaption(int i) const;
    [[nodiscard]] TRowList* ButtonList() const { return m_buttonList; }

protected:
    bool CloseQuery(int result) override;

private:
    /// Builds row i (custom: with a caption edit and its buttons; standard: named `caption`); inserted at i
    /// (below a clicked row) or taking the place of row i.
    void BuildRow(int i, bool custom, const QString& caption, bool insert = false);
    void BtnComboChange();

    QWidget* m_charsEdit = nullptr;
    QComboBox* m_btnCombo = nullptr;
    TRowList* m_buttonList = nullptr;
    int m_prevBtnMode = 0;
    bool m_customMode = false;
};

} // namespace qv
