// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ui/ScreenOverlays.h"

namespace qv {

// Keeps up to four forms, one of each kind, all built from the same m_context. A Show call
// replaces the form of its own kind and leaves the other kinds alone: it frees the old form,
// builds the new one, fills it through InitData and then shows it. HidePixelMarker keeps its form,
// while FreeAll drops every form.
TScreenOverlays::TScreenOverlays(platform::IDisplays& Displays, platform::IClock& Clock, TWakeAt WakeAt)
    : m_context{Displays, Clock, std::move(WakeAt)}
{
}

TScreenOverlays::~TScreenOverlays()
{
    // Clears the flash's OnHide before the flash is freed, which plain member destruction would
    // not do.
    FreeAll();
}

void TScreenOverlays::ShowPixelMarker(int ActPos, const QPoint& Point, uint32_t Color, bool AutoHide,
                                      TMacroSelectedCallback Callback)
{
    // Assignment alone would build the new marker while the old one still exists.
    m_pixel.reset();
    m_pixel = std::make_unique<TAnimPixelForm>(m_context);
    m_pixel->InitData(ActPos, Point, Color, AutoHide, std::move(Callback));
    m_pixel->show();
}

void TScreenOverlays::HidePixelMarker()
{
    if (!m_pixel)
        return;
    // The form stays alive: PixelMarker returns it until the next ShowPixelMarker or FreeAll.
    m_pixel->Timer.Stop();
    m_pixel->AnimTimer.Stop();
    m_pixel->hide();
}

void TScreenOverlays::ShowClickMarker(int ActPos, const QPoint& Point, int Button, int64_t Color,
                                      TMacroSelectedCallback Callback)
{
    m_click.reset();
    m_click = std::make_unique<TAnimForm>(m_context);
    m_click->InitData(ActPos, Point, Button, Color, std::move(Callback));
    m_click->show();
}

void TScreenOverlays::ShowMousePath(const TMacroAction& Action, int StartAct, int EndAct, int Button,
                                    const QPoint& Offset, TPathMode PathMode, TGetActionPosCallback ActionPosCallback,
                                    TMacroSelectedCallback Callback, int MaxSide)
{
    m_path.reset();
    m_path = std::make_unique<TAnimMoveForm>(m_context);
    m_path->InitData(Action, StartAct, EndAct, Button, Offset, PathMode, std::move(ActionPosCallback),
                     std::move(Callback));
    // A path that is too large stays built but unshown, and MousePath still returns it. With
    // MaxSide 1000, 1000 × 400 is shown and 1001 × 10 is not; 0 or less means no limit.
    if (MaxSide > 0 && (m_path->PixelGeometry().width() > MaxSide || m_path->PixelGeometry().height() > MaxSide))
        return;
    m_path->show();
}

void TScreenOverlays::ShowRegionFlash(const QRect& R, bool AutoHide, uint32_t FillColor,
                                      std::function<void()> OnHidden)
{
    m_flash.reset();
    m_flash = std::make_unique<TRectForm>(m_context);
    m_flash->InitData(R, AutoHide, FillColor);
    // Set before the show, so that even an early hide reaches the owner.
    m_flash->OnHide = std::move(OnHidden);
    m_flash->show();
}

void TScreenOverlays::FreeAll()
{
    if (m_flash)
        m_flash->OnHide = nullptr; // freeing is not the owner's hide event
    m_pixel.reset();
    m_click.reset();
    m_path.reset();
    m_flash.reset();
}

} // namespace qv
