/*
 * Pins down when a payment date is close enough for a warning and how the question behaves when
 * the text or the locale fails. Each test puts the fake clock at a moment, reads that moment with
 * LocalNow and passes it on as a day number together with the text and the locale. A warning is
 * due when the date lies less than one whole day ahead, or in the past. The last tests cover the
 * errors of ReadPaymentDate and the false that IsPaymentDate gives instead.
 */
#include <cmath>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/date_check.h"
#include "core/service_state.h"
#include "date_fixture.h"

namespace ledgerix::testing {
namespace {

class DateStamps : public DateCheckTest {
  protected:
    // The notification cycle's question, at the moment the device clock shows.
    bool CycleWarns(const std::string& paymentText) const {
        // The clock is read anew on every call, so a test must set or advance it before asking.
        return PaymentWarningDue(paymentText, LocalNow(platform.clock), platform.locale);
    }
};

TEST_F(DateStamps, PaymentWarningOverTheDay) {
    struct Moment {
        int hour, minute, second, millisecond;
    };
    // Midnight itself is left out, because there "tomorrow" is exactly 1.0 day away and gives the
    // opposite answer. One millisecond later the distance is already below 1.0.
    const Moment today[] = {
        {0, 0, 0, 1}, {0, 0, 1, 0}, {6, 0, 0, 0}, {12, 0, 0, 0}, {23, 59, 59, 999},
    };
    for (const Moment& m : today) {
        platform.clock.Set(CalendarTime{2011, 7, 15, m.hour, m.minute, m.second, m.millisecond});
        const std::string at = std::to_string(m.hour) + ":" + std::to_string(m.minute) + ":" +
                               std::to_string(m.second) + "." + std::to_string(m.millisecond);
        EXPECT_TRUE(CycleWarns("16.07.2011")) << "tomorrow, at " << at;
        EXPECT_FALSE(CycleWarns("17.07.2011")) << "the day after tomorrow, at " << at;
        EXPECT_TRUE(CycleWarns("15.07.2011")) << "today, at " << at;
        EXPECT_TRUE(CycleWarns("01.01.2000")) << "long past, at " << at;
        // A time alone converts to a fraction of day 0, here 12.5 / 24 on 30 December 1899, so it
        // counts as long past.
        EXPECT_TRUE(CycleWarns("12:30")) << "a time alone, at " << at;
        EXPECT_FALSE(CycleWarns(kNoData)) << at;
        EXPECT_FALSE(CycleWarns("")) << at;
    }
}

TEST_F(DateStamps, NoWarningAtTheMidnightExactlyOneDayBefore) {
    platform.clock.Set(CalendarTime{2011, 7, 15, 0, 0, 0, 0});
    EXPECT_EQ(ReadPaymentDate("16.07.2011", LocalNow(platform.clock), platform.locale) -
                  LocalNow(platform.clock),
              1.0);
    EXPECT_FALSE(CycleWarns("16.07.2011"));
    platform.clock.AdvanceMs(1);
    EXPECT_TRUE(CycleWarns("16.07.2011"));
}

TEST_F(DateStamps, WarningTakesTheMomentGiven) {
    // The moment passed in is the one compared, and gives the year of a text without one.
    platform.clock.Set(CalendarTime{2011, 7, 15, 10, 0, 0, 0});
    const DaysSince1899 tomorrow = Days(2011, 7, 16);
    EXPECT_FALSE(PaymentWarningDue("16.07.2011", tomorrow - 1.0, platform.locale));
    // 1e-6 of a day is about 86 ms, far above the spacing of doubles near day 40740, so the sum
    // really moves past the limit.
    EXPECT_TRUE(PaymentWarningDue("16.07.2011", tomorrow - 1.0 + 1e-6, platform.locale));
    EXPECT_FALSE(PaymentWarningDue("16.07.2011", Days(2011, 7, 1), platform.locale));
    EXPECT_TRUE(PaymentWarningDue("16.07.2011", Days(2012, 1, 1), platform.locale));
    EXPECT_FALSE(PaymentWarningDue("16.7", tomorrow - 2.0, platform.locale))
        << "the current year's 16 July";
    // 31 April is not carried over into 1 May: that would be due at this moment and give true.
    EXPECT_FALSE(PaymentWarningDue("31.04.2011", Days(2011, 5, 1), platform.locale))
        << "not a date";
}

TEST_F(DateStamps, WarningAcrossMonthAndYearEnds) {
    platform.clock.Set(CalendarTime{2011, 12, 31, 8, 0, 0, 0});
    // From 08:00 the new year is 16 hours off, 0.67 of a day; 2 January is 1.67 days off.
    EXPECT_TRUE(CycleWarns("01.01.2012"));
    EXPECT_FALSE(CycleWarns("02.01.2012"));
    EXPECT_TRUE(CycleWarns("2.1"));  // 2 January of the current year: long past
}

TEST_F(DateStamps, CurrentStampCarriesTheTimeOfDay) {
    platform.clock.Set(CalendarTime{2011, 7, 15, 8, 0, 0, 0});
    const DaysSince1899 first = LocalNow(platform.clock);
    EXPECT_EQ(first, Days(2011, 7, 15) + TimeFraction(8, 0, 0, 0));

    platform.clock.AdvanceMs(1);
    const DaysSince1899 second = LocalNow(platform.clock);
    EXPECT_EQ(std::floor(second), std::floor(first));
    EXPECT_GT(second, first);

    // 08:00:00.001 plus 15 hours is 23:00:00.001, still the same day, so the whole part must not
    // change.
    platform.clock.AdvanceMs(15 * 3600 * 1000);
    const DaysSince1899 third = LocalNow(platform.clock);
    EXPECT_EQ(std::floor(third), std::floor(first));
    EXPECT_GT(third, second);
}

TEST_F(DateStamps, RejectionCarriesTheText) {
    try {
        ReadPaymentDate("31.04.2011", LocalNow(platform.clock), platform.locale);
        FAIL() << "no error";
    } catch (const DateConversionError& error) {
        EXPECT_NE(std::string(error.what()).find("31.04.2011"), std::string::npos);
    }
}

// A locale service that fails: IsPaymentDate still answers, ReadPaymentDate passes it on.
class FailingLocale : public fakes::FakeLocale {
  public:
    std::string AmMarker() const override { throw std::runtime_error("locale unavailable"); }
};

// The text is a valid date without a time, so the false can come only from the failing marker,
// which is read even for such a text.
TEST_F(DateStamps, VerifyDateNeverFails) {
    const FailingLocale failing;
    EXPECT_FALSE(IsPaymentDate("25.03.2011", LocalNow(platform.clock), failing));
    EXPECT_THROW(ReadPaymentDate("25.03.2011", LocalNow(platform.clock), failing),
                 std::runtime_error);
}

}  // namespace
}  // namespace ledgerix::testing
