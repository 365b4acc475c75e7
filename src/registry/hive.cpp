// The hive's operations on keys and values.

#include <limits>
#include <string>

#include "registry/hive_impl.h"

namespace ledgerix::registry {

// No method throws: running out of memory ends one as a failed step does.

namespace {

bool ValidName(std::string_view name) {
    return name.find('\0') == std::string_view::npos;
}

// The levels of a key path. A path with an empty level (a leading, doubled or trailing
// backslash) names no key, as in the registry.
std::optional<std::vector<std::string_view>> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> levels;
    if (path.empty()) return levels;
    if (!ValidName(path)) return std::nullopt;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view level = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (level.empty()) return std::nullopt;
        levels.push_back(level);
        if (end == std::string_view::npos) return levels;
        start = end + 1;
    }
}

std::optional<KeyId> FindKey(Hive::Impl& hive, KeyId parent, std::string_view name) {
    Statement find(hive.db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    find.Bind(1, parent).Bind(2, name);
    const int rc = find.Step();
    if (!hive.Stepped(rc) || rc != SQLITE_ROW) return std::nullopt;
    return find.Int(0);
}

std::optional<KeyId> RootKey(Hive::Impl& hive) {
    return FindKey(hive, 0, kRootName);
}

// A stored value as the registry gives it; none for a row no registry could hold
// (a hand-made type out of range, data that is a number).
std::optional<ValueType> StoredType(const Statement& row, int column) {
    if (row.ColumnType(column) != SQLITE_INTEGER) return std::nullopt;
    const std::int64_t type = row.Int(column);
    if (type < 0 || type > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<ValueType>(type);
}

bool StoredBytes(const Statement& row, int column) {
    const int kind = row.ColumnType(column);
    return kind == SQLITE_BLOB || kind == SQLITE_TEXT;
}

std::optional<Value> ReadValue(const Statement& row, int typeColumn, int dataColumn) {
    const auto type = StoredType(row, typeColumn);
    if (!type || !StoredBytes(row, dataColumn)) return std::nullopt;
    const auto data = row.Blob(dataColumn);
    return Value{*type, std::vector<std::uint8_t>(data.begin(), data.end())};
}

}  // namespace

bool Hive::CreateKey(std::string_view path) {
    try {
        const auto levels = SplitKeyPath(path);
        if (!levels) return false;
        // Nearly always the key is there already: find it without taking the write lock.
        if (OpenKey(path)) return true;
        sqlite3* db = impl_->db;
        return InTransaction(db, [&] {
            auto key = RootKey(*impl_);
            if (!key) return false;
            for (const std::string_view level : *levels) {
                if (auto child = FindKey(*impl_, *key, level)) {
                    key = child;
                    continue;
                }
                if (!Statement(db, "INSERT INTO keys (parent, name) VALUES (?1, ?2)")
                         .Bind(1, *key)
                         .Bind(2, level)
                         .Run()) {
                    return impl_->Noted(false);
                }
                key = sqlite3_last_insert_rowid(db);
            }
            return true;
        });
    } catch (...) {
        return false;  // out of memory
    }
}

std::optional<KeyId> Hive::OpenKey(std::string_view path) const {
    try {
        const auto levels = SplitKeyPath(path);
        if (!levels) return std::nullopt;
        auto key = RootKey(*impl_);
        for (const std::string_view level : *levels) {
            if (!key) break;
            key = FindKey(*impl_, *key, level);
        }
        return key;
    } catch (...) {
        return std::nullopt;  // out of memory
    }
}

std::optional<Value> Hive::QueryValue(KeyId key, std::string_view name) const {
    try {
        if (!ValidName(name)) return std::nullopt;
        Statement query(impl_->db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
        query.Bind(1, key).Bind(2, name);
        const int rc = query.Step();
        if (!impl_->Stepped(rc) || rc != SQLITE_ROW) return std::nullopt;
        return ReadValue(query, 0, 1);
    } catch (...) {
        return std::nullopt;  // out of memory
    }
}

std::optional<std::pair<ValueType, std::size_t>> Hive::QueryValueInfo(KeyId key,
                                                                      std::string_view name) const {
    if (!ValidName(name)) return std::nullopt;
    Statement query(impl_->db,
                    "SELECT type, data, length(CAST(data AS BLOB)) FROM vals"
                    " WHERE key = ?1 AND name = ?2");
    query.Bind(1, key).Bind(2, name);
    const int rc = query.Step();
    if (!impl_->Stepped(rc) || rc != SQLITE_ROW) return std::nullopt;
    const auto type = StoredType(query, 0);
    if (!type || !StoredBytes(query, 1)) return std::nullopt;
    return std::pair{*type, static_cast<std::size_t>(query.Int(2))};
}

bool Hive::SetValue(KeyId key, std::string_view name, ValueType type,
                    std::span<const std::uint8_t> data) {
    if (!ValidName(name)) return false;
    // One statement: the value is replaced whole or not at all. A value that is there
    // keeps the letter case of its name.
    Statement set(impl_->db,
                  "INSERT INTO vals (key, name, type, data) VALUES (?1, ?2, ?3, ?4)"
                  " ON CONFLICT (key, name) DO UPDATE SET type = excluded.type,"
                  " data = excluded.data");
    set.Bind(1, key).Bind(2, name).Bind(3, static_cast<std::int64_t>(type)).BindBlob(4, data);
    if (!impl_->Noted(set.Run())) return false;
    return sqlite3_changes(impl_->db) > 0;
}

std::vector<std::string> Hive::SubKeys(KeyId key) const {
    try {
        std::vector<std::string> names;
        Statement query(impl_->db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name, id");
        query.Bind(1, key);
        int rc = SQLITE_ROW;
        while ((rc = query.Step()) == SQLITE_ROW) names.emplace_back(query.Text(0));
        if (!impl_->Stepped(rc)) return {};
        return names;
    } catch (...) {
        return {};  // out of memory
    }
}

std::vector<std::pair<std::string, KeyId>> Hive::SubKeysWithIds(KeyId key) const {
    try {
        std::vector<std::pair<std::string, KeyId>> subKeys;
        Statement query(impl_->db, "SELECT name, id FROM keys WHERE parent = ?1 ORDER BY name, id");
        query.Bind(1, key);
        int rc = SQLITE_ROW;
        while ((rc = query.Step()) == SQLITE_ROW) subKeys.emplace_back(query.Text(0), query.Int(1));
        if (!impl_->Stepped(rc)) return {};
        return subKeys;
    } catch (...) {
        return {};  // out of memory
    }
}

std::vector<std::pair<std::string, Value>> Hive::Values(KeyId key) const {
    try {
        std::vector<std::pair<std::string, Value>> values;
        Statement query(impl_->db,
                        "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY name");
        query.Bind(1, key);
        int rc = SQLITE_ROW;
        while ((rc = query.Step()) == SQLITE_ROW) {
            if (auto value = ReadValue(query, 1, 2)) {
                values.emplace_back(std::string(query.Text(0)), std::move(*value));
            }
        }
        if (!impl_->Stepped(rc)) return {};
        return values;
    } catch (...) {
        return {};  // out of memory
    }
}

std::string Hive::KeyName(KeyId key) const {
    try {
        Statement query(impl_->db, "SELECT name FROM keys WHERE id = ?1");
        query.Bind(1, key);
        const int rc = query.Step();
        if (!impl_->Stepped(rc) || rc != SQLITE_ROW) return {};
        return std::string(query.Text(0));
    } catch (...) {
        return {};  // out of memory
    }
}

bool Hive::DeleteValue(KeyId key, std::string_view name) {
    if (!ValidName(name)) return false;
    Statement remove(impl_->db, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
    remove.Bind(1, key).Bind(2, name);
    return remove.Run() && sqlite3_changes(impl_->db) > 0;
}

bool Hive::DeleteKey(KeyId key) {
    sqlite3* db = impl_->db;
    // The key and everything under it; its values and theirs go with the keys. A root key
    // (parent 0) is never taken. UNION, not UNION ALL: a hand-made loop of parents ends.
    return InTransaction(db, [&] {
        Statement remove(db,
                         "WITH RECURSIVE subtree (id) AS ("
                         " SELECT id FROM keys WHERE id = ?1 AND parent <> 0"
                         " UNION SELECT keys.id FROM keys JOIN subtree ON keys.parent = subtree.id)"
                         " DELETE FROM keys WHERE id IN subtree");
        remove.Bind(1, key);
        return remove.Run() && sqlite3_changes(db) > 0;
    });
}

bool Hive::Begin() {
    return impl_->Noted(Exec(impl_->db, "BEGIN IMMEDIATE"));
}

bool Hive::Commit() {
    if (impl_->Noted(Exec(impl_->db, "COMMIT"))) return true;
    Rollback();  // what could not be stored is undone, so the hive is as it was
    return false;
}

void Hive::Rollback() {
    if (sqlite3_get_autocommit(impl_->db) == 0) Exec(impl_->db, "ROLLBACK");
}

bool Hive::WasBusy() const {
    return impl_->wait.gaveUp;
}

const std::string& Hive::LastError() const {
    return impl_->error;
}

const std::string& Hive::ReadError() const {
    return impl_->readError;
}

bool Hive::Impl::Noted(bool ok) {
    if (!ok) {
        try {
            error = sqlite3_errmsg(db);
        } catch (...) {
            // out of memory: the text stays as it was
        }
    }
    return ok;
}

bool Hive::Impl::Stepped(int rc) {
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    const int primary = rc & 0xFF;
    if (wait.gaveUp || primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return false;
    if (readError.empty()) {
        try {
            readError = sqlite3_errmsg(db);
        } catch (...) {
            // out of memory: the failure is still told by the answer
        }
    }
    return false;
}

}  // namespace ledgerix::registry
