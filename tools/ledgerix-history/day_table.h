#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registry/history.h"

namespace ledgerix::historytool {

// Whether a day went over the daily budget: its debits exceed `rubDay` roubles. No budget
// (0 or less) is never over.
bool OverBudget(const registry::HistoryDay& day, std::int32_t rubDay);

// The days as a table with a header line: date, spent, topped up, the balance at the day's
// end, over budget ("yes"/"no"). Columns are separated by two blanks, the amounts aligned on
// the right, and no line ends in a blank.
std::string FormatDayTable(const std::vector<registry::HistoryDay>& days, std::int32_t rubDay);

}  // namespace ledgerix::historytool
