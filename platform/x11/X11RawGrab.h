// SPDX-License-Identifier: GPL-3.0-or-later
// The floor under any capture through shared memory, for measuring ours against it: XShmGetImage of the root
// window into one segment made once, on a connection of its own, with no conversion at all.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qv::platform::x11 {

class X11RawRootGrab
{
public:
    /// Sets up a width x height segment on a new connection to $DISPLAY; ok() tells whether it worked.
    X11RawRootGrab(int width, int height);
    ~X11RawRootGrab();
    X11RawRootGrab(const X11RawRootGrab&) = delete;
    X11RawRootGrab& operator=(const X11RawRootGrab&) = delete;

    [[nodiscard]] bool ok() const;
    /// The root window's area at x,y of the segment's size, into the segment.
    bool grab(int x, int y);
    /// A pixel of the last grab as a capture must give it: the server's word with opaque alpha.
    [[nodiscard]] uint32_t pixel(int x, int y) const;

private:
    struct Segment;
    std::unique_ptr<Segment> m;
};

/// Draws width x height xRGB words over the root window at 0,0 and returns once the server has drawn them;
/// false without a server or a 24/32-bit visual.
bool paintRootWindow(const std::vector<uint32_t>& pixels, int width, int height);

} // namespace qv::platform::x11
