// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping a top-level window above the others, switched while it shows. Main thread only.
#pragma once

class QWidget;

namespace qv {

/// Sets or clears Qt::WindowStaysOnTopHint of window (a top-level widget). A window that has its native window
/// keeps it: the window manager is asked to change the window's state in place, so the window stays where it
/// is, as it is (setting the flag through QWidget would hide it and map it anew, which some window managers
/// answer by placing the frame again). Without a native window the flag is set for its first showing.
void SetStaysOnTop(QWidget& window, bool on);

} // namespace qv
