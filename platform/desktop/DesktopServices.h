// SPDX-License-Identifier: GPL-3.0-or-later
// The workspace-type services on a Linux desktop: addresses and documents through the desktop's default
// handlers (xdg-open), programs through QProcess (never a shell), the appearance from the desktop's settings
// portal or Qt's palette, the
// start-up channel of GetUrlChannel, the link to the sibling application over the same kind of channel, and
// the system log.
#pragma once

#include "platform/Platform.h"
#include "platform/desktop/GetUrlChannel.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>

#include <memory>

namespace qv::platform {

class DesktopWorkspace final : public IWorkspace
{
public:
    bool openUrl(const QUrl& url) override;
    bool openDocument(const QString& path) override;
    /// A bare name is looked up on PATH here, so that a missing program and one that may not run are told
    /// apart from a start that failed (QProcess gives one failure for all of them).
    bool startProgram(const QString& program, const QStringList& arguments, QString* error = nullptr) override;
    QStringList runningApplications() override;
};

/// Requests to a sibling application that listens, as this program does, on a GetUrlChannel: the channel's
/// folder is named after the bundle identifier and lies in this user's private runtime folder, so only this
/// user can own it; the folder must be private too, and the listener's user id is checked on every
/// connection. Each request waits at most two seconds for the sibling to take it. Main thread.
class LocalSiblingLink final : public ISiblingLink
{
public:
    /// Siblings' channels below runtimeFolder; empty: the user's runtime folder (XDG_RUNTIME_DIR).
    explicit LocalSiblingLink(QString runtimeFolder = {});
    /// The folder of the channel of the application bundleId.
    [[nodiscard]] QString channelFolder(const QString& bundleId) const { return m_folder + u'/' + bundleId; }

    /// False (and logged) when the folder is not private, nobody listens or the text was not taken.
    bool openUrlWithApp(const QString& bundleId, const QString& url) override;
    /// The sibling's socket answers.
    bool isRunning(const QString& bundleId) override;
    /// An executable named appName (as given or lower-cased) on PATH, or a desktop entry named after the
    /// bundle identifier or the lower-cased name.
    bool isInstalled(const QString& bundleId, const QString& appName) override;

private:
    QString m_folder;
};

/// The desktop's light or dark look. Where the desktop's settings portal answers on `bus`
/// (org.freedesktop.portal.Settings, "org.freedesktop.appearance" "color-scheme": 1 prefers dark, 2 light),
/// its preference, followed through its SettingChanged signal while the program runs: the program sets a
/// palette of its own, so the application palette no longer shows the desktop's. Without a portal or without
/// a preference: light when the application palette's window colour is light, following palette and theme
/// changes of the Qt application (without a QGuiApplication: always light, no changes). The portal is asked
/// without waiting: until it answers, the palette decides, and its answer counts as a change.
class PaletteAppearance final : public QObject, public IAppearance
{
    Q_OBJECT

public:
    explicit PaletteAppearance(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~PaletteAppearance() override;
    bool isLight() override;
    void setChangedHandler(std::function<void(bool light)> handler) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    /// The portal's SettingChanged (group, key, value) as it arrived.
    void portalSettingChanged(const QDBusMessage& message);
    /// The answer to the first read, which the start does not wait for; a portal that does not answer leaves
    /// the look to the palette.
    void portalAnswered(const QDBusMessage& answer);
    void portalFailed(const QDBusError& error);

private:
    /// Calls the handler when the look is not the one last reported.
    void report();

    QDBusConnection m_bus;
    std::function<void(bool)> m_handler;
    bool m_last = true;
    /// The portal's color-scheme (0 none, 1 dark, 2 light); -1 while no portal answered.
    int m_scheme = -1;
};

/// The start-up channel in GetUrlChannel::defaultFolder().
class LocalStartupEvents final : public IStartupEvents
{
public:
    /// The channel in folder; empty: GetUrlChannel::defaultFolder().
    explicit LocalStartupEvents(const QString& folder = {});
    bool listen(Handler handler) override;
    StartupAnswer sendToRunning(const QString& params, bool waitForEnd) override;

private:
    std::unique_ptr<GetUrlChannel> m_channel;
};

/// Fills workspace, siblingLink, appearance and startupEvents with the services above.
void addDesktopServices(PlatformServices& services);

/// Writes line to the system log (syslog, identity "Quorvel") as it stands: the text is an argument of a
/// plain "%s" format, so "%" in it is printed literally; also to standard error when that is a terminal at
/// the first line. Any thread.
void writeSystemLog(const QString& line);

} // namespace qv::platform
