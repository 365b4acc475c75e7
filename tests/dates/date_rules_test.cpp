#include <string>

#include <gtest/gtest.h>

#include "date_fixture.h"

namespace ledgerix::testing {
namespace {

struct DateCase {
    const char* text;
    int year;
    int month;
    int day;
};

using DateRules = DateCheckTest;

TEST_F(DateRules, AcceptedDatesConvertToMidnightOfTheDay) {
    const DateCase cases[] = {
        {"25.03.2011", 2011, 3, 25},
        {"25.03.2011.", 2011, 3, 25},
        // A year of one or two digits moves into 1961..2060 (the clock says 2011).
        {"25.03.11", 2011, 3, 25},
        {"25.03.00", 2000, 3, 25},
        {"01.01.60", 2060, 1, 1},
        {"01.01.61", 1961, 1, 1},
        {"25.03.0", 2000, 3, 25},
        {"25.03.9", 2009, 3, 25},
        // Three or four digits are taken as written.
        {"25.03.011", 11, 3, 25},
        {"25.03.0011", 11, 3, 25},
        {"25.03.0099", 99, 3, 25},
        // Left-out year and month come from the clock.
        {"25.3", 2011, 3, 25},
        {"25.3.", 2011, 3, 25},
        {"25", 2011, 7, 25},
        {"25.", 2011, 7, 25},
        {"5", 2011, 7, 5},
        // Only the first four digits of a component count.
        {"25.03.20119", 2011, 3, 25},
        {"25.03.2011999.", 2011, 3, 25},
        {"00025.03.2011", 2011, 3, 2},
        // Spaces are skipped wherever they stand.
        {" 25 . 03 . 2011", 2011, 3, 25},
        {"2 5.0 3.20 11", 2011, 3, 25},
        // Digits after the last "." of a text that ends in a space are dropped.
        {"25.03.2009 ", 2011, 3, 25},
        {"25.03.2011.1 ", 2011, 3, 25},
        {"25.03.2011. ", 2011, 3, 25},
        {"25.03 ", 2011, 7, 25},
        // The Gregorian calendar from year 1 to 9999.
        {"29.02.2012", 2012, 2, 29},
        {"29.02.2000", 2000, 2, 29},
        {"31.12.9999", 9999, 12, 31},
        {"01.01.0001", 1, 1, 1},
        {"30.12.1899", 1899, 12, 30},
        {"29.12.1899", 1899, 12, 29},
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(Stamp(c.text), Days(c.year, c.month, c.day)) << '"' << c.text << '"';
    }
}

TEST_F(DateRules, KnownDayNumbers) {
    EXPECT_EQ(Stamp("25.03.2011"), 40627.0);
    EXPECT_EQ(Stamp("30.12.1899"), 0.0);
    EXPECT_EQ(Stamp("01.01.1900"), 2.0);
    EXPECT_EQ(Stamp("29.12.1899"), -1.0);
    EXPECT_EQ(Stamp("01.01.0001"), -693593.0);
}

TEST_F(DateRules, RejectedTexts) {
    const char* const cases[] = {
        "",
        " ",
        "   ",
        ".",
        "нет данных",
        "2011-03-25",
        "25/03/2011",
        "25..03.2011",
        "25. .03.2011",
        ".25.03.2011",
        "25.03.2011.1",
        "1.1.1.1",
        "25.03.2011..",
        "25.03.2011x",
        "25.03.2011\r",
        "25.03.2011\t",
        "25.03.-2011",
        "+25.03.2011",
        "25 ",
        // Dates that do not exist.
        "29.02.2011",
        "29.02.1900",
        "31.04.2011",
        "32.01.2011",
        "25.13.2011",
        "25.03.0000",
        "00.03.2011",
        "25.00.2011",
        "0",
        "99.99.9999",
        "31.02",
        // A year of four digits after the fifth is dropped is still zero.
        "25.03.00001",
    };
    for (const char* text : cases) {
        ExpectRejected(text);
    }
}

TEST_F(DateRules, LeftOutPartsFollowTheClock) {
    platform.clock.Set(CalendarTime{2012, 2, 10, 0, 0, 0, 0});
    EXPECT_EQ(Stamp("29"), Days(2012, 2, 29));
    EXPECT_EQ(Stamp("29.2"), Days(2012, 2, 29));
    ExpectRejected("30");
    platform.clock.Set(CalendarTime{2013, 2, 10, 0, 0, 0, 0});
    ExpectRejected("29");
    ExpectRejected("29.2");
    EXPECT_EQ(Stamp("28"), Days(2013, 2, 28));
}

TEST_F(DateRules, TwoDigitYearsFollowTheClockYear) {
    struct WindowCase {
        int clockYear;
        const char* text;
        int year;
    };
    const WindowCase cases[] = {
        {2011, "1.1.11", 2011}, {2011, "1.1.60", 2060}, {2011, "1.1.61", 1961},
        {2011, "1.1.00", 2000}, {2050, "1.1.00", 2000}, {2050, "1.1.99", 2099},
        {2049, "1.1.00", 2000}, {2049, "1.1.99", 1999}, {2049, "1.1.98", 2098},
        {1950, "1.1.00", 1900}, {1950, "1.1.49", 1949}, {2100, "1.1.49", 2149},
        {2100, "1.1.50", 2050}, {9990, "1.1.41", 9941},
    };
    for (const WindowCase& c : cases) {
        platform.clock.Set(CalendarTime{c.clockYear, 6, 1, 12, 0, 0, 0});
        EXPECT_EQ(Stamp(c.text), Days(c.year, 1, 1)) << '"' << c.text << "\" in " << c.clockYear;
    }
}

TEST_F(DateRules, TwoDigitYearsBeyondTheCalendarAreRejected) {
    platform.clock.Set(CalendarTime{9999, 6, 1, 12, 0, 0, 0});
    // 9949 .. 10048: the years from 10000 on do not exist.
    EXPECT_EQ(Stamp("1.1.49"), Days(9949, 1, 1));
    ExpectRejected("1.1.48");
    platform.clock.Set(CalendarTime{9990, 6, 1, 12, 0, 0, 0});
    EXPECT_EQ(Stamp("1.1.40"), Days(9940, 1, 1));
    ExpectRejected("1.1.39");  // 10039
}

}  // namespace
}  // namespace ledgerix::testing
