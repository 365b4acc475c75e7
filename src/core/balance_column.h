#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/amount_parse.h"
#include "core/service_state.h"

namespace ledgerix {

// The log's columns are cut at blanks.
inline constexpr char kLogColumnSeparator = ' ';

namespace balance_column_detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t kSeparators =
    kOnes * static_cast<unsigned char>(kLogColumnSeparator);

// The top bit of every byte of `word` that is a column separator, and no other bit.
inline std::uint64_t SeparatorBits(std::uint64_t word) {
    const std::uint64_t x = word ^ kSeparators;  // a zero byte where a separator is
    return ~(((x & kLows) + kLows) | x | kLows);
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace balance_column_detail

// The first column separator at or after `p`, or `end`. Eight bytes are tested at a time where
// the line has them.
inline const char* FindLogSeparator(const char* p, const char* const end) {
    using namespace balance_column_detail;
    while (std::endian::native == std::endian::little && end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t bits = SeparatorBits(word);
        if (bits != 0) return p + std::countr_zero(bits) / 8;  // little-endian: lowest first
        p += 8;
    }
    while (p != end && *p != kLogColumnSeparator) ++p;
    return p;
}

// Just past the `count`-th column separator from `p` (count >= 1), or null when the line up to
// `end` has fewer.
inline const char* AfterLogSeparators(const char* p, const char* const end, int count) {
    using namespace balance_column_detail;
    while (std::endian::native == std::endian::little && end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        for (std::uint64_t bits = SeparatorBits(word); bits != 0; bits &= bits - 1) {
            if (--count == 0) return p + std::countr_zero(bits) / 8 + 1;
        }
        p += 8;
    }
    for (; p != end; ++p) {
        if (*p == kLogColumnSeparator && --count == 0) return p + 1;
    }
    return nullptr;
}

// The balance column's conversion, ParseBalanceText under the locale's separator and the
// startup ones, with a short way for the plain balances nearly every line holds ("1234",
// "-12.50", "+7,5"): up to 15 digits and one "." or "," make an integer below 2^53 and a
// power of ten that doubles hold exactly, so one division is the correctly rounded amount, as
// the general conversion gives it. Every other text (an exponent, more digits, blanks or
// control bytes, bytes beyond ASCII, a second separator) goes the general way.
class BalanceConverter {
  public:
    BalanceConverter(char decimal, Separators separators)
        : decimal_(decimal),
          separators_(separators),
          // Under these separators a text of digits, a sign and one "." or "," converts to
          // its plain value: the separator becomes the decimal point, and the thousands
          // separator can be none of its characters.
          shortWay_(decimal == separators.decimal &&
                    !balance_column_detail::IsDigit(separators.thousand) &&
                    separators.thousand != '+' && separators.thousand != '-') {}

    // The column that begins at `p`, in a line that ends at `end`: `columnEnd` is set to its
    // end (the next separator, or `end`), and the amount when it converts. (Plain out values:
    // an optional passed along this hot path is copied through memory at every line.)
    bool Column(const char* const p, const char* const end, const char*& columnEnd,
                double& amount) const {
        const char* q = p;
        if (shortWay_) {
            switch (ShortWay<false>(q, end, amount)) {
                case Short::Converted:
                    columnEnd = q;
                    return true;
                case Short::Whole:
                    columnEnd = q;
                    return General(std::string_view(p, static_cast<std::size_t>(q - p)), amount);
                case Short::Stopped:
                    break;
            }
        }
        columnEnd = FindLogSeparator(q, end);
        return General(std::string_view(p, static_cast<std::size_t>(columnEnd - p)), amount);
    }

    // The column from `p` to `columnEnd`, which holds no separator and is followed by a
    // separator or a LF (the byte at columnEnd can be read): the amount when it converts, as
    // Column gives it.
    bool Value(const char* const p, const char* const columnEnd, double& amount) const {
        if (shortWay_) {
            const char* q = p;
            if (ShortWay<true>(q, columnEnd, amount) == Short::Converted) return true;
        }
        return General(std::string_view(p, static_cast<std::size_t>(columnEnd - p)), amount);
    }

    // A whole text, as ParseBalanceText converts it.
    bool operator()(std::string_view text, double& amount) const {
        const char* const end = text.data() + text.size();
        const char* columnEnd;
        const bool converted = Column(text.data(), end, columnEnd, amount);
        return columnEnd == end ? converted : General(text, amount);
    }

  private:
    enum class Short {
        Converted,  // the column ends at `q` and its amount is set
        Whole,      // the column ends at `q` but is no plain amount: the general way decides
        Stopped,    // `q` stands on a byte that is no part of a plain amount
    };

    // Digits, one "." or "," and a sign from `q`, as far as they go, up to `end`. With
    // kMarkedEnd the byte at `end` is known to be a separator or a line end, none of those,
    // so the scan stops there without testing for it at every byte.
    template <bool kMarkedEnd>
    static Short ShortWay(const char*& q, const char* const end, double& amount) {
        const auto more = [&] { return kMarkedEnd || q != end; };
        bool negative = false;
        if (more() && (*q == '-' || *q == '+')) negative = *q++ == '-';
        std::uint64_t digits = 0;  // wraps past 19 digits, when more than 15 fail anyway
        const char* const first = q;
        unsigned digit;
        while (more() && (digit = Digit(*q)) < 10) {
            digits = digits * 10 + digit;
            ++q;
        }
        long count = q - first;
        long fraction = 0;
        if (more() && (*q == '.' || *q == ',')) {
            const char* const fractionFirst = ++q;
            while (more() && (digit = Digit(*q)) < 10) {
                digits = digits * 10 + digit;
                ++q;
            }
            fraction = q - fractionFirst;
            count += fraction;
        }
        if (q != end && *q != kLogColumnSeparator) return Short::Stopped;
        if (count == 0 || count > 15) return Short::Whole;
        double value = static_cast<double>(digits);
        if (fraction > 0) value /= kPowers[fraction];
        // Past the largest balance: the general way refuses it.
        if (value > kMaxBalance) return Short::Whole;
        amount = negative ? -value : value;
        return Short::Converted;
    }

    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

    static unsigned Digit(char c) {
        return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
    }

    bool General(std::string_view text, double& amount) const {
        const std::optional<double> converted = ParseBalanceText(text, decimal_, separators_);
        if (!converted) return false;
        amount = *converted;
        return true;
    }

    char decimal_;
    Separators separators_;
    bool shortWay_;
};

}  // namespace ledgerix
