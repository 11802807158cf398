// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ui/DialogOwner.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace qv {

namespace {

// The QPointer turns null by itself when the window is destroyed, so DialogOwner then falls
// through to null.
QPointer<QWidget>& ownerWindow()
{
    static QPointer<QWidget> window;
    return window;
}

bool onScreen(const QWidget* window)
{
    // Qt still reports a minimised window as visible, so that state needs its own test.
    return window != nullptr && window->isVisible() && !window->isMinimized();
}

} // namespace

void SetDialogOwnerWindow(QWidget* Window)
{
    ownerWindow() = Window;
}

QWidget* DialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget(); onScreen(modal))
        return modal;
    if (QWidget* window = ownerWindow(); onScreen(window))
        return window;
    return nullptr;
}

} // namespace qv
