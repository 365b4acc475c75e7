/*
 * Turns the service state into the texts and bar value of one notification. MakeNotification only
 * reads the state and can be repeated; TakeNotification builds on it, then replaces the change and
 * moves the shown balance on. A second take without a new reading therefore reports no change.
 */
#include "core/notification_model.h"

#include "core/date_check.h"
#include "core/notification_math.h"
#include "core/notification_texts.h"

namespace ledgerix {

NotificationModel MakeNotification(const ServiceState& state, DaysSince1899 now) {
    const BalanceState& balance = state.balance;
    const char decimal = state.separators.decimal;
    const LocaleInfo& locale = *state.services.locale;
    NotificationModel model;
    model.paymentText = IsPaymentDate(balance.paymentDateText, now, locale)
                            ? balance.paymentDateText
                            : std::string(kNoData);
    model.balanceCaption = BalanceLine(balance.current, kCurrencySuffix, decimal);
    model.changeCaption = BalanceChangeLine(balance.change, kCurrencySuffix, decimal);
    model.dateCaption = PaymentDateLine(model.paymentText);
    model.barPosition = BudgetBarPosition(state.counter.spentOnCountingDay, state.settings.rubDay);
    model.paymentWarningDue = PaymentWarningDue(model.paymentText, now, locale);
    return model;
}

NotificationModel TakeNotification(ServiceState& state, DaysSince1899 now) {
    NotificationModel model = MakeNotification(state, now);
    BalanceState& balance = state.balance;
    // Computed before `shown` moves on, or the difference would be 0. With 500 shown and readings
    // of 450 then 420, this gives 80 spent, where `balance.change` holds 30.
    model.changeCaption = BalanceChangeLine(balance.shown - balance.current, kCurrencySuffix,
                                            state.separators.decimal);
    balance.shown = balance.current;
    return model;
}

}  // namespace ledgerix
