#include "core/payment_warning.h"

#include "core/main_form_ops.h"

namespace ledgerix {

bool PaymentWarningDue(std::string_view paymentText, DateTime now) {
    if (!TMainFormOps::verify_date(paymentText)) return false;
    return TMainFormOps::get_date_stamp(paymentText) - now < 1.0;
}

}  // namespace ledgerix
