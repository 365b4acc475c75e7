#pragma once

#include <stdexcept>
#include <string_view>

#include "platform/datetime.h"

namespace ledgerix {

// A payment-date text that is not a date.
class DateConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether the payment-date text reads as a date (ReadDateTimeText with this device's
// settings: a date without a year or a month takes the clock's); never throws.
bool verify_date(std::string_view text);

// The payment-date text as a date-time; throws DateConversionError when it is none.
DateTime get_date_stamp(std::string_view text);

// The same at the moment `now`: a date without a year or a month takes now's.
bool verify_date(std::string_view text, DateTime now);
DateTime get_date_stamp(std::string_view text, DateTime now);

// The clock's moment now.
DateTime get_current_date_stamp();

}  // namespace ledgerix
