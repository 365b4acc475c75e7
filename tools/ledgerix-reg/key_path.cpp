/*
 * Converts between keys as a user writes them and hive paths, which carry no root name and are ""
 * for the root. ParseKeyArgument checks and strips the root, then checks the rest; FullKeyName
 * puts the full root name back, so HKLM\a parses to a and prints as HKEY_LOCAL_MACHINE\a. The
 * letter case of the path is kept.
 */
#include "key_path.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "tool_error.h"

namespace ledgerix::regtool {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower needs a value in the range of unsigned char; a byte of a non-ASCII
               // character may be negative as a plain char.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string ParseKeyArgument(std::string_view text) {
    const std::size_t split = text.find('\\');
    const std::string_view root = text.substr(0, split);
    if (!EqualsIgnoringCase(root, "HKLM") && !EqualsIgnoringCase(root, kRootName)) {
        if (root.empty()) throw ToolError("missing root key in \"" + std::string(text) + "\"");
        throw ToolError("unsupported root key \"" + std::string(root) +
                        "\": the hive holds only HKEY_LOCAL_MACHINE (HKLM)");
    }
    if (text.find('\0') != std::string_view::npos) {
        throw ToolError("a NUL character in the key name \"" + std::string(text) + "\"");
    }
    if (split == std::string_view::npos) return {};
    std::string_view rest = text.substr(split + 1);
    // Only one backslash goes: "a\" becomes "a", while "a\\" leaves "a\", whose empty last part
    // the loop below rejects.
    if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    if (rest.empty()) return {};
    std::size_t start = 0;
    while (true) {
        const std::size_t end = rest.find('\\', start);
        // With end at npos the length is huge, and substr clips it to the last part.
        const std::string_view part = rest.substr(start, end - start);
        if (part.empty()) throw ToolError("empty key name in \"" + std::string(text) + "\"");
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::string(rest);
}

std::string FullKeyName(std::string_view hivePath) {
    std::string name(kRootName);
    if (!hivePath.empty()) {
        name += '\\';
        name += hivePath;
    }
    return name;
}

std::string JoinKeyPath(std::string_view parent, std::string_view child) {
    std::string path(parent);
    if (!path.empty()) path += '\\';
    path += child;
    return path;
}

}  // namespace ledgerix::regtool
