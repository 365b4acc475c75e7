#pragma once

#include <string>

#include "core/datetime.h"
#include "core/service_state.h"

namespace ledgerix {

// The tray icon's tooltip for `state` at the local moment `now`, one item a line: the balance
// and the payment date as the notification shows them (MakeNotification: the captured decimal
// separator, "руб", "нет данных" for a text that is no date), and between them today's spending:
// the day's counter when its counting day is the date of `now`, else 0 (a day not counted yet),
// against the daily budget when there is one ("Потрачено сегодня: 12,5 из 50 руб"), alone
// without ("Потрачено сегодня: 12,5 руб").
std::string TrayText(const ServiceState& state, DaysSince1899 now);

}  // namespace ledgerix
