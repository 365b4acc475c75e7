// When `--every` asks: an interval after a reading that was written, soon again after a
// failure (10 s, doubling, never later than the interval), at once when the modem registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/fakes/fake_platform.h"
#include "poll_schedule.h"

namespace ledgerix::ussd {
namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;

// The readings in turn, each ending as it is due on a fake clock: the pause before each next
// one.
TEST(PollSchedule, AfterAFailureSoonAgainDoublingUpToTheIntervalAndAfterAReadingAnInterval) {
    const struct {
        const char* what;
        std::int64_t interval;
        std::vector<bool> written;       // how each reading ends
        std::vector<std::int64_t> wait;  // the pause after each
    } cases[] = {
        {"written, an interval each", 30 * kMinute, {true, true}, {30 * kMinute, 30 * kMinute}},
        {"failures double from 10 s",
         30 * kMinute,
         {false, false, false, false},
         {10 * kSecond, 20 * kSecond, 40 * kSecond, 80 * kSecond}},
        {"never later than the interval",
         1 * kMinute,
         {false, false, false, false, false},
         {10 * kSecond, 20 * kSecond, 40 * kSecond, kMinute, kMinute}},
        {"an interval shorter than the first retry",
         3 * kSecond,
         {false, false, true},
         {3 * kSecond, 3 * kSecond, 3 * kSecond}},
        {"a reading written starts the retries over",
         30 * kMinute,
         {false, false, true, false, false},
         {10 * kSecond, 20 * kSecond, 30 * kMinute, 10 * kSecond, 20 * kSecond}},
        {"the interval stands after a success, whatever the failures before",
         10 * kMinute,
         {false, false, false, false, false, false, false, true, true},
         {10 * kSecond, 20 * kSecond, 40 * kSecond, 80 * kSecond, 160 * kSecond, 320 * kSecond,
          10 * kMinute, 10 * kMinute, 10 * kMinute}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::FakeClock clock;
        clock.Set(CalendarTime{2027, 1, 1, 8, 0, 0, 0});
        PollSchedule schedule(c.interval);
        ASSERT_EQ(c.written.size(), c.wait.size());
        for (std::size_t i = 0; i < c.written.size(); ++i) {
            const std::int64_t now = clock.MonotonicMs();
            EXPECT_EQ(schedule.Ended(c.written[i], now) - now, c.wait[i]) << "reading " << i;
            clock.AdvanceMs(schedule.dueMs() - now);
        }
    }
}

TEST(PollSchedule, AModemThatRegistersAfterAFailureIsAskedAtOnce) {
    fakes::FakeClock clock;
    clock.Set(CalendarTime{2027, 1, 1, 8, 0, 0, 0});
    PollSchedule schedule(30 * kMinute);

    // Failed: due in 10 s; the modem registers 3 s later, and is asked then.
    schedule.Ended(false, clock.MonotonicMs());
    clock.AdvanceMs(3 * kSecond);
    EXPECT_TRUE(schedule.ModemReady(clock.MonotonicMs()));
    EXPECT_EQ(schedule.dueMs(), clock.MonotonicMs());

    // Written: a modem that says it is registered (again) changes nothing.
    schedule.Ended(true, clock.MonotonicMs());
    const std::int64_t due = schedule.dueMs();
    clock.AdvanceMs(kMinute);
    EXPECT_FALSE(schedule.ModemReady(clock.MonotonicMs()));
    EXPECT_EQ(schedule.dueMs(), due);
}

}  // namespace
}  // namespace ledgerix::ussd
