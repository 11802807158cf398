// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ui/StaysOnTop.h"

#include <QWidget>
#include <QWindow>

namespace qv {

void SetStaysOnTop(QWidget& window, bool on)
{
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (flags == window.windowFlags())
        return;
    QWindow* native = window.windowHandle();
    // Before creation there is no native state to preserve, so setWindowFlags is enough here.
    if (native == nullptr || native->handle() == nullptr) {
        window.setWindowFlags(flags);
        return;
    }
    // This only records the flags in the widget, keeping windowFlags() in step with the native
    // window changed next.
    window.overrideWindowFlags(flags);
    native->setFlags(flags);
}

} // namespace qv
