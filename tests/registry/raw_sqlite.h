#pragma once

// Direct SQLite access for tests that look at the hive's file the way other tools do.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ledgerix::testing {

// The hive's file opened as another tool would, waiting as long as the program does for a
// service that is storing at that moment (without it a read may come back empty).
inline bool OpenRaw(const std::string& path, int flags, sqlite3** db) {
    if (sqlite3_open_v2(path.c_str(), db, flags, nullptr) != SQLITE_OK) return false;
    sqlite3_busy_timeout(*db, 5000);
    return true;
}

// Runs SQL on the file; true when it all ran.
inline bool RawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = OpenRaw(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db) &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The first column of the first row as an integer, or as text.
inline std::optional<std::int64_t> RawInt(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::optional<std::int64_t> result;
    if (OpenRaw(path, SQLITE_OPEN_READONLY, &db)) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            result = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

inline std::optional<std::string> RawText(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::optional<std::string> result;
    if (OpenRaw(path, SQLITE_OPEN_READONLY, &db)) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            result = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

// Overwrites the root page of a table or index (by its name in sqlite_master) with bytes that
// are no b-tree page, the way a bad sector or a stray write leaves it; true when done.
inline bool CorruptRootPage(const std::string& path, const std::string& name) {
    const auto page =
        RawInt(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'");
    const auto size = RawInt(path, "PRAGMA page_size");
    if (!page || !size || *page < 2) return false;
    const std::string garbage(static_cast<std::size_t>(*size), '\xA5');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::pwrite(fd, garbage.data(), garbage.size(), (*page - 1) * *size) ==
                         static_cast<ssize_t>(garbage.size());
    return ::close(fd) == 0 && written;
}

}  // namespace ledgerix::testing
