#pragma once

// A small history with the cases that matter, written through the registry's own calls into
// a real hive file, as the service writes it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "registry/history.h"
#include "registry/hive.h"

namespace ledgerix::testing {

// Milliseconds since 1970 UTC of a UTC date and time.
inline std::int64_t UtcMs(int year, int month, int day, int hour, int minute) {
    constexpr std::int64_t kUnixEpochDay = 25569;  // 1970-01-01 in the date-times' count
    return ((DaysFromEpoch(year, month, day) - kUnixEpochDay) * 24 * 60 + hour * 60 + minute) *
           60'000;
}

inline registry::HistoryRow Reading(std::string day, std::int64_t timeMs, double balance,
                                    double change, double debits, double topups,
                                    std::string paymentDate) {
    registry::HistoryRow row;
    row.timeMs = timeMs;
    row.day = std::move(day);
    row.balance = balance;
    row.change = change;
    row.debits = debits;
    row.topups = topups;
    row.paymentDate = std::move(paymentDate);
    return row;
}

// Three counting days (none on 3 December) in the order the readings were taken: a top-up,
// debits up to a minute before midnight and from a minute after it, a clock set back 30
// minutes (the 6th reading is earlier than the 5th, yet taken after it), a payment date with
// a comma and quotes in it, and a day with a top-up and a debit.
inline std::vector<registry::HistoryRow> FixtureReadings() {
    return {
        Reading("2026-12-01", UtcMs(2026, 12, 1, 10, 0) + 120, 500.0, 500.0, 0.0, 500.0,
                "25.12.2026"),
        Reading("2026-12-01", UtcMs(2026, 12, 1, 12, 0), 480.0, -20.0, 20.0, 0.0, "25.12.2026"),
        Reading("2026-12-01", UtcMs(2026, 12, 1, 23, 59), 470.5, -9.5, 9.5, 0.0, "25.12.2026"),
        Reading("2026-12-02", UtcMs(2026, 12, 2, 0, 1), 460.5, -10.0, 10.0, 0.0, "25.12.2026"),
        Reading("2026-12-02", UtcMs(2026, 12, 2, 9, 0), 455.25, -5.25, 5.25, 0.0,
                "25.12.2026, \"до\" 10:00"),
        Reading("2026-12-02", UtcMs(2026, 12, 2, 8, 30), 450.25, -5.0, 5.0, 0.0, "25.12.2026"),
        Reading("2026-12-04", UtcMs(2026, 12, 4, 4, 0), 1450.25, 1000.0, 0.0, 1000.0, "04.01.2027"),
        Reading("2026-12-04", UtcMs(2026, 12, 4, 8, 0), 1440.0, -10.25, 10.25, 0.0, "04.01.2027"),
    };
}

// Appends the rows to the history of the hive at `path` (made when missing) in one
// transaction, as the service does; false when any step failed.
inline bool SeedHistory(const std::string& path, const std::vector<registry::HistoryRow>& rows) {
    const auto hive = registry::Hive::Open(path, registry::Hive::Mode::Write);
    if (!hive || !hive->Begin()) return false;
    registry::History history(*hive);
    bool ok = history.Prepare();
    for (const auto& row : rows) ok = ok && history.Append(row);
    if (!ok) {
        hive->Rollback();
        return false;
    }
    return hive->Commit();
}

// The fixture's readings as CSV, line by line, and the header before them.
inline const std::string kCsvHeader = "time,date,balance,change,debits,topups,payment_date\r\n";
inline const std::vector<std::string> kFixtureCsvRows = {
    "2026-12-01T10:00:00.120Z,2026-12-01,500.00,500.00,0.00,500.00,25.12.2026\r\n",
    "2026-12-01T12:00:00.000Z,2026-12-01,480.00,-20.00,20.00,0.00,25.12.2026\r\n",
    "2026-12-01T23:59:00.000Z,2026-12-01,470.50,-9.50,9.50,0.00,25.12.2026\r\n",
    "2026-12-02T00:01:00.000Z,2026-12-02,460.50,-10.00,10.00,0.00,25.12.2026\r\n",
    "2026-12-02T09:00:00.000Z,2026-12-02,455.25,-5.25,5.25,0.00,\"25.12.2026, \"\"до\"\" "
    "10:00\"\r\n",
    "2026-12-02T08:30:00.000Z,2026-12-02,450.25,-5.00,5.00,0.00,25.12.2026\r\n",
    "2026-12-04T04:00:00.000Z,2026-12-04,1450.25,1000.00,0.00,1000.00,04.01.2027\r\n",
    "2026-12-04T08:00:00.000Z,2026-12-04,1440.00,-10.25,10.25,0.00,04.01.2027\r\n",
};

}  // namespace ledgerix::testing
