#pragma once

#include <cstdint>

namespace ledgerix::ussd {

// When `--every` asks next, on a clock that only goes forward (milliseconds). After a reading
// that was written, one interval later. After a failure, soon: the first try again after
// `firstRetryMs` (10 s), each further one in a row after twice the pause before, never later
// than the interval, so a modem that is not registered yet at login gives its first balance
// in seconds, not an interval late. A modem that becomes able to take a request (registered
// in a network) after a failure is asked at once.
class PollSchedule {
  public:
    static constexpr std::int64_t kFirstRetryMs = 10'000;

    explicit PollSchedule(std::int64_t intervalMs, std::int64_t firstRetryMs = kFirstRetryMs);

    // A reading ended at nowMs, written or not. Returns when the next one is due.
    std::int64_t Ended(bool written, std::int64_t nowMs);
    // The modem can take a request now. When the last reading failed, the next one is due at
    // once (returns true); after a reading that was written the interval stands.
    bool ModemReady(std::int64_t nowMs);

    std::int64_t dueMs() const { return dueMs_; }
    // The pause that the next failure in a row gets.
    std::int64_t nextRetryMs() const { return retryMs_; }

  private:
    std::int64_t intervalMs_;
    std::int64_t firstRetryMs_;
    std::int64_t retryMs_;
    std::int64_t dueMs_ = 0;
    bool failing_ = false;
};

}  // namespace ledgerix::ussd
