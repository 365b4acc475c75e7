#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/hive.h"

namespace ledgerix::regtool {

// The first line of every file the tool writes and reads.
inline constexpr std::string_view kRegFileHeader = "Windows Registry Editor Version 5.00";

struct RegEntry {
    std::string name;                      // "" is the key's default value, written @
    std::optional<registry::Value> value;  // none: "name"=- removes the value
    bool operator==(const RegEntry&) const = default;
};

struct RegSection {
    std::string path;     // relative to HKEY_LOCAL_MACHINE, as the hive takes it
    bool remove = false;  // [-KEY]: remove the key with everything under it
    std::vector<RegEntry> entries;
    bool operator==(const RegSection&) const = default;
};

// Reads the registry editor's text format:
//   Windows Registry Editor Version 5.00
//   [HKEY_LOCAL_MACHINE\key]            a key, created when missing (HKLM\ also accepted)
//   [-HKEY_LOCAL_MACHINE\key]           a key removed with its subkeys
//   "name"="text"                       REG_SZ; \\ and \" are the only escapes
//   "name"=dword:0000012c               REG_DWORD, 1 to 8 hex digits
//   "name"=hex:01,ff                    REG_BINARY
//   "name"=hex(n):..                    type n (hex): 1 REG_SZ, 2 REG_EXPAND_SZ, 3, 4
//   "name"=-                            a value removed
//   @=...                               the default value
// Hex lists continue on the next line after a trailing "\"; blank lines and lines starting
// with ";" are skipped; lines end in LF or CR LF. The text is UTF-8 (a UTF-8 byte-order mark
// is skipped) or UTF-16LE with its byte-order mark, as the registry editor writes it.
// Everything is checked before anything is returned: a fault anywhere throws ToolError
// "<fileName>:<line>: <what>".
std::vector<RegSection> ParseRegFile(std::string_view content, std::string_view fileName);

// Writes the sections (removals are not written) in the same format, UTF-8 with LF line
// ends. A REG_SZ is written as a quoted text only when that text reads back to the very same
// bytes; otherwise, like every REG_EXPAND_SZ, as hex(n) bytes. Hex lists wrap before 80
// columns.
std::string WriteRegFile(const std::vector<RegSection>& sections);

// The same a piece at a time: the header line and blank line, then one section after another.
std::string RegFileStart();
void AppendRegSection(std::string& out, const RegSection& section);

}  // namespace ledgerix::regtool
