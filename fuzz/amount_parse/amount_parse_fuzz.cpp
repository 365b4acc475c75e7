// Feeds arbitrary log lines, under arbitrary separators, to the column splitter and the
// balance conversion, and checks what must hold for every input.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/amount_parse.h"
#include "core/column_split.h"

namespace {

using ledgerix::Separators;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "amount parse: %s\n", what);
        std::abort();
    }
}

constexpr Separators kSeparators[] = {{'.', ','}, {',', ' '}, {',', '.'}, {'.', '\''}};

bool PlainNumberBytes(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
            return false;
        }
    }
    return true;
}

void CheckColumns(std::string_view line, char separator) {
    for (std::int32_t column : {-1, 0, 1, 2, 3, 4, 1 << 30}) {
        const std::string_view view = ledgerix::ColumnView(line, separator, column);
        Check(ledgerix::ColumnText(line, separator, column) == view,
              "ColumnText and ColumnView differ");
        Check(view.find(separator) == std::string_view::npos, "a column holds its separator");
        if (column <= 0) Check(view.empty(), "column 0 or less is not empty");
        if (!view.empty()) {
            Check(view.data() >= line.data() &&
                      view.data() + view.size() <= line.data() + line.size(),
                  "a column outside its line");
            Check(view.data() > line.data() && view.data()[-1] == separator,
                  "a column does not follow a separator");
        }
    }
}

}  // namespace

// Byte 0: bits 0-1 pick the startup separators, bit 2 the locale's decimal separator now,
// bit 3 the column separator; the rest is the line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Separators separators = kSeparators[data[0] & 3];
    const char decimal = (data[0] & 4) != 0 ? ',' : '.';
    const char columnSeparator = (data[0] & 8) != 0 ? ';' : ' ';
    const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);

    CheckColumns(line, columnSeparator);

    const std::string_view balance = ledgerix::ColumnView(line, ' ', 2);
    const auto amount = ledgerix::ParseBalanceText(balance, decimal, separators);
    if (amount) {
        Check(std::isfinite(*amount), "a balance that is not finite");
        Check(!balance.empty() && balance.size() <= ledgerix::kMaxAmountText,
              "an empty or too long balance converted");
    }

    // The whole line as an amount text: where it is plain digits, signs, "." and exponent
    // under ".", the result must be what from_chars reads (zero where that underflows).
    const auto whole = ledgerix::ConvertAmount(line, {'.', ','});
    if (whole) {
        Check(std::isfinite(*whole), "an amount that is not finite");
        if (PlainNumberBytes(line)) {
            std::string_view digits = line;
            bool negative = false;
            if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
                negative = digits[0] == '-';
                digits.remove_prefix(1);
            }
            double expected = 0.0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), expected);
            Check(end == digits.data() + digits.size() || ec == std::errc::result_out_of_range,
                  "converted what from_chars does not take whole");
            if (ec == std::errc()) {
                Check((negative ? -expected : expected) == *whole, "a value differs");
            } else {
                Check(*whole == 0.0, "an out-of-range amount that is not zero");
            }
        }
    }
    return 0;
}
