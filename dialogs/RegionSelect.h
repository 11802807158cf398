// SPDX-License-Identifier: GPL-3.0-or-later
// The screen region selection of the region editors: where on the screen an action looks (the whole desktop,
// the focused window, or a rectangle of either), and the drag that defines the rectangle over one selection
// overlay per display while the main window and the editor are minimized.
//
// An editor builds the row with BuildRegionRow and adds a TRegionSelector over it to its bindings; the
// selector loads and saves the area (the code in the low half of fExtraData, the rectangle in one of the two
// storage forms) in binding order. While a region capture runs the selector switches the editor's Recording
// on and takes the hook events the editor hands it (HandleHookAction returns true for them); the editor
// passes on every hook event first.
//
// Timers (all single-shot, main thread): RecordTimer 100 ms after the overlays show (a synthetic +1/+1
// pointer move makes the hook report a first position), RegionTimer 50 ms after the release (applies a
// rectangle of at least 2 × 2), RestoreTimer after the capture ends (restores the windows and brings this
// program to the front; 200 ms, 400 ms in the picture editor).
//
// Reaches the desktop only through the editor context (EditorContext.h): ShowSelectOverlay, GetMousePos,
// SimulateMouseMove, MinimizeWindows, ActivateProcess, WindowAtPoint, ShowRegionFlash/HideRegionFlash, and the
// displays of its Platform (the application's screens without one). Every unbound hook is done without.
// Main thread only; the controls belong to the dialog, the selector to the dialog (as a binding).
#pragma once

#include "dialogs/Bindings.h"
#include "model/ExShortcuts.h"
#include "model/HookTypes.h"

#include <QPoint>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class FormBuilder;
class ISelectOverlay;
class TMacroDlg;

/// "Define the search area:" [area] [Define] [show region].
struct RegionRow {
    QLabel* RestrictLbl = nullptr;
    QComboBox* WhereCombo = nullptr;  ///< "Entire desktop", "Area of desktop", "Focused window", "Area of focused window"
    QPushButton* RegionBtn = nullptr; ///< "Define"; visible for the two area items
    QToolButton* ShowRectBtn = nullptr; ///< "Show region"; visible with RegionBtn once a rectangle is defined
};
/// Builds the row as a row of `into`.
RegionRow BuildRegionRow(FormBuilder& into);

/// The items of WhereCombo, and the search-area codes they store (bit 0 the desktop, bit 1 a rectangle).
enum class TWhereItem : int { EntireDesktop = 0, AreaOfDesktop = 1, FocusedWindow = 2, AreaOfFocusedWindow = 3 };
/// The stored code of an item (1, 3, 0, 2); stored: never renumber.
[[nodiscard]] int AreaCodeOfItem(TWhereItem item);
/// The item of a stored code; a code outside 0..3 shows "Entire desktop".
[[nodiscard]] TWhereItem ItemOfAreaCode(int code);

/// How the rectangle sits in the action.
enum class TAreaStorage {
    /// fParam1 left, fParam2 top, fParam3 width, fParam4 height, each a full integer.
    FullInts,
    /// fParam3 = top << 16 | left, fParam4 = height << 16 | width, 16-bit halves read unsigned; fParam1 and
    /// fParam2 are left alone.
    PackedHalves,
};

/// The part of Rect that the packed form holds: its part at x ≥ 0 and y ≥ 0, left and top at most 65535,
/// width and height capped at 65535; empty when nothing of it is left.
[[nodiscard]] QRect PackableArea(const QRect& Rect);

/// The search rectangle as it is stored (the packed form stores PackableArea(rect)): (left, top, width, height). Read: SearchRect becomes
/// (left, top, left + width, top + height).
void WriteAreaRect(TMacroAction& action, const QRect& rect, TAreaStorage storage);
[[nodiscard]] QRect ReadAreaRect(const TMacroAction& action, TAreaStorage storage);

class TRegionSelector final : public Binding
{
    Q_OBJECT

public:
    /// Precision mode (Control held): the corner moves at 1 / PrecisionFactor of the pointer's speed.
    static constexpr double PrecisionFactor = 1.6;
    static constexpr int RecordDelayMs = 100;
    static constexpr int RegionDelayMs = 50;
    static constexpr int RestoreDelayMs = 200;
    /// The picture editor's restore delay.
    static constexpr int PictureRestoreDelayMs = 400;
    /// Fill colour of the area flash (ShowRectBtn).
    static constexpr std::uint32_t FlashColor = 0xFF87CEEBu;
    /// macOS key code of Escape.
    static constexpr intptr_t EscapeKey = 53;

    TRegionSelector(TMacroDlg& dialog, const RegionRow& row, TAreaStorage storage = TAreaStorage::FullInts,
                    int restoreDelayMs = RestoreDelayMs);
    /// Frees the overlays and the area flash.
    ~TRegionSelector() override;

    /// The area code (low half of fExtraData, the rest kept) and the rectangle; a new action always loads
    /// on "Entire desktop" whatever its code. Both end with WhereComboChange.
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

    // ---- the controls' handlers ----

    /// Frees the area flash; RegionBtn shows for the two area items, ShowRectBtn with it once SearchRect is
    /// wider than 0; refreshes the hint and resets the editor's test display. Run at load and on every change
    /// of the combo.
    void WhereComboChange();
    /// Starts a region capture (nothing when one runs).
    void RegionBtnClick();
    /// Flashes SearchRect (moved by TargetWindow's corner for "Area of focused window"), replacing any flash.
    void ShowRectBtnClick();

    /// The editor's hook events while a region capture runs; returns whether the event was the capture's
    /// (always while it runs, never otherwise).
    bool HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected);

    // ---- what the owner sets ----

    /// Called whenever the editor's test display must be reset (area changes); may be empty.
    void SetResetTestDisplay(std::function<void()> reset) { m_resetTestDisplay = std::move(reset); }
    /// Takes the release that ends a drag instead of RegionTimer (the picture editor's capture mode); the
    /// selector has then already ended the capture and freed the overlays. Empty: RegionTimer applies.
    void SetReleaseHandler(std::function<void(const QRect& SelRect)> handler) { m_releaseHandler = std::move(handler); }

    // ---- state ----

    [[nodiscard]] TWhereItem WhereItem() const;
    void SetWhereItem(TWhereItem item);
    /// Screen points for "Area of desktop", relative to TargetWindow's top-left for "Area of focused window";
    /// empty when none was defined.
    [[nodiscard]] const QRect& SearchRect() const { return m_searchRect; }
    void SetSearchRect(const QRect& rect);
    /// Applies a selection (screen points) as RegionTimer does: nothing below 2 × 2; a window area takes the
    /// window under the centre as TargetWindow, cut to it and made relative to its corner. In the packed
    /// form only PackableArea of the result is kept, and nothing is applied when less than 2 × 2 is left.
    void ApplySelection(const QRect& SelRect);
    [[nodiscard]] bool IsRecordingDesktop() const { return fIsRecordingDesktop; }
    [[nodiscard]] bool IsSelecting() const { return fIsSelecting; }
    [[nodiscard]] const QRect& SelRect() const { return m_selRect; }
    [[nodiscard]] std::size_t OverlayCount() const { return SelForms.size(); }
    /// Ends a running region capture without applying anything (as Escape does).
    void CancelCapture();

    [[nodiscard]] QTimer& RecordTimer() { return m_recordTimer; }
    [[nodiscard]] QTimer& RegionTimer() { return m_regionTimer; }
    [[nodiscard]] QTimer& RestoreTimer() { return m_restoreTimer; }

signals:
    /// A rectangle was applied (SearchRect, and TargetWindow for a window area, changed).
    void regionApplied();

private:
    void SetIsRecordingDesktop(bool value);
    void SetIsSelecting(bool value);
    void FreeOverlays();
    void RecordTimerTimer();
    void RegionTimerTimer();
    void RestoreTimerTimer();
    void RefreshHint();
    void PointerMove(const QPoint& P);

    TMacroDlg& m_dialog;
    RegionRow m_row;
    TAreaStorage m_storage;
    QRect m_searchRect;
    bool fIsRecordingDesktop = false;
    bool fIsSelecting = false;
    std::vector<std::unique_ptr<ISelectOverlay>> SelForms;
    QPoint StartPt;
    QPoint EndPt;
    QRect m_selRect;
    QPoint FromPt;
    QPoint FromOrigPt;
    QPoint LastPt;
    TLxbShiftState LastShift = 0;
    QTimer m_recordTimer;
    QTimer m_regionTimer;
    QTimer m_restoreTimer;
    std::function<void()> m_resetTestDisplay;
    std::function<void(const QRect&)> m_releaseHandler;
};

} // namespace qv
