#include "core/date_check.h"

#include <optional>
#include <string>

#include "core/date_text.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace ledgerix {

bool verify_date(std::string_view text) {
    try {
        return ReadDateTimeText(text, DeviceDateTextSettings()).has_value();
    } catch (...) {
        return false;
    }
}

DateTime get_date_stamp(std::string_view text) {
    const std::optional<DateTime> stamp = ReadDateTimeText(text, DeviceDateTextSettings());
    if (!stamp) {
        throw DateConversionError("'" + std::string(text) + "' is not a valid date");
    }
    return *stamp;
}

DateTime get_current_date_stamp() {
    return TheClock().Now();
}

}  // namespace ledgerix
