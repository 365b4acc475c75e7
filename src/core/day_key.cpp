/*
 * Writes day numbers as fixed-width date texts and reads them back. The writers clamp the number
 * first, so one out of range gives the text of the nearest end, while the reader answers none for
 * whatever is not a real date. A moment is decoded to calendar fields before it is written.
 */
#include "core/day_key.h"

#include <algorithm>
#include <charconv>

namespace ledgerix {

namespace {

std::string Padded(int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};

Date DateOfDay(std::int64_t day) {
    Date date;
    DateFromDays(std::clamp(day, DaysFromEpoch(1, 1, 1), DaysFromEpoch(9999, 12, 31)), date.year,
                 date.month, date.day);
    return date;
}

// Trailing characters fail, as in "1x". A minus sign passes here: "-5" reads as -5, and DayNumber
// relies on IsValidDate to refuse it.
bool ReadNumber(std::string_view text, int& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string DayKey(std::int64_t day) {
    const Date date = DateOfDay(day);
    return Padded(date.year, 4) + '-' + Padded(date.month, 2) + '-' + Padded(date.day, 2);
}

std::string DottedDate(std::int64_t day) {
    const Date date = DateOfDay(day);
    return Padded(date.day, 2) + '.' + Padded(date.month, 2) + '.' + Padded(date.year, 4);
}

std::optional<std::int64_t> DayNumber(std::string_view key) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
    if (!ReadNumber(key.substr(0, 4), year) || !ReadNumber(key.substr(5, 2), month) ||
        !ReadNumber(key.substr(8, 2), day) || !IsValidDate(year, month, day)) {
        return std::nullopt;
    }
    return DaysFromEpoch(year, month, day);
}

// Decoding rounds to the millisecond, so a moment less than half a millisecond before midnight
// gets the next day's key. Before the epoch, -1.25 is 06:00 on 29 December 1899; rounding it down
// would give the 28th.
std::string DayKeyOf(DaysSince1899 moment) {
    const CalendarTime t = CalendarTimeOf(moment);
    return DayKey(DaysFromEpoch(t.year, t.month, t.day));
}

}  // namespace ledgerix
