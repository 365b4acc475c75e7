#include <optional>
#include <string>

#include "core/date_text.h"
#include "core/main_form_ops.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace ledgerix {

bool TMainFormOps::verify_date(std::string_view text) {
    try {
        return ReadDateTimeText(text, DeviceDateTextSettings()).has_value();
    } catch (...) {
        return false;
    }
}

DateTime TMainFormOps::get_date_stamp(std::string_view text) {
    const std::optional<DateTime> stamp = ReadDateTimeText(text, DeviceDateTextSettings());
    if (!stamp) {
        throw DateConversionError("'" + std::string(text) + "' is not a valid date");
    }
    return *stamp;
}

DateTime TMainFormOps::get_current_date_stamp() {
    return TheClock().Now();
}

}  // namespace ledgerix
