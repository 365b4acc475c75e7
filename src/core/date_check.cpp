#include "core/date_check.h"

#include <optional>
#include <string>

#include "core/date_text.h"

namespace ledgerix {

bool IsPaymentDate(std::string_view text, DateTime now, const LocaleInfo& locale) {
    try {
        return ReadDateTimeText(text, DateTextSettingsAt(locale, DecodeDateTime(now))).has_value();
    } catch (...) {
        return false;
    }
}

DateTime ReadPaymentDate(std::string_view text, DateTime now, const LocaleInfo& locale) {
    const std::optional<DateTime> stamp =
        ReadDateTimeText(text, DateTextSettingsAt(locale, DecodeDateTime(now)));
    if (!stamp) {
        throw DateConversionError("'" + std::string(text) + "' is not a valid date");
    }
    return *stamp;
}

bool PaymentWarningDue(std::string_view paymentText, DateTime now, const LocaleInfo& locale) {
    if (!IsPaymentDate(paymentText, now, locale)) return false;
    return ReadPaymentDate(paymentText, now, locale) - now < 1.0;
}

}  // namespace ledgerix
