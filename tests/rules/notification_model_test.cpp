#include "core/notification_model.h"

#include <gtest/gtest.h>

#include <string>

#include "core/datetime.h"
#include "platform/fakes/fake_platform.h"

namespace ledgerix {
namespace {

DaysSince1899 At(int y, int mo, int d, int h = 0) {
    return DaysSince1899Of(CalendarTime{y, mo, d, h, 0, 0, 0});
}

// The state a reading leaves: 87.5 roubles after a debit of 12.5, 12.5 of a 50 rouble day
// spent, the separators of a locale that writes a decimal comma.
ServiceState ReadState(const std::string& paymentText, const Services& services) {
    ServiceState state;
    state.services = services;
    state.settings.rubDay = 50;
    state.counter.spentOnCountingDay = 12.5;
    state.balance.current = 87.5;
    state.balance.previous = 100.0;
    state.balance.change = 12.5;
    state.balance.paymentDateText = paymentText;
    state.separators = {',', ' '};
    return state;
}

TEST(NotificationModel, ShowsTheStateWithTheSeparatorsCapturedAtStart) {
    fakes::FakePlatform platform;
    const NotificationModel model =
        MakeNotification(ReadState("25.03.2011", platform.services), At(2011, 3, 1));
    EXPECT_EQ(model.balanceCaption, "Баланс: 87,5 руб");
    EXPECT_EQ(model.changeCaption, "Списано: 12,5 руб");
    EXPECT_EQ(model.dateCaption, "Дата действия платежа: 25.03.2011");
    EXPECT_EQ(model.paymentText, "25.03.2011");
    EXPECT_EQ(model.barPosition, 76);
    EXPECT_FALSE(model.paymentWarningDue);
}

// A payment text that is no date is shown as "нет данных" and never warns; the state keeps
// the text the reading gave. The warning is due from less than a day before the date on.
TEST(NotificationModel, DecidesThePaymentTextAndTheWarningAtTheMomentGiven) {
    const struct {
        const char* what;
        const char* payment;
        DaysSince1899 now;
        const char* shown;
        bool warns;
    } cases[] = {
        {"a date far ahead", "25.03.2011", At(2011, 3, 1), "25.03.2011", false},
        {"a date tomorrow, at midnight", "25.03.2011", At(2011, 3, 24), "25.03.2011", false},
        {"a date tomorrow, at noon", "25.03.2011", At(2011, 3, 24, 12), "25.03.2011", true},
        {"a date past", "01.01.2011", At(2011, 3, 24, 12), "01.01.2011", true},
        {"no date", "2011-03-25", At(2011, 3, 24, 12), "нет данных", false},
        {"a day that does not exist", "31.04.2011", At(2011, 4, 30, 12), "нет данных", false},
        {"nothing read yet", kNoData, At(2011, 3, 24, 12), "нет данных", false},
    };
    fakes::FakePlatform platform;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ServiceState state = ReadState(c.payment, platform.services);
        const NotificationModel model = MakeNotification(state, c.now);
        EXPECT_EQ(model.paymentText, c.shown);
        EXPECT_EQ(model.dateCaption, std::string("Дата действия платежа: ") + c.shown);
        EXPECT_EQ(model.paymentWarningDue, c.warns);
        EXPECT_EQ(state.balance.paymentDateText, c.payment);
    }
}

// A date without its year is read in the year of the moment given, whatever the clock says:
// 29 February is a day in 2012, none in 2011.
TEST(NotificationModel, ReadsADateWithoutItsYearInTheYearOfTheMomentGiven) {
    const struct {
        DaysSince1899 clock;
        DaysSince1899 now;
        const char* shown;
        bool warns;
    } cases[] = {
        {At(2011, 2, 28, 12), At(2012, 2, 28, 12), "29.02", true},
        {At(2012, 2, 28, 12), At(2011, 2, 28, 12), "нет данных", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        fakes::FakePlatform platform;
        platform.clock.Set(c.clock);
        const NotificationModel model =
            MakeNotification(ReadState("29.02", platform.services), c.now);
        EXPECT_EQ(model.paymentText, c.shown);
        EXPECT_EQ(model.paymentWarningDue, c.warns);
    }
}

}  // namespace
}  // namespace ledgerix
