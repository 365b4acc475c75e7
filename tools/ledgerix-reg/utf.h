#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ledgerix::regtool {

// Strict conversions between UTF-8 and UTF-16, for .reg files (always UTF-8, whatever the
// locale). None when the input is not well formed: an invalid or overlong UTF-8 sequence, an
// encoded surrogate, or a lone surrogate in UTF-16.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

}  // namespace ledgerix::regtool
