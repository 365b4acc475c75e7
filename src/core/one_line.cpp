/*
 * Rewrites text so that it stays on one line. OneLine walks the input, asks Utf8Length what starts
 * at each position, and then copies the sequence, escapes it by code through AppendCode, or
 * escapes a single byte through AppendByte. The walk stops early when the next character would
 * pass the limit, and the total size is then appended.
 */
#include "core/one_line.h"

#include <algorithm>
#include <cstdint>

namespace ledgerix {

namespace {

constexpr const char* kHexDigits = "0123456789abcdef";

// The length of the valid UTF-8 sequence at the start of `text`, 0 when none starts there.
std::size_t Utf8Length(std::string_view text, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        // A continuation byte cannot lead a sequence, C0 and C1 could only begin overlong forms,
        // and F5 and above would exceed U+10FFFF.
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 80 A8 goes from 2 to 0x80 to 0x2028, the line
        // separator.
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // Overlong forms, surrogates and what lies beyond U+10FFFF are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
        (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

// A character that is shown escaped although it is valid UTF-8 beyond ASCII.
bool Breaks(char32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

void AppendByte(std::string& line, unsigned char byte) {
    switch (byte) {
        case '\0':
            line += "\\0";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            line += "\\x";
            line.push_back(kHexDigits[byte >> 4]);
            line.push_back(kHexDigits[byte & 0x0F]);
    }
}

void AppendCode(std::string& line, char32_t code) {
    line += "\\u";
    // Four digits are enough, as the highest code Breaks accepts is U+2069.
    for (int shift = 12; shift >= 0; shift -= 4) line.push_back(kHexDigits[(code >> shift) & 0xF]);
}

}  // namespace

std::string OneLine(std::string_view text) {
    return OneLine(text, text.size());
}

std::string OneLine(std::string_view text, std::size_t limit) {
    std::string line;
    line.reserve(std::min(text.size(), limit));
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t code = 0;
        const std::size_t length = Utf8Length(text.substr(i), code);
        // The limit counts bytes of the input, not of the escaped output, and an invalid byte
        // counts as one. With limit 4, "abc" and a two-byte character stop after "abc", since 3 +
        // 2 is over 4.
        if (i + std::max<std::size_t>(length, 1) > limit) break;
        if (length == 0) {
            AppendByte(line, static_cast<unsigned char>(text[i]));
            // Only one byte is skipped, so a valid character right after a broken sequence is
            // still recognised.
            ++i;
            continue;
        }
        if (length == 1 && code >= 0x20 && code != 0x7F) {
            line.push_back(text[i]);
        } else if (length == 1) {
            AppendByte(line, static_cast<unsigned char>(code));
        } else if (Breaks(code)) {
            AppendCode(line, code);
        } else {
            line.append(text.substr(i, length));
        }
        i += length;
    }
    if (i < text.size()) {
        line += "... (" + std::to_string(text.size()) + " bytes in all)";
    }
    return line;
}

}  // namespace ledgerix
