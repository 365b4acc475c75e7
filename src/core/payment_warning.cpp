#include "core/payment_warning.h"

#include "core/date_check.h"

namespace ledgerix {

bool PaymentWarningDue(std::string_view paymentText, DateTime now) {
    if (!verify_date(paymentText, now)) return false;
    return get_date_stamp(paymentText, now) - now < 1.0;
}

}  // namespace ledgerix
