// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor: a key press (kind 5) or a key going down or up (kind 4). The key is chosen from the list
// of key names or captured: while the list has the focus, the key the user presses selects its entry and
// reaches no application.
//
// Fields: fParam1 the macOS key code (as an unsigned 16-bit value), fParam3 (kind 4) 1 down, 0 up, fCount the
// number of presses. Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

class QComboBox;
class QSpinBox;

namespace qv {

class TKeyDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TKeyDlg(QWidget* parent = nullptr);

    /// Entries of ActCombo.
    enum { PressRelease = 0, Down = 1, Up = 2 };

    void UpdateUI() override;
    void SaveMacroAction() override;
    void LoadMacroAction() override;
    void DoAfterLoad() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;
    void done(int result) override;

    /// The entry of a key code (from the second entry on); 0, "Select key…", for a code not listed.
    [[nodiscard]] int KeyEntryOf(int keyCode) const;

    [[nodiscard]] QComboBox* ActCombo() const { return m_actCombo; }
    [[nodiscard]] QComboBox* KeyCombo() const { return m_keyCombo; }
    [[nodiscard]] QSpinBox* CountEdit() const { return m_countEdit; }

private:
    QComboBox* m_actCombo;
    QComboBox* m_keyCombo;
    QSpinBox* m_countEdit;
};

} // namespace qv
