// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ui/FormHelpers.h"

#include "platform/Windows.h"

#include <QWidget>

namespace qv {

// Both helpers climb from any widget to its top-level window; winId() here creates a missing
// native window, while the minimized check uses internalWinId(), which creates none, and asks the
// system only if Qt's own state says no.
void BringFormToFront(platform::IWindows& Windows, QWidget* Form)
{
    if (Form == nullptr)
        return;
    QWidget* window = Form->window();
    Windows.bringOwnWindowToFront(int64_t(window->winId()));
}

bool TFormHelper::IsWindowMinimized(platform::IWindows& Windows, const QWidget* Form)
{
    if (Form == nullptr)
        return false;
    const QWidget* window = Form->window();
    if (window->isMinimized())
        return true;
    const WId native = window->internalWinId(); // 0 while the form has no native window
    return native != 0 && Windows.isOwnWindowMinimized(int64_t(native));
}

} // namespace qv
