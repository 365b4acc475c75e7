/*
 * Checks the three-line tooltip that TrayText builds from a ServiceState and a given moment. Each
 * table row is copied into a new state and the whole text is compared, so a changed word, line
 * break or separator fails the case. The moment is an argument, which lets the day change be
 * tested with fixed dates instead of the real clock.
 */
#include "core/tray_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/datetime.h"
#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"

namespace ledgerix {
namespace {

DaysSince1899 At(int y, int mo, int d, int h = 0, int mi = 0) {
    return DaysSince1899Of(CalendarTime{y, mo, d, h, mi, 0, 0});
}

// The whole tooltip, line by line, for the state a reading leaves (or none yet) at a moment.
TEST(TrayText, BalanceTodaysSpendingAgainstTheBudgetAndThePaymentDate) {
    const struct {
        const char* what;
        double balance;
        // Shown as it is only when it reads as a day.month.year date; "2011-03-25" gives the same
        // "нет данных" as kNoData.
        const char* payment;
        // What the counter holds, which is not always what is shown. It counts as today's when the
        // counting day is the day of now or a later one, otherwise the line says 0. Calendar days
        // decide, not elapsed time: counted on 28.02 at 23:59 and read on 01.03 at 00:01, 12.5 is
        // shown as 0 after only two minutes.
        double spent;
        // 0.0 means that no day is stored, and the spending then shows as 0 even with 40 in the
        // counter.
        DaysSince1899 counted;  // when the counting day began
        // Whole roubles; 0 means no budget and drops the "из" part of the line.
        std::int32_t budget;
        char decimal;
        DaysSince1899 now;
        const char* text;
    } cases[] = {
        {"a budget, the counting day today", 87.5, "25.03.2011", 12.5, At(2011, 3, 1, 0, 1), 50,
         ',', At(2011, 3, 1, 23, 59),
         "Баланс: 87,5 руб\nПотрачено сегодня: 12,5 из 50 руб\n"
         "Дата действия платежа: 25.03.2011"},
        {"no budget: the spending alone", 87.5, "25.03.2011", 12.5, At(2011, 3, 1, 9), 0, ',',
         At(2011, 3, 1, 12),
         "Баланс: 87,5 руб\nПотрачено сегодня: 12,5 руб\n"
         "Дата действия платежа: 25.03.2011"},
        {"the counting day was yesterday: nothing spent today", 87.5, "25.03.2011", 12.5,
         At(2011, 2, 28, 23, 59), 50, ',', At(2011, 3, 1, 0, 1),
         "Баланс: 87,5 руб\nПотрачено сегодня: 0 из 50 руб\n"
         "Дата действия платежа: 25.03.2011"},
        {"the clock set back into the day before: the counter still counts it", 87.5, "25.03.2011",
         12.5, At(2011, 3, 1, 8), 50, ',', At(2011, 2, 28, 22),
         "Баланс: 87,5 руб\nПотрачено сегодня: 12,5 из 50 руб\n"
         "Дата действия платежа: 25.03.2011"},
        {"the counting day a year ago on the same date", 10, "25.03.2011", 40, At(2010, 3, 1, 12),
         100, '.', At(2011, 3, 1, 12),
         "Баланс: 10 руб\nПотрачено сегодня: 0 из 100 руб\nДата действия платежа: 25.03.2011"},
        {"no counting day stored yet", 10, "25.03.2011", 40, 0.0, 100, '.', At(2011, 3, 1, 12),
         "Баланс: 10 руб\nПотрачено сегодня: 0 из 100 руб\nДата действия платежа: 25.03.2011"},
        {"a point as the decimal separator, over the budget", 1234.56, "01.04.2011", 300.25,
         At(2011, 3, 1, 8), 300, '.', At(2011, 3, 1, 20),
         "Баланс: 1234.56 руб\nПотрачено сегодня: 300.25 из 300 руб\n"
         "Дата действия платежа: 01.04.2011"},
        {"a payment text that is no date", 87.5, "2011-03-25", 12.5, At(2011, 3, 1, 8), 50, ',',
         At(2011, 3, 1, 20),
         "Баланс: 87,5 руб\nПотрачено сегодня: 12,5 из 50 руб\n"
         "Дата действия платежа: нет данных"},
        {"a negative balance", -3.4, "25.03.2011", 0, At(2011, 3, 1, 8), 50, ',',
         At(2011, 3, 1, 20),
         "Баланс: -3,4 руб\nПотрачено сегодня: 0 из 50 руб\nДата действия платежа: 25.03.2011"},
        {"nothing read yet", 0, kNoData, 0, At(2011, 3, 1, 8), 50, ',', At(2011, 3, 1, 8),
         "Баланс: 0 руб\nПотрачено сегодня: 0 из 50 руб\nДата действия платежа: нет данных"},
    };
    // Shared by all cases, while the state is made anew in each pass so that no field carries
    // over.
    fakes::FakePlatform platform;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceState state;
        state.services = platform.services;
        state.balance.current = c.balance;
        state.balance.paymentDateText = c.payment;
        state.counter.spentOnCountingDay = c.spent;
        state.counter.countingDay = c.counted;
        state.settings.rubDay = c.budget;
        // The second separator is a space, yet 1234.56 is expected without one among its digits.
        state.separators = {c.decimal, ' '};
        EXPECT_EQ(TrayText(state, c.now), c.text);
    }
}

}  // namespace
}  // namespace ledgerix
