#include "core/date_check.h"

#include <optional>
#include <string>

#include "core/date_text.h"

namespace ledgerix {

bool verify_date(std::string_view text, DateTime now, const LocaleInfo& locale) {
    try {
        return ReadDateTimeText(text, DateTextSettingsAt(locale, DecodeDateTime(now))).has_value();
    } catch (...) {
        return false;
    }
}

DateTime get_date_stamp(std::string_view text, DateTime now, const LocaleInfo& locale) {
    const std::optional<DateTime> stamp =
        ReadDateTimeText(text, DateTextSettingsAt(locale, DecodeDateTime(now)));
    if (!stamp) {
        throw DateConversionError("'" + std::string(text) + "' is not a valid date");
    }
    return *stamp;
}

DateTime get_current_date_stamp(const Clock& clock) {
    return LocalNow(clock);
}

}  // namespace ledgerix
