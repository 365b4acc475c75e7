#pragma once

#include <string>

namespace ledgerix {

// An amount in the pattern "0.##": at least one digit before the decimal separator, at most
// two after it, trailing zeros dropped, no separator when no decimals remain, no grouping,
// a minus sign for negative amounts. Rounding is half away from zero on the amount as it
// reads in decimal (1.005 -> 1.01, 0.1 + 0.2 -> 0.3), and an amount that rounds to zero
// is "0" without a sign. Not-a-number is "NaN", infinities are "∞" and "-∞".
std::string FormatAmount(double value, char decimalSeparator);

}  // namespace ledgerix
