/*
 * Carries one SQLite statement from its text through binding and stepping to its columns. The
 * first failure stays in rc_ and turns later binds and steps into no-ops, so callers can chain
 * Bind calls and test just the final result. Nothing here resets a statement, so parameters must
 * be bound before the first Step.
 */
#include <climits>

#include "registry/hive_impl.h"

namespace ledgerix::registry {

Statement::Statement(sqlite3* db, std::string_view sql) {
    // SQLite takes the length as an int, and a negative one would mean "read up to the first NUL".
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
        rc_ = SQLITE_TOOBIG;
        return;
    }
    rc_ = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), 0, &stmt_, nullptr);
    if (rc_ == SQLITE_OK && stmt_ == nullptr) rc_ = SQLITE_MISUSE;  // no statement in the text
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (ok()) rc_ = sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    if (ok()) rc_ = sqlite3_bind_double(stmt_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // A null pointer would bind NULL, not empty text.
    const char* data = text.data() != nullptr ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may be gone before Step.
    if (ok())
        rc_ = sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement& Statement::BindBlob(int index, std::span<const std::uint8_t> data) {
    if (!ok()) return *this;
    // A null pointer would bind NULL, not an empty block.
    rc_ = data.empty()
              ? sqlite3_bind_zeroblob(stmt_, index, 0)
              : sqlite3_bind_blob64(stmt_, index, data.data(), data.size(), SQLITE_TRANSIENT);
    return *this;
}

int Statement::Step() {
    if (!ok()) return rc_ != SQLITE_OK ? rc_ : SQLITE_MISUSE;
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) rc_ = rc;
    return rc;
}

bool Statement::Run() {
    int rc = Step();
    while (rc == SQLITE_ROW) rc = Step();
    return rc == SQLITE_DONE;
}

std::string_view Statement::Text(int column) const {
    // The text comes before its size because fetching may convert the value: an integer 42 then
    // counts 2 bytes. The view lasts at most until the next Step or the statement's end.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (text == nullptr || size <= 0) return {};
    return {text, static_cast<std::size_t>(size)};
}

std::span<const std::uint8_t> Statement::Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || size <= 0) return {};
    return {data, static_cast<std::size_t>(size)};
}

bool Exec(sqlite3* db, std::string_view sql) {
    // The temporary is finalized before this returns, so it leaves no statement open on the
    // connection.
    return Statement(db, sql).Run();
}

}  // namespace ledgerix::registry
