#pragma once

#include <string>
#include <string_view>

#include "platform/locale_info.h"

namespace ledgerix {

// The C library's current locale, read once by Load() and kept: the values are asked for at
// every poll and must not change under the program's feet.
class LinuxLocale : public LocaleInfo {
  public:
    LinuxLocale() = default;
    void Load();  // reads the values of the C library's current locale

    char DecimalSeparator() const override { return decimal_; }
    char ThousandSeparator() const override { return thousand_; }
    char TimeSeparator() const override { return time_; }
    std::string AmMarker() const override { return am_; }
    std::string PmMarker() const override { return pm_; }

  private:
    char decimal_ = '.';
    char thousand_ = ',';
    char time_ = ':';
    std::string am_ = "AM";
    std::string pm_ = "PM";
};

// How the locale's texts become the one-character separators (exposed for the tests).
//
// The decimal separator: a one-byte text is taken as it is; anything else gives ".".
char DecimalSeparatorFromText(std::string_view text);
// The thousands separator: a one-byte text is taken as it is; the multi-byte spaces that many
// locales use (no-break space U+00A0, narrow no-break space U+202F, thin space U+2009) become
// a plain blank and the right single quote U+2019 an apostrophe; an empty or other text gives
// ",". The result never equals the decimal separator: a clash gives "." or "," instead,
// whichever differs from it.
char ThousandSeparatorFromText(std::string_view text, char decimal);
// The time separator: the first character after a conversion of a strftime format that is not
// a "%", a letter, a digit or a blank (one byte, ASCII); ":" when there is none.
char TimeSeparatorFromFormat(std::string_view format);

}  // namespace ledgerix
