// The history of readings: tables of their own in the hive's file.
//
//   history_format (version)          one row: the history's format number
//   history (seq, time_ms, day, balance, change, debits, topups, payment_date)
//   history_mark (id = 1, read_to, read_hash)
//
// seq is an AUTOINCREMENT key, so the order of the rows is the order the readings were
// taken whatever the clock did, and a number is never given twice, not even after the rows
// before a day are forgotten. The index over the days covers every column that the sums and
// the plot read, so that they never visit the table itself.

#include "registry/history.h"

#include <algorithm>
#include <limits>

#include "registry/hive_impl.h"

namespace ledgerix::registry {

namespace {

constexpr std::string_view kHistoryColumns =
    "seq,time_ms,day,balance,change,debits,topups,payment_date";
constexpr std::string_view kMarkColumns = "id,read_to,read_hash";
constexpr std::string_view kRowColumns =
    "seq, time_ms, day, balance, change, debits, topups, payment_date";
// Past any "YYYY-MM-DD": an open end of a range of days.
constexpr std::string_view kLastDay = "9999-99-99";

std::string_view DayOrLast(std::string_view day) {
    return day.empty() ? kLastDay : day;
}

// The names of a table's columns in order, joined by commas; empty when there is no table
// (or the schema could not be read: the hive's ReadError says so).
std::string ColumnsOf(Hive::Impl& hive, std::string_view table) {
    Statement columns(hive.db,
                      "SELECT group_concat(name, ',') FROM"
                      " (SELECT name FROM pragma_table_info(?1) ORDER BY cid)");
    columns.Bind(1, table);
    const int rc = columns.Step();
    if (!hive.Stepped(rc) || rc != SQLITE_ROW) return {};
    return std::string(columns.Text(0));
}

// Whether a column holds a number (an amount of the row), not text, a blob or nothing.
bool IsNumber(const Statement& row, int column) {
    const int type = row.ColumnType(column);
    return type == SQLITE_FLOAT || type == SQLITE_INTEGER;
}

HistoryRow RowOf(const Statement& row) {
    HistoryRow out;
    out.seq = row.Int(0);
    out.timeMs = row.Int(1);
    out.day = std::string(row.Text(2));
    out.balance = row.Double(3);
    out.change = row.Double(4);
    out.debits = row.Double(5);
    out.topups = row.Double(6);
    out.paymentDate = std::string(row.Text(7));
    return out;
}

}  // namespace

HistoryFormat History::Format(std::string* reason) {
    try {
        Hive::Impl& impl = HiveAccess::Of(hive_);
        sqlite3* db = impl.db;
        const auto why = [&](HistoryFormat format, const std::string& text) {
            if (reason != nullptr) *reason = text;
            return format;
        };
        const std::string format = ColumnsOf(impl, "history_format");
        const std::string history = ColumnsOf(impl, "history");
        const std::string mark = ColumnsOf(impl, "history_mark");
        if (!impl.readError.empty()) return why(HistoryFormat::Damaged, impl.readError);
        if (format.empty() && history.empty() && mark.empty()) return HistoryFormat::Missing;
        if (format != "version") return why(HistoryFormat::Damaged, "its format is not recorded");
        Statement version(db, "SELECT version FROM history_format");
        const int rc = version.Step();
        if (!impl.Stepped(rc) && !impl.readError.empty()) {
            return why(HistoryFormat::Damaged, impl.readError);
        }
        if (rc != SQLITE_ROW || version.ColumnType(0) != SQLITE_INTEGER) {
            return why(HistoryFormat::Damaged, "its format is not recorded");
        }
        const std::int64_t number = version.Int(0);
        if (number > kHistoryVersion) {
            return why(HistoryFormat::Newer, "it was written by a newer version of Ledgerix");
        }
        if (number != kHistoryVersion) return why(HistoryFormat::Damaged, "its format is unknown");
        if (history != kHistoryColumns || mark != kMarkColumns) {
            return why(HistoryFormat::Damaged, "its tables are not whole");
        }
        return HistoryFormat::Ours;
    } catch (...) {
        if (reason != nullptr) *reason = "out of memory";
        return HistoryFormat::Damaged;
    }
}

bool History::Prepare() {
    const HistoryFormat format = Format();
    if (format == HistoryFormat::Ours) return true;
    if (format != HistoryFormat::Missing) return false;
    sqlite3* db = HiveAccess::Db(hive_);
    return InTransaction(db, [&] {
        // SQLite's words for a table that cannot be made are kept before it is undone.
        return HiveAccess::Of(hive_).Noted(
            Exec(db, "CREATE TABLE history_format (version INTEGER NOT NULL)") &&
            Statement(db, "INSERT INTO history_format (version) VALUES (?1)")
                .Bind(1, kHistoryVersion)
                .Run() &&
            Exec(db,
                 "CREATE TABLE history ("
                 " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " time_ms INTEGER NOT NULL,"
                 " day TEXT NOT NULL,"
                 " balance REAL NOT NULL,"
                 " change REAL NOT NULL,"
                 " debits REAL NOT NULL,"
                 " topups REAL NOT NULL,"
                 " payment_date TEXT NOT NULL)") &&
            Exec(db,
                 "CREATE INDEX history_by_day ON history"
                 " (day, seq, time_ms, balance, debits, topups)") &&
            Exec(db,
                 "CREATE TABLE history_mark ("
                 " id INTEGER PRIMARY KEY CHECK (id = 1),"
                 " read_to INTEGER NOT NULL,"
                 " read_hash INTEGER NOT NULL)"));
    });
}

bool History::Append(const HistoryRow& row) {
    try {
        sqlite3* db = HiveAccess::Db(hive_);
        Statement insert(db,
                         "INSERT INTO history (time_ms, day, balance, change, debits, topups,"
                         " payment_date) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        insert.Bind(1, row.timeMs)
            .Bind(2, std::string_view(row.day))
            .Bind(3, row.balance)
            .Bind(4, row.change)
            .Bind(5, row.debits)
            .Bind(6, row.topups)
            .Bind(7, std::string_view(row.paymentDate));
        if (HiveAccess::Of(hive_).Noted(insert.Run())) return true;
        // An AUTOINCREMENT key past its largest number fails as if the disk were full.
        if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_FULL) {
            Statement sequence(db, "SELECT seq FROM sqlite_sequence WHERE name = 'history'");
            if (sequence.Step() == SQLITE_ROW && sequence.ColumnType(0) == SQLITE_INTEGER &&
                sequence.Int(0) == std::numeric_limits<std::int64_t>::max()) {
                HiveAccess::Of(hive_).error = kRowNumbersUsedUp;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool History::WriteMark(const LogMark& mark) {
    sqlite3* db = HiveAccess::Db(hive_);
    Statement write(db,
                    "INSERT OR REPLACE INTO history_mark (id, read_to, read_hash)"
                    " VALUES (1, ?1, ?2)");
    // The hash's 64 bits as SQLite's signed integer, unchanged.
    write.Bind(1, mark.offset).Bind(2, static_cast<std::int64_t>(mark.hash));
    return HiveAccess::Of(hive_).Noted(write.Run());
}

std::optional<LogMark> History::ReadMark(std::string* damage) {
    try {
        if (Format() != HistoryFormat::Ours) return std::nullopt;
        Hive::Impl& impl = HiveAccess::Of(hive_);
        Statement read(impl.db, "SELECT read_to, read_hash FROM history_mark WHERE id = 1");
        const int rc = read.Step();
        if (!impl.Stepped(rc) || rc != SQLITE_ROW) return std::nullopt;
        const auto damaged = [&](const std::string& why) -> std::optional<LogMark> {
            if (damage != nullptr) *damage = why;
            return std::nullopt;
        };
        // The hash is any 64 bits, but 64 bits it must be.
        if (read.ColumnType(0) != SQLITE_INTEGER) {
            return damaged("the log's mark read_to is not a whole number");
        }
        if (read.ColumnType(1) != SQLITE_INTEGER) {
            return damaged("the log's mark read_hash is not a 64-bit hash");
        }
        const std::int64_t offset = read.Int(0);
        if (offset < 0 || offset > kMaxLogMark) {
            return damaged("the log's mark read_to = " + std::to_string(offset) +
                           " is no place in a log");
        }
        return LogMark{offset, static_cast<std::uint64_t>(read.Int(1))};
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<HistoryRow> History::Last(std::string* damage) {
    try {
        if (Format() != HistoryFormat::Ours) return std::nullopt;
        Hive::Impl& impl = HiveAccess::Of(hive_);
        Statement last(impl.db, "SELECT " + std::string(kRowColumns) +
                                    " FROM history ORDER BY seq DESC LIMIT 1");
        const int rc = last.Step();
        if (!impl.Stepped(rc) || rc != SQLITE_ROW) return std::nullopt;
        if (!IsNumber(last, 3)) {
            if (damage != nullptr) *damage = "the last reading's balance is not a number";
            return std::nullopt;
        }
        return RowOf(last);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> History::FirstDay() {
    try {
        if (Format() != HistoryFormat::Ours) return std::nullopt;
        // The least of the index's first column: one look, whatever the rows.
        Hive::Impl& impl = HiveAccess::Of(hive_);
        Statement first(impl.db, "SELECT min(day) FROM history");
        const int rc = first.Step();
        if (!impl.Stepped(rc) || rc != SQLITE_ROW || first.ColumnType(0) != SQLITE_TEXT) {
            return std::nullopt;
        }
        return std::string(first.Text(0));
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<HistoryDay> History::Days(std::string_view fromDay, std::string_view toDay) {
    std::vector<HistoryDay> days;
    try {
        if (Format() != HistoryFormat::Ours) return days;
        // The day's last reading by seq gives its closing balance.
        Statement sums(HiveAccess::Db(hive_),
                       "SELECT d.day, d.debits, d.topups, h.balance, d.low, d.high, d.n FROM"
                       " (SELECT day, total(debits) AS debits, total(topups) AS topups,"
                       "  max(seq) AS last, min(balance) AS low, max(balance) AS high,"
                       "  count(*) AS n"
                       "  FROM history WHERE day >= ?1 AND day <= ?2 GROUP BY day) AS d"
                       " JOIN history AS h ON h.seq = d.last ORDER BY d.day");
        sums.Bind(1, fromDay).Bind(2, DayOrLast(toDay));
        int rc = SQLITE_ROW;
        while ((rc = sums.Step()) == SQLITE_ROW) {
            days.push_back({std::string(sums.Text(0)), sums.Double(1), sums.Double(2),
                            sums.Double(3), sums.Double(4), sums.Double(5), sums.Int(6)});
        }
        // Days cut short by a page that cannot be read are no days: the caller asks ReadError.
        if (!HiveAccess::Of(hive_).Stepped(rc)) days.clear();
    } catch (...) {
        days.clear();
    }
    return days;
}

std::vector<HistoryPoint> History::Points(std::string_view fromDay, std::string_view toDay,
                                          int maxPoints) {
    std::vector<HistoryPoint> points;
    try {
        if (Format() != HistoryFormat::Ours || maxPoints <= 0) return points;
        sqlite3* db = HiveAccess::Db(hive_);
        Statement span(db,
                       "SELECT count(*), min(time_ms), max(time_ms) FROM history"
                       " WHERE day >= ?1 AND day <= ?2");
        span.Bind(1, fromDay).Bind(2, DayOrLast(toDay));
        const int spanRc = span.Step();
        if (!HiveAccess::Of(hive_).Stepped(spanRc) || spanRc != SQLITE_ROW || span.Int(0) == 0) {
            return points;
        }
        const std::int64_t count = span.Int(0);
        const std::int64_t first = span.Int(1);
        const std::int64_t last = span.Int(2);
        // Every reading when they fit; else the last of each of maxPoints stretches (the
        // balance a bare column of the one max() of its group: the last reading's).
        std::int64_t width = 1;
        if (count > maxPoints) width = (last - first) / maxPoints + 1;
        Statement plot(db, count > maxPoints
                               ? "SELECT max(seq), time_ms, balance, total(topups) FROM history"
                                 " WHERE day >= ?1 AND day <= ?2"
                                 " GROUP BY (time_ms - ?3) / ?4 ORDER BY (time_ms - ?3) / ?4"
                               : "SELECT seq, time_ms, balance, topups FROM history"
                                 " WHERE day >= ?1 AND day <= ?2 ORDER BY time_ms, seq");
        plot.Bind(1, fromDay).Bind(2, DayOrLast(toDay));
        if (count > maxPoints) plot.Bind(3, first).Bind(4, width);
        int rc = SQLITE_ROW;
        while ((rc = plot.Step()) == SQLITE_ROW) {
            points.push_back({plot.Int(1), plot.Double(2), plot.Double(3)});
        }
        if (!HiveAccess::Of(hive_).Stepped(rc)) points.clear();
    } catch (...) {
        points.clear();
    }
    return points;
}

bool History::ForEach(std::string_view fromDay, std::string_view toDay,
                      const std::function<bool(const HistoryRow&)>& each) {
    try {
        if (Format() != HistoryFormat::Ours) return false;
        // Every day: the table in the order of its key, with nothing to sort (through the
        // index over the days SQLite would sort every row by seq again).
        const bool everyDay = fromDay.empty() && toDay.empty();
        Statement rows(HiveAccess::Db(hive_),
                       "SELECT " + std::string(kRowColumns) + " FROM history" +
                           (everyDay ? "" : " WHERE day >= ?1 AND day <= ?2") + " ORDER BY seq");
        if (!everyDay) rows.Bind(1, fromDay).Bind(2, DayOrLast(toDay));
        int rc = SQLITE_ROW;
        while ((rc = rows.Step()) == SQLITE_ROW) {
            if (!each(RowOf(rows))) return true;
        }
        return HiveAccess::Of(hive_).Stepped(rc);
    } catch (...) {
        return false;
    }
}

std::optional<std::int64_t> History::Forget(std::string_view beforeDay) {
    if (Format() != HistoryFormat::Ours) return std::nullopt;
    sqlite3* db = HiveAccess::Db(hive_);
    Statement forget(db, "DELETE FROM history WHERE day < ?1");
    forget.Bind(1, beforeDay);
    if (!HiveAccess::Of(hive_).Noted(forget.Run())) return std::nullopt;
    return sqlite3_changes64(db);
}

std::optional<std::int64_t> History::Revision() {
    if (Format() != HistoryFormat::Ours) return std::nullopt;
    Hive::Impl& impl = HiveAccess::Of(hive_);
    Statement revision(impl.db, "SELECT coalesce(max(seq), 0), count(*) FROM history");
    const int rc = revision.Step();
    if (!impl.Stepped(rc) || rc != SQLITE_ROW) return std::nullopt;
    // Rows are only added at the end and deleted from the start: the last number and the
    // count together change with either.
    return revision.Int(0) * 1'000'003 + revision.Int(1);
}

}  // namespace ledgerix::registry
