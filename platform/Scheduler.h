// SPDX-License-Identifier: GPL-3.0-or-later
// Runs of a program that the system starts later: at calendar times, at a fixed interval, or at login (again
// after a failure). One schedule per key; the schedule itself is the only record of it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace qv::platform {

/// One calendar time. 0 in Year, Month, Day or Weekday means "any"; Weekday 1 is Monday, 7 Sunday.
struct TScheduleCalendarEntry {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Weekday = 0;
    int Hour = 0;
    int Minute = 0;
    bool operator==(const TScheduleCalendarEntry&) const = default;
};

/// When a schedule runs.
struct TScheduleTimes {
    enum class Kind : std::uint8_t {
        Calendar, ///< at each of Calendar
        Interval, ///< at FirstRun, then every IntervalSeconds
        AtLogin,  ///< when the user logs in, and again after a run that ended with a failure status
        Never,    ///< a task kind the schedule dialog never offers: nothing more is written
    };
    Kind kind = Kind::Never;
    std::vector<TScheduleCalendarEntry> Calendar;
    int IntervalSeconds = 0;
    /// Interval: the first run, seconds dropped; a backend that installs it later than that starts at the
    /// first run of the series (FirstRun + n intervals) still to come.
    QDateTime FirstRun;
    bool operator==(const TScheduleTimes&) const = default;
};

/// Bits 1 to 7 of a weekday set are Monday to Sunday; bits 1 to 12 of a month set January to December.
using TDaySet = std::uint16_t;

/// The times of a schedule. TaskKind 0 on schedule, 1 at login; RepeatKind 0 once, 1 every Interval minutes,
/// 2 every Interval hours (both from Start on), 3 every Interval days (the days of the month with the start day's remainder modulo
/// Interval), 4 weekly on WeekDays, 5 monthly on day Interval of Months; another repeat kind runs daily at the
/// start's hour and minute. Seconds of Start are dropped; Year is set only for a run once. An Interval below
/// 1 counts as 1.
[[nodiscard]] TScheduleTimes ScheduleTimesOf(int TaskKind, int RepeatKind, const QDateTime& Start, int Interval,
                                             TDaySet WeekDays, TDaySet Months);

/// What a schedule starts: the program with its arguments exactly as given (no shell anywhere).
struct TScheduleRequest {
    /// The schedule's key, already a valid file name (the backend may encode it further).
    QString Key;
    /// Free text shown by the system's tools.
    QString Description;
    /// An absolute path.
    QString Program;
    QStringList Arguments;
    TScheduleTimes Times;
};

/// The system's scheduler. One call at a time, from any thread (removal runs on a worker); a call may block
/// for the service manager's answer, bounded by a time-out.
class IScheduler
{
public:
    virtual ~IScheduler() = default;
    /// Whether a schedule of this key is installed (its files exist). False for an empty key.
    virtual bool exists(const QString& key) = 0;
    /// Replaces the schedule of the request's key. False, with nothing of the new schedule left behind and the
    /// reason in lastError(), when the system refused it or did not answer.
    virtual bool install(const TScheduleRequest& request) = 0;
    /// Removes the schedule; true when none is left (also when there was none). On failure the schedule stays.
    virtual bool remove(const QString& key) = 0;
    /// The reason of the last failure, for the log.
    [[nodiscard]] virtual QString lastError() const = 0;
};

} // namespace qv::platform
