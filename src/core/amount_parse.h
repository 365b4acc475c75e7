#pragma once

#include <optional>
#include <string_view>

#include "core/service_state.h"

namespace ledgerix {

// The longest balance text that converts.
inline constexpr std::size_t kMaxAmountText = 255;

// The largest balance, either way, that any account can hold, in roubles. A text beyond it
// ("1e308", a line of digits run together) is no balance: taken as one, it would make the
// day's counter absurd or infinite, or a debit after it a top-up. Every reader of amounts
// (the log's lines, the history's last balance) holds to this one bound.
inline constexpr double kMaxBalance = 1e12;

// Whether an amount can be a balance: finite and within kMaxBalance either way.
inline bool IsBalance(double amount) {
    return amount >= -kMaxBalance && amount <= kMaxBalance;
}

// Converts an amount text under the given separators without the C library's locale: an
// optional sign, digits with at most one decimal separator (at least one digit in all) and an
// optional exponent, with blanks and control characters around it. None when the text holds
// the thousands separator (if it differs from the decimal one), holds "." under another
// decimal separator, is empty, is longer than kMaxAmountText, is anything else, or is beyond
// kMaxBalance either way (no balance). A value too small for a double converts to zero.
std::optional<double> ConvertAmount(std::string_view text, Separators separators);

// A log line's balance text as an amount: every "." and then every "," becomes `decimal`
// (the separator of the user's locale now), and the result converts under `separators`
// (those of the locale at program start).
std::optional<double> ParseBalanceText(std::string_view text, char decimal, Separators separators);

}  // namespace ledgerix
