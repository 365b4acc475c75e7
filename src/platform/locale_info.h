#pragma once

#include <string>

namespace ledgerix {

// The user's regional settings, as far as Ledgerix needs them.
class LocaleInfo {
public:
    virtual ~LocaleInfo() = default;
    virtual char DecimalSeparator() const = 0;   // "." when the locale has none
    virtual char ThousandSeparator() const = 0;  // "," when the locale has none
    virtual char TimeSeparator() const = 0;      // ":" when the locale has none
    virtual std::string AmMarker() const = 0;    // may be empty
    virtual std::string PmMarker() const = 0;    // may be empty
};

}  // namespace ledgerix
