#include "day_table.h"

#include <algorithm>
#include <array>

#include "store/history_csv.h"

namespace ledgerix::historytool {

namespace {

constexpr std::size_t kColumns = 5;
using Line = std::array<std::string, kColumns>;

// The date on the left, the amounts on the right, the last column on the left.
constexpr std::array<bool, kColumns> kRightAligned = {false, true, true, true, false};

}  // namespace

bool OverBudget(const registry::HistoryDay& day, std::int32_t rubDay) {
    // The sums carry binary noise: compared as the table shows them, to the kopeck.
    return rubDay > 0 && day.debits - rubDay >= 0.005;
}

std::string FormatDayTable(const std::vector<registry::HistoryDay>& days, std::int32_t rubDay) {
    std::vector<Line> lines;
    lines.reserve(days.size() + 1);
    lines.push_back({"date", "spent", "topped up", "balance", "over budget"});
    for (const auto& day : days) {
        lines.push_back({day.day, HistoryAmount(day.debits), HistoryAmount(day.topups),
                         HistoryAmount(day.endBalance), OverBudget(day, rubDay) ? "yes" : "no"});
    }
    std::array<std::size_t, kColumns> width{};
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], line[c].size());
    }
    std::string out;
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::size_t pad = width[c] - line[c].size();
            if (c > 0) out.append("  ");
            if (kRightAligned[c]) out.append(pad, ' ');
            out.append(line[c]);
            if (!kRightAligned[c] && c + 1 < kColumns) out.append(pad, ' ');
        }
        out.push_back('\n');
    }
    return out;
}

}  // namespace ledgerix::historytool
