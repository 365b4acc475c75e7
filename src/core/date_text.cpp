#include "core/date_text.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/locale_info.h"

namespace ledgerix {

namespace {

constexpr char kDateSeparator = '.';
constexpr char kTimeSeparator = ':';

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The characters that separate the parts of a time of day: ":" and the device's own
// separator, unless that one is the date separator (a text could then never hold a date),
// a digit or a space.
class TimeSeparators {
  public:
    explicit TimeSeparators(char device) : device_(device) {
        usable_ = device != kDateSeparator && device != ' ' && device != '\0' && !IsDigit(device);
    }
    bool Is(char c) const { return c == kTimeSeparator || (usable_ && c == device_); }
    std::size_t FindFirst(std::string_view text) const {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (Is(text[i])) return i;
        }
        return std::string_view::npos;
    }

  private:
    char device_;
    bool usable_ = false;
};

// ---- Dates ----------------------------------------------------------------------------------

constexpr int kMaxComponentDigits = 4;
constexpr int kMaxComponents = 3;
constexpr int kTwoDigitYearWindow = 50;

struct DateComponent {
    int value = 0;
    int digits = 0;  // digits that counted, leading zeros included
};

// A year written with one or two digits moves into the hundred years that begin
// kTwoDigitYearWindow years before the current one.
int WindowedYear(int year, int currentYear) {
    const int start = currentYear - kTwoDigitYearWindow;
    year += start / 100 * 100;
    if (year < start) year += 100;
    return year;
}

// Days from 30 December 1899 to the date a text names, or nothing.
std::optional<std::int64_t> ReadDate(std::string_view text, const DateTextSettings& settings) {
    if (text.empty()) return std::nullopt;

    std::array<DateComponent, kMaxComponents> components{};
    int count = 0;
    DateComponent current;
    auto endComponent = [&]() {
        if (current.digits == 0 || count == kMaxComponents) return false;
        components[static_cast<std::size_t>(count++)] = current;
        current = DateComponent{};
        return true;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            continue;
        }
        if (IsDigit(c)) {
            // Only the first digits of a component count; further ones are dropped.
            if (current.digits < kMaxComponentDigits) {
                current.value = current.value * 10 + (c - '0');
                ++current.digits;
            }
            if (i + 1 == text.size() && !endComponent()) return std::nullopt;
            continue;
        }
        if (c == kDateSeparator) {
            if (!endComponent()) return std::nullopt;
            continue;
        }
        return std::nullopt;
    }
    // Digits after the last "." of a text that ends in a space never ended their component;
    // they are dropped.

    int day = 0;
    int month = settings.currentMonth;
    int year = settings.currentYear;
    switch (count) {
        case 3:
            year = components[2].value;
            if (year < 100 && components[2].digits <= 2) {
                year = WindowedYear(year, settings.currentYear);
            }
            [[fallthrough]];
        case 2:
            month = components[1].value;
            [[fallthrough]];
        case 1:
            day = components[0].value;
            break;
        default:
            return std::nullopt;
    }
    if (!IsValidDate(year, month, day)) return std::nullopt;
    return DaysFromEpoch(year, month, day);
}

// ---- Times of day ---------------------------------------------------------------------------

enum class Marker { kNone, kAm, kPm };

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares ASCII letters without regard to case and every other byte as it is.
bool StartsWithMarker(std::string_view text, std::string_view marker) {
    if (marker.empty() || marker.size() > text.size()) return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (AsciiUpper(text[i]) != AsciiUpper(marker[i])) return false;
    }
    return true;
}

class TimeReader {
  public:
    TimeReader(std::string_view text, const DateTextSettings& settings)
        : text_(text), settings_(settings), separators_(settings.timeSeparator) {}

    std::optional<double> Read() {
        SkipSpaces();
        if (AtEnd() || separators_.Is(Peek()) || Peek() == settings_.decimalSeparator) {
            return std::nullopt;
        }
        Marker marker = TakeMarker();
        if (marker != Marker::kNone) SkipSpaces();

        std::array<int, 3> parts{};  // hours, minutes, seconds
        int count = 0;
        int milliseconds = 0;
        bool haveMilliseconds = false;
        if (!TakeNumber(2, parts[0])) return std::nullopt;
        count = 1;
        for (;;) {
            SkipSpaces();
            if (AtEnd()) break;
            const char c = Peek();
            if (count < 3 && separators_.Is(c)) {
                ++pos_;
                SkipSpaces();
                if (!TakeNumber(2, parts[static_cast<std::size_t>(count)])) return std::nullopt;
                ++count;
            } else if (count == 3 && !haveMilliseconds && c == settings_.decimalSeparator) {
                ++pos_;
                SkipSpaces();
                if (!TakeNumber(3, milliseconds)) return std::nullopt;
                haveMilliseconds = true;
            } else {
                break;
            }
        }
        if (marker == Marker::kNone) {
            marker = TakeMarker();
            SkipSpaces();
        }
        if (!AtEnd()) return std::nullopt;

        int hour = parts[0];
        if (marker != Marker::kNone) {
            if (hour < 1 || hour > 12) return std::nullopt;
            if (marker == Marker::kPm && hour != 12) hour += 12;
            if (marker == Marker::kAm && hour == 12) hour = 0;
        }
        if (hour > 23 || parts[1] > 59 || parts[2] > 59 || milliseconds > 999) {
            return std::nullopt;
        }
        return TimeFraction(hour, parts[1], parts[2], milliseconds);
    }

  private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }
    void SkipSpaces() {
        while (!AtEnd() && Peek() == ' ') ++pos_;
    }

    // A number of at most maxDigits digits after its leading zeros.
    bool TakeNumber(int maxDigits, int& value) {
        const std::size_t start = pos_;
        while (!AtEnd() && Peek() == '0') ++pos_;
        value = 0;
        int digits = 0;
        while (!AtEnd() && IsDigit(Peek())) {
            if (++digits > maxDigits) return false;
            value = value * 10 + (Peek() - '0');
            ++pos_;
        }
        return pos_ > start;
    }

    // The longest marker that stands at the current position: the device's AM or PM marker,
    // or "AM" or "PM".
    Marker TakeMarker() {
        const std::string_view rest = text_.substr(pos_);
        const std::array<std::pair<std::string_view, Marker>, 4> candidates{{
            {settings_.amMarker, Marker::kAm},
            {settings_.pmMarker, Marker::kPm},
            {"AM", Marker::kAm},
            {"PM", Marker::kPm},
        }};
        Marker found = Marker::kNone;
        std::size_t length = 0;
        for (const auto& [marker, kind] : candidates) {
            if (marker.size() > length && StartsWithMarker(rest, marker)) {
                found = kind;
                length = marker.size();
            }
        }
        pos_ += length;
        return found;
    }

    std::string_view text_;
    const DateTextSettings& settings_;
    TimeSeparators separators_;
    std::size_t pos_ = 0;
};

}  // namespace

DateTextSettings DateTextSettingsAt(const LocaleInfo& locale, const CalendarTime& now) {
    DateTextSettings settings;
    settings.timeSeparator = locale.TimeSeparator();
    settings.decimalSeparator = locale.DecimalSeparator();
    settings.amMarker = locale.AmMarker();
    settings.pmMarker = locale.PmMarker();
    settings.currentYear = now.year;
    settings.currentMonth = now.month;
    return settings;
}

std::optional<DaysSince1899> ReadDateTimeText(std::string_view text,
                                              const DateTextSettings& settings) {
    const TimeSeparators separators(settings.timeSeparator);
    const std::size_t separator = separators.FindFirst(text);
    if (separator == std::string_view::npos) {
        const auto days = ReadDate(text, settings);
        if (!days) return std::nullopt;
        return static_cast<DaysSince1899>(*days);
    }

    // A time of day, after the space that stands nearest before its first separator.
    const std::size_t space = text.substr(0, separator).rfind(' ');
    if (space == std::string_view::npos) {
        return TimeReader(text, settings).Read();  // a time alone: on 30 December 1899
    }
    const auto days = ReadDate(text.substr(0, space), settings);
    if (!days) return std::nullopt;
    const auto time = TimeReader(text.substr(space + 1), settings).Read();
    if (!time) return std::nullopt;
    // Before 30 December 1899 the days count back while the time of day still counts forward.
    const auto whole = static_cast<double>(*days);
    return *days >= 0 ? whole + *time : whole - *time;
}

}  // namespace ledgerix
