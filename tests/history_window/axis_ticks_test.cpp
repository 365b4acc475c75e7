// The plot's ticks: amounts at 1, 2 or 5 × 10^n, dates at whole days, weeks or months, each
// step the shortest that leaves its figures room.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/axis_ticks.h"
#include "core/day_key.h"

namespace ledgerix {
namespace {

// The step is the smallest of 1, 2 or 5 × 10^n that cuts the span into at most `most` parts. 1650
// in 4 needs at least 412.5, so 500; 101 in 5 needs 20.2, just past 20, so 50. An empty or
// negative span, or no steps allowed, gives 0.
TEST(AxisTicksTest, AStepIsTheSmallestRoundOneThatFits) {
    struct Case {
        double span;
        int most;
        double step;
    } const cases[] = {
        {100, 5, 20},
        {1000, 5, 200},  // exactly five steps: no larger step for noise
        {101, 5, 50},
        {1, 5, 0.2},
        {7, 5, 2},
        {3, 10, 0.5},
        {0.03, 3, 0.01},
        {1650, 4, 500},
        {12'345'678, 5, 5'000'000},
        {0, 5, 0},
        {-5, 5, 0},
        {100, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RoundStep(c.span, c.most), c.step) << c.span << " in " << c.most;
    }
}

// Ticks are multiples of the step counted from zero, not from the low end: 90..310 in 4 needs 55,
// so the step is 100 and the first tick is 100. A scale of no height gets no ticks.
TEST(AxisTicksTest, AmountTicksAreTheStepsMultiplesWithinTheScale) {
    struct Case {
        double low;
        double high;
        int most;
        std::vector<double> ticks;
    } const cases[] = {
        {0, 165, 5, {0, 50, 100, 150}},
        {90, 310, 4, {100, 200, 300}},
        {-37, 12, 5, {-30, -20, -10, 0, 10}},
        {49, 51, 4, {49, 49.5, 50, 50.5, 51}},  // a flat balance's rouble either way
        {0, 0.3, 3, {0, 0.1, 0.2, 0.3}},        // an end that a sum of tenths just misses
        {5, 5, 3, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = AmountTicks(c.low, c.high, c.most);
        // Must stop the test on a mismatch, since the loop below indexes c.ticks by the size of
        // the result.
        ASSERT_EQ(got.size(), c.ticks.size()) << c.low << ".." << c.high;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Near, not equal: three times 0.1 in binary is slightly more than the literal 0.3.
            EXPECT_NEAR(got[i], c.ticks[i], 1e-9) << c.low << ".." << c.high;
        }
    }
    // The step here is 1, and rounding -0.5 up to a multiple gives a negative zero. It compares
    // equal to 0, so the sign bit has to be looked at.
    EXPECT_FALSE(std::signbit(AmountTicks(-0.5, 0.5, 1).at(0)));  // "0", never "-0"
    EXPECT_EQ(TicksClearOf({0, 50, 100, 150}, 100, 20), (std::vector<double>{0, 50, 150}));
}

// As days get narrower the step grows from days to weeks to months. At 30 units a day, one day is
// too tight and two are taken. At 1e-9 even 12,000 months cover far less than a unit, so that case
// fixes where the growth stops.
TEST(AxisTicksTest, ADateStepIsTheShortestWhoseFiguresFit) {
    const DateLabelWidths widths{35, 25, 56, 30, 10};
    struct Case {
        double dayWidth;
        DateStep step;
    } const cases[] = {
        {100, {DateUnit::Day, 1}},      {30, {DateUnit::Day, 2}},
        {8, {DateUnit::Week, 1}},       {4, {DateUnit::Week, 2}},
        {2, {DateUnit::Month, 1}},      {0.5, {DateUnit::Month, 6}},
        {0.1, {DateUnit::Month, 24}},  // years, of 1, 2 or 5 × 10^n
        {0.02, {DateUnit::Month, 120}}, {1e-9, {DateUnit::Month, 12'000}},
    };
    for (const Case& c : cases) {
        const DateStep got = DateStepFor(c.dayWidth, widths);
        EXPECT_EQ(got, c.step) << c.dayWidth << " per day: " << static_cast<int>(got.unit) << " × "
                               << got.count;
    }
}

// Ticks keep their places whatever day the range begins on: two-week steps from 1 March pass over
// Monday the 2nd and start on the 9th, and three-month steps from November fall on January, April,
// July and October. The last case begins at day -5, where a remainder that keeps its sign would
// miss the Monday.
TEST(AxisTicksTest, DateTicksFallOnWholeDaysMondaysAndFirsts) {
    struct Case {
        const char* first;
        std::int64_t count;
        DateStep step;
        std::vector<std::string> ticks;
    } const cases[] = {
        {"2026-03-19", 3, {DateUnit::Day, 1}, {"2026-03-19", "2026-03-20", "2026-03-21"}},
        {"2026-03-01", 6, {DateUnit::Day, 2}, {"2026-03-01", "2026-03-03", "2026-03-05"}},
        {"2026-03-01",
         30,
         {DateUnit::Week, 1},
         {"2026-03-02", "2026-03-09", "2026-03-16", "2026-03-23", "2026-03-30"}},
        {"2026-03-01", 30, {DateUnit::Week, 2}, {"2026-03-09", "2026-03-23"}},
        {"2026-01-15", 90, {DateUnit::Month, 1}, {"2026-02-01", "2026-03-01", "2026-04-01"}},
        {"2025-11-01",
         365,
         {DateUnit::Month, 3},
         {"2026-01-01", "2026-04-01", "2026-07-01", "2026-10-01"}},
        {"2024-06-01", 1000, {DateUnit::Month, 12}, {"2025-01-01", "2026-01-01", "2027-01-01"}},
        {"1899-12-25", 10, {DateUnit::Week, 1}, {"1899-12-25", "1900-01-01"}},  // across day 0
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // The count includes the first day, so 3 from the 19th ends on the 21st.
        for (const std::int64_t day : DateTicks(*DayNumber(c.first), c.count, c.step)) {
            got.push_back(DayKey(day));
        }
        EXPECT_EQ(got, c.ticks) << c.first << " + " << c.count;
    }
}

// A month carries its year when it is January or the first tick, which has no earlier tick to take
// the year from. Steps of 12 months or more show the year alone, first or not; days and weeks
// never show it here.
TEST(AxisTicksTest, ADateTicksFigureSaysWhatItsStepNeeds) {
    struct Case {
        const char* day;
        DateStep step;
        bool first;
        const char* text;
    } const cases[] = {
        {"2026-03-20", {DateUnit::Day, 1}, true, "20.03"},
        {"2026-03-02", {DateUnit::Week, 1}, false, "02.03"},
        {"2026-03-01", {DateUnit::Month, 1}, false, "мар"},
        {"2026-05-01", {DateUnit::Month, 2}, false, "май"},
        {"2026-03-01", {DateUnit::Month, 1}, true, "мар 2026"},
        {"2027-01-01", {DateUnit::Month, 3}, false, "янв 2027"},
        {"2026-01-01", {DateUnit::Month, 12}, false, "2026"},
        {"2030-01-01", {DateUnit::Month, 60}, true, "2030"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTickText(*DayNumber(c.day), c.step, c.first), c.text) << c.day;
    }
}

}  // namespace
}  // namespace ledgerix
