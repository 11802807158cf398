// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse click editor: a click or double click (kind 3) or a single button press or release (kind 1).
// From the moment it shows, it captures: a button pressed anywhere outside this program's windows (while
// neither list is open) fills the position and the button, and the same button again within half a second
// on the editors' clock makes a double click; the capture hot key takes the pointer position alone. Nothing
// is captured in relative mode.
//
// Fields: fParam1 the button (0 left, 1 right, 2 middle, 3 X1, 4 X2), fParam2 (kind 1) 1 press, 0 release,
// fParam3/fParam4 X and Y (global points, or the offset when relative), fParam5 low half 1 relative, high
// half 1 random wiggle, fCount 1 single or 2 double click. X and Y may be bound to variables (fields 10, 11).
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"
#include "model/ExShortcuts.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;

namespace qv {

class TFieldFlash;

class TMouseBtnDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TMouseBtnDlg(QWidget* parent = nullptr);

    /// Items of ActCombo.
    enum { Click = 0, DoubleClick = 1, Down = 2, Up = 3 };
    /// The same button within this time is a double click.
    static constexpr std::int64_t DoubleClickMs = 500;

    void UpdateUI() override {}
    void SaveMacroAction() override;
    void LoadMacroAction() override;
    void DoAfterLoad() override;
    void ToggleRecording() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    [[nodiscard]] QComboBox* BtnCombo() const { return m_btnCombo; }
    [[nodiscard]] QComboBox* ActCombo() const { return m_actCombo; }
    [[nodiscard]] QComboBox* XVarCombo() const { return m_xVarCombo; }
    [[nodiscard]] QComboBox* YVarCombo() const { return m_yVarCombo; }
    [[nodiscard]] QCheckBox* RelativeCheck() const { return m_relativeCheck; }
    [[nodiscard]] QLabel* XLbl() const { return m_xLbl; }
    [[nodiscard]] TFieldFlash& Flash() const { return *m_flash; }
    [[nodiscard]] int Count() const { return m_count; }

private:
    void RelativeCheckChange();
    /// Button -1: the capture hot key (the position only).
    void Capture(int Button, int DownFlag);
    void ShowPair(int x, int y);

    QLabel* m_hkLbl;
    QComboBox* m_btnCombo;
    QComboBox* m_actCombo;
    QLabel* m_xLbl;
    QLabel* m_yLbl;
    QComboBox* m_xVarCombo;
    QComboBox* m_yVarCombo;
    QCheckBox* m_relativeCheck;
    QCheckBox* m_wiggleCheck;
    TFieldFlash* m_flash;

    bool m_recordPosition = false;
    std::int64_t m_lastTime = 0; ///< editors' clock, ms
    int m_count = 0;
    int oldAbsX = 0, oldAbsY = 0, oldRelX = 0, oldRelY = 0;
    TLxbShiftState LastShift = 0;
    bool FirstLoad = true;
};

} // namespace qv
