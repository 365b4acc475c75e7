#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/column_split.h"

namespace ledgerix {
namespace {

using namespace std::string_literals;

struct ColumnCase {
    std::string line;
    char separator;
    std::int32_t column;
    std::string expected;
};

class ColumnSplit : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnSplit, TakesTheTextAfterTheNthSeparator) {
    const ColumnCase& c = GetParam();
    EXPECT_EQ(ColumnText(c.line, c.separator, c.column), c.expected);
    EXPECT_EQ(ColumnView(c.line, c.separator, c.column), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnSplit,
    ::testing::Values(
        // Single spaces: column N is the N+1-th field; nothing before the first space counts.
        ColumnCase{"a b c d", ' ', 1, "b"}, ColumnCase{"a b c d", ' ', 2, "c"},
        ColumnCase{"a b c d", ' ', 3, "d"}, ColumnCase{"a b c d", ' ', 4, ""},
        ColumnCase{"a b c d", ' ', 0, ""}, ColumnCase{"a b c d", ' ', -1, ""},
        ColumnCase{"a b c d", ' ', INT_MIN, ""}, ColumnCase{"a b c d", ' ', INT_MAX, ""},
        // Spaces are not merged; a leading space is the first separator.
        ColumnCase{"a  b c d", ' ', 1, ""}, ColumnCase{"a  b c d", ' ', 2, "b"},
        ColumnCase{" a b c", ' ', 1, "a"}, ColumnCase{"a b c ", ' ', 3, ""},
        ColumnCase{"a b c ", ' ', 2, "c"}, ColumnCase{" ", ' ', 1, ""}, ColumnCase{"", ' ', 1, ""},
        ColumnCase{"abc", ' ', 1, ""},
        // Only the separator byte separates: tabs stay in the column, bytes are bytes.
        ColumnCase{"a b\tc d", ' ', 1, "b\tc"}, ColumnCase{"a \xff\x00z c"s, ' ', 1, "\xff\x00z"s},
        ColumnCase{"x;y;z", ';', 2, "z"}, ColumnCase{"x y;z", ';', 1, "z"}));

}  // namespace
}  // namespace ledgerix
