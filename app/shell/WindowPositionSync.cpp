// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/WindowPositionSync.h"

#include "platform/ScreenPixels.h"
#include "platform/Windows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWindow>

namespace qv {

namespace {

/// Set on a window once its place was checked since it was last shown.
constexpr char kPlaceChecked[] = "_qv_placeChecked";

bool framedByWindowManager(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return window.isTopLevel() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
           && !window.flags().testFlag(Qt::BypassWindowManagerHint);
}

} // namespace

WindowPositionSync::WindowPositionSync(platform::IWindows& windows) : m_windows(windows)
{
    // The filter sits on the application object, so it also sees the events of windows created
    // later, with no registration of their own.
    QCoreApplication::instance()->installEventFilter(this);
}

WindowPositionSync::~WindowPositionSync()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool WindowPositionSync::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // This runs for every event delivered in the application, so the cheap test of the type comes
    // before the cast.
    if (type != QEvent::Expose && type != QEvent::Hide)
        return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr)
        return false;
    if (type == QEvent::Hide) {
        // An invalid QVariant removes the dynamic property, so the next show is checked anew.
        window->setProperty(kPlaceChecked, QVariant());
        return false;
    }
    if (!window->isExposed() || window->property(kPlaceChecked).toBool() || !framedByWindowManager(*window))
        return false;
    // Marked before the move, so an expose that follows from it starts no second check. When the
    // system names no origin, the query is not repeated either until the window was hidden.
    window->setProperty(kPlaceChecked, true);
    const std::optional<QPoint> origin = m_windows.ownWindowOrigin(int64_t(window->winId()));
    // The places are compared in screen pixels, while setPosition takes Qt's own coordinates,
    // hence the conversion back.
    if (origin && *origin != platform::toScreenPixels(QPointF(window->position())))
        window->setPosition(platform::fromScreenPixels(QPointF(*origin)).toPoint());
    return false;
}

} // namespace qv
