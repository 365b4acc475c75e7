#include "core/datetime.h"

#include <cmath>

namespace ledgerix {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days from 1 March of year 0 (proleptic Gregorian) handled by the era method: a 400-year era
// has exactly 146097 days, so the calendar repeats and all sums stay in integers.
constexpr std::int64_t kDaysFromCivilZeroToEpoch = 693'899;  // 0000-03-01 .. 1899-12-30

std::int64_t DaysFromCivilZero(int year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;  // March = 0
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra;
}

// The first and the last day a date-time may carry: 1 January 1 and 31 December 9999.
constexpr std::int64_t kFirstDay = -693'593;
constexpr std::int64_t kLastDay = 2'958'465;

}  // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

std::int64_t DaysFromEpoch(int year, int month, int day) {
    return DaysFromCivilZero(year, month, day) - kDaysFromCivilZeroToEpoch;
}

void DateFromDays(std::int64_t days, int& year, int& month, int& day) {
    const std::int64_t z = days + kDaysFromCivilZeroToEpoch;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t dayOfEra = z - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

double TimeFraction(int hour, int minute, int second, int millisecond) {
    const std::int64_t ms =
        ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

DaysSince1899 DaysSince1899Of(const CalendarTime& t) {
    const auto days = static_cast<double>(DaysFromEpoch(t.year, t.month, t.day));
    const double time = TimeFraction(t.hour, t.minute, t.second, t.millisecond);
    // Before the epoch the whole part counts back while the time of day still counts forward.
    return days >= 0 ? days + time : days - time;
}

CalendarTime CalendarTimeOf(DaysSince1899 value) {
    CalendarTime t;
    if (!std::isfinite(value)) return t;  // all zero: not a date
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(kFirstDay) || whole > static_cast<double>(kLastDay)) return t;
    auto days = static_cast<std::int64_t>(whole);
    // The fraction is exact (no bits are lost subtracting the whole part); round it to the
    // millisecond and carry a full day into the date.
    auto ms = static_cast<std::int64_t>(
        std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay)));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++days;
        if (days > kLastDay) {
            days = kLastDay;
            ms = kMsPerDay - 1;
        }
    }
    DateFromDays(days, t.year, t.month, t.day);
    t.millisecond = static_cast<int>(ms % 1000);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.minute = static_cast<int>(ms / 60'000 % 60);
    t.hour = static_cast<int>(ms / 3'600'000);
    return t;
}

}  // namespace ledgerix
