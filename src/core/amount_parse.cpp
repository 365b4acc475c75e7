/*
 * Turns balance text into a double without consulting the C locale. ConvertAmount refuses on
 * length and separators, trims the ends, then walks sign, mantissa and exponent with one shared
 * index, copying them into a stack buffer for std::from_chars. The sign stays out of the buffer
 * and is applied last. ParseBalanceText first brings both "." and "," to one decimal character and
 * passes the result on. Failure is an empty optional, and no state is kept between calls.
 */
#include "core/amount_parse.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace ledgerix {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlankOrControl(char c) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not compare as negative and pass
    // for blanks.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

}  // namespace

// Kept whole: one pass over the text, its sign, mantissa and exponent sharing the copy made.
std::optional<double> ConvertAmount(std::string_view text, Separators separators) {
    // This limit also protects the buffer below: each input character adds at most one character
    // to it.
    if (text.empty() || text.size() > kMaxAmountText) return std::nullopt;
    const char decimal = separators.decimal;
    if (separators.thousand != decimal && text.find(separators.thousand) != text.npos) {
        return std::nullopt;
    }
    if (decimal != '.' && text.find('.') != text.npos) return std::nullopt;

    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && IsBlankOrControl(text[i])) ++i;
    while (end > i && IsBlankOrControl(text[end - 1])) --end;

    // The number is copied in the form from_chars reads: digits, "." and the exponent.
    char canonical[kMaxAmountText + 1];
    std::size_t length = 0;

    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool point = false;
    std::size_t digits = 0;
    // Where the first non-zero digit stands relative to the point, to tell an amount too large
    // for a double from one too small.
    std::int64_t leadingPosition = 0;
    bool significant = false;
    std::int64_t integerDigits = 0;
    std::int64_t fractionZeros = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c == decimal && !point) {
            point = true;
            canonical[length++] = '.';
        } else if (IsDigit(c)) {
            ++digits;
            canonical[length++] = c;
            if (!significant && c != '0') {
                significant = true;
                // The power of ten of the first non-zero digit: "0.001" has two fraction zeros and
                // gives -3. With integer digits it is set after the loop, so "1234" gives 3.
                leadingPosition = point ? -(fractionZeros + 1) : 0;
            }
            // Leading zeros are not counted: "007" has one integer digit.
            if (!point && significant) ++integerDigits;
            if (point && !significant) ++fractionZeros;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (integerDigits > 0) leadingPosition = integerDigits - 1;

    std::int64_t exponent = 0;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        canonical[length++] = 'e';
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            if (negativeExponent) canonical[length++] = '-';
            ++i;
        }
        std::size_t exponentDigits = 0;
        for (; i < end && IsDigit(text[i]); ++i) {
            ++exponentDigits;
            canonical[length++] = text[i];
            // Growth stops at a billion, so the value never passes 9,999,999,999, and a long run
            // of exponent digits cannot overflow.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponentDigits == 0) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    // Whatever stopped the scan early is refused here: a second decimal separator, a letter, or a
    // blank between digits.
    if (i != end) return std::nullopt;

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(canonical, canonical + length, value);
    // from_chars reports both directions with the same code, so the position decides: "0.001e400"
    // gives -3 + 400 and fails, while "1e-400" gives -400 and becomes zero.
    if (ec == std::errc::result_out_of_range) {
        // Beyond a double's range: too large fails, too small is zero.
        if (leadingPosition + exponent > 0) return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc() || ptr != canonical + length) {
        return std::nullopt;
    }
    if (!IsBalance(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> ParseBalanceText(std::string_view text, char decimal, Separators separators) {
    // Must precede the loop, which writes one character per input character into a fixed buffer.
    if (text.size() > kMaxAmountText) return std::nullopt;
    char normalised[kMaxAmountText];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // With "," as decimal, "12.50" becomes "12,50", while "1,234.5" becomes "1,234,5" and is
        // refused for its second separator.
        normalised[i] = (c == '.' || c == ',') ? decimal : c;
    }
    return ConvertAmount(std::string_view(normalised, text.size()), separators);
}

}  // namespace ledgerix
