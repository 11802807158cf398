// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Log.h"

#include "platform/desktop/DesktopServices.h"

#include <mutex>

namespace qv {

namespace {

std::mutex g_sinkMutex;
TLogSink g_sink; // guarded by g_sinkMutex; empty: the system log

} // namespace

void LogMessage(const QString& Msg)
{
    TLogSink sink;
    {
        // Copied under the lock but called after its release, so a sink may itself call SetLogSink
        // without deadlocking.
        std::lock_guard lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink)
        sink(Msg);
    else
        platform::writeSystemLog(Msg);
}

void LogStartupMessage(const QString& Msg)
{
    LogMessage(kStartupLogPrefix + Msg);
}

// Hands back the previous sink; a LogMessage on another thread that has already copied it may
// still call it afterwards.
TLogSink SetLogSink(TLogSink sink)
{
    std::lock_guard lock(g_sinkMutex);
    return std::exchange(g_sink, std::move(sink));
}

} // namespace qv
