// SPDX-License-Identifier: GPL-3.0-or-later
// The displays of the desktop. Positions are global points with the origin at the top left of the main
// display; pixel rectangles are what captures measure (points × scale).
#pragma once

#include <QRect>

#include <vector>

namespace qv::platform {

struct DisplayInfo {
    QRect boundsPt;     ///< logical bounds in global points
    QRect boundsPx;     ///< physical bounds in pixels
    QRect workAreaPt;   ///< bounds without panels and menu bars, points
    QRect workAreaPx;   ///< the same in pixels
    double scale = 1.0; ///< pixels per point
};

/// Main thread only.
class IDisplays
{
public:
    virtual ~IDisplays() = default;
    /// In display order; element 0 is the main display. Empty when no display is known.
    [[nodiscard]] virtual std::vector<DisplayInfo> displays() = 0;
};

} // namespace qv::platform
