#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/balance_column.h"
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

// Takes the lines FeedColumns hands out, checking each balance column against a plain search.
struct ColumnCollector {
    Lines lines;
    void operator()(std::string_view line) { lines.emplace_back(line); }
    template <typename General>
    void Columns(const FoundLine* found, unsigned count, std::size_t longLine, General&& general) {
        for (const FoundLine* line = found; line != found + count; ++line) {
            const std::string_view text(line->begin,
                                        static_cast<std::size_t>(line->end - line->begin));
            ASSERT_EQ(*line->end, '\n');
            if (text.size() > longLine) {
                general(*line);
                continue;
            }
            lines.emplace_back(text);
            ASSERT_EQ(line->balance, AfterLogSeparators(line->begin, line->end, 2))
                << ::testing::PrintToString(text);
            if (line->balance == nullptr) continue;
            ASSERT_EQ(line->balanceEnd, FindLogSeparator(line->balance, line->end));
            ASSERT_TRUE(*line->balanceEnd == ' ' || *line->balanceEnd == '\n');
        }
    }
};

// FeedColumns hands out the lines Feed does, and for each line that lies whole in a piece the
// balance column a plain search finds, ended by a separator or the line feed: wherever the
// lines fall across the 64-byte blocks of its bit masks, for lines of every length up to
// beyond a block and beyond the length that is shortened, in pieces of any size.
TEST(LineSplitting, FeedColumnsFindsTheBalanceColumnsAPlainSearchFinds) {
    constexpr std::size_t kLong = 100;
    const auto shorten = [](std::string& line) { line.resize(kLong / 2); };
    std::mt19937 random(11);
    const char alphabet[] = {' ', ' ', ' ', '\n', 'a', '1', '.', '!', '\xa0', '\x0b'};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t lines = 1 + random() % 30;
        for (std::size_t i = 0; i < lines; ++i) {
            // Mostly short lines, some across a block or longer than kLong.
            const std::size_t length = random() % 4 == 0 ? random() % 160 : random() % 40;
            for (std::size_t j = 0; j < length; ++j) {
                const char c = alphabet[random() % sizeof alphabet];
                text += c == '\n' ? ' ' : c;
            }
            if (i + 1 < lines || random() % 2 == 0) text += '\n';
        }
        if (round % 50 == 0) text.insert(random() % (text.size() + 1), "\r");
        if (round % 70 == 0) text.insert(random() % (text.size() + 1), "\x1A");
        const std::size_t piece = round % 3 == 0 ? text.size() + 1 : 1 + random() % 200;

        Lines plainLines;
        LineSplitter plain(kLong, shorten);
        auto collect = [&](std::string_view line) { plainLines.emplace_back(line); };
        for (std::size_t at = 0; at < text.size(); at += piece) {
            plain.Feed(std::string_view(text).substr(at, piece), collect);
        }
        plain.Finish(collect);

        ColumnCollector columns;
        LineSplitter splitter(kLong, shorten);
        for (std::size_t at = 0; at < text.size(); at += piece) {
            splitter.FeedColumns(std::string_view(text).substr(at, piece), columns);
            ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "round " << round;
        }
        // The line no line end has ended yet: the bytes after the text's last line end, and
        // what Finish hands out.
        if (text.find('\x1A') == std::string::npos) {
            const std::size_t lastEnd = text.find_last_of("\r\n");
            EXPECT_EQ(splitter.OpenLineBytes(),
                      text.size() - (lastEnd == std::string::npos ? 0 : lastEnd + 1))
                << "round " << round;
        }
        const std::size_t openBytes = splitter.OpenLineBytes();
        const std::string openLine(splitter.OpenLine());
        splitter.Finish(columns);
        ASSERT_EQ(columns.lines, plainLines) << "round " << round << ", pieces of " << piece;
        if (openBytes > 0) {
            EXPECT_EQ(columns.lines.back(), openLine) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace ledgerix
