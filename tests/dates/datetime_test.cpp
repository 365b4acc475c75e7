/*
 * Checks the arithmetic between calendar fields and day numbers, where 30 December 1899 is 0 and
 * the time of day is the fraction. Whole days are tested first, against a fixed table and then
 * over the entire calendar, followed by the time fractions and finally both together through
 * DaysSince1899Of and CalendarTimeOf. The fraction's size is the time of day on both sides of day
 * 0, so negative values do not run in time order within a day. The last tests cover rounding to
 * milliseconds, values outside years 1 to 9999, and ordering.
 */
#include "core/datetime.h"

#include <gtest/gtest.h>

#include "calendar_print.h"

#include <cmath>
#include <cstdint>

namespace ledgerix {
namespace {

struct KnownDay {
    int year, month, day;
    std::int64_t serial;
};

// Serial numbers as the date-time convention counts them (30 December 1899 = 0).
constexpr KnownDay kKnownDays[] = {
    {1, 1, 1, -693'593},      {1, 12, 31, -693'229}, {100, 3, 1, -657'375},
    {1582, 10, 15, -115'858}, {1899, 12, 29, -1},    {1899, 12, 30, 0},
    {1899, 12, 31, 1},        {1900, 1, 1, 2},       {1900, 2, 28, 60},
    {1900, 3, 1, 61},         {1970, 1, 1, 25'569},  {2000, 2, 29, 36'585},
    {2000, 3, 1, 36'586},     {2024, 2, 29, 45'351}, {9999, 12, 31, 2'958'465},
};

// The table has 28 February 1900 as 60 and 1 March as 61, so 1900 gets no leap day.
TEST(DaysSince1899Math, KnownDaysConvertBothWays) {
    for (const KnownDay& k : kKnownDays) {
        SCOPED_TRACE(testing::Message() << k.year << "-" << k.month << "-" << k.day);
        EXPECT_EQ(DaysFromEpoch(k.year, k.month, k.day), k.serial);
        // Zero is no valid year, month or day in the table, so a field that DateFromDays left
        // unset would fail the checks below.
        int y = 0, m = 0, d = 0;
        DateFromDays(k.serial, y, m, d);
        EXPECT_EQ(y, k.year);
        EXPECT_EQ(m, k.month);
        EXPECT_EQ(d, k.day);
    }
}

TEST(DaysSince1899Math, EveryDayFromYear1To9999RoundTripsAndFollowsTheCalendar) {
    // The counter starts from the function's own answer and then grows by one a day, so the loop
    // alone proves only that there are no gaps or repeats. The known days and the final check tie
    // it to the right numbers.
    std::int64_t expected = DaysFromEpoch(1, 1, 1);
    for (int year = 1; year <= 9999; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int days = DaysInMonth(year, month);
            for (int day = 1; day <= days; ++day) {
                const std::int64_t serial = DaysFromEpoch(year, month, day);
                // FAIL leaves the test at the first wrong day; otherwise one slip would be
                // reported again for each of the days after it.
                if (serial != expected) {
                    FAIL() << year << "-" << month << "-" << day << " gives " << serial
                           << ", expected " << expected;
                }
                int y = 0, m = 0, d = 0;
                DateFromDays(serial, y, m, d);
                if (y != year || m != month || d != day) {
                    FAIL() << serial << " gives " << y << "-" << m << "-" << d;
                }
                ++expected;
            }
        }
    }
    // The counter stands one past the last day when the loops end. A wrong month length in
    // DaysInMonth would also show up here or in the loop.
    EXPECT_EQ(expected - 1, 2'958'465);
}

TEST(DaysSince1899Math, CalendarRules) {
    struct Case {
        int year, month, day;
        bool valid;
    };
    // Century years are leap only when divisible by 400: 2000 is, 1900 and 2100 are not. Years
    // outside 1 to 9999 are refused.
    const Case cases[] = {
        {2000, 2, 29, true},  {1900, 2, 29, false}, {2024, 2, 29, true},  {2023, 2, 29, false},
        {2100, 2, 29, false}, {2023, 4, 31, false}, {2023, 12, 31, true}, {2023, 13, 1, false},
        {2023, 0, 1, false},  {2023, 1, 0, false},  {0, 1, 1, false},     {1, 1, 1, true},
        {9999, 12, 31, true}, {10000, 1, 1, false}, {-1, 1, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidDate(c.year, c.month, c.day), c.valid)
            << c.year << "-" << c.month << "-" << c.day;
    }
    // A month outside 1 to 12 has zero days, so no day from 1 up can fit in it.
    EXPECT_EQ(DaysInMonth(2023, 0), 0);
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(DaysSince1899Math, TimeFractions) {
    EXPECT_EQ(TimeFraction(0, 0, 0, 0), 0.0);
    // Halves and quarters are exact in binary and can be compared with EXPECT_EQ; a single
    // millisecond is not, so the checks on it allow for rounding.
    EXPECT_EQ(TimeFraction(12, 0, 0, 0), 0.5);
    EXPECT_EQ(TimeFraction(6, 0, 0, 0), 0.25);
    EXPECT_EQ(TimeFraction(18, 0, 0, 0), 0.75);
    EXPECT_DOUBLE_EQ(TimeFraction(0, 0, 0, 1), 1.0 / 86'400'000);
    EXPECT_DOUBLE_EQ(TimeFraction(23, 59, 59, 999), 86'399'999.0 / 86'400'000);
}

struct Moment {
    CalendarTime time;
    DaysSince1899 value;
};

const Moment kMoments[] = {
    {{1899, 12, 30, 0, 0, 0, 0}, 0.0},    {{1899, 12, 30, 12, 0, 0, 0}, 0.5},
    {{1899, 12, 31, 6, 0, 0, 0}, 1.25},   {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
    {{1899, 12, 29, 0, 0, 0, 0}, -1.0},   {{1899, 12, 28, 18, 0, 0, 0}, -2.75},
    {{1900, 3, 1, 0, 0, 0, 0}, 61.0},     {{2000, 2, 29, 18, 0, 0, 0}, 36'585.75},
    {{1, 1, 1, 12, 0, 0, 0}, -693'593.5}, {{9999, 12, 31, 12, 0, 0, 0}, 2'958'465.5},
};

TEST(DaysSince1899Math, EncodeAndDecodeKnownMoments) {
    for (const Moment& m : kMoments) {
        SCOPED_TRACE(m.value);
        EXPECT_EQ(DaysSince1899Of(m.time), m.value);
        EXPECT_EQ(CalendarTimeOf(m.value), m.time);
    }
}

TEST(DaysSince1899Math, EveryMillisecondFieldSurvivesAcrossTheRange) {
    const CalendarTime samples[] = {
        {1, 1, 1, 0, 0, 0, 1},           {1, 1, 1, 23, 59, 59, 999},
        {1899, 12, 29, 23, 59, 59, 999}, {1899, 12, 29, 0, 0, 0, 1},
        {1899, 12, 30, 0, 0, 0, 1},      {1899, 12, 30, 23, 59, 59, 999},
        {2024, 7, 15, 13, 45, 12, 345},  {9999, 12, 31, 23, 59, 59, 999},
        {1000, 6, 15, 7, 8, 9, 10},
    };
    for (const CalendarTime& t : samples) {
        SCOPED_TRACE(testing::Message()
                     << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute
                     << ":" << t.second << "." << t.millisecond);
        EXPECT_EQ(CalendarTimeOf(DaysSince1899Of(t)), t);
    }
    // Every millisecond of one second, on a day far from the epoch where the fraction has the
    // fewest bits.
    for (int ms = 0; ms < 1000; ++ms) {
        // Near day 2.9 million neighbouring doubles are about 0.04 ms apart, so decoding must
        // round to the nearest millisecond; cutting off could give the one before.
        const CalendarTime t{9876, 5, 4, 3, 2, 1, ms};
        ASSERT_EQ(CalendarTimeOf(DaysSince1899Of(t)), t) << ms;
    }
}

TEST(DaysSince1899Math, DecodeRoundsToTheNearestMillisecondAndCarries) {
    // Just below a whole day: rounds up into the next day, never to millisecond 1000.
    EXPECT_EQ(CalendarTimeOf(std::nextafter(1.0, 0.0)), (CalendarTime{1899, 12, 31, 0, 0, 0, 0}));
    // This is about 0.09 ms short of midnight, so the rounding has to carry through all time
    // fields into day 45001.
    EXPECT_EQ(CalendarTimeOf(45'000.999999999), (CalendarTime{2023, 3, 16, 0, 0, 0, 0}));
    // Before the epoch the time counts forward from the day's start: 23:59:59.9999 of
    // 29 December rounds to 30 December 00:00.
    EXPECT_EQ(CalendarTimeOf(-1.9999999999), (CalendarTime{1899, 12, 30, 0, 0, 0, 0}));
    // Just below half a millisecond stays, at half a millisecond and above rounds up.
    const double ms = 1.0 / 86'400'000;
    // Both samples lie 0.1 ms away from a half, far more than the rounding error of the sum, so
    // the expected result is not in doubt.
    EXPECT_EQ(CalendarTimeOf(10.0 + 0.4 * ms).millisecond, 0);
    EXPECT_EQ(CalendarTimeOf(10.0 + 1.6 * ms).millisecond, 2);
    // The last representable moment does not carry past 31 December 9999.
    EXPECT_EQ(CalendarTimeOf(std::nextafter(2'958'466.0, 0.0)),
              (CalendarTime{9999, 12, 31, 23, 59, 59, 999}));
}

TEST(DaysSince1899Math, DecodeOfValuesThatAreNoDateGivesAllZero) {
    // The last two are the first whole numbers outside the calendar, one day after 31 December
    // 9999 and one before 1 January of year 1. NaN, infinities and huge values must be caught
    // before any conversion to an integer, which is undefined for them. The all-zero result has
    // month 0 and so cannot be mistaken for a real moment.
    const double values[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 2'958'466.0, -693'594.0};
    for (double v : values) {
        EXPECT_EQ(CalendarTimeOf(v), CalendarTime{}) << v;
    }
}

// This order does not hold before day 0, where 06:00 on 29 December 1899 (-1.25) is less than that
// day's midnight (-1.0).
TEST(DaysSince1899Math, DaysOrderLikeTheMomentsAfterTheEpoch) {
    const DaysSince1899 morning = DaysSince1899Of({2024, 1, 2, 8, 0, 0, 0});
    const DaysSince1899 evening = DaysSince1899Of({2024, 1, 2, 20, 0, 0, 0});
    const DaysSince1899 nextDay = DaysSince1899Of({2024, 1, 3, 0, 0, 0, 0});
    EXPECT_LT(morning, evening);
    EXPECT_LT(evening, nextDay);
    // Truncation gives the day number on both sides of day 0, whereas floor would turn -1.25 into
    // -2.
    EXPECT_EQ(std::trunc(evening), std::trunc(morning));
}

}  // namespace
}  // namespace ledgerix
