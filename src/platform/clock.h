#pragma once

#include <cstdint>

#include "platform/calendar_time.h"

namespace ledgerix {

// The device's local clock.
class Clock {
  public:
    virtual ~Clock() = default;
    // The current local date and time, to the millisecond.
    virtual CalendarTime LocalTime() const = 0;
    // Milliseconds of a clock that only goes forward (setting the time moves it not), for
    // deadlines.
    virtual std::int64_t MonotonicMs() const = 0;
    // The same moment as LocalTime, in milliseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t UtcMs() const = 0;
};

}  // namespace ledgerix
