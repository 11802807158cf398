// SPDX-License-Identifier: GPL-3.0-or-later
// Diagnostic lines to the system log (and to standard error when the program runs in a terminal), one line per
// event; no log file is written. Lines written during start-up begin with kStartupLogPrefix.
#pragma once

#include <QString>

#include <functional>

namespace qv {

inline constexpr QLatin1String kStartupLogPrefix("[DEBUG] Quorvel ");

/// Writes Msg as one line to the system log as it stands ("%" and the like are printed literally). Any
/// thread.
void LogMessage(const QString& Msg);
/// LogMessage of kStartupLogPrefix followed by Msg.
void LogStartupMessage(const QString& Msg);

using TLogSink = std::function<void(const QString& line)>;
/// Sends every further line to sink instead of the system log (an empty sink restores the system log) and
/// returns the previous sink. Any thread.
TLogSink SetLogSink(TLogSink sink);

} // namespace qv
