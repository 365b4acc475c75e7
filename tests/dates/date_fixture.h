#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/date_check.h"
#include "core/datetime.h"
#include "platform/fakes/fake_platform.h"

namespace ledgerix::testing {

// A device whose clock stands at 15 July 2011 10:20:30.400, with ":" as time separator,
// "." as decimal separator and the markers "AM" and "PM".
class DateCheckTest : public ::testing::Test {
  protected:
    DateCheckTest() { platform.clock.Set(CalendarTime{2011, 7, 15, 10, 20, 30, 400}); }

    // The date-time a text converts to at the clock's moment, or a test failure when it is
    // rejected.
    DaysSince1899 Stamp(const std::string& text) const {
        EXPECT_TRUE(IsPaymentDate(text, LocalNow(platform.clock), platform.locale))
            << '"' << text << '"';
        try {
            return ReadPaymentDate(text, LocalNow(platform.clock), platform.locale);
        } catch (const DateConversionError&) {
            ADD_FAILURE() << '"' << text << "\" was rejected";
            return -1e9;
        }
    }

    // Checks that both operations reject a text.
    void ExpectRejected(const std::string& text) const {
        EXPECT_FALSE(IsPaymentDate(text, LocalNow(platform.clock), platform.locale))
            << '"' << text << '"';
        EXPECT_THROW(ReadPaymentDate(text, LocalNow(platform.clock), platform.locale),
                     DateConversionError)
            << '"' << text << '"';
    }

    static double Days(int year, int month, int day) {
        return static_cast<double>(DaysFromEpoch(year, month, day));
    }

    fakes::FakePlatform platform;
};

}  // namespace ledgerix::testing
