// SPDX-License-Identifier: GPL-3.0-or-later
// The picture search editor (kind 17): find a picture on the screen, then jump, move or click at the found
// place and keep its position in variables, or jump elsewhere when it does not show up in time. The picture
// comes from a drag over the screen (cut 50 ms after the release: the pointer parked off the rectangle, 300 ms
// later the capture, then the pointer back), an image file, the clipboard or a variable; the capture hot key
// starts a cut while the editor is open, whichever program is in front. Test runs the interpreter's search
// once; after a failed test with a chosen method, auto-find loosens the tolerance (or the precision) step by
// step until the picture is found or it gives up.
//
// Fields: fParam6 the method (0 "Auto", 1 pixel comparison, 2 feature matching), the high half of fExtraData
// the slider (0..100) whatever the method, fText the picture as Base64 PNG text (written only when it was
// replaced), field 17's variable binding; the area (fParam1..fParam4 and the low half of fExtraData), the
// timeout word and targets, fCount's mouse action and the position variables as the search frame keeps them.
// Main thread only; the waits are timer chains.
#pragma once

#include "dialogs/MacroDlg.h"
#include "dialogs/PictureBox.h"
#include "dialogs/SearchFrame.h"
#include "model/ExShortcuts.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class IEditorHotkeys;
class TRegionSelector;

/// The comparison methods of the picture search and SmartClick actions (fParam6; stored: never renumber).
enum class TSearchAlgo : int { Auto = 0, Pixel = 1, Feature = 2 };

/// The next slider value of an auto-find step from Value, or none when auto-find gives up: pixel comparison
/// adds 5 up to 9, 3 from 10 to 19 and 1 from 20 on and gives up above 50; feature matching subtracts 10
/// from 76 on, 5 from 31 to 75 and 1 from 11 to 30 and gives up at 10 or less.
[[nodiscard]] std::optional<int> NextAutoFindValue(TSearchAlgo Method, int Value);

class TFindPicDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TFindPicDlg(QWidget* parent = nullptr);
    ~TFindPicDlg() override;

    static constexpr int ScreenshotDelayMs = TPictureCut::ScreenshotDelayMs;
    static constexpr int ParkWaitMs = TPictureCut::ParkWaitMs;
    static constexpr int EscapeKey = 53;

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    /// Capture button, a click on the box, "Capture image", the capture hot key: a region capture that cuts
    /// the picture.
    void CaptureActExecute();

    /// The area button's handler: a region capture that defines the search area.
    void RegionBtnClick();

    [[nodiscard]] TPictureSource& Source() const { return *m_source; }
    [[nodiscard]] TRegionSelector& Region() const { return *m_region; }
    [[nodiscard]] TSearchTestRunner& Runner() const { return *m_runner; }
    [[nodiscard]] TSearchAlgo Method() const;
    [[nodiscard]] bool AutoFinding() const { return m_autoFinding; }
    [[nodiscard]] bool TestCanceled() const { return m_testCanceled; }
    [[nodiscard]] bool SelCapture() const { return m_selCapture; }
    [[nodiscard]] QTimer& ScreenshotTimer() { return m_cut->ScreenshotTimer(); }
    [[nodiscard]] QTimer& FindTimer() { return m_findTimer; }

private:
    void AlgoComboChange();
    void FeatureCheck();
    void PictureSet();
    void ResetTestDisplay();
    void SetAutoFind(bool offered);
    void TestBtnClick();
    void TestDone(bool Found);
    void AutofindBtnClick();
    void FindTimerTimer();
    void GiveUpAutoFind();
    void EscapePressed();
    void HotkeyPressed(TExShortcut Shortcut);
    void RestoreWindows();
    /// Starts the selector's region capture the way this editor does: the front window remembered first, the
    /// mouse buttons swallowed while it runs.
    void StartRegionCapture();

    TImageBtn* m_imageBtn;
    QToolButton* m_captureImgBtn;
    QToolButton* m_browseImgBtn;
    QToolButton* m_varBtn;
    QComboBox* m_algoCombo;
    QLabel* m_algoLbl;
    ToleranceRow m_tolerance;
    ToleranceBinding* m_toleranceBinding = nullptr;
    QPushButton* m_autofindBtn;
    TestRow m_testRow;
    TPictureSource* m_source = nullptr;
    TRegionSelector* m_region = nullptr;
    TSearchTestRunner* m_runner = nullptr;
    std::unique_ptr<IEditorHotkeys> HK;

    TPictureCut* m_cut = nullptr;
    QTimer m_findTimer;
    bool m_selCapture = false;
    bool fTestAutoFind = false;
    bool m_autoFinding = false;
    bool m_testCanceled = false;
    TOSXWindowInfo WndBeforeRec;
    TExShortcut m_registeredHotkey = 0;
};

} // namespace qv
