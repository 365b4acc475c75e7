/*
 * Tests whether the text is a date before asking for its stamp, then measures the distance to now.
 */
#include "core/payment_warning.h"

#include "core/date_check.h"

namespace ledgerix {

bool PaymentWarningDue(std::string_view paymentText, DateTime now, const LocaleInfo& locale) {
    if (!verify_date(paymentText, now, locale)) return false;
    // Stamps count in days: at 10:00, the next midnight is about 0.58 ahead and warns.
    return get_date_stamp(paymentText, now, locale) - now < 1.0;
}

}  // namespace ledgerix
