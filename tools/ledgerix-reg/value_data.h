#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/hive.h"

namespace ledgerix {
class CodePage;
}

namespace ledgerix::regtool {

// "REG_SZ", "REG_EXPAND_SZ", "REG_DWORD", "REG_BINARY", compared without regard to case.
std::optional<registry::ValueType> ParseTypeName(std::string_view name);
// The name of a type; a number the tool does not know shows as "REG_TYPE(n)".
std::string TypeName(registry::ValueType type);

// A REG_DWORD as written on the command line: decimal 0 to 4294967295, hexadecimal with a
// 0x prefix up to 0xffffffff, or a negative decimal from -2147483648 to -1, which is stored
// as its two's complement (the way a signed 32-bit value such as the daily budget is kept).
// Nothing else: no sign "+", no blanks, no octal. Throws ToolError.
std::uint32_t ParseDword(std::string_view text);

// REG_BINARY data as hex digits, two per byte, without separators; "" gives no bytes.
// Throws ToolError.
std::vector<std::uint8_t> ParseHexBytes(std::string_view text);

// Text in the locale's character set as stored for REG_SZ and REG_EXPAND_SZ: UTF-16LE with
// its NUL. Throws ToolError when the text is not valid in that character set.
std::vector<std::uint8_t> EncodeLocaleText(std::string_view text, const CodePage& codePage);

// The data as the query command shows it: texts in the locale's character set, a DWORD as
// 0x followed by lowercase hex, anything else (and data that does not fit its type) as
// uppercase hex digits.
std::string FormatForQuery(const registry::Value& value, const CodePage& codePage);

// Lowercase/uppercase hex of bytes without separators.
std::string HexDigits(const std::vector<std::uint8_t>& data, bool upper);

}  // namespace ledgerix::regtool
