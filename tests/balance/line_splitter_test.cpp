#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/line_splitter.h"

namespace ledgerix {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

Lines Split(const std::string& text, std::size_t piece) {
    Lines lines;
    LineSplitter splitter;
    auto collect = [&](std::string_view line) { lines.emplace_back(line); };
    for (std::size_t at = 0; at < text.size(); at += piece) {
        splitter.Feed(std::string_view(text).substr(at, piece), collect);
    }
    splitter.Finish(collect);
    return lines;
}

struct SplitCase {
    std::string text;
    Lines expected;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.text);
}

class LineSplitting : public ::testing::TestWithParam<SplitCase> {};

// Whatever the pieces the text arrives in, the lines are the same.
TEST_P(LineSplitting, GivesTheSameLinesForAnyPieceSize) {
    const SplitCase& c = GetParam();
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
        EXPECT_EQ(Split(c.text, piece), c.expected) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineSplitting,
                         ::testing::Values(
                             // At least one line; no empty line after a final line end.
                             SplitCase{"", {""}}, SplitCase{"a", {"a"}}, SplitCase{"a\n", {"a"}},
                             SplitCase{"\n", {""}}, SplitCase{"\n\n", {"", ""}},
                             // LF, CR and CR LF each end a line; LF CR is two ends.
                             SplitCase{"a\r\n", {"a"}}, SplitCase{"a\r", {"a"}},
                             SplitCase{"a\nb", {"a", "b"}}, SplitCase{"a\r\nb\r\n", {"a", "b"}},
                             SplitCase{"a\rb\rc", {"a", "b", "c"}}, SplitCase{"\r\n\r\n", {"", ""}},
                             SplitCase{"a\r\r\nb", {"a", "", "b"}},
                             SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"a\n\r\n", {"a", ""}},
                             // 0x1A ends the text wherever it stands.
                             SplitCase{"a\x1A", {"a"}},
                             SplitCase{"a\nb\x1A"
                                       "c\nd",
                                       {"a", "b"}},
                             SplitCase{"\x1A", {""}},
                             SplitCase{"\x1A"
                                       "abc\n",
                                       {""}},
                             SplitCase{"a\n\x1A"
                                       "b",
                                       {"a"}},
                             SplitCase{"a\r\x1A\nb", {"a"}},
                             // Any other byte belongs to the line.
                             SplitCase{"a\x00"
                                       "b\n"s,
                                       {"a\x00"
                                        "b"s}},
                             SplitCase{"\t\xff\x0b\x0c\n", {"\t\xff\x0b\x0c"}}));

TEST(LineSplitting, HoldsALineLongerThanAnyPiece) {
    const std::string longLine(100'000, 'x');
    EXPECT_EQ(Split(longLine + "\r\n" + "y", 4096), (Lines{longLine, "y"}));
}

}  // namespace
}  // namespace ledgerix
