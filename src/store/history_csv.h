#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "registry/history.h"

namespace ledgerix {

// The header of the history's CSV.
inline constexpr std::string_view kHistoryCsvHeader =
    "time,date,balance,change,debits,topups,payment_date";

// An amount as the CSV and the history tool write it: "." decimals, at least two of them and
// no more than a reading can hold (1234.5 is "1234.50", 10.049999999999997 is "10.05").
std::string HistoryAmount(double amount);

// A moment (ms since 1970 UTC) in ISO 8601 UTC, to the millisecond: "2026-12-15T18:30:03.120Z".
std::string IsoUtcTime(std::int64_t timeMs);

// One field as RFC 4180 has it: quoted (with its quotes doubled) when it holds a comma, a
// quote, CR or LF.
void AppendCsvField(std::string& out, std::string_view field);

// The rows of the days `fromDay` to `toDay` (inclusive, "YYYY-MM-DD", empty for no limit) in
// the order taken, as RFC 4180 CSV in UTF-8 with CRLF line ends and the header first, handed
// to `write` in pieces. False when the rows could not all be read or `write` said false.
bool WriteHistoryCsv(registry::History& history, std::string_view fromDay, std::string_view toDay,
                     const std::function<bool(std::string_view)>& write);

}  // namespace ledgerix
