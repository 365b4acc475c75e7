#pragma once

#include <cstdint>

#include "platform/calendar_time.h"

namespace ledgerix {

// One reading of the clock, taken when an event comes and handed to every rule the event runs,
// so that they all agree on when it happened.
struct Moment {
    CalendarTime local;            // the local calendar time
    std::int64_t utcMs = 0;        // the same moment in milliseconds since 1970-01-01 UTC
    std::int64_t monotonicMs = 0;  // the clock that only goes forward, for deadlines
};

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
    // All three at once.
    virtual Moment Read() const { return {LocalTime(), UtcMs(), MonotonicMs()}; }
};

}  // namespace ledgerix
