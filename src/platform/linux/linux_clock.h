#pragma once

#include "platform/clock.h"

namespace ledgerix {

// The system clock in the process's time zone.
class LinuxClock : public Clock {
  public:
    CalendarTime LocalTime() const override;
    std::int64_t MonotonicMs() const override;
    std::int64_t UtcMs() const override;
};

}  // namespace ledgerix
