// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/MacroTypes.h"

#include <QDateTime>

#include <limits>

namespace qv {

std::int64_t roundHalfEvenEdge(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    // From the largest double below 2^63 on the result is the largest 64-bit value; -2^63 and below give the
    // smallest, and the doubles between them are whole.
    if (value > 0)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= double(std::numeric_limits<std::int64_t>::min()))
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(value);
}

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

TDateTime toDateTimeNumber(const QDateTime& dt)
{
    const QDateTime local = dt.toLocalTime();
    const double days = double(kEpoch.daysTo(local.date()));
    const double ms = double(local.time().msecsSinceStartOfDay());
    // Dates before the epoch keep the time of day as a positive fraction of the (negative) day number.
    return days < 0 ? days - ms / kMsPerDay : days + ms / kMsPerDay;
}

QDateTime fromDateTimeNumber(TDateTime value)
{
    if (!std::isfinite(value) || std::fabs(value) > 2958466.0) // beyond 31 December 9999
        return {};
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    const QDate date = kEpoch.addDays(std::int64_t(whole));
    std::int64_t ms = roundHalfEven(frac * kMsPerDay);
    if (ms >= std::int64_t(kMsPerDay))
        ms = std::int64_t(kMsPerDay) - 1;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime nowDateTimeNumber()
{
    return toDateTimeNumber(QDateTime::currentDateTime());
}

} // namespace qv
