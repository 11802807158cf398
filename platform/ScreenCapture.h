// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the screen. Results are QImage::Format_ARGB32 in device pixels with alpha 0xFF; failures give a
// null picture or no value, never an exception.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>

namespace qv::platform {

class IScreenCapture
{
public:
    virtual ~IScreenCapture() = default;
    /// Main thread only. rectPt in global points; an empty rect captures the whole desktop. With a window id,
    /// only that window and the windows above it are drawn.
    [[nodiscard]] virtual QImage capture(const QRect& rectPt, int64_t windowAndAbove = 0) = 0;
    /// ANY THREAD: the colour (0xAARRGGBB) of the pixel under a global point, none when it lies off screen.
    [[nodiscard]] virtual std::optional<uint32_t> pixel(int xPt, int yPt) = 0;
};

} // namespace qv::platform
