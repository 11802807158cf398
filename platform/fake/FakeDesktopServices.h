// SPDX-License-Identifier: GPL-3.0-or-later
// Recording fakes of the workspace-type services for tests.
#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QPair>

#include <vector>

namespace qv::platform {

/// Records every address, document and program; each call returns `result`.
class FakeWorkspace final : public IWorkspace
{
public:
    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return result;
    }
    bool openDocument(const QString& path) override
    {
        openedDocuments.append(path);
        return result;
    }
    /// A refused start (result false) gives startError as its reason.
    bool startProgram(const QString& program, const QStringList& arguments, QString* error = nullptr) override
    {
        started.append({program, arguments});
        if (!result && error != nullptr)
            *error = startError;
        return result;
    }
    QStringList runningApplications() override { return running; }

    bool result = true;
    QString startError = QStringLiteral("no folder of PATH holds a program of that name");
    QStringList running;
    QList<QUrl> openedUrls;
    QStringList openedDocuments;
    QList<QPair<QString, QStringList>> started;
};

/// Records every request as (bundle id, url); each returns `result`. The sibling runs and is installed as
/// `running` and `installed` say.
class FakeSiblingLink final : public ISiblingLink
{
public:
    bool openUrlWithApp(const QString& bundleId, const QString& url) override
    {
        requests.append({bundleId, url});
        return result;
    }
    bool isRunning(const QString&) override { return running; }
    bool isInstalled(const QString&, const QString&) override { return installed; }
    bool result = true;
    bool running = false;
    bool installed = false;
    QList<QPair<QString, QString>> requests;
};

/// setLight() changes the appearance and calls the handler when it changed.
class FakeAppearance final : public IAppearance
{
public:
    bool isLight() override { return m_light; }
    void setChangedHandler(std::function<void(bool)> handler) override { m_handler = std::move(handler); }
    void setLight(bool light)
    {
        if (light == m_light)
            return;
        m_light = light;
        if (m_handler)
            m_handler(light);
    }

private:
    bool m_light = true;
    std::function<void(bool)> m_handler;
};

/// deliver() plays a request from another process; sendToRunning() records and returns `sendResult`.
class FakeStartupEvents final : public IStartupEvents
{
public:
    bool listen(Handler handler) override
    {
        m_handler = std::move(handler);
        return true;
    }
    StartupAnswer sendToRunning(const QString& params, bool waitForEnd) override
    {
        sent.append(params);
        sentWaiting.append(waitForEnd);
        return sendAnswer;
    }
    /// A request from a sender that reads the answers: they are appended to `answers`.
    void deliver(const QString& params)
    {
        if (m_handler)
            m_handler(params, [this](const StartupAnswer& answer) { answers.push_back(answer); });
    }
    /// A request of the plain form (the sibling's): no answer goes back.
    void deliverPlain(const QString& params)
    {
        if (m_handler)
            m_handler(params, {});
    }
    StartupAnswer sendAnswer;
    QStringList sent;
    QList<bool> sentWaiting;
    std::vector<StartupAnswer> answers;

private:
    Handler m_handler;
};

} // namespace qv::platform
