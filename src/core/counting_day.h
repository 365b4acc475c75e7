#pragma once

#include "core/datetime.h"

namespace ledgerix {

// Whether a new counting day has begun at `now` for a counter whose day began at `counted`:
// only when the date has moved on past the day being counted. A clock set back (by hand, or
// by a bad time step) to a day already counted keeps the count going; a stored date-time
// that is no date begins a day at once.
bool NewCountingDay(DaysSince1899 counted, const CalendarTime& now);

}  // namespace ledgerix
