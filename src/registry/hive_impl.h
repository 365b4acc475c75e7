#pragma once

// Inside the hive: the connection and small wrappers around SQLite statements, shared by the
// hive's source files. Nothing outside src/registry includes this.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "registry/hive.h"

namespace ledgerix::registry {

// One prepared statement, finalized with the object.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr && rc_ == SQLITE_OK; }

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::span<const std::uint8_t> data);

    // SQLITE_ROW, SQLITE_DONE or an error code; an error in binding comes back here.
    int Step();
    // Runs the statement to its end; true when it finished without an error.
    bool Run();

    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Double(int column) const { return sqlite3_column_double(stmt_, column); }
    int ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }
    std::string_view Text(int column) const;
    std::span<const std::uint8_t> Blob(int column) const;

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// Runs one statement without parameters; true when it finished without an error.
bool Exec(sqlite3* db, std::string_view sql);

// Runs `work` as one transaction of its own (BEGIN IMMEDIATE ... COMMIT), or, inside a
// transaction the caller began, as a savepoint of it. Everything `work` did is undone
// when it returns false or the commit fails.
template <typename Work>
bool InTransaction(sqlite3* db, Work&& work) {
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (!Exec(db, own ? "BEGIN IMMEDIATE" : "SAVEPOINT hive_step")) return false;
    bool done = false;
    try {
        done = work();
    } catch (...) {
        done = false;
    }
    if (own) {
        if (done && Exec(db, "COMMIT")) return true;
        Exec(db, "ROLLBACK");
        return false;
    }
    if (!done) Exec(db, "ROLLBACK TO hive_step");
    Exec(db, "RELEASE hive_step");
    return done;
}

// How long a connection waits for another one's lock, and whether it ever gave up.
struct BusyWait {
    int timeoutMs = Hive::kDefaultBusyTimeoutMs;
    bool gaveUp = false;
};

// SQLite's busy handler for a connection whose argument is a BusyWait: sleeps in growing
// steps until the lock is free or the time is up.
int WaitWhileBusy(void* wait, int count);

struct Hive::Impl {
    sqlite3* db = nullptr;
    BusyWait wait;
    std::string error;      // why the last write or transaction failed
    std::string readError;  // why the first read that failed did (not for a busy lock)
    // Keeps SQLite's text for a failure that just happened; gives `ok` back.
    bool Noted(bool ok);
    // Whether a read's last step `rc` ended it well (a row, or the end of its rows); keeps
    // SQLite's text for the first one that did not, unless another connection's lock was
    // all that stopped it.
    bool Stepped(int rc);
    ~Impl();
};

// The connection under a hive, for the tables the hive file keeps beside its keys.
struct HiveAccess {
    static sqlite3* Db(Hive& hive) { return hive.impl_->db; }
    static Hive::Impl& Of(Hive& hive) { return *hive.impl_; }
};

// The format marks of a Ledgerix hive.
inline constexpr std::int64_t kApplicationId = 0x4C444758;  // 'LDGX'
inline constexpr std::int64_t kUserVersion = 1;

}  // namespace ledgerix::registry
