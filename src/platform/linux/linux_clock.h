#pragma once

#include "platform/clock.h"

namespace ledgerix {

// The system clock in the process's time zone.
class LinuxClock : public Clock {
  public:
    CalendarTime LocalTime() const override;
    std::int64_t MonotonicMs() const override;
    std::int64_t UtcMs() const override;
    // The local time and UTC from one reading of the real-time clock.
    Moment Read() const override;
};

}  // namespace ledgerix
