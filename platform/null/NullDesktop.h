// SPDX-License-Identifier: GPL-3.0-or-later
// Workspace-type services of a session without a desktop: nothing opens or starts, the appearance is light,
// and no start-up channel exists.
#pragma once

#include "platform/Scheduler.h"
#include "platform/Workspace.h"

namespace qv::platform {

// These classes answer each request at once with a fixed value and keep no state, so no order of
// calls matters. Requests to open, start, install or listen fail, and queries find nothing.
// Removing a schedule is the exception: it succeeds. Handlers passed in are dropped, so no
// callback comes from here.
class NullWorkspace final : public IWorkspace
{
public:
    bool openUrl(const QUrl&) override { return false; }
    bool openDocument(const QString&) override { return false; }
    bool startProgram(const QString&, const QStringList&, QString* error = nullptr) override
    {
        // The out-parameter defaults to null, so the reason is written only for a caller that
        // asked for it.
        if (error != nullptr)
            *error = QStringLiteral("this session starts no programs");
        return false;
    }
    QStringList runningApplications() override { return {}; }
};

class NullSiblingLink final : public ISiblingLink
{
public:
    bool openUrlWithApp(const QString&, const QString&) override { return false; }
    bool isRunning(const QString&) override { return false; }
    bool isInstalled(const QString&, const QString&) override { return false; }
};

class NullAppearance final : public IAppearance
{
public:
    bool isLight() override { return true; }
    // isLight() is constant, so there is no change to report and the handler need not be kept.
    void setChangedHandler(std::function<void(bool)>) override {}
};

/// No scheduler: nothing is installed, nothing exists.
class NullScheduler final : public IScheduler
{
public:
    bool exists(const QString&) override { return false; }
    bool install(const TScheduleRequest&) override { return false; }
    // True although install() refuses: no schedule can exist here, so the key is already absent,
    // which is what the caller wants.
    bool remove(const QString&) override { return true; }
    [[nodiscard]] QString lastError() const override { return QStringLiteral("no scheduler in this session"); }
};

class NullStartupEvents final : public IStartupEvents
{
public:
    bool listen(Handler) override { return false; }
    StartupAnswer sendToRunning(const QString&, bool) override { return {}; }
};

} // namespace qv::platform
