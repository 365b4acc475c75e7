/*
 * One parser serves the yes-or-no check and the throwing read; the expiry warning uses both.
 */
#include "core/date_check.h"

#include <optional>
#include <string>

#include "core/date_text.h"

namespace ledgerix {

bool IsPaymentDate(std::string_view text, DaysSince1899 now, const LocaleInfo& locale) {
    try {
        return ReadDateTimeText(text, DateTextSettingsAt(locale, CalendarTimeOf(now))).has_value();
    } catch (...) {
        // Even a failed allocation while building the settings counts as no date.
        return false;
    }
}

DaysSince1899 ReadPaymentDate(std::string_view text, DaysSince1899 now, const LocaleInfo& locale) {
    const std::optional<DaysSince1899> stamp =
        ReadDateTimeText(text, DateTextSettingsAt(locale, CalendarTimeOf(now)));
    if (!stamp) {
        throw DateConversionError("'" + std::string(text) + "' is not a valid date");
    }
    return *stamp;
}

bool PaymentWarningDue(std::string_view paymentText, DaysSince1899 now, const LocaleInfo& locale) {
    // Checked first, because ReadPaymentDate throws on text that is no date.
    if (!IsPaymentDate(paymentText, now, locale)) return false;
    // At now = 100.25 a payment of 101.0 is 0.75 ahead and warns; 102.0 does not.
    return ReadPaymentDate(paymentText, now, locale) - now < 1.0;
}

}  // namespace ledgerix
