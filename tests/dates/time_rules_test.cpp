#include <string>

#include <gtest/gtest.h>

#include "date_fixture.h"

namespace ledgerix::testing {
namespace {

struct TimeCase {
    const char* text;
    int hour;
    int minute;
    int second;
    int millisecond;
};

using TimeRules = DateCheckTest;

TEST_F(TimeRules, TimesAloneFallOn30December1899) {
    const TimeCase cases[] = {
        {"12:30", 12, 30, 0, 0},
        {"0:00", 0, 0, 0, 0},
        {"1:2:3", 1, 2, 3, 0},
        {"23:59:59", 23, 59, 59, 0},
        {"12:30:15.250", 12, 30, 15, 250},
        {"23:59:59.999", 23, 59, 59, 999},
        // Milliseconds are a count, like the other parts.
        {"12:30:15.5", 12, 30, 15, 5},
        {"12:30:15.050", 12, 30, 15, 50},
        {"12:30:15.0999", 12, 30, 15, 999},
        {"12:30:15.0000001", 12, 30, 15, 1},
        // Leading zeros do not count toward the two digits.
        {"0012:0030:00015", 12, 30, 15, 0},
        // Spaces between the parts, and at the end.
        {"12: 30 : 15 . 250", 12, 30, 15, 250},
        {"12:30   ", 12, 30, 0, 0},
        // Markers after the last number or before the hours, in any letter case.
        {"12:30 PM", 12, 30, 0, 0},
        {"12:30 AM", 0, 30, 0, 0},
        {"1:30 pm", 13, 30, 0, 0},
        {"1:30 Pm", 13, 30, 0, 0},
        {"11:59:59.999 pM", 23, 59, 59, 999},
        {"1:30am", 1, 30, 0, 0},
        {"PM1:30", 13, 30, 0, 0},
        {"am12:05", 0, 5, 0, 0},
        {"12:00:00.000 am", 0, 0, 0, 0},
    };
    for (const TimeCase& c : cases) {
        EXPECT_DOUBLE_EQ(Stamp(c.text), TimeFraction(c.hour, c.minute, c.second, c.millisecond))
            << '"' << c.text << '"';
    }
}

TEST_F(TimeRules, HalfPastNoonIsAFractionOfDayZero) {
    EXPECT_DOUBLE_EQ(Stamp("12:30"), 12.5 / 24.0);
}

TEST_F(TimeRules, RejectedTimes) {
    const char* const cases[] = {
        ":30",
        "12:",
        "12:30:",
        "12:30:15.",
        "12:30.5",  // milliseconds only after the seconds
        "12:30:15.250.1",
        "12:30:15:10",
        "12::30",
        "24:00",
        "12:60",
        "12:30:60",
        "123:30",
        "12:300",
        "12:30:15.1234",
        "12 :30",  // the space before the first ":" ends a date "12"
        "12:3 0",
        "12:30x",
        "12:30 P",
        "12:30 PMX",
        "12:30 AM PM",
        "AM12:30 PM",
        "AM:30",
        // With a marker the hour is 1 to 12.
        "13:00 PM",
        "0:30 AM",
        "00:30 pm",
        // Other characters.
        "12:30\r",
        "12-30:00",
        "-1:30",
    };
    for (const char* text : cases) {
        ExpectRejected(text);
    }
}

TEST_F(TimeRules, DateAndTimeOfDay) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"25.03.2011 12:30", Days(2011, 3, 25) + TimeFraction(12, 30, 0, 0)},
        {"25.03.2011 06:00:00.001", Days(2011, 3, 25) + TimeFraction(6, 0, 0, 1)},
        {"25.03.2011 1:30 PM", Days(2011, 3, 25) + TimeFraction(13, 30, 0, 0)},
        // The date part ends in a space, so its year is dropped for the clock's.
        {"25.03.2009  12:30", Days(2011, 3, 25) + TimeFraction(12, 30, 0, 0)},
        {"25.03 12:30", Days(2011, 3, 25) + TimeFraction(12, 30, 0, 0)},
        {"1 2:30", Days(2011, 7, 1) + TimeFraction(2, 30, 0, 0)},
        {"30.12.1899 06:00", 0.25},
        // Before 30 December 1899 the days count back and the time of day forward.
        {"29.12.1899 06:00", -1.25},
        {"25.03.1800 18:00", Days(1800, 3, 25) - 0.75},
        {"01.01.0001 23:59:59.999", -693593.0 - TimeFraction(23, 59, 59, 999)},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Stamp(c.text), c.expected) << '"' << c.text << '"';
    }
    ExpectRejected("31.04.2011 12:30");
    ExpectRejected("25.03.2011 24:30");
    ExpectRejected("25-03-2011 12:30");
    ExpectRejected(" 12:30");  // the space before the time leaves an empty date
    ExpectRejected("12 : 30");
}

TEST_F(TimeRules, DeviceMarkers) {
    platform.locale.am = "a.m.";
    platform.locale.pm = "p.m.";
    EXPECT_DOUBLE_EQ(Stamp("1:30 p.m."), TimeFraction(13, 30, 0, 0));
    EXPECT_DOUBLE_EQ(Stamp("1:30 P.M."), TimeFraction(13, 30, 0, 0));
    EXPECT_DOUBLE_EQ(Stamp("12:30 a.m."), TimeFraction(0, 30, 0, 0));
    EXPECT_DOUBLE_EQ(Stamp("1:30 PM"), TimeFraction(13, 30, 0, 0));  // "AM"/"PM" always
    ExpectRejected("1:30 p.m");

    // Markers outside ASCII are compared as written.
    platform.locale.am = "πμ";
    platform.locale.pm = "μμ";
    EXPECT_DOUBLE_EQ(Stamp("1:30 μμ"), TimeFraction(13, 30, 0, 0));
    EXPECT_DOUBLE_EQ(Stamp("μμ1:30"), TimeFraction(13, 30, 0, 0));
    EXPECT_DOUBLE_EQ(Stamp("12:30 πμ"), TimeFraction(0, 30, 0, 0));
    ExpectRejected("1:30 ΜΜ");
    ExpectRejected("13:30 μμ");

    // A device without markers still knows "AM" and "PM".
    platform.locale.am.clear();
    platform.locale.pm.clear();
    EXPECT_DOUBLE_EQ(Stamp("1:30 pm"), TimeFraction(13, 30, 0, 0));
    ExpectRejected("1:30 μμ");
}

TEST_F(TimeRules, DeviceSeparators) {
    // The device's own time separator, with ":" still understood.
    platform.locale.time = '-';
    EXPECT_DOUBLE_EQ(Stamp("12-30"), TimeFraction(12, 30, 0, 0));
    EXPECT_DOUBLE_EQ(Stamp("25.03.2011 12-30-15"), Days(2011, 3, 25) + TimeFraction(12, 30, 15, 0));
    EXPECT_DOUBLE_EQ(Stamp("25.03.2011 12:30"), Days(2011, 3, 25) + TimeFraction(12, 30, 0, 0));
    ExpectRejected("-30");

    // A device separator that is the date separator would turn every date into a time:
    // dates stay dates, and times use ":".
    platform.locale.time = '.';
    EXPECT_EQ(Stamp("25.03.2011"), Days(2011, 3, 25));
    EXPECT_DOUBLE_EQ(Stamp("25.03.2011 12:30"), Days(2011, 3, 25) + TimeFraction(12, 30, 0, 0));
    EXPECT_DOUBLE_EQ(Stamp("12:30:15.250"), TimeFraction(12, 30, 15, 250));

    // The device's decimal separator before the milliseconds.
    platform.locale.time = ':';
    platform.locale.decimal = ',';
    EXPECT_DOUBLE_EQ(Stamp("12:30:15,250"), TimeFraction(12, 30, 15, 250));
    ExpectRejected("12:30:15.250");
    ExpectRejected(",5");
    ExpectRejected("12:30,5");

    // A decimal separator that is also the time separator: after the seconds it starts the
    // milliseconds.
    platform.locale.decimal = ':';
    EXPECT_DOUBLE_EQ(Stamp("12:30:15:250"), TimeFraction(12, 30, 15, 250));
}

}  // namespace
}  // namespace ledgerix::testing
