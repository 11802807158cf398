// SPDX-License-Identifier: GPL-3.0-or-later
// A scheduler for tests that keeps its schedules in memory. Any thread (one lock).
#pragma once

#include "platform/Scheduler.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace qv::platform {

class FakeScheduler final : public IScheduler
{
public:
    bool exists(const QString& key) override
    {
        QMutexLocker lock(&m_mutex);
        return !key.isEmpty() && m_schedules.contains(key);
    }
    bool install(const TScheduleRequest& request) override
    {
        QMutexLocker lock(&m_mutex);
        if (!installResult)
            return false;
        m_schedules.insert(request.Key, request);
        return true;
    }
    bool remove(const QString& key) override
    {
        QMutexLocker lock(&m_mutex);
        ++removals;
        if (!removeResult)
            return false;
        m_schedules.remove(key);
        return true;
    }
    [[nodiscard]] QString lastError() const override { return QStringLiteral("refused by the test"); }

    /// The installed request of key (a default request when none).
    TScheduleRequest schedule(const QString& key)
    {
        QMutexLocker lock(&m_mutex);
        return m_schedules.value(key);
    }

    bool installResult = true;
    bool removeResult = true;
    int removals = 0;

private:
    QMutex m_mutex;
    QMap<QString, TScheduleRequest> m_schedules;
};

} // namespace qv::platform
