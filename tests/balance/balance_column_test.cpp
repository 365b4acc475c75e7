#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/amount_parse.h"
#include "core/balance_column.h"

namespace ledgerix {
namespace {

using namespace std::string_literals;

// The locale's separator now and the ones captured at start: the short way is taken only
// when they agree and the thousands separator cannot stand in a plain number.
struct SeparatorCase {
    const char* name;
    char decimal;
    Separators startup;
};

const SeparatorCase kSeparators[] = {
    {"C", '.', {'.', ','}},
    {"ru_RU", ',', {',', ' '}},
    {"ru_RU_nbsp", ',', {',', '\xa0'}},
    {"de_DE", ',', {',', '.'}},
    {"changed_to_comma", ',', {'.', ','}},  // the user switched since the start
    {"changed_to_dot", '.', {',', ' '}},
    {"digit_grouping", '.', {'.', '5'}},  // a thousands separator no number may hold
    {"plus_grouping", '.', {'.', '+'}},
};

void PrintTo(const SeparatorCase& s, std::ostream* out) {
    *out << s.name;
}

// The same result as the general conversion, bit for bit (the sign of zero too): for the text
// alone, and (when it holds no blank) as a column a blank or a line feed ends, whose end is
// known.
void ExpectSameAsGeneral(const BalanceConverter& convert, const SeparatorCase& s,
                         const std::string& text) {
    SCOPED_TRACE(::testing::Message() << '"' << text.substr(0, 40) << '"');
    const std::optional<double> general = ParseBalanceText(text, s.decimal, s.startup);
    const auto expect = [&](bool converted, double amount) {
        ASSERT_EQ(converted, general.has_value());
        if (converted) {
            EXPECT_EQ(std::signbit(amount), std::signbit(*general));
            EXPECT_EQ(amount, *general);
        }
    };
    double amount = 12345.0;
    bool converted = convert(text, amount);
    expect(converted, amount);
    if (text.find(kLogColumnSeparator) != std::string::npos) return;
    for (const char mark : {kLogColumnSeparator, '\n'}) {
        // Exactly the column and its mark, so that the sanitizers see a read past them.
        std::vector<char> column(text.begin(), text.end());
        column.push_back(mark);
        amount = 12345.0;
        converted = convert.Value(column.data(), column.data() + text.size(), amount);
        expect(converted, amount);
    }
}

class BalanceColumn : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(BalanceColumn, ConvertsEveryTextAsTheGeneralWay) {
    const SeparatorCase& s = GetParam();
    const BalanceConverter convert(s.decimal, s.startup);
    const std::string texts[] = {
        // Plain: the short way.
        "0", "-0", "+0", "-0.00", "1234", "-12.50", "+7,5", ".5", "5.", "-.5", "+5.", "007.10",
        "0.1", "0,3", "99999.99", "123456789012345", "12345678901234.5", ".123456789012345",
        "-999999999999999", "100000000000000.", "0.000000000000001",
        // More than 15 digits: the general way, correctly rounded.
        "1234567890123456", "9007199254740993", "9007199254740993.0", "0.1234567890123456",
        "00000000000000000001", "18446744073709551617", "123456789012345678901234567890.5",
        "0.0000000000000000000000000000001", std::string(kMaxAmountText, '1'),
        std::string(kMaxAmountText + 1, '1'), std::string(kMaxAmountText - 2, '0') + "5",
        // Not plain: exponents, blanks, signs, separators, other bytes.
        "1e3", "1E-2", "-1.5e+2", "2,5e1", "1e", "e1", "12a", "a12", " 5", "5 ", "\t12.5\x01",
        "1 000",
        "1\xa0"
        "000",
        "\xa0"
        "5",
        "1.234,50", "12.5.0", "1,,2", "1.,2", ".", ",", "-", "+", "", "--5", "+-5", "-+5", "0x10",
        "inf", "-nan", "1\x00"s + "2",
        "\x1A"
        "5",
        "\xd9\xa1", "5\xc2\xa0", "\xff",
        "\x80"
        "1",
        "1\x80", "1e999", "-1e999", "1.8e308", "1e-999", "5'000", "5_000", "5.0.", "5,0,"};
    for (const std::string& text : texts) ExpectSameAsGeneral(convert, s, text);
}

// Plain numbers of every length around the 15 digits the short way takes, with the separator
// at every place and either sign: the same amount as the general conversion.
TEST_P(BalanceColumn, PlainNumbersOfEveryLengthConvertAsTheGeneralWay) {
    const SeparatorCase& s = GetParam();
    const BalanceConverter convert(s.decimal, s.startup);
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int digits = 1; digits <= 18; ++digits) {
        for (int point = -1; point <= digits; ++point) {
            for (int sample = 0; sample < 20; ++sample) {
                std::string text = sample % 3 == 0 ? "-" : sample % 3 == 1 ? "+" : "";
                for (int i = 0; i < digits; ++i) {
                    if (i == point) text += sample % 2 == 0 ? '.' : ',';
                    text += static_cast<char>('0' + (sample == 0 ? 9 : digit(random)));
                }
                if (point == digits) text += '.';
                ExpectSameAsGeneral(convert, s, text);
            }
        }
    }
}

// In a line, the column ends at the next blank or at the line's end, whichever way it was
// converted; nothing past the line's end is looked at.
TEST_P(BalanceColumn, EndsAtTheNextBlankOrTheLineEnd) {
    const SeparatorCase& s = GetParam();
    const BalanceConverter convert(s.decimal, s.startup);
    const struct {
        std::string line;
        std::size_t columnEnd;
    } cases[] = {
        {"12.5 25.12.2026", 4},
        {"12.5", 4},
        {"-7 x", 2},
        {"1e3 date", 3},
        {"12a b", 3},
        {" 5", 0},
        {"", 0},
        {"+ 5", 1},
        {"99999.99 ", 8},
        {"1.2.3 4", 5},
        {"123456789012345678 1", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A copy of exactly the line's length, so that the sanitizers see a read past it.
        const std::vector<char> line(c.line.begin(), c.line.end());
        const char* const begin = line.data();
        const char* const end = begin + line.size();
        const char* columnEnd = nullptr;
        double amount = 0.0;
        const bool converted = convert.Column(begin, end, columnEnd, amount);
        EXPECT_EQ(static_cast<std::size_t>(columnEnd - begin), c.columnEnd);
        const std::string column = c.line.substr(0, c.columnEnd);
        const std::optional<double> general = ParseBalanceText(column, s.decimal, s.startup);
        ASSERT_EQ(converted, general.has_value());
        if (converted) {
            EXPECT_EQ(amount, *general);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, BalanceColumn, ::testing::ValuesIn(kSeparators),
                         [](const auto& info) { return std::string(info.param.name); });

// Skipping columns eight bytes at a time finds the same separators as a byte at a time,
// wherever the line lies and whatever bytes stand near the blanks (0x21 and 0xA0 look like a
// blank to a careless test).
TEST(LogSeparators, AreFoundAsAByteByByteSearchFindsThem) {
    std::mt19937 random(7);
    const char alphabet[] = {' ', ' ', '!', '\xa0', '\x20' ^ 0x01, '\0', 'a', '1', '\xff', '\x7f'};
    for (int round = 0; round < 4000; ++round) {
        const std::size_t size = random() % 40;
        std::vector<char> line(size);
        for (char& c : line) c = alphabet[random() % sizeof alphabet];
        const char* const begin = line.data();
        const char* const end = begin + size;
        for (int count = 1; count <= 4; ++count) {
            const char* expected = nullptr;
            int seen = 0;
            for (const char* p = begin; p != end; ++p) {
                if (*p == ' ' && ++seen == count) {
                    expected = p + 1;
                    break;
                }
            }
            ASSERT_EQ(AfterLogSeparators(begin, end, count), expected) << round << " " << count;
        }
        const char* first = begin;
        while (first != end && *first != ' ') ++first;
        ASSERT_EQ(FindLogSeparator(begin, end), first) << round;
    }
}

}  // namespace
}  // namespace ledgerix
