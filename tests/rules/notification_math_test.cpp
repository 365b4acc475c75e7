#include "core/notification_math.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace ledgerix {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

struct BarCase {
    std::int32_t rubDay;
    double lastCountMinus;
    std::int64_t position;
};

TEST(BudgetBarPosition, Table) {
    const BarCase cases[] = {
        // The worked bars: halves go to the even neighbour.
        {50, 12.5, 76},
        {50, 13.5, 72},
        {50, 48.5, 4},
        {50, 49.5, 0},
        {30, 1, 96},
        {30, 0, 100},
        {0, 0, 0},
        {0, 12.5, 0},
        {0, -1000, 0},
        // Round to nearest away from halves, truncate the percentage.
        {30, 0.49, 100},
        {30, 0.51, 96},
        {30, 0.5, 100},
        {30, 1.5, 93},
        {30, 2.5, 93},
        {3, 1, 66},
        {50, 50, 0},
        {50, 1e300, 0},
        {50, kInf, 0},
        // A negative counter leaves more than the whole budget.
        {50, -50, 200},
        {50, -0.5, 100},
        {50, -1.5, 104},
        // Unknown counter.
        {50, kNaN, 0},
        // Extremes: the result is exact where it fits, saturated where it does not.
        {kMax32, 0, 100},
        {kMax32, kMax32 - 1.0, 0},
        {kMax32, -static_cast<double>(kMax32), 200},
        {1, -9007199254740992.0, 900719925474099300},
        {1, -1e300, kMax64},
        {1, -kInf, kMax64},
        {kMax32, -1e300, kMax64},
        {kMax32, -1e19, 465661287624},  // beyond the 64-bit range, the result still fits
        {1, -1e19, kMax64},
        {1 << 30, -1152921504606846976.0, 107374182500},  // -(2^60): 100 * (2^30 + 2^60) / 2^30
        // A negative budget (only from a hand-edited store): the same formula.
        {-50, -100, -100},
        {-50, -50, 0},
        {-50, 0, 0},
    };
    for (const BarCase& c : cases) {
        EXPECT_EQ(BudgetBarPosition(c.lastCountMinus, c.rubDay), c.position)
            << "rubDay " << c.rubDay << ", lastCountMinus " << c.lastCountMinus;
    }
}

TEST(BudgetBarPosition, NegativeExtremesDoNotOverflow) {
    EXPECT_EQ(BudgetBarPosition(-kInf, kMin32), kMin64);
    EXPECT_EQ(BudgetBarPosition(-1e300, -1), kMin64);
    EXPECT_EQ(BudgetBarPosition(-1e19, -1), kMin64);
    EXPECT_EQ(BudgetBarPosition(1e300, kMin32), 0);
}

// The tops a window placed at H - H div 3 takes while it slides out, and where it ends.
std::vector<std::int32_t> SlideTops(std::int32_t height, std::int32_t& end) {
    std::vector<std::int32_t> tops;
    std::int32_t top = height - height / 3;
    while (top < height) {
        tops.push_back(top);
        top = NextSlideTop(top, height);
    }
    end = top;
    return tops;
}

struct SlideCase {
    std::int32_t height;
    std::vector<std::int32_t> tops;
    std::int32_t end;
};

TEST(NextSlideTop, WorkedSlideOuts) {
    const SlideCase cases[] = {
        {240, {160, 226}, 320},      {320, {214, 280}, 367},           {480, {320, 386, 466}, 563},
        {640, {427, 493, 570}, 659}, {800, {534, 600, 675, 759}, 853},
    };
    for (const SlideCase& c : cases) {
        std::int32_t end = 0;
        EXPECT_EQ(SlideTops(c.height, end), c.tops) << "height " << c.height;
        EXPECT_EQ(end, c.end) << "height " << c.height;
    }
}

struct StepCase {
    std::int32_t top;
    std::int32_t height;
    std::int32_t next;
};

TEST(NextSlideTop, AlwaysMovesAndNeverOverflows) {
    const StepCase cases[] = {
        // Below one hundredth of the height the percentage is 0: one pixel instead.
        {0, 640, 1},
        {1, 640, 2},
        {6, 640, 7},
        {7, 640, 8},
        {13, 640, 15},
        // A window above the top edge comes to the edge at once.
        {-1, 640, 0},
        {-100000, 640, 0},
        {kMin32, 640, 0},
        // Large tops saturate instead of wrapping.
        {kMax32 - 10, 640, kMax32},
        {kMax32, 1, kMax32},
        {50000000, 100, 100000000},  // top * 100 is beyond 32 bits, the result is not
        {30000000, 1, kMax32},
        {1000, kMax32, 1001},
        // No usable height: the largest top, which ends any slide.
        {100, 0, kMax32},
        {-5, -640, kMax32},
        {kMax32, 0, kMax32},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(NextSlideTop(c.top, c.height), c.next)
            << "top " << c.top << ", height " << c.height;
    }
}

TEST(NextSlideTop, EverySlideEnds) {
    // From any start, on any height, the loop ends within a bounded number of steps.
    for (const std::int32_t height : {1, 2, 99, 100, 101, 240, 640, 4096}) {
        for (const std::int32_t start : {kMin32, -1, 0, 1, height / 100, height - 1}) {
            std::int32_t top = start;
            int steps = 0;
            while (top < height && steps <= height + 1) {
                const std::int32_t next = NextSlideTop(top, height);
                ASSERT_GT(next, top) << "height " << height << ", top " << top;
                top = next;
                ++steps;
            }
            EXPECT_GE(top, height) << "height " << height << ", start " << start;
        }
    }
}

}  // namespace
}  // namespace ledgerix
