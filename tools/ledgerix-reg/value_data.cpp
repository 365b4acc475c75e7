/*
 * Turns command-line text into the numbers and bytes stored as registry values, and stored values
 * back into text for display. The data parsers throw ToolError on bad input, whereas the lookup of
 * a type name returns no value and leaves the message to its caller. Formatting falls back to
 * plain hex digits when the data does not fit its type. One table serves both directions of the
 * type lookup, and decimal and hexadecimal input share the same digit reader.
 */
#include "value_data.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

#include "platform/codepage.h"
#include "tool_error.h"

namespace ledgerix::regtool {

using registry::ValueType;

namespace {

struct TypeEntry {
    std::string_view name;
    ValueType type;
};

// Names must be in upper case here: ParseTypeName converts its input to upper case and then
// compares exactly.
constexpr TypeEntry kTypes[] = {
    {"REG_SZ", ValueType::Sz},
    {"REG_EXPAND_SZ", ValueType::ExpandSz},
    {"REG_BINARY", ValueType::Binary},
    {"REG_DWORD", ValueType::Dword},
};

// The digit's value, or -1 for any other character; ParseDigits also uses it for decimal and
// refuses results of 10 and up.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Upper(std::string_view text) {
    std::string result(text);
    // toupper is undefined for negative values, which a plain char can hold for bytes from 0x80
    // up, hence the cast to unsigned char.
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Digits of the given base, with an overflow check against the limit.
std::optional<std::uint64_t> ParseDigits(std::string_view digits, int base, std::uint64_t limit) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = HexValue(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so value is at most limit before the next multiplication. With
        // the 32-bit limits used here, the 64-bit product cannot wrap however long the input is.
        if (value > limit) return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<ValueType> ParseTypeName(std::string_view name) {
    const std::string upper = Upper(name);
    for (const auto& entry : kTypes) {
        if (entry.name == upper) return entry.type;
    }
    return std::nullopt;
}

std::string TypeName(ValueType type) {
    for (const auto& entry : kTypes) {
        if (entry.type == type) return std::string(entry.name);
    }
    return "REG_TYPE(" + std::to_string(static_cast<std::uint32_t>(type)) + ")";
}

std::uint32_t ParseDword(std::string_view text) {
    std::string shown = "\"";
    shown.append(text);
    shown.push_back('"');
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    // A bare "0x" is too short for this branch and goes on to the decimal reader, which refuses
    // the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto value = ParseDigits(text.substr(2), 16, kMax);
        if (!value) throw ToolError("invalid REG_DWORD " + shown + ": expected 0x0 to 0xffffffff");
        return static_cast<std::uint32_t>(*value);
    }
    // The limit is 2^31, the magnitude of the lowest signed 32-bit number, one more than that of
    // the highest.
    if (!text.empty() && text[0] == '-') {
        const auto magnitude = ParseDigits(text.substr(1), 10, 2147483648ULL);
        // "-0" (or "-00") is no negative number: zero is written 0.
        if (!magnitude || *magnitude == 0) {
            throw ToolError("invalid REG_DWORD " + shown +
                            ": a negative number must lie from -2147483648 to -1");
        }
        // Two's complement by subtracting from 2^32: -1 gives 0xffffffff and -2147483648 gives
        // 0x80000000.
        return static_cast<std::uint32_t>((kMax + 1 - *magnitude) & kMax);
    }
    const auto value = ParseDigits(text, 10, kMax);
    if (!value) {
        throw ToolError("invalid REG_DWORD " + shown +
                        ": expected a number from 0 to 4294967295, 0x hex, or -2147483648 to -1");
    }
    return static_cast<std::uint32_t>(*value);
}

std::vector<std::uint8_t> ParseHexBytes(std::string_view text) {
    // An even length also lets the loop read text[i + 1] without a further check.
    if (text.size() % 2 != 0) {
        throw ToolError("invalid REG_BINARY data: an odd number of hex digits");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            std::string message = "invalid REG_BINARY data: \"";
            message.append(text.substr(i, 2));
            message += "\" is not a hex byte (write bytes as hex digits, e.g. 00ff1a)";
            throw ToolError(message);
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::vector<std::uint8_t> EncodeLocaleText(std::string_view text, const CodePage& codePage) {
    // The stored form ends with a NUL, so one inside the text would look like its end.
    if (text.find('\0') != std::string_view::npos) {
        throw ToolError("invalid text data: it holds a NUL character");
    }
    const std::u16string wide = codePage.ToUtf16(text);
    // The code page replaces what it cannot read; a text that does not come back unchanged
    // was not valid in the locale's character set.
    if (codePage.FromUtf16(wide) != text) {
        throw ToolError("invalid text data: not valid in the locale's character set");
    }
    return registry::EncodeSz(wide);
}

std::string HexDigits(const std::vector<std::uint8_t>& data, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(data.size() * 2);
    for (std::uint8_t byte : data) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

// A case that can show its data returns at once; the others break out to the hex digits at the
// end. A REG_DWORD of three bytes 01 02 03, for example, shows as "010203".
std::string FormatForQuery(const registry::Value& value, const CodePage& codePage) {
    switch (value.type) {
        case ValueType::Sz:
        case ValueType::ExpandSz:
            if (auto text = registry::DecodeSz(value.data)) return codePage.FromUtf16(*text);
            break;
        case ValueType::Dword:
            if (value.data.size() == 4) {
                std::uint32_t number = 0;
                // The bytes are stored lowest first, so the loop starts at the last one: 01 02 00
                // 00 gives 0x201.
                for (int i = 3; i >= 0; --i) number = (number << 8) | value.data[i];
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "0x%x", number);
                return buffer;
            }
            break;
        default:
            break;
    }
    return HexDigits(value.data, true);
}

}  // namespace ledgerix::regtool
