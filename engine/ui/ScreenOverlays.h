// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's screen overlays on real widgets: one form of each kind at a time, freed when the next one of
// its kind is shown or when this object goes. Main thread only.
#pragma once

#include "engine/OverlayHooks.h"
#include "engine/ui/OverlayForms.h"

#include <memory>

namespace qv {

class TScreenOverlays final : public IScreenOverlays
{
public:
    /// Displays and Clock must outlive this object; WakeAt as for TOverlayTimer (empty: Qt timers).
    TScreenOverlays(platform::IDisplays& Displays, platform::IClock& Clock, TWakeAt WakeAt = {});
    ~TScreenOverlays() override;

    void ShowPixelMarker(int ActPos, const QPoint& Point, uint32_t Color, bool AutoHide,
                         TMacroSelectedCallback Callback) override;
    void HidePixelMarker() override;
    void ShowClickMarker(int ActPos, const QPoint& Point, int Button, int64_t Color,
                         TMacroSelectedCallback Callback) override;
    void ShowMousePath(const TMacroAction& Action, int StartAct, int EndAct, int Button, const QPoint& Offset,
                       TPathMode PathMode, TGetActionPosCallback ActionPosCallback,
                       TMacroSelectedCallback Callback, int MaxSide = 0) override;
    void ShowRegionFlash(const QRect& R, bool AutoHide, uint32_t FillColor, std::function<void()> OnHidden) override;
    void FreeAll() override;

    /// The forms shown last (null when none), for their owners and tests.
    [[nodiscard]] TAnimPixelForm* PixelMarker() const { return m_pixel.get(); }
    [[nodiscard]] TAnimForm* ClickMarker() const { return m_click.get(); }
    [[nodiscard]] TAnimMoveForm* MousePath() const { return m_path.get(); }
    [[nodiscard]] TRectForm* RegionFlash() const { return m_flash.get(); }
    /// The context new forms are made with (for owners that make their own selection forms).
    [[nodiscard]] TOverlayContext& Context() { return m_context; }

private:
    TOverlayContext m_context;
    std::unique_ptr<TAnimPixelForm> m_pixel;
    std::unique_ptr<TAnimForm> m_click;
    std::unique_ptr<TAnimMoveForm> m_path;
    std::unique_ptr<TRectForm> m_flash;
};

} // namespace qv
