#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/amount_parse.h"

namespace ledgerix {
namespace {

using namespace std::string_literals;

struct AmountCase {
    std::string text;
    std::optional<double> expected;
};

void PrintTo(const AmountCase& c, std::ostream* out) {
    *out << '"' << c.text.substr(0, 40) << (c.text.size() > 40 ? "...\"" : "\"");
}

// Balance texts as they come from a log: the same result whatever the locale's decimal
// separator, as long as the program started under the same locale.
const std::vector<AmountCase> kBalanceTexts = {
    {"12.50", 12.5},
    {"12,50", 12.5},
    {"-3.5", -3.5},
    {"-3,5", -3.5},
    {"+7", 7.0},
    {"1e2", 100.0},
    {"1E+2", 100.0},
    {"25e-1", 2.5},
    {".5", 0.5},
    {"5.", 5.0},
    {"0", 0.0},
    {"007.10", 7.1},
    {"\t12.5\x01", 12.5},  // blanks and control characters around the number
    {"1e-999", 0.0},       // too small for a double: zero
    {"0e999999999999999999999", 0.0},
    // The largest balance either way, however written.
    {"1000000000000", 1e12},
    {"-1e12", -1e12},
    {"0.000001e18", 1e12},
    {std::string(254, '0') + "1", 1.0},  // 255 characters
    // Failures.
    {"", std::nullopt},
    {"1.234,50", std::nullopt},  // grouping
    {"12.5.0", std::nullopt},
    {"12a", std::nullopt},
    {".", std::nullopt},
    {"-", std::nullopt},
    {"+-1", std::nullopt},
    {"--1", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {"e5", std::nullopt},
    {"1e2.5", std::nullopt},
    {"0x10", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"1\t2", std::nullopt},
    {"1\x00"s + "2", std::nullopt},
    // Beyond any balance: a double, but never an amount an account holds.
    {"1000000000000.01", std::nullopt},
    {"-1000000000001", std::nullopt},
    {"999999999999999", std::nullopt},  // 15 digits: the short way's longest
    {"1e308", std::nullopt},
    {"1.7976931348623157e308", std::nullopt},
    {"-1e15", std::nullopt},
    {"1e999", std::nullopt},  // beyond a double
    {"-1e999", std::nullopt},
    {"1.8e308", std::nullopt},
    {"1e99999999999999999999", std::nullopt},
    {std::string(255, '9') + "9", std::nullopt},  // 256 characters
    {std::string(300, ' ') + "1", std::nullopt},  // too long before trimming
    {"\xd9\xa1", std::nullopt},                   // a non-ASCII digit
};

struct Locale {
    const char* name;
    Separators separators;
};

class BalanceText : public ::testing::TestWithParam<Locale> {};

TEST_P(BalanceText, ConvertsTheSameUnderEitherDecimalSeparator) {
    const Separators separators = GetParam().separators;
    for (const AmountCase& c : kBalanceTexts) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const std::optional<double> result =
            ParseBalanceText(c.text, separators.decimal, separators);
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            EXPECT_EQ(*result, *c.expected);
            EXPECT_TRUE(std::isfinite(*result));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, BalanceText,
                         ::testing::Values(Locale{"dot", {'.', ','}},
                                           Locale{"comma_space", {',', ' '}},
                                           Locale{"comma_dot", {',', '.'}},
                                           Locale{"dot_apostrophe", {'.', '\''}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BalanceText, KeepsTheSignOfZero) {
    const std::optional<double> result = ParseBalanceText("-0.00", '.', {'.', ','});
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 0.0);
    EXPECT_TRUE(std::signbit(*result));
}

// The separator that "." and "," become is the locale's now; the conversion uses the one the
// program started with. When the two differ, the text does not convert.
TEST(BalanceText, NormalisesToTheCurrentSeparatorButConvertsUnderTheStartupOne) {
    EXPECT_FALSE(ParseBalanceText("12.50", ',', {'.', ','}));  // "12,50": "," is grouping
    EXPECT_FALSE(ParseBalanceText("12.50", '.', {',', ' '}));  // "12.50": "." under ","
    EXPECT_EQ(ParseBalanceText("12.50", ',', {',', ' '}), 12.5);
}

struct ConvertCase {
    std::string text;
    Separators separators;
    std::optional<double> expected;
};

class Conversion : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Conversion, FollowsTheSeparatorRules) {
    const ConvertCase& c = GetParam();
    EXPECT_EQ(ConvertAmount(c.text, c.separators), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Conversion,
    ::testing::Values(
        // The thousands separator anywhere fails when it differs from the decimal one.
        ConvertCase{"1,5", {'.', ','}, std::nullopt}, ConvertCase{"1 5", {',', ' '}, std::nullopt},
        ConvertCase{"1,5", {',', ','}, 1.5},
        // "." fails under any other decimal separator, even where it is not grouping.
        ConvertCase{"1.5", {',', ' '}, std::nullopt}, ConvertCase{"1.5", {'.', '.'}, 1.5},
        // Only the first decimal separator is the point.
        ConvertCase{"1,5,", {',', ' '}, std::nullopt}, ConvertCase{"1;5", {';', ' '}, 1.5},
        // A blank inside the number is not trimmed away.
        ConvertCase{" 1.5 ", {'.', ','}, 1.5}, ConvertCase{"- 1.5", {'.', ','}, std::nullopt}));

}  // namespace
}  // namespace ledgerix
