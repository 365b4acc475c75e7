// Command-line data of the hive tool: keys, DWORDs, hex bytes, texts, switches.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "key_path.h"
#include "platform/linux/linux_codepage.h"
#include "tool_error.h"
#include "value_data.h"

namespace ledgerix::regtool {
namespace {

// Checks how command-line arguments become registry data and how stored data is shown again:
// numbers, hex bytes, locale text, key paths and whole argument lists. Most tests loop over a
// table of inputs, and SCOPED_TRACE adds the current input to a failure message. Refused input has
// to surface as a ToolError, not as a default value. The tests share no state, so they can run
// alone or in any order.
struct DwordCase {
    const char* text;
    std::optional<std::uint32_t> expected;  // none: refused
};

// Accepted values run from -2147483648 to 4294967295, so two spellings can give the same bits: -1
// and 4294967295 are both 0xffffffff. A negative number wraps at 2^32, which makes -300 equal to
// 0x100000000 - 0x12c = 0xfffffed4.
TEST(RegDwordData, AcceptsDecimalHexAndNegativeAsTwosComplement) {
    const DwordCase cases[] = {
        {"0", 0u},
        {"300", 300u},
        {"0300", 300u},  // leading zeros are decimal, not octal
        {"4294967295", 4294967295u},
        {"0x12c", 0x12cu},
        {"0X12C", 0x12cu},
        {"0xffffffff", 0xffffffffu},
        {"0x00000000ff", 0xffu},
        {"-1", 0xffffffffu},
        {"-300", 0xfffffed4u},
        {"-2147483648", 0x80000000u},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"0x100000000", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12abc", std::nullopt},
        {"0xfg", std::nullopt},
        {"1e3", std::nullopt},
        {"-0x1", std::nullopt},
        {"-0", std::nullopt},  // zero has no sign
        {"-0000", std::nullopt},
        {"-01", 0xffffffffu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // This asks whether a value is present, not whether it is nonzero: the row "0" holds 0u
        // and still counts as accepted.
        if (c.expected) {
            EXPECT_EQ(ParseDword(c.text), *c.expected);
        } else {
            EXPECT_THROW(ParseDword(c.text), ToolError);
        }
    }
}

// Two digits of either case make one byte. Empty input is valid and gives no bytes, while an odd
// digit count, a separator or a 0x prefix is refused.
TEST(RegBinaryData, TakesPairsOfHexDigits) {
    EXPECT_EQ(ParseHexBytes(""), std::vector<std::uint8_t>{});
    // The outer parentheses are needed because the preprocessor would split the macro's arguments
    // at the commas inside the braces.
    EXPECT_EQ(ParseHexBytes("00Ff1a"), (std::vector<std::uint8_t>{0x00, 0xff, 0x1a}));
    for (const char* bad : {"0", "abc", "zz", "00,01", "00 01", "0x00"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseHexBytes(bad), ToolError);
    }
}

TEST(RegTextData, StoresUtf16WithNulAndRefusesTextTheLocaleCannotRead) {
    const LinuxCodePage utf8("UTF-8");
    EXPECT_EQ(EncodeLocaleText("", utf8), (std::vector<std::uint8_t>{0, 0}));
    // The bytes d0 96 are U+0416 in UTF-8, stored low byte first as 16 04. With 'a' and the
    // terminator, three input bytes become six.
    EXPECT_EQ(EncodeLocaleText("a\xd0\x96", utf8),
              (std::vector<std::uint8_t>{'a', 0, 0x16, 0x04, 0, 0}));
    EXPECT_THROW(EncodeLocaleText("bad \xff byte", utf8), ToolError);
    // The length 10 (3 + 1 + 6) keeps the embedded NUL. Without it the string would end at "nul"
    // and the row would test ordinary text.
    EXPECT_THROW(EncodeLocaleText(std::string("nul\0inside", 10), utf8), ToolError);
    // In a single-byte set every byte is a character.
    const LinuxCodePage cp1251("CP1251");
    EXPECT_EQ(EncodeLocaleText("\xc6", cp1251), (std::vector<std::uint8_t>{0x16, 0x04, 0, 0}));
}

TEST(RegQueryFormat, ShowsEachTypeTheWayTheRegistryToolDoes) {
    const LinuxCodePage utf8("UTF-8");
    using registry::Value;
    using registry::ValueType;
    // The bytes are read low byte first, so 2c 01 00 00 is 0x0000012c, and leading zeros are not
    // printed.
    EXPECT_EQ(FormatForQuery(Value{ValueType::Dword, {0x2c, 0x01, 0, 0}}, utf8), "0x12c");
    EXPECT_EQ(FormatForQuery(Value{ValueType::Binary, {0x00, 0xf0, 0x3f}}, utf8), "00F03F");
    EXPECT_EQ(FormatForQuery(Value{ValueType::Sz, registry::EncodeSz(u"/home/u/kam.log")}, utf8),
              "/home/u/kam.log");
    EXPECT_EQ(FormatForQuery(Value{ValueType::ExpandSz, registry::EncodeSz(u"$HOME")}, utf8),
              "$HOME");
    // Data that does not fit its type is shown as bytes rather than misread.
    EXPECT_EQ(FormatForQuery(Value{ValueType::Dword, {0x01, 0x02}}, utf8), "0102");
    // UTF-16 units take two bytes each, so three bytes cannot be whole text.
    EXPECT_EQ(FormatForQuery(Value{ValueType::Sz, {0x41, 0x00, 0x42}}, utf8), "410042");
}

// The root is matched in any case and then dropped. One trailing backslash is tolerated, and the
// root alone gives an empty path.
TEST(RegKeyArgument, AcceptsOnlyTheLocalMachineRoot) {
    const std::pair<const char*, const char*> good[] = {
        {"HKLM\\software\\tornvale\\ledgerix", "software\\tornvale\\ledgerix"},
        {"HKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix", "software\\tornvale\\ledgerix"},
        {"hklm\\System\\Explorer\\Shell Folders", "System\\Explorer\\Shell Folders"},
        {"HKLM\\software\\", "software"},
        {"HKLM", ""},
        {"HKLM\\", ""},
    };
    for (const auto& [text, path] : good) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseKeyArgument(text), path);
    }
    // The root must be a whole component (HKLMX fails), empty inner components are refused, and a
    // forward slash does not separate keys.
    for (const char* bad : {"HKCU\\software", "HKEY_CURRENT_USER\\software", "software\\x",
                            "\\software", "HKLM\\a\\\\b", "HKLMX\\a", "HKLM/software"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseKeyArgument(bad), ToolError);
    }
    EXPECT_EQ(FullKeyName(""), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(FullKeyName("a\\b"), "HKEY_LOCAL_MACHINE\\a\\b");
}

TEST(RegCommandLine, ReadsSwitchesAndTellsPathsFromThem) {
    // The operation and the switches match in any case, with "-" or "/" in front, but the values
    // keep their spelling.
    const Command add = ParseCommandLine({"ADD", "HKLM\\software\\tornvale\\ledgerix", "-V",
                                          "rubday", "/t", "reg_dword", "/D", "-5", "/F"});
    EXPECT_EQ(add.operation, Operation::Add);
    EXPECT_EQ(add.key, "software\\tornvale\\ledgerix");
    EXPECT_EQ(add.valueName, "rubday");
    EXPECT_EQ(add.typeName, "reg_dword");
    EXPECT_EQ(add.data, "-5");  // the argument of /d is taken whatever it looks like
    EXPECT_TRUE(add.force);

    // A file path that starts with "/" is not a switch.
    const Command exported = ParseCommandLine({"export", "HKLM", "/tmp/f.reg", "/y"});
    EXPECT_EQ(exported.file, "/tmp/f.reg");
    EXPECT_TRUE(exported.overwriteFile);
    EXPECT_EQ(ParseCommandLine({"import", "/tmp/f.reg"}).file, "/tmp/f.reg");
    EXPECT_EQ(ParseCommandLine({"query", "HKLM\\x", "/ve"}).valueName, "");

    // The rows cover a missing or unknown operation, a missing or second key, a switch that query
    // does not take, a switch without its argument, /v together with /ve, data without a value
    // name, a repeated switch, a missing file and a refused root.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"list", "HKLM"},
        {"query"},
        {"query", "HKLM\\a", "HKLM\\b"},
        {"query", "HKLM\\a", "/f"},
        {"query", "HKLM\\a", "/v"},
        {"query", "HKLM\\a", "/v", "x", "/ve"},
        {"add", "HKLM\\a", "/d", "x"},
        {"add", "HKLM\\a", "/v", "x", "/d", "1", "/d", "2"},
        {"export", "HKLM\\a"},
        {"import"},
        {"delete", "HKCU\\a", "/f"},
    };
    for (const auto& args : bad) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        EXPECT_THROW(ParseCommandLine(args), ToolError);
    }
}

}  // namespace
}  // namespace ledgerix::regtool
