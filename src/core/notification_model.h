#pragma once

#include <cstdint>
#include <string>

#include "core/datetime.h"
#include "core/service_state.h"

namespace ledgerix {

// What one notification shows for the state as it stands.
struct NotificationModel {
    std::string balanceCaption;      // BalanceLine
    std::string changeCaption;       // BalanceChangeLine
    std::string dateCaption;         // PaymentDateLine of paymentText
    std::int64_t barPosition = 0;    // BudgetBarPosition of the day's counter and budget
    bool paymentWarningDue = false;  // PaymentWarningDue of paymentText at `now`
    // The payment text shown: the last good line's when it is a date at `now` (a date without
    // its year or month takes now's), else "нет данных".
    std::string paymentText;
};

// The notification for `state` at the moment `now`, the payment date read with the state's
// locale service; the state is left as it is.
NotificationModel MakeNotification(const ServiceState& state, DaysSince1899 now);

// The notification for a window about to be shown: as MakeNotification, but its change is the
// net change since the last notification shown, so that the readings made while a window was up
// are shown as one; the balance it shows is noted as shown.
NotificationModel TakeNotification(ServiceState& state, DaysSince1899 now);

}  // namespace ledgerix
