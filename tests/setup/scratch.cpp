/*
 * Gives a test a temporary folder with a hive path in it, and the means to fill and inspect both.
 * Scratch points LEDGERIX_REGISTRY at that path for its lifetime and restores the variable before
 * it removes the folder. The constructor makes no hive; SetValue opens one for writing when a test
 * first stores something. Each access opens the hive anew and lets go of it on return, so Scratch
 * holds no handle while the tested code runs.
 */
#include "scratch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace ledgerix::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRegistryVariable = "LEDGERIX_REGISTRY";

std::string MakeTempFolder() {
    // mkdtemp writes the folder's real name over the six X, so the pattern has to be a writable
    // string.
    std::string pattern = (fs::temp_directory_path() / "ledgerix-setup-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return {};
    }
    // The canonical form, so that paths compare as the system reports them.
    return fs::canonical(pattern).string();
}

std::unique_ptr<registry::Hive> OpenForWriting(const std::string& path) {
    std::unique_ptr<registry::Hive> hive = registry::Hive::Open(path, registry::Hive::Mode::Write);
    // Records the failure but still returns null, so the caller has to check before using the
    // hive.
    EXPECT_NE(hive, nullptr) << "cannot open the test hive " << path;
    return hive;
}

// A file's content as itself when short, else its size and a hash: enough to tell any change
// and still readable in a failure message.
std::string Summary(const std::optional<std::string>& content) {
    // An unreadable file gets a word of its own, so that it does not look like an empty one.
    if (!content) return "<unreadable>";
    if (content->size() <= 200) return *content;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : *content) {
        // Without the cast a byte such as 0xD0 could be a negative char, and its sign would spread
        // into the upper bits of the hash.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    std::ostringstream out;
    out << content->size() << " bytes, hash " << std::hex << hash;
    return out.str();
}

}  // namespace

// hive_ is built from root_, so the class must declare root_ first: members are initialised in the
// order of declaration, not of this list.
Scratch::Scratch() : root_(MakeTempFolder()), hive_(root_ + "/registry.db") {
    // The old text is copied before setenv runs, which may make the pointer from getenv invalid.
    if (const char* saved = std::getenv(kRegistryVariable)) savedRegistryVariable_ = saved;
    ::setenv(kRegistryVariable, hive_.c_str(), 1);
}

Scratch::~Scratch() {
    if (savedRegistryVariable_) {
        ::setenv(kRegistryVariable, savedRegistryVariable_->c_str(), 1);
    } else {
        ::unsetenv(kRegistryVariable);
    }
    // With an error code remove_all reports trouble instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string Scratch::MakeFolder(const std::string& relative) const {
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path);
    return path.string();
}

std::string Scratch::WriteFile(const std::string& relative, std::string_view content) const {
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << path;
    return path.string();
}

void Scratch::SetValue(std::string_view key, std::string_view name, registry::ValueType type,
                       const std::vector<std::uint8_t>& data) const {
    const std::unique_ptr<registry::Hive> hive = OpenForWriting(hive_);
    // The failed open is already on record as a test failure.
    if (!hive) return;
    ASSERT_TRUE(hive->CreateKey(key));
    const std::optional<registry::KeyId> id = hive->OpenKey(key);
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(hive->SetValue(*id, name, type, data));
}

void Scratch::SetText(std::string_view key, std::string_view name, std::u16string_view text,
                      registry::ValueType type) const {
    SetValue(key, name, type, registry::EncodeSz(text));
}

void Scratch::SetDword(std::string_view key, std::string_view name, std::uint32_t value) const {
    SetValue(key, name, registry::ValueType::Dword, registry::EncodeDword(value));
}

std::optional<registry::Value> Scratch::Value(std::string_view key, std::string_view name) const {
    // No hive file means no value. A missing file, key or value all give nullopt, so the caller
    // cannot tell them apart.
    if (!fs::exists(hive_)) return std::nullopt;
    const std::unique_ptr<registry::Hive> hive =
        registry::Hive::Open(hive_, registry::Hive::Mode::Read);
    if (!hive) return std::nullopt;
    const std::optional<registry::KeyId> id = hive->OpenKey(key);
    if (!id) return std::nullopt;
    return hive->QueryValue(*id, name);
}

bool Scratch::KeyExists(std::string_view key) const {
    if (!fs::exists(hive_)) return false;
    const std::unique_ptr<registry::Hive> hive =
        registry::Hive::Open(hive_, registry::Hive::Mode::Read);
    return hive && hive->OpenKey(key).has_value();
}

// Maps each path below the root to its kind and content. Modes and times are not recorded, so a
// file rewritten with the same bytes looks unchanged.
std::map<std::string, std::string> Scratch::Picture() const {
    std::map<std::string, std::string> picture;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
        const std::string name = fs::relative(entry.path(), root_).string();
        // Looks at a link itself. Following it would make a link to a missing target look like no
        // file, and a link to a folder like a folder.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            picture[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            picture[name] = "folder";
        } else if (fs::is_regular_file(status)) {
            picture[name] = "file: " + Summary(ReadFile(entry.path().string()));
        } else {
            // A pipe ends up here unopened; reading one that has no writer would block.
            picture[name] = "other";
        }
    }
    return picture;
}

std::vector<std::string> Scratch::OpenDescriptors() const {
    std::vector<std::string> open;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        // Keeps targets that begin with the root and a slash; the slash shuts out a neighbour
        // whose name merely starts the same. The match relies on root_ being canonical, as these
        // links give resolved paths.
        if (!error && target.string().rfind(root_ + "/", 0) == 0) open.push_back(target);
    }
    return open;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    // For an empty file this sets the fail bit on content, yet str() still gives "", which stays
    // distinct from nullopt.
    content << in.rdbuf();
    return content.str();
}

}  // namespace ledgerix::testing

namespace ledgerix::registry {

// Has to stand in the namespace of Value, where GoogleTest finds it by argument lookup.
void PrintTo(const Value& value, std::ostream* out) {
    *out << "type " << static_cast<std::uint32_t>(value.type) << ", ";
    if (value.type == ValueType::Sz || value.type == ValueType::ExpandSz) {
        // Text of odd size does not decode and falls through to the byte dump below.
        const std::optional<std::u16string> text = DecodeSz(value.data);
        if (text) {
            *out << '"';
            for (const char16_t c : *text) {
                if (c < 0x80) {
                    *out << static_cast<char>(c);
                } else {
                    *out << "\\u" << std::hex << static_cast<unsigned>(c) << std::dec;
                }
            }
            *out << '"';
            return;
        }
    }
    *out << value.data.size() << " bytes:" << std::hex;
    // The cast prints a number rather than a character. The dword 300 reads "4 bytes: 2c 1 0 0",
    // without leading zeros.
    for (const std::uint8_t byte : value.data) *out << ' ' << static_cast<unsigned>(byte);
    *out << std::dec;
}

}  // namespace ledgerix::registry
