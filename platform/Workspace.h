// SPDX-License-Identifier: GPL-3.0-or-later
// The workspace-type services: opening addresses and documents, starting programs, the link to the sibling
// application, the light or dark appearance and the channel through which other processes of this user pass
// start-up switches to the running program.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>

namespace qv::platform {

/// Main thread unless noted. Nothing goes through a shell: arguments reach the program as they stand.
class IWorkspace
{
public:
    virtual ~IWorkspace() = default;
    /// Opens url with the system's default handler. False when no handler accepted it or url is relative.
    virtual bool openUrl(const QUrl& url) = 0;
    /// Opens a file, folder or program bundle (relative paths against the current folder) with its default
    /// application. False when refused.
    virtual bool openDocument(const QString& path) = 0;
    /// Starts program (a path, or a bare name looked up in PATH) with arguments, detached; does not wait.
    /// False when it could not be started; then error (when given) gets the reason in a few words that
    /// follow the program's name in a message ("no folder of PATH holds a program of that name"). Any thread.
    virtual bool startProgram(const QString& program, const QStringList& arguments, QString* error = nullptr) = 0;
    /// Identifiers of the running applications (on Linux: process names of this user's processes).
    virtual QStringList runningApplications() = 0;
};

/// Requests to another application, addressed by its bundle identifier. Main thread.
class ISiblingLink
{
public:
    virtual ~ISiblingLink() = default;
    /// Hands url (already in request form) to the application bundleId. False when that application is
    /// not installed or refused the request.
    virtual bool openUrlWithApp(const QString& bundleId, const QString& url) = 0;
    /// Whether the application bundleId runs and takes requests.
    virtual bool isRunning(const QString& bundleId) = 0;
    /// Whether the application is installed: known by its bundle identifier or by its name (without any
    /// extension), in any letter case.
    virtual bool isInstalled(const QString& bundleId, const QString& appName) = 0;
};

/// The system's appearance. Main thread; the handler is called on the main thread.
class IAppearance
{
public:
    virtual ~IAppearance() = default;
    /// True unless the system reports a dark appearance (also true when it reports nothing).
    virtual bool isLight() = 0;
    /// Called with the new state whenever the appearance changes; an empty handler stops the calls.
    virtual void setChangedHandler(std::function<void(bool light)> handler) = 0;
};

/// One answer between the running instance and the sender of a start-up request.
struct StartupAnswer {
    enum class Kind : std::uint8_t {
        None,     ///< (sender) no instance of this user took the request
        Accepted, ///< the instance carries the request out
        Refused,  ///< the instance carried nothing of it out; `code` and `message` say why
        Ended,    ///< the playback the request started (to quit afterwards) ended with `code`
        Lost,     ///< (sender) the instance took the request and went before its last answer
    };
    Kind kind = Kind::None;
    /// The exit code the sender ends with (Refused, Ended).
    int code = 0;
    /// Why it was refused, one line for the sender to print.
    QString message;
};

/// The way back to the sender of one request. Empty when the sender reads no answer (a request of the plain
/// form, a sibling). After Refused or Ended nothing more reaches the sender; a reply kept after the sender
/// went sends nothing. Main thread.
using StartupReply = std::function<void(const StartupAnswer& answer)>;

/// Start-up switches sent by other processes (the sibling application, a second start of this program).
/// Main thread; the handler is called on the main thread with each request's text exactly as sent.
class IStartupEvents
{
public:
    using Handler = std::function<void(const QString& params, StartupReply reply)>;
    virtual ~IStartupEvents() = default;
    /// Starts accepting requests. False when the channel cannot be opened (for example another running
    /// instance owns it); requests then go to that instance.
    virtual bool listen(Handler handler) = 0;
    /// Sends params to the instance that listens and returns its answer: Accepted or Refused, or with
    /// waitForEnd, after Accepted, the Ended of the playback (waiting as long as it plays). Kind None when no
    /// instance took the request. Blocks the calling thread; meant for a second process.
    virtual StartupAnswer sendToRunning(const QString& params, bool waitForEnd) = 0;
};

} // namespace qv::platform
