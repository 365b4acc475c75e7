#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/history_rows.h"
#include "registry/hive.h"

namespace ledgerix::registry {

// The history of readings lives in the hive's file, in tables of its own beside the keys
// (so the hive tool, which shows keys, never shows it). Its own format number lets an older
// Ledgerix leave a newer history alone while the keys go on working.
inline constexpr std::int64_t kHistoryVersion = 1;

// The rows as the history gives them (core/history_rows.h), by their names here as well.
using ledgerix::HistoryDay;
using ledgerix::HistoryPoint;
using ledgerix::HistoryRow;

// How far the log was read by the reading last kept, and what it read there: its length and
// the hash of its first and last 4 KiB (as a read-only log is known again). Committed with
// the reading, so that a start finding the same bytes still at the head of the log skips them.
struct LogMark {
    std::int64_t offset = 0;
    std::uint64_t hash = 0;
    bool operator==(const LogMark&) const = default;
};

// Past the largest log the mark can stand in: 2^50 bytes (a PiB), far beyond any dialer's log
// and any file system the service runs on. A mark further on, or before the start, is damage.
inline constexpr std::int64_t kMaxLogMark = std::int64_t{1} << 50;

// Why a row was refused when the history's AUTOINCREMENT numbers have reached the largest
// one (SQLite says "database or disk is full", which is not so).
inline constexpr std::string_view kRowNumbersUsedUp = "the history's row numbers are used up";

// What the history in a hive is like.
enum class HistoryFormat {
    Missing,  // no history made yet
    Ours,     // this version's
    Newer,    // a newer version's: neither read nor written
    Damaged,  // tables or columns missing or of the wrong kind: neither read nor written
};

// The history of one open hive. Every call runs on the hive's connection and waits as the
// hive does for another connection's lock; none throws. Reads of a history that is not
// Ours give nothing; so does a read that met a page SQLite cannot read (the hive's ReadError
// then says why, and the answer is not the history's).
class History {
  public:
    explicit History(Hive& hive) : hive_(hive) {}

    // What the history is like, and why it cannot be used (`reason`, a few words, English).
    HistoryFormat Format(std::string* reason = nullptr);

    // Inside the caller's transaction: makes the tables when there are none; true when the
    // history is Ours afterwards.
    bool Prepare();
    // Inside the caller's transaction, after Prepare: one more row (its seq is given here).
    bool Append(const HistoryRow& row);
    bool WriteMark(const LogMark& mark);
    // The mark; none when there is none, or it is damaged: then `damage` says how (a read_to
    // before the start or past kMaxLogMark, a value that is no whole number).
    std::optional<LogMark> ReadMark(std::string* damage = nullptr);

    // The reading taken last (highest seq); none when there is none, or its balance is no
    // number (then `damage` says so).
    std::optional<HistoryRow> Last(std::string* damage = nullptr);
    // The earliest day that has a reading ("YYYY-MM-DD"); none when there is none.
    std::optional<std::string> FirstDay();
    // The days from `fromDay` to `toDay`, both "YYYY-MM-DD" and inclusive (empty: no limit),
    // in order.
    std::vector<HistoryDay> Days(std::string_view fromDay, std::string_view toDay);
    // The balance over the same days, in at most `maxPoints` points of equal stretches of
    // time (every reading when there are no more), in order of time.
    std::vector<HistoryPoint> Points(std::string_view fromDay, std::string_view toDay,
                                     int maxPoints);
    // Every row of those days in the order taken, until `each` says false; false when the
    // rows could not all be read.
    bool ForEach(std::string_view fromDay, std::string_view toDay,
                 const std::function<bool(const HistoryRow&)>& each);
    // Deletes the rows of the days before `beforeDay`; how many, or none on a failure.
    std::optional<std::int64_t> Forget(std::string_view beforeDay);
    // A number that changes whenever rows are added or deleted (for a window that follows).
    std::optional<std::int64_t> Revision();

  private:
    Hive& hive_;
};

}  // namespace ledgerix::registry
