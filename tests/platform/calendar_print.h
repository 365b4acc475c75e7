#pragma once

#include <iomanip>
#include <ostream>

#include "platform/calendar_time.h"

namespace ledgerix {

// Readable failure messages for calendar times.
inline void PrintTo(const CalendarTime& t, std::ostream* out) {
    *out << std::setfill('0') << std::setw(4) << t.year << '-' << std::setw(2) << t.month << '-'
         << std::setw(2) << t.day << ' ' << std::setw(2) << t.hour << ':' << std::setw(2)
         << t.minute << ':' << std::setw(2) << t.second << '.' << std::setw(3) << t.millisecond;
}

}  // namespace ledgerix
