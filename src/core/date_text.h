#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "platform/locale_info.h"

namespace ledgerix {

// What a payment-date text is read with besides its own characters.
struct DateTextSettings {
    char timeSeparator = ':';     // the device's; ":" is always accepted as well
    char decimalSeparator = '.';  // before the milliseconds of a time of day
    std::string amMarker;         // the device's markers; may be empty
    std::string pmMarker;
    int currentYear = 0;   // for a date without a year, and the two-digit-year window
    int currentMonth = 0;  // for a date without a month
};

// The settings of a device with `locale` at `now`: the locale's separators and markers, and
// the year and month of `now`.
DateTextSettings DateTextSettingsAt(const LocaleInfo& locale, const CalendarTime& now);

// Reads a date "dd.mm.yyyy" (the month and the year may be left out), a time of day
// "hh:mm:ss.zzz" (minutes, seconds and milliseconds may be left out, an AM/PM marker may
// stand before or after it), or a date followed by a space and a time of day. Nothing when
// the text is none of these.
std::optional<DaysSince1899> ReadDateTimeText(std::string_view text,
                                              const DateTextSettings& settings);

}  // namespace ledgerix
