// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel colour editor (kind 9): playback waits until the pixel at a screen position has a colour, within
// a tolerance. From the moment it shows, the editor follows the pointer whenever it rests over a window of
// another program (every 650 ms) and takes the position and colour there; the capture hot key freezes the
// pixel under the pointer: the pointer moves out of the way to (32767, 32767), the colour is read 300 ms
// later, the pointer comes back, and 100 ms after that the captured action's marker shows on the screen.
// The waits are a chain of timers on the main thread, in that order.
//
// Fields: fParam1/fParam2 X and Y (global points), fParam3 the colour as ARGB with alpha $FF, fParam4 the
// tolerance in percent (0..99), and the timeout word and targets of the search frame. Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"
#include "model/ExShortcuts.h"

#include <QPoint>
#include <QTimer>

#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace qv {

class TPixelDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TPixelDlg(QWidget* parent = nullptr);

    static constexpr int RecIntervalMs = 650;
    /// Where the pointer waits while the pixel is read.
    static constexpr int ParkingXY = 32767;
    static constexpr int ReadDelayMs = 300;
    static constexpr int BackDelayMs = 100;

    void UpdateUI() override {}
    void SaveMacroAction() override;
    void LoadMacroAction() override;
    void DoAfterLoad() override;
    void ToggleRecording() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    /// The colour of a colour text: "FF" followed by the text as a hexadecimal number; 0 when it is none.
    [[nodiscard]] static std::uint32_t ColorOfText(const QString& text);

    /// Whether the editor follows the pointer (until the capture hot key froze a pixel).
    [[nodiscard]] bool RecordPosition() const { return m_recordPosition; }
    [[nodiscard]] QTimer& RecTimer() { return m_recTimer; }
    [[nodiscard]] QFrame* ColorBtn() const { return m_colorBtn; }

private:
    void ColorEditChange();
    void RecTimerTimer();
    void CaptureByHotkey();
    /// Takes the pixel at P; MovePointer: out of the way and back, then the capture's end (save, marker).
    void TakePixel(const QPoint& P, bool MovePointer);
    void ReadPixel();
    void PointerBack();
    void CaptureDone();

    QSpinBox* m_xEdit;
    QSpinBox* m_yEdit;
    QLineEdit* m_colorEdit;
    QFrame* m_colorBtn;
    QLabel* m_hkLbl;
    QSpinBox* m_colorDifEdit;
    QTimer m_recTimer;
    /// The steps of taking a pixel: read the colour, then (capture) wait after the pointer came back.
    QTimer m_readTimer;
    QTimer m_backTimer;

    std::uint32_t fCurColor = 0;
    QPoint LastPt{-1, -1};
    bool m_recordPosition = false;
    TLxbShiftState LastShift = 0;
    /// The pixel being taken and whether the pointer was moved for it.
    QPoint m_takePoint;
    bool m_takeMoved = false;
    bool m_savedRecordPosition = false;
};

} // namespace qv
