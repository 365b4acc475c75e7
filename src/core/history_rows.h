#pragma once

#include <cstdint>
#include <string>

namespace ledgerix {

// One reading that took a good line, as the history keeps it.
struct HistoryRow {
    std::int64_t seq = 0;     // the order the readings were taken in; never reused
    std::int64_t timeMs = 0;  // the moment of the reading, ms since 1970-01-01 UTC
    std::string day;          // the local date it counted for, "YYYY-MM-DD"
    double balance = 0.0;     // the balance after it
    double change = 0.0;      // the net change: balance - the balance before it (< 0 spent)
    double debits = 0.0;      // the sum of every fall, line by line (>= 0)
    double topups = 0.0;      // the sum of every rise, line by line (>= 0)
    std::string paymentDate;  // the last good line's date text, as the log had it
    bool operator==(const HistoryRow&) const = default;
};

// One local day of the history, summed in SQL.
struct HistoryDay {
    std::string day;  // "YYYY-MM-DD"
    double debits = 0.0;
    double topups = 0.0;
    double endBalance = 0.0;  // the balance of the day's last reading (by seq)
    double minBalance = 0.0;
    double maxBalance = 0.0;
    std::int64_t readings = 0;
    bool operator==(const HistoryDay&) const = default;
};

// One point of the balance plot: the last reading of a stretch of time.
struct HistoryPoint {
    std::int64_t timeMs = 0;  // of that last reading
    double balance = 0.0;
    double topups = 0.0;  // the top-ups of the whole stretch (> 0 marks one)
    bool operator==(const HistoryPoint&) const = default;
};

}  // namespace ledgerix
