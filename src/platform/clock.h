#pragma once

#include "platform/datetime.h"

namespace ledgerix {

// The device's local clock.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time, to the millisecond.
    virtual CalendarTime LocalTime() const = 0;
    // The same moment as a date-time.
    DateTime Now() const { return EncodeDateTime(LocalTime()); }
};

}  // namespace ledgerix
