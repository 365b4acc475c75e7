#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ledgerix::registry {

// The registry's value types, with the registry's own numbers.
enum class ValueType : std::uint32_t {
    Sz = 1,        // UTF-16LE text with its terminating NUL
    ExpandSz = 2,  // the same, stored unexpanded
    Binary = 3,    // bytes as given
    Dword = 4,     // 4 bytes little-endian
};

struct Value {
    ValueType type = ValueType::Binary;
    std::vector<std::uint8_t> data;
    bool operator==(const Value&) const = default;
};

using KeyId = std::int64_t;

// The one root key the hive keeps, as it is written in full.
inline constexpr std::string_view kRootName = "HKEY_LOCAL_MACHINE";

// Where the hive lives: $LEDGERIX_REGISTRY when set, else
// $XDG_CONFIG_HOME/ledgerix/registry.db (~/.config/ledgerix/registry.db). Asked once where a
// program starts; what reads and writes the hive is handed the path.
std::string HivePath();

// One SQLite file holding keys and typed values the way the device registry does. Key paths
// are backslash-separated and relative to HKEY_LOCAL_MACHINE, without a leading backslash
// (an empty path is HKEY_LOCAL_MACHINE itself); key and value names compare without regard
// to ASCII letter case. An object is one connection; it is meant to live for one short
// operation. No method throws: failures come back as false or none.
class Hive {
  public:
    enum class Mode {
        Read,   // never creates the file, its folder or a key
        Write,  // creates the folder (0700) and the file (0600) when missing
    };

    // Why Open gave no hive, or Ok.
    enum class OpenStatus {
        Ok,
        Missing,   // Read: no file, or a file with no hive made in it yet
        Busy,      // another connection held the hive's lock for longer than the wait
        Unusable,  // not this format, or not reachable
        Damaged,   // SQLite finds the file corrupt (a truncated file, a page overwritten), or
                   // no database at all
    };

    // How long a call waits for another connection's transaction to end before giving up.
    static constexpr int kDefaultBusyTimeoutMs = 5000;

    // None when the hive cannot be used: missing (Read), busy, damaged (not a SQLite
    // database, or a corrupt one), not this format (application_id, user_version), or not
    // reachable; `status` says which, and `reason` in a few words why (the system's or
    // SQLite's own text). Such a file is
    // left untouched. A busy hive may be tried again later.
    static std::unique_ptr<Hive> Open(const std::string& path, Mode mode,
                                      OpenStatus* status = nullptr,
                                      int busy_timeout_ms = kDefaultBusyTimeoutMs,
                                      std::string* reason = nullptr);

    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // Creates the key with every missing level; succeeds when it exists.
    bool CreateKey(std::string_view path);
    // The existing key; none when absent.
    std::optional<KeyId> OpenKey(std::string_view path) const;

    // A value's type and data; none when absent.
    std::optional<Value> QueryValue(KeyId key, std::string_view name) const;
    // A value's type and size without its data; none when absent.
    std::optional<std::pair<ValueType, std::size_t>> QueryValueInfo(KeyId key,
                                                                    std::string_view name) const;
    // Stores a value whole, replacing any value of that name whatever its type.
    bool SetValue(KeyId key, std::string_view name, ValueType type,
                  std::span<const std::uint8_t> data);

    // For the hive tool: walking, deleting, and several changes as one.
    std::vector<std::string> SubKeys(KeyId key) const;                   // names as stored, sorted
    std::vector<std::pair<std::string, Value>> Values(KeyId key) const;  // sorted by name
    // SubKeys with each subkey's id, so that a walk down the tree never looks a path up.
    std::vector<std::pair<std::string, KeyId>> SubKeysWithIds(KeyId key) const;
    std::string KeyName(KeyId key) const;
    bool DeleteValue(KeyId key, std::string_view name);
    bool DeleteKey(KeyId key);  // with its subkeys and values; never the root
    bool Begin();               // BEGIN IMMEDIATE
    bool Commit();
    void Rollback();

    // True once a call on this hive gave up waiting for another connection's lock. That
    // call's answer (none, false, empty) says nothing about the hive: ask again later.
    bool WasBusy() const;
    // SQLite's text for the last write or transaction of this hive that failed ("database or
    // disk is full", "attempt to write a readonly database"); empty when none failed.
    const std::string& LastError() const;
    // SQLite's text for the first read of this hive that failed for another reason than a
    // busy lock ("database disk image is malformed": a corrupt page); empty when none did.
    // That read's answer (none, false, empty) says nothing about what is stored: the file is
    // damaged where it looked.
    const std::string& ReadError() const;

    // The connection; defined, and used, only inside the registry.
    struct Impl;

  private:
    friend struct HiveAccess;
    explicit Hive(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The byte layouts of the value types.
std::vector<std::uint8_t> EncodeSz(std::u16string_view text);  // with the NUL
// The stored characters up to the first NUL (for well-formed text: less the last one, the
// NUL; all of them when there is none); none for an odd byte count.
std::optional<std::u16string> DecodeSz(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> EncodeDword(std::uint32_t value);
std::vector<std::uint8_t> EncodeDouble(double value);  // 8 bytes, IEEE 754 little-endian

}  // namespace ledgerix::registry
