#pragma once

#include <cstdint>

#include "platform/calendar_time.h"
#include "platform/clock.h"

namespace ledgerix {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);            // 0 for a month outside 1..12
bool IsValidDate(int year, int month, int day);  // Gregorian, years 1..9999

// Days from 30 December 1899 to the given date; the date must be valid.
std::int64_t DaysFromEpoch(int year, int month, int day);
// The inverse of DaysFromEpoch for any day of years 1..9999.
void DateFromDays(std::int64_t days, int& year, int& month, int& day);

// Time of day as a fraction of a day; fields must be in range.
double TimeFraction(int hour, int minute, int second, int millisecond);

// A calendar date and time as days since 1899, and back (rounded to the millisecond).
DaysSince1899 DaysSince1899Of(const CalendarTime& t);
CalendarTime CalendarTimeOf(DaysSince1899 value);

// The clock's local time as days since 1899.
inline DaysSince1899 LocalNow(const Clock& clock) {
    return DaysSince1899Of(clock.LocalTime());
}
// A moment's local time as days since 1899-12-30.
inline DaysSince1899 DateOf(const Moment& moment) {
    return DaysSince1899Of(moment.local);
}

}  // namespace ledgerix
