// SPDX-License-Identifier: GPL-3.0-or-later
// The window utilities that work on the program's own forms, through the platform's window service: bring a
// form to the front, ask whether it is minimized. Main thread only.
#pragma once

class QWidget;

namespace qv::platform {
class IWindows;
}

namespace qv {

/// Gives Form's top-level window the focus and raises it above every other window (after an action editor
/// closes, the main window comes back this way). Nothing for a null form; a form without a native window
/// gets one.
void BringFormToFront(platform::IWindows& Windows, QWidget* Form);

struct TFormHelper {
    /// Whether Form's top-level window is minimized: by the form's own state, or by the system once the form
    /// has a native window (a window manager may iconify it without telling the form). False for null.
    [[nodiscard]] static bool IsWindowMinimized(platform::IWindows& Windows, const QWidget* Form);
};

} // namespace qv
