/*
 * Works out when the next reading is due from how the last one ended; it reads no clock itself, so
 * callers pass the time in.
 */
#include "poll_schedule.h"

#include <algorithm>

namespace ledgerix::ussd {

// The interval is raised to 1 first, because clamp needs its lower bound not to exceed the upper
// one.
PollSchedule::PollSchedule(std::int64_t intervalMs, std::int64_t firstRetryMs)
    : intervalMs_(std::max<std::int64_t>(intervalMs, 1)),
      firstRetryMs_(std::clamp<std::int64_t>(firstRetryMs, 1, intervalMs_)),
      retryMs_(firstRetryMs_) {}

std::int64_t PollSchedule::Ended(bool written, std::int64_t nowMs) {
    failing_ = !written;
    if (written) {
        retryMs_ = firstRetryMs_;
        dueMs_ = nowMs + intervalMs_;
    } else {
        // With 10 s and an interval of 60 s, the pauses run 10, 20, 40, 60, 60.
        dueMs_ = nowMs + retryMs_;
        // Doubled up to the interval; the cap keeps it from ever overflowing.
        retryMs_ = std::min(retryMs_ * 2, intervalMs_);
    }
    return dueMs_;
}

bool PollSchedule::ModemReady(std::int64_t nowMs) {
    if (!failing_ || dueMs_ <= nowMs) return false;
    dueMs_ = nowMs;
    return true;
}

}  // namespace ledgerix::ussd
