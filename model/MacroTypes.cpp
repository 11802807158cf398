// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/MacroTypes.h"

#include <QDateTime>

#include <cfenv>
#include <limits>

namespace qv {

std::int64_t roundHalfEven(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    constexpr double lo = double(std::numeric_limits<std::int64_t>::min());
    constexpr double hi = 9223372036854774784.0; // largest double below 2^63
    if (value <= lo)
        return std::numeric_limits<std::int64_t>::min();
    if (value >= hi)
        return std::numeric_limits<std::int64_t>::max();
    // nearbyint honours the current rounding mode; make sure it is the default one for this call.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    if (saved != FE_TONEAREST)
        std::fesetround(saved);
    return std::int64_t(r);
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
