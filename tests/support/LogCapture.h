// SPDX-License-Identifier: GPL-3.0-or-later
// Every line logged while the guard lives (from any thread), for tests that check what is or is not logged.
// Header-only; a test using it links qv_model.
#pragma once

#include "model/Log.h"

#include <QMutex>
#include <QStringList>

namespace qv::test {

class LogCapture
{
public:
    LogCapture()
    {
        m_previous = SetLogSink([this](const QString& line) {
            const QMutexLocker locker(&m_lock);
            m_lines << line;
        });
    }
    ~LogCapture() { SetLogSink(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The lines so far.
    [[nodiscard]] QStringList copy() const
    {
        const QMutexLocker locker(&m_lock);
        return m_lines;
    }

private:
    mutable QMutex m_lock;
    QStringList m_lines;
    TLogSink m_previous;
};

} // namespace qv::test
