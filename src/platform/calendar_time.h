#pragma once

namespace ledgerix {

// Days counted from 30 December 1899 00:00 local time; the whole part is the day,
// the fraction the time of day. Before that day the whole part is negative and the fraction is
// still the time of day (-1.25 is 29 December 1899 06:00). Its arithmetic is core/datetime's.
using DaysSince1899 = double;

// A local date and time as the clock reads it.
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

}  // namespace ledgerix
