// SPDX-License-Identifier: GPL-3.0-or-later
// The image capture editor (kind 28) and the barcode editor (kind 29): a screen area (the region selection,
// RegionSelect.h, in its full-integer form) and the variable that receives a screenshot of the area, or the
// value of the bar code or QR code read in it. The barcode editor adds the timeout with its jump target and a
// Test that reads the area once, as playback would.
//
// Fields of both: fTargetLabel the variable, fParam1-fParam4 and the low half of fExtraData the area. The
// image capture editor leaves fDelay and fTimeoutLabel as they are; the barcode editor writes the timeout word
// there. Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"
#include "dialogs/RegionSelect.h"
#include "dialogs/SearchFrame.h"

#include <QTimer>

class QComboBox;

namespace qv {

class VarNameCombo;

class TGetImageDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TGetImageDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void SaveMacroAction() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    [[nodiscard]] TRegionSelector& Region() const { return *m_region; }

private:
    TRegionSelector* m_region;
};

class TGetBQRCodeDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TGetBQRCodeDlg(QWidget* parent = nullptr);

    /// The test reads the area this long after the windows were minimized.
    static constexpr int FindDelayMs = 300;

    void UpdateUI() override {}
    void SaveMacroAction() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    /// Test: nothing without the barcode hook; else saves into the working action, minimizes the windows and
    /// 300 ms later (FindTimer) reads the area once through the hook, which also stores the value read (or
    /// an empty text) in the action's variable. The answer restores the windows, brings this program to the
    /// front and says what was found.
    void TestBtnClick();

    [[nodiscard]] TRegionSelector& Region() const { return *m_region; }
    [[nodiscard]] QTimer& FindTimer() { return m_findTimer; }

private:
    void FindTimerTimer();
    void TestResult(bool Found, const QString& Value);
    void RestoreWindows();

    TRegionSelector* m_region;
    TimeoutRow m_timeout;
    QTimer m_findTimer;
};

} // namespace qv
