/*
 * Pins the exact Russian wording, decimal comma and spacing of the notification lines by comparing
 * whole strings, so a changed blank or rounding fails here.
 */
#include "core/notification_texts.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/service_state.h"

namespace ledgerix {
namespace {

// The sign of the unrounded change picks the wording: 0.001 still reads as spent though it prints
// as 0, and -0.456 becomes a top-up of 0,46. Both zeros and NaN give no change.
TEST(NotificationTexts, ChangeLineTellsSpendingFromTopUp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double change;
        const char* line;
    } cases[] = {
        {12.5, "Списано: 12,5 руб"},
        {0.001, "Списано: 0 руб"},  // spent, though too little to show
        {-100, "Счет пополнен на: 100 руб"},
        {-0.456, "Счет пополнен на: 0,46 руб"},
        {0.0, "Нет изменений"},
        {-0.0, "Нет изменений"},
        {nan, "Нет изменений"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BalanceChangeLine(c.change, "руб", ','), c.line) << c.change;
    }
}

TEST(NotificationTexts, LinesKeepTheirTextsAndBlanks) {
    EXPECT_EQ(BalanceLine(-7.25, "руб", ','), "Баланс: -7,25 руб");
    EXPECT_EQ(BalanceLine(1234.5, "$", ','), "Баланс: 1234,5 $");
    EXPECT_EQ(PaymentDateLine("25.12.2026"), "Дата действия платежа: 25.12.2026");
    EXPECT_EQ(PaymentDateLine(kNoData), "Дата действия платежа: нет данных");
    EXPECT_EQ(SplashText("1.2.3"), "Tornvale Ledgerix 1.2.3");
    // A C string, so its characters are compared, not its address.
    EXPECT_STREQ(kPaymentWarningText, "Срок платежа заканчивается");
}

}  // namespace
}  // namespace ledgerix
