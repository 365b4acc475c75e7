#pragma once

// A scratch folder with a hive of its own for one test: LEDGERIX_REGISTRY points at
// <folder>/registry.db while the object lives. Helpers seed and read the hive and take a
// picture of the folder so that a test can show nothing else was touched.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "registry/hive.h"

namespace ledgerix::testing {

inline constexpr std::string_view kSettingsKey = "software\\tornvale\\ledgerix";
inline constexpr std::string_view kShellFoldersKey = "System\\Explorer\\Shell Folders";

class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& Root() const { return root_; }
    const std::string& HiveFile() const { return hive_; }

    // Creates a folder (with its parents) under the root; returns its full path.
    std::string MakeFolder(const std::string& relative) const;
    // Creates or replaces a file; returns its full path.
    std::string WriteFile(const std::string& relative, std::string_view content) const;

    // Stores a value in the hive, creating the hive and the key as needed.
    void SetValue(std::string_view key, std::string_view name, registry::ValueType type,
                  const std::vector<std::uint8_t>& data) const;
    void SetText(std::string_view key, std::string_view name, std::u16string_view text,
                 registry::ValueType type = registry::ValueType::Sz) const;
    void SetDword(std::string_view key, std::string_view name, std::uint32_t value) const;
    // A value as stored; none when the hive, the key or the value is missing.
    std::optional<registry::Value> Value(std::string_view key, std::string_view name) const;
    bool KeyExists(std::string_view key) const;

    // Everything under the root, links not followed: path -> kind and, for files, content.
    std::map<std::string, std::string> Picture() const;
    // Descriptors of this process that lead to anything under the root.
    std::vector<std::string> OpenDescriptors() const;

  private:
    std::string root_;
    std::string hive_;
    std::optional<std::string> savedRegistryVariable_;
};

// The whole content of a file; none when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

}  // namespace ledgerix::testing

namespace ledgerix::registry {
// A value in failure messages: its type and, for text, the text.
void PrintTo(const Value& value, std::ostream* out);
}  // namespace ledgerix::registry
