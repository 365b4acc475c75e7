#include "core/amount_format.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace ledgerix {
namespace {

struct AmountCase {
    double value;
    const char* text;  // with "." as the separator
};

// Rewrites the expected text for another decimal separator.
std::string WithSeparator(std::string text, char separator) {
    for (char& c : text) {
        if (c == '.') {
            c = separator;
        }
    }
    return text;
}

const AmountCase kAmounts[] = {
    // The worked examples of the pattern.
    {123.4, "123.4"},
    {5, "5"},
    {0.007, "0.01"},
    {1.999, "2"},
    {12.30, "12.3"},
    {-7.25, "-7.25"},
    // Rounding is half away from zero on the decimal text, whatever the binary value.
    {1.005, "1.01"},
    {0.125, "0.13"},
    {2.675, "2.68"},
    {0.1 + 0.2, "0.3"},
    {-1.005, "-1.01"},
    {-0.125, "-0.13"},
    {1.0049999999, "1"},
    {0.005, "0.01"},
    {0.0049, "0"},
    // Carries that run through every digit.
    {9.995, "10"},
    {99.999, "100"},
    {-999.996, "-1000"},
    {0.995, "1"},
    {0.095, "0.1"},
    // An amount that rounds to zero has no sign.
    {0.0, "0"},
    {-0.0, "0"},
    {-0.004, "0"},
    {-0.005, "-0.01"},
    {5e-324, "0"},
    {-5e-324, "0"},
    // No grouping, no exponent, the digits as they are written.
    {1234567.5, "1234567.5"},
    {100, "100"},
    {1e16, "10000000000000000"},
    {1e23, "100000000000000000000000"},
    {123456789012345678.0, "123456789012345680"},
    {-2.5e-3, "0"},
    {1e-7, "0"},
    {0.01, "0.01"},
    {0.1, "0.1"},
    {10.10, "10.1"},
};

class AmountFormat : public ::testing::TestWithParam<char> {};

TEST_P(AmountFormat, FollowsThePattern) {
    const char separator = GetParam();
    for (const AmountCase& c : kAmounts) {
        EXPECT_EQ(FormatAmount(c.value, separator), WithSeparator(c.text, separator))
            << "value " << c.value;
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, AmountFormat, ::testing::Values('.', ','));

TEST(AmountFormatExtremes, HugeValuesAreWrittenOutInFull) {
    const std::string huge = FormatAmount(1e300, '.');
    EXPECT_EQ(huge, "1" + std::string(300, '0'));

    const std::string largest = FormatAmount(std::numeric_limits<double>::max(), '.');
    EXPECT_EQ(largest, "17976931348623157" + std::string(292, '0'));
    EXPECT_EQ(FormatAmount(-std::numeric_limits<double>::max(), '.'), "-" + largest);
}

TEST(AmountFormatExtremes, NotANumberAndInfinitiesGiveText) {
    EXPECT_EQ(FormatAmount(std::numeric_limits<double>::quiet_NaN(), '.'), "NaN");
    EXPECT_EQ(FormatAmount(-std::numeric_limits<double>::quiet_NaN(), '.'), "NaN");
    EXPECT_EQ(FormatAmount(std::numeric_limits<double>::infinity(), '.'), "∞");
    EXPECT_EQ(FormatAmount(-std::numeric_limits<double>::infinity(), '.'), "-∞");
}

}  // namespace
}  // namespace ledgerix
