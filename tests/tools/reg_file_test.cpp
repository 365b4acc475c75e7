// The registry editor's text format: reading, writing, and writing then reading back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reg_file.h"
#include "tool_error.h"

namespace ledgerix::regtool {
namespace {

using registry::Value;
using registry::ValueType;
using namespace std::string_view_literals;

// Checks ParseRegFile and WriteRegFile on strings in memory, with no hive or process involved. The
// reading tests compare the parsed sections, or the error text caught by ErrorOf, with what each
// form of line should give. The writing tests compare the exact text, or parse it again and expect
// the same bytes. Bytes and Utf16Bytes build the raw data for both sides; Bytes takes values from
// 0 to 255, low byte first for numbers.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> bytes;
    for (int b : list) bytes.push_back(static_cast<std::uint8_t>(b));
    return bytes;
}

// UTF-16LE bytes, the registry editor's own form, without the byte-order mark.
std::string Utf16Bytes(std::u16string_view wide) {
    std::string bytes;
    for (char16_t unit : wide) {
        // The low byte goes first, so U+0416 becomes 16 04. A character outside the basic plane is
        // two units in the view and needs no special care.
        bytes.push_back(static_cast<char>(unit & 0xff));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Gives the message for comparing, or a text that matches none of the expected messages when the
// parse succeeds. Any other kind of exception passes through and fails the test.
std::string ErrorOf(const std::string& text) {
    try {
        ParseRegFile(text, "f.reg");
    } catch (const ToolError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(RegFileRead, ReadsEveryFormOfValue) {
    // The hex list for lastcountminus runs over two lines: the backslash ends the first, and the
    // indent of the second is not part of the data.
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix]\r\n"
        "\"logpath\"=\"C:\\\\kam \\\"log\\\".txt\"\r\n"
        "\"rubday\"=dword:0000012c\r\n"
        "\"short\"=dword:ff\r\n"
        "\"lastcountminus\"=hex:00,00,00,00,00,00,\\\r\n"
        "  f0,3f\r\n"
        "\"exp\"=hex(2):24,00,00,00\r\n"
        "\"empty\"=hex:\r\n"
        "@=\"default\"\r\n"
        "\"gone\"=-\r\n"
        "\r\n"
        "[-HKLM\\software\\old]\r\n";
    const auto sections = ParseRegFile(text, "f.reg");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].path, "software\\tornvale\\ledgerix");
    EXPECT_FALSE(sections[0].remove);
    // Entries keep the order of the file. A short dword is filled with leading zeros, so ff is
    // 0x000000ff, stored as ff 00 00 00. The bytes of hex(2) are taken as they stand, "@" becomes
    // the empty name, and "=-" becomes an entry without a value, which asks for removal. An empty
    // hex list is a value with no bytes, not a removal.
    const std::vector<RegEntry> expected = {
        {"logpath", Value{ValueType::Sz, registry::EncodeSz(u"C:\\kam \"log\".txt")}},
        {"rubday", Value{ValueType::Dword, Bytes({0x2c, 0x01, 0, 0})}},
        {"short", Value{ValueType::Dword, Bytes({0xff, 0, 0, 0})}},
        {"lastcountminus", Value{ValueType::Binary, Bytes({0, 0, 0, 0, 0, 0, 0xf0, 0x3f})}},
        {"exp", Value{ValueType::ExpandSz, Bytes({0x24, 0, 0, 0})}},
        {"empty", Value{ValueType::Binary, {}}},
        {"", Value{ValueType::Sz, registry::EncodeSz(u"default")}},
        {"gone", std::nullopt},
    };
    EXPECT_EQ(sections[0].entries, expected);
    EXPECT_EQ(sections[1].path, "software\\old");
    // The minus sits inside the bracket and marks the whole key for removal; it is not kept in the
    // path.
    EXPECT_TRUE(sections[1].remove);
}

TEST(RegFileRead, ReadsTheRegistryEditorsOwnUtf16Files) {
    const std::u16string wide =
        u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\a]\r\n"
        u"\"t\"=\"\u0416\"\r\n";
    // The byte-order mark ff fe announces UTF-16 with the low byte first, and the loop below
    // writes each unit that way.
    std::string bytes = "\xff\xfe";
    for (char16_t unit : wide) {
        bytes.push_back(static_cast<char>(unit & 0xff));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    const auto sections = ParseRegFile(bytes, "f.reg");
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_EQ(sections[0].entries.size(), 1u);
    // The letter outside ASCII shows that the text was really converted: a reader that merely
    // dropped the zero bytes would get the header right but not this.
    EXPECT_EQ(sections[0].entries[0].value->data, registry::EncodeSz(u"\u0416"));
    // A UTF-8 byte-order mark is passed over too.
    EXPECT_EQ(
        ParseRegFile("\xef\xbb\xbfWindows Registry Editor Version 5.00\n[HKLM\\a]\n", "f").size(),
        1u);
}

TEST(RegFileRead, RefusesBrokenAndTruncatedFilesNamingTheLine) {
    const std::string header = "Windows Registry Editor Version 5.00\n";
    const std::pair<std::string, std::string> cases[] = {
        {"", "f.reg:1: not a registry file"},
        {"REGEDIT4\n[HKLM\\a]\n", "f.reg:1: not a registry file"},
        {header + "[HKLM\\a", "f.reg:2: key line without"},
        {header + "[HKEY_CURRENT_USER\\a]\n", "f.reg:2: unsupported root key"},
        {header + "[-HKLM]\n", "f.reg:2: the root key cannot be removed"},
        {header + "\"v\"=\"x\"\n", "f.reg:2: a value before the first [key]"},
        {header + "[HKLM\\a]\n\"v\"=\"unterminated\n", "f.reg:3: unterminated quoted text"},
        {header + "[HKLM\\a]\n\"v=\"x\"\n", "f.reg:3: expected \"=\""},
        {header + "[HKLM\\a]\n\"v\"=\"C:\\dir\"\n", "f.reg:3: unknown escape"},
        {header + "[HKLM\\a]\n\"v\"=\"x\" trailing\n", "f.reg:3: unexpected text after"},
        {header + "[HKLM\\a]\n\"v\"=dword:\n", "f.reg:3: a dword needs"},
        {header + "[HKLM\\a]\n\"v\"=dword:123456789\n", "f.reg:3: a dword needs"},
        {header + "[HKLM\\a]\n\"v\"=dword:12x4\n", "f.reg:3: a dword needs"},
        {header + "[HKLM\\a]\n\"v\"=hex:00,0\n", "f.reg:3: malformed hex list"},
        {header + "[HKLM\\a]\n\"v\"=hex:00,\n", "f.reg:3: malformed hex list"},
        {header + "[HKLM\\a]\n\"v\"=hex:00 01\n", "f.reg:3: malformed hex list"},
        {header + "[HKLM\\a]\n\"v\"=hex:00,01,\\\n", "f.reg:3: truncated file"},
        {header + "[HKLM\\a]\n\"v\"=hex:00,01,\\\n  02,\\\n", "f.reg:4: truncated file"},
        {header + "[HKLM\\a]\n\"v\"=hex(7):00\n", "f.reg:3: value type hex(7)"},
        {header + "[HKLM\\a]\n\"v\"=hex(2:00\n", "f.reg:3: malformed hex(n)"},
        {header + "[HKLM\\a]\n\"v\"=multi:1\n", "f.reg:3: malformed value data"},
        {header + "[HKLM\\a]\njunk\n", "f.reg:3: unexpected line"},
        {header + "[-HKLM\\a]\n\"v\"=\"x\"\n", "f.reg:3: a value under a key that is being"},
        {header + "[HKLM\\a]\n\"v\"=\"\xff\"\n", "f.reg: not valid UTF-8"},
        {"\xff\xfe"
         "W",
         "f.reg: truncated UTF-16"},
        // Names the hive cannot keep are refused while the file is read, before any change,
        // and shown with escapes so that the message is whole and on one line.
        {header + "[HKLM\\a]\n\"a" + std::string(1, '\0') + "b\"=dword:1\n",
         "f.reg:3: a NUL character in the value name \"a\\0b\""},
        {header + "[HKLM\\a" + std::string(1, '\0') + "b]\n",
         "f.reg:2: a NUL character in the key name \"HKLM\\a\\0b\""},
        {header + "[HKLM\\a]\n\"v\"=\"x" + std::string(1, '\0') + "y\"\n",
         "f.reg:3: a NUL character in the text of value \"v\""},
        {header + "[HKLM\\a]\n\"a\rb\"=dword:1\n",
         "f.reg:3: a carriage return in the value name \"a\\rb\""},
        {header + "[HKLM\\a\rb]\n", "f.reg:2: a carriage return in the key name"},
        // The registry editor's own UTF-16 form carries a NUL as well.
        {std::string("\xff\xfe") +
             Utf16Bytes(u"Windows Registry Editor Version 5.00\r\n[HKLM\\a]\r\n\"n\0\"=-\r\n"sv),
         "f.reg:3: a NUL character in the value name \"n\\0\""},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        // A result of 0 means that the message begins with the expected text; a file that parsed
        // gives "(no error)" and fails here.
        EXPECT_EQ(ErrorOf(text).rfind(message, 0), 0u) << ErrorOf(text);
    }
}

TEST(RegFileWrite, WritesTheRegistryEditorsForms) {
    // The second section has an empty path, which stands for the root key itself. It has no
    // entries and must still be written as a heading.
    const std::vector<RegSection> sections = {
        {"software\\tornvale\\ledgerix",
         false,
         {{"logpath", Value{ValueType::Sz, registry::EncodeSz(u"/home/u/\"kam\"\\log")}},
          {"rubday", Value{ValueType::Dword, Bytes({0x2c, 0x01, 0, 0})}},
          {"bin", Value{ValueType::Binary, Bytes({0x00, 0xab})}},
          {"", Value{ValueType::ExpandSz, Bytes({0x24, 0, 0, 0})}}}},
        {"", false, {}},
    };
    // Quotes and backslashes are doubled up with a backslash in text. The dword bytes 2c 01 00 00
    // are turned round into the number 0000012c, while binary data keeps its byte order.
    EXPECT_EQ(WriteRegFile(sections),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix]\n"
              "\"logpath\"=\"/home/u/\\\"kam\\\"\\\\log\"\n"
              "\"rubday\"=dword:0000012c\n"
              "\"bin\"=hex:00,ab\n"
              "@=hex(2):24,00,00,00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE]\n"
              "\n");
}

TEST(RegFileWrite, WrapsLongHexListsBeforeEightyColumns) {
    // 200 bytes need 599 characters even without the name, two digits each and 199 commas, so the
    // list cannot fit on fewer than eight lines of 80.
    const std::vector<std::uint8_t> data(200, 0x5a);
    const std::string text =
        WriteRegFile({{"a", false, {{"long", Value{ValueType::Binary, data}}}}});
    std::size_t start = 0;
    int continued = 0;
    while (start < text.size()) {
        // The loop counts on the text ending in a line break: without one, find would give npos
        // and start would wrap round to 0.
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // The limit includes the backslash that marks a continued line.
        EXPECT_LE(line.size(), 80u) << line;
        if (!line.empty() && line.back() == '\\') ++continued;
        start = end + 1;
    }
    // Shows that the list really was split; otherwise the length check might have met only short
    // lines.
    EXPECT_GT(continued, 0);
    EXPECT_EQ(ParseRegFile(text, "f")[0].entries[0].value->data, data);
}

// Whatever the hive holds comes back byte for byte, including texts that are not clean
// texts: those are written as hex(1) instead of quoted.
TEST(RegFileWrite, EveryValueReadsBackToTheSameBytes) {
    // Several of these cannot stand between quotes and come back the same: a text without its
    // terminating NUL, one with a NUL inside, one with an odd number of bytes, and a lone
    // surrogate, which has no valid UTF-8 form. The dword of three bytes cannot be written as
    // eight digits without gaining a byte. The name with a quote and a backslash tests the
    // escaping of names apart from that of data.
    const std::vector<RegEntry> entries = {
        {"plain", Value{ValueType::Sz, registry::EncodeSz(u"/home/u/kam.log")}},
        {"cyrillic and emoji", Value{ValueType::Sz, registry::EncodeSz(u"Баланс \U0001F600")}},
        {"tab", Value{ValueType::Sz, registry::EncodeSz(u"a\tb")}},
        {"empty text", Value{ValueType::Sz, registry::EncodeSz(u"")}},
        {"no data", Value{ValueType::Sz, {}}},
        {"odd size", Value{ValueType::Sz, Bytes({0x41, 0x00, 0x00})}},
        {"no terminating nul", Value{ValueType::Sz, Bytes({0x41, 0x00})}},
        {"nul inside", Value{ValueType::Sz, Bytes({0x41, 0, 0, 0, 0x42, 0, 0, 0})}},
        {"line break", Value{ValueType::Sz, registry::EncodeSz(u"a\r\nb")}},
        {"lone surrogate", Value{ValueType::Sz, Bytes({0x00, 0xd8, 0, 0})}},
        {"expand", Value{ValueType::ExpandSz, registry::EncodeSz(u"$HOME/kam.log")}},
        {"dword", Value{ValueType::Dword, Bytes({0xff, 0xff, 0xff, 0x7f})}},
        {"short dword", Value{ValueType::Dword, Bytes({1, 2, 3})}},
        {"empty binary", Value{ValueType::Binary, {}}},
        {"double",
         Value{ValueType::Binary, Bytes({0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xb9, 0x3f})}},
        {"quote \" and backslash \\", Value{ValueType::Binary, Bytes({1})}},
        {"", Value{ValueType::Dword, Bytes({0, 0, 0, 0})}},
    };
    const std::vector<RegSection> sections = {{"Some\\Key", false, entries}};
    const auto back = ParseRegFile(WriteRegFile(sections), "f");
    // Compares whole sections, so the key path, the removal flag, the order of entries, the types
    // and the bytes must all agree.
    EXPECT_EQ(back, sections);
}

TEST(RegFileWrite, RefusesNamesWithLineBreaks) {
    // A name has no hex form to fall back on as data has, and a line break inside its quotes would
    // split the entry into two lines, so the writer throws instead of making a file that cannot be
    // read back.
    EXPECT_THROW(WriteRegFile({{"a", false, {{"two\nlines", Value{ValueType::Binary, {}}}}}}),
                 ToolError);
}

}  // namespace
}  // namespace ledgerix::regtool
