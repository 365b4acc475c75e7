#include "core/date_check.h"

#include <optional>
#include <string>

#include "core/date_text.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace ledgerix {

namespace {

bool Verify(std::string_view text, const DateTextSettings& settings) {
    try {
        return ReadDateTimeText(text, settings).has_value();
    } catch (...) {
        return false;
    }
}

DateTime Stamp(std::string_view text, const DateTextSettings& settings) {
    const std::optional<DateTime> stamp = ReadDateTimeText(text, settings);
    if (!stamp) {
        throw DateConversionError("'" + std::string(text) + "' is not a valid date");
    }
    return *stamp;
}

}  // namespace

bool verify_date(std::string_view text) {
    try {
        return Verify(text, DeviceDateTextSettings());
    } catch (...) {
        return false;
    }
}

DateTime get_date_stamp(std::string_view text) {
    return Stamp(text, DeviceDateTextSettings());
}

bool verify_date(std::string_view text, DateTime now) {
    try {
        return Verify(text, DateTextSettingsAt(DecodeDateTime(now)));
    } catch (...) {
        return false;
    }
}

DateTime get_date_stamp(std::string_view text, DateTime now) {
    return Stamp(text, DateTextSettingsAt(DecodeDateTime(now)));
}

DateTime get_current_date_stamp() {
    return TheClock().Now();
}

}  // namespace ledgerix
