// Feeds arbitrary payment-date texts, under arbitrary device settings, to the date
// conversion and checks what must hold for every input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/date_text.h"
#include "core/datetime.h"

namespace {

using ledgerix::DateTextSettings;
using ledgerix::DaysSince1899;

constexpr double kFirstDay = -693593.0;  // 1 January 1
constexpr double kLastDay = 2958465.0;   // 31 December 9999

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "date conversion: %s\n", what);
        std::abort();
    }
}

// The first bytes of the input choose the device: separators, markers and the clock's
// year and month; the rest is the text.
DateTextSettings TakeSettings(std::string_view& input) {
    static constexpr const char* kMarkers[] = {"", "AM", "PM", "a.m.", "p.m.", "πμ", "μμ", "午前"};
    DateTextSettings settings;
    if (input.size() < 5) return settings;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    settings.timeSeparator = input[0];
    settings.decimalSeparator = input[1];
    settings.amMarker = kMarkers[byte(2) % 8];
    settings.pmMarker = kMarkers[(byte(2) / 8) % 8];
    settings.currentYear = 1 + ((byte(3) | (byte(4) << 8)) + 9998) % 9999;
    settings.currentMonth = 1 + byte(4) % 12;
    input.remove_prefix(5);
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const DateTextSettings settings = TakeSettings(input);
    const std::string text(input);

    const auto stamp = ledgerix::ReadDateTimeText(text, settings);
    const auto again = ledgerix::ReadDateTimeText(text, settings);
    Check(stamp.has_value() == again.has_value(), "the same text is read differently");
    if (!stamp) return 0;
    Check(*stamp == *again, "the same text gives two stamps");
    Check(std::isfinite(*stamp), "a stamp that is not finite");
    Check(*stamp > kFirstDay - 1.0 && *stamp < kLastDay + 1.0, "a stamp outside years 1..9999");

    // The stamp names a real moment: decoding it and encoding again gives it back.
    const ledgerix::CalendarTime moment = ledgerix::CalendarTimeOf(*stamp);
    Check(moment.year >= 1, "a stamp that does not decode");
    Check(std::fabs(ledgerix::DaysSince1899Of(moment) - *stamp) < 1e-9,
          "a stamp that is not a whole millisecond");

    // A text without a time separator is a date alone, at midnight.
    if (text.find(':') == std::string::npos &&
        text.find(settings.timeSeparator) == std::string::npos) {
        Check(*stamp == std::floor(*stamp), "a date alone with a time of day");
    }
    // Any midnight, printed as a date and read back, gives the same day.
    if (*stamp == std::floor(*stamp)) {
        char printed[16];
        std::snprintf(printed, sizeof printed, "%02d.%02d.%04d", moment.day, moment.month,
                      moment.year);
        const auto reread = ledgerix::ReadDateTimeText(printed, settings);
        Check(reread && *reread == *stamp, "a printed date does not read back");
    }
    return 0;
}
