// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Scheduler.h"

#include <algorithm>

namespace qv::platform {

// Turns a schedule's settings into run times: login and unknown task kinds return early, minute
// and hour repeats become a series from the start, and the other repeats push copies of one entry
// that already holds the hour and minute.
TScheduleTimes ScheduleTimesOf(int TaskKind, int RepeatKind, const QDateTime& Start, int Interval,
                               TDaySet WeekDays, TDaySet Months)
{
    TScheduleTimes times;
    if (TaskKind == 1) {
        times.kind = TScheduleTimes::Kind::AtLogin;
        return times;
    }
    if (TaskKind != 0)
        return times;
    // At least 1, since the day repeat takes remainders by it.
    const int every = std::max(1, Interval);
    const QDate date = Start.date();
    const QTime time = Start.time();
    TScheduleCalendarEntry at;
    at.Hour = time.hour();
    at.Minute = time.minute();
    times.kind = TScheduleTimes::Kind::Calendar;
    switch (RepeatKind) {
    case 0:
        at.Year = date.year();
        at.Month = date.month();
        at.Day = date.day();
        times.Calendar.push_back(at);
        break;
    case 1:
    case 2:
        times.kind = TScheduleTimes::Kind::Interval;
        times.IntervalSeconds = every * (RepeatKind == 1 ? 60 : 3600);
        // A start at 10:15:42.500 loses 42500 ms and becomes 10:15:00.
        times.FirstRun = Start.addMSecs(-(time.second() * 1000 + time.msec()));
        break;
    case 3:
        // The pattern restarts each month: start day 10 with interval 3 gives 1, 4, 7 up to 31,
        // then 1 again a day later.
        for (int day = 1; day <= 31; ++day)
            if (day % every == date.day() % every) {
                at.Day = day;
                times.Calendar.push_back(at);
            }
        break;
    case 4:
        // A set of 34 has bits 1 and 5, so Monday and Friday; an empty set adds no entry.
        for (int weekday = 1; weekday <= 7; ++weekday)
            if ((WeekDays & (1u << weekday)) != 0) {
                at.Weekday = weekday;
                times.Calendar.push_back(at);
            }
        break;
    case 5:
        at.Day = Interval;
        for (int month = 1; month <= 12; ++month)
            if ((Months & (1u << month)) != 0) {
                at.Month = month;
                times.Calendar.push_back(at);
            }
        break;
    default:
        times.Calendar.push_back(at);
        break;
    }
    return times;
}

} // namespace qv::platform
