/*
 * Compares calendar dates, year first, ignoring the time of day.
 */
#include "core/counting_day.h"

namespace ledgerix {

bool NewCountingDay(DaysSince1899 counted, const CalendarTime& now) {
    const CalendarTime day = CalendarTimeOf(counted);
    if (day.year == 0) return true;
    // From 31.12.2025 to 01.01.2026 the year decides, though the month fell.
    if (now.year != day.year) return now.year > day.year;
    if (now.month != day.month) return now.month > day.month;
    return now.day > day.day;
}

}  // namespace ledgerix
