/*
 * Reads the kernel's clocks and turns the readings into calendar fields or milliseconds. Real time
 * can jump when the clock is set, so elapsed time is measured with MonotonicMs.
 */
#include "platform/linux/linux_clock.h"

#include <ctime>

namespace ledgerix {

namespace {

CalendarTime LocalTimeOf(const timespec& now) {
    tm local{};
    const time_t seconds = now.tv_sec;
    CalendarTime t;
    if (localtime_r(&seconds, &local) == nullptr) return t;
    // tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second shows as :60; the date-time has no room for it.
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    t.millisecond = static_cast<int>(now.tv_nsec / 1'000'000);
    return t;
}

// Cuts off the part below a millisecond: 5 s and 1,999,999 ns give 5001.
std::int64_t MsOf(const timespec& now) {
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

CalendarTime LinuxClock::LocalTime() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return LocalTimeOf(now);
}

std::int64_t LinuxClock::MonotonicMs() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::int64_t LinuxClock::UtcMs() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return MsOf(now);
}

Moment LinuxClock::Read() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The monotonic value is a second reading, taken just after the real-time one.
    return {LocalTimeOf(now), MsOf(now), MonotonicMs()};
}

}  // namespace ledgerix
