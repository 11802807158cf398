// SPDX-License-Identifier: GPL-3.0-or-later
// The workspace-type services on a Linux desktop: addresses and documents through the desktop's default
// handlers (xdg-open), programs through QProcess (never a shell), the appearance from Qt's palette, the
// start-up channel of GetUrlChannel, and the system log. The sibling application does not exist on Linux, so
// its link reports every request as failed.
#pragma once

#include "platform/Platform.h"
#include "platform/desktop/GetUrlChannel.h"

#include <QObject>

#include <memory>

namespace qv::platform {

class DesktopWorkspace final : public IWorkspace
{
public:
    bool openUrl(const QUrl& url) override;
    bool openDocument(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    QStringList runningApplications() override;
};

/// No sibling application is installed here: every request fails (and is logged).
class AbsentSiblingLink final : public ISiblingLink
{
public:
    bool openUrlWithApp(const QString& bundleId, const QString& url) override;
};

/// Light when the application palette's window colour is light; follows palette and theme changes of the
/// Qt application (without a QGuiApplication: always light, no changes).
class PaletteAppearance final : public QObject, public IAppearance
{
public:
    PaletteAppearance();
    ~PaletteAppearance() override;
    bool isLight() override;
    void setChangedHandler(std::function<void(bool light)> handler) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool)> m_handler;
    bool m_last = true;
};

/// The start-up channel in GetUrlChannel::defaultFolder().
class LocalStartupEvents final : public IStartupEvents
{
public:
    LocalStartupEvents();
    bool listen(std::function<void(const QString& params)> handler) override;
    bool sendToRunning(const QString& params) override;

private:
    std::unique_ptr<GetUrlChannel> m_channel;
};

/// Fills workspace, siblingLink, appearance and startupEvents with the services above.
void addDesktopServices(PlatformServices& services);

/// Writes line to the system log (syslog, identity "Quorvel") as it stands: the text is an argument of a
/// plain "%s" format, so "%" in it is printed literally. Any thread.
void writeSystemLog(const QString& line);

} // namespace qv::platform
