// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's user notifications.
#pragma once

#include <QString>

#include <functional>

namespace qv::platform {

/// authorize/post/withdraw on the main thread. The response handler may be called on ANY THREAD.
class INotifier
{
public:
    virtual ~INotifier() = default;
    /// Whether notifications can be shown now. Asked again at every call that follows a false answer (a
    /// notification service that starts later is then used); never waits for a service that is not running.
    virtual bool authorize() = 0;
    /// Asks whether notifications can be shown without waiting for the answer (the start asks this way); a
    /// later authorize() finds the answer. The base asks authorize().
    virtual void prepare() { (void)authorize(); }
    /// Shows a notification under id, replacing an earlier one with the same id; action is the text of its
    /// one button (empty: none). False when it could not be shown (authorize() is asked first).
    virtual bool post(const QString& id, const QString& title, const QString& body, const QString& action) = 0;
    virtual void withdraw(const QString& id) = 0;
    /// Called with the notification's id when the user clicks it or its button.
    virtual void setResponseHandler(std::function<void(const QString& id)> handler) = 0;
};

} // namespace qv::platform
