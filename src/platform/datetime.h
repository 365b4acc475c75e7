#pragma once

#include <cstdint>

namespace ledgerix {

// A date-time counts days from 30 December 1899 00:00 local time; the whole part is the day,
// the fraction the time of day. Before that day the whole part is negative and the fraction is
// still the time of day (-1.25 is 29 December 1899 06:00).
using DateTime = double;

struct CalendarTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool operator==(const CalendarTime&) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
bool IsValidDate(int year, int month, int day);  // Gregorian, years 1..9999

// Days from 30 December 1899 to the given date; the date must be valid.
std::int64_t DaysFromEpoch(int year, int month, int day);
// The inverse of DaysFromEpoch for any day of years 1..9999.
void DateFromDays(std::int64_t days, int& year, int& month, int& day);

// Time of day as a fraction of a day; fields must be in range.
double TimeFraction(int hour, int minute, int second, int millisecond);

// A calendar date and time as a date-time, and back (rounded to the millisecond).
DateTime EncodeDateTime(const CalendarTime& t);
CalendarTime DecodeDateTime(DateTime value);

}  // namespace ledgerix
