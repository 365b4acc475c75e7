#pragma once

#include <stdexcept>
#include <string_view>

#include "core/datetime.h"
#include "platform/clock.h"
#include "platform/locale_info.h"

namespace ledgerix {

// A payment-date text that is not a date.
class DateConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether the payment-date text reads as a date (ReadDateTimeText with the settings of a
// device with `locale` at `now`: a date without a year or a month takes now's); never throws.
bool verify_date(std::string_view text, DateTime now, const LocaleInfo& locale);

// The payment-date text as a date-time, read the same way; throws DateConversionError when
// it is none.
DateTime get_date_stamp(std::string_view text, DateTime now, const LocaleInfo& locale);

// The clock's moment now.
DateTime get_current_date_stamp(const Clock& clock);

}  // namespace ledgerix
