// SPDX-License-Identifier: GPL-3.0-or-later
// The SmartClick editor (kind 18): playback looks for a small picture of the screen round a place the user
// once clicked, and clicks there. The editor captures that picture itself. The user clicks the target in any
// program: the editor keeps the click from the target (mouse buttons are swallowed over other programs'
// windows), takes the window's picture with the pointer parked out of it, then hands the click on (one posted
// press and release) so the target still acts on it. Or, where the target needs preparing, three presses of
// the capture hot key: let the mouse through, fix the position (a cross marks it), cut 100 ms later without
// a click. The cut is the smallest square round the point that occurs only once in the window's picture;
// with pixel comparison the tolerance is lowered until one is found, and the slider with it.
//
// Escape and the capture hot key are system-wide hot keys of the editor's own while it is open: Escape
// cancels a test or a capture, or closes the idle editor as cancelled.
//
// Fields: fParam1 the button (0 left .. 4 X2), fParam2 1 click / 2 double click, fParam5 the move duration
// in ms (low half; 0 no move) and the wiggle (high half 1), fParam6 the method (1 pixel, 2 features, 0 none
// chosen), fExtraData's low half 0 the focused window / 1 the desktop and its high half the slider, fCount 1,
// fText the picture as Base64 PNG text; the timeout word and the position variables of the search frame.
// Main thread only; the waits are timer chains, and the cut's cancel flag is read between their steps.
#pragma once

#include "dialogs/MacroDlg.h"
#include "dialogs/SearchFrame.h"
#include "model/ExShortcuts.h"

#include <QImage>
#include <QPoint>
#include <QTimer>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;

namespace qv {

class IEditorHotkeys;
class TImageBtn;

enum class TRecordingState { rsClick = 0, rsPosition, rsImage, rsRecording };
/// The icon beside the status text; exactly one shows (none for None).
enum class TStatusImage { None, Recording, Warning, Info, Position, Window, Success };

class TSmartClickDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TSmartClickDlg(QWidget* parent = nullptr);
    ~TSmartClickDlg() override;

    static constexpr int EscapeKey = 53;
    static constexpr int ParkingXY = 32767;
    static constexpr int ParkWaitMs = 300; ///< the parked pointer's settle before the picture of a clicked target
    static constexpr int BackWaitMs = 10;
    static constexpr int DelayMs = 100;
    static constexpr int RecIntervalMs = 1000;

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void DoAfterLoad() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    [[nodiscard]] TRecordingState State() const { return fState; }
    [[nodiscard]] TStatusImage StatusIcon() const { return m_statusIcon; }
    [[nodiscard]] QString StatusText() const;
    [[nodiscard]] bool HasImage() const { return m_hasImage; }
    [[nodiscard]] const QImage& SelectedImage() const { return fSelectedImage; }
    [[nodiscard]] bool Testing() const { return m_runner->Running(); }
    [[nodiscard]] bool TestCanceled() const { return m_testCanceled; }
    [[nodiscard]] QPoint DelayedPt() const { return m_delayedPt; }
    [[nodiscard]] TSearchTestRunner& Runner() const { return *m_runner; }

    /// The editor's hot-key callback: Escape and the capture hot key.
    void HotkeyPressed(TExShortcut Shortcut);

private:
    void SetState(TRecordingState State);
    void SetStatus(const QString& Text, TStatusImage Icon);
    void EscapePressed();
    void CaptureImgBtnClick();
    void AlgoComboChange();
    void SetPicture(const QImage& Picture);
    void BlockMouseKeys(bool Value);
    /// Steps of the cut at P: the window, with click-through the parked pointer and its wait, the picture,
    /// the click handed on, the unique square.
    void StartCut(const QPoint& P, bool AfterClick);
    void TakeWindowPicture();
    void PointerBackAgain();
    void FinishCut();
    void PaintBox(QPainter& Canvas, const QRect& Box);

    TImageBtn* m_imageBtn;
    QToolButton* m_captureImgBtn;
    QToolButton* m_redoBtn;
    QLabel* m_statusIconLbl;
    QLabel* m_statusLbl;
    QCheckBox* m_restrictCheck;
    QComboBox* m_algoCombo;
    ToleranceRow m_tolerance;
    ToleranceBinding* m_toleranceBinding = nullptr;
    TestRow m_testRow;
    QComboBox* m_btnCombo;
    QComboBox* m_actCombo;
    QCheckBox* m_wiggleCheck;
    QCheckBox* m_moveCheck;
    QSpinBox* m_delayEdit;
    TSearchTestRunner* m_runner = nullptr;
    std::unique_ptr<IEditorHotkeys> HK;

    QImage fSelectedImage;
    bool m_imageChanged = false;
    bool m_hasImage = false;
    bool CancelRecording = false;
    bool m_testCanceled = false;
    bool m_blockingMouse = false;
    TRecordingState fState = TRecordingState::rsClick;
    TStatusImage m_statusIcon = TStatusImage::None;
    QPoint m_delayedPt;
    int RecAnimIndex = 0;
    TExShortcut m_registeredHotkey = 0;

    QTimer m_recTimer;
    QTimer m_delayTimer;
    QTimer m_parkTimer;
    QTimer m_backTimer;
    /// The cut under way.
    QPoint m_cutPoint;
    bool m_cutAfterClick = false; ///< the cut of a click (the pointer parked for the picture), not of the hot key
    TOSXWindowInfo m_cutWindow;
    QImage m_cutScreen;
};

} // namespace qv
