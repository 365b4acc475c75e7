#include "core/amount_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace ledgerix {

namespace {

constexpr std::size_t kDecimals = 2;

// The amount as a person would write it: the shortest decimal digits that read back as the
// same double, spelled out without an exponent. 1e23 is "1" and 23 zeros, not the exact
// binary value 99999999999999991611392.
struct Decimal {
    std::string integer;   // at least one digit
    std::string fraction;  // may be empty
};

Decimal ShortestDecimal(double magnitude) {
    // Scientific form: one digit, an optional "." and up to 16 more, "e", a sign, 2-3 digits.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                      std::chars_format::scientific);
    const std::string_view text(buffer.data(),
                                static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    const std::string_view exponentText = text.substr(e + 1);
    const char* first = exponentText.data() + (exponentText.front() == '+' ? 1 : 0);
    std::from_chars(first, exponentText.data() + exponentText.size(), exponent);

    // The decimal point stands after `point` digits of `digits`.
    const int point = exponent + 1;
    const int count = static_cast<int>(digits.size());
    Decimal out;
    if (point <= 0) {
        out.integer = "0";
        out.fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= count) {
        out.integer = digits + std::string(static_cast<std::size_t>(point - count), '0');
    } else {
        out.integer = digits.substr(0, static_cast<std::size_t>(point));
        out.fraction = digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

}  // namespace

std::string FormatAmount(double value, char decimalSeparator) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-∞" : "∞";
    }

    Decimal decimal = ShortestDecimal(std::fabs(value));
    std::string& integer = decimal.integer;
    std::string& fraction = decimal.fraction;

    // Round to two decimals, half away from zero (we work on the magnitude).
    bool carry = fraction.size() > kDecimals && fraction[kDecimals] >= '5';
    if (fraction.size() > kDecimals) {
        fraction.resize(kDecimals);
    }
    std::string digits = integer + fraction;
    for (auto it = digits.rbegin(); carry && it != digits.rend(); ++it) {
        if (*it == '9') {
            *it = '0';
        } else {
            ++*it;
            carry = false;
        }
    }
    if (carry) {
        digits.insert(digits.begin(), '1');
    }
    integer = digits.substr(0, digits.size() - fraction.size());
    fraction = digits.substr(digits.size() - fraction.size());

    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    const std::size_t firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);

    const bool zero = integer == "0" && fraction.empty();
    std::string out;
    if (value < 0 && !zero) {
        out += '-';
    }
    out += integer;
    if (!fraction.empty()) {
        out += decimalSeparator;
        out += fraction;
    }
    return out;
}

}  // namespace ledgerix
