/*
 * Checks the pause put between failed looks: its length by the number of failures in a row, and
 * how it is held while looks go on. One LookBackoff is carried through a table of looks, each
 * asked about with LookHeldBack and then reported with AfterLook, so every row depends on the rows
 * before it.
 */
#include "core/look_backoff.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace ledgerix {
namespace {

TEST(LookBackoff, DoublesFrom100MsUpTo800MsAfterEachFailedLookInARow) {
    const struct {
        int failures;
        std::int64_t pauseMs;
    } cases[] = {{INT_MIN, 0}, {-1, 0},  {0, 0},    {1, 100},  {2, 200},    {3, 400},      {4, 800},
                 {5, 800},     {6, 800}, {31, 800}, {64, 800}, {1000, 800}, {INT_MAX, 800}};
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
    // The look at 3600 comes 500 ms after the pause ended, and its own pause still counts from the
    // look: 3600 + 800 = 4400. The success at 4400 starts the row again, so the failure at 4500
    // waits 100 ms, not 800.
    const std::vector<Look> looks = {
        {0, true, 100},     {100, true, 300},   {300, true, 700},   {700, true, 1500},
        {1500, true, 2300}, {2300, true, 3100}, {3600, true, 4400}, {4400, false, {}},
        {4450, false, {}},  {4500, true, 4600}, {4600, true, 4800}, {4800, false, {}},
        {4801, true, 4901},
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
            EXPECT_TRUE(LookHeldBack(backoff, *look.untilMs - 1));
            EXPECT_FALSE(LookHeldBack(backoff, *look.untilMs));
        } else {
            EXPECT_FALSE(LookHeldBack(backoff, look.atMs));
        }
    }
}

}  // namespace
}  // namespace ledgerix
