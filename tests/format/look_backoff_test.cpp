/*
 * Checks the pause kept between looks that fail, first its length as a function of the failures in
 * a row, then the state that AfterLook updates and LookHeldBack queries. The second test drives
 * one LookBackoff along a timeline, so each row depends on the rows before it. Time is passed in
 * as plain milliseconds, so nothing here sleeps or reads a clock.
 */
#include "core/look_backoff.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace ledgerix {
namespace {

TEST(LookBackoff, DoublesFrom100MsUpTo1sAfterEachFailedLookInARow) {
    // The fourth failure gives 800 ms; doubling again would give 1600, so the fifth is capped at
    // 1000. Counts such as 64 and INT_MAX would overflow an unbounded shift.
    const struct {
        int failures;
        std::int64_t pauseMs;
    } cases[] = {{INT_MIN, 0}, {-1, 0},      {0, 0},         {1, 100},  {2, 200},
                 {3, 400},     {4, 800},     {5, 1000},      {6, 1000}, {31, 1000},
                 {64, 1000},   {1000, 1000}, {INT_MAX, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(LookBackoffMs(c.failures), c.pauseMs) << c.failures << " failures";
    }
}

// Looks as the cycle makes them: each at the moment the pause before it ended (or later).
TEST(LookBackoff, APauseFollowsEachFailedLookAndASucceedingOneEndsIt) {
    struct Look {
        std::int64_t atMs;
        bool failed;
        std::optional<std::int64_t> untilMs;  // the pause after it
    };
    // A pause runs from the look itself, not from the end of the previous pause: the late look at
    // 3600 holds until 4600. The success at 4600 clears the count, so the failure at 4700 pauses
    // for 100 ms again.
    const std::vector<Look> looks = {
        {0, true, 100},     {100, true, 300},   {300, true, 700},   {700, true, 1500},
        {1500, true, 2500}, {2500, true, 3500}, {3600, true, 4600}, {4600, false, {}},
        {4650, false, {}},  {4700, true, 4800}, {4800, true, 5000}, {5000, false, {}},
        {5001, true, 5101},
    };
    LookBackoff backoff;
    EXPECT_FALSE(LookHeldBack(backoff, 0)) << "no pause before the first look";
    for (const Look& look : looks) {
        SCOPED_TRACE(look.atMs);
        EXPECT_FALSE(LookHeldBack(backoff, look.atMs)) << "the pause before it is over";
        AfterLook(backoff, look.failed, look.atMs);
        EXPECT_EQ(backoff.untilMs, look.untilMs);
        if (look.untilMs) {
            EXPECT_TRUE(LookHeldBack(backoff, look.atMs));
            // The end is exclusive: the last held millisecond is untilMs - 1.
            EXPECT_TRUE(LookHeldBack(backoff, *look.untilMs - 1));
            EXPECT_FALSE(LookHeldBack(backoff, *look.untilMs));
        } else {
            EXPECT_FALSE(LookHeldBack(backoff, look.atMs));
        }
    }
}

}  // namespace
}  // namespace ledgerix
