#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace ledgerix {

// The day as the history stores and asks for it: "YYYY-MM-DD". Days are numbered as
// date-times count them (days from 30 December 1899), so that a day's number is the whole
// part of any moment in it.

// "YYYY-MM-DD" of a day's number (held to the years 1..9999), and back; none for a text that
// is no date.
std::string DayKey(std::int64_t day);
std::optional<std::int64_t> DayNumber(std::string_view key);

// "DD.MM.YYYY" of a day's number, as the windows write a day.
std::string DottedDate(std::int64_t day);

// "YYYY-MM-DD" of the day a date-time falls on, to the millisecond it decodes to.
std::string DayKeyOf(DaysSince1899 moment);

}  // namespace ledgerix
