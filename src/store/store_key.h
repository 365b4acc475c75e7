#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "registry/hive.h"
#include "store/store_status.h"

namespace ledgerix::store {

// The key that holds the settings and the daily counter, under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kKeyPath = "software\\tornvale\\ledgerix";

// Its values.
inline constexpr std::string_view kLogPath = "logpath";                // REG_SZ
inline constexpr std::string_view kRubDay = "rubday";                  // REG_DWORD, signed
inline constexpr std::string_view kLastCountMinus = "lastcountminus";  // REG_BINARY, 8 bytes
inline constexpr std::string_view kLastCountDate = "lastcountdate";    // REG_BINARY, 8 bytes
// The balance after the last reading, there only while the history does not take its rows
// (refused, or a history this version may not write): a start goes on from it, not from the
// history's last row, which is older.
inline constexpr std::string_view kLastBalance = "lastbalance";  // REG_BINARY, 8 bytes
// Whether notifications are mirrored to the desktop's notification server: 1 on, 0 off;
// absent, they are while a screen reader runs.
inline constexpr std::string_view kMirrorNotifications = "mirrornotifications";  // REG_DWORD
// The modem as a source of the balance (the settings window's "Баланс из модема").
inline constexpr std::string_view kUssdCode = "ussdcode";          // REG_SZ, empty: look it up
inline constexpr std::string_view kUssdPattern = "ussdpattern";    // REG_SZ, empty: none
inline constexpr std::string_view kUssdInterval = "ussdinterval";  // REG_DWORD, minutes, 0 off

// Where a call finds the hive and how long it waits for another process's lock on it before
// it is busy: the service waits the hive's default, the settings window only briefly at each
// of its tries. The hive's path is found once at the program's start (registry::HivePath) and
// handed down; an empty one is no hive at all.
struct StoreWait {
    StoreWait() = default;
    explicit StoreWait(int waitMs, std::string hivePath = {})
        : ms(waitMs), hive(std::move(hivePath)) {}
    int ms = registry::Hive::kDefaultBusyTimeoutMs;
    std::string hive;
};

// The hive at `hivePath`, with the hive's own wait.
inline StoreWait AtHive(std::string hivePath) {
    return StoreWait(registry::Hive::kDefaultBusyTimeoutMs, std::move(hivePath));
}

// The store's key, open for one accessor call: the hive and the key are closed with the
// object. Reads give none when the value cannot be read as its type; writes store a value
// whole or leave it as it was. Nothing here throws but for lack of memory.
class StoreKey {
  public:
    // The existing key in a hive opened for reading: creates neither the hive nor the key.
    static std::optional<StoreKey> OpenExisting(StoreWait wait, StoreStatus* status = nullptr);
    // The key, made first with every missing level (and the hive, when there is none);
    // `reason` says in a few words why not.
    static std::optional<StoreKey> CreateAndOpen(StoreWait wait, StoreStatus* status = nullptr,
                                                 std::string* reason = nullptr);

    // A read or write that failed because another process held the hive: its answer says
    // nothing about what is stored.
    bool Busy() const { return hive_->WasBusy(); }
    // Done, or why not, for a read or write that gave `ok`.
    StoreStatus StatusOf(bool ok) const {
        return ok ? StoreStatus::Done : Busy() ? StoreStatus::Busy : StoreStatus::Default;
    }

    // Text: absent or 0 bytes is empty text; REG_SZ and REG_EXPAND_SZ as stored (never
    // expanded) less the terminating NUL; any other type, none.
    std::optional<std::u16string> ReadText(std::string_view name) const;
    // REG_DWORD of exactly 4 bytes.
    std::optional<std::int32_t> ReadInt32(std::string_view name) const;
    // REG_BINARY of exactly 8 bytes, the double's bytes unchanged.
    std::optional<double> ReadDouble(std::string_view name) const;

    bool WriteText(std::string_view name, std::u16string_view text);  // REG_SZ with its NUL
    bool WriteInt32(std::string_view name, std::int32_t value);       // REG_DWORD
    bool WriteDouble(std::string_view name, double value);            // REG_BINARY, 8 bytes
    // The value gone: true when it was deleted or was not there.
    bool Remove(std::string_view name);

    // Several writes as one: all of them are stored at Commit, or none.
    bool Begin() { return hive_->Begin(); }
    bool Commit() { return hive_->Commit(); }
    // Why the last write, Begin or Commit failed, in SQLite's words.
    const std::string& LastError() const { return hive_->LastError(); }
    // The hive the key is in, for what its file keeps beside the keys.
    registry::Hive& Hive() { return *hive_; }

  private:
    StoreKey(std::unique_ptr<registry::Hive> hive, registry::KeyId key)
        : hive_(std::move(hive)), key_(key) {}

    std::unique_ptr<registry::Hive> hive_;
    registry::KeyId key_ = 0;
};

// Whether the hive is damaged where the store's key lives: SQLite finds the file corrupt or
// no database, or the key and its values cannot be read whole. Done with `damage` emptied when
// it is sound (or there is no hive, or it is no Ledgerix hive at all); Default with `damage`
// in SQLite's words when it is damaged; Busy when another process held it.
StoreStatus CheckStoreKey(std::string& damage, StoreWait wait);

}  // namespace ledgerix::store
