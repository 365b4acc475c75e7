/*
 * Tests the values of one key in a hive: storing, reading back, replacing, listing and deleting
 * them, and refusing bad names and keys that are gone. The fixture makes a key before each test,
 * and the tests work on it through the hive object. Some then go to the same file with plain
 * SQLite, to see what was really written or to plant rows of their own.
 */
#include <gtest/gtest.h>

#include "hive_fixture.h"
#include "raw_sqlite.h"

namespace ledgerix::registry {
namespace {

using Bytes = std::vector<std::uint8_t>;

class HiveValues : public testing::HiveTest {
  protected:
    void SetUp() override {
        HiveTest::SetUp();
        key = Key("software\\tornvale\\ledgerix");
    }
    KeyId key = -1;
};

TEST_F(HiveValues, EachTypeComesBackAsStored) {
    const struct {
        const char* name;
        ValueType type;
        Bytes data;
    } cases[] = {
        {"sz", ValueType::Sz, EncodeSz(u"/home/u/kam.log")},
        {"expand", ValueType::ExpandSz, EncodeSz(u"%HOME%/kam.log")},
        {"dword", ValueType::Dword, EncodeDword(300)},
        {"binary", ValueType::Binary, EncodeDouble(-12.5)},
        {"empty", ValueType::Binary, {}},
        {"zeros", ValueType::Binary, Bytes(16, 0)},
    };
    // Everything is stored before the first value is read, so a write that disturbed another value
    // would show in the second loop.
    for (const auto& c : cases) ASSERT_TRUE(hive->SetValue(key, c.name, c.type, c.data)) << c.name;
    for (const auto& c : cases) {
        EXPECT_EQ(hive->QueryValue(key, c.name), (Value{c.type, c.data})) << c.name;
        // The info must agree with the full read: the dword has 4 bytes, the double 8, and the
        // empty value gives 0 rather than no result.
        const auto info = hive->QueryValueInfo(key, c.name);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->first, c.type) << c.name;
        EXPECT_EQ(info->second, c.data.size()) << c.name;
    }
    // An empty value is an empty block in the file, never NULL.
    EXPECT_EQ(testing::RawText(path, "SELECT typeof(data) FROM vals WHERE name = 'empty'"), "blob");
}

TEST_F(HiveValues, SetValueReplacesWhateverWasThere) {
    ASSERT_TRUE(hive->SetValue(key, "LogPath", ValueType::Dword, EncodeDword(5)));
    // Names match whatever their case, so this write hits the value made above and changes both
    // its type and its data.
    ASSERT_TRUE(hive->SetValue(key, "logpath", ValueType::Sz, EncodeSz(u"/x")));
    EXPECT_EQ(hive->QueryValue(key, "LOGPATH"), (Value{ValueType::Sz, EncodeSz(u"/x")}));
    const auto values = hive->Values(key);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "LogPath");  // the name keeps the case it was made with
}

TEST_F(HiveValues, AbsentValuesAndKeys) {
    EXPECT_FALSE(hive->QueryValue(key, "logpath"));
    EXPECT_FALSE(hive->QueryValueInfo(key, "logpath"));
    EXPECT_FALSE(hive->DeleteValue(key, "logpath"));

    // A key that is gone takes no value.
    const KeyId gone = Key("gone");
    // The id is still at hand after its key is deleted. SetValue has to notice that, and the row
    // count shows that no orphan was left in the table.
    ASSERT_TRUE(hive->DeleteKey(gone));
    EXPECT_FALSE(hive->SetValue(gone, "v", ValueType::Dword, EncodeDword(1)));
    EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM vals"), 0);
}

TEST_F(HiveValues, NamesWithANulAreRefused) {
    // The length is given because a plain literal would end at the NUL: three letters, the NUL and
    // four letters make 8. A name cut short would be stored as "log", which the row count would
    // reveal.
    const std::string_view name("log\0path", 8);
    EXPECT_FALSE(hive->SetValue(key, name, ValueType::Dword, EncodeDword(1)));
    EXPECT_FALSE(hive->QueryValue(key, name));
    EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM vals"), 0);
}

TEST_F(HiveValues, ValuesAreSortedAndDeletedOneByOne) {
    // rubday goes in first, so a list in order of insertion would fail the comparison.
    for (const char* name : {"rubday", "LastCountMinus", "logpath"}) {
        ASSERT_TRUE(hive->SetValue(key, name, ValueType::Dword, EncodeDword(1)));
    }
    std::vector<std::string> names;
    for (const auto& [name, value] : hive->Values(key)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"LastCountMinus", "logpath", "rubday"}));

    EXPECT_TRUE(hive->DeleteValue(key, "LOGPATH"));
    EXPECT_FALSE(hive->QueryValue(key, "logpath"));
    EXPECT_EQ(hive->Values(key).size(), 2u);
}

// Rows put in by other tools: text data is its bytes; a number is no value data at all.
TEST_F(HiveValues, RowsMadeByOtherToolsAreReadAsBytesOrNotAtAll) {
    // The planted rows must carry the fixture's key id, or the queries below would not find them.
    const std::string k = std::to_string(key);
    ASSERT_TRUE(testing::RawExec(path, "INSERT INTO vals VALUES (" + k +
                                           ", 'text', 3, 'abc');"
                                           "INSERT INTO vals VALUES (" +
                                           k +
                                           ", 'multi', 7, x'0000');"
                                           "INSERT INTO vals VALUES (" +
                                           k +
                                           ", 'number', 4, 12);"
                                           "INSERT INTO vals VALUES (" +
                                           k + ", 'badtype', -1, x'00');"));
    // The data 'abc' has SQLite's text type, yet it comes back as its three bytes under the row's
    // own type, 3.
    EXPECT_EQ(hive->QueryValue(key, "text"), (Value{ValueType::Binary, Bytes{'a', 'b', 'c'}}));
    EXPECT_EQ(hive->QueryValueInfo(key, "text"), std::pair(ValueType::Binary, std::size_t{3}));
    EXPECT_EQ(hive->QueryValue(key, "multi"), (Value{static_cast<ValueType>(7), Bytes{0, 0}}));
    EXPECT_FALSE(hive->QueryValue(key, "number"));
    EXPECT_FALSE(hive->QueryValueInfo(key, "number"));
    EXPECT_FALSE(hive->QueryValue(key, "badtype"));
    // Of the four planted rows only text and multi are listed; the numeric data and the type -1
    // drop out here as they do in QueryValue.
    EXPECT_EQ(hive->Values(key).size(), 2u);
}

}  // namespace
}  // namespace ledgerix::registry
