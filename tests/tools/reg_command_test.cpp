// ledgerix-reg run as a user runs it, on a hive of its own (LEDGERIX_REGISTRY).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <cstdint>
#include <string>
#include <vector>

#include "registry/hive.h"
#include "tool_process.h"

namespace ledgerix::testing {
namespace {

using registry::Hive;
using registry::Value;
using registry::ValueType;

// Runs the hive tool as a child process and checks its exit status, both output streams and what
// is left in the hive. Most tests plant values through the Hive class, run the tool with Reg, and
// then look at the hive again with Get or DumpHive, so the tool's own output is not the only
// witness. Every test has a temp folder and hive of its own, and a second hive path can be passed
// to Reg for import into a fresh hive or for one that must stay missing. A Hive opened by the test
// is closed again before the tool starts.
constexpr const char* kKey = "HKLM\\software\\tornvale\\ledgerix";
// The same key as kKey in the form the Hive class takes, without the root. The two must be changed
// together, because tests write through one and check through the other.
constexpr const char* kPath = "software\\tornvale\\ledgerix";

// Lets byte lists be written as plain ints; each must lie in 0 to 255, as the cast keeps only the
// low eight bits. Dwords are listed low byte first: 300 is 0x12c, so Bytes({0x2c, 0x01, 0, 0}).
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> bytes;
    for (int b : list) bytes.push_back(static_cast<std::uint8_t>(b));
    return bytes;
}

// Only the path of the hive is set up. The file appears when a Put or a command of the tool first
// writes, and some tests rely on its absence until then.
class RegTool : public ::testing::Test {
  protected:
    // An empty hive argument stands for the fixture's own hive. Standard input is /dev/null unless
    // a test names a file, so a command that reads it meets the end at once instead of waiting.
    // The UTF-8 locale is fixed because arguments are read in the locale's encoding: the Cyrillic
    // path needs it, and so does the case that expects a stray 0xff byte to be refused.
    ProcessResult Reg(const std::vector<std::string>& args, const std::string& hive = {},
                      const std::string& stdinPath = "/dev/null") {
        return RunProgram(
            LEDGERIX_REG_EXE, args,
            {{"LEDGERIX_REGISTRY", hive.empty() ? hive_ : hive}, {"LC_ALL", "C.UTF-8"}}, stdinPath);
    }

    // Writes past the tool, so a test can plant what the command line would not produce, such as a
    // dword of one byte or a name holding a line break. The hive closes on return, before the tool
    // opens it.
    void Put(const std::string& hivePath, const std::string& path, const std::string& name,
             const Value& value) {
        const auto hive = Hive::Open(hivePath, Hive::Mode::Write);
        ASSERT_TRUE(hive);
        ASSERT_TRUE(hive->CreateKey(path));
        const auto key = hive->OpenKey(path);
        ASSERT_TRUE(key);
        ASSERT_TRUE(hive->SetValue(*key, name, value.type, value.data));
    }

    // A missing hive, a missing key and a missing value all give nullopt, so a test that expects
    // nullopt does not learn which of them was missing.
    std::optional<Value> Get(const std::string& path, const std::string& name) {
        const auto hive = Hive::Open(hive_, Hive::Mode::Read);
        if (!hive) return std::nullopt;
        const auto key = hive->OpenKey(path);
        if (!key) return std::nullopt;
        return hive->QueryValue(*key, name);
    }

    // Must stay above hive_, whose initializer uses it: members are initialized in the order they
    // are declared.
    TempDir dir_;
    std::string hive_ = dir_ / "registry.db";
};

// One value followed through the tool: data is the text given to /d, stored is what the hive must
// then hold, and shown is the text query must print.
struct RoundTrip {
    const char* type;
    const char* data;
    const char* shown;  // as query prints it
    Value stored;
};

TEST_F(RegTool, EachTypeIsStoredAsTheProgramReadsItAndQueriedBack) {
    // The printed form can differ from the typed one: 300 comes back as 0x12c, and hex digits come
    // back in capitals. A negative dword is stored as its 32-bit two's complement, so -1 and
    // 0xffffffff give the same four bytes. An empty REG_SZ still stores its two-byte terminator,
    // while an empty REG_BINARY stores no bytes.
    const RoundTrip cases[] = {
        {"REG_SZ",
         "/home/u/kam.log",
         "/home/u/kam.log",
         {ValueType::Sz, registry::EncodeSz(u"/home/u/kam.log")}},
        {"REG_SZ",
         "/home/u/Мои документы/kam.log",
         "/home/u/Мои документы/kam.log",
         {ValueType::Sz, registry::EncodeSz(u"/home/u/Мои документы/kam.log")}},
        {"REG_SZ", "", "", {ValueType::Sz, Bytes({0, 0})}},
        {"REG_EXPAND_SZ",
         "$HOME/kam.log",
         "$HOME/kam.log",
         {ValueType::ExpandSz, registry::EncodeSz(u"$HOME/kam.log")}},
        {"REG_DWORD", "300", "0x12c", {ValueType::Dword, Bytes({0x2c, 0x01, 0, 0})}},
        {"REG_DWORD", "0", "0x0", {ValueType::Dword, Bytes({0, 0, 0, 0})}},
        {"REG_DWORD", "0xffffffff", "0xffffffff", {ValueType::Dword, Bytes({255, 255, 255, 255})}},
        {"REG_DWORD", "-1", "0xffffffff", {ValueType::Dword, Bytes({255, 255, 255, 255})}},
        {"REG_DWORD", "-2147483648", "0x80000000", {ValueType::Dword, Bytes({0, 0, 0, 0x80})}},
        {"REG_BINARY",
         "000000000000f03f",
         "000000000000F03F",
         {ValueType::Binary, Bytes({0, 0, 0, 0, 0, 0, 0xf0, 0x3f})}},
        {"REG_BINARY", "", "", {ValueType::Binary, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.data);
        // Every case writes the same value name in the same hive, so without /f the second add
        // would be refused because the value already exists.
        const auto added = Reg({"add", kKey, "/v", "value", "/t", c.type, "/d", c.data, "/f"});
        ASSERT_EQ(added.status, 0) << added.err;
        EXPECT_EQ(added.err, "");
        // Compares type and bytes as the hive holds them, so that a mistake made alike in the
        // tool's writing and printing cannot cancel out.
        EXPECT_EQ(Get(kPath, "value"), c.stored);
        const auto queried = Reg({"query", kKey, "/v", "value"});
        ASSERT_EQ(queried.status, 0) << queried.err;
        EXPECT_EQ(queried.out, std::string("\nHKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix\n") +
                                   "    value    " + c.type + "    " + c.shown + "\n\n");
    }
}

TEST_F(RegTool, QueryListsValuesThenSubkeysAndSlashSGoesDown) {
    // Planted before logpath but expected after it, so the listing cannot simply follow the order
    // of writing.
    Put(hive_, kPath, "rubday", Value{ValueType::Dword, Bytes({100, 0, 0, 0})});
    Put(hive_, kPath, "logpath", Value{ValueType::Sz, registry::EncodeSz(u"/home/u/kam.log")});
    // The empty name is the key's default value, which query prints as (Default).
    Put(hive_, std::string(kPath) + "\\sub", "", Value{ValueType::Sz, registry::EncodeSz(u"x")});
    const auto listed = Reg({"query", kKey});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Without /s a subkey appears by its path alone; the value planted in sub is not shown.
    EXPECT_EQ(listed.out,
              "\nHKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix\n"
              "    logpath    REG_SZ    /home/u/kam.log\n"
              "    rubday    REG_DWORD    0x64\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix\\sub\n");
    // Starts one level higher, at a key without values, to show that such a key still gets its
    // heading and that the walk goes on below it.
    const auto deep = Reg({"query", "HKEY_LOCAL_MACHINE\\software\\tornvale", "/s"});
    ASSERT_EQ(deep.status, 0) << deep.err;
    EXPECT_EQ(deep.out,
              "\nHKEY_LOCAL_MACHINE\\software\\tornvale\n"
              "\nHKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix\n"
              "    logpath    REG_SZ    /home/u/kam.log\n"
              "    rubday    REG_DWORD    0x64\n"
              "\nHKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix\\sub\n"
              "    (Default)    REG_SZ    x\n");
}

TEST_F(RegTool, ForceReplacesAndDeletes) {
    // Needs no /f because nothing is there yet. The next add meets an existing value and changes
    // its type as well as its data.
    ASSERT_EQ(Reg({"add", kKey, "/v", "rubday", "/t", "REG_DWORD", "/d", "100"}).status, 0);
    ASSERT_EQ(Reg({"add", kKey, "/v", "rubday", "/t", "REG_SZ", "/d", "x", "/f"}).status, 0);
    EXPECT_EQ(Get(kPath, "rubday"), (Value{ValueType::Sz, registry::EncodeSz(u"x")}));
    // The name is given in capitals on purpose: value names are matched without regard to case.
    ASSERT_EQ(Reg({"delete", kKey, "/v", "RUBDAY", "/f"}).status, 0);
    EXPECT_EQ(Get(kPath, "rubday"), std::nullopt);
    // Without /v, add makes just the key, including the missing level sub. The delete that follows
    // names a key further up and must take this whole branch with it, leaving software itself in
    // place.
    ASSERT_EQ(Reg({"add", std::string(kKey) + "\\sub\\deeper"}).status, 0);
    ASSERT_EQ(Reg({"delete", "HKLM\\software\\tornvale", "/f"}).status, 0);
    EXPECT_EQ(Reg({"query", "HKLM\\software"}).out, "\nHKEY_LOCAL_MACHINE\\software\n");
}

// A command line that must fail. The message is searched for inside the error output, so it may be
// any telling part of it.
struct BadInput {
    std::vector<std::string> args;
    std::string message;  // part of the one line on stderr
};

TEST_F(RegTool, BadInputIsRefusedOnOneLineAndLeavesTheHiveAsItWas) {
    Put(hive_, kPath, "logpath", Value{ValueType::Sz, registry::EncodeSz(u"/home/u/kam.log")});
    Put(hive_, kPath, "rubday", Value{ValueType::Dword, Bytes({100, 0, 0, 0})});
    // The rubday line is sound and stands before the fault. An import that applied lines as it
    // read them would leave rubday at 1 instead of 100.
    WriteFile(dir_ / "truncated.reg",
              "Windows Registry Editor Version 5.00\n\n[HKLM\\software\\tornvale\\ledgerix]\n"
              "\"rubday\"=dword:00000001\n\"lastcountminus\"=hex:00,00,00,00,\\\n");
    // The fault is on the last line, the ninth, where the dword has nine digits and eight are the
    // most allowed. By then the file has asked for a change, a removal and a new key, and none of
    // them may have happened.
    WriteFile(dir_ / "late-fault.reg",
              "Windows Registry Editor Version 5.00\n\n[HKLM\\software\\tornvale\\ledgerix]\n"
              "\"rubday\"=dword:00000001\n\"logpath\"=-\n\n[HKLM\\other]\n\"x\"=dword:1\n"
              "\"y\"=dword:123456789\n");
    WriteFile(dir_ / "other-root.reg",
              "Windows Registry Editor Version 5.00\n\n[HKLM\\software\\tornvale\\ledgerix]\n"
              "\"rubday\"=dword:00000001\n[HKEY_CURRENT_USER\\x]\n");
    WriteFile(dir_ / "existing.reg", "keep me");
    const std::string header = "Windows Registry Editor Version 5.00\n";
    // The NUL is added as a string of length one, because a plain literal turned into a
    // std::string would end at it.
    WriteFile(dir_ / "nul-name.reg", header + "[HKLM\\software\\tornvale\\ledgerix]\n\"a" +
                                         std::string(1, '\0') + "b\"=dword:1\n");
    WriteFile(dir_ / "nul-key.reg", header + "[HKLM\\x" + std::string(1, '\0') + "y]\n");
    // Past 64 MiB without taking the room: a sparse file.
    WriteFile(dir_ / "huge.reg", header);
    // One byte over the limit: 64 * 1024 * 1024 is 67108864, and the file is made 67108865 long.
    std::filesystem::resize_file(dir_ / "huge.reg", 64 * 1024 * 1024 + 1);
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so the
    // tool has to refuse it by its file type rather than wait.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.reg").c_str(), 0600), 0);
    // A value whose name holds a line break cannot be exported; the refusal still is one line.
    Put(hive_, "software\\odd", "two\nlines", Value{ValueType::Dword, Bytes({1, 0, 0, 0})});
    const std::string key = kKey;
    // The dword cases sit just outside the accepted range: 4294967296 is one above the largest
    // unsigned value and -2147483649 one below the smallest signed one. LOGPATH must meet the
    // existing logpath, as names ignore case. Where a file name, key or value name holds a line
    // break or a NUL, the expected message has it as an escape, which keeps the error on one line.
    const BadInput cases[] = {
        {{"add", "HKCU\\software\\x", "/v", "a", "/d", "b"}, "unsupported root key \"HKCU\""},
        {{"add", "HKEY_USERS\\x", "/v", "a", "/d", "b"}, "unsupported root key"},
        {{"add", key, "/v", "rubday", "/t", "REG_DWORD", "/d", "4294967296", "/f"},
         "invalid REG_DWORD"},
        {{"add", key, "/v", "rubday", "/t", "REG_DWORD", "/d", "-2147483649", "/f"},
         "invalid REG_DWORD"},
        {{"add", key, "/v", "rubday", "/t", "REG_DWORD", "/d", "12abc", "/f"}, "invalid REG_DWORD"},
        {{"add", key, "/v", "b", "/t", "REG_BINARY", "/d", "abc", "/f"}, "odd number of hex"},
        {{"add", key, "/v", "b", "/t", "REG_BINARY", "/d", "zz", "/f"}, "not a hex byte"},
        {{"add", key, "/v", "b", "/t", "REG_MULTI_SZ", "/d", "x", "/f"}, "unknown type"},
        {{"add", key, "/v", "b", "/d", "bad \xff byte", "/f"}, "not valid in the locale"},
        {{"add", key, "/v", "logpath", "/d", "/elsewhere"}, "already exists"},
        {{"add", key, "/v", "LOGPATH", "/d", "/elsewhere"}, "already exists"},
        {{"delete", key, "/v", "logpath"}, "without /f"},
        {{"delete", key}, "without /f"},
        {{"delete", key, "/v", "missing", "/f"}, "value \"missing\" not found"},
        {{"delete", "HKLM", "/f"}, "root key"},
        {{"delete", "HKLM\\no\\such", "/f"}, "key not found"},
        {{"query", "HKLM\\no\\such"}, "key not found"},
        {{"query", key, "/v", "missing"}, "not found"},
        {{"import", dir_ / "truncated.reg"}, "truncated file"},
        {{"import", dir_ / "late-fault.reg"}, "late-fault.reg:9: a dword needs"},
        {{"import", dir_ / "other-root.reg"}, "other-root.reg:5: unsupported root key"},
        {{"import", dir_ / "missing.reg"}, "cannot read"},
        {{"add", key, "/v", "rubday", "/t", "REG_DWORD", "/d", "-0", "/f"}, "invalid REG_DWORD"},
        {{"import", dir_ / "nul-name.reg"},
         "nul-name.reg:3: a NUL character in the value name \"a\\0b\""},
        {{"import", dir_ / "nul-key.reg"}, "nul-key.reg:2: a NUL character in the key name"},
        {{"import", "/dev/zero"}, "cannot read /dev/zero: not a regular file"},
        {{"import", dir_ / "pipe.reg"}, "pipe.reg: not a regular file"},
        {{"import", dir_.path()}, "not a regular file"},
        {{"import", dir_ / "huge.reg"}, "huge.reg is larger than 64 MiB"},
        {{"import", dir_ / "new\nline.reg"}, "cannot read " + dir_ / "new\\nline.reg"},
        {{"export", "HKLM\\software\\odd", dir_ / "odd.reg"}, "value name \"two\\nlines\""},
        {{"export", "HKLM", "-"}, "holds a line break"},
        {{"query", "HKLM\\no\\such\nkey"}, "key not found: HKEY_LOCAL_MACHINE\\no\\such\\nkey"},
        {{"export", key, dir_ / "existing.reg"}, "add /y"},
        {{"frobnicate", key}, "unknown operation"},
    };
    // Both snapshots are taken after the last Put. The raw bytes are the stricter check: they also
    // catch a write that leaves the same keys and values behind.
    const std::string bytesBefore = ReadFile(hive_);
    const HiveDump before = DumpHive(hive_);
    // An empty dump would make the comparisons in the loop pass without showing anything, so the
    // test stops here in that case.
    ASSERT_FALSE(before.empty());
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto result = Reg(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        // rfind with position 0 can match only at the start, so 0 means that the output begins
        // with the tool's name.
        EXPECT_EQ(result.err.rfind("ledgerix-reg: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Checked after each command rather than once at the end, so SCOPED_TRACE names the
        // command that changed something.
        EXPECT_EQ(DumpHive(hive_), before);
        EXPECT_EQ(ReadFile(hive_), bytesBefore);
    }
    // The refused export must not have emptied or replaced the file, and the export of the odd
    // name must leave no partly written file.
    EXPECT_EQ(ReadFile(dir_ / "existing.reg"), "keep me");
    EXPECT_FALSE(Exists(dir_ / "odd.reg"));
}

TEST_F(RegTool, StandardInputIsReadUpTo64MiB) {
    // /dev/zero never ends, so the tool can finish only by counting what it reads and giving up
    // past the limit. The empty braces choose the fixture's hive, which nothing has created yet.
    const auto endless = Reg({"import", "-"}, {}, "/dev/zero");
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err,
              "ledgerix-reg: standard input is larger than 64 MiB; a registry file "
              "for the hive is never that large\n");
    // The input is refused before the hive is opened for writing, so no file appears.
    EXPECT_FALSE(Exists(hive_));
}

// Export and query /s walk the tree once, each path made from its parent's: every level of a
// deep key comes out once, in order, and a fresh hive imports it back.
TEST_F(RegTool, ExportAndQueryOfADeepKeyGiveEveryLevelOnce) {
    constexpr int kDepth = 300;
    std::string path = "d";
    // The loop starts at 1 because path already holds the first level; the result has exactly
    // kDepth levels.
    for (int i = 1; i < kDepth; ++i) path += "\\d";
    Put(hive_, path, "v", Value{ValueType::Dword, Bytes({1, 0, 0, 0})});
    // A second branch beside the deep one. It is expected after all the levels of d\d, which shows
    // that the walk finishes one subtree before it turns to the next.
    Put(hive_, "d\\e", "w", Value{ValueType::Dword, Bytes({2, 0, 0, 0})});

    const auto query = Reg({"query", "HKLM\\d", "/s"});
    ASSERT_EQ(query.status, 0) << query.err;
    std::string expected;
    std::string at = "HKEY_LOCAL_MACHINE";
    for (int i = 0; i < kDepth; ++i) {
        at += "\\d";
        expected += "\n" + at + "\n";
        // Only the deepest level holds a value; the others print just their heading.
        if (i == kDepth - 1) expected += "    v    REG_DWORD    0x1\n";
    }
    expected += "\nHKEY_LOCAL_MACHINE\\d\\e\n    w    REG_DWORD    0x2\n";
    EXPECT_EQ(query.out, expected);

    const auto exported = Reg({"export", "HKLM", dir_ / "deep.reg"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string fresh = dir_ / "fresh.db";
    ASSERT_EQ(Reg({"import", dir_ / "deep.reg"}, fresh).status, 0);
    EXPECT_EQ(DumpHive(fresh), DumpHive(hive_));
    // A dump has one entry for each key, the root included: 300 levels of d, then d\e, then the
    // root make 302.
    EXPECT_EQ(DumpHive(fresh).size(), static_cast<std::size_t>(kDepth + 2));
}

TEST_F(RegTool, RefusedCommandsDoNotCreateAMissingHive) {
    // The parent folder is missing too, so the test also notices a command that makes the folder
    // and then fails.
    const std::string missing = dir_ / "none/registry.db";
    WriteFile(dir_ / "nul-name.reg", "Windows Registry Editor Version 5.00\n[HKLM\\k]\n\"a" +
                                         std::string(1, '\0') + "b\"=dword:1\n");
    WriteFile(dir_ / "cr-name.reg",
              "Windows Registry Editor Version 5.00\n[HKLM\\k]\n\"a\rb\"=dword:1\n");
    // The add is refused because x is no number, and the others because there is no hive to read
    // or the input file is bad.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", kKey, "/v", "rubday", "/t", "REG_DWORD", "/d", "x"},
          {"query", kKey},
          {"delete", kKey, "/f"},
          {"export", kKey, dir_ / "out.reg"},
          // Refused while the file is read: nothing is made.
          {"import", dir_ / "nul-name.reg"},
          {"import", dir_ / "cr-name.reg"},
          {"import", "/dev/zero"}}) {
        const auto result = Reg(args, missing);
        EXPECT_EQ(result.status, 1);
        EXPECT_FALSE(Exists(missing));
        EXPECT_FALSE(Exists(dir_ / "none"));
    }
    EXPECT_FALSE(Exists(dir_ / "out.reg"));
    // A file that is not a hive is left alone as well.
    WriteFile(dir_ / "notes.db", "not a database");
    // Here the file exists but is no hive; add would otherwise be allowed to create one.
    EXPECT_EQ(Reg({"add", kKey, "/v", "a", "/d", "b"}, dir_ / "notes.db").status, 1);
    EXPECT_EQ(ReadFile(dir_ / "notes.db"), "not a database");
}

TEST_F(RegTool, ExportThenImportIntoAFreshHiveGivesTheSameValuesByteForByte) {
    const std::string root = "software\\tornvale\\ledgerix";
    Put(hive_, root, "logpath",
        Value{ValueType::Sz, registry::EncodeSz(u"/home/u/Мой \"kam\".log")});
    Put(hive_, root, "rubday", Value{ValueType::Dword, Bytes({0x2c, 0x01, 0, 0})});
    Put(hive_, root, "lastcountminus",
        Value{ValueType::Binary, Bytes({0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0x29, 0x40})});
    Put(hive_, root, "lastcountdate",
        Value{ValueType::Binary, std::vector<std::uint8_t>(100, 0xa5)});
    Put(hive_, root, "expand", Value{ValueType::ExpandSz, registry::EncodeSz(u"$HOME\\x")});
    // Three bytes, so the last UTF-16 unit is cut in half and the value cannot be exported as
    // quoted text. The one-byte dword below is another value whose size does not fit its type;
    // both must survive unchanged.
    Put(hive_, root, "odd text", Value{ValueType::Sz, Bytes({0x41, 0x00, 0x42})});
    Put(hive_, root, "two lines", Value{ValueType::Sz, registry::EncodeSz(u"a\r\nb")});
    Put(hive_, root, "short dword", Value{ValueType::Dword, Bytes({7})});
    // The default value with no data at all: it tests the empty name and the empty byte list
    // together.
    Put(hive_, root, "", Value{ValueType::Binary, {}});
    Put(hive_, root + "\\Sub Key\\Deeper", "x", Value{ValueType::Dword, Bytes({1, 0, 0, 0})});
    Put(hive_, "System\\Explorer\\Shell Folders", "StartUp",
        Value{ValueType::Sz, registry::EncodeSz(u"/home/u/.config/ledgerix/StartUp")});

    const auto exported = Reg({"export", "HKLM", dir_ / "all.reg"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string fresh = dir_ / "fresh.db";
    const auto imported = Reg({"import", dir_ / "all.reg"}, fresh);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(DumpHive(fresh), DumpHive(hive_));
    // Eight keys and the root: software, tornvale, ledgerix, Sub Key and Deeper, then System,
    // Explorer and Shell Folders. The count guards against two dumps that agree because both lack
    // something.
    EXPECT_EQ(DumpHive(fresh).size(), 9u);

    // The second hive was filled by import rather than in the order of the Puts above, yet its
    // export to standard output must give the same text as the first file.
    const auto again = Reg({"export", "HKLM", "-"}, fresh);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, ReadFile(dir_ / "all.reg"));
}

TEST_F(RegTool, ImportRemovesWhatTheFileSaysAndReadsStandardInput) {
    Put(hive_, kPath, "logpath", Value{ValueType::Sz, registry::EncodeSz(u"/old")});
    Put(hive_, kPath, "rubday", Value{ValueType::Dword, Bytes({1, 0, 0, 0})});
    Put(hive_, "software\\stale\\child", "x", Value{ValueType::Binary, {}});
    // Asks for removal of a value and a key that do not exist, which must not count as an error.
    // The dword is hexadecimal, so 00000064 becomes 100. The lines end in CR LF, and the CR must
    // not end up in names or data.
    WriteFile(dir_ / "change.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix]\r\n"
              "\"logpath\"=-\r\n\"rubday\"=dword:00000064\r\n\"absent\"=-\r\n\r\n"
              "[-HKEY_LOCAL_MACHINE\\software\\stale]\r\n[-HKLM\\never\\there]\r\n");
    // The "-" makes import read standard input, which Reg connects to the file just written.
    const auto result = Reg({"import", "-"}, {}, dir_ / "change.reg");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Get(kPath, "logpath"), std::nullopt);
    EXPECT_EQ(Get(kPath, "rubday"), (Value{ValueType::Dword, Bytes({100, 0, 0, 0})}));
    // The stale key had a child with a value, so its removal has to take the whole subtree.
    EXPECT_EQ(Reg({"query", "HKLM\\software\\stale"}).status, 1);
}

TEST_F(RegTool, ExportReplacesAFileOnlyWithSlashY) {
    Put(hive_, kPath, "rubday", Value{ValueType::Dword, Bytes({1, 0, 0, 0})});
    WriteFile(dir_ / "out.reg", "old");
    // The refusal comes with the old content untouched, which the next line checks; only the run
    // with /y may replace it.
    ASSERT_EQ(Reg({"export", kKey, dir_ / "out.reg"}).status, 1);
    EXPECT_EQ(ReadFile(dir_ / "out.reg"), "old");
    ASSERT_EQ(Reg({"export", kKey, dir_ / "out.reg", "/y"}).status, 0);
    // The whole file is compared, so nothing of the old content may remain, and the blank line
    // after the last section is part of the format.
    EXPECT_EQ(ReadFile(dir_ / "out.reg"),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\software\\tornvale\\ledgerix]\n"
              "\"rubday\"=dword:00000001\n\n");
}

}  // namespace
}  // namespace ledgerix::testing
