// One-line message text: what could break the line or turn it around is escaped, the rest
// is kept, and a long quote is cut at a whole character with a marker.
#include <gtest/gtest.h>

#include <string>

#include "core/one_line.h"

namespace ledgerix {
namespace {

TEST(OneLine, WhatBreaksOrTurnsTheLineIsEscapedAndTheRestKept) {
    const struct {
        std::string text;
        std::string line;
    } cases[] = {
        {"Баланс 5 р. ✓ 😀", "Баланс 5 р. ✓ 😀"},
        {std::string("a\0b\n\r\tc\x1b[2J\x7f", 12), "a\\0b\\n\\r\\tc\\x1b[2J\\x7f"},
        {"next\u0085line", "next\\u0085line"},     // NEL
        {"csi\u009b2J", "csi\\u009b2J"},           // the one-character CSI
        {"a\u2028b\u2029c", "a\\u2028b\\u2029c"},  // line and paragraph separators
        {"x\u202Egnp.exe", "x\\u202egnp.exe"},     // right-to-left override
        {"\u202A\u202B\u202C\u202D", "\\u202a\\u202b\\u202c\\u202d"},
        {"\u2066\u2067\u2068\u2069", "\\u2066\\u2067\\u2068\\u2069"},  // isolates
        {"\u200E\u00A0\u2027\u202F", "\u200E\u00A0\u2027\u202F"},      // neighbours stay
        {"raw\x9b"
         "2J",
         "raw\\x9b2J"},  // a lone C1 byte: CSI on an 8-bit terminal
        {"caf\xe9", "caf\\xe9"},
        {"\xc3", "\\xc3"},                             // a character cut short
        {"\xe0\x80\x8a", "\\xe0\\x80\\x8a"},           // an overlong line feed
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OneLine(c.text), c.line) << c.line;
        EXPECT_EQ(OneLine(c.line), c.line) << "escaping twice changes nothing: " << c.line;
    }
}

TEST(OneLine, ALongQuoteIsCutBeforeAWholeCharacterWithAMarker) {
    const struct {
        std::string text;
        std::size_t limit;
        std::string line;
    } cases[] = {
        {"Баланс", 12, "Баланс"},
        {"Баланс", 11, "Балан... (12 bytes in all)"},  // not half a letter
        {"Баланс", 10, "Балан... (12 bytes in all)"},
        {"abc\ndef", 4, "abc\\n... (7 bytes in all)"},
        {"ab\u2028", 4, "ab... (5 bytes in all)"},
        {std::string(1 << 20, 'x'), 8, "xxxxxxxx... (1048576 bytes in all)"},
        {"", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OneLine(c.text, c.limit), c.line) << c.line;
}

}  // namespace
}  // namespace ledgerix
