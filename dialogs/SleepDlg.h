// SPDX-License-Identifier: GPL-3.0-or-later
// The wait editor (kind 7): a fixed wait, or a random wait between two limits, in milliseconds, seconds,
// minutes or hours; each limit is a number or a variable (fields 24 and 25 through field variable combos).
//
// Stored: fParam1 the wait or the lower limit, fParam2 the upper limit (0: a fixed wait), fParam5 the unit
// (0 ms, 1 s, 2 m, 3 h; a stored 4 shows "days" but is not offered), fDelay = fParam1, fCount 1. The last
// confirmed limits are remembered for the run (the editor context's memory of kind 7) and proposed to new
// wait actions only; an existing action always shows its own values. A typed limit outside 0..2147483647
// (fParam1 and fParam2 hold 32 bits) is refused on OK with a message; the editor stays open.
//
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;

namespace qv {

class TSleepDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TSleepDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void DoAfterLoad() override;

    /// The unit the editor will store (fParam5).
    [[nodiscard]] int Unit() const { return m_unit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool CloseQuery(int result) override;

private:
    /// Shows the max row exactly while Randomize is ticked; the min label says which limit it is.
    void RndCheckChange();
    /// Unit of the menu item Index; both unit labels show it.
    void msItemClick(int Index);
    /// Checks the menu item of the current unit as the menu opens.
    void MeasurePopupPopup();
    void SetUnit(int Unit);

    QCheckBox* m_rndCheck = nullptr;
    QLabel* m_minLbl = nullptr;
    QComboBox* m_valCombo = nullptr;
    QLabel* m_msLbl1 = nullptr;
    QLabel* m_maxLbl = nullptr;
    QComboBox* m_valComboMax = nullptr;
    QLabel* m_msLbl2 = nullptr;
    QMenu* m_measurePopup = nullptr;
    int m_unit = 0;
    bool m_firstLoad = true;
};

} // namespace qv
