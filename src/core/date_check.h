#pragma once

#include <stdexcept>
#include <string_view>

#include "core/datetime.h"
#include "platform/locale_info.h"

namespace ledgerix {

// A payment-date text that is not a date.
class DateConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether the payment-date text reads as a date (ReadDateTimeText with the settings of a
// device with `locale` at `now`: a date without a year or a month takes now's); never throws.
bool IsPaymentDate(std::string_view text, DaysSince1899 now, const LocaleInfo& locale);

// The payment-date text as a date-time, read the same way; throws DateConversionError when
// it is none.
DaysSince1899 ReadPaymentDate(std::string_view text, DaysSince1899 now, const LocaleInfo& locale);

// Whether the notification warns that the payment runs out: the payment text is a payment
// date at `now` on a device with `locale` (IsPaymentDate) less than one day after now. A date
// already past warns too; a text that is not a date ("нет данных" among them) never does. At
// midnight the next day's date is exactly one day ahead: no warning until a moment later.
bool PaymentWarningDue(std::string_view paymentText, DaysSince1899 now, const LocaleInfo& locale);

}  // namespace ledgerix
