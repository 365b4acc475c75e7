// Opening the hive: where the file comes from, which files are taken for a hive, and the
// settings every connection runs with.
//
// Journal and sync: the hive keeps SQLite's rollback journal (the default DELETE mode) with
// synchronous=EXTRA. A committed write is on disk before the commit returns, and EXTRA also
// syncs the folder after the journal is removed, so a power cut cannot bring the journal
// back and undo a write that was already committed. The rollback journal needs nothing
// beside the hive while nobody writes, so a hive that is read-only, or that lies in a
// folder the reader cannot write, can still be read; WAL would need its -shm file for
// every reader. Writes are a few small values now and then, so WAL's speed is not needed.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/file_names.h"
#include "platform/paths.h"
#include "registry/hive_impl.h"

namespace ledgerix::registry {

namespace {

enum class Format { Ours, Empty, Foreign, Unreadable };

struct FormatCheck {
    Format format = Format::Unreadable;
    int error = SQLITE_OK;  // the extended error code when unreadable
};

// Reads the format marks and whether the database holds anything, in one reading.
FormatCheck ReadFormat(sqlite3* db) {
    Statement marks(db,
                    "SELECT (SELECT application_id FROM pragma_application_id),"
                    " (SELECT user_version FROM pragma_user_version),"
                    " (SELECT count(*) FROM sqlite_master)");
    if (marks.Step() != SQLITE_ROW) return {Format::Unreadable, sqlite3_extended_errcode(db)};
    const std::int64_t applicationId = marks.Int(0);
    const std::int64_t userVersion = marks.Int(1);
    const std::int64_t objects = marks.Int(2);
    if (applicationId == kApplicationId && userVersion == kUserVersion) return {Format::Ours};
    if (applicationId == 0 && userVersion == 0 && objects == 0) return {Format::Empty};
    return {Format::Foreign};
}

bool CreateSchema(sqlite3* db) {
    return Exec(db, "PRAGMA application_id = " + std::to_string(kApplicationId)) &&
           Exec(db, "PRAGMA user_version = " + std::to_string(kUserVersion)) &&
           Exec(db,
                "CREATE TABLE keys ("
                " id INTEGER PRIMARY KEY,"
                " parent INTEGER NOT NULL,"
                " name TEXT NOT NULL COLLATE NOCASE,"
                " UNIQUE (parent, name))") &&
           Exec(db,
                "CREATE TABLE vals ("
                " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
                " name TEXT NOT NULL COLLATE NOCASE,"
                " type INTEGER NOT NULL,"
                " data BLOB NOT NULL,"
                " PRIMARY KEY (key, name))") &&
           Statement(db, "INSERT INTO keys (parent, name) VALUES (0, ?1)").Bind(1, kRootName).Run();
}

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, DbCloser>;

bool IsBusy(int error) {
    return (error & 0xFF) == SQLITE_BUSY || (error & 0xFF) == SQLITE_LOCKED;
}

// SQLite's word that the file is no database, or a corrupt one.
bool IsDamage(int error) {
    return (error & 0xFF) == SQLITE_CORRUPT || (error & 0xFF) == SQLITE_NOTADB;
}

// Two runs of the program may reach the hive at once; a connection waits for the other
// one's transaction to end, as long as `wait` says, before giving up.
Connection Connect(const std::string& file, int flags, BusyWait& wait,
                   std::string* reason = nullptr) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK || !db) {
        if (reason != nullptr) *reason = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
        return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_handler(db.get(), WaitWhileBusy, &wait);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Neither of these reads the file, so they work before its format is known.
    if (!Exec(db.get(), "PRAGMA foreign_keys = ON") ||
        !Exec(db.get(), "PRAGMA trusted_schema = OFF")) {
        return nullptr;
    }
    return db;
}

}  // namespace

namespace {

// Makes the hive's folder and an empty hive file (0600) where they are missing; says why
// not in `reason`.
bool MakeFile(const std::string& file, std::string& reason) {
    const std::string folder = ParentOf(file);
    if (!MakeFolders(folder)) {
        reason = "cannot make the folder " + folder;
        return false;
    }
    if (MakeFileWhereMissing(file)) return true;
    reason = std::string("cannot make the file: ") + std::strerror(errno);
    return false;
}

bool IsMissing(const std::string& file) {
    return !PathInfo(file) && (errno == ENOENT || errno == ENOTDIR);
}

struct Opened {
    Connection db;
    Hive::OpenStatus status = Hive::OpenStatus::Unusable;
    std::string reason;  // why not, when there is no connection
};

Opened Failed(Hive::OpenStatus status) {
    return {nullptr, status, {}};
}

// Why a hive that could not be read or made cannot be used now.
Hive::OpenStatus FailureOf(const FormatCheck& check, const BusyWait& wait) {
    if (wait.gaveUp || (check.format == Format::Unreadable && IsBusy(check.error))) {
        return Hive::OpenStatus::Busy;
    }
    if (check.format == Format::Unreadable && IsDamage(check.error)) {
        return Hive::OpenStatus::Damaged;
    }
    return Hive::OpenStatus::Unusable;
}

// A hive that cannot be read as it is, and SQLite's word for why.
Opened Unreadable(const FormatCheck& check, const BusyWait& wait) {
    Opened why = Failed(FailureOf(check, wait));
    if (check.format == Format::Foreign) {
        why.reason = "the file is not a Ledgerix hive";
    } else if (check.error != SQLITE_OK) {
        why.reason = sqlite3_errstr(check.error);
    }
    return why;
}

// A reading connection that could not be made: the file went away meanwhile, or why not.
Opened NoReader(const std::string& file, const BusyWait& wait) {
    return Failed(IsMissing(file) ? Hive::OpenStatus::Missing : FailureOf({}, wait));
}

Opened OpenForReading(const std::string& file, BusyWait& wait) {
    if (IsMissing(file)) return Failed(Hive::OpenStatus::Missing);
    Connection db = Connect(file, SQLITE_OPEN_READONLY, wait);
    if (!db) return NoReader(file, wait);
    FormatCheck check = ReadFormat(db.get());
    if (check.format == Format::Unreadable && (check.error & 0xFF) == SQLITE_READONLY) {
        // A write cut short by a crash left a journal that only a writer may roll back.
        // Let SQLite roll it back through a connection that can write, when this process
        // may write the hive, then read again without it.
        db.reset();
        if (Connection writer = Connect(file, SQLITE_OPEN_READWRITE, wait)) {
            ReadFormat(writer.get());
        }
        db = Connect(file, SQLITE_OPEN_READONLY, wait);
        if (!db) return NoReader(file, wait);
        check = ReadFormat(db.get());
    }
    // An empty file is a hive nobody has written yet: for a reader, there is none.
    if (check.format == Format::Empty) return Failed(Hive::OpenStatus::Missing);
    if (check.format != Format::Ours) return Unreadable(check, wait);
    return {std::move(db), Hive::OpenStatus::Ok, {}};
}

Opened OpenForWriting(const std::string& file, BusyWait& wait) {
    Opened failed;
    if (!MakeFile(file, failed.reason)) return failed;
    Connection db = Connect(file, SQLITE_OPEN_READWRITE, wait, &failed.reason);
    if (!db) return failed;
    if (sqlite3_db_readonly(db.get(), "main") != 0) {
        failed.reason = "the file may only be read";
        return failed;
    }
    // What went wrong with the connection, for a failure from here on.
    const auto failure = [&](const FormatCheck& check) {
        Opened why = Failed(FailureOf(check, wait));
        why.reason = check.format == Format::Foreign ? "the file is not a Ledgerix hive"
                                                     : sqlite3_errmsg(db.get());
        return why;
    };
    FormatCheck check = ReadFormat(db.get());
    // Set once the file is known to be a database (it reads the schema).
    if (check.format != Format::Unreadable && !Exec(db.get(), "PRAGMA synchronous = EXTRA")) {
        return failure(check);
    }
    if (check.format == Format::Empty) {
        // Another run may be making the same new hive right now: decide again under the
        // write lock, so only one of them creates the schema.
        const bool made = InTransaction(db.get(), [&] {
            check = ReadFormat(db.get());
            if (check.format == Format::Empty) {
                if (!CreateSchema(db.get())) return false;
                check.format = Format::Ours;
            }
            return check.format == Format::Ours;
        });
        if (!made) return failure(check);
    }
    if (check.format != Format::Ours) return failure(check);
    return {std::move(db), Hive::OpenStatus::Ok, {}};
}

}  // namespace

int WaitWhileBusy(void* arg, int count) {
    // The steps SQLite's own busy timeout takes, in milliseconds; then 100 ms each.
    static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kStepCount = static_cast<int>(std::size(kSteps));
    auto& wait = *static_cast<BusyWait*>(arg);
    long long waited = 0;
    for (int i = 0; i < count && i < kStepCount; ++i) waited += kSteps[i];
    if (count > kStepCount) waited += 100LL * (count - kStepCount);
    if (waited >= wait.timeoutMs) {
        wait.gaveUp = true;
        return 0;
    }
    const int step = count < kStepCount ? kSteps[count] : 100;
    sqlite3_sleep(static_cast<int>(std::min<long long>(step, wait.timeoutMs - waited)));
    return 1;
}

Hive::Impl::~Impl() {
    sqlite3_close_v2(db);
}

Hive::Hive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Hive::~Hive() = default;

std::unique_ptr<Hive> Hive::Open(const std::string& path, Mode mode, OpenStatus* status,
                                 int busy_timeout_ms, std::string* reason) {
    OpenStatus ignored = OpenStatus::Ok;
    OpenStatus& result = status != nullptr ? *status : ignored;
    result = OpenStatus::Unusable;
    if (path.empty() || path.find('\0') != std::string::npos) {
        if (reason != nullptr) *reason = "no place for the hive";
        return nullptr;
    }
    try {
        // A relative name gets "./" so that SQLite never takes it for a "file:" URI.
        const std::string file = path.front() == '/' ? path : "./" + path;
        // The connection's busy handler keeps a pointer to the wait, so it lives in the
        // hive object from the start.
        auto impl = std::make_unique<Impl>();
        impl->wait.timeoutMs = busy_timeout_ms;
        Opened opened = mode == Mode::Read ? OpenForReading(file, impl->wait)
                                           : OpenForWriting(file, impl->wait);
        result = opened.status;
        if (!opened.db) {
            if (reason != nullptr) {
                *reason = opened.status == OpenStatus::Busy ? "another program holds the hive"
                          : opened.reason.empty()           ? "the hive cannot be used"
                                                            : opened.reason;
            }
            return nullptr;
        }
        impl->db = opened.db.release();
        impl->wait.gaveUp = false;
        result = OpenStatus::Ok;
        return std::unique_ptr<Hive>(new Hive(std::move(impl)));
    } catch (...) {
        return nullptr;
    }
}

}  // namespace ledgerix::registry
