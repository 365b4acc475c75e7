#pragma once

#include <string_view>

#include "core/datetime.h"
#include "platform/locale_info.h"

namespace ledgerix {

// Whether the notification warns that the payment runs out: the payment text is a valid
// payment date at `now` on a device with `locale` (verify_date) and its stamp is less than one day
// after now. A date already past warns too; a text that is not a date ("нет данных" among them)
// never does. At midnight the next day's date is exactly one day ahead: no warning until a moment
// later.
bool PaymentWarningDue(std::string_view paymentText, DateTime now, const LocaleInfo& locale);

}  // namespace ledgerix
