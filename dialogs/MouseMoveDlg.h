// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse move editor (kind 0): a pointer movement from a start to an end point over a duration, or by an
// offset from the current position (relative). While it is open in absolute mode, clicks outside this
// program's windows (or the capture hot key) set the start and the end point in turn; the labels of the point
// the next capture sets are bold. Confirming an existing action that nothing changed returns Cancel.
//
// Fields: fParam1/fParam2 the start (or the offset), fParam3/fParam4 the end, fParam5 1 relative, fDelay the
// duration in ms (50 when the field holds no number), fCount 1; fields 10 to 13 and 16 may be bound to
// variables. Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"
#include "model/ExShortcuts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace qv {

class TMouseMoveDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TMouseMoveDlg(QWidget* parent = nullptr);

    /// The duration saved for a field that holds no number.
    static constexpr int DefaultDuration = 50;

    /// While recording, the labels of the point the next capture sets are bold.
    void UpdateUI() override;
    void SaveMacroAction() override;
    void LoadMacroAction() override;
    void DoAfterLoad() override;
    void ToggleRecording() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;
    /// OK (button or Enter) gives Accepted only for a new or a changed action, else Rejected.
    void done(int result) override;

    /// Whether OK counts the action as changed (see done).
    [[nodiscard]] bool ActionChanged() const;
    /// The next capture sets the start point.
    [[nodiscard]] bool IsStart() const { return fIsStart; }
    [[nodiscard]] QLabel* StartXLbl() const { return m_startXLbl; }
    [[nodiscard]] QLabel* EndXLbl() const { return m_endXLbl; }
    [[nodiscard]] QComboBox* DelayCombo() const { return m_delayCombo; }

private:
    void RelativeCheckChange();
    void ApplyRelativeLayout();
    void Capture();

    QLabel* m_tipLbl;
    QLabel* m_startXLbl;
    QLabel* m_startYLbl;
    QLabel* m_endXLbl;
    QLabel* m_endYLbl;
    QComboBox* m_startX;
    QComboBox* m_startY;
    QComboBox* m_endX;
    QComboBox* m_endY;
    QComboBox* m_delayCombo;
    QCheckBox* m_relativeCheck;

    bool m_recordPosition = false;
    bool fIsStart = true;
    TLxbShiftState LastShift = 0;
    bool fChanged = false;
    bool FirstLoad = true;
    QString OldDelayText;
};

/// The mouse wheel editor (kind 2): the wheel turns the user makes while it is open are captured; equal
/// consecutive turns count up. Fields: fParam1 2048 vertical or 4096 horizontal, fParam2 the delta of one
/// turn, fCount the number of equal turns. Main thread only.
class TMouseWheelDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TMouseWheelDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void SaveMacroAction() override;
    void LoadMacroAction() override;
    void DoAfterLoad() override;
    void ToggleRecording() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    [[nodiscard]] int Count() const { return m_count; }

private:
    QComboBox* m_wheelCombo;
    QSpinBox* m_valEdit;
    int m_count = 0;
};

} // namespace qv
