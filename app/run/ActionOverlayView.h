// SPDX-License-Identifier: GPL-3.0-or-later
// The run's screen overlays: owns the overlays (click marker, path, pixel marker, region) that show where the
// selected, inserted or edited action acts on the screen, and the player draws its own with them. Talks down
// to the engine's player and overlays and to the list's rows (IMainActionList); the run state reaches it
// through TActionOverlayHost.
//
// Main thread only. The window, the player, the list, the document and the platform must outlive it.
#pragma once

#include "engine/screen/WindowInfo.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace qv {

namespace platform {
struct PlatformServices;
}
class IMainActionList;
class IScreenOverlays;
class Player;
class TMacroAction;
class TMacroFile;

/// What the overlays need of the window around them.
struct TActionOverlayHost {
    platform::PlatformServices* Platform = nullptr;
    Player* Play = nullptr;
    IMainActionList* List = nullptr;
    /// The current document.
    TMacroFile* Document = nullptr;
    /// The main window: shown again when an overlay took the front from it.
    QWidget* Window = nullptr;
    /// Recording or playing: no overlay is shown then.
    std::function<bool()> Running;
};

class ActionOverlayView
{
public:
    ActionOverlayView(TActionOverlayHost host, std::unique_ptr<IScreenOverlays> overlays);
    ~ActionOverlayView();

    [[nodiscard]] IScreenOverlays& overlays() { return *m_overlays; }
    /// Shows the overlay of the action's kind (click marker, path, pixel marker, region) and hides the
    /// others; nothing while the list's cell editor is open, recording or playing, or without an action.
    void ShowActionOverlay(const TMacroAction* Act);
    /// The selection timer's preview: the overlay of the current row's action.
    void PreviewSelectedAction();
    void ShowClickOverlay(const TMacroAction* Act);
    void ShowPathOverlay(const TMacroAction* Act);
    void ShowRegionOverlay(const TMacroAction* Act, bool AutoHide, uint32_t Color);
    void ShowPixelOverlay(const TMacroAction* Act, bool AutoHide);
    [[nodiscard]] QPoint WindowShiftAtIndex(int Index, TMacroFile* Doc);
    [[nodiscard]] QPoint WindowShiftForAction(const TMacroAction* act);
    [[nodiscard]] TOSXWindowInfo PrecedingWindowInfo(int Index, TMacroFile* Doc);
    bool ActionSearchRect(const TMacroAction* Act, QRect& R);
    [[nodiscard]] int HeldButtonBefore(const TMacroAction* Act, int Index);
    /// The pointer lies inside the list over the row of the action at Index of Doc (null: the current one).
    [[nodiscard]] bool IsPointerOverActionRow(int Index, TMacroFile* Doc);
    [[nodiscard]] QPoint PathPointOfAction(int Index, bool Start, TMacroFile* Doc);

private:
    TActionOverlayHost m_host;
    std::unique_ptr<IScreenOverlays> m_overlays;
};

} // namespace qv
